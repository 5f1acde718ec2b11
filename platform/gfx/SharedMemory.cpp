/*
 * Creates and releases the sealed shared memory of frames. make() builds it step by step, and a
 * failure at any step returns null. The half-built object is then destroyed, and its destructor
 * closes whatever descriptor it had already opened.
 */
#include "platform/gfx/SharedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

bool failed(std::string* why, const char* call, int error)
{
    if (why)
        *why = std::string(call) + ": " + std::strerror(error);
    return false;
}

} // namespace

std::unique_ptr<SharedMemory> SharedMemory::make(const char* name, std::size_t size, std::string* why)
{
    // A zero size is refused before any descriptor is made, and is reported as EINVAL.
    if (size == 0) {
        failed(why, "memfd_create", EINVAL);
        return nullptr;
    }
    std::unique_ptr<SharedMemory> made(new SharedMemory);
    // Sealing must be allowed at creation, or the F_ADD_SEALS call below fails.
    made->m_descriptor = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (made->m_descriptor < 0) {
        failed(why, "memfd_create", errno);
        return nullptr;
    }
    if (::ftruncate(made->m_descriptor, static_cast<off_t>(size)) != 0) {
        failed(why, "ftruncate", errno);
        return nullptr;
    }
    // The seals come after ftruncate, since the grow seal would stop the size from being set.
    if (::fcntl(made->m_descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        failed(why, "fcntl(F_ADD_SEALS)", errno);
        return nullptr;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, made->m_descriptor, 0);
    if (mapped == MAP_FAILED) {
        failed(why, "mmap", errno);
        return nullptr;
    }
    made->m_data = static_cast<std::uint8_t*>(mapped);
    made->m_size = size;
    return made;
}

void SharedMemory::closeDescriptor()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

SharedMemory::~SharedMemory()
{
    if (m_data)
        ::munmap(m_data, m_size);
    closeDescriptor();
}

} // namespace platform
