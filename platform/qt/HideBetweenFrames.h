#pragma once

#include <functional>

class QWidget;

namespace platform {

// Runs `hide`, which hides the shown top-level `widget`, at a moment when
// Qt waits for no frame of it.
//
// Qt 6.4's Wayland plugin answers a window's frame callback on a thread of
// its own, and hiding the window frees the same callback on the main thread
// without taking the plugin's lock: a hide that meets the compositor's
// answer frees it twice, and libwayland aborts the process
// ("wl_proxy_unref: Assertion `proxy->refcount > 0' failed"). Qt delivers
// a window's update request when no frame callback is outstanding, or late,
// for a frame answered before the last paint; so the hide waits for two in
// a row with no paint between, for a quarter of a second at most, and takes
// the second in place of a paint. Elsewhere than on Wayland it hides at
// once.
void hideBetweenFrames(QWidget& widget, const std::function<void()>& hide);

} // namespace platform
