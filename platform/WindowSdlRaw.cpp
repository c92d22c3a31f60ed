/*
 * Wraps one SDL window per WindowSdlRaw object and runs a small message loop of its own: each
 * message goes through the raw listeners, then the fullscreen handling, then a default handling
 * that mimics a top-level window. Creation and destruction keep a process-wide list of live
 * windows, so SDL window ids can be mapped back to their owners. Geometry calls prefer the client
 * size read back from the window system over SDL's own record. Entering fullscreen saves the frame
 * rectangle, client size and style, switches SDL, and checks that the window really covers the
 * display; leaving puts the saved values back in that order.
 */
#include "platform/WindowSdlRaw.h"

#include "platform/DisplayLayout.h"
#include "platform/MessageBox.h"
#include "platform/MessageId.h"
#include "platform/ProgramResources.h"
#include "platform/SdlVideo.h"
#include "platform/Utf.h"
#include "platform/VirtualKey.h"
#include "platform/WindowSdlRawListener.h"
#include "platform/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace ruvo::core {

namespace {

using imagecompo::Rect;

// The size used for a width or height of CW_USEDEFAULT.
constexpr int32_t s_defaultWidth = 640;
constexpr int32_t s_defaultHeight = 480;
constexpr const char* s_fullscreenErrorCaption = messageId("Error: changeToFullscreen failed.");

// A function-local static, so the list is built on first use whatever the order in which static
// objects start up.
std::vector<WindowSdlRaw*>& liveList()
{
    static std::vector<WindowSdlRaw*> s_live;
    return s_live;
}

// Numbers the generated class names: the first generated name ends in 0, the next in 1, and so on.
int& generatedClassCounter()
{
    static int s_counter = 0;
    return s_counter;
}

void reportUntranslated(const char* caption, const char* text, WindowSdlRaw*)
{
    platform::showMessageBox(caption, text);
}

// Replaced through setErrorReporter; a null reporter puts this default back.
WindowSdlRaw::ErrorReporter s_errorReporter = reportUntranslated;

// The display modes of SDL's displays. SDL lists each size once per depth and frequency.
class SdlDisplayModeSource : public DisplayModeSource {
public:
    // An empty mode when SDL cannot report the desktop mode.
    DisplayMode getDesktopDisplayMode(int display) override
    {
        SDL_DisplayMode mode {};
        if (SDL_GetDesktopDisplayMode(display, &mode) != 0)
            return {};
        return toDisplayMode(mode);
    }

    std::vector<DisplayMode> enumDisplayModes(int display) override
    {
        std::vector<DisplayMode> modes;
        // The loop stops at the first index SDL fails on and keeps the modes read before it.
        int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode {};
            if (SDL_GetDisplayMode(display, i, &mode) != 0)
                break;
            modes.push_back(toDisplayMode(mode));
        }
        return modes;
    }

private:
    // Negative sizes and rates from SDL become 0 instead of wrapping to huge unsigned values.
    static DisplayMode toDisplayMode(const SDL_DisplayMode& mode)
    {
        return { static_cast<uint32_t>(std::max(mode.w, 0)), static_cast<uint32_t>(std::max(mode.h, 0)),
            static_cast<uint32_t>(std::max(mode.refresh_rate, 0)), SDL_BITSPERPIXEL(mode.format) };
    }
};

// An empty rectangle when SDL cannot report the display's bounds.
Rect displayBounds(int display)
{
    SDL_Rect bounds {};
    if (SDL_GetDisplayBounds(display, &bounds) != 0)
        return {};
    return { bounds.x, bounds.y, bounds.w, bounds.h };
}

// Moves the window's rectangle (with the frame) wholly onto the display it is on; false when it is
// on none. A window the display cannot hold keeps its title bar and top-left corner on it.
bool keepOnItsDisplay(Rect& windowRect)
{
    std::vector<Rect> layout = getDisplayLayout();
    int display = findDisplayOf(layout, windowRect);
    if (display < 0)
        return false;
    windowRect = moveOntoDisplay(windowRect, layout[static_cast<size_t>(display)]);
    return true;
}

