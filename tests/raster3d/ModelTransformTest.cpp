/*
 * Tests that transformModel multiplies each vertex position by the matrix and divides by w, and
 * conjugates each bone matrix by it. Helpers build vertex buffers and bones, and read positions
 * back from the raw bytes. The tests check several things: positions change while all other vertex
 * bytes stay as they were, a singular matrix leaves the bones alone, and null, empty or too-small
 * parts are skipped without a write.
 */
#include "raster3d/ModelTransform.h"

#include "raster3d/Matrix4.h"
#include "raster3d/R3MModel.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::gl;
using namespace ruvo::gl::r3m;

namespace {

// A vertex buffer whose vertices hold (x, y, z) at the offset and a byte pattern everywhere else.
std::shared_ptr<R3MVertexBuffer> makeBuffer(int32_t stride, std::vector<std::array<float, 3>> positions,
    int32_t offset = 0)
{
    auto buffer = std::make_shared<R3MVertexBuffer>();
    buffer->stride = stride;
    buffer->vertexCount = uint32_t(positions.size());
    buffer->positionOffset = offset;
    buffer->data = std::make_shared<R3MByteArray>();
    buffer->data->bytes.resize(size_t(stride) * positions.size());
    // Every byte gets the pattern 0xA0 + i % 7 first, so a write outside the 12 position bytes
    // shows up as a changed byte.
    for (size_t i = 0; i < buffer->data->bytes.size(); ++i)
        buffer->data->bytes[i] = uint8_t(0xA0 + i % 7);
    for (size_t i = 0; i < positions.size(); ++i)
        std::memcpy(buffer->data->bytes.data() + i * stride + offset, positions[i].data(), 12);
    return buffer;
}

std::array<float, 3> position(const R3MVertexBuffer& buffer, size_t i)
{
    std::array<float, 3> p;
    // This reads the position back with the same stride and offset arithmetic that makeBuffer used
    // to write it.
    std::memcpy(p.data(), buffer.data->bytes.data() + i * buffer.stride + buffer.positionOffset, 12);
    return p;
}

std::shared_ptr<R3MBone> makeBone(const Matrix4& m)
{
    auto bone = std::make_shared<R3MBone>();
    bone->matrix = m;
    return bone;
}

// This matrix scales x and z by 100 and flips y, so (1, 2, 3) becomes (100, -200, 300).
Matrix4 loaderMatrix() { return Matrix4 {}.setScale(100, -100, 100, 1); }

}

TEST(ModelTransform, ScalesPositionsAndConjugatesBones)
{
    auto file = std::make_shared<R3MFile>();
    file->model = std::make_shared<R3MModel>();
    // With a stride of 32, each vertex has 20 pattern bytes after its position that must survive.
    auto buffer = makeBuffer(32, { { 1, 2, 3 }, { -4, 0.5f, 0 } });
    std::vector<uint8_t> before = buffer->data->bytes;
    file->model->vertexBuffers.push_back(buffer);
    file->model->bones.push_back(makeBone(Matrix4 {}.setTranslation(1, 2, 3)));
    file->model->bones.push_back(makeBone(Matrix4 {}.setIdentity()));

    // The expected bone T(100, -200, 300) equals S * T(1, 2, 3) * S^-1 for S = scale(100, -100,
    // 100), and the identity bone stays the identity.
    transformModel(file, loaderMatrix());

    EXPECT_EQ(position(*buffer, 0), (std::array<float, 3> { 100, -200, 300 }));
    EXPECT_EQ(position(*buffer, 1), (std::array<float, 3> { -400, -50, 0 }));
    // Bytes 12 to 31 of each vertex are compared with the copy taken before the call.
    for (size_t v = 0; v < 2; ++v) {
        for (size_t i = 12; i < 32; ++i)
            EXPECT_EQ(buffer->data->bytes[v * 32 + i], before[v * 32 + i]) << "vertex " << v << " byte " << i;
    }
    EXPECT_EQ(file->model->bones[0]->matrix, Matrix4 {}.setTranslation(100, -200, 300));
    EXPECT_EQ(file->model->bones[1]->matrix, Matrix4 {}.setIdentity());
}

