#include "platform/x11/X11Screen.h"

namespace platform::x11 {

std::vector<DisplayMode> X11Screen::modes()
{
    std::vector<DisplayMode> listed;
    if (m_crtc) {
        m_modes = outputModes(m_connection, *m_screen, m_output);
        for (const RandrMode& mode : m_modes)
            listed.push_back(mode.size);
    } else {
        // Without RandR the screen's one size is its one mode.
        listed.push_back({ m_screen->width_in_pixels, m_screen->height_in_pixels, 0 });
    }
    return listed;
}

bool X11Screen::enterFullScreen(const DisplayMode& wanted)
{
    // The grabs come before any change of mode: a saver that cannot have
    // every key and movement gives the screen back at once, and a mode
    // changed meanwhile would only make the monitor go through two changes
    // for nothing. Nothing else of the start runs after that.
    if (!grabFirst()) {
        m_grabsGivenUp = true;
        Application->HaltFailed(m_grabs->why());
    }
    // An end signal that ended the wait for the grabs ends the start too.
    haltIfEndSignalled();
    const std::string size = std::to_string(wanted.width) + "x" + std::to_string(wanted.height);
    if (!m_crtc) {
        if (wanted.width != m_screen->width_in_pixels || wanted.height != m_screen->height_in_pixels) {
            reportCause("the mode " + size + " cannot be set: the display has no RandR 1.3");
            return false;
        }
        place({ 0, 0, wanted.width, wanted.height });
        m_fullScreen = true;
        mapWindow();
        return true;
    }
    const RandrMode* mode = listedMode(wanted);
    std::optional<ScreenConfig> current = readScreenConfig(m_connection, *m_screen);
    const CrtcConfig* crtc = current ? current->crtc(m_crtc) : nullptr;
    if (!mode || !crtc || crtc->mode == 0) {
        reportCause("the mode " + size + " cannot be set: " + (mode ? "the saver's monitor is gone" : "it is not listed"));
        return false;
    }
    if (crtc->mode != mode->id) {
        current = changeMode(*mode, wanted, *current);
        if (!current)
            return false;
        crtc = current->crtc(m_crtc);
    }
    place(crtcArea(*crtc));
    m_fullScreen = true;
    mapWindow();
    xcb_flush(m_connection);
    return true;
}

// The saver's monitor's mode of the wanted size, of its refresh rate if
// there is one, as listed by modes().
const RandrMode* X11Screen::listedMode(const DisplayMode& wanted) const
{
    const RandrMode* mode = nullptr;
    for (const RandrMode& listed : m_modes) {
        if (listed.size.sameSize(wanted) && (!mode || listed.size.refreshRate == wanted.refreshRate))
            mode = &listed;
    }
    return mode;
}

// Sets the saver's monitor to the mode, the desktop's configuration
// recorded first; the configuration then, or none (said why) if the mode
// did not take.
std::optional<ScreenConfig> X11Screen::changeMode(const RandrMode& mode, const DisplayMode& wanted,
                                                  const ScreenConfig& current)
{
    const std::string size = std::to_string(wanted.width) + "x" + std::to_string(wanted.height);
    // The guardian must hold the desktop's configuration before the first
    // change; one that does not answer in time is left out. A saver told
    // to end meanwhile changes nothing at all.
    m_guardian.waitReady(1000, endSignalDescriptor());
    haltIfEndSignalled();
    if (!m_original) {
        m_original = current;
        m_pointerBefore = pointerPosition();
    }
    const ScreenConfig target = withMode(current, m_crtc, mode.id, static_cast<unsigned>(wanted.width),
                                         static_cast<unsigned>(wanted.height));
    // Recorded first, for when the saver and its guardian both die.
    if (!m_record) {
        m_record = std::make_unique<DesktopRecord>(m_display);
        m_server = readServerIdentity(m_connection, *m_screen).value_or(randr::ServerIdentity {});
    }
    m_record->write({ m_server, *m_original, target });
    m_changed = true;
    std::string why;
    const bool applied = applyPlan(m_connection, *m_screen, randr::planRestore(target, nullptr, current), &why);
    m_guardian.set();
    std::optional<ScreenConfig> now = readScreenConfig(m_connection, *m_screen);
    m_set = now ? *now : target;
    m_record->write({ m_server, *m_original, m_set });
    // Only the monitor's mode decides: a screen that keeps its size
    // (XWayland's, which cannot change it) still shows the mode.
    if (!now || !modeTook(*now, m_crtc, mode.id)) {
        reportCause("the mode " + size + (applied ? " did not take effect" : " cannot be set: " + why));
        return std::nullopt;
    }
    return now;
}

SurfaceStatus X11Screen::makeSurfaces(int width, int height)
{
    if (!m_fullScreen || m_lost)
        return SurfaceStatus::PrimaryFailed;
    if (width <= 0 || height <= 0)
        return SurfaceStatus::DrawingFailed;
    if (!m_frames)
        m_frames = std::make_unique<Frames>(m_connection, *m_screen, m_frameExtensions);
    std::string why;
    if (!m_frames->make(m_window, m_windowArea.width, m_windowArea.height, &why)) {
        reportCause(why);
        return SurfaceStatus::DrawingFailed;
    }
    return SurfaceStatus::Made;
}

bool X11Screen::present(const Surface16& surface)
{
    // Another mode or monitor under the window: the frames are remade at
    // its size.
    if (m_lost || !m_frames || !m_frames->made() || m_frames->width() != m_windowArea.width
        || m_frames->height() != m_windowArea.height)
        return false;
    // Whatever rose over the saver's windows is covered before the frame.
    if (m_restack)
        restackNow();
    m_frames->present(surface);
    return true;
}

bool X11Screen::frameMayGo()
{
    return !m_frames || m_frames->frameMayGo();
}

bool X11Screen::restore()
{
    return makeSurfaces(m_windowArea.width, m_windowArea.height) == SurfaceStatus::Made;
}

void X11Screen::releaseDisplay()
{
    m_frames.reset();
    if (m_fullScreen) {
        m_fullScreen = false;
        giveBack();
        place(m_ownArea);
        xcb_flush(m_connection);
    }
    m_guardian.released();
}

void X11Screen::giveBack()
{
    if (!m_changed || !m_original)
        return;
    m_changed = false;
    std::string why;
    if (!m_lost && !putBack(m_connection, *m_screen, *m_original, &m_set, &why))
        reportCause("the desktop's mode cannot be put back: " + why);
    else if (!m_lost && m_pointerBefore) {
        xcb_warp_pointer(m_connection, XCB_NONE, m_screen->root, 0, 0, 0, 0, m_pointerBefore->first,
            m_pointerBefore->second);
        // Waits for the server to have moved it: once the saver is gone,
        // the server may serve another client first, which would find the
        // pointer still where the smaller mode had pushed it.
        reply<xcb_get_input_focus_reply_t>(m_connection, xcb_get_input_focus_reply, xcb_get_input_focus(m_connection));
    }
    if (m_record)
        m_record->remove();
}

std::optional<std::pair<std::int16_t, std::int16_t>> X11Screen::pointerPosition()
{
    Reply<xcb_query_pointer_reply_t> pointer
        = reply<xcb_query_pointer_reply_t>(m_connection, xcb_query_pointer_reply, xcb_query_pointer(m_connection, m_screen->root));
    if (!pointer || !pointer->same_screen)
        return std::nullopt;
    return std::pair { pointer->root_x, pointer->root_y };
}

} // namespace platform::x11
