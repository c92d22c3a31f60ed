#pragma once

#include <cstdint>

namespace ruvo::imagecompo {

// An integer rectangle. It is empty when its width or its height is 0 or less.
struct Rect {
    int32_t x { 0 };
    int32_t y { 0 };
    int32_t width { 0 };
    int32_t height { 0 };

    bool isEmpty() const { return width <= 0 || height <= 0; }
    // x + width and y + height, wrapping around in 32 bits.
    int32_t right() const { return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(width)); }
    int32_t bottom() const { return static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(height)); }

    // This rectangle becomes the union of a and b (see unionRect).
    void setUnion(const Rect& a, const Rect& b);
    // Grows to the bounding rectangle of itself and other; an empty side is ignored.
    void unite(const Rect& other);

    bool operator==(const Rect&) const = default;
};

// out = b when a is empty, a when b is empty, otherwise the bounding rectangle of both.
void unionRect(Rect& out, const Rect& a, const Rect& b);
// out = the overlap of a and b. Disjoint rectangles give a width or height of 0 or less, left as computed.
void intersectRect(Rect& out, const Rect& a, const Rect& b);

}
