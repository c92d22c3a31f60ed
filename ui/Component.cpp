/*
 * Implements the component tree: children are owned by reference count and kept in descending
 * zOrder, and every geometry setter invalidates the old and new extents. An invalidation climbs
 * through each parent's onChildInvalidated, is cut by clipping ancestors, and is dropped where
 * opaque children in front of the sender cover it. paintTree first searches, frontmost first, for
 * the deepest opaque component that covers the clip. It then walks the tree back to front and
 * draws content only from that component on. Rectangles moved between parent and child wrap in 32
 * bits, while point mappings saturate.
 */
#include "ui/Component.h"

#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "raster3d/Canvas.h"
#include "ui/ComponentHandle.h"
#include "ui/Screen2D.h"
#include "ui/ScreenComponent.h"

#include <algorithm>

namespace ruvo::imagecompo {

namespace {

// The far edges are computed in 64 bits, so x = INT32_MAX with width 10 gives 2147483657 instead
// of wrapping negative.
int64_t rightOf(const Rect& r) { return int64_t { r.x } + r.width; }
int64_t bottomOf(const Rect& r) { return int64_t { r.y } + r.height; }

// r in the coordinates of a child placed at (x, y): moved by minus the child's position, wrapping
// like offsetRect (a child at INT32_MIN has no negation in 32 bits).
Rect offsetRectBack(const Rect& r, int32_t x, int32_t y) { return { wrapSub(r.x, x), wrapSub(r.y, y), r.width, r.height }; }

// Asks the component to repaint r, unless r is empty.
void invalidateIfNotEmpty(Component& component, const Rect& r)
{
    if (!r.isEmpty())
        component.invalidate(r);
}

// Hands `invalidate` the area that a change of extent from `old` to `now` touches: their union
// when they overlap, otherwise the old and then the new one.
template<typename Invalidate>
void invalidateChange(const Rect& old, const Rect& now, Invalidate invalidate)
{
    // Overlapping areas are sent as one union; disjoint ones are sent separately, so the space
    // between them is not repainted.
    if (rectOverlaps(old, now)) {
        invalidate(unionOf(old, now));
    } else {
        invalidate(old);
        invalidate(now);
    }
}

}

// The far edges are compared in 64 bits: rectangles may reach the ends of the 32-bit range.
bool rectContains(const Rect& r, const Rect& other)
{
    return other.x >= r.x && other.y >= r.y && other.x < rightOf(r) && other.y < bottomOf(r) && r.x <= rightOf(other)
        && rightOf(other) <= rightOf(r) && r.y <= bottomOf(other) && bottomOf(other) <= bottomOf(r);
}

bool rectOverlaps(const Rect& r, const Rect& other)
{
    // The tests are strict: {0,0,10,10} and {10,0,5,5} fail at other.x < 10, so they do not
    // overlap.
    return other.x < rightOf(r) && r.x < rightOf(other) && other.y < bottomOf(r) && r.y < bottomOf(other);
}

bool rectContainsPoint(const Rect& r, int32_t px, int32_t py)
{
    return px >= r.x && py >= r.y && px < rightOf(r) && py < bottomOf(r);
}

Component::~Component()
{
    // The whole extent is invalidated while the component is still visible. The children removed
    // afterwards send nothing further, because the base invalidate stops at a hidden component.
    setVisible(false);
    removeAllChildren();
    if (m_parent) {
        // The parent's release must not destroy this component a second time.
        m_refCount = -1000;
        m_parent->removeChild(this);
    }
}

void Component::release()
{
    // The creator's initial reference counts here. A child that the creator releases after
    // addChild lives as long as its parent holds it.
    if (--m_refCount == 0)
        delete this;
}

Component* Component::getRoot()
{
    Component* c = this;
    while (c->m_parent)
        c = c->m_parent;
    return c;
}

size_t Component::findChildInsertPosition(const std::vector<Component*>& children, int32_t zOrder)
{
    // This is upper_bound with a descending comparator: it returns the position after every child
    // whose zOrder is >= zOrder. For zOrders {5, 3, 3, 1} and zOrder 3 it gives 3, so a new child
    // lands in front of its equals.
    auto it = std::upper_bound(children.begin(), children.end(), zOrder,
        [](int32_t z, const Component* c) { return z > c->m_zOrder; });
    return static_cast<size_t>(it - children.begin());
}

void Component::addChild(Component* child)
{
    // Refusing this component and its ancestors keeps the tree free of cycles.
    if (!child || child->isAncestorOrSelfOf(this))
        return;
    // The handle keeps the child alive while removeChild drops this parent's reference.
    ComponentHandle hold(child);
    if (hasChild(child))
        removeChild(child);
    // A child that was already here is now parentless and is reinserted. A child of another parent
    // is left where it is.
    if (child->m_parent)
        return;
    size_t position = findChildInsertPosition(m_children, child->m_zOrder);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(position), child);
    // This is the reference that removeChild and removeAllChildren release.
    child->addRef();
    child->m_parent = this;
    child->invalidateAll();
}

