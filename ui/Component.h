#pragma once

#include "core/Rect.h"
#include "ui/ComponentForward.h"
#include "ui/LayoutMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo::imagecompo {

// A point in some component's coordinates.
struct Point {
    int32_t x { 0 };
    int32_t y { 0 };
    bool operator==(const Point&) const = default;
};

// A point mapped between coordinate systems; valid is false when the mapping has no result.
struct PointMapping {
    int32_t x { 0 };
    int32_t y { 0 };
    bool valid { false };
};

// other.x >= r.x, other.y >= r.y, other's origin strictly inside and its far edges within r; so an
// empty rectangle on the right or bottom edge is not contained.
bool rectContains(const Rect& r, const Rect& other);
// Strict overlap: touching edges do not overlap.
bool rectOverlaps(const Rect& r, const Rect& other);
bool rectContainsPoint(const Rect& r, int32_t px, int32_t py);
// Coordinates wrap around in 32 bits, as Rect's right() and bottom() do.
inline int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline Rect offsetRect(const Rect& r, int32_t dx, int32_t dy)
{
    return { wrapAdd(r.x, dx), wrapAdd(r.y, dy), r.width, r.height };
}
inline Rect intersection(const Rect& a, const Rect& b)
{
    Rect out;
    intersectRect(out, a, b);
    return out;
}
inline Rect unionOf(const Rect& a, const Rect& b)
{
    Rect out;
    unionRect(out, a, b);
    return out;
}
inline int64_t rectArea(const Rect& r) { return static_cast<int64_t>(r.width) * r.height; }

// Holds the owned children of a component, in stacking order.
class ComponentImplByVector {
protected:
    std::vector<Component*> m_children;
};

// A node of the tree everything on screen is drawn from. It owns its children (one reference
// each), keeps them sorted by descending zOrder (the first child is the backmost), turns every
// geometry change into an invalidation that climbs towards the root unless an opaque component in
// front covers it, and paints itself and its subtree into a canvas, starting at the frontmost
// opaque component that covers the area. Created hidden, with reference count 1 for the creator.
class Component : public ComponentImplByVector {
public:
    enum PendingFlag : uint32_t {
        PendingX = 1,
        PendingY = 2,
        PendingRect = 4,
        PendingVisible = 8,
        PendingChildrenVisible = 16,
    };

    Component() = default;
    // Hides the component, removes every child, and leaves its parent when it still has one.
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    void addRef() { ++m_refCount; }
    // Destroys the component when the last reference goes.
    void release();
    int refCount() const { return m_refCount; }

    // Input components answer themselves; a plain component is not input-capable.
    virtual InputableComponent* asInputable() { return nullptr; }

    // Tree. addChild ignores null, this component, its ancestors and components that have another
    // parent; a child already here is moved to the front of its zOrder group.
    void addChild(Component* child);
    void removeChild(Component* child);
    void removeAllChildren();
    // Restores the sort after child's zOrder changed.
    void updateChildOrder(Component* child);
    bool hasChild(const Component* component) const;
    // True for the component itself and for every component of its subtree.
    bool isAncestorOrSelfOf(const Component* component) const;
    // The index of the first child whose zOrder is smaller than zOrder.
    static size_t findChildInsertPosition(const std::vector<Component*>& children, int32_t zOrder);

    Component* getParent() const { return m_parent; }
    const std::vector<Component*>& getChildren() const { return m_children; }
    Component* getRoot();

    // Told to the parent just before child leaves it.
    virtual void onChildRemoving(Component* child);
    // Told to every ancestor of a leaving component, its parent first.
    virtual void onDescendantRemoved(Component* descendant);
    // Applies the pending values in one step. True when the own rectangle or the children's
    // visibility changed.
    virtual bool applyDeferredChanges();
    // A request to repaint rect (own coordinates); the base passes it to the parent.
    virtual void invalidate(const Rect& rect);
    // A child asks to repaint rect (own coordinates of this component).
    virtual void onChildInvalidated(const Rect& rect, Component* child);
    // Paints this component and its subtree. *startMarker names the component at which drawing
    // starts; it is cleared when the traversal reaches it.
    virtual void paint(screen2d::Canvas& canvas, Component** startMarker);
    // Draws the component itself; the image clip is already the visible part of the rectangle.
    virtual void paintContent(screen2d::Canvas& canvas);
    // The area the component itself draws in (own coordinates): its rectangle, grown where a
    // subclass draws around it (a widget's keyboard focus mark). The extent and a repaint of the
    // whole component count this area.
    virtual Rect getPaintArea() const { return m_rect; }
    // Saturated, as every length from a style sheet may be at the edge of the 32-bit range.
    virtual Point toParent(Point point) const
    {
        return { qiv::addLengths(point.x, m_x), qiv::addLengths(point.y, m_y) };
    }
    virtual Point fromParent(Point point) const
    {
        return { qiv::subtractLengths(point.x, m_x), qiv::subtractLengths(point.y, m_y) };
    }
    // Applied by the parent to a point before it is passed to a child, and the reverse.
    virtual PointMapping mapFromParentContent(Point point) const { return { point.x, point.y, true }; }
    virtual PointMapping mapToParentContent(Point point) const { return { point.x, point.y, true }; }

