/*
 * Tests key names and the text form of key strokes: the code-to-name table and its reverse lookup,
 * formatting strokes as text, parsing text back, the wide-text variants, and a round trip over
 * every named code. Text lists the modifiers Ctrl, Shift and Alt joined by '+', then a '/' for a
 * release stroke, then the key name. The modifier bits used are Shift 1, Alt 2 and Ctrl 4.
 */
#include "ui/KeyNames.h"
#include "ui/KeyStroke.h"

#include <gtest/gtest.h>

using ruvo::qiv::KeyStroke;

namespace {

TEST(KeyNames, TableHasTheNamedCodesOnly)
{
    int named = 0;
    for (int code = 0; code < ruvo::core::KeyCodeCount; ++code)
        named += ruvo::core::getKeyName(code) != nullptr;
    // Exactly 159 codes below KeyCodeCount have names. Unnamed codes such as 3, negative codes and
    // codes past the table return null.
    EXPECT_EQ(named, 159);

    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = { { 1, "MouseLButton" }, { 13, "Enter" }, { 48, "0" }, { 57, "9" }, { 65, "A" },
        { 90, "Z" }, { 96, "NumPad0" }, { 111, "NumPadDivide" }, { 112, "F1" }, { 135, "F24" },
        { 186, "Colon" }, { 226, "Backslash" }, { 256, "MouseWheelPositive" }, { 275, "Joy1Down" },
        { 288, "Joy1Trig1" }, { 303, "Joy1Trig16" }, { 307, "Joy2Down" }, { 335, "Joy2Trig16" } };
    for (const Case& c : cases) {
        EXPECT_STREQ(ruvo::core::getKeyName(c.code), c.name);
        EXPECT_EQ(ruvo::core::findKeyCodeByName(c.name), c.code);
    }
    EXPECT_EQ(ruvo::core::getKeyName(3), nullptr);
    EXPECT_EQ(ruvo::core::getKeyName(-1), nullptr);
    EXPECT_EQ(ruvo::core::getKeyName(336), nullptr);
    // Name lookup is case sensitive, and an unknown or empty name gives -1.
    EXPECT_EQ(ruvo::core::findKeyCodeByName("enter"), -1);
    EXPECT_EQ(ruvo::core::findKeyCodeByName(""), -1);
}

TEST(KeyStroke, ToText)
{
    EXPECT_EQ((KeyStroke { 9, KeyStroke::Shift, true }.toText()), "Shift+Tab");
    EXPECT_EQ((KeyStroke { 13, 0, false }.toText()), "/Enter");
    EXPECT_EQ((KeyStroke { 115, KeyStroke::Ctrl | KeyStroke::Alt, true }.toText()), "Ctrl+Alt+F4");
    // Bits 7 print all three modifier names in fixed order, and the release slash goes just before
    // the key name.
    EXPECT_EQ((KeyStroke { 65, 7, false }.toText()), "Ctrl+Shift+Alt+/A");
    // A code with no name prints a placeholder, still after any modifiers.
    EXPECT_EQ((KeyStroke { 3, 0, true }.toText()), "(unknown keycode)");
    EXPECT_EQ((KeyStroke { -1, KeyStroke::Shift, true }.toText()), "Shift+(unknown keycode)");
    EXPECT_EQ((KeyStroke { 336, 0, true }.toText()), "(unknown keycode)");
}

TEST(KeyStroke, FromText)
{
    struct Case {
        const char* text;
        KeyStroke expected;
    };
    // Bad text still yields a stroke with code -1, and these cases pin which modifier bits and
    // press flag come back. Repeated modifiers OR together. A key name such as A cannot stand as a
    // modifier. A slash marks a release only when it stands before the final key name.
    const Case cases[] = {
        { "Shift+Tab", { 9, 1, true } },
        { "/Shift", { 16, 0, false } },
        { "Ctrl++A", { 65, 4, true } },
        { "Alt+Shift+Alt+/Enter", { 13, 3, false } },
        { "Ctrl+", { -1, 0, true } },
        { "", { -1, 0, true } },
        { "Foo+A", { -1, 0, true } },
        { "Shift+Foo", { -1, 1, true } },
        { "A+B", { -1, 0, true } },
        { "/Shift+A", { 65, 1, true } },
        { "/", { -1, 0, false } },
        { "Joy2Trig16", { 335, 0, true } },
        { "+Enter", { -1, 0, true } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyStroke::fromText(c.text), c.expected) << c.text;
}

TEST(KeyStroke, WideTextIsTheSameText)
{
    EXPECT_EQ((KeyStroke { 115, KeyStroke::Ctrl | KeyStroke::Alt, false }.toWideText()), u"Ctrl+Alt+/F4");
    EXPECT_EQ(KeyStroke::fromWideText(u"Shift+Joy1Trig3"), (KeyStroke { 290, 1, true }));
    // Non-ASCII text names no key, so only the Shift bit is read.
    EXPECT_EQ(KeyStroke::fromWideText(u"Shift+\u30A2"), (KeyStroke { -1, 1, true }));
    EXPECT_EQ(KeyStroke::fromWideText(u""), KeyStroke::invalid());
}

TEST(KeyStroke, EveryNamedStrokeReadsBackFromItsText)
{
    for (int code = 0; code < ruvo::core::KeyCodeCount; ++code) {
        if (!ruvo::core::getKeyName(code))
            continue;
        // Eight values cover every mix of the three modifier bits; with both press flags that
        // makes 16 strokes per named code.
        for (int modifiers = 0; modifiers < 8; ++modifiers) {
            for (bool onPress : { true, false }) {
                KeyStroke stroke { code, modifiers, onPress };
                EXPECT_EQ(KeyStroke::fromText(stroke.toText()), stroke) << stroke.toText();
            }
        }
    }
}

}
