/*
 * Records which parts of the screen-bound root need repainting, then repaints and presents them.
 * invalidate clips a rectangle to the screen and passes it to addDirtyRect. addDirtyRect drops
 * contained rectangles and collapses the list to one whole-screen entry when it grows too long or
 * too large. redrawDirty merges overlapping entries and paints the tree once per entry, clipped to
 * it. presentDirty hands the same list to the screen and empties it, so for each frame redrawDirty
 * must run before presentDirty.
 */
#include "ui/ScreenComponent.h"

#include "image/Image.h"
#include "raster3d/Canvas.h"
#include "ui/Screen2D.h"

namespace ruvo::imagecompo {

ScreenComponent::ScreenComponent(std::shared_ptr<screen2d::Screen2D> screen)
    : m_screen(std::move(screen))
{
    if (m_screen) {
        m_width = m_screen->getWidth();
        m_height = m_screen->getHeight();
    }
    // With no screen the size stays 0x0, so every later invalidation clips to empty and is
    // dropped.
    setSize(m_width, m_height);
    // The limit is the screen area, computed in 64 bits: 800x600 gives 480000.
    m_areaLimit = static_cast<int64_t>(m_width) * m_height;
    markAllDirty();
}

ScreenComponent::~ScreenComponent() = default;

void ScreenComponent::invalidate(const Rect& rect)
{
    // Once the whole screen is dirty, further rectangles cannot add anything.
    if (isAllDirty() || rect.isEmpty())
        return;
    Rect r = intersection(rect, { 0, 0, m_width, m_height });
    if (!r.isEmpty())
        addDirtyRect(r);
}

void ScreenComponent::addDirtyRect(const Rect& r)
{
    // A rectangle already inside an entry is ignored. One that covers an entry replaces only that
    // first covered entry, and the area grows by the difference.
    for (Rect& entry : m_dirtyRects) {
        if (rectContains(entry, r))
            return;
        if (rectContains(r, entry)) {
            m_dirtyArea += rectArea(r) - rectArea(entry);
            entry = r;
            return;
        }
    }
    m_dirtyRects.push_back(r);
    m_dirtyArea += rectArea(r);
    // The summed area counts overlaps twice. Because of that, it can pass the screen area while
    // the union is still smaller, and either overflow collapses the list to the whole screen.
    if (m_dirtyRects.size() > MaxDirtyRects || m_dirtyArea > m_areaLimit)
        markAllDirty();
}

void ScreenComponent::markAllDirty()
{
    m_dirtyRects.assign(1, Rect { 0, 0, m_width, m_height });
    m_dirtyArea = static_cast<int64_t>(m_width) * m_height;
}

bool ScreenComponent::isAllDirty() const
{
    // Whole-screen state is exactly one entry equal to the screen rectangle, as set by
    // markAllDirty.
    return m_dirtyRects.size() == 1 && m_dirtyRects[0] == Rect { 0, 0, m_width, m_height };
}

bool ScreenComponent::hasWork() const
{
    return !m_dirtyRects.empty() || (m_screen && m_screen->needsFullRedraw());
}

void ScreenComponent::mergeDirtyRects()
{
    const Rect bounds = getRect();
    // The start component of each entry, kept beside it so that every pair test is cheap.
    std::vector<Component*> starts;
    starts.reserve(m_dirtyRects.size());
    for (const Rect& r : m_dirtyRects)
        starts.push_back(findStartComponent(r, bounds));

    // For each entry a, the loop looks for the overlapping partner with the smallest acceptable
    // union. After a merge, the scan restarts at 0 because the grown rectangle may now overlap
    // earlier entries. Without a merge, the scan only looks at later entries.
    size_t a = 0;
    bool merged = false;
    while (a < m_dirtyRects.size()) {
        int64_t best = 2147483647;
        size_t partner = SIZE_MAX;
        Rect bestUnion;
        for (size_t b = merged ? 0 : a + 1; b < m_dirtyRects.size(); ++b) {
            if (b == a || !rectOverlaps(m_dirtyRects[a], m_dirtyRects[b]))
                continue;
            Rect u = unionOf(m_dirtyRects[a], m_dirtyRects[b]);
            int64_t area = rectArea(u);
            // 10x10 at (0,0) and 10x10 at (5,0) give a union of 150, which is at most 200, so they
            // merge. 10x10 at (0,0) and 10x10 at (9,9) give 361, so they stay apart.
            if (area <= rectArea(m_dirtyRects[a]) + rectArea(m_dirtyRects[b]) && area < best && starts[a] == starts[b]) {
                best = area;
                partner = b;
                bestUnion = u;
            }
        }
        if (partner == SIZE_MAX) {
            ++a;
            merged = false;
            continue;
        }
        // The tracked area loses both parts and gains their union.
        m_dirtyArea += best - rectArea(m_dirtyRects[a]) - rectArea(m_dirtyRects[partner]);
        m_dirtyRects[a] = bestUnion;
        starts[a] = findStartComponent(bestUnion, bounds);
        // A later partner is replaced by the last entry and popped, which leaves index a valid.
        // Erasing an earlier partner shifts a down by one, so a is decremented to stay on the
        // merged rectangle.
        if (partner > a) {
            m_dirtyRects[partner] = m_dirtyRects.back();
            starts[partner] = starts.back();
            m_dirtyRects.pop_back();
            starts.pop_back();
        } else {
            m_dirtyRects.erase(m_dirtyRects.begin() + static_cast<std::ptrdiff_t>(partner));
            starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(partner));
            --a;
        }
        merged = true;
    }
}

void ScreenComponent::redrawDirty()
{
    mergeDirtyRects();
    screen2d::Canvas* canvas = m_screen ? m_screen->getCanvas() : nullptr;
    image::Image* image = canvas ? canvas->getImage().get() : nullptr;
    // Without a canvas image nothing is painted; the merged list stays for presentDirty.
    if (!image)
        return;
    Rect saved = image->clipRect();
    // The whole tree is painted once per dirty rectangle with the image clip set to it, and the
    // previous clip is restored afterwards.
    for (const Rect& r : m_dirtyRects) {
        image->setClipRect(r);
        paintTree(*canvas);
    }
    image->setClipRect(saved);
}

void ScreenComponent::presentDirty()
{
    if (!m_screen)
        return;
    bool fullRedraw = m_screen->needsFullRedraw();
    if (m_dirtyRects.empty() && !fullRedraw)
        return;
    // The whole screen is sent when it asks for a full redraw, when everything is dirty, or when
    // it cannot present parts.
    if (fullRedraw || isAllDirty() || !m_screen->canPresentPartially()) {
        m_screen->invalidateAll();
    } else {
        for (const Rect& r : m_dirtyRects)
            m_screen->invalidateRect(r.x, r.y, r.width, r.height);
    }
    m_screen->present();
    // After presenting, the list, its area and the area limit start over for the next frame.
    m_dirtyRects.clear();
    m_dirtyArea = 0;
    m_areaLimit = static_cast<int64_t>(m_width) * m_height;
}

}
