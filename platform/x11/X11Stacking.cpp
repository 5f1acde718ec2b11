#include "platform/x11/X11Screen.h"

namespace platform::x11 {

// Takes the keyboard and the pointer for the window, shown black at its
// own size if it is not yet, trying again for their second while another
// client holds one. False once they are given up. An end signal that comes
// meanwhile stops the wait, and is left for whoever takes it.
bool X11Screen::grabFirst()
{
    if (m_lost || m_boxOpen)
        return true;
    if (!m_mapped) {
        place(m_ownArea);
        mapWindow();
    }
    m_grabs->want(m_window);
    m_grabs->setCursor(m_cursorHidden ? m_blank : xcb_cursor_t { 0 });
    for (;;) {
        switch (m_grabs->take(true)) {
        case Grabs::State::Had: return true;
        case Grabs::State::GivenUp: return false;
        case Grabs::State::Trying: break;
        }
        const std::optional<Grabs::Clock::time_point> next = m_grabs->nextTry();
        if (!next)
            return true;
        // Without the signals' descriptor (a negative one) poll only waits.
        pollfd signal { endSignalDescriptor(), POLLIN, 0 };
        // The signal that ends the wait is left for the loop.
        if (::poll(&signal, 1, millisecondsUntil(*next)) > 0)
            return true;
    }
}

void X11Screen::takeGrabs(bool force)
{
    if (m_boxOpen || !m_mapped || m_lost || m_grabs->take(force) != Grabs::State::GivenUp)
        return;
    // A saver that cannot have every key and movement could not be ended
    // by the user: it gives the screen back instead.
    Application->RunFailed(m_grabs->why());
}

bool X11Screen::isOurs(xcb_window_t window) const
{
    return window == m_window
        || std::any_of(m_covers.begin(), m_covers.end(), [&](const Cover& cover) { return cover.window == window; });
}

void X11Screen::restackNow()
{
    m_restack = false;
    m_lastRestack = Clock::now();
    if (m_boxOpen || !m_mapped || m_lost)
        return;
    auto tree = reply<xcb_query_tree_reply_t>(m_connection, xcb_query_tree_reply,
                                              xcb_query_tree(m_connection, m_screen->root));
    if (!tree)
        return;
    // The root's children come bottom first: the saver's windows must be
    // the last of them.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int lowestOurs = count;
    for (int i = 0; i < count; ++i) {
        if (isOurs(children[i])) {
            lowestOurs = i;
            break;
        }
    }
    // Only a window in view covers anything: unmapped ones above the
    // saver's (a toolkit's hidden helpers, say) are left where they are.
    std::vector<xcb_get_window_attributes_cookie_t> higher;
    for (int i = lowestOurs + 1; i < count; ++i) {
        if (!isOurs(children[i]))
            higher.push_back(xcb_get_window_attributes(m_connection, children[i]));
    }
    bool covered = lowestOurs < count;
    for (const xcb_get_window_attributes_cookie_t& cookie : higher) {
        auto attributes = reply<xcb_get_window_attributes_reply_t>(m_connection, xcb_get_window_attributes_reply, cookie);
        if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
            covered = false;
    }
    if (covered)
        return;
    // A compositing manager paints the windows in an order of its own,
    // which need not follow a restack: mutter paints a window mapped while
    // the saver runs over a cover raised above it again, for as long as it
    // stays. A window mapped anew goes on top for every compositor, so
    // there the covers are mapped again. The saver's own window needs
    // none of it: a compositor shows it unredirected, over everything.
    // KWin's compositor, though, paints in the stacking order, and shows a
    // window mapped anew only some frames later: long enough, on a busy
    // machine, for what came over the cover to show meanwhile.
    const bool remap = !m_covers.empty() && compositorRuns() && !compositorPaintsInStackingOrder();
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    for (const Cover& cover : m_covers) {
        xcb_configure_window(m_connection, cover.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        if (remap) {
            xcb_unmap_window(m_connection, cover.window);
            xcb_map_window(m_connection, cover.window);
        }
    }
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_connection);
}

SaverLayout X11Screen::wantedLayout()
{
    if (m_randr) {
        if (std::optional<ScreenConfig> config = readScreenConfig(m_connection, *m_screen))
            return saverLayout(*config, m_fullScreen ? m_crtc : 0, m_windowArea);
    }
    // Without RandR's monitors the desktop is one monitor, the saver's.
    auto geometry = reply<xcb_get_geometry_reply_t>(m_connection, xcb_get_geometry_reply,
                                                    xcb_get_geometry(m_connection, m_screen->root));
    if (!geometry)
        return { m_windowArea, {} };
    return { m_windowArea,
             coverAreas({ { 0, 0, geometry->width, geometry->height } }, { m_windowArea.x, m_windowArea.y }) };
}

void X11Screen::followLayout()
{
    m_layoutChanged = false;
    if (!m_coversUp || m_lost)
        return;
    // The window goes first: the covers were worked out for its new place.
    const SaverLayout layout = wantedLayout();
    if (layout.window != m_windowArea) {
        const DesktopPoint pointerOrigin = m_pointerOrigin;
        place(layout.window);
        m_pointerOrigin = pointerOrigin;
    }
    std::vector<DesktopRect> present;
    for (const Cover& cover : m_covers)
        present.push_back(cover.area);
    const CoverChanges changes = coverChanges(present, layout.covers);
    for (auto index = changes.remove.rbegin(); index != changes.remove.rend(); ++index) {
        xcb_destroy_window(m_connection, m_covers[*index].window);
        m_covers.erase(m_covers.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    for (const DesktopRect& area : changes.add) {
        if (const xcb_window_t cover = makeCover(area))
            m_covers.push_back({ area, cover });
    }
    if (!changes.add.empty())
        m_restack = true;
    xcb_flush(m_connection);
}

xcb_window_t X11Screen::makeCover(const DesktopRect& area)
{
    const xcb_window_t cover = xcb_generate_id(m_connection);
    const std::uint32_t values[] = { m_screen->black_pixel, 1,
                                     XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_POINTER_MOTION
                                         | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                     m_cursorHidden ? m_blank : xcb_cursor_t { 0 } };
    std::string why;
    if (!succeeded(m_connection,
                   xcb_create_window_checked(m_connection, XCB_COPY_FROM_PARENT, cover, m_screen->root,
                                             static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                                             static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), 0,
                                             XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                                             XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK
                                                 | XCB_CW_CURSOR,
                                             values),
                   "CreateWindow", &why)) {
        reportCause("a monitor cannot be covered: " + why);
        return 0;
    }
    // A class but no name: tools and tests that look for the saver's
    // windows by name find only the saver window itself.
    static const char windowClass[] = "vantaline\0Vantaline";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, cover, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    xcb_map_window(m_connection, cover);
    return cover;
}

void X11Screen::dropCovers()
{
    for (const Cover& cover : m_covers)
        xcb_destroy_window(m_connection, cover.window);
    m_covers.clear();
}

bool X11Screen::compositorRuns()
{
    if (!m_atoms.compositor)
        return false;
    auto owner = reply<xcb_get_selection_owner_reply_t>(m_connection, xcb_get_selection_owner_reply,
                                                        xcb_get_selection_owner(m_connection, m_atoms.compositor));
    return owner && owner->owner != XCB_NONE;
}

// Whether the window manager, which composites, is one known to paint in
// the stacking order: KWin, by the name on its check window.
bool X11Screen::compositorPaintsInStackingOrder()
{
    auto check = reply<xcb_get_property_reply_t>(m_connection, xcb_get_property_reply,
        xcb_get_property(m_connection, 0, m_screen->root, m_atoms.supportingWmCheck, XCB_ATOM_WINDOW, 0, 1));
    if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) != 4)
        return false;
    const xcb_window_t manager = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    auto name = reply<xcb_get_property_reply_t>(m_connection, xcb_get_property_reply,
        xcb_get_property(m_connection, 0, manager, m_atoms.netWmName, m_atoms.utf8, 0, 16));
    if (!name || name->format != 8)
        return false;
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(name.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
    return text == "KWin";
}

} // namespace platform::x11
