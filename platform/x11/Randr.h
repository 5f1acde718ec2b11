#pragma once

#include "platform/x11/CrtcLayout.h"
#include "platform/x11/ConfigText.h"
#include "platform/x11/RestorePlan.h"

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <vector>

// Reading and setting the screen's RandR configuration: the one place that
// does, for the saver and for its guardian alike.
namespace platform::x11 {

// Whether the server offers RandR 1.3 or later, which all of this needs.
bool haveRandr(xcb_connection_t* connection);

// The configuration in effect, with the outputs in the server's order if
// asked. The physical size is the one the connection started with.
// Nothing if the server does not answer.
std::optional<randr::ScreenConfig> readScreenConfig(xcb_connection_t* connection, const xcb_screen_t& screen,
                                                       std::vector<randr::Id>* outputOrder = nullptr);

// Which server this is, as a record of the desktop names it. Nothing if
// the server does not answer.
std::optional<randr::ServerIdentity> readServerIdentity(xcb_connection_t* connection, const xcb_screen_t& screen);

// The modes an output offers, in the server's order (its preferred first).
std::vector<RandrMode> outputModes(xcb_connection_t* connection, const xcb_screen_t& screen, randr::Id output);

// Carries out a plan while holding the server, so that no other client
// sees or makes a change halfway: each CRTC that fits the screen as it is
// first, then the CRTCs that would not fit its new size go off, the
// screen takes its size, the other CRTCs their configuration, and the
// primary output is set. It goes on past a part the server refuses; false,
// with the first refusal in why, if there was one.
bool applyPlan(xcb_connection_t* connection, const xcb_screen_t& screen, const randr::RestorePlan& plan,
               std::string* why = nullptr);

// Puts back what differs from original and is still as the saver set it
// (planRestore), reading the configuration in effect while holding the
// server: two of these at once, a guardian's and a new start's, do the work
// once. False, with why, if the server refused a part or did not answer.
bool putBack(xcb_connection_t* connection, const xcb_screen_t& screen, const randr::ScreenConfig& original,
             const randr::ScreenConfig* saverSet, std::string* why = nullptr);

} // namespace platform::x11
