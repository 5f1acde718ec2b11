#include "platform/display/DisplayMode.h"

#include <algorithm>

namespace platform {

std::vector<DisplayMode> displayModeCandidates(const std::vector<DisplayMode>& listed, int width, int height)
{
    // One entry per size, the first the list gives of it.
    std::vector<DisplayMode> fitting;
    for (const DisplayMode& mode : listed) {
        if (mode.width < width || mode.height < height)
            continue;
        auto same = [&](const DisplayMode& other) { return other.sameSize(mode); };
        if (std::none_of(fitting.begin(), fitting.end(), same))
            fitting.push_back(mode);
    }
    // Cross-multiplied, so that the ratio is matched exactly without division.
    auto rank = [&](const DisplayMode& mode) {
        if (mode.width == width && mode.height == height)
            return 0;
        if (static_cast<long long>(mode.width) * height == static_cast<long long>(mode.height) * width)
            return 1;
        return 2;
    };
    std::stable_sort(fitting.begin(), fitting.end(), [&](const DisplayMode& a, const DisplayMode& b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        if (a.width != b.width)
            return a.width < b.width;
        return a.height < b.height;
    });
    return fitting;
}

} // namespace platform
