/*
 * Reads RandR screen layouts and puts them back: which CRTCs drive which outputs, in which mode
 * and place, along with the screen size and the primary output. readScreenConfig() takes a
 * snapshot. putBack() reads the current layout under a server grab, has randr::planRestore() work
 * out what differs from the original, and applies the result with applySteps(). applyPlan()
 * applies a plan that is already made. applySteps() orders the changes around the screen resize:
 * CRTCs that fit the present size go first, then switching off, the resize, the remaining CRTCs,
 * and the primary output last. Where answers are needed, the questions go out together before any
 * answer is awaited, so they share one round trip.
 */
#include "platform/x11/Randr.h"

#include "platform/x11/Xcb.h"

#include <xcb/randr.h>

#include <algorithm>

namespace platform::x11 {

namespace {

using randr::CrtcConfig;
using randr::Id;
using randr::RestorePlan;
using randr::ScreenConfig;

// A refusal of a CRTC change arrives as a status in its reply.
bool crtcSet(xcb_connection_t* connection, xcb_randr_set_crtc_config_cookie_t cookie, std::string* why)
{
    // An error wins over a reply status. For example, a reply with status 1 and no error gives
    // "RRSetCrtcConfig: status 1", and neither gives "no answer".
    Error error;
    auto answer = reply<xcb_randr_set_crtc_config_reply_t>(connection, xcb_randr_set_crtc_config_reply, cookie, &error);
    if (answer && answer->status == XCB_RANDR_SET_CONFIG_SUCCESS)
        return true;
    if (why) {
        *why = "RRSetCrtcConfig: "
            + (error ? errorText(*error) : answer ? "status " + std::to_string(answer->status) : "no answer");
    }
    return false;
}

// Sends one CRTC's whole setup with the config timestamp read beforehand, so the server can refuse
// it if the layout changed since that reading.
bool setCrtc(xcb_connection_t* connection, xcb_timestamp_t configTime, const CrtcConfig& crtc, std::string* why)
{
    std::vector<xcb_randr_output_t> outputs(crtc.outputs.begin(), crtc.outputs.end());
    return crtcSet(connection,
                   xcb_randr_set_crtc_config(connection, static_cast<xcb_randr_crtc_t>(crtc.crtc), XCB_CURRENT_TIME,
                                             configTime, static_cast<int16_t>(crtc.x), static_cast<int16_t>(crtc.y),
                                             static_cast<xcb_randr_mode_t>(crtc.mode),
                                             static_cast<uint16_t>(crtc.rotation),
                                             static_cast<uint32_t>(outputs.size()), outputs.data()),
                   why);
}

bool applySteps(xcb_connection_t* connection, const xcb_screen_t& screen, const RestorePlan& plan, std::string* why)
{
    bool allDone = true;
    // Every step is tried even after one fails. why keeps only the first failure, and the result
    // is false if any step failed.
    auto note = [&](bool done, const std::string& failure) {
        if (!done && allDone && why)
            *why = failure;
        allDone = allDone && done;
    };
    auto resources = reply<xcb_randr_get_screen_resources_current_reply_t>(
        connection, xcb_randr_get_screen_resources_current_reply,
        xcb_randr_get_screen_resources_current(connection, screen.root));
    auto geometry = reply<xcb_get_geometry_reply_t>(connection, xcb_get_geometry_reply,
                                                    xcb_get_geometry(connection, screen.root));
    // Nothing is changed when the current resources or the root's size cannot be read.
    if (!resources || !geometry) {
        if (why)
            *why = "the display does not answer";
        return false;
    }
    const xcb_timestamp_t configTime = resources->config_timestamp;
    std::string failure;

    std::vector<bool> done(plan.crtcs.size(), false);
    for (std::size_t i = 0; i < plan.crtcs.size(); ++i) {
        // Runs only when the screen is resized: CRTCs that fitsIn() the present root size are set
        // before the resize, and the others wait for it. Without a resize, every CRTC is set in
        // the last loop, after switching off.
        if (plan.screenSize && plan.crtcs[i].fitsIn(geometry->width, geometry->height)) {
            done[i] = true;
            note(setCrtc(connection, configTime, plan.crtcs[i], &failure), failure);
        }
    }
    for (Id off : plan.switchOff) {
        auto set = std::find_if(plan.crtcs.begin(), plan.crtcs.end(), [&](const CrtcConfig& c) { return c.crtc == off; });
        // A CRTC already set above is not switched off, which would undo its new setup. One still
        // waiting is switched off here and set again after the resize.
        if (set != plan.crtcs.end() && done[static_cast<std::size_t>(set - plan.crtcs.begin())])
            continue;
        CrtcConfig dark;
        dark.crtc = off;
        note(setCrtc(connection, configTime, dark, &failure), failure);
    }
    // The resize comes after the first CRTCs are set and the others are switched off, and before
    // the remaining CRTCs are set.
    if (plan.screenSize) {
        note(succeeded(connection,
                       xcb_randr_set_screen_size_checked(connection, screen.root,
                                                         static_cast<uint16_t>(plan.screenSize->width),
                                                         static_cast<uint16_t>(plan.screenSize->height),
                                                         static_cast<uint32_t>(plan.screenSize->mmWidth),
                                                         static_cast<uint32_t>(plan.screenSize->mmHeight)),
                       "RRSetScreenSize", &failure),
             failure);
    }
    // The CRTCs left over from the first loop, all of them when there is no resize, are set now
    // that the screen has its new size.
    for (std::size_t i = 0; i < plan.crtcs.size(); ++i) {
        if (!done[i])
            note(setCrtc(connection, configTime, plan.crtcs[i], &failure), failure);
    }
    // The primary output is set last, after every CRTC step.
    if (plan.primary) {
        note(succeeded(connection,
                       xcb_randr_set_output_primary_checked(connection, screen.root,
                                                            static_cast<xcb_randr_output_t>(*plan.primary)),
                       "RRSetOutputPrimary", &failure),
             failure);
    }
    return allDone;
}

} // namespace

bool haveRandr(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present)
        return false;
    auto version = reply<xcb_randr_query_version_reply_t>(connection, xcb_randr_query_version_reply,
                                                          xcb_randr_query_version(connection, 1, 5));
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 3));
}

