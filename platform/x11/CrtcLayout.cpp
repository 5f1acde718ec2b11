/*
 * Works out, from a screen's RandR configuration held as plain values, which CRTC shows the saver,
 * the configuration after one CRTC changes mode, whether a read-back configuration shows that
 * mode, and the areas of the lit CRTCs. saverLayout puts the window over the saver's CRTC where it
 * is lit and finds the covers from that place.
 */
#include "platform/x11/CrtcLayout.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Bits of CrtcConfig::rotation that make setModeSize swap width and height.
constexpr unsigned Rotate90 = 2;
constexpr unsigned Rotate270 = 8;

bool drives(const CrtcConfig& crtc, randr::Id output)
{
    // A CRTC whose mode is 0 never counts, even if it lists the output.
    return crtc.mode != 0 && std::find(crtc.outputs.begin(), crtc.outputs.end(), output) != crtc.outputs.end();
}

} // namespace

int refreshRate(std::uint32_t dotClock, unsigned hTotal, unsigned vTotal, bool doubleScan, bool interlace)
{
    double lines = static_cast<double>(vTotal);
    if (doubleScan)
        lines *= 2;
    if (interlace)
        lines /= 2;
    if (hTotal == 0 || lines <= 0)
        return 0;
    // A dot clock of 148500000 with totals of 2200 and 1125 gives 148500000 / 2475000 = 60.
    return static_cast<int>(std::lround(static_cast<double>(dotClock) / (static_cast<double>(hTotal) * lines)));
}

void setModeSize(CrtcConfig& crtc, unsigned width, unsigned height)
{
    const bool turned = crtc.rotation & (Rotate90 | Rotate270);
    crtc.width = turned ? height : width;
    crtc.height = turned ? width : height;
}

const CrtcConfig* saverCrtc(const ScreenConfig& config, const std::vector<randr::Id>& outputOrder)
{
    // The primary output decides only while a lit CRTC drives it; otherwise the first output in
    // outputOrder with a lit CRTC does. The pointer points into config.
    if (config.primary != 0) {
        for (const CrtcConfig& crtc : config.crtcs) {
            if (drives(crtc, config.primary))
                return &crtc;
        }
    }
    for (randr::Id output : outputOrder) {
        for (const CrtcConfig& crtc : config.crtcs) {
            if (drives(crtc, output))
                return &crtc;
        }
    }
    return nullptr;
}

ScreenConfig withMode(const ScreenConfig& config, randr::Id crtc, randr::Id mode, unsigned width,
                      unsigned height)
{
    ScreenConfig target = config;
    int right = 0;
    int bottom = 0;
    for (CrtcConfig& each : target.crtcs) {
        if (each.crtc == crtc) {
            each.mode = mode;
            setModeSize(each, width, height);
        }
        // The box spans every lit CRTC, including the switched one at its new size.
        if (each.mode != 0) {
            right = std::max(right, each.x + static_cast<int>(each.width));
            bottom = std::max(bottom, each.y + static_cast<int>(each.height));
        }
    }
    right = std::max(right, config.width);
    bottom = std::max(bottom, config.height);
    if (right != config.width || bottom != config.height) {
        if (config.width > 0 && config.height > 0) {
            // The millimetres keep the density: 508 mm over 1920 pixels grown to 2560 gives 508 *
            // 2560 / 1920 = 677. The product is taken in long long so that it cannot overflow int.
            target.mmWidth = static_cast<int>(static_cast<long long>(config.mmWidth) * right / config.width);
            target.mmHeight = static_cast<int>(static_cast<long long>(config.mmHeight) * bottom / config.height);
        }
        target.width = right;
        target.height = bottom;
    }
    return target;
}

bool modeTook(const ScreenConfig& now, randr::Id crtc, randr::Id mode)
{
    const CrtcConfig* shown = now.crtc(crtc);
    // Mode 0 never counts as taken, and neither does a CRTC left with no outputs.
    return shown && mode != 0 && shown->mode == mode && !shown->outputs.empty();
}

std::vector<DesktopRect> monitorAreas(const ScreenConfig& config)
{
    std::vector<DesktopRect> areas;
    for (const CrtcConfig& crtc : config.crtcs) {
        if (crtc.mode != 0 && crtc.width > 0 && crtc.height > 0)
            areas.push_back(crtcArea(crtc));
    }
    return areas;
}

SaverLayout saverLayout(const ScreenConfig& config, randr::Id saverCrtc, const DesktopRect& window)
{
    SaverLayout layout { window, {} };
    // The saver's monitor may have moved (a monitor turned on left of it
    // or above it pushes it along) or changed its mode: the covers are
    // found from where the window goes, never from where it was.
    if (const CrtcConfig* own = saverCrtc ? config.crtc(saverCrtc) : nullptr; own && own->mode != 0)
        layout.window = crtcArea(*own);
    layout.covers = coverAreas(monitorAreas(config), { layout.window.x, layout.window.y });
    return layout;
}

} // namespace platform
