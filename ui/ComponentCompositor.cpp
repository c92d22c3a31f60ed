/*
 * Composes a root component's children into one off-screen bitmap through a screen2d::Canvas and
 * repaints only the dirty rectangle. compose first ends the canvas frame. It then measures the
 * children's united extent and checks whether one opaque child covers it. An existing bitmap is
 * reused when its rectangle fits those bounds and its format matches that opacity; otherwise a new
 * RGB or ARGB bitmap is made and all of it becomes dirty. Each child paints with the origin
 * shifted by its position, clipped to the dirty rectangle, which is emptied afterwards.
 */
#include "ui/ComponentCompositor.h"

#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageClipScope.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "raster3d/Canvas.h"
#include "ui/Component.h"

#include <new>

namespace ruvo::imagecompo {

namespace {

// The union of the children's extents, each moved by the child's position; the root's own rectangle
// does not count.
Rect getChildrenExtent(const Component& root)
{
    Rect r;
    for (const Component* child : root.getChildren()) {
        Rect e = child->getExtent();
        if (!e.isEmpty())
            r.unite(offsetRect(e, child->getX(), child->getY()));
    }
    return r;
}

// Whether opaque components among the root's children (searched front to back) cover r completely.
bool coversRectOpaquely(const Component& root, const Rect& r)
{
    const auto& children = root.getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Component* child = *it;
        // r is moved into the child's own coordinates. Only a single child covering all of r
        // counts; coverage pieced together from several children gives false.
        const Rect inChild { wrapSub(r.x, child->getX()), wrapSub(r.y, child->getY()), r.width, r.height };
        if (child->isRectOpaqueCovered(inChild))
            return true;
    }
    return false;
}

Rect bitmapRect(const image::Image& image)
{
    // The origin is where root (0,0) falls in the bitmap, so negating it gives the bitmap's
    // rectangle in root coordinates. For example, bounds {-10,-5,100,50} give origin (10,5), which
    // maps back to {-10,-5,100,50}.
    return { -image.originX(), -image.originY(), image.width(), image.height() };
}

}

ComponentCompositor::ComponentCompositor() = default;
ComponentCompositor::~ComponentCompositor() = default;

void ComponentCompositor::setComponent(Component* root)
{
    m_component = root;
    // Without a canvas, the next compose builds a new bitmap even when nothing is dirty.
    m_canvas.reset();
    m_bounds = {};
    m_dirty = {};
}

void ComponentCompositor::refuse(int32_t width, int32_t height)
{
    m_canvas.reset();
    m_dirty = {};
    // The warning is given only when moving from a made bitmap to a refusal. m_refused is cleared
    // again once a bitmap is made.
    if (!m_refused) {
        core::log(core::LogLevelWarning,
            core::translate("A composed picture of %d x %d pixels could not be made: it would be larger than the "
                            "largest image, or there was not enough memory; the layer shows nothing until it fits."),
            width, height);
    }
    m_refused = true;
}

std::shared_ptr<image::Image> ComponentCompositor::getImage() const
{
    return m_canvas ? m_canvas->getImage() : nullptr;
}

void ComponentCompositor::compose()
{
    // Depth-tested children are tested against this compose's depths only, never the last compose's.
    if (m_canvas)
        m_canvas->endFrame();
    if (!m_component)
        return;
    // Without a canvas, composition goes on even with an empty dirty rectangle. This lets the
    // first compose, or one after a refusal, build the bitmap.
    if ((m_dirty.width < 1 || m_dirty.height < 1) && m_canvas)
        return;

    m_bounds = getChildrenExtent(*m_component);
    bool opaque = coversRectOpaquely(*m_component, m_bounds);

    bool keep = false;
    if (m_canvas) {
        const image::Image& bitmap = *m_canvas->getImage();
        Rect own = bitmapRect(bitmap);
        // With exact size, any change in bounds forces a new bitmap. For example, children
        // shrinking from {0,0,200,100} to {0,0,150,100} are no longer equal, so a new bitmap is
        // made.
        bool fits = m_exactSize ? own == m_bounds : rectContains(own, m_bounds);
        bool rgb = bitmap.format() == image::PixelFormat::BRGB;
        // An RGB bitmap is kept only while the children are opaque, and an ARGB one only while
        // they are not.
        keep = fits && rgb == opaque;
    }
    image::Image* bitmap = nullptr;
    if (keep) {
        bitmap = m_canvas->getImage().get();
        // A reused ARGB bitmap has its dirty area cleared to 0 so that its transparent gaps drop
        // old pixels. An RGB one lies under an opaque child that covers the bounds.
        if (!opaque)
            image::setRect(bitmap, m_dirty.x, m_dirty.y, m_dirty.width, m_dirty.height, 0);
    } else {
        // An empty or inverted extent gives a zero-sized bitmap.
        int32_t width = m_bounds.width > 0 ? m_bounds.width : 0;
        int32_t height = m_bounds.height > 0 ? m_bounds.height : 0;
        std::shared_ptr<image::Image> made;
        try {
            // The factories refuse anything larger than the largest image.
            if (opaque)
                made = image::createImageBRGB(width, height);
            else
                made = image::createImageBARGB(width, height, true);
        } catch (const std::bad_alloc&) {
            // The old canvas is dropped as well, so getImage returns null until a later compose
            // succeeds.
            refuse(width, height);
            return;
        }
        m_refused = false;
        // For example, bounds x = -10 gives origin x = 10, so root x = -10 lands on pixel column
        // 0.
        made->setOrigin(-m_bounds.x, -m_bounds.y);
        m_canvas = std::make_shared<screen2d::Canvas>(made);
        bitmap = made.get();
        // A new bitmap is dirty all over, so every child repaints fully.
        m_dirty = bitmapRect(*bitmap);
    }

    {
        image::ImageClipScope clip(*bitmap, m_dirty.x, m_dirty.y, m_dirty.width, m_dirty.height);
        // When the dirty area misses the bitmap, nothing is painted, but the dirty rectangle is
        // still emptied below.
        if (!bitmap->clipRect().isEmpty()) {
            for (Component* child : m_component->getChildren()) {
                int32_t originX = bitmap->originX();
                int32_t originY = bitmap->originY();
                // Each child paints in its own coordinates. The origin is restored afterwards so
                // the next child starts from the root's origin.
                bitmap->setOrigin(originX + child->getX(), originY + child->getY());
                Component* start = nullptr;
                child->paint(*m_canvas, &start);
                bitmap->setOrigin(originX, originY);
            }
        }
    }
    // Later composes with a canvas do nothing until addDirtyRect adds an area.
    m_dirty = {};
}

}
