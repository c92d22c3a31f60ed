/*
 * Runs the separate album windows. The manager creates ports through a factory, and each window
 * keeps its own copy of a picture. The port's paint, resize, right-click and left-click events
 * call back into the window. Every paint renders a fresh frame of the client size, with the
 * picture stretched over it and the context menu when open, then presents it through the port.
 * resized pulls the client size back to the picture's ratio with albumSizingRect, and menu
 * commands close one window or, through the manager, all of them.
 */
#include "album/AlbumOtherWindow.h"

#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "image/SubpixelStretch.h"
#include "image/TextRasterizer.h"

#include <algorithm>

namespace tyr5album {

using ruvo::imagecompo::Rect;

namespace {

constexpr int32_t kNoPictureWidth = 640;
constexpr int32_t kNoPictureHeight = 480;
constexpr int32_t kMenuWidth = 280;
constexpr int32_t kMenuItemHeight = 24;
const char16_t* const kMenuItems[] = { u"閉じる(&C)", u"全てのアルバムウィンドウを閉じる" };
const int32_t kMenuCommands[] = { CommandClose, CommandCloseAll };

// The menu text without the "&" that marks the access key.
std::u16string menuText(const char16_t* text)
{
    std::u16string s(text);
    s.erase(std::remove(s.begin(), s.end(), u'&'), s.end());
    return s;
}

}

Rect albumSizingRect(int32_t edge, const Rect& dragged, int32_t ncWidth, int32_t ncHeight, int32_t pictureWidth,
    int32_t pictureHeight)
{
    // No picture size: nothing to keep (and nothing to divide by).
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return dragged;
    Rect r = dragged;
    if (edge == SizingTop || edge == SizingBottom) {
        // The 64-bit product keeps large sizes from overflowing. Example: a 640 x 480 picture with
        // the bottom edge dragged to a client height of 360 and no frame gets a width of 640 * 360
        // / 480 = 480.
        r.width = static_cast<int32_t>(int64_t(pictureWidth) * (dragged.height - ncHeight) / pictureHeight + ncWidth);
        return r;
    }
    // Example: the same picture dragged by its right edge to 800 wide gets 480 * 800 / 640 = 600
    // high.
    r.height = static_cast<int32_t>(int64_t(pictureHeight) * (dragged.width - ncWidth) / pictureWidth + ncHeight);
    if (edge == SizingTopLeft || edge == SizingTopRight)
        r.y = dragged.y + dragged.height - r.height; // the bottom edge stays
    return r;
}

AlbumOtherWindow::AlbumOtherWindow(AlbumOtherWindowManager& manager, std::unique_ptr<AlbumOtherWindowPort> port)
    : m_manager(manager)
    , m_port(std::move(port))
{
}

AlbumOtherWindow::~AlbumOtherWindow()
{
    if (m_port && m_port->exists())
        m_port->destroy();
}

bool AlbumOtherWindow::open(const ruvo::image::Image* picture, const std::u16string& title)
{
    if (picture && picture->width() > 0 && picture->height() > 0) {
        m_picture = ruvo::image::createImageBRGB(picture->width(), picture->height());
        // The whole buffer lands at the copy's top-left corner.
        ruvo::image::blit(m_picture.get(), picture, 0, 0, -picture->originX(), -picture->originY(), picture->width(),
            picture->height());
    }
    m_caption = title + u" - アルバム";
    // Without a picture the window opens at 640 x 480 and shows only black.
    m_lastWidth = m_picture ? m_picture->width() : kNoPictureWidth;
    m_lastHeight = m_picture ? m_picture->height() : kNoPictureHeight;
    AlbumOtherWindowPort::Events events;
    events.paint = [this] { paint(); };
    events.resized = [this] { resized(); };
    events.contextMenu = [this](int32_t x, int32_t y) {
        // The menu opens at the pointer, moved left and up as far as needed to fit the client area.
        int32_t width = 0;
        int32_t height = 0;
        m_port->getClientSize(width, height);
        int32_t menuHeight = kMenuItemHeight * int32_t(std::size(kMenuItems)) + 2;
        // Example: a 300 x 200 client and a menu 24 * 2 + 2 = 50 high; a click at (250, 180) puts
        // the menu at (20, 150). A client narrower than the menu pins it to 0.
        m_menuX = std::max(0, std::min(x, width - kMenuWidth));
        m_menuY = std::max(0, std::min(y, height - menuHeight));
        paint();
    };
    events.leftClick = [this](int32_t x, int32_t y) { menuClick(x, y); };
    return m_port->create(m_caption, m_lastWidth, m_lastHeight, std::move(events));
}

std::unique_ptr<ruvo::image::Image> AlbumOtherWindow::render() const
{
    int32_t width = 0;
    int32_t height = 0;
    m_port->getClientSize(width, height);
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<ruvo::image::Image> frame = ruvo::image::createImageBRGB(width, height);
    // Each frame starts opaque black, and the picture covers all of it; resized keeps the ratio so
    // the stretch does not distort it.
    ruvo::image::fillRect(frame.get(), 0, 0, width, height, 0xFF000000u);
    if (m_picture)
        ruvo::image::stretchBlitSubpixel(frame.get(), m_picture.get(), 0, 0, width, height, 0, 0, m_picture->width(),
            m_picture->height(), 255);
    if (m_menuX >= 0) {
        int32_t itemCount = int32_t(std::size(kMenuItems));
        ruvo::image::fillRect(frame.get(), m_menuX, m_menuY, kMenuWidth, kMenuItemHeight * itemCount + 2, 0xFF808080u);
        ruvo::image::fillRect(frame.get(), m_menuX + 1, m_menuY + 1, kMenuWidth - 2, kMenuItemHeight * itemCount,
            0xFFF0F0F0u);
        ruvo::image::TextRasterizer text;
        // If the font cannot be set, the menu box is drawn without captions.
        if (text.setFontParams(u"sans-serif", 14, 0, 400, false, false, false)) {
            text.setBodyColor(0xFF000000u);
            for (int32_t i = 0; i < itemCount; ++i) {
                std::u16string caption = menuText(kMenuItems[i]);
                text.drawText(frame.get(), m_menuX + 8, m_menuY + 1 + i * kMenuItemHeight + 5, caption.c_str(), 0, 0);
            }
        }
    }
    return frame;
}

void AlbumOtherWindow::paint()
{
    if (auto frame = render())
        m_port->present(*frame);
}

void AlbumOtherWindow::resized()
{
    int32_t width = 0;
    int32_t height = 0;
    m_port->getClientSize(width, height);
    // An unchanged size needs only a repaint; a size event reporting the corrected size stored
    // below also ends here.
    if (width == m_lastWidth && height == m_lastHeight) {
        paint();
        return;
    }
    // The platform reports only the new size: a change of the height alone was the top or bottom
    // edge, anything else is treated as the bottom-right corner.
    int32_t edge = width == m_lastWidth ? SizingBottom : SizingBottomRight;
    Rect corrected = m_picture ? albumSizingRect(edge, { 0, 0, width, height }, 0, 0, m_picture->width(), m_picture->height())
                               : Rect { 0, 0, width, height };
    // The stored size is at least 1 x 1, even when the ratio rounds a side down to 0.
    m_lastWidth = std::max(corrected.width, 1);
    m_lastHeight = std::max(corrected.height, 1);
    if (m_lastWidth != width || m_lastHeight != height)
        m_port->setClientSize(m_lastWidth, m_lastHeight);
    paint();
}

void AlbumOtherWindow::command(int32_t id)
{
    // The menu closes before the command runs, whatever the command.
    m_menuX = -1;
    m_menuY = -1;
    if (id == CommandClose)
        m_port->destroy();
    else if (id == CommandCloseAll)
        m_manager.closeAll();
}

void AlbumOtherWindow::menuClick(int32_t x, int32_t y)
{
    if (m_menuX < 0)
        return;
    int32_t row = (y - m_menuY - 1) / kMenuItemHeight;
    // y > m_menuY is needed because integer division truncates toward zero: y = m_menuY gives row
    // (-1) / 24 = 0. Example: m_menuY = 100 and y = 130 give row 29 / 24 = 1, the second item.
    bool inside = x >= m_menuX && x < m_menuX + kMenuWidth && y > m_menuY && row >= 0 && row < int32_t(std::size(kMenuItems));
    if (inside) {
        command(kMenuCommands[row]); // may destroy this window
        return;
    }
    m_menuX = -1;
    m_menuY = -1;
    paint();
}

AlbumOtherWindowManager::AlbumOtherWindowManager(AlbumOtherWindowPortFactory factory)
    : m_factory(factory ? std::move(factory) : AlbumOtherWindowPortFactory(&createAlbumOtherWindowPortSdl))
{
}

AlbumOtherWindowManager::~AlbumOtherWindowManager()
{
    closeAll();
}

bool AlbumOtherWindowManager::openWindow(const ruvo::image::Image* picture, const std::u16string& title)
{
    m_closed.clear();
    // Windows whose native window is gone no longer count toward the limit of five. Objects set
    // aside by closeAll are released here, outside any window's own callback.
    std::erase_if(m_windows, [](const auto& window) { return !window->exists(); });
    if (m_windows.size() >= kMaxWindows)
        return false;
    std::unique_ptr<AlbumOtherWindowPort> port = m_factory();
    if (!port)
        return false;
    auto window = std::make_shared<AlbumOtherWindow>(*this, std::move(port));
    // On failure the new window is not kept, and its destructor destroys the port only if the
    // native window exists.
    if (!window->open(picture, title))
        return false;
    m_windows.push_back(std::move(window));
    return true;
}

void AlbumOtherWindowManager::closeAll()
{
    // A window's own menu may be running this: the objects stay until the next opening.
    for (const auto& window : m_windows) {
        window->close();
        m_closed.push_back(window);
    }
    m_windows.clear();
}

}
