/*
 * Moves a loaded model through a matrix in place. Each vertex position is read as three
 * little-endian floats, multiplied as the row vector (x, y, z, 1), divided by w and written back.
 * Each bone matrix is then conjugated by the inverse to match.
 */
#include "raster3d/ModelTransform.h"

#include "core/LittleEndian.h"
#include "raster3d/Matrix4.h"
#include "raster3d/R3MModel.h"

#include <bit>

namespace ruvo::gl::r3m {

namespace {

float loadFloat(const uint8_t* p)
{
    return std::bit_cast<float>(core::loadLe32(p));
}

void storeFloat(uint8_t* p, float value)
{
    // Written byte by byte, lowest first, matching the little-endian load.
    uint32_t bits = std::bit_cast<uint32_t>(value);
    p[0] = uint8_t(bits);
    p[1] = uint8_t(bits >> 8);
    p[2] = uint8_t(bits >> 16);
    p[3] = uint8_t(bits >> 24);
}

bool holdsPositions(const R3MVertexBuffer& buffer)
{
    if (buffer.vertexCount == 0)
        return false;
    // The offset plus the 12 position bytes must fit inside one vertex; the sum is taken in 64
    // bits so a large offset cannot overflow.
    if (!buffer.data || buffer.positionOffset < 0 || int64_t(buffer.positionOffset) + 12 > buffer.stride)
        return false;
    // Checked against stride x count in 64 bits, e.g. stride 32 and 1000 vertices need 32000
    // bytes.
    uint64_t needed = uint64_t(buffer.stride) * buffer.vertexCount;
    return buffer.data->bytes.size() >= needed;
}

}

void transformVertexBuffer(const std::shared_ptr<R3MVertexBuffer>& buffer, const Matrix4& m)
{
    if (!buffer || !holdsPositions(*buffer))
        return;
    uint8_t* p = buffer->data->bytes.data() + buffer->positionOffset;
    for (uint32_t i = 0; i < buffer->vertexCount; ++i, p += buffer->stride) {
        float x = loadFloat(p), y = loadFloat(p + 4), z = loadFloat(p + 8);
        float tx = ((x * m(0, 0) + y * m(1, 0)) + z * m(2, 0)) + m(3, 0);
        float ty = ((x * m(0, 1) + y * m(1, 1)) + z * m(2, 1)) + m(3, 1);
        float tz = ((x * m(0, 2) + y * m(1, 2)) + z * m(2, 2)) + m(3, 2);
        float tw = ((x * m(0, 3) + y * m(1, 3)) + z * m(2, 3)) + m(3, 3);
        float r = 1.0f / tw;
        storeFloat(p, tx * r);
        storeFloat(p + 4, ty * r);
        storeFloat(p + 8, tz * r);
    }
}

void transformModel(const std::shared_ptr<R3MFile>& file, const Matrix4& m)
{
    if (!file)
        return;
    std::shared_ptr<R3MModel> model = file->model;
    if (!model)
        return;
    for (const auto& buffer : model->vertexBuffers)
        transformVertexBuffer(buffer, m);
    std::optional<Matrix4> inv = invertMatrix(m);
    if (!inv)
        return;
    for (const auto& bone : model->bones) {
        if (!bone)
            continue;
        Matrix4 conjugated;
        // conjugated is written by the first product and then read as a of the second, which
        // setProduct allows.
        conjugated.setProduct(*inv, bone->matrix).setProduct(conjugated, m);
        bone->matrix = conjugated;
    }
}

}
