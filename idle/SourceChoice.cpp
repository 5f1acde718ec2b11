/*
 * Picks the idle source from the facts gathered at startup by trying the sources in a fixed order.
 * It returns either a source with an empty problem, or no source with a line for the user saying
 * why. sourceName gives each source the name used on standard error and in the status text.
 */
#include "idle/SourceChoice.h"

namespace idle {

SourceChoice chooseSource(const SessionFacts& facts)
{
    if (facts.gnomeIdleMonitor)
        return { Source::GnomeIdleMonitor, {} };
    // An answering compositor settles it for Wayland even where an X display is present: only its
    // protocols are tried, ext_idle_notifier_v1 before org_kde_kwin_idle.
    if (facts.waylandCompositor) {
        if (facts.extIdleNotifier)
            return { Source::WaylandExtIdleNotifier, {} };
        if (facts.kdeIdle)
            return { Source::WaylandKdeIdle, {} };
        return { std::nullopt,
            "the Wayland compositor offers no idle protocol: neither ext_idle_notifier_v1 nor org_kde_kwin_idle" };
    }
    // A session whose compositor is there but silent is still a Wayland
    // one, and X11 is no way out of it.
    if (facts.waylandSilent)
        return { std::nullopt, "the Wayland compositor does not answer, and X11 is not watched inside a Wayland session" };
    if (facts.x11Display) {
        if (facts.x11ScreenSaver)
            return { Source::X11ScreenSaver, {} };
        return { std::nullopt, "the X server has no MIT-SCREEN-SAVER extension" };
    }
    return { std::nullopt, "no desktop to watch: no Wayland compositor answers and no X server either" };
}

std::string_view sourceName(Source source)
{
    switch (source) {
    case Source::GnomeIdleMonitor:
        return "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)";
    case Source::WaylandExtIdleNotifier:
        return "the Wayland compositor's ext_idle_notifier_v1";
    case Source::WaylandKdeIdle:
        return "the Wayland compositor's org_kde_kwin_idle";
    case Source::X11ScreenSaver:
        return "the X server's MIT-SCREEN-SAVER";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

} // namespace idle
