#include "platform/display/KeySyms.h"

namespace platform {

namespace {

// The X protocol's keysym numbers of the keys that have a virtual key.
struct KeySymVirtualKey {
    KeySym keysym;
    VirtualKey key;
};

constexpr KeySymVirtualKey Table[] = {
    { 0x0020, VK_SPACE },
    { 0xff08, VK_BACK }, // BackSpace
    { 0xff09, VK_TAB },
    { 0xfe20, VK_TAB }, // ISO_Left_Tab: Shift+Tab
    { 0xff0d, VK_RETURN },
    { 0xff8d, VK_RETURN }, // KP_Enter
    { 0xff13, VK_PAUSE },
    { 0xff1b, VK_ESCAPE },
    { 0xff50, VK_HOME },
    { 0xff51, VK_LEFT },
    { 0xff52, VK_UP },
    { 0xff53, VK_RIGHT },
    { 0xff54, VK_DOWN },
    { 0xff55, VK_PRIOR }, // Page_Up
    { 0xff56, VK_NEXT }, // Page_Down
    { 0xff57, VK_END },
    { 0xff63, VK_INSERT },
    { 0xffff, VK_DELETE },
    { 0xffe1, VK_SHIFT }, // Shift_L
    { 0xffe2, VK_SHIFT }, // Shift_R
    { 0xffe3, VK_CONTROL }, // Control_L
    { 0xffe4, VK_CONTROL }, // Control_R
    { 0xffe5, VK_CAPITAL }, // Caps_Lock
    { 0xffe7, VK_MENU }, // Meta_L
    { 0xffe8, VK_MENU }, // Meta_R
    { 0xffe9, VK_MENU }, // Alt_L
    { 0xffea, VK_MENU }, // Alt_R
    { 0xfe03, VK_MENU }, // ISO_Level3_Shift, AltGr
    { 0xffeb, VK_LWIN }, // Super_L
    { 0xffec, VK_RWIN }, // Super_R
};

} // namespace

VirtualKey virtualKeyFromKeySym(KeySym keysym)
{
    // Letters of either case are their upper-case letter, digits their digit.
    if (keysym >= 'a' && keysym <= 'z')
        return static_cast<VirtualKey>(keysym - 'a' + 'A');
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9'))
        return static_cast<VirtualKey>(keysym);
    // F1 to F24 and the keypad's digits are numbered in order in both.
    if (keysym >= 0xffbe && keysym <= 0xffbe + 23)
        return static_cast<VirtualKey>(VK_F1 + (keysym - 0xffbe));
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        return static_cast<VirtualKey>(VK_NUMPAD0 + (keysym - 0xffb0));
    for (const KeySymVirtualKey& entry : Table) {
        if (entry.keysym == keysym)
            return entry.key;
    }
    return VK_UNKNOWN;
}

} // namespace platform
