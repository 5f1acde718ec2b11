#pragma once

#include <optional>
#include <vector>

// A screen's RandR configuration as plain data, without XCB's types, and
// the decision of what to put back after the saver died.
namespace randr {

// RandR identifiers (XIDs); 0 is None.
using Id = unsigned long;

struct CrtcConfig {
    Id crtc = 0;
    Id mode = 0; // 0: the CRTC is off
    int x = 0;
    int y = 0;
    // The area it covers on the screen, rotation included.
    unsigned width = 0;
    unsigned height = 0;
    unsigned rotation = 1; // RR_Rotate_0
    std::vector<Id> outputs; // sorted

    // Two configurations are the same when they drive the same outputs with
    // the same mode at the same place and rotation.
    bool sameAs(const CrtcConfig& other) const
    {
        return mode == other.mode && x == other.x && y == other.y && rotation == other.rotation
            && outputs == other.outputs;
    }
    bool fitsIn(int screenWidth, int screenHeight) const
    {
        return mode == 0 || (x + static_cast<long>(width) <= screenWidth && y + static_cast<long>(height) <= screenHeight);
    }
};

struct ScreenConfig {
    int width = 0;
    int height = 0;
    int mmWidth = 0;
    int mmHeight = 0;
    Id primary = 0;
    std::vector<CrtcConfig> crtcs;

    const CrtcConfig* crtc(Id id) const;
};

// The changes that put a screen back, applied in this order: the CRTCs in
// switchOff are turned off (they would not fit the screen's new size), the
// screen takes its new size, each CRTC in crtcs takes its configuration,
// and the primary output is set.
struct RestorePlan {
    std::vector<Id> switchOff;
    struct Size {
        int width, height, mmWidth, mmHeight;
    };
    std::optional<Size> screenSize;
    std::vector<CrtcConfig> crtcs;
    std::optional<Id> primary;

    bool empty() const { return switchOff.empty() && !screenSize && crtcs.empty() && !primary; }
};

// What to change so that the screen is as it was before the saver changed
// it (original), given the configuration it is in now (current) and the one
// the saver last set, if it said so (saverSet). A part of the configuration
// (a CRTC, the screen's size, the primary output) is put back only where it
// differs from the original and is still as the saver set it: what someone
// else changed meanwhile stays. A CRTC that someone else only moved, still
// in the saver's mode, gets its own mode back where it now is. Without saverSet, every difference counts as
// the saver's, since it can only have died between a change and its notice.
RestorePlan planRestore(const ScreenConfig& original, const ScreenConfig* saverSet, const ScreenConfig& current);

} // namespace randr
