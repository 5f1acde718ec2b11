#pragma once

#include "platform/gfx/SharedMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct wl_buffer;
struct wl_shm;

namespace platform::wayland {

// A buffer of XRGB8888 pixels in memory shared with the compositor, the one
// pixel format every compositor takes. While the compositor holds a
// committed buffer it may read it at any time, so nothing is drawn into a
// busy buffer: it is busy from its commit until the compositor releases it.
class ShmBuffer {
public:
    // Makes a width x height buffer, every pixel opaque black. Null if the
    // shared memory cannot be had; failure then says why.
    static std::unique_ptr<ShmBuffer> make(wl_shm* shm, int width, int height, std::string& failure);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return m_buffer; }
    std::uint8_t* pixels() const { return m_memory->data(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int pitch() const { return m_width * 4; }

    bool busy() const { return m_busy; }
    // Call when the buffer is committed.
    void committed() { m_busy = true; }

private:
    ShmBuffer() = default;
    static void released(void* data, wl_buffer* buffer);

    wl_buffer* m_buffer = nullptr;
    std::unique_ptr<SharedMemory> m_memory;
    int m_width = 0;
    int m_height = 0;
    bool m_busy = false;
};

} // namespace platform::wayland
