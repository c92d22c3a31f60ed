/*
 * Computes the union and intersection of integer rectangles. Both take edges in 64 bits and wrap
 * the resulting sizes back to 32 bits. The union forms return the other side unchanged when one
 * side is empty, and take the bounding box otherwise.
 */
#include "platform/Rect.h"

#include <algorithm>

namespace ruvo::imagecompo {

namespace {

// Edges and sizes are computed in 64 bits and narrowed with 32-bit wrap-around, so extreme
// rectangles give the two's-complement result instead of undefined overflow.
int32_t wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int64_t rightOf(const Rect& r) { return int64_t(r.x) + r.width; }
int64_t bottomOf(const Rect& r) { return int64_t(r.y) + r.height; }

Rect boundingRect(const Rect& a, const Rect& b)
{
    Rect r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    // E.g. a = (0,0,10,10) and b = (5,5,10,10) give x = 0 and right = max(10, 15) = 15, so width =
    // 15.
    r.width = wrap(std::max(rightOf(a), rightOf(b)) - r.x);
    r.height = wrap(std::max(bottomOf(a), bottomOf(b)) - r.y);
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
    Rect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    // Disjoint input is kept as computed: a = (0,0,10,10) and b = (20,0,5,5) give x = 20 and width
    // = min(10, 25) − 20 = −10.
    r.width = wrap(std::min(rightOf(a), rightOf(b)) - r.x);
    r.height = wrap(std::min(bottomOf(a), bottomOf(b)) - r.y);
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
