#pragma once

namespace ruvo::gl {

// A vertex of a drawn polygon. Before projection: clip-space position and texture coordinates (0 to 1
// across the texture). After projection: {x/w, y/w, z/w, 1/w, u*W/w, v*H/w}, x and y in target pixels;
// the fourth field then holds q = 1/w.
struct ClipVertex {
    float x { 0 };
    float y { 0 };
    float z { 0 };
    float w { 0 };
    float u { 0 };
    float v { 0 };
};

// Component-wise a - b, each a single-precision subtraction.
inline ClipVertex operator-(const ClipVertex& a, const ClipVertex& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w, a.u - b.u, a.v - b.v };
}

// A homogeneous point.
struct Vector4 {
    float x { 0 };
    float y { 0 };
    float z { 0 };
    float w { 0 };
};

}
