/*
 * Geometry for outputs that a compositor scales. It lists the modes an output offers, maps points
 * of the logical space to the saver's pixels, and picks which output takes the picture. The
 * functions keep no state; each works only on its arguments.
 */
#include "platform/wayland/OutputLayout.h"

#include <cmath>

namespace platform {

namespace {

// Sizes a program may ask for on a scaled output, largest first by width,
// then by height.
constexpr struct {
    int width;
    int height;
} CommonSizes[] = {
    { 3840, 2160 }, { 2560, 1600 }, { 2560, 1440 }, { 1920, 1200 }, { 1920, 1080 }, { 1680, 1050 },
    { 1600, 1200 }, { 1440, 900 },  { 1366, 768 },  { 1280, 1024 }, { 1280, 960 },  { 1280, 800 },
    { 1280, 720 },  { 1024, 768 },  { 800, 600 },   { 640, 480 },
};

// Uses floor rather than truncation, so points left of the origin land on negative pixels. With
// origin 100, extent 200 and 800 pixels, 150 maps to 200, and 99.9 maps to floor(-0.4) = -1, not
// 0.
int saverAxis(double position, double origin, double extent, int pixels)
{
    return static_cast<int>(std::floor((position - origin) * pixels / extent));
}

} // namespace

std::vector<DisplayMode> scaledModes(int width, int height, int refreshRate)
{
    std::vector<DisplayMode> modes;
    if (width <= 0 || height <= 0)
        return modes;
    modes.push_back({ width, height, refreshRate });
    for (const auto& size : CommonSizes) {
        // A 1920x1080 output lists itself first, then 1680x1050 down to 640x480. It skips its own
        // entry, along with 1920x1200 and 1600x1200, which are too tall.
        if (size.width <= width && size.height <= height && !(size.width == width && size.height == height))
            modes.push_back({ size.width, size.height, refreshRate });
    }
    return modes;
}

DesktopPoint toSaverSpace(const SaverSpace& space, double x, double y)
{
    if (space.picture.width <= 0 || space.picture.height <= 0 || space.modeWidth <= 0 || space.modeHeight <= 0)
        return {};
    return { saverAxis(x, space.picture.x, space.picture.width, space.modeWidth),
             saverAxis(y, space.picture.y, space.picture.height, space.modeHeight) };
}

std::optional<std::size_t> nextPictureOutput(const std::vector<PictureCandidate>& candidates)
{
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!best) {
            best = i;
            continue;
        }
        const PictureCandidate& now = candidates[i];
        const PictureCandidate& chosen = candidates[*best];
        // Activation outranks position. Between candidates equal in it, the smaller x wins, then
        // the smaller y, and an exact tie keeps the earlier index.
        if (now.activated != chosen.activated) {
            if (now.activated)
                best = i;
            continue;
        }
        if (now.area.x < chosen.area.x || (now.area.x == chosen.area.x && now.area.y < chosen.area.y))
            best = i;
    }
    return best;
}

} // namespace platform
