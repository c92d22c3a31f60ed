/*
 * Implements the fakes that UI tests drive. Components paint into FakeScreen2D's in-memory back
 * buffer. FakeFramebuffer both records each copy and fill and applies it to an array of 32-bit
 * pixels. FakeScreenInput keeps a listener list without duplicates and a fixed set of down keys.
 * EventLog turns each listener callback into a text line appended to a shared log. Pixel reads on
 * the screen and the frame buffer both return 0x00RRGGBB, so tests can compare them with the
 * colours the components were given.
 */
#include "tests/support/ui/ScreenFakes.h"

#include "core/MessagePump.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "raster3d/Canvas.h"

#include <algorithm>

namespace ruvo::test {

void pumpMessages()
{
    // The pump is process-wide, so every test shares one queue; call this after any action whose
    // listeners the test checks.
    core::MessagePump::getInstance().process();
}

void ColorComponent::paintContent(screen2d::Canvas& canvas)
{
    // The log is optional; with a null pointer nothing is recorded, and otherwise the entries show
    // the order of paints.
    if (m_paintLog)
        m_paintLog->push_back(m_name);
    const imagecompo::Rect& r = getRect();
    // getRect() is used as given, in the canvas image's coordinates; this call does no clipping of
    // its own.
    image::setRect(canvas.getImage().get(), r.x, r.y, r.width, r.height, m_color);
}

std::string nameOf(const imagecompo::Component* c)
{
    if (!c)
        return "none";
    // Any component that is not a ColorComponent fails the cast and is shown as "?".
    auto* color = dynamic_cast<const ColorComponent*>(c);
    return color ? color->name() : "?";
}

void FakeScreenInput::addListener(screen2d::Screen2DInputListener* l)
{
    // Null and already registered listeners are ignored, so each listener is called at most once
    // per event.
    if (l && std::find(listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back(l);
}

void FakeScreenInput::removeListener(screen2d::Screen2DInputListener* l)
{
    // Erase-remove drops every copy of l; removing a listener that is not there does nothing.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
}

bool FakeScreenInput::isKeyDown(uint32_t vk)
{
    // Unused slots of keysDown hold 0, so 0 itself is never reported as down.
    return std::find(std::begin(keysDown), std::end(keysDown), vk) != std::end(keysDown) && vk != 0;
}

// m_image is declared before m_canvas, so the canvas is built over an image that already exists.
FakeScreen2D::FakeScreen2D(int32_t width, int32_t height)
    : m_width(width)
    , m_height(height)
    , m_image(image::createImageBRGB(width, height, 4))
    , m_canvas(std::make_unique<screen2d::Canvas>(m_image))
{
}

FakeScreen2D::~FakeScreen2D() = default;

// There is no bounds check: x and y must lie inside the back buffer. The bytes are read as B, G,
// R; for example, bytes 0x30, 0x20, 0x10 give 0x102030.
uint32_t FakeScreen2D::pixel(int32_t x, int32_t y) const
{
    const uint8_t* p = m_image->pixelAddress(x, y);
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Negative sizes give an empty array. Every pixel starts as 0x123456, so pixels never copied or
// filled can be told apart from black ones.
FakeFramebuffer::FakeFramebuffer(int32_t width, int32_t height, bool available)
    : available(available)
    , m_width(width)
    , m_height(height)
    , m_pixels(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0x123456)
{
}

bool FakeFramebuffer::acquire()
{
    // Every attempt is counted, including those that fail because the buffer is unavailable or
    // empty.
    ++acquires;
    return available && m_width > 0 && m_height > 0;
}

void FakeFramebuffer::getSize(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
}

void FakeFramebuffer::copyBgr24(const uint8_t* firstRow, int32_t stride, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t dx, int32_t dy)
{
    // The request is recorded before clipping, so the log holds the full rectangle even when part
    // of it lies off the buffer.
    copies.push_back({ sx, sy, width, height, dx, dy });
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t tx = dx + x;
            int32_t ty = dy + y;
            // Only the target is clipped; the source buffer must cover every pixel from (sx, sy)
            // to (sx + width, sy + height).
            if (tx < 0 || ty < 0 || tx >= m_width || ty >= m_height)
                continue;
            // Offsets are widened before multiplying, with 3 bytes per source pixel; for example,
            // sx = 2 and x = 1 start at byte 9 of the row.
            const uint8_t* p = firstRow + static_cast<intptr_t>(sy + y) * stride + static_cast<intptr_t>(sx + x) * 3;
            m_pixels[static_cast<size_t>(ty) * m_width + tx] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    }
}

void FakeFramebuffer::fillBlack(const imagecompo::Rect& rect)
{
    fills.push_back(rect);
    // The rectangle is clamped to the buffer; for example, x = -5 and width 10 on a buffer 8 wide
    // fill columns 0 to 4. A rectangle that lies wholly outside fills nothing but is still
    // recorded.
    for (int32_t y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, m_height); ++y) {
        for (int32_t x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, m_width); ++x)
            m_pixels[static_cast<size_t>(y) * m_width + x] = 0;
    }
}

bool FakeFramebuffer::directPixels(DirectPixels& pixels)
{
    // Direct drawing is offered only when the test sets direct and the buffer has pixels.
    if (!direct || m_pixels.empty())
        return false;
    // The stride is 4 * m_width bytes. On a little-endian machine, a stored 0x00RRGGBB lies in
    // memory as B, G, R, 0, which is the layout the header promises.
    pixels = { reinterpret_cast<uint8_t*>(m_pixels.data()), 4 * m_width, m_width, m_height };
    return true;
}

bool FakeFramebuffer::readPixel(int32_t x, int32_t y, uint32_t& rgb) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    // The mask drops the fourth byte, which direct drawing may have written.
    rgb = m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFFu;
    return true;
}

void EventLog::mouse(const char* what, const imagecompo::MouseEvent& e)
{
    // A line reads "<name> <what> <target> x,y", then " nN" only for a nonzero click count and "
    // dD" only for a nonzero wheel delta; for example, "a moved red 5,7".
    m_log.push_back(m_name + " " + what + " " + nameOf(e.target) + " " + std::to_string(e.x) + "," + std::to_string(e.y)
        + (e.clickCount ? " n" + std::to_string(e.clickCount) : std::string())
        + (e.wheelDelta ? " d" + std::to_string(e.wheelDelta) : std::string()));
}

void EventLog::key(const char* what, const imagecompo::KeyEvent& e)
{
    m_log.push_back(m_name + " " + what + " " + nameOf(e.target) + " " + std::to_string(e.keyCode) + " m"
        + std::to_string(e.modifiers));
}

void EventLog::routed(const char* what, imagecompo::RoutedEventArgs& a)
{
    // The line names both the component where the event started and the sender now delivering it,
    // so the route's order shows in the log.
    m_log.push_back(m_name + " " + what + " " + nameOf(a.event.source) + " from " + nameOf(a.sender));
    // handleRouted marks every routed delivery to this listener as handled, so tests can check how
    // routing reacts to that flag.
    if (handleRouted)
        a.handled = true;
}

}
