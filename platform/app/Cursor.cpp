/*
 * Keeps the cursor display counter in file-local state and calls the one registered sink only when
 * visibility flips.
 */
#include "platform/app/Cursor.h"

#include <utility>

namespace platform {

namespace {

int displayCount = 0;
std::function<void(bool)> cursorSink;

} // namespace

int ShowCursor(bool show)
{
    bool wasVisible = cursorVisible();
    displayCount += show ? 1 : -1;
    // From -1, a show reaches 0 and calls the sink; a further show to 1 does not.
    if (cursorSink && cursorVisible() != wasVisible)
        cursorSink(cursorVisible());
    return displayCount;
}

bool cursorVisible()
{
    return displayCount >= 0;
}

void setCursorSink(std::function<void(bool visible)> sink)
{
    cursorSink = std::move(sink);
    if (cursorSink)
        cursorSink(cursorVisible());
}

} // namespace platform