void Component::detachChild(Component* child)
{
    // The hooks run while the child is still attached; the ancestors are told from the parent up
    // to the root.
    onChildRemoving(child);
    for (Component* c = this; c; c = c->m_parent)
        c->onDescendantRemoved(child);
    // The repaint must come before m_parent is cleared, since invalidateAll reaches the parent
    // only through it.
    child->invalidateAll();
    child->m_parent = nullptr;
}

void Component::removeChild(Component* child)
{
    if (!hasChild(child))
        return;
    detachChild(child);
    // The lookup is repeated after the hooks have run, and the child is erased only if it is still
    // listed.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        m_children.erase(it);
    // This may destroy the child.
    child->release();
}

void Component::removeAllChildren()
{
    // Each child is held until the loop ends: a child that dies here may take siblings with it
    // (a widget removes its tool tip from the root).
    std::vector<ComponentHandle> children(m_children.begin(), m_children.end());
    for (const ComponentHandle& held : children) {
        Component* child = held.get();
        // A child whose parent changed during an earlier iteration was detached elsewhere and is
        // skipped.
        if (child->m_parent != this)
            continue;
        detachChild(child);
        m_children.erase(std::find(m_children.begin(), m_children.end(), child));
        child->release();
    }
    m_children.clear();
}

void Component::updateChildOrder(Component* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    size_t i = static_cast<size_t>(it - m_children.begin());
    // The child is in order when the previous zOrder is >= its own and the next is strictly
    // smaller, as findChildInsertPosition would place it. For {5, 3, 1} with the middle changed to
    // 4, it stays.
    bool afterPrevious = i == 0 || m_children[i - 1]->m_zOrder >= child->m_zOrder;
    bool beforeNext = i + 1 == m_children.size() || child->m_zOrder > m_children[i + 1]->m_zOrder;
    if (afterPrevious && beforeNext)
        return;
    ComponentHandle hold(child);
    // Invalidating before and after the move repaints the child under both its old and its new
    // stacking, since different siblings may cover it.
    child->invalidateAll();
    m_children.erase(it);
    size_t position = findChildInsertPosition(m_children, child->m_zOrder);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(position), child);
    child->invalidateAll();
}

bool Component::hasChild(const Component* component) const
{
    return component && std::find(m_children.begin(), m_children.end(), component) != m_children.end();
}

bool Component::isAncestorOrSelfOf(const Component* component) const
{
    for (const Component* c = component; c; c = c->m_parent) {
        if (c == this)
            return true;
    }
    return false;
}

void Component::onChildRemoving(Component*) { }
void Component::onDescendantRemoved(Component*) { }
void Component::paintContent(screen2d::Canvas&) { }