// 24 and 32 bits both map to RGB888; any depth not listed, 0 included, gives
// SDL_PIXELFORMAT_UNKNOWN.
uint32_t pixelFormatForDepth(uint32_t bitsPerPixel)
{
    if (bitsPerPixel >= 24)
        return SDL_PIXELFORMAT_RGB888;
    if (bitsPerPixel == 16)
        return SDL_PIXELFORMAT_RGB565;
    if (bitsPerPixel == 15)
        return SDL_PIXELFORMAT_RGB555;
    if (bitsPerPixel == 8)
        return SDL_PIXELFORMAT_INDEX8;
    return SDL_PIXELFORMAT_UNKNOWN;
}

// The window's icon: the program resource of type "ICON" with that name, a BMP image. A missing or
// malformed resource leaves the window without an icon.
void setIconFromResource(SDL_Window* window, const std::u16string& name)
{
    if (name.empty())
        return;
    auto bytes = platform::findProgramResource("ICON", platform::utf16ToUtf8(name));
    // The size limit is there because SDL_RWFromConstMem takes an int size.
    if (!bytes.data() || bytes.size() > INT32_MAX)
        return;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream)
        return;
    // Passing 1 makes SDL_LoadBMP_RW close the stream itself, whether or not loading succeeds.
    if (SDL_Surface* icon = SDL_LoadBMP_RW(stream, 1)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

}

void centerWindowPosition(int32_t screenWidth, int32_t screenHeight, int32_t windowWidth, int32_t windowHeight,
    int32_t& x, int32_t& y)
{
    // Only the free space is halved, then the offset is added. Example: screen 1920x1080, window
    // 640x480, offsets 0 give 640 and 300. With a screen 400 high, (400 - 480) / 2 gives -40 and
    // the top becomes 0.
    x = (screenWidth - windowWidth) / 2 + x;
    y = (screenHeight - windowHeight) / 2 + y;
    if (y < 0)
        y = 0;
}

WindowSdlRaw::WindowSdlRaw() = default;

WindowSdlRaw::~WindowSdlRaw()
{
    // Fullscreen is left first, so the desktop mode and geometry come back while the native window
    // still exists.
    leaveFullscreen();
    destroy();
    // The list is cleared before anyone is told, so a listener that removes itself or others in
    // windowDestroyed touches an empty list.
    auto listeners = m_listeners;
    m_listeners.clear();
    for (auto* listener : listeners)
        listener->windowDestroyed();
}

void WindowSdlRaw::setErrorReporter(ErrorReporter reporter)
{
    s_errorReporter = reporter ? reporter : reportUntranslated;
}

WindowSdlRaw* WindowSdlRaw::fromWindowId(uint32_t id)
{
    // 0 is the id held by an object without a native window, so it must never match one.
    if (id == 0)
        return nullptr;
    for (auto* window : liveList()) {
        if (window->m_windowId == id)
            return window;
    }
    return nullptr;
}

std::vector<WindowSdlRaw*> WindowSdlRaw::liveWindows()
{
    // A copy, so callers may create or destroy windows while they iterate over it.
    return liveList();
}

