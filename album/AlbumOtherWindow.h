#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace tyr5album {

// The edges and corners of a window being dragged (the numbering of the sizing message).
enum AlbumSizingEdge : int32_t {
    SizingLeft = 1,
    SizingRight = 2,
    SizingTop = 3,
    SizingTopLeft = 4,
    SizingTopRight = 5,
    SizingBottom = 6,
    SizingBottomLeft = 7,
    SizingBottomRight = 8,
};

// Keeps the client area of a dragged window rectangle at the picture's aspect ratio. ncWidth and
// ncHeight are the frame around the client area. Dragging the top or bottom edge sets the width from
// the height; the top corners set the height from the width keeping the bottom edge; every other
// edge sets the height from the width keeping the top edge. The left edge never moves. A picture
// without a size leaves the rectangle as it is.
ruvo::imagecompo::Rect albumSizingRect(int32_t edge, const ruvo::imagecompo::Rect& dragged, int32_t ncWidth,
    int32_t ncHeight, int32_t pictureWidth, int32_t pictureHeight);

// The native side of one separate album window; the SDL one, or a fake in tests.
class AlbumOtherWindowPort {
public:
    // What the native window reports to its album window.
    struct Events {
        std::function<void()> paint;
        std::function<void()> resized;
        std::function<void(int32_t x, int32_t y)> contextMenu; // client coordinates
        std::function<void(int32_t x, int32_t y)> leftClick;
    };

    virtual ~AlbumOtherWindowPort() = default;
    // Creates and shows a top-level window with the caption and client size; false on failure.
    virtual bool create(const std::u16string& caption, int32_t clientWidth, int32_t clientHeight, Events events) = 0;
    // False once the player (or destroy) closed it.
    virtual bool exists() const = 0;
    virtual void destroy() = 0;
    virtual void getClientSize(int32_t& width, int32_t& height) const = 0;
    virtual void setClientSize(int32_t width, int32_t height) = 0;
    // Shows the frame, which has the client size.
    virtual void present(const ruvo::image::Image& frame) = 0;
};

using AlbumOtherWindowPortFactory = std::function<std::unique_ptr<AlbumOtherWindowPort>()>;

// The SDL port: a resizable top-level window with the program icon, drawn through the window's
// frame buffer; the message pump routes its events to it by window id.
std::unique_ptr<AlbumOtherWindowPort> createAlbumOtherWindowPortSdl();

// The commands of the context menu.
enum AlbumOtherWindowCommand : int32_t {
    CommandClose = 40003,    // "閉じる(&C)"
    CommandCloseAll = 40004, // "全てのアルバムウィンドウを閉じる"
};

class AlbumOtherWindowManager;

// A top-level window outside the game that shows its own copy of a picture, smoothly scaled to its
// client area, keeping the picture's aspect ratio when the player resizes it.
class AlbumOtherWindow {
public:
    AlbumOtherWindow(AlbumOtherWindowManager& manager, std::unique_ptr<AlbumOtherWindowPort> port);
    ~AlbumOtherWindow();

    // Copies the picture (none: a 640 x 480 window with nothing to show) and opens the window with
    // the title + " - アルバム".
    bool open(const ruvo::image::Image* picture, const std::u16string& title);
    bool exists() const { return m_port->exists(); }
    void close() { m_port->destroy(); }
    // The copy of the picture (null without one).
    const ruvo::image::Image* picture() const { return m_picture.get(); }
    const std::u16string& caption() const { return m_caption; }
    AlbumOtherWindowPort& port() { return *m_port; }

    // The window's client area drawn: the picture stretched over it.
    std::unique_ptr<ruvo::image::Image> render() const;
    void paint();
    // After a size change: brings the client size back to the picture's aspect ratio.
    void resized();
    // The context menu's commands.
    void command(int32_t id);
    // The menu opened at the pointer (client coordinates); -1, -1 when closed.
    bool isMenuOpen() const { return m_menuX >= 0; }
    // A click while the menu is open: the item under it runs, anywhere else closes the menu.
    void menuClick(int32_t x, int32_t y);

private:
    AlbumOtherWindowManager& m_manager;
    std::unique_ptr<AlbumOtherWindowPort> m_port;
    std::unique_ptr<ruvo::image::Image> m_picture;
    std::u16string m_caption;
    int32_t m_lastWidth { 0 };
    int32_t m_lastHeight { 0 };
    int32_t m_menuX { -1 };
    int32_t m_menuY { -1 };
};

// Keeps the separate album windows: at most five open at a time, in opening order.
class AlbumOtherWindowManager {
public:
    static constexpr size_t kMaxWindows = 5;

    // Without a factory the SDL port is used.
    explicit AlbumOtherWindowManager(AlbumOtherWindowPortFactory factory = {});
    ~AlbumOtherWindowManager();

    // Opens a window with a copy of the picture; false when five are open or creation fails. Windows
    // the player closed are dropped first.
    bool openWindow(const ruvo::image::Image* picture, const std::u16string& title);
    // Destroys every window (shutdown, and the menu's "close all").
    void closeAll();
    const std::vector<std::shared_ptr<AlbumOtherWindow>>& windows() const { return m_windows; }

private:
    AlbumOtherWindowPortFactory m_factory;
    std::vector<std::shared_ptr<AlbumOtherWindow>> m_windows;
    std::vector<std::shared_ptr<AlbumOtherWindow>> m_closed;
};

}
