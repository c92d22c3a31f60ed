#pragma once

#include <vector>

namespace ruvo::gl {
struct ClipVertex;
}

// Drawing a loaded model with the software rasterizer, and its bounding box.
namespace ruvo::gl::r3m {

struct R3MRenderState;
struct R3MModel;
struct R3MMesh;
struct R3MSubset;
struct R3MIndexBuffer;

// Minimum and maximum corner in model space after the bone transforms. A model without any indexed vertex
// keeps the start values: +infinity for the minimum, -infinity for the maximum.
struct ModelBounds {
    float minX, minY, minZ;
    float maxX, maxY, maxZ;

    bool isEmpty() const { return !(minX <= maxX && minY <= maxY && minZ <= maxZ); }
};

ModelBounds computeModelBounds(const R3MModel& model);

// Every mesh in list order, with the state's matrix, target, depth buffer, opacity and filter.
void drawModel(const R3MRenderState& state, const R3MModel& model);
// Transforms every vertex of the mesh's buffer (bone world matrix, then the state's matrix) and draws its
// subsets. Nothing without a vertex buffer, without vertices, or with a buffer too small for its layout.
void drawMesh(const R3MRenderState& state, const R3MMesh& mesh);
// Draws a triangle-list subset with the texture of its material; other primitive types, a subset without
// material or texture, and triangles with an index outside the vertices draw nothing.
void drawSubset(const R3MRenderState& state, const R3MSubset& subset, const R3MIndexBuffer& indices,
    const std::vector<ClipVertex>& vertices);

}