bool WindowSdlRaw::create(const WindowSdlRawCreateParam& param)
{
    // Each object owns at most one native window; create again after destroy to get a new one.
    if (m_window || !platform::initSdlVideo())
        return false;
    if (!param.className.empty()) {
        m_className = param.className;
    } else if (!param.classNameToRegister.empty()) {
        m_className = param.classNameToRegister;
    } else {
        std::string name = "ruvolab WindowWin32RawCreateParam " + std::to_string(generatedClassCounter()++);
        m_className.assign(name.begin(), name.end());
    }
    m_style = param.style;
    m_exStyle = param.exStyle;

    // SDL sizes the client area; the frame is not known before the window exists.
    int32_t width = param.width == CW_USEDEFAULT ? s_defaultWidth : param.width;
    int32_t height = param.height == CW_USEDEFAULT ? s_defaultHeight : param.height;
    // A width or height of 0 or below becomes 1.
    width = std::max(width, 1);
    height = std::max(height, 1);
    int32_t x = param.x;
    int32_t y = param.y;
    // Centring needs both coordinates; a centred window with either one at CW_USEDEFAULT falls to
    // the next branch and lets SDL place it. The centred position is worked out on display 0 and
    // shifted by that display's origin.
    if (param.centered && x != CW_USEDEFAULT && y != CW_USEDEFAULT) {
        Rect screen = displayBounds(0);
        centerWindowPosition(screen.width, screen.height, width, height, x, y);
        x += screen.x;
        y += screen.y;
    } else if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        x = SDL_WINDOWPOS_UNDEFINED;
        y = SDL_WINDOWPOS_UNDEFINED;
    }

    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (m_style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    // Borderless only when it is a popup without the whole WS_CAPTION bit pattern.
    if ((m_style & WS_POPUP) && (m_style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    std::string title = platform::utf16ToUtf8(param.title);
    m_window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!m_window)
        return false;
    m_windowId = SDL_GetWindowID(m_window);
    // Registered before WM_CREATE is sent, so fromWindowId already finds the window while
    // listeners handle it.
    liveList().push_back(this);
    if (!param.centered)
        keepOnDisplayBeforeShown(width, height);
    int32_t left = 0;
    int32_t top = 0;
    SDL_GetWindowPosition(m_window, &left, &top);
    // Taken after keepOnDisplayBeforeShown may have moved the window, so the restored rectangle
    // starts where the window really is.
    m_restoredClient = { left, top, width, height };
    readBackClientSize();
    setIconFromResource(m_window, param.iconName);
    sendMessage(WM_CREATE, 0, 0);
    // Asks the listeners at once, so SDL's screen saver setting matches this window from the
    // start.
    updateScreenSaver();
    return true;
}

void WindowSdlRaw::keepOnDisplayBeforeShown(int32_t clientWidth, int32_t clientHeight)
{
    // How long a window manager may take to tell the frame it will give the window.
    constexpr uint32_t frameWaitMs = 250;
    platform::FrameExtents frame;
    // A failed query leaves a zero frame, and only the client area is kept on the display.
    if (!windowSystem().queryFrameExtents(m_window, frame, frameWaitMs))
        frame = {};
    // Until the window is shown, its position is where its frame's top-left corner goes.
    Rect outer;
    SDL_GetWindowPosition(m_window, &outer.x, &outer.y);
    // Example: client 640x480 with frame left 4, right 4, top 30, bottom 4 gives an outer size of
    // 648x514.
    outer.width = clientWidth + frame.left + frame.right;
    outer.height = clientHeight + frame.top + frame.bottom;
    Rect placed = outer;
    if (keepOnItsDisplay(placed) && (placed.x != outer.x || placed.y != outer.y))
        SDL_SetWindowPosition(m_window, placed.x, placed.y);
}

void WindowSdlRaw::destroy()
{
    // m_destroying stops a second destroy started by a WM_DESTROY or WM_NCDESTROY listener.
    if (!m_window || m_destroying)
        return;
    leaveFullscreen();
    m_destroying = true;
    // WM_DESTROY goes out while the native window still exists; by WM_NCDESTROY exists() already
    // returns false.
    sendMessage(WM_DESTROY, 0, 0);
    SDL_Window* window = m_window;
    m_window = nullptr;
    m_windowId = 0;
    m_nativeSizeKnown = false;
    // Removed from the live list before SDL destroys the window, so no lookup by id can return it
    // halfway through.
    std::erase(liveList(), this);
    SDL_DestroyWindow(window);
    sendMessage(WM_NCDESTROY, 0, 0);
    m_destroying = false;
}

void WindowSdlRaw::addRawListener(WindowSdlRawListener* listener)
{
    if (!listener || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return;
    // Inserting at the front makes the newest listener the first to see each message.
    m_listeners.insert(m_listeners.begin(), listener);
}

void WindowSdlRaw::removeRawListener(WindowSdlRawListener* listener)
{
    std::erase(m_listeners, listener);
}

intptr_t WindowSdlRaw::handleMessage(const WindowMessage& message)
{
    // Every size event: the listeners draw and map the pointer for the size read back now.
    if (message.message == WM_SIZE)
        readBackClientSize();
    trackRestoredRect(message);
    // A snapshot, so that listeners may add or remove listeners (themselves included) while called;
    // a listener removed meanwhile is skipped.
    auto listeners = m_listeners;
    for (auto* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        bool consumed = true;
        // consumed starts true, so a listener has to clear it to pass the message on; the first
        // listener that leaves it set supplies the result.
        intptr_t result = listener->onMessage(*this, message, consumed);
        if (consumed)
            return result;
    }
    bool handled = false;
    // Runs for messages no listener consumed; only a handled result stops the default handling.
    intptr_t result = handleFullscreenMessage(message, handled);
    if (handled)
        return result;
    return defaultHandling(message);
}

intptr_t WindowSdlRaw::handleFullscreenMessage(const WindowMessage& message, bool& handled)
{
    switch (message.message) {
    case WM_ACTIVATEAPP:
        // Only with one display: a fullscreen window there would otherwise cover the only screen
        // while another program is active.
        if (m_window && SDL_GetNumVideoDisplays() <= 1) {
            if (m_fullscreenWanted) {
                // wParam nonzero means activation. A wanted fullscreen is entered again on
                // activation, and on deactivation it is left and the window minimized.
                if (message.wParam) {
                    SDL_RestoreWindow(m_window);
                    enterFullscreen(m_wantedWidth, m_wantedHeight);
                } else {
                    leaveFullscreen();
                    SDL_MinimizeWindow(m_window);
                }
            } else if (!message.wParam) {
                leaveFullscreen();
            }
        }
        return 0;
    case WM_DISPLAYCHANGE:
        // SDL keeps a fullscreen window covering its display across display changes.
        return 0;
    case WM_SYSCOMMAND:
        // Answering 1 here keeps the message away from defaultHandling, so m_screenSaverRequested
        // stays false and updateScreenSaver keeps the screen saver off in fullscreen.
        if (message.wParam == SC_SCREENSAVE && m_inFullscreen) {
            handled = true;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

intptr_t WindowSdlRaw::defaultHandling(const WindowMessage& message)
{
    switch (message.message) {
    case WM_CLOSE:
        destroy();
        return 0;
    case WM_SYSCOMMAND:
        // System command values are compared with their low four bits cleared, as Win32 keeps
        // those bits for its own use.
        switch (message.wParam & 0xFFF0) {
        case SC_CLOSE: sendMessage(WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: show(SW_MINIMIZE); break;
        case SC_MAXIMIZE: show(SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: show(SW_RESTORE); break;
        // Read by updateScreenSaver: reaching here means nothing refused the screen saver.
        case SC_SCREENSAVE: m_screenSaverRequested = true; break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 goes the same way as a close command: SC_CLOSE, then WM_CLOSE, then destroy.
        if (message.wParam == VK_F4 && (message.lParam & KEY_LPARAM_ALT))
            sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default:
        return 0;
    }
}

void WindowSdlRaw::trackRestoredRect(const WindowMessage& message)
{
    if (!m_window || m_inFullscreen || (message.message != WM_MOVE && message.message != WM_SIZE))
        return;
    // Only the normal state is recorded, so a maximize keeps the size the window returns to.
    if (isMaximized() || isMinimized())
        return;
    // A size set while maximized or minimized is applied at the first move or size event after the
    // window is back in its normal state.
    if (m_restoredSizePending) {
        m_restoredSizePending = false;
        SDL_SetWindowSize(m_window, m_restoredClient.width, m_restoredClient.height);
        readBackClientSize();
    }
    SDL_GetWindowPosition(m_window, &m_restoredClient.x, &m_restoredClient.y);
    SDL_GetWindowSize(m_window, &m_restoredClient.width, &m_restoredClient.height);
}

void WindowSdlRaw::setStyle(uint32_t style, uint32_t exStyle)
{
    // In fullscreen the live style is the fullscreen one; the new style waits in the saved slot
    // until leaveFullscreen.
    if (m_inFullscreen) {
        m_savedStyle = style;
        m_savedExStyle = exStyle;
        return;
    }
    m_style = style;
    m_exStyle = exStyle;
    applyStyle();
}

void WindowSdlRaw::applyStyle()
{
    if (!m_window)
        return;
    SDL_SetWindowResizable(m_window, (m_style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    bool borderless = (m_style & WS_POPUP) && (m_style & WS_CAPTION) != WS_CAPTION;
    SDL_SetWindowBordered(m_window, borderless ? SDL_FALSE : SDL_TRUE);
}

void WindowSdlRaw::setTitle(const std::u16string& title)
{
    if (m_window)
        SDL_SetWindowTitle(m_window, platform::utf16ToUtf8(title).c_str());
}

void WindowSdlRaw::getClientSize(int32_t& width, int32_t& height) const
{
    width = 0;
    height = 0;
    if (!m_window)
        return;
    // The window system's answer wins; SDL's record is used only when it cannot tell.
    if (m_nativeSizeKnown) {
        width = m_nativeWidth;
        height = m_nativeHeight;
        return;
    }
    SDL_GetWindowSize(m_window, &width, &height);
}

void WindowSdlRaw::readBackClientSize()
{
    imagecompo::Rect rect;
    m_nativeSizeKnown = m_window && windowSystem().queryClientRect(m_window, rect);
    if (m_nativeSizeKnown) {
        m_nativeWidth = rect.width;
        m_nativeHeight = rect.height;
    }
}

void WindowSdlRaw::getFrameSize(int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const
{
    top = left = bottom = right = 0;
    if (m_window && SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
}

imagecompo::Rect WindowSdlRaw::getWindowRect() const
{
    if (!m_window)
        return {};
    Rect rect;
    SDL_GetWindowPosition(m_window, &rect.x, &rect.y);
    getClientSize(rect.width, rect.height);
    int32_t top, left, bottom, right;
    getFrameSize(top, left, bottom, right);
    // The frame is added around the client area. Example: client at (100,100) sized 640x480 with
    // frame top 30, left 4, bottom 4, right 4 gives (96,70) and 648x514.
    return { rect.x - left, rect.y - top, rect.width + left + right, rect.height + top + bottom };
}

bool WindowSdlRaw::isMaximized() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED);
}

bool WindowSdlRaw::isMinimized() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED);
}

bool WindowSdlRaw::hasFocus() const
{
    return m_window && SDL_GetKeyboardFocus() == m_window;
}

void WindowSdlRaw::setClientSize(int32_t width, int32_t height)
{
    if (m_inFullscreen) {
        // The saved frame rectangle changes by the same amount as the client size. Example: saved
        // 648x514 with client 640x480, then client 800x600 gives a saved rectangle of 808x634.
        m_savedWindowRect.width += width - m_savedClientWidth;
        m_savedWindowRect.height += height - m_savedClientHeight;
        m_savedClientWidth = width;
        m_savedClientHeight = height;
        return;
    }
    if (!m_window)
        return;
    // A maximized or minimized window keeps its size now; the new one is taken when it is
    // restored.
    if (isMaximized() || isMinimized()) {
        setRestoredClientSize(width, height);
        return;
    }
    SDL_SetWindowSize(m_window, width, height);
    readBackClientSize();
}

void WindowSdlRaw::setWindowSize(int32_t width, int32_t height)
{
    if (m_inFullscreen) {
        // The mirror case of setClientSize: the saved client size follows the change of the saved
        // frame rectangle.
        m_savedClientWidth += width - m_savedWindowRect.width;
        m_savedClientHeight += height - m_savedWindowRect.height;
        m_savedWindowRect.width = width;
        m_savedWindowRect.height = height;
        return;
    }
    if (!m_window)
        return;
    int32_t top, left, bottom, right;
    getFrameSize(top, left, bottom, right);
    // The frame is taken off before SDL gets the size, and each side is at least 1.
    SDL_SetWindowSize(m_window, std::max(width - left - right, 1), std::max(height - top - bottom, 1));
    readBackClientSize();
}

void WindowSdlRaw::setRestoredClientSize(int32_t width, int32_t height)
{
    m_restoredClient.width = width;
    m_restoredClient.height = height;
    m_restoredSizePending = true;
}

void WindowSdlRaw::show(int command)
{
    if (!m_window)
        return;
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(m_window);
        // WS_VISIBLE follows the window, so getStyle reports whether it is shown; a minimize
        // leaves the bit as it was.
        m_style &= ~WS_VISIBLE;
        return;
    case SW_MINIMIZE:
        SDL_MinimizeWindow(m_window);
        return;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(m_window);
        SDL_MaximizeWindow(m_window);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        SDL_ShowWindow(m_window);
        // Restores only when needed, so a normal window is not disturbed by SW_RESTORE.
        if (isMaximized() || isMinimized())
            SDL_RestoreWindow(m_window);
        break;
    default:
        SDL_ShowWindow(m_window);
        break;
    }
    m_style |= WS_VISIBLE;
}

void WindowSdlRaw::activate()
{
    if (!m_window)
        return;
    // Raising alone would leave a minimized window minimized.
    if (isMinimized())
        SDL_RestoreWindow(m_window);
    SDL_RaiseWindow(m_window);
}

bool WindowSdlRaw::getCursorPos(int32_t& x, int32_t& y) const
{
    x = 0;
    y = 0;
    if (!m_window)
        return false;
    // SDL gives the mouse state relative to the window that has the mouse focus; for any other
    // case the global position is made relative to this window.
    if (SDL_GetMouseFocus() == m_window) {
        SDL_GetMouseState(&x, &y);
        return true;
    }
    SDL_GetGlobalMouseState(&x, &y);
    screenToClient(x, y);
    return true;
}

void WindowSdlRaw::screenToClient(int32_t& x, int32_t& y) const
{
    if (!m_window)
        return;
    int32_t left = 0;
    int32_t top = 0;
    SDL_GetWindowPosition(m_window, &left, &top);
    // SDL's window position is the client area's top-left corner, so subtracting it gives client
    // coordinates.
    x -= left;
    y -= top;
}

void WindowSdlRaw::showCursor(bool show)
{
    if (platform::isSdlVideoStarted())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void WindowSdlRaw::setCursor(const Cursor* cursor)
{
    // SDL has one cursor for all windows; it shows over ours while the pointer is inside.
    if (cursor && platform::isSdlVideoStarted())
        SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(const_cast<Cursor*>(cursor)));
}

void WindowSdlRaw::updateScreenSaver()
{
    if (!m_window)
        return;
    // Cleared first; defaultHandling sets it only when the SC_SCREENSAVE query passes listeners
    // and the fullscreen handling, and the call runs synchronously.
    m_screenSaverRequested = false;
    sendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    if (m_screenSaverRequested)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void WindowSdlRaw::setFullscreenWanted(bool wanted, uint32_t width, uint32_t height)
{
    m_fullscreenWanted = wanted;
    m_wantedWidth = width;
    m_wantedHeight = height;
}

void WindowSdlRaw::setFullscreenOverrides(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t frequency)
{
    m_widthOverride = width;
    m_heightOverride = height;
    m_bitsPerPixel = bitsPerPixel;
    m_frequency = frequency;
}

void WindowSdlRaw::getSavedClientSize(int32_t& width, int32_t& height) const
{
    width = m_savedClientWidth;
    height = m_savedClientHeight;
}

void WindowSdlRaw::setSavedGeometry(const imagecompo::Rect& windowRect, int32_t clientWidth, int32_t clientHeight)
{
    m_savedWindowRect = windowRect;
    m_savedClientWidth = clientWidth;
    m_savedClientHeight = clientHeight;
}

platform::WindowSystem& WindowSdlRaw::windowSystem() const
{
    return m_windowSystem ? *m_windowSystem : platform::nativeWindowSystem();
}

DisplayModeSource& WindowSdlRaw::modeSource()
{
    static SdlDisplayModeSource s_sdlSource;
    return m_modeSource ? *m_modeSource : s_sdlSource;
}

void WindowSdlRaw::report(const char* text)
{
    s_errorReporter(s_fullscreenErrorCaption, text, this);
}

bool WindowSdlRaw::changeToFullscreen(uint32_t wantedWidth, uint32_t wantedHeight, int& display, uint32_t& width, uint32_t& height)
{
    if (!m_window)
        return false;
    // A window whose display SDL cannot tell counts as being on display 0.
    int current = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    int chosenDisplay = current;
    DisplayMode mode;
    // The window's own display is tried first, then display 0.
    if (!chooseDisplayMode(modeSource(), wantedWidth, wantedHeight, chosenDisplay, &mode)) {
        chosenDisplay = 0;
        if (!chooseDisplayMode(modeSource(), wantedWidth, wantedHeight, chosenDisplay, &mode)) {
            report(messageId("Cannot find a suitable display mode.\nCannot use fullscreen-mode in this computer or "
                             "current settings.\nPlease use window-mode or change related settings."));
            return false;
        }
    }
    // A nonzero override replaces the chosen mode's width or height.
    width = m_widthOverride ? m_widthOverride : mode.width;
    height = m_heightOverride ? m_heightOverride : mode.height;

    // The test: the display must offer the size (and the depth and frequency when they are asked for).
    SDL_DisplayMode wanted { pixelFormatForDepth(m_bitsPerPixel), static_cast<int>(width), static_cast<int>(height),
        static_cast<int>(m_frequency), nullptr };
    SDL_DisplayMode closest {};
    // Exact size is required, and the frequency too when one is set. Example: asking for 1024x768
    // and getting 1280x1024 as the closest mode counts as not offered.
    bool offered = SDL_GetClosestDisplayMode(chosenDisplay, &wanted, &closest) != nullptr
        && closest.w == wanted.w && closest.h == wanted.h
        && (m_frequency == 0 || closest.refresh_rate == wanted.refresh_rate);
    if (!offered) {
        report(messageId("Cannot change display settings immediately.\nCannot use fullscreen-mode in this computer "
                         "or current settings.\nPlease use window-mode or change related settings."));
        return false;
    }

    // SDL switches a window to fullscreen on the display it is on, so it is moved to the chosen
    // display first.
    if (chosenDisplay != current) {
        Rect bounds = displayBounds(chosenDisplay);
        SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
    }
    // Either failure undoes fullscreen; the window is hidden while the report is made and shown
    // again afterwards.
    if (SDL_SetWindowDisplayMode(m_window, &closest) != 0 || SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_HideWindow(m_window);
        s_errorReporter(s_fullscreenErrorCaption,
            messageId("Failed to change display settings.\nCannot use fullscreen-mode in this computer or current "
                      "settings.\nPlease use window-mode or change related settings."),
            nullptr);
        SDL_ShowWindow(m_window);
        return false;
    }
    display = chosenDisplay;
    return true;
}

bool WindowSdlRaw::enterFullscreen(uint32_t wantedWidth, uint32_t wantedHeight)
{
    if (m_inFullscreen)
        return true;
    if (!m_window)
        return false;
    // Shown and restored first, so the geometry saved next is that of the normal window.
    show(SW_SHOWNORMAL);
    // Saved before SDL switches, because the switch itself changes the window's geometry.
    Rect windowRect = getWindowRect();
    int32_t clientWidth, clientHeight;
    getClientSize(clientWidth, clientHeight);

    int display = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool modeChanged = false;
    // Keeping the desktop mode uses SDL's desktop fullscreen and the display's own size; no mode
    // change is made.
    if (m_keepDesktopMode) {
        display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
        Rect bounds = displayBounds(display);
        width = static_cast<uint32_t>(std::max(bounds.width, 0));
        height = static_cast<uint32_t>(std::max(bounds.height, 0));
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
    } else {
        if (!changeToFullscreen(wantedWidth, wantedHeight, display, width, height))
            return false;
        modeChanged = true;
    }
    Rect bounds = displayBounds(display);
    m_coveredByHand = false;
    // The area starts at the display's origin and has the fullscreen size, which with overrides
    // can differ from the display bounds.
    if (!coverDisplay({ bounds.x, bounds.y, static_cast<int32_t>(width), static_cast<int32_t>(height) })) {
        // The window system gives no full screen: the window stays as it was.
        SDL_SetWindowFullscreen(m_window, 0);
        // The saved values are not yet stored in the members, so the local copies are used.
        restoreGeometry(windowRect, clientWidth, clientHeight);
        return false;
    }
    m_savedWindowRect = windowRect;
    m_savedClientWidth = clientWidth;
    m_savedClientHeight = clientHeight;
    m_savedStyle = m_style;
    m_savedExStyle = m_exStyle;
    // Only WS_VISIBLE is carried over; the rest of the old style waits in m_savedStyle.
    m_style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (m_style & WS_VISIBLE);
    m_exStyle |= WS_EX_TOPMOST;
    m_displayModeChanged = modeChanged;
    m_fullscreenWidth = width;
    m_fullscreenHeight = height;
    m_display = display;
    // Set before updateScreenSaver, so the SC_SCREENSAVE query is answered by the fullscreen
    // handling and the screen saver is turned off.
    m_inFullscreen = true;
    readBackClientSize();
    updateScreenSaver();
    return true;
}

bool WindowSdlRaw::coverDisplay(const Rect& area)
{
    // How long a window manager may take to carry out a request.
    constexpr uint32_t windowManagerMs = 1000;
    platform::WindowManagerPresence manager = windowSystem().detectWindowManager(m_window);
    // With nothing to ask, SDL's switch is taken to have worked.
    if (manager == platform::WindowManagerPresence::Unknown)
        return true; // SDL's word is all there is
    bool managed = manager == platform::WindowManagerPresence::Running;
    // A running window manager gets up to a second; without one the rectangle is checked once,
    // with no waiting.
    if (nativeClientRectBecomes(area, managed ? windowManagerMs : 0))
        return true;
    // No window manager, or one that did not do it: the window covers the display by itself.
    if (!windowSystem().placeWindow(m_window, area))
        return false;
    m_coveredByHand = true;
    // Checked again after placing, because the window system may still refuse the rectangle.
    return nativeClientRectBecomes(area, managed ? windowManagerMs : 0);
}

bool WindowSdlRaw::nativeClientRectBecomes(const Rect& area, uint32_t waitMs) const
{
    // Asks once more after the time is up, then stops; a waitMs of 0 means a single check.
    uint64_t start = SDL_GetTicks64();
    for (;;) {
        Rect rect;
        if (!windowSystem().queryClientRect(m_window, rect))
            return false;
        if (rect.x == area.x && rect.y == area.y && rect.width == area.width && rect.height == area.height)
            return true;
        // Unsigned subtraction of tick counts stays correct as long as the clock moves forward.
        if (SDL_GetTicks64() - start >= waitMs)
            return false;
        SDL_Delay(10);
    }
}

void WindowSdlRaw::restoreGeometry(const Rect& windowRect, int32_t clientWidth, int32_t clientHeight)
{
    int32_t top, left, bottom, right;
    getFrameSize(top, left, bottom, right);
    // Back where it was, as far as that is on its display (which may have changed meanwhile).
    Rect placed = windowRect;
    // When the rectangle is on no display the position is left as it is; only the size is
    // restored.
    if (keepOnItsDisplay(placed))
        SDL_SetWindowPosition(m_window, placed.x + left, placed.y + top);
    SDL_SetWindowSize(m_window, std::max(clientWidth, 1), std::max(clientHeight, 1));
    // A window placed over the display by placeWindow is placed back the same way, at SDL's
    // position with the saved client size.
    if (m_coveredByHand) {
        // SDL's books may hold that size already; the window itself is still over the display.
        int32_t x = 0;
        int32_t y = 0;
        SDL_GetWindowPosition(m_window, &x, &y);
        windowSystem().placeWindow(m_window, { x, y, std::max(clientWidth, 1), std::max(clientHeight, 1) });
        m_coveredByHand = false;
    }
    readBackClientSize();
}

void WindowSdlRaw::leaveFullscreen()
{
    if (!m_inFullscreen)
        return;
    // Cleared first, so style and size calls made from here on act on the live window and not on
    // the saved values.
    m_inFullscreen = false;
    // The saved style comes back, but the current WS_VISIBLE bit is kept.
    m_style = (m_savedStyle & ~WS_VISIBLE) | (m_style & WS_VISIBLE);
    m_exStyle = m_savedExStyle;
    // Without a native window only the style is put back.
    if (!m_window)
        return;
    // Leaving SDL's fullscreen also gives the display its desktop mode back.
    SDL_SetWindowFullscreen(m_window, 0);
    // Style before geometry, so the frame size read in restoreGeometry belongs to the restored
    // style.
    applyStyle();
    restoreGeometry(m_savedWindowRect, m_savedClientWidth, m_savedClientHeight);
    updateScreenSaver();
}

uint32_t WindowSdlRaw::displayRefreshRate() const
{
    SDL_DisplayMode mode {};
    if (!m_window || SDL_GetWindowDisplayMode(m_window, &mode) != 0)
        return 0;
    // A negative rate from SDL becomes 0, the same as unknown.
    return static_cast<uint32_t>(std::max(mode.refresh_rate, 0));
}

}
