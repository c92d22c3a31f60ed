/*
 * Unions and intersections of rectangles held as an origin plus a size. A union ignores an empty
 * side and otherwise takes the bounding box.
 */
#include "core/Rect.h"

#include <algorithm>

namespace ruvo::imagecompo {

namespace {

Rect boundingRect(const Rect& a, const Rect& b)
{
    Rect r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    r.width = std::max(a.right(), b.right()) - r.x;
    r.height = std::max(a.bottom(), b.bottom()) - r.y;
    return r;
}

}

void unionRect(Rect& out, const Rect& a, const Rect& b)
{
    if (a.isEmpty())
        out = b;
    else if (b.isEmpty())
        out = a;
    else
        out = boundingRect(a, b);
}

void intersectRect(Rect& out, const Rect& a, const Rect& b)
{
    // Nothing here checks for emptiness. Disjoint rectangles give a zero or negative size: x spans
    // 0–10 and 20–30 give x 20, width -10.
    Rect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.width = std::min(a.right(), b.right()) - r.x;
    r.height = std::min(a.bottom(), b.bottom()) - r.y;
    out = r;
}

void Rect::setUnion(const Rect& a, const Rect& b)
{
    unionRect(*this, a, b);
}

void Rect::unite(const Rect& other)
{
    if (other.isEmpty())
        return;
    if (isEmpty())
        *this = other;
    else
        *this = boundingRect(*this, other);
}

}
