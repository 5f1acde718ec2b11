#pragma once

#include "platform/guardian/RestorePlan.h"

#include <optional>
#include <string>
#include <string_view>

namespace guardian {

// What a saver records of the desktop before it changes a mode, so that a
// later start can put it back if both the saver and its guardian died: the
// configuration to put back and the one the saver set (or was about to).
struct DesktopRecordData {
    ScreenConfig original;
    ScreenConfig saverSet;
};

// The record as text, a line for the screen and one for each CRTC of each
// configuration; and back. Text that is not such a record in every line
// (cut short, say) gives nothing.
std::string recordText(const DesktopRecordData& record);
std::optional<DesktopRecordData> parseRecordText(std::string_view text);

} // namespace guardian