bool Component::applyDeferredChanges()
{
    if (m_pendingFlags == 0)
        return false;
    // This is the extent before any change, in own coordinates relative to the old position. It is
    // empty if the component was hidden.
    Rect old = getExtent();
    int32_t dx = 0;
    int32_t dy = 0;
    bool rectChanged = false;
    if ((m_pendingFlags & PendingX) && m_pendingX != m_x) {
        // wrapSub keeps the difference defined for positions far apart; the offset below undoes it
        // with the same wrap.
        dx = wrapSub(m_pendingX, m_x);
        m_x = m_pendingX;
    }
    if ((m_pendingFlags & PendingY) && m_pendingY != m_y) {
        dy = wrapSub(m_pendingY, m_y);
        m_y = m_pendingY;
    }
    if ((m_pendingFlags & PendingRect) && m_pendingRect != m_rect) {
        m_rect = m_pendingRect;
        rectChanged = true;
    }
    // A flag counts as a change only when its pending value differs from the current one.
    bool visibleChanged = (m_pendingFlags & PendingVisible) && m_pendingVisible != m_visible;
    bool childrenChanged = (m_pendingFlags & PendingChildrenVisible) && m_pendingChildrenVisible != m_childrenVisible;

    // What shows something is applied now, what hides something at the end, so that the area is
    // invalidated while it is still visible.
    bool toggleVisibleLater = false;
    bool toggleChildrenLater = false;
    if (visibleChanged) {
        if (!m_visible) {
            m_visible = true;
            // While the component is being shown, a change of the children's visibility is applied
            // at once as well.
            if (childrenChanged)
                m_childrenVisible = !m_childrenVisible;
        } else {
            toggleVisibleLater = true;
            toggleChildrenLater = childrenChanged;
        }
    } else if (childrenChanged) {
        if (!m_childrenVisible)
            m_childrenVisible = true;
        else
            toggleChildrenLater = true;
    }

    // The old extent is moved into the new own coordinates. After a move of dx = 10, old content
    // at x 0 sits at -10, and invalidateInParent maps that back to its old place in the parent.
    old = offsetRect(old, wrapSub(0, dx), wrapSub(0, dy));
    Rect now = getExtent();
    bool result = false;
    // A pure move or show/hide is invalidated in the parent directly. On show, old is empty and
    // only now is sent; on hide, now still has the full extent because the flag flips below.
    if (!rectChanged && !childrenChanged) {
        if (dx || dy || visibleChanged)
            invalidateChange(old, now, [this](const Rect& r) { invalidateInParent(r); });
    } else {
        // A change of the rectangle or of the children goes through the virtual invalidate and
        // reports true.
        invalidateChange(old, now, [this](const Rect& r) { invalidateIfNotEmpty(*this, r); });
        result = true;
    }
    if (toggleVisibleLater)
        m_visible = !m_visible;
    if (toggleChildrenLater)
        m_childrenVisible = !m_childrenVisible;
    // All flags are cleared, including those whose values matched the current ones.
    m_pendingFlags = 0;
    return result;
}

void Component::invalidate(const Rect& rect)
{
    // The rectangle is moved into parent coordinates by the position; hidden or parentless
    // components send nothing.
    if (!rect.isEmpty() && m_visible && m_parent)
        m_parent->onChildInvalidated(offsetRect(rect, m_x, m_y), this);
}

void Component::setChildClipMargins(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int32_t margins[4] = { left, top, right, bottom };
    // Unchanged margins cause no repaint.
    if (std::equal(std::begin(margins), std::end(margins), std::begin(m_childClipMargins)))
        return;
    std::copy(std::begin(margins), std::end(margins), std::begin(m_childClipMargins));
    invalidateAll();
}

Rect Component::getChildClipRect() const
{
    // Negative margins count as 0.
    const int64_t left = std::max(0, m_childClipMargins[0]);
    const int64_t top = std::max(0, m_childClipMargins[1]);
    const int64_t right = std::max(0, m_childClipMargins[2]);
    const int64_t bottom = std::max(0, m_childClipMargins[3]);
    // With all margins zero, the rectangle itself is returned; paint compares the two to decide
    // whether a narrower child clip is needed.
    if (left + top + right + bottom == 0)
        return m_rect;
    // For example, rect {0,0,100,50} with margins 10, 5, 10, 5 gives {10,5,80,40}. Margins wider
    // than the rectangle give width 0, and sums are taken in 64 bits and then saturated.
    return { qiv::saturateLength(m_rect.x + left), qiv::saturateLength(m_rect.y + top),
        qiv::saturateLength(std::max<int64_t>(0, m_rect.width - left - right)),
        qiv::saturateLength(std::max<int64_t>(0, m_rect.height - top - bottom)) };
}

void Component::onChildInvalidated(const Rect& rect, Component* child)
{
    // While the children are hidden, nothing they invalidate reaches the screen.
    if (!m_childrenVisible)
        return;
    // Only the part inside the child clip that is not hidden by opaque siblings in front of the
    // sender goes on up.
    Rect r = m_clipChildren ? intersection(rect, getChildClipRect()) : rect;
    if (!r.isEmpty() && !isRectCoveredByChildrenAbove(r, child))
        invalidate(r);
}

