#include "platform/wayland/ShmBuffer.h"

#include <wayland-client.h>

#include <algorithm>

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
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    made->m_memory = SharedMemory::make("vantaline-frame", size, &failure);
    if (!made->m_memory)
        return nullptr;
    // Black with the unused byte set, as a compositor that takes it for
    // alpha expects of an opaque pixel.
    std::fill_n(reinterpret_cast<std::uint32_t*>(made->m_memory->data()), size / 4, 0xFF000000u);
    wl_shm_pool* pool = wl_shm_create_pool(shm, made->m_memory->descriptor(), static_cast<int32_t>(size));
    made->m_buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps what it needs of the pool and the memory.
    wl_shm_pool_destroy(pool);
    made->m_memory->closeDescriptor();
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
}

} // namespace platform::wayland
