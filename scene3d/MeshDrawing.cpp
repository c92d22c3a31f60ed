/*
 * Reads an r3m model's vertex and index buffers to compute its bounds and to rasterize textured
 * triangles. Each vertex holds three little-endian floats of position and two of texture
 * coordinates, at per-buffer offsets within a fixed stride. drawModel walks the meshes, and
 * drawMesh transforms every vertex once by the bone's world matrix times the state matrix.
 * drawSubset then assembles triangles from the indices and skips any triangle that points past the
 * vertices.
 */
#include "scene3d/MeshDrawing.h"

#include "core/LittleEndian.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/Matrix4.h"
#include "raster3d/R3MModel.h"
#include "raster3d/R3MRenderState.h"
#include "raster3d/TriangleDrawing.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace ruvo::gl::r3m {

namespace {

float loadFloat(const uint8_t* p)
{
    // The bytes are read little-endian whatever the host order.
    return std::bit_cast<float>(core::loadLe32(p));
}

// The buffer holds count whole vertices with the position and the texture pair inside each.
bool isDrawable(const R3MVertexBuffer& buffer)
{
    // The stride must fit 12 position bytes and 8 texture bytes past their offsets. For example,
    // stride 20 with position at 0 and texture at 12 passes, since 12 + 8 = 20.
    if (!buffer.data || buffer.vertexCount == 0 || buffer.positionOffset < 0 || buffer.textureOffset < 0)
        return false;
    int64_t stride = buffer.stride;
    if (stride < int64_t(buffer.positionOffset) + 12 || stride < int64_t(buffer.textureOffset) + 8)
        return false;
    // The product is taken in 64 bits, so stride times count cannot wrap.
    return buffer.data->bytes.size() >= uint64_t(stride) * buffer.vertexCount;
}

Matrix4 worldMatrixOf(const R3MMesh& mesh)
{
    // A mesh with no bone is placed unchanged.
    return mesh.bone ? mesh.bone->getWorldMatrix() : Matrix4 {}.setIdentity();
}

// (x, y, z, 1) x m, summed in the rasterizer's order.
Vector4 transformPoint(float x, float y, float z, const Matrix4& m)
{
    return { ((x * m(0, 0) + y * m(1, 0)) + z * m(2, 0)) + m(3, 0),
        ((x * m(0, 1) + y * m(1, 1)) + z * m(2, 1)) + m(3, 1),
        ((x * m(0, 2) + y * m(1, 2)) + z * m(2, 2)) + m(3, 2),
        ((x * m(0, 3) + y * m(1, 3)) + z * m(2, 3)) + m(3, 3) };
}

}

// Only vertices reached through subset indices count, each transformed by its bone and divided by
// w. Points with w 0 and indices past the buffer are skipped. When nothing counts, the box stays
// inverted at infinity.
ModelBounds computeModelBounds(const R3MModel& model)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    ModelBounds bounds { inf, inf, inf, -inf, -inf, -inf };
    for (const auto& mesh : model.meshes) {
        if (!mesh || !mesh->vertexBuffer || !mesh->indexBuffer || !isDrawable(*mesh->vertexBuffer))
            continue;
        const R3MVertexBuffer& buffer = *mesh->vertexBuffer;
        Matrix4 world = worldMatrixOf(*mesh);
        for (const auto& subset : mesh->subsets) {
            // Start plus count is summed in 64 bits so the loop bound cannot wrap.
            for (uint64_t j = subset->startIndex; j < uint64_t(subset->startIndex) + subset->indexCount; ++j) {
                uint32_t e = mesh->indexBuffer->getIndex(uint32_t(j));
                if (e >= buffer.vertexCount)
                    continue;
                const uint8_t* p = buffer.data->bytes.data() + size_t(e) * size_t(buffer.stride) + buffer.positionOffset;
                Vector4 q = transformPoint(loadFloat(p), loadFloat(p + 4), loadFloat(p + 8), world);
                if (q.w == 0.0f)
                    continue;
                float x = q.x / q.w, y = q.y / q.w, z = q.z / q.w;
                bounds.minX = std::min(bounds.minX, x);
                bounds.minY = std::min(bounds.minY, y);
                bounds.minZ = std::min(bounds.minZ, z);
                bounds.maxX = std::max(bounds.maxX, x);
                bounds.maxY = std::max(bounds.maxY, y);
                bounds.maxZ = std::max(bounds.maxZ, z);
            }
        }
    }
    return bounds;
}

void drawModel(const R3MRenderState& state, const R3MModel& model)
{
    for (const auto& mesh : model.meshes)
        if (mesh)
            drawMesh(state, *mesh);
}

void drawMesh(const R3MRenderState& state, const R3MMesh& mesh)
{
    if (!mesh.vertexBuffer || !isDrawable(*mesh.vertexBuffer))
        return;
    const R3MVertexBuffer& buffer = *mesh.vertexBuffer;
    Matrix4 full;
    // The bone comes first and then the state matrix, since the left factor acts first on a row
    // vector.
    full.setProduct(worldMatrixOf(mesh), state.matrix);

    // Every vertex is transformed once, used or not, so all subsets share the results.
    std::vector<ClipVertex> vertices(buffer.vertexCount);
    const uint8_t* p = buffer.data->bytes.data();
    for (uint32_t i = 0; i < buffer.vertexCount; ++i, p += buffer.stride) {
        const uint8_t* position = p + buffer.positionOffset;
        const uint8_t* uv = p + buffer.textureOffset;
        Vector4 q = transformPoint(loadFloat(position), loadFloat(position + 4), loadFloat(position + 8), full);
        vertices[i] = { q.x, q.y, q.z, q.w, loadFloat(uv), loadFloat(uv + 4) };
    }
    if (!mesh.indexBuffer)
        return;
    for (const auto& subset : mesh.subsets)
        if (subset)
            drawSubset(state, *subset, *mesh.indexBuffer, vertices);
}

void drawSubset(const R3MRenderState& state, const R3MSubset& subset, const R3MIndexBuffer& indices,
    const std::vector<ClipVertex>& vertices)
{
    // Only triangle lists with a material are drawn. A texture the state cannot find skips the
    // whole subset.
    if (subset.primitiveType != R3MTriangleList || !subset.material)
        return;
    const image::Image* texture = state.findTexture(subset.material->textureFileName);
    if (!texture)
        return;
    // Indices short of a full triangle are ignored: 10 indices give 3 triangles.
    uint32_t triangles = subset.indexCount / 3;
    for (uint32_t t = 0; t < triangles; ++t) {
        uint64_t at = uint64_t(subset.startIndex) + 3 * uint64_t(t);
        // Stops once a triangle's last index would not fit in 32 bits.
        if (at + 2 > 0xFFFFFFFFu)
            break;
        uint32_t a = indices.getIndex(uint32_t(at));
        uint32_t b = indices.getIndex(uint32_t(at + 1));
        uint32_t c = indices.getIndex(uint32_t(at + 2));
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size())
            continue;
        drawTriangle(state, *texture, vertices[a], vertices[b], vertices[c]);
    }
}

}
