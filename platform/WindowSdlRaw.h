#pragma once

#include "platform/Rect.h"
#include "platform/DisplayMode.h"
#include "platform/WindowMessage.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace ruvo::platform {
class WindowSystem;
}

namespace ruvo::core {

class Cursor;
class WindowSdlRaw;
class WindowSdlRawListener;

// What a native window is created with. Position and size fields may hold CW_USEDEFAULT.
struct WindowSdlRawCreateParam {
    std::u16string className;           // a class registered elsewhere; used unchanged when set
    std::u16string classNameToRegister; // the class to register; generated when empty
    std::u16string title;
    uint32_t style { WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN };
    uint32_t exStyle { 0 };
    bool centered { false };            // x and y are then offsets from the centred position
    int32_t x { CW_USEDEFAULT };
    int32_t y { CW_USEDEFAULT };
    bool sizeIsClient { false };
    int32_t width { CW_USEDEFAULT };
    int32_t height { CW_USEDEFAULT };
    WindowSdlRaw* parent { nullptr };   // the owner window; null for the desktop
    std::u16string iconName;            // a program resource, or empty for none
    bool whiteBackground { false };
};

// The position of a centred window: half the free screen on each side plus the offsets, halved with
// truncation toward zero; a negative top becomes 0 (the left may stay negative).
void centerWindowPosition(int32_t screenWidth, int32_t screenHeight, int32_t windowWidth, int32_t windowHeight,
    int32_t& x, int32_t& y);

// The owner of one SDL window. It offers every message to its raw listeners (newest first, each
// with a consumed flag), then gives the fullscreen messages their handling and everything else the
// default handling of a top-level window: WM_CLOSE destroys the window, which sends WM_DESTROY and
// then WM_NCDESTROY. It keeps the fullscreen state, the style word and the restored rectangle, which
// SDL does not track.
class WindowSdlRaw {
public:
    // Receives the fullscreen error reports (caption and text are message ids, not yet translated).
    // The default shows them untranslated in a message box; a Window installs one that translates.
    using ErrorReporter = void (*)(const char* caption, const char* text, WindowSdlRaw* owner);

    WindowSdlRaw();
    virtual ~WindowSdlRaw();
    WindowSdlRaw(const WindowSdlRaw&) = delete;
    WindowSdlRaw& operator=(const WindowSdlRaw&) = delete;

    // Creates the native window (hidden). Unless it is centred, it is placed wholly on the display
    // it is on (moved in, frame included; one larger than the display keeps its top-left corner on
    // it). False when one exists already or SDL fails.
    bool create(const WindowSdlRawCreateParam& param);
    // Leaves fullscreen and destroys the native window, sending WM_DESTROY and WM_NCDESTROY.
    void destroy();
    bool exists() const { return m_window != nullptr; }
    SDL_Window* nativeWindow() const { return m_window; }
    uint32_t windowId() const { return m_windowId; }
    // The class name the window was created with ("ruvolab WindowWin32RawCreateParam <n>" when generated).
    const std::u16string& className() const { return m_className; }

    // Adds the listener in front (it sees messages first); nothing when it is already registered.
    void addRawListener(WindowSdlRawListener* listener);
    void removeRawListener(WindowSdlRawListener* listener);

    // Runs a message through the listeners and the window's own handling, synchronously.
    intptr_t handleMessage(const WindowMessage& message);
    intptr_t sendMessage(uint32_t message, uint64_t wParam, int64_t lParam) { return handleMessage({ message, wParam, lParam }); }

    // Styles. setStyle applies them to the live window, or to the saved style while in fullscreen.
    uint32_t getStyle() const { return m_inFullscreen ? m_savedStyle : m_style; }
    uint32_t getExStyle() const { return m_inFullscreen ? m_savedExStyle : m_exStyle; }
    void setStyle(uint32_t style, uint32_t exStyle);
    void setTitle(const std::u16string& title);