TEST(ModelTransform, DividesByWAndKeepsBonesOfASingularMatrix)
{
    auto file = std::make_shared<R3MFile>();
    file->model = std::make_shared<R3MModel>();
    auto buffer = makeBuffer(12, { { 1, 2, 3 } });
    file->model->vertexBuffers.push_back(buffer);
    Matrix4 boneMatrix = Matrix4 {}.setTranslation(1, 2, 3);
    file->model->bones.push_back(makeBone(boneMatrix));

    // A z scale of 0 makes the matrix singular: the position still maps, with z becoming 0, but
    // the bone is expected unchanged.
    transformModel(file, Matrix4 {}.setScale(1, 1, 0, 1));
    EXPECT_EQ(position(*buffer, 0), (std::array<float, 3> { 1, 2, 0 }));
    EXPECT_EQ(file->model->bones[0]->matrix, boneMatrix);

    // A w scale of 4 turns (1, 2, 0) into w = 4, and dividing by it gives (0.25, 0.5, 0).
    transformVertexBuffer(buffer, Matrix4 {}.setScale(1, 1, 1, 4));
    EXPECT_EQ(position(*buffer, 0), (std::array<float, 3> { 0.25f, 0.5f, 0 }));
}

TEST(ModelTransform, EmptyAndMissingPartsAreSkipped)
{
    // A null file and a file without a model must both return without touching anything.
    transformModel(nullptr, loaderMatrix());
    transformModel(std::make_shared<R3MFile>(), loaderMatrix()); // no model object

    auto file = std::make_shared<R3MFile>();
    file->model = std::make_shared<R3MModel>();
    file->model->bones.push_back(makeBone(Matrix4 {}.setTranslation(1, 0, 0)));
    // An empty buffer and a null buffer in the list must not stop the bones from being
    // transformed.
    file->model->vertexBuffers.push_back(makeBuffer(16, {}));
    file->model->vertexBuffers.push_back(nullptr);
    transformModel(file, loaderMatrix());
    EXPECT_EQ(file->model->bones[0]->matrix, Matrix4 {}.setTranslation(100, 0, 0));

    auto noBones = std::make_shared<R3MFile>();
    noBones->model = std::make_shared<R3MModel>();
    auto buffer = makeBuffer(12, { { 1, 1, 1 } });
    noBones->model->vertexBuffers.push_back(buffer);
    transformModel(noBones, loaderMatrix());
    EXPECT_EQ(position(*buffer, 0), (std::array<float, 3> { 100, -100, 100 }));
}

TEST(ModelTransform, BuffersThatCannotHoldPositionsAreLeftAlone)
{
    struct Case {
        const char* name;
        int32_t stride;
        uint32_t count;
        size_t dataSize;
        int32_t offset;
    } cases[] = {
        { "stride below 12", 8, 4, 32, 0 },
        { "stride 0 with vertices", 0, 3, 0, 0 },
        { "offset pushes position out", 16, 2, 32, 8 },
        { "negative offset", 16, 2, 32, -4 },
        { "data shorter than stride x count", 12, 4, 40, 0 },
    };
    // In each case the position cannot fit. For example, offset 8 with stride 16 leaves only 8
    // bytes for 12, so the bytes must stay as filled.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto buffer = std::make_shared<R3MVertexBuffer>();
        buffer->stride = k.stride;
        buffer->vertexCount = k.count;
        buffer->positionOffset = k.offset;
        buffer->data = std::make_shared<R3MByteArray>();
        buffer->data->bytes.assign(k.dataSize, 0x3F);
        std::vector<uint8_t> before = buffer->data->bytes;
        transformVertexBuffer(buffer, loaderMatrix());
        EXPECT_EQ(buffer->data->bytes, before);
    }
    // A buffer with no data object must just return.
    auto noData = std::make_shared<R3MVertexBuffer>();
    noData->stride = 12;
    noData->vertexCount = 1;
    transformVertexBuffer(noData, loaderMatrix());
}
