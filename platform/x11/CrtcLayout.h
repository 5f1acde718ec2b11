#pragma once

#include "platform/display/DisplayMode.h"
#include "platform/display/MonitorLayout.h"
#include "platform/x11/RestorePlan.h"

#include <cstdint>
#include <vector>

// The decisions about the screen's RandR configuration that the X11
// back-end carries out: which monitor is the saver's, what its mode change
// makes of the whole screen, whether it took, and where the monitors lie.
// Plain data in, plain data out.
namespace platform {

using randr::CrtcConfig;
using randr::ScreenConfig;

// A mode an output offers, as the server lists it.
struct RandrMode {
    randr::Id id = 0;
    DisplayMode size;
};

// A mode's refresh rate, rounded to whole Hz, as the usual tools work it
// out from its timings; 0 where the timings are missing.
int refreshRate(std::uint32_t dotClock, unsigned hTotal, unsigned vTotal, bool doubleScan, bool interlace);

// The area a CRTC covers on the screen in a mode of the given size.
void setModeSize(CrtcConfig& crtc, unsigned width, unsigned height);

// The CRTC that shows the saver: the one driving the primary output, else
// the one driving the first lit output in the server's order of outputs.
// Null if nothing is lit.
const CrtcConfig* saverCrtc(const ScreenConfig& config, const std::vector<randr::Id>& outputOrder);

// The configuration with one CRTC switched to a mode at its own place. The
// screen keeps its size, so that window managers see no change to
// rearrange the desktop for: what a smaller mode leaves of it lies outside
// every monitor and shows nowhere. It grows only where the mode would not
// fit, at the pixel density it had.
ScreenConfig withMode(const ScreenConfig& config, randr::Id crtc, randr::Id mode, unsigned width,
                      unsigned height);

// Whether a configuration read back shows the CRTC lit in the mode.
bool modeTook(const ScreenConfig& now, randr::Id crtc, randr::Id mode);

// The area of each lit CRTC: the monitors, in the server's order.
std::vector<DesktopRect> monitorAreas(const ScreenConfig& config);

// Where the saver's windows go in a layout of monitors: the saver window
// over its own monitor, the CRTC given, where that is lit (else where it
// is now), and a cover over every other monitor, found from the saver
// window's new place.
struct SaverLayout {
    DesktopRect window;
    std::vector<DesktopRect> covers;
};
SaverLayout saverLayout(const ScreenConfig& config, randr::Id saverCrtc, const DesktopRect& window);

// The place of a CRTC on the desktop.
inline DesktopRect crtcArea(const CrtcConfig& crtc)
{
    return { crtc.x, crtc.y, static_cast<int>(crtc.width), static_cast<int>(crtc.height) };
}

} // namespace platform
