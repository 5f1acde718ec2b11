#include "platform/x11/RestorePlan.h"

#include <algorithm>

namespace randr {

const CrtcConfig* ScreenConfig::crtc(Id id) const
{
    for (const CrtcConfig& config : crtcs) {
        if (config.crtc == id)
            return &config;
    }
    return nullptr;
}

namespace {

bool sameSize(const ScreenConfig& a, const ScreenConfig& b)
{
    return a.width == b.width && a.height == b.height;
}

} // namespace

RestorePlan planRestore(const ScreenConfig& original, const ScreenConfig* saverSet, const ScreenConfig& current)
{
    RestorePlan plan;

    // The layout after the restore: the CRTCs put back, the others as now.
    std::vector<CrtcConfig> layout;
    for (const CrtcConfig& now : current.crtcs) {
        const CrtcConfig* before = original.crtc(now.crtc);
        const CrtcConfig* saver = saverSet ? saverSet->crtc(now.crtc) : nullptr;
        bool putBack = before && !now.sameAs(*before) && (!saverSet || (saver && now.sameAs(*saver)));
        if (putBack) {
            plan.crtcs.push_back(*before);
            layout.push_back(*before);
            continue;
        }
        // Moved by someone else meanwhile (a monitor turned on to its left
        // pushes it along), but still in the saver's mode: the mode is the
        // saver's and goes back, at the place it was moved to.
        if (before && saver && now.mode != 0 && now.mode == saver->mode && now.mode != before->mode
            && now.rotation == saver->rotation && now.outputs == saver->outputs) {
            CrtcConfig back = *before;
            back.x = now.x;
            back.y = now.y;
            plan.crtcs.push_back(back);
            layout.push_back(back);
            continue;
        }
        layout.push_back(now);
    }

    int width = current.width, height = current.height;
    if (!sameSize(current, original) && (!saverSet || sameSize(current, *saverSet))) {
        width = original.width;
        height = original.height;
    }
    // The screen must hold every CRTC that stays on, the ones left alone too.
    for (const CrtcConfig& config : layout) {
        if (config.mode == 0)
            continue;
        width = std::max(width, config.x + static_cast<int>(config.width));
        height = std::max(height, config.y + static_cast<int>(config.height));
    }
    if (width != current.width || height != current.height) {
        int mmWidth = original.mmWidth, mmHeight = original.mmHeight;
        if (width != original.width || height != original.height) {
            // A size of nobody's: keep the original's pixel density.
            mmWidth = original.width > 0 ? original.mmWidth * width / original.width : 0;
            mmHeight = original.height > 0 ? original.mmHeight * height / original.height : 0;
        }
        plan.screenSize = RestorePlan::Size { width, height, mmWidth, mmHeight };
    }

    for (const CrtcConfig& config : plan.crtcs) {
        const CrtcConfig* now = current.crtc(config.crtc);
        if (now && now->mode != 0 && !now->fitsIn(width, height))
            plan.switchOff.push_back(config.crtc);
    }

    if (current.primary != original.primary && (!saverSet || current.primary == saverSet->primary))
        plan.primary = original.primary;
    return plan;
}

} // namespace randr
