#pragma once

#include "platform/display/Keys.h"

#include <cstdint>

namespace platform {

// A key as X11 names it, and Wayland too through the keymaps of
// xkbcommon: a keysym, numbered as the core X protocol numbers them.
using KeySym = std::uint32_t;

// The virtual key of a keysym, the same for every windowing back-end. Keys
// with no virtual key of their own give VK_UNKNOWN; they are still keys.
VirtualKey virtualKeyFromKeySym(KeySym keysym);

} // namespace platform
