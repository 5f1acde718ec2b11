#pragma once

#include "platform/x11/RestorePlan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace randr {

// The server a record was made on: its root window, its RandR
// configuration timestamp (which a server takes when it starts and when
// its outputs change) and the names of its outputs. A later server on the
// same display number differs in it, and never gets a record of another's.
struct ServerIdentity {
    Id root = 0;
    std::uint32_t configTime = 0;
    std::vector<std::string> outputs; // in the server's order

    bool operator==(const ServerIdentity&) const = default;
};

// What a saver records of the desktop before it changes a mode, so that a
// later start can put it back if both the saver and its guardian died: the
// configuration to put back and the one the saver set (or was about to).
struct DesktopRecordData {
    ServerIdentity server;
    ScreenConfig original;
    ScreenConfig saverSet;
};

// The record as text, a line for the server, one for the screen and one
// for each CRTC of each configuration; and back. Text that is not such a record in every line
// (cut short, say) gives nothing.
std::string recordText(const DesktopRecordData& record);
std::optional<DesktopRecordData> parseRecordText(std::string_view text);

} // namespace randr