    // Geometry; every setter invalidates what changed.
    void setVisible(bool visible);
    void setChildrenVisible(bool visible);
    void setRect(const Rect& rect);
    void setRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height) { setRect({ x, y, width, height }); }
    void setSize(int32_t width, int32_t height) { setRect({ m_rect.x, m_rect.y, width, height }); }
    void setPosition(int32_t x, int32_t y);
    void setPositionAndSize(int32_t x, int32_t y, int32_t width, int32_t height);
    void setZOrder(int32_t zOrder);
    void setOpaque(bool opaque) { m_opaque = opaque; }
    void setClipChildren(bool clip) { m_clipChildren = clip; }
    // While the children are clipped, they are clipped to the own rectangle less these margins (0
    // by default), so that a frame drawn around them (a list's) stays whole. A change repaints.
    void setChildClipMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The rectangle that clips the children while they are clipped (own coordinates).
    Rect getChildClipRect() const;
    void setChildrenTakeInputWhenHidden(bool take) { m_childrenTakeInputWhenHidden = take; }
    // While veiled the component shows its rectangle plain black on the screen, in place of its
    // content and its children; nothing else of it changes, and what paints it elsewhere (a
    // transition's capture, a thumbnail) sees it as it is. A start hides the game's picture so until
    // the picture is ready. A change repaints its extent.
    void setVeiled(bool veiled);
    bool isVeiled() const { return m_veiled; }

    // Deferred values; applyDeferredChanges commits them.
    void setPendingX(int32_t x) { m_pendingX = x; m_pendingFlags |= PendingX; }
    void setPendingY(int32_t y) { m_pendingY = y; m_pendingFlags |= PendingY; }
    void setPendingRect(const Rect& rect) { m_pendingRect = rect; m_pendingFlags |= PendingRect; }
    void setPendingVisible(bool visible) { m_pendingVisible = visible; m_pendingFlags |= PendingVisible; }
    void setPendingChildrenVisible(bool visible) { m_pendingChildrenVisible = visible; m_pendingFlags |= PendingChildrenVisible; }
    uint32_t getPendingFlags() const { return m_pendingFlags; }

    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    int32_t getZOrder() const { return m_zOrder; }
    const Rect& getRect() const { return m_rect; }
    bool isVisible() const { return m_visible; }
    bool areChildrenVisible() const { return m_childrenVisible; }
    bool childrenTakeInputWhenHidden() const { return m_childrenTakeInputWhenHidden; }
    bool isClipChildren() const { return m_clipChildren; }
    bool isOpaque() const { return m_opaque; }

    // Invalidation. invalidateRect repaints the part of rect (null: the whole paint area) inside the
    // paint area unless children in front cover it.
    void invalidateRect(const Rect* rect = nullptr);
    void invalidateAll();
    void invalidateInParent(const Rect& rect);

    // Queries (own coordinates).
    Rect getExtent() const;
    Rect getVisibleRect() const;
    bool isRectOpaqueCovered(const Rect& r) const;
    bool isRectCoveredByChildrenAbove(const Rect& r, const Component* stopChild) const;
    Component* findStartComponent(const Rect& clip, const Rect& bounds);

    // Coordinates.
    Point rootToLocal(int32_t x, int32_t y) const;
    // Converts (x, y) from other's coordinates into this component's; false when other is not in
    // this component's tree.
    bool convertPointFrom(const Component* other, int32_t& x, int32_t& y) const;
    PointMapping convertPointViaParent(Point point) const;
    PointMapping mapPointToDescendant(const Component* descendant, Point point) const;

    // Painting: the entry point for one clip rectangle of the canvas image.
    void paintTree(screen2d::Canvas& canvas);
    // Resets the depth buffer inside the canvas clip when this component is opaque.
    void clearDepthBufferArea(screen2d::Canvas& canvas);

private:
    void detachChild(Component* child);
    // Whether the canvas is the screen's that this component's tree is shown on.
    bool paintsScreen(const screen2d::Canvas& canvas);

    Component* m_parent { nullptr };
    int32_t m_x { 0 };
    int32_t m_y { 0 };
    int32_t m_zOrder { 0 };
    Rect m_rect;
    bool m_visible { false };
    bool m_childrenVisible { true };
    bool m_childrenTakeInputWhenHidden { false };
    bool m_clipChildren { true };
    // Left, top, right and bottom.
    int32_t m_childClipMargins[4] {};
    bool m_opaque { false };
    bool m_veiled { false };
    int32_t m_pendingX { 0 };
    int32_t m_pendingY { 0 };
    Rect m_pendingRect;
    bool m_pendingVisible { false };
    bool m_pendingChildrenVisible { false };
    uint32_t m_pendingFlags { 0 };
    int m_refCount { 1 };
};

}
