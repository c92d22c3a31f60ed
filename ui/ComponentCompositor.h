#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace ruvo::screen2d {
class Canvas;
}

namespace ruvo::imagecompo {

class Component;

// Paints the children of a root component into a bitmap of its own, repainting only the dirty part. The
// bitmap covers the children's extent, with its origin set so that its coordinates are the root's; it is
// RGB when opaque children cover the whole extent, else ARGB with transparent gaps. The owner unites every
// invalidated rectangle of the subtree into the dirty rectangle and then calls compose.
class ComponentCompositor {
public:
    ComponentCompositor();
    virtual ~ComponentCompositor();
    ComponentCompositor(const ComponentCompositor&) = delete;
    ComponentCompositor& operator=(const ComponentCompositor&) = delete;

    // The root whose children are composed (not owned). Drops the bitmap and empties bounds and dirty area.
    void setComponent(Component* root);
    Component* getComponent() const { return m_component; }

    // Unites rect (root coordinates) into the dirty rectangle.
    void addDirtyRect(const Rect& rect) { m_dirty.unite(rect); }
    const Rect& getDirtyRect() const { return m_dirty; }

    // Repaints the dirty part, or everything when the bitmap had to be made anew. Nothing when nothing is
    // dirty and a bitmap exists. The bitmap's depth buffer is cleared afresh for every compose. A bitmap
    // that cannot be made (the children spread wider than the largest image, or no memory) leaves none,
    // with one warning until a bitmap is made again.
    void compose();

    // The composed bitmap (null before the first compose) and the area it covers, in root coordinates.
    std::shared_ptr<image::Image> getImage() const;
    screen2d::Canvas* getCanvas() const { return m_canvas.get(); }
    const Rect& getBounds() const { return m_bounds; }

private:
    void refuse(int32_t width, int32_t height);

    Component* m_component { nullptr };
    Rect m_bounds;
    std::shared_ptr<screen2d::Canvas> m_canvas;
    Rect m_dirty;
    bool m_exactSize { true };
    bool m_refused { false };
};

}
