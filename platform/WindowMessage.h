#pragma once

#include <cstdint>

namespace ruvo::core {

// A window message as raw window listeners see it. The ids, the wParam and lParam layouts and the
// flag values are those of the Windows messages of the same names, kept as our own constants because
// key bindings, scripts and every listener of the engine are written against them. SDL events are
// translated into these records; the messages the engine sends itself use the same layout.
struct WindowMessage {
    uint32_t message { 0 };
    uint64_t wParam { 0 };
    int64_t lParam { 0 };
};

// Packs two 16-bit values the way the message layouts do (low word first).
constexpr int64_t makeLParam(int low, int high)
{
    return static_cast<int64_t>(static_cast<uint32_t>((static_cast<uint32_t>(low) & 0xFFFFu)
        | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16)));
}
constexpr uint64_t makeWParam(int low, int high) { return static_cast<uint64_t>(makeLParam(low, high)); }
// The sign-extended low and high words, as the mouse messages carry client coordinates.
constexpr int lowWordSigned(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
constexpr int highWordSigned(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF)); }

// Message ids.
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_CONTEXTMENU = 0x007B;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
constexpr uint32_t WM_IME_CHAR = 0x0286;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// WM_ACTIVATE wParam.
constexpr uint64_t WA_INACTIVE = 0;
constexpr uint64_t WA_ACTIVE = 1;
constexpr uint64_t WA_CLICKACTIVE = 2;

// WM_SIZE wParam.
constexpr uint64_t SIZE_RESTORED = 0;
constexpr uint64_t SIZE_MINIMIZED = 1;
constexpr uint64_t SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam (the low four bits are used by the system and are ignored when comparing).
constexpr uint64_t SC_MINIMIZE = 0xF020;
constexpr uint64_t SC_MAXIMIZE = 0xF030;
constexpr uint64_t SC_CLOSE = 0xF060;
constexpr uint64_t SC_KEYMENU = 0xF100;
constexpr uint64_t SC_RESTORE = 0xF120;
constexpr uint64_t SC_SCREENSAVE = 0xF140;
constexpr uint64_t SC_MONITORPOWER = 0xF170;

// WM_DEVICECHANGE wParam.
constexpr uint64_t DBT_DEVNODES_CHANGED = 0x0007;

// Key flags of the mouse messages (low word of wParam).
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
constexpr uint32_t MK_XBUTTON1 = 0x0020;
constexpr uint32_t MK_XBUTTON2 = 0x0040;

// One wheel notch.
constexpr int WHEEL_DELTA = 120;

// lParam of the key messages: repeat count 1; bit 29 Alt held; bit 30 the key was down before;
// bit 31 the key is being released.
constexpr int64_t KEY_LPARAM_ALT = 0x20000000;
constexpr int64_t KEY_LPARAM_PREVIOUS_DOWN = 0x40000000;
constexpr int64_t KEY_LPARAM_RELEASE = 0x80000000;

// Window styles, as the window keeps them (the SDL window shows the caption, frame and size box).
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// The "use the default" value of the position and size fields.
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

}
