#pragma once

#include "platform/display/KeySyms.h"

#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::wayland {

// What the keys of one keyboard mean: the keymap the compositor sends, which
// it may replace at any time (a virtual keyboard brings its own), and the
// modifiers' state. A keymap that cannot be read leaves the keyboard
// without one; its keys are still keys, only without a keysym.
class KeyboardMap {
public:
    KeyboardMap();
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    // A keymap event: the format, and a descriptor of size bytes that this
    // closes.
    void setKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void setModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);

    // The keysym of a key, by the compositor's (evdev) key code; 0, no
    // symbol, without a keymap.
    KeySym keysym(std::uint32_t key) const;

private:
    void drop();

    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
};

} // namespace platform::wayland
