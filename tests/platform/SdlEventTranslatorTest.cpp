/*
 * Checks how SDL key symbols and scancodes map to virtual key codes, and how SdlEventTranslator
 * turns SDL events into Win32-style window messages. The cases cover key down, repeat and up with
 * their lParam bits, system keys under Alt, character messages for text and control keys, mouse
 * buttons and the wheel, window focus and close, and device changes. Each event is built by hand
 * for window 3 and run through translate, which keeps only the messages.
 */
#include "platform/SdlEventTranslator.h"
#include "platform/SdlKeyMap.h"
#include "platform/VirtualKey.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::core;
using ruvo::platform::RoutedMessage;
using ruvo::platform::SdlEventTranslator;

namespace {

// The state follows the type, so a down event is pressed and an up event released, as SDL itself
// sends them.
SDL_Event keyEvent(uint32_t type, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, bool repeat = false)
{
    SDL_Event event {};
    event.type = type;
    event.key.windowID = 3;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

// Drops the routing and keeps the messages in the order the translator produced them.
std::vector<WindowMessage> translate(SdlEventTranslator& translator, const SDL_Event& event)
{
    std::vector<RoutedMessage> routed;
    translator.translate(event, routed);
    std::vector<WindowMessage> result;
    for (const auto& r : routed)
        result.push_back(r.message);
    return result;
}

// One expected mapping: the layout-dependent symbol and the physical scancode go in, and the
// virtual key comes out.
struct KeyCase {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint32_t virtualKey;
};

}

TEST(SdlEventTranslatorTest, MapsKeysToVirtualKeyCodes)
{
    const KeyCase cases[] = {
        { SDLK_a, SDL_SCANCODE_A, 'A' },
        { SDLK_a, SDL_SCANCODE_Q, 'A' },      // letters follow the layout (AZERTY "A" key)
        { SDLK_7, SDL_SCANCODE_7, '7' },
        { SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN },
        { SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN },
        { SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE },
        { SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE },
        { SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT },
        { SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT },
        { SDLK_F1, SDL_SCANCODE_F1, VK_F1 },
        { SDLK_F12, SDL_SCANCODE_F12, VK_F1 + 11 },
        { SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0 },
        { SDLK_KP_9, SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9 },
        { SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT },
        { SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL },
        { SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU },
        { SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1 },
        { SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS },
        { SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2 },
        { SDLK_UNKNOWN, SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5 }, // yen
        { SDLK_UNKNOWN, SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT },
        { SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ruvo::platform::virtualKeyFromSdl(c.sym, c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
}

TEST(SdlEventTranslatorTest, KnowsWhichVirtualKeysTheKeyboardGives)
{
    // VK_F1 + 23 and VK_NUMPAD0 + 9 are the last codes of the function-key and numpad runs.
    for (uint32_t code : { uint32_t('A'), uint32_t('Z'), uint32_t('0'), VK_RETURN, VK_SHIFT, VK_F1 + 23, VK_NUMPAD0 + 9,
             VK_OEM_102, VK_KANA, VK_CONVERT, VK_NONCONVERT, VK_APPS, VK_SEPARATOR })
        EXPECT_TRUE(ruvo::platform::isVirtualKeyFromSdl(code)) << code;
    // Mouse buttons, the sided modifiers and codes no key maps to.
    for (uint32_t code : { 0u, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_LSHIFT, VK_RMENU, 0xFFu, 0x100u })
        EXPECT_FALSE(ruvo::platform::isVirtualKeyFromSdl(code)) << code;
}

TEST(SdlEventTranslatorTest, KeysGiveKeyMessagesWithTheRepeatAndAltBits)
{
    SdlEventTranslator translator;
    auto down = translate(translator, keyEvent(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_Z));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].message, WM_KEYDOWN);
    EXPECT_EQ(down[0].wParam, 'Z');
    // An lParam of 1 is a repeat count of one with no flag bits set: a first press.
    EXPECT_EQ(down[0].lParam, 1);

    auto repeat = translate(translator, keyEvent(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, true));
    // A repeat adds bit 30, the key having been down before: 0x40000000 | 1.
    EXPECT_EQ(repeat[0].lParam, 0x40000001);
    auto up = translate(translator, keyEvent(SDL_KEYUP, SDLK_z, SDL_SCANCODE_Z));
    EXPECT_EQ(up[0].message, WM_KEYUP);
    // A release sets bits 30 and 31 as well: 0xC0000000 | 1.
    EXPECT_EQ(up[0].lParam, 0xC0000001);

    auto alt = translate(translator, keyEvent(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT));
    ASSERT_EQ(alt.size(), 1u);
    // With Alt held, a key becomes a system key message and carries KEY_LPARAM_ALT.
    EXPECT_EQ(alt[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(alt[0].lParam, 1 | KEY_LPARAM_ALT);
    EXPECT_EQ(translate(translator, keyEvent(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT))[0].message, WM_SYSKEYUP);
    // Right Alt with Left Ctrl is AltGr: the Alt bit is still set, but the message stays
    // WM_KEYDOWN rather than a system key message.
    auto altGr = translate(translator, keyEvent(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LCTRL));
    EXPECT_EQ(altGr[0].message, WM_KEYDOWN);
    EXPECT_EQ(altGr[0].lParam, 1 | KEY_LPARAM_ALT);
}

TEST(SdlEventTranslatorTest, KeysWithoutTextGiveTheCharactersWindowsWouldTranslate)
{
    SdlEventTranslator translator;
    auto enter = translate(translator, keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
    ASSERT_EQ(enter.size(), 2u);
    EXPECT_EQ(enter[1].message, WM_CHAR);
    // Enter has no SDL text event, so the translator follows the key message with a WM_CHAR of
    // carriage return 0x0D.
    EXPECT_EQ(enter[1].wParam, 0x0Du);
    auto copy = translate(translator, keyEvent(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL));
    ASSERT_EQ(copy.size(), 2u);
    // Ctrl+C adds control character 3, C being the third letter, while a plain C gives only the
    // key message.
    EXPECT_EQ(copy[1].wParam, 3u);
    EXPECT_EQ(translate(translator, keyEvent(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C)).size(), 1u);
}

TEST(SdlEventTranslatorTest, TextGivesOneCharacterPerUtf16Unit)
{
    SdlEventTranslator translator;
    SDL_Event event {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = 3;
    std::strcpy(event.text.text, "a\xC3\xA9\xF0\x9F\x98\x80"); // "a", U+00E9, U+1F600
    auto chars = translate(translator, event);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].wParam, u'a');
    EXPECT_EQ(chars[1].wParam, 0xE9u);
    // U+1F600 lies above U+FFFF, so it becomes the surrogate pair 0xD83D 0xDE00, one WM_CHAR per
    // unit: four messages for three characters.
    EXPECT_EQ(chars[2].wParam, 0xD83Du);
    EXPECT_EQ(chars[3].wParam, 0xDE00u);
    for (const auto& c : chars)
        EXPECT_EQ(c.message, WM_CHAR);
}

TEST(SdlEventTranslatorTest, MouseEventsCarryPositionFlagsAndWheelNotches)
{
    SdlEventTranslator translator;
    SDL_Event press {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = 3;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.clicks = 1;
    press.button.x = 10;
    press.button.y = 20;
    auto down = translate(translator, press);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].message, WM_LBUTTONDOWN);
    // Only the low word holds the MK_ button flags, so the high word is masked off.
    EXPECT_EQ(down[0].wParam & 0xFFFF, MK_LBUTTON);
    EXPECT_EQ(down[0].lParam, makeLParam(10, 20));
    press.button.clicks = 2;
    EXPECT_EQ(translate(translator, press)[0].message, WM_LBUTTONDBLCLK);
    press.button.clicks = 3;
    // Only a click count of two gives a double click; three is a plain press again.
    EXPECT_EQ(translate(translator, press)[0].message, WM_LBUTTONDOWN);

    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    auto up = translate(translator, release);
    EXPECT_EQ(up[0].message, WM_LBUTTONUP);
    // The released button is no longer among the flags of its own up message.
    EXPECT_EQ(up[0].wParam & MK_LBUTTON, 0u);

    SDL_Event wheel {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = 0; // no window: the position stays as given
    wheel.wheel.y = -1;
    wheel.wheel.mouseX = -5;
    wheel.wheel.mouseY = 7;
    auto turned = translate(translator, wheel);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].message, WM_MOUSEWHEEL);
    // One notch down, y = -1, becomes -120 in the signed high word.
    EXPECT_EQ(highWordSigned(static_cast<int64_t>(turned[0].wParam)), -120);
    EXPECT_EQ(lowWordSigned(turned[0].lParam), -5);
    EXPECT_EQ(highWordSigned(turned[0].lParam), 7);
}

TEST(SdlEventTranslatorTest, WindowEventsGiveFocusActivationAndClose)
{
    SdlEventTranslator translator;
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = 3;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    std::vector<uint32_t> ids;
    for (const auto& m : translate(translator, event))
        ids.push_back(m.message);
    // Losing focus gives three messages in this order: the window's deactivation, the
    // application's, then the focus loss.
    EXPECT_EQ(ids, (std::vector<uint32_t> { WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS }));
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(translate(translator, event)[0].message, WM_CLOSE);

    SDL_Event added {};
    added.type = SDL_JOYDEVICEADDED;
    std::vector<RoutedMessage> routed;
    translator.translate(added, routed);
    ASSERT_EQ(routed.size(), 1u);
    // A device event belongs to no window, so it is routed with window id 0.
    EXPECT_EQ(routed[0].windowId, 0u);
    EXPECT_EQ(routed[0].message.message, WM_DEVICECHANGE);
    EXPECT_EQ(routed[0].message.wParam, DBT_DEVNODES_CHANGED);
}
