#include "platform/wayland/ShmBuffer.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

std::unique_ptr<ShmBuffer> ShmBuffer::make(wl_shm* shm, int width, int height, std::string& failure)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        failure = "a buffer of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is out of range";
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> made(new ShmBuffer);
    made->m_width = width;
    made->m_height = height;
    made->m_size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // Sealed against shrinking: a compositor reading it can never fault.
    const int fd = ::memfd_create("vantaline-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        failure = std::string("memfd_create: ") + std::strerror(errno);
        return nullptr;
    }
    if (::ftruncate(fd, static_cast<off_t>(made->m_size)) != 0) {
        failure = std::string("ftruncate: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* pixels = ::mmap(nullptr, made->m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        failure = std::string("mmap: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    made->m_pixels = pixels;
    // Black with the unused byte set, as a compositor that takes it for
    // alpha expects of an opaque pixel.
    std::fill_n(static_cast<std::uint32_t*>(pixels), made->m_size / 4, 0xFF000000u);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(made->m_size));
    made->m_buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps what it needs of the pool and the memory.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    static const wl_buffer_listener listener = { .release = &ShmBuffer::released };
    wl_buffer_add_listener(made->m_buffer, &listener, made.get());
    return made;
}

void ShmBuffer::released(void* data, wl_buffer*)
{
    static_cast<ShmBuffer*>(data)->m_busy = false;
}

ShmBuffer::~ShmBuffer()
{
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    if (m_pixels)
        ::munmap(m_pixels, m_size);
}

} // namespace platform::wayland