void Component::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // invalidateAll stops at hidden components, so hiding invalidates before clearing the flag and
    // showing invalidates after setting it.
    if (!visible) {
        invalidateAll();
        m_visible = false;
    } else {
        m_visible = true;
        invalidateAll();
    }
}

bool Component::paintsScreen(const screen2d::Canvas& canvas)
{
    // Only a tree rooted in a ScreenComponent whose screen draws to this very canvas counts.
    auto* screen = dynamic_cast<ScreenComponent*>(getRoot());
    return screen && screen->getScreen() && screen->getScreen()->getCanvas() == &canvas;
}

void Component::setVeiled(bool veiled)
{
    if (veiled == m_veiled)
        return;
    m_veiled = veiled;
    invalidateIfNotEmpty(*this, getExtent());
}

void Component::setChildrenVisible(bool visible)
{
    if (visible == m_childrenVisible)
        return;
    if (!visible) {
        // As in setVisible, the repaint happens while the children still show (hiding) or already
        // show (showing).
        invalidateIfNotEmpty(*this, getExtent());
        m_childrenVisible = false;
    } else {
        m_childrenVisible = true;
        invalidateIfNotEmpty(*this, getExtent());
    }
}

void Component::setRect(const Rect& rect)
{
    // The position is unchanged, so the old and new extents share one coordinate system.
    Rect old = getExtent();
    m_rect = rect;
    invalidateChange(old, getExtent(), [this](const Rect& r) { invalidateIfNotEmpty(*this, r); });
}

void Component::setPosition(int32_t x, int32_t y)
{
    int32_t oldX = m_x;
    int32_t oldY = m_y;
    m_x = x;
    m_y = y;
    Rect e = getExtent();
    // old is the previous extent in the new own coordinates: a move from x 0 to x 30 shifts it by
    // -30.
    Rect old = offsetRect(e, wrapSub(oldX, x), wrapSub(oldY, y));
    if (rectOverlaps(old, e)) {
        invalidateInParent(unionOf(old, e));
    } else if (!e.isEmpty() && m_visible && m_parent) {
        // For disjoint areas, the same own extent is offset by the old position and then by the
        // new one.
        m_parent->onChildInvalidated(offsetRect(e, oldX, oldY), this);
        // The first call runs the parent's virtual handler, so visibility and parent are checked
        // again before the second.
        if (m_visible && m_parent)
            m_parent->onChildInvalidated(offsetRect(e, x, y), this);
    }
}

void Component::setPositionAndSize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A growing component moves first and then grows; a shrinking one shrinks first and then
    // moves. Either way the intermediate state is the smaller rectangle, which keeps the
    // invalidated areas small.
    if (rectArea(m_rect) < static_cast<int64_t>(width) * height) {
        setPosition(x, y);
        setRect({ m_rect.x, m_rect.y, width, height });
    } else {
        setRect({ m_rect.x, m_rect.y, width, height });
        setPosition(x, y);
    }
}

void Component::setZOrder(int32_t zOrder)
{
    if (zOrder == m_zOrder)
        return;
    m_zOrder = zOrder;
    // Only a child needs resorting; a root just stores the value.
    if (m_parent)
        m_parent->updateChildOrder(this);
}

void Component::invalidateRect(const Rect* rect)
{
    const Rect area = getPaintArea();
    // The requested rectangle is cut to the paint area. A null stop child means every child of
    // this component is checked for covering.
    Rect r = intersection(rect ? *rect : area, area);
    if (!r.isEmpty() && !isRectCoveredByChildrenAbove(r, nullptr))
        invalidate(r);
}

void Component::invalidateAll()
{
    Rect e = getExtent();
    if (!e.isEmpty() && m_visible && m_parent)
        m_parent->onChildInvalidated(offsetRect(e, m_x, m_y), this);
}

void Component::invalidateInParent(const Rect& rect)
{
    if (!rect.isEmpty() && m_visible && m_parent)
        m_parent->onChildInvalidated(offsetRect(rect, m_x, m_y), this);
}

