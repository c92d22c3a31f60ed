#pragma once

namespace ruvo::image {
class Image;
}

namespace ruvo::gl {

struct ClipVertex;

namespace r3m {
struct R3MRenderState;
}

// Draws one textured triangle given in clip space (u, v from 0 to 1 across the texture), in winding order:
// clips it against the near and far planes and the target's clip rectangle, projects it, and fills the
// result as a fan, culling the triangles that do not run clockwise on the screen (y down). Uses the render
// state's target, depth buffer and flag, opacity and filter. Draws nothing, silently, when there is no
// target, the viewport is empty, the polygon is clipped away, a format has no span function, the texture
// is smaller than one texel, or a clipped vertex has w = 0 or projects to a coordinate that is not finite.
void drawTriangle(const r3m::R3MRenderState& state, const image::Image& texture, const ClipVertex& a,
    const ClipVertex& b, const ClipVertex& c);

}