std::optional<ScreenConfig> readScreenConfig(xcb_connection_t* connection, const xcb_screen_t& screen,
                                             std::vector<Id>* outputOrder)
{
    // Every question goes out before the first answer is awaited.
    auto resourcesCookie = xcb_randr_get_screen_resources_current(connection, screen.root);
    auto primaryCookie = xcb_randr_get_output_primary(connection, screen.root);
    // The connection's own idea of the screen's size is the one it started
    // with; the root window's geometry is the size now.
    auto geometryCookie = xcb_get_geometry(connection, screen.root);
    auto resources = reply<xcb_randr_get_screen_resources_current_reply_t>(
        connection, xcb_randr_get_screen_resources_current_reply, resourcesCookie);
    auto primary = reply<xcb_randr_get_output_primary_reply_t>(connection, xcb_randr_get_output_primary_reply,
                                                               primaryCookie);
    auto geometry = reply<xcb_get_geometry_reply_t>(connection, xcb_get_geometry_reply, geometryCookie);
    // A missing primary answer is not fatal, and 0 then stands for no primary output.
    if (!resources || !geometry)
        return std::nullopt;

    ScreenConfig config;
    config.width = geometry->width;
    config.height = geometry->height;
    // The physical size comes from the screen data the connection started with, unlike the pixel
    // size above.
    config.mmWidth = screen.width_in_millimeters;
    config.mmHeight = screen.height_in_millimeters;
    config.primary = primary ? primary->output : 0;

    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
    // Every CRTC's info is asked for, at the resources' timestamp, before any answer is awaited. A
    // single missing answer drops the whole snapshot.
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_crtc_info(connection, crtcs[i], resources->config_timestamp));
    for (int i = 0; i < count; ++i) {
        auto info = reply<xcb_randr_get_crtc_info_reply_t>(connection, xcb_randr_get_crtc_info_reply,
                                                           cookies[static_cast<std::size_t>(i)]);
        if (!info)
            return std::nullopt;
        CrtcConfig crtc;
        crtc.crtc = crtcs[i];
        crtc.mode = info->mode;
        crtc.x = info->x;
        crtc.y = info->y;
        crtc.width = info->width;
        crtc.height = info->height;
        crtc.rotation = info->rotation;
        const xcb_randr_output_t* outputs = xcb_randr_get_crtc_info_outputs(info.get());
        crtc.outputs.assign(outputs, outputs + xcb_randr_get_crtc_info_outputs_length(info.get()));
        // Sorted, so a CRTC's output list does not depend on the order the server lists it in.
        std::sort(crtc.outputs.begin(), crtc.outputs.end());
        config.crtcs.push_back(std::move(crtc));
    }
    // The server's own output order is handed back apart, since the CRTCs' lists are sorted.
    if (outputOrder) {
        const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
        outputOrder->assign(outputs, outputs + xcb_randr_get_screen_resources_current_outputs_length(resources.get()));
    }
    return config;
}

