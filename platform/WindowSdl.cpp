/*
 * Implements the platform window operations over a raw SDL window. Before create, setters fill
 * m_param, which create passes to the raw window; once m_created is set, style, title and size
 * changes go to the raw window and position, owner, icon, background and class-name changes are
 * ignored. A fixed client size, once set, overrides the size that getClientSize reports.
 * Fullscreen is a flag, changed through the switcher when one is set.
 */
#include "platform/WindowSdl.h"

#include "platform/WindowSdlFullscreenImpl.h"

namespace ruvo::core {

namespace {

// Shared by every window; show uses it unless setMaximizeAtShow was called.
int s_startupShowCommand = SW_SHOW;

constexpr uint32_t s_normalStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}

void WindowSdl::setStartupShowCommand(int command)
{
    s_startupShowCommand = command;
}

int WindowSdl::startupShowCommand()
{
    return s_startupShowCommand;
}

// Clears bits before setting them; the extended style can only lose bits. For example
// setFrameFixed clears WS_THICKFRAME and WS_MAXIMIZEBOX and sets WS_CAPTION.
void WindowSdl::restyle(uint32_t clear, uint32_t set, uint32_t clearEx)
{
    if (m_created) {
        m_raw.setStyle((m_raw.getStyle() & ~clear) | set, m_raw.getExStyle() & ~clearEx);
        return;
    }
    m_param.style = (m_param.style & ~clear) | set;
    m_param.exStyle &= ~clearEx;
}

void WindowSdl::setTitle(const std::u16string& title)
{
    if (m_created)
        m_raw.setTitle(title);
    else
        m_param.title = title;
}

void WindowSdl::setFrameNormal()
{
    if (m_created) {
        // WS_VISIBLE is carried over so that re-framing a shown window keeps it visible.
        m_raw.setStyle(s_normalStyle | (m_raw.getStyle() & WS_VISIBLE), 0);
        return;
    }
    m_param.style = s_normalStyle;
    m_param.exStyle = 0;
}

void WindowSdl::setFrameFixed()
{
    restyle(WS_THICKFRAME | WS_MAXIMIZEBOX, WS_CAPTION);
}

void WindowSdl::setResizable(bool resizable)
{
    if (resizable)
        restyle(0, WS_THICKFRAME | WS_MAXIMIZEBOX);
    else
        restyle(WS_THICKFRAME | WS_MAXIMIZEBOX, 0);
}

void WindowSdl::setFramePopup()
{
    // Keeps only the style bits inside the mask, adds WS_POPUP and drops the modal dialog frame
    // from the extended style.
    restyle(~0xFF3BFFFFu, WS_POPUP, WS_EX_DLGMODALFRAME);
}

void WindowSdl::setMinimizeBox(bool on)
{
    restyle(on ? 0 : WS_MINIMIZEBOX, on ? WS_MINIMIZEBOX : 0);
}

void WindowSdl::setMaximizeBox(bool on)
{
    restyle(on ? 0 : WS_MAXIMIZEBOX, on ? WS_MAXIMIZEBOX : 0);
}

void WindowSdl::setPositionDefault()
{
    if (m_created)
        return;
    m_param.centered = false;
    // CW_USEDEFAULT in both coordinates leaves the placement to the raw window's creation.
    m_param.x = CW_USEDEFAULT;
    m_param.y = CW_USEDEFAULT;
}

void WindowSdl::setPositionCentered()
{
    if (m_created)
        return;
    m_param.centered = true;
    m_param.x = 0;
    m_param.y = 0;
}

void WindowSdl::setPosition(int32_t x, int32_t y)
{
    if (m_created)
        return;
    m_param.centered = false;
    m_param.x = x;
    m_param.y = y;
}

void WindowSdl::setSizeDefault()
{
    if (m_created)
        return;
    m_param.sizeIsClient = false;
    m_param.width = CW_USEDEFAULT;
    m_param.height = CW_USEDEFAULT;
}

void WindowSdl::setClientSize(int32_t width, int32_t height)
{
    if (m_created) {
        m_raw.setClientSize(width, height);
        return;
    }
    m_param.sizeIsClient = true;
    m_param.width = width;
    m_param.height = height;
}

void WindowSdl::setWindowSize(int32_t width, int32_t height)
{
    if (m_created) {
        m_raw.setWindowSize(width, height);
        return;
    }
    m_param.sizeIsClient = false;
    m_param.width = width;
    m_param.height = height;
}

void WindowSdl::setOwner(WindowPlatformImpl& owner)
{
    if (m_created)
        return;
    auto* sdlOwner = dynamic_cast<WindowSdl*>(&owner);
    // Only another WindowSdl can be an owner; any other implementation leaves no parent.
    m_param.parent = sdlOwner ? &sdlOwner->m_raw : nullptr;
}

void WindowSdl::setWhiteBackground()
{
    if (!m_created)
        m_param.whiteBackground = true;
}

void WindowSdl::setIcon(const std::u16string& resourceName)
{
    if (!m_created)
        m_param.iconName = resourceName;
}

bool WindowSdl::hasFixedClientSize()
{
    // The product is taken in 64 bits so that large sizes cannot overflow. For example 800 x 600
    // gives 480000 and counts as fixed, while 0 x 600 gives 0 and does not.
    return int64_t(m_fixedWidth) * m_fixedHeight > 0;
}

void WindowSdl::setFixedClientSize(int32_t width, int32_t height)
{
    // Before creation the fixed size also becomes the creation client size. After creation it only
    // changes what is reported until applyClientSize resizes the window.
    if (!m_created) {
        m_param.sizeIsClient = true;
        m_param.width = width;
        m_param.height = height;
    }
    m_fixedWidth = width;
    m_fixedHeight = height;
}

void WindowSdl::getClientSize(int32_t& width, int32_t& height)
{
    if (hasFixedClientSize()) {
        width = m_fixedWidth;
        height = m_fixedHeight;
        return;
    }
    getNormalClientSize(width, height);
}

void WindowSdl::getNormalClientSize(int32_t& width, int32_t& height)
{
    if (m_raw.isInFullscreen()) {
        m_raw.getSavedClientSize(width, height);
        return;
    }
    // While maximized or minimized the restored rectangle is reported, with negative extents
    // clamped to 0.
    if (m_raw.isMaximized() || m_raw.isMinimized()) {
        auto restored = m_raw.getRestoredClientRect();
        width = restored.width > 0 ? restored.width : 0;
        height = restored.height > 0 ? restored.height : 0;
        return;
    }
    m_raw.getClientSize(width, height);
}

void WindowSdl::getCurrentClientSize(int32_t& width, int32_t& height)
{
    m_raw.getClientSize(width, height);
}

void WindowSdl::applyClientSize()
{
    int32_t width, height;
    getClientSize(width, height);
    // Before creation this only stores the size in m_param.
    setClientSize(width, height);
}

void WindowSdl::getNormalPosition(int32_t& x, int32_t& y)
{
    if (m_raw.isInFullscreen()) {
        auto saved = m_raw.getSavedWindowRect();
        x = saved.x;
        y = saved.y;
        return;
    }
    if (m_raw.isMaximized() || m_raw.isMinimized()) {
        int32_t top, left, bottom, right;
        m_raw.getFrameSize(top, left, bottom, right);
        auto restored = m_raw.getRestoredClientRect();
        // Subtracting the frame turns the restored client origin into the window's outer corner.
        // For example restored.x = 100 with an 8-pixel left frame gives x = 92.
        x = restored.x - left;
        y = restored.y - top;
        return;
    }
    getPosition(x, y);
}

void WindowSdl::getPosition(int32_t& x, int32_t& y)
{
    auto rect = m_raw.getWindowRect();
    x = rect.x;
    y = rect.y;
}

bool WindowSdl::isResizable()
{
    return m_raw.exists() && (m_raw.getStyle() & WS_THICKFRAME);
}

bool WindowSdl::isMaximized()
{
    return m_raw.isMaximized();
}

bool WindowSdl::isMinimized()
{
    return m_raw.isMinimized();
}

bool WindowSdl::setFullscreen(bool on)
{
    if (on == m_fullscreen)
        return true;
    // With a switcher the flag follows only a successful switch; without one the flag changes
    // alone and the call always succeeds.
    if (m_switcher) {
        bool switched = m_switcher->setFullscreen(on);
        if (switched)
            m_fullscreen = on;
        return switched;
    }
    m_fullscreen = on;
    return true;
}

bool WindowSdl::isFullscreen()
{
    return m_fullscreen;
}

bool WindowSdl::isFullscreenSet()
{
    return m_fullscreen;
}

void WindowSdl::setClassName(const std::u16string& name)
{
    if (!m_created)
        m_param.classNameToRegister = name;
}

bool WindowSdl::create()
{
    if (m_created)
        return false;
    if (!m_raw.create(m_param))
        return false;
    // Set only on success, so a failed create leaves the setters writing into m_param.
    m_created = true;
    return true;
}

void WindowSdl::setMaximizeAtShow()
{
    m_maximizeAtShow = true;
}

void WindowSdl::show()
{
    // A requested maximize takes precedence over the shared startup command.
    m_raw.show(m_maximizeAtShow ? SW_SHOWMAXIMIZED : s_startupShowCommand);
}

void WindowSdl::showDefault()
{
    m_raw.show(SW_SHOWDEFAULT);
}

void WindowSdl::maximize()
{
    m_raw.show(SW_SHOWMAXIMIZED);
}

void WindowSdl::restore()
{
    m_raw.show(SW_SHOWNORMAL);
}

void WindowSdl::destroy()
{
    m_raw.leaveFullscreen();
    m_raw.destroy();
}

void WindowSdl::activate()
{
    m_raw.activate();
}

bool WindowSdl::hasFocus()
{
    return m_raw.hasFocus();
}

void WindowSdl::setFullscreenSwitcher(WindowSdlFullscreenImpl* switcher)
{
    m_switcher = switcher;
}

}
