#pragma once

#include <functional>

namespace platform {

// The cursor display counter: each ShowCursor(false) lowers it by one, each
// ShowCursor(true) raises it by one, and the mouse cursor is hidden while the
// count is below zero. Returns the new count. The count starts at 0.
int ShowCursor(bool show);

// Whether the cursor is currently to be shown (the count is 0 or more).
bool cursorVisible();

// The toolkit that draws the cursor follows the counter through this sink:
// it is called at once with the current state and then on every change.
// An empty function detaches it.
void setCursorSink(std::function<void(bool visible)> sink);

} // namespace platform
