/*
 * Builds the game's main window from the scenario's "MainWindow" options and the stored settings,
 * and writes its geometry back. createMainWindow starts from the scenario's client size. The
 * stored client size replaces it only when the stored resizable flag is true. The stored position
 * is applied only when isWindowPlacementVisible accepts it against the current display layout,
 * using frame sizes read from the raw SDL window. storeMainWindowGeometry writes the same six keys
 * createMainWindow reads, so the two must keep the same names. The input and housekeeping parts
 * are attached only after the native window has been created.
 */
#include "app/MainWindow.h"

#include "app/settings/AppSettingsBase.h"
#include "core/Window.h"
#include "core/WindowJoyToKey.h"
#include "core/WindowKeyboard.h"
#include "core/WindowMouse.h"
#include "core/WindowMouseHider.h"
#include "core/WindowScreenSaverSuppressor.h"
#include "platform/DisplayLayout.h"
#include "platform/WindowPlatformImpl.h"
#include "platform/WindowSdlRaw.h"
#include "scenario/VyrReader.h"

#include <algorithm>

namespace tyr {

namespace {

using ruvo::imagecompo::Rect;

// Settings keys shared by createMainWindow and storeMainWindowGeometry; renaming one makes the
// values stored by earlier runs unreachable.
constexpr const char* s_posX = "MainWindowPosX";
constexpr const char* s_posY = "MainWindowPosY";
constexpr const char* s_clientX = "MainWindowClientSizeX";
constexpr const char* s_clientY = "MainWindowClientSizeY";
constexpr const char* s_resizable = "MainWindowResizable";
constexpr const char* s_maximized = "MainWindowMaximized";

// Half-open overlap test of the rectangle [left, right) x [top, bottom) with the display, in 64
// bits so that display.x + width cannot overflow. With a display at x 0 and width 1920, a title
// bar from 1919 touches it; one from 1920 does not.
bool touches(int64_t left, int64_t top, int64_t right, int64_t bottom, const Rect& display)
{
    return left < int64_t(display.x) + display.width && int64_t(display.x) < right
        && top < int64_t(display.y) + display.height && int64_t(display.y) < bottom;
}

// Half-open as well: a point on the display's right or bottom edge lies outside it.
bool contains(int64_t x, int64_t y, const Rect& display)
{
    return x >= display.x && x < int64_t(display.x) + display.width && y >= display.y && y < int64_t(display.y) + display.height;
}

// The frame around the client area as the window system reports it (0 before the window exists);
// the caption is at least 1 pixel.
void frameMetrics(ruvo::core::Window& window, int32_t& frameWidth, int32_t& frameHeight, int32_t& caption)
{
    // When no raw SDL window is found (another implementation), the zeros stay, giving frame 0 and
    // caption 1.
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    if (ruvo::core::WindowSdlRaw* raw = ruvo::core::findRawWindow(window))
        raw->getFrameSize(top, left, bottom, right);
    // The caption is taken as the top frame less the border, with the bottom frame as the border:
    // top 31 and bottom 8 give caption 23; a top no larger than the bottom gives 1.
    frameWidth = std::max(left, 0);
    frameHeight = std::max(bottom, 0);
    caption = std::max(top - frameHeight, 1);
}

// Each part is constructed over the window it serves and registered under its class name.
void attachParts(ruvo::core::Window& window)
{
    window.setPart("WindowMouse", std::make_shared<ruvo::core::WindowMouse>(window));
    window.setPart("WindowKeyboard", std::make_shared<ruvo::core::WindowKeyboard>(window));
    window.setPart("WindowJoyToKey", std::make_shared<ruvo::core::WindowJoyToKey>(window));
    window.setPart("WindowMouseHider", std::make_shared<ruvo::core::WindowMouseHider>(window));
    window.setPart("WindowScreenSaverSuppressor", std::make_shared<ruvo::core::WindowScreenSaverSuppressor>(window));
}

}

// Example: x 100, y 50, frame 8 x 8, caption 23, client 640 x 480 gives a title bar from (108, 58)
// to (748, 81) and a centre at (428, 321). With an empty display list both tests fail, so the
// stored position is ignored.
bool isWindowPlacementVisible(int32_t x, int32_t y, int32_t width, int32_t height, int32_t frameWidth,
    int32_t frameHeight, int32_t captionHeight, const std::vector<Rect>& displays)
{
    int64_t left = int64_t(x) + frameWidth;
    int64_t top = int64_t(y) + frameHeight;
    int64_t centreX = left + width / 2;
    int64_t centreY = top + captionHeight + height / 2;
    bool titleVisible = std::any_of(displays.begin(), displays.end(),
        [&](const Rect& d) { return touches(left, top, left + width, top + captionHeight, d); });
    bool centreVisible = std::any_of(displays.begin(), displays.end(),
        [&](const Rect& d) { return contains(centreX, centreY, d); });
    return titleVisible && centreVisible;
}

std::shared_ptr<ruvo::core::Window> createMainWindow(const VyrReader* reader, const std::u16string& globalAppId)
{
    return createMainWindow(reader, globalAppId, nullptr);
}

std::shared_ptr<ruvo::core::Window> createMainWindow(const VyrReader* reader, const std::u16string& globalAppId,
    std::unique_ptr<ruvo::core::WindowPlatformImpl> impl)
{
    // Without a reader there is no layout, and the defaults give 640 x 480.
    VyrOptionMapPtr layout = reader ? reader->getOptionMap("MainWindow") : nullptr;
    int32_t width = getVyrOptionInt(layout, "ClientWidth", 640);
    int32_t height = getVyrOptionInt(layout, "ClientHeight", 480);

    AppSettingsReader settings(reader);
    // The stored size counts only when the settings opened, all three keys exist and the window
    // was resizable; a fixed-frame window always takes the scenario's size.
    bool storedSizeCounts = settings.isOpen() && settings.hasValue(s_resizable) && settings.hasValue(s_clientX)
        && settings.hasValue(s_clientY) && settings.readBool(s_resizable, false);

    auto window = impl ? std::make_shared<ruvo::core::Window>(std::move(impl)) : std::make_shared<ruvo::core::Window>();
    window->setTitle(VyrReader::getOptionString(reader, "Title", u""));
    window->setIcon(u"ID_ICON_APP");
    // The scenario's size is set as the fixed size first. A stored size then changes only the
    // client size, and width and height follow it so that the visibility test below uses the size
    // the window will have.
    window->setFixedClientSize(width, height);
    window->setFrameFixed();
    if (storedSizeCounts) {
        width = settings.readInt(s_clientX, 0);
        height = settings.readInt(s_clientY, 0);
        window->setClientSize(width, height);
    }

    // Both keys must exist. A rejected position leaves the window where the window system places
    // it.
    if (settings.hasValue(s_posX) && settings.hasValue(s_posY)) {
        int32_t x = settings.readInt(s_posX, 0);
        int32_t y = settings.readInt(s_posY, 0);
        int32_t frameWidth, frameHeight, caption;
        frameMetrics(*window, frameWidth, frameHeight, caption);
        if (isWindowPlacementVisible(x, y, width, height, frameWidth, frameHeight, caption, ruvo::core::getDisplayLayout()))
            window->setPosition(x, y);
    }
    // The maximised flag is read on its own, whether or not the stored size counted.
    if (settings.readBool(s_maximized, false))
        window->setMaximizeAtShow();
    window->setClassName(globalAppId);

    // On failure no parts are attached and the caller gets null.
    if (!window->create())
        return nullptr;
    attachParts(*window);
    return window;
}

void storeMainWindowGeometry(ruvo::core::Window& window, const VyrReader* reader)
{
    // The restored (normal) position and size are read, so a maximised window stores its restored
    // geometry together with the maximised flag. When the settings cannot be opened for writing,
    // nothing is stored.
    int32_t x = 0, y = 0, width = 0, height = 0;
    window.getNormalPosition(x, y);
    window.getNormalClientSize(width, height);
    bool resizable = window.isResizable();
    bool maximized = window.isMaximized();

    AppSettingsWriter settings(reader);
    if (!settings.isOpen())
        return;
    settings.writeInt(s_posX, x);
    settings.writeInt(s_posY, y);
    settings.writeInt(s_clientX, width);
    settings.writeInt(s_clientY, height);
    settings.writeBool(s_resizable, resizable);
    settings.writeBool(s_maximized, maximized);
}

}