// Describes the server by its root window, its config timestamp and its output names, in the
// server's order. Any unanswered output query gives none.
std::optional<randr::ServerIdentity> readServerIdentity(xcb_connection_t* connection, const xcb_screen_t& screen)
{
    auto resources = reply<xcb_randr_get_screen_resources_current_reply_t>(
        connection, xcb_randr_get_screen_resources_current_reply,
        xcb_randr_get_screen_resources_current(connection, screen.root));
    if (!resources)
        return std::nullopt;
    randr::ServerIdentity identity;
    identity.root = screen.root;
    identity.configTime = resources->config_timestamp;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp));
    for (const xcb_randr_get_output_info_cookie_t& cookie : cookies) {
        auto info = reply<xcb_randr_get_output_info_reply_t>(connection, xcb_randr_get_output_info_reply, cookie);
        if (!info)
            return std::nullopt;
        // The name is not NUL-terminated, so its length is taken from the reply.
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        identity.outputs.emplace_back(name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
    }
    return identity;
}

// Lists one output's modes with their size and refresh rate, by matching each mode id the output
// offers against the screen's table of modes. Any failed query gives an empty list.
std::vector<RandrMode> outputModes(xcb_connection_t* connection, const xcb_screen_t& screen, Id output)
{
    std::vector<RandrMode> listed;
    auto resources = reply<xcb_randr_get_screen_resources_current_reply_t>(
        connection, xcb_randr_get_screen_resources_current_reply,
        xcb_randr_get_screen_resources_current(connection, screen.root));
    if (!resources)
        return listed;
    auto info = reply<xcb_randr_get_output_info_reply_t>(
        connection, xcb_randr_get_output_info_reply,
        xcb_randr_get_output_info(connection, static_cast<xcb_randr_output_t>(output), resources->config_timestamp));
    if (!info)
        return listed;
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
    const int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
    const xcb_randr_mode_t* offered = xcb_randr_get_output_info_modes(info.get());
    // The modes come out in the order the output offers them; the screen's table is searched once
    // for each offered id.
    for (int i = 0; i < xcb_randr_get_output_info_modes_length(info.get()); ++i) {
        for (int j = 0; j < modeCount; ++j) {
            const xcb_randr_mode_info_t& mode = modes[j];
            if (mode.id != offered[i])
                continue;
            // The flags are passed on so that refreshRate() can adjust the rate for double-scan
            // and interlaced modes.
            const int refresh = refreshRate(mode.dot_clock, mode.htotal, mode.vtotal,
                                            mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN,
                                            mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE);
            listed.push_back({ mode.id, { mode.width, mode.height, refresh } });
        }
    }
    return listed;
}

bool applyPlan(xcb_connection_t* connection, const xcb_screen_t& screen, const RestorePlan& plan, std::string* why)
{
    // An empty plan returns true without grabbing the server.
    if (plan.empty())
        return true;
    // While the server is grabbed, other clients' requests wait, so none of them acts on a layout
    // that is only half changed.
    xcb_grab_server(connection);
    const bool done = applySteps(connection, screen, plan, why);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return done;
}

bool putBack(xcb_connection_t* connection, const xcb_screen_t& screen, const ScreenConfig& original,
             const ScreenConfig* saverSet, std::string* why)
{
    // The grab covers both reading and applying, so the plan is made from the same layout it is
    // applied to.
    xcb_grab_server(connection);
    bool done = false;
    if (std::optional<ScreenConfig> current = readScreenConfig(connection, screen)) {
        const RestorePlan plan = randr::planRestore(original, saverSet, *current);
        // A plan with nothing to change counts as done.
        done = plan.empty() || applySteps(connection, screen, plan, why);
    } else if (why) {
        *why = "the display does not answer";
    }
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return done;
}

} // namespace platform::x11
