#include "platform/wayland/KeyboardMap.h"

#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

KeyboardMap::KeyboardMap()
    // The compositor's keymap is complete in itself: nothing to look up in
    // the system's keymap files or the environment.
    : m_context(xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES
                                                               | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)))
{
}

KeyboardMap::~KeyboardMap()
{
    drop();
    xkb_context_unref(m_context);
}

void KeyboardMap::drop()
{
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    m_state = nullptr;
    m_keymap = nullptr;
}

void KeyboardMap::setKeymap(std::uint32_t format, int fd, std::uint32_t size)
{
    // Whatever comes, the old keymap no longer describes the keys.
    drop();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || !m_context) {
        ::close(fd);
        return;
    }
    // Private: the compositor may share one sealed keymap with every client.
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED)
        return;
    const char* chars = static_cast<const char*>(text);
    m_keymap = xkb_keymap_new_from_buffer(m_context, chars, ::strnlen(chars, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    if (m_keymap)
        m_state = xkb_state_new(m_keymap);
}

void KeyboardMap::setModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                               std::uint32_t group)
{
    if (m_state)
        xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
}

KeySym KeyboardMap::keysym(std::uint32_t key) const
{
    // XKB numbers keys from 8, evdev from 0.
    return m_state ? xkb_state_key_get_one_sym(m_state, key + 8) : 0;
}

} // namespace platform::wayland