    // Geometry: 0 sizes and positions without a window. The window rectangle includes the frame.
    void getClientSize(int32_t& width, int32_t& height) const;
    imagecompo::Rect getWindowRect() const;
    // The frame's sizes around the client area; 0 when SDL cannot tell.
    void getFrameSize(int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const;
    virtual bool isMaximized() const;
    virtual bool isMinimized() const;
    bool hasFocus() const;
    // The client rectangle (screen coordinates) of the window when last neither maximized, minimized
    // nor fullscreen.
    imagecompo::Rect getRestoredClientRect() const { return m_restoredClient; }
    void setClientSize(int32_t width, int32_t height);
    void setWindowSize(int32_t width, int32_t height);
    // Sets the size the window gets back when it is restored (maximized or minimized now).
    void setRestoredClientSize(int32_t width, int32_t height);

    void show(int command);
    void activate();

    // The cursor in client coordinates; false without a window.
    bool getCursorPos(int32_t& x, int32_t& y) const;
    void screenToClient(int32_t& x, int32_t& y) const;
    void showCursor(bool show);
    // Shows the cursor (a handle of CursorBackendSdl) over the window; null and a window without
    // SDL's video are ignored.
    void setCursor(const Cursor* cursor);

    // Asks the listeners whether the screen saver may start (WM_SYSCOMMAND with SC_SCREENSAVE) and
    // lets SDL allow it only when the message reached the default handling.
    void updateScreenSaver();

    // Fullscreen.
    bool enterFullscreen(uint32_t wantedWidth, uint32_t wantedHeight);
    void leaveFullscreen();
    bool changeToFullscreen(uint32_t wantedWidth, uint32_t wantedHeight, int& display, uint32_t& width, uint32_t& height);
    bool isInFullscreen() const { return m_inFullscreen; }
    bool isDisplayModeChanged() const { return m_displayModeChanged; }
    void setFullscreenWanted(bool wanted, uint32_t width = 0, uint32_t height = 0);
    bool isFullscreenWanted() const { return m_fullscreenWanted; }
    void setKeepDesktopMode(bool keep) { m_keepDesktopMode = keep; }
    bool isKeepDesktopMode() const { return m_keepDesktopMode; }
    // 0 takes the chosen mode's width or height, or does not request a depth or frequency.
    void setFullscreenOverrides(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t frequency);
    imagecompo::Rect getSavedWindowRect() const { return m_savedWindowRect; }
    void getSavedClientSize(int32_t& width, int32_t& height) const;
    void setSavedGeometry(const imagecompo::Rect& windowRect, int32_t clientWidth, int32_t clientHeight);

    // The refresh rate in Hz of the display the window is on; 0 when unknown or without a window.
    uint32_t displayRefreshRate() const;

    // Replaces where display modes come from (null: the SDL displays).
    void setDisplayModeSource(DisplayModeSource* source) { m_modeSource = source; }
    // Replaces what the window system is asked about the window (null: the native one).
    void setWindowSystem(platform::WindowSystem* system) { m_windowSystem = system; }
    static void setErrorReporter(ErrorReporter reporter);

    // The live window with this SDL window id, or null.
    static WindowSdlRaw* fromWindowId(uint32_t id);
    // Every window that has a native window, in creation order.
    static std::vector<WindowSdlRaw*> liveWindows();

private:
    intptr_t handleFullscreenMessage(const WindowMessage& message, bool& handled);
    intptr_t defaultHandling(const WindowMessage& message);
    void trackRestoredRect(const WindowMessage& message);
    void applyStyle();
    // Reads the client size back from the window system (after changes and at every WM_SIZE).
    void readBackClientSize();
    // Makes sure the window's client area covers the area after a switch to fullscreen: waits for
    // the window manager, or covers the area itself where none does it. False when the window
    // does not end up over the area.
    bool coverDisplay(const imagecompo::Rect& area);
    // Whether the window system puts the client area over the area within waitMs (asked again
    // every 10 ms). False as well when it cannot tell.
    bool nativeClientRectBecomes(const imagecompo::Rect& area, uint32_t waitMs) const;
    // Moves the window, not shown yet, wholly onto the display it is on, with the frame the window
    // system says it will get.
    void keepOnDisplayBeforeShown(int32_t clientWidth, int32_t clientHeight);
    // Puts the window back at the rectangle (with the frame) and client size it had before fullscreen.
    void restoreGeometry(const imagecompo::Rect& windowRect, int32_t clientWidth, int32_t clientHeight);
    DisplayModeSource& modeSource();
    platform::WindowSystem& windowSystem() const;
    void report(const char* text);

    SDL_Window* m_window { nullptr };
    uint32_t m_windowId { 0 };
    std::u16string m_className;
    std::vector<WindowSdlRawListener*> m_listeners; // front = newest
    uint32_t m_style { WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN };
    uint32_t m_exStyle { 0 };
    bool m_destroying { false };
    bool m_screenSaverRequested { false };
    imagecompo::Rect m_restoredClient;
    bool m_restoredSizePending { false };
    // The client size as the window system has it, where it can tell (SDL's record can differ).
    bool m_nativeSizeKnown { false };
    int32_t m_nativeWidth { 0 };
    int32_t m_nativeHeight { 0 };

    bool m_fullscreenWanted { false };
    uint32_t m_wantedWidth { 0 };
    uint32_t m_wantedHeight { 0 };
    bool m_inFullscreen { false };
    bool m_displayModeChanged { false };
    bool m_coveredByHand { false }; // the window was placed over the display by the engine itself
    uint32_t m_savedStyle { 0 };
    uint32_t m_savedExStyle { 0 };
    imagecompo::Rect m_savedWindowRect;
    int32_t m_savedClientWidth { 0 };
    int32_t m_savedClientHeight { 0 };
    uint32_t m_fullscreenWidth { 0 };
    uint32_t m_fullscreenHeight { 0 };
    int m_display { 0 };
    bool m_keepDesktopMode { false };
    uint32_t m_widthOverride { 0 };
    uint32_t m_heightOverride { 0 };
    uint32_t m_bitsPerPixel { 0 };
    uint32_t m_frequency { 0 };
    DisplayModeSource* m_modeSource { nullptr };
    platform::WindowSystem* m_windowSystem { nullptr };
};

}
