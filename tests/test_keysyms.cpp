// Keysyms as the windowing back-ends report them, named as xkbcommon names
// them, so that a mistyped number in the program's table shows here.

#include "platform/display/KeySyms.h"

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

namespace {

// Letters map to their upper-case ASCII code whichever case the keysym has. Several keysyms share
// one virtual key: both Shifts, ISO_Left_Tab with Tab, and Alt, Meta and ISO_Level3_Shift with
// VK_MENU. Numbered keys are offsets, so F24 must equal VK_F1 + 23 and KP_9 must equal VK_NUMPAD0
// + 9.
TEST(VirtualKeyFromKeySym, NamedKeys)
{
    static const struct {
        const char* name;
        platform::VirtualKey expected;
    } cases[] = {
        { "a", 'A' }, { "z", 'Z' }, { "Q", 'Q' }, { "0", '0' }, { "9", '9' },
        { "space", platform::VK_SPACE }, { "BackSpace", platform::VK_BACK }, { "Tab", platform::VK_TAB },
        { "ISO_Left_Tab", platform::VK_TAB }, { "Return", platform::VK_RETURN }, { "KP_Enter", platform::VK_RETURN },
        { "Pause", platform::VK_PAUSE }, { "Escape", platform::VK_ESCAPE }, { "Home", platform::VK_HOME },
        { "Left", platform::VK_LEFT }, { "Up", platform::VK_UP }, { "Right", platform::VK_RIGHT },
        { "Down", platform::VK_DOWN }, { "Prior", platform::VK_PRIOR }, { "Next", platform::VK_NEXT },
        { "End", platform::VK_END }, { "Insert", platform::VK_INSERT }, { "Delete", platform::VK_DELETE },
        { "Shift_L", platform::VK_SHIFT }, { "Shift_R", platform::VK_SHIFT }, { "Control_L", platform::VK_CONTROL },
        { "Control_R", platform::VK_CONTROL }, { "Caps_Lock", platform::VK_CAPITAL }, { "Alt_L", platform::VK_MENU },
        { "Alt_R", platform::VK_MENU }, { "Meta_L", platform::VK_MENU }, { "ISO_Level3_Shift", platform::VK_MENU },
        { "Super_L", platform::VK_LWIN }, { "Super_R", platform::VK_RWIN },
        { "F1", platform::VK_F1 }, { "F12", platform::VK_F1 + 11 }, { "F24", platform::VK_F1 + 23 },
        { "KP_0", platform::VK_NUMPAD0 }, { "KP_9", platform::VK_NUMPAD0 + 9 },
        // Keys without a virtual key of their own.
        { "F25", platform::VK_UNKNOWN }, { "XF86AudioMute", platform::VK_UNKNOWN }, { "adiaeresis", platform::VK_UNKNOWN },
    };
    for (const auto& c : cases) {
        // The trace names the failing row, since the loop alone reports only the numbers compared.
        SCOPED_TRACE(c.name);
        // Without flags the lookup is case-sensitive, so "a" and "Q" reach distinct lower- and
        // upper-case keysyms.
        const xkb_keysym_t keysym = xkb_keysym_from_name(c.name, XKB_KEYSYM_NO_FLAGS);
        // An unknown name ends the test here rather than checking what NoSymbol maps to.
        ASSERT_NE(keysym, XKB_KEY_NoSymbol);
        EXPECT_EQ(platform::virtualKeyFromKeySym(keysym), c.expected);
    }
}

} // namespace
