/*
 * Implements the album window port on a raw SDL window. create makes the window with its icon,
 * attaches this object as the raw message listener and makes a frame buffer. After that, paint,
 * size and mouse messages are forwarded to the callbacks the album window supplied. present copies
 * a rendered frame into that buffer and updates it.
 */
#include "album/AlbumOtherWindow.h"

#include "core/Rect.h"
#include "image/Image.h"
#include "platform/WindowFramebuffer.h"
#include "platform/WindowMessage.h"
#include "platform/WindowSdlRaw.h"
#include "platform/WindowSdlRawListener.h"

namespace tyr5album {

namespace {

using ruvo::core::WindowMessage;

// The 16-bit halves are sign-extended, so positions left of or above the client area stay
// negative: a low word of 0xFFFF gives -1.
int32_t lowWord(int64_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
int32_t highWord(int64_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

// A resizable top-level SDL window whose client area shows the frames it is given.
class AlbumOtherWindowPortSdl final : public AlbumOtherWindowPort, public ruvo::core::WindowSdlRawListener {
public:
    ~AlbumOtherWindowPortSdl() override
    {
        // The listener is removed before the window is destroyed, so this object is no longer
        // registered while the window is torn down.
        m_window.removeRawListener(this);
        m_window.destroy();
    }

    bool create(const std::u16string& caption, int32_t clientWidth, int32_t clientHeight, Events events) override
    {
        ruvo::core::WindowSdlRawCreateParam param;
        param.classNameToRegister = u"AlbumOtherWindow";
        param.title = caption;
        param.sizeIsClient = true;
        param.width = clientWidth;
        param.height = clientHeight;
        param.iconName = u"ID_ICON_APP";
        if (!m_window.create(param))
            return false;
        // The callbacks and the listener are set only once the window exists, so a failed create
        // leaves no listener behind.
        m_events = std::move(events);
        m_window.addRawListener(this);
        m_framebuffer = ruvo::platform::createWindowFramebuffer(m_window);
        m_window.show(ruvo::core::SW_SHOWNORMAL);
        return true;
    }
    bool exists() const override { return m_window.exists(); }
    void destroy() override { m_window.destroy(); }
    void getClientSize(int32_t& width, int32_t& height) const override { m_window.getClientSize(width, height); }
    void setClientSize(int32_t width, int32_t height) override { m_window.setClientSize(width, height); }
    void present(const ruvo::image::Image& frame) override
    {
        if (!m_framebuffer || !m_framebuffer->acquire())
            return;
        int32_t width = 0;
        int32_t height = 0;
        m_framebuffer->getSize(width, height);
        ruvo::imagecompo::Rect area;
        // Only the part both the frame and the buffer cover is copied, from the top-left corner; a
        // failed acquire or an empty overlap shows nothing.
        ruvo::imagecompo::intersectRect(area, { 0, 0, frame.width(), frame.height() }, { 0, 0, width, height });
        if (area.isEmpty())
            return;
        m_framebuffer->copyBgr24(frame.pixelAddress(0, 0), frame.stride(), 0, 0, area.width, area.height, 0, 0);
        m_framebuffer->update();
    }

    void windowDestroyed() override {}

    intptr_t onMessage(ruvo::core::WindowSdlRaw&, const WindowMessage& message, bool& consumed) override
    {
        consumed = false;
        switch (message.message) {
        case ruvo::core::WM_PAINT:
            if (m_events.paint)
                m_events.paint();
            // Only paint messages are marked consumed; the size and mouse messages are left
            // unconsumed after their callbacks run.
            consumed = true;
            break;
        case ruvo::core::WM_SIZE:
            if (m_events.resized)
                m_events.resized();
            break;
        case ruvo::core::WM_RBUTTONUP:
            if (m_events.contextMenu)
                m_events.contextMenu(lowWord(message.lParam), highWord(message.lParam));
            break;
        case ruvo::core::WM_LBUTTONDOWN:
            if (m_events.leftClick)
                m_events.leftClick(lowWord(message.lParam), highWord(message.lParam));
            break;
        default:
            break;
        }
        return 0;
    }

private:
    ruvo::core::WindowSdlRaw m_window;
    std::unique_ptr<ruvo::platform::WindowFramebuffer> m_framebuffer;
    Events m_events;
};

}

std::unique_ptr<AlbumOtherWindowPort> createAlbumOtherWindowPortSdl()
{
    return std::make_unique<AlbumOtherWindowPortSdl>();
}

}