Rect Component::getExtent() const
{
    // A hidden component has no extent.
    if (!m_visible)
        return {};
    // Clipped or hidden children cannot draw outside the paint area. Otherwise each child's extent
    // is added in this component's coordinates.
    if (m_clipChildren || !m_childrenVisible)
        return getPaintArea();
    Rect r = getPaintArea();
    for (const Component* child : m_children) {
        Rect e = child->getExtent();
        if (!e.isEmpty())
            r.unite(offsetRect(e, child->m_x, child->m_y));
    }
    return r;
}

Rect Component::getVisibleRect() const
{
    if (!m_visible)
        return {};
    Rect r = m_rect;
    const Component* c = this;
    // The rectangle is carried up into each ancestor's coordinates and cut by every clipping
    // ancestor. Any hidden ancestor, or hidden children, gives an empty result.
    while (c->m_parent) {
        const Component* parent = c->m_parent;
        if (!parent->m_visible || !parent->m_childrenVisible)
            return {};
        r = offsetRect(r, c->m_x, c->m_y);
        if (parent->m_clipChildren) {
            r = intersection(r, parent->getChildClipRect());
            if (r.isEmpty())
                return {};
        }
        c = parent;
    }
    // rootToLocal turns the root-coordinate result back into own coordinates.
    Point local = rootToLocal(r.x, r.y);
    return { local.x, local.y, r.width, r.height };
}

bool Component::isRectOpaqueCovered(const Rect& r) const
{
    if (!m_visible)
        return false;
    // An opaque component covers what lies within its rectangle. Otherwise its children are asked,
    // frontmost first, in their own coordinates.
    if (m_opaque && rectContains(m_rect, r))
        return true;
    // Parts outside the child clip cannot be covered by children.
    if (m_clipChildren && !rectContains(getChildClipRect(), r))
        return false;
    if (!m_childrenVisible)
        return false;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const Component* child = *it;
        if (child->isRectOpaqueCovered(offsetRectBack(r, child->m_x, child->m_y)))
            return true;
    }
    return false;
}

bool Component::isRectCoveredByChildrenAbove(const Rect& r, const Component* stopChild) const
{
    if (m_clipChildren && !rectContains(getChildClipRect(), r))
        return false;
    if (!m_childrenVisible)
        return false;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const Component* child = *it;
        // Only children in front of stopChild can hide it. Those behind it are never asked, and a
        // null stopChild scans them all.
        if (child == stopChild)
            break;
        if (child->isRectOpaqueCovered(offsetRectBack(r, child->m_x, child->m_y)))
            return true;
    }
    return false;
}

Component* Component::findStartComponent(const Rect& clip, const Rect& bounds)
{
    if (!m_visible || bounds.isEmpty())
        return nullptr;
    Rect q = intersection(m_rect, bounds);
    if (m_childrenVisible) {
        Rect childBounds = m_clipChildren ? intersection(getChildClipRect(), bounds) : bounds;
        if (!childBounds.isEmpty()) {
            // The search goes frontmost first and depth first, so the deepest frontmost opaque
            // component wins and painting can skip everything behind it.
            for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
                Component* child = *it;
                Component* found = child->findStartComponent(offsetRectBack(clip, child->m_x, child->m_y),
                    offsetRectBack(childBounds, child->m_x, child->m_y));
                if (found)
                    return found;
            }
        }
    }
    // For example, with clip {0,0,50,50} and an opaque rect {0,0,100,100} inside bounds, this
    // component is returned; with clip {90,90,20,20} it is not.
    if (m_opaque && !q.isEmpty() && rectContains(q, clip))
        return this;
    return nullptr;
}

Point Component::rootToLocal(int32_t x, int32_t y) const
{
    // The root's own position is not applied, matching getVisibleRect, which stops below the root.
    for (const Component* c = this; c->m_parent; c = c->m_parent) {
        x -= c->m_x;
        y -= c->m_y;
    }
    return { x, y };
}

bool Component::convertPointFrom(const Component* other, int32_t& x, int32_t& y) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    const Component* root = this;
    while (root->m_parent)
        root = root->m_parent;
    // Both components must share a root. The point is then raised to root coordinates and lowered
    // into this component's.
    if (!root->isAncestorOrSelfOf(other))
        return false;
    for (const Component* c = other; c->m_parent; c = c->m_parent) {
        x += c->m_x;
        y += c->m_y;
    }
    for (const Component* c = this; c->m_parent; c = c->m_parent) {
        x -= c->m_x;
        y -= c->m_y;
    }
    return true;
}

