#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Anonymous memory for frames that a display server reads: a memfd of a
// fixed size, mapped here for reading and writing, every byte zero at
// first. It is sealed against shrinking and growing, and against further
// seals, so that a server that maps it can trust its size: a page never
// goes from under its reads. The descriptor is what the server is sent;
// closing it keeps the mapping.
class SharedMemory {
public:
    // Null where the memory cannot be had; why then says so, naming the
    // call that failed.
    static std::unique_ptr<SharedMemory> make(const char* name, std::size_t size, std::string* why);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // -1 once closed.
    int descriptor() const { return m_descriptor; }
    // Call once the server holds its own copy of the descriptor.
    void closeDescriptor();

private:
    SharedMemory() = default;

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    int m_descriptor = -1;
};

} // namespace platform