PointMapping Component::convertPointViaParent(Point point) const
{
    if (m_parent) {
        // The parent's content mapping runs first and may reject the point; then the position is
        // removed with saturation.
        PointMapping m = m_parent->mapFromParentContent(point);
        if (!m.valid)
            return m;
        point = { m.x, m.y };
    }
    Point p = fromParent(point);
    return { p.x, p.y, true };
}

PointMapping Component::mapPointToDescendant(const Component* descendant, Point point) const
{
    if (descendant == this)
        return { point.x, point.y, true };
    if (!descendant || !isAncestorOrSelfOf(descendant))
        return { point.x, point.y, false };
    std::vector<const Component*> chain;
    // The path is collected from the descendant upwards and applied from the top down, and a
    // failing step ends the walk with its invalid result.
    for (const Component* c = descendant; c != this; c = c->m_parent)
        chain.push_back(c);
    PointMapping m { point.x, point.y, true };
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        m = (*it)->convertPointViaParent({ m.x, m.y });
        if (!m.valid)
            return m;
    }
    return m;
}

void Component::paintTree(screen2d::Canvas& canvas)
{
    image::Image* image = canvas.getImage().get();
    if (!image)
        return;
    // The image clip is in image pixels; subtracting the origin gives this component's
    // coordinates.
    Rect clip = offsetRect(image->clipRect(), -image->originX(), -image->originY());
    Component* start = findStartComponent(clip, m_rect);
    paint(canvas, &start);
    if (start) {
        // The traversal never reached the start component: one more pass from a fresh start.
        start = findStartComponent(clip, m_rect);
        paint(canvas, &start);
    }
}

void Component::paint(screen2d::Canvas& canvas, Component** startMarker)
{
    // Drawing begins at the start component. A hidden start ends this subtree without clearing the
    // marker.
    if (*startMarker == this) {
        if (!m_visible)
            return;
        *startMarker = nullptr;
    }
    if (!m_visible)
        return;
    // A veil applies only to the screen's canvas.
    const bool veiled = m_veiled && paintsScreen(canvas);
    if (veiled) {
        // Drawing starts here at the latest: the component that it was to start at is below the veil.
        if (*startMarker && !isAncestorOrSelfOf(*startMarker))
            return;
        *startMarker = nullptr;
    }
    // A leaf before the start draws nothing and contains no start further down.
    if (m_children.empty() && *startMarker)
        return;
    image::Image& image = *canvas.getImage();
    Rect saved = image.clipRect();
    // This is the own rectangle in image pixels, cut by the current clip.
    Rect area = intersection(saved, offsetRect(m_rect, image.originX(), image.originY()));
    if (veiled) {
        image.setClipRect(area);
        if (!area.isEmpty())
            image::setRect(&image, m_rect.x, m_rect.y, m_rect.width, m_rect.height, 0xFF000000);
        image.setClipRect(saved);
        return;
    }
    // With clipped children and no visible area, no child can show.
    if (area.isEmpty() && m_clipChildren)
        return;
    image.setClipRect(area);
    // Content is drawn only after the start has been passed, so components behind it are skipped.
    if (!*startMarker && !area.isEmpty())
        paintContent(canvas);
    // The children get the saved clip, the own area, or the area narrowed by the child clip
    // margins.
    if (!m_clipChildren)
        image.setClipRect(saved);
    else if (getChildClipRect() != m_rect)
        image.setClipRect(intersection(saved, offsetRect(getChildClipRect(), image.originX(), image.originY())));
    if (m_childrenVisible) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            Component* child = m_children[i];
            int32_t originX = image.originX();
            int32_t originY = image.originY();
            // Each child paints with the origin moved by its position, saturated, and the origin
            // is restored afterwards.
            image.setOrigin(qiv::addLengths(originX, child->m_x), qiv::addLengths(originY, child->m_y));
            child->paint(canvas, startMarker);
            image.setOrigin(originX, originY);
        }
    }
    if (m_clipChildren)
        image.setClipRect(saved);
}

void Component::clearDepthBufferArea(screen2d::Canvas& canvas)
{
    // Only an opaque component fully owns its area, so only it resets the depth buffer there.
    if (!m_opaque || !canvas.getImage())
        return;
    canvas.clearDepthRect(canvas.getImage()->clipRect());
}

}
