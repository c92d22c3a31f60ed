/*
 * Tests the R3M model reader by writing files with the test writer, sometimes editing the written
 * object tree or its bytes, and loading them back from memory. load wraps the bytes in a memory
 * stream, and refused reports whether loading threw a format exception, so most cases need one
 * expectation per altered input. modelNode and modelChildren reach into the tree that buildR3M
 * makes: the root's first group holds the version object and then the model, so edits there act on
 * the model's own objects. Size checks run both through the sized memory stream and through
 * OpaqueStream, which gives no length.
 */
#include "scene3d/R3MReader.h"

#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "tests/support/scene3d/R3MWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ruvo::gl;
using namespace ruvo::gl::r3m;
using namespace tyr::testsupport;

namespace {

// The stream reads from the string's buffer while loadR3M runs, and the reader's result is
// returned unchanged.
std::shared_ptr<R3MFile> load(const std::string& bytes)
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    return loadR3M(in);
}

// A stream that does not tell how much it holds, so the reader cannot check sizes up front.
class OpaqueStream : public ruvo::io::InputStream {
public:
    explicit OpaqueStream(const std::string& bytes) : m_bytes(bytes) {}
    // Each byte goes through uint8_t so a byte of 0xFF comes back as 255, not as the end marker;
    // -1 is returned once every byte has been read.
    int readByte() override { return m_at < m_bytes.size() ? uint8_t(m_bytes[m_at++]) : -1; }

private:
    std::string m_bytes;
    size_t m_at { 0 };
};

// Only IOFormatException counts as a refusal; any other exception escapes and fails the test, and
// a load that returns normally counts as accepted.
bool refused(const std::string& bytes)
{
    try {
        load(bytes);
        return false;
    } catch (const ruvo::io::IOFormatException&) {
        return true;
    }
}

// The file's "Modl" object and the objects of its group: per mesh a VtxB and an IdxB, then the
// materials, the bones and the meshes.
R3MNode& modelNode(R3MNode& file) { return file.groups[0][1]; }
std::vector<R3MNode>& modelChildren(R3MNode& file) { return modelNode(file).groups[0]; }

// The baseline model: one mesh of four vertices of five values each, a quad split into two
// triangles by six indices, and one material.
R3MModelSpec twoTriangles()
{
    R3MMeshSpec mesh;
    mesh.vertices = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 1, 1, 0, 1, 1 }, { 0, 1, 0, 0, 1 } };
    mesh.indices = { 0, 1, 2, 0, 2, 3 };
    R3MModelSpec spec;
    spec.materials.push_back({ "m", "tex.png" });
    spec.meshes.push_back(mesh);
    return spec;
}

// Copies the sixteen floats in array order into the matrix's element storage, so the array layout
// must match that of Matrix4::e.
Matrix4 toMatrix(const std::array<float, 16>& a)
{
    Matrix4 m;
    std::memcpy(m.e, a.data(), sizeof m.e);
    return m;
}

}

TEST(R3MReader, LoadsTheTreeWithItsReferences)
{
    R3MModelSpec spec = texturedCube("cube.png");
    std::array<float, 16> scale = r3mIdentity();
    scale[0] = 2;
    // Three bones in a chain, each naming its parent by index with -1 for the root; the mesh hangs
    // from the leaf, so its world matrix composes all three.
    spec.bones = { { "root", r3mTranslation(1, 2, 3), -1 }, { "mid", scale, 0 }, { "leaf", r3mTranslation(0, 0, 5), 1 } };
    spec.meshes[0].bone = 2;
    std::shared_ptr<R3MFile> file = load(writeR3M(spec));

    ASSERT_TRUE(file && file->model && file->version);
    EXPECT_EQ(file->version->major, 2);
    const R3MModel& model = *file->model;
    ASSERT_EQ(model.meshes.size(), 1u);
    ASSERT_EQ(model.vertexBuffers.size(), 1u);
    ASSERT_EQ(model.indexBuffers.size(), 1u);
    ASSERT_EQ(model.materials.size(), 1u);
    ASSERT_EQ(model.bones.size(), 3u);
    EXPECT_EQ(model.rootBone, model.bones[0]);
    const R3MMesh& mesh = *model.meshes[0];
    EXPECT_EQ(mesh.name, "cube");
    EXPECT_EQ(mesh.getVertexBuffer(), model.vertexBuffers[0]);
    EXPECT_EQ(mesh.getIndexBuffer(), model.indexBuffers[0]);
    EXPECT_EQ(mesh.bone, model.bones[2]);
    ASSERT_EQ(mesh.subsets.size(), 1u);
    EXPECT_EQ(mesh.subsets[0]->getMaterial(), model.materials[0]);
    EXPECT_EQ(mesh.subsets[0]->indexCount, 36u);
    EXPECT_EQ(model.materials[0]->textureFileName, "cube.png");
    EXPECT_EQ(model.materials[0]->name, "cube");

    const R3MVertexBuffer& vb = *model.vertexBuffers[0];
    EXPECT_EQ(vb.vertexCount, 24u);
    EXPECT_EQ(vb.stride, 20);
    EXPECT_EQ(vb.textureOffset, 12);
    // 24 vertices at stride 20 give 480 bytes.
    EXPECT_EQ(vb.data->bytes.size(), 480u);
    EXPECT_EQ(model.indexBuffers[0]->getIndex(5), 3u);
    // An index past the 36 written ones reads as 0xFFFFFFFF rather than failing.
    EXPECT_EQ(model.indexBuffers[0]->getIndex(36), 0xFFFFFFFFu);

    // own x parent x grandparent
    Matrix4 expected;
    // The leaf's translation times the scale, then that product times the root's translation.
    expected.setProduct(toMatrix(r3mTranslation(0, 0, 5)), toMatrix(scale)).setProduct(expected, toMatrix(r3mTranslation(1, 2, 3)));
    EXPECT_EQ(model.bones[2]->getWorldMatrix(), expected);
    EXPECT_EQ(model.bones[2]->getWorldMatrix()(3, 0), 1.0f);
    // Row 3 carries the translation: the leaf's (0, 0, 5) passes the x-only scale unchanged, then
    // the root adds (1, 2, 3), giving x 1 and z 5 + 3 = 8.
    EXPECT_EQ(model.bones[2]->getWorldMatrix()(3, 2), 8.0f);
}

TEST(R3MReader, RootAndUnknownObjects)
{
    R3MNode good = buildR3M(twoTriangles());
    EXPECT_FALSE(refused(writeR3M(good)));

    EXPECT_TRUE(refused(writeR3M(modelNode(good)))); // a model at the root
    R3MNode unknownRoot = good;
    unknownRoot.tag = "RcmX";
    EXPECT_TRUE(refused(writeR3M(unknownRoot)));
    R3MNode noModel = good;
    noModel.groups[0].pop_back();
    EXPECT_TRUE(refused(writeR3M(noModel)));
    R3MNode versionOne = good;
    // A version object whose first value is 1 loads, and the file reports major version 1.
    versionOne.groups[0][0].body = R3MBody().i32(1).i32(7).bytes();
    EXPECT_EQ(load(writeR3M(versionOne))->version->major, 1);

    // An unknown object is skipped by its two sizes; what follows is read normally.
    R3MNode withAnimation = good;
    // An unknown tag holding an unknown nested object and an odd-length body, placed between the
    // vertex and index buffers, so a skip of the wrong length would misread the index buffer.
    R3MNode animation { "AniS", 999, { { R3MNode { "Junk", 5, {}, "abcdef", {}, {} } } }, "body!", {}, {} };
    auto& children = modelChildren(withAnimation);
    children.insert(children.begin() + 1, animation);
    auto file = load(writeR3M(withAnimation));
    EXPECT_EQ(file->model->meshes.size(), 1u);
    EXPECT_EQ(file->model->indexBuffers.size(), 1u);

    // A later model replaces an earlier one.
    R3MNode twoModels = good;
    // A second Modl with no groups; because it comes after the good one, the loaded model has no
    // meshes.
    twoModels.groups[0].push_back(R3MNode { "Modl", 500, {}, R3MBody().i32(-1).bytes(), {}, {} });
    EXPECT_TRUE(load(writeR3M(twoModels))->model->meshes.empty());
}

TEST(R3MReader, ReferencesNameEarlierObjectsOfTheRightKind)
{
    R3MNode good = buildR3M(twoTriangles());
    auto& children = modelChildren(good); // VtxB(2), IdxB(4), Mtrl(5), Mesh(7 with MSub 6)
    ASSERT_EQ(children.size(), 4u);
    int32_t vertexId = children[0].id, indexId = children[1].id, materialId = children[2].id;

    R3MNode forward = good;
    std::swap(modelChildren(forward)[0], modelChildren(forward)[3]); // the mesh before its vertex buffer
    EXPECT_TRUE(refused(writeR3M(forward)));

    R3MNode wrongKind = good;
    // The third id slot accepts -1, as the duplicate case shows, but not the material's id, which
    // is the wrong kind of object for it.
    modelChildren(wrongKind)[3].body = R3MBody().string("mesh").i32(vertexId).i32(indexId).i32(materialId).bytes();
    EXPECT_TRUE(refused(writeR3M(wrongKind)));

    R3MNode missing = good;
    // 12345 names no object in the file.
    modelChildren(missing)[3].body = R3MBody().string("mesh").i32(vertexId).i32(indexId).i32(12345).bytes();
    EXPECT_TRUE(refused(writeR3M(missing)));

    // Two meshes on one vertex buffer share it.
    R3MNode sharing = good;
    // The copy gets fresh ids for itself and for its subset object, so neither collides with an id
    // already registered.
    R3MNode secondMesh = modelChildren(good)[3];
    secondMesh.id = 100;
    secondMesh.groups[0][0].id = 101;
    modelChildren(sharing).push_back(secondMesh);
    auto file = load(writeR3M(sharing));
    ASSERT_EQ(file->model->meshes.size(), 2u);
    EXPECT_EQ(file->model->meshes[0]->vertexBuffer, file->model->meshes[1]->vertexBuffer);

    // The first object registered under an id stays.
    R3MNode duplicate = good;
    // The index buffer now reuses the vertex buffer's id, and the mesh names that id for both of
    // its buffers.
    modelChildren(duplicate)[1].id = vertexId;
    modelChildren(duplicate)[3].body = R3MBody().string("mesh").i32(vertexId).i32(vertexId).i32(-1).bytes();
    EXPECT_TRUE(refused(writeR3M(duplicate))); // the id names the vertex buffer, not an index buffer
}

TEST(R3MReader, BufferAndSubsetLimits)
{
    struct Case {
        const char* name;
        std::function<void(R3MModelSpec&)> change;
        bool loads;
    };
    // Replaces the mesh's subsets with one of the given primitive type, start index and index
    // count, using material 0.
    auto subset = [](R3MModelSpec& s, int32_t type, uint32_t start, uint32_t count) {
        s.meshes[0].subsets = { { type, start, count, 0 } };
    };
    // With six indices, start 5 and count 0 loads but start 6 does not, so the start must lie
    // inside the buffer even for an empty range; start 2 with count 5 would reach index 7. Types
    // 1, 4 and 5 load and 0 and 6 are refused. The stride must cover the texture offset plus 8: 12
    // + 8 = 20 and 24 + 8 = 32.
    const Case cases[] = {
        { "as written", [](R3MModelSpec&) {}, true },
        { "stride 128", [](R3MModelSpec& s) { s.stride = 128; }, true },
        { "stride 129", [](R3MModelSpec& s) { s.stride = 129; }, false },
        { "stride below the texture pair", [](R3MModelSpec& s) { s.stride = 19; }, false },
        { "normal, stride 32", [](R3MModelSpec& s) { s.fvf = 0x112; s.stride = 32; s.textureOffset = 24; }, true },
        { "normal, stride 31", [](R3MModelSpec& s) { s.fvf = 0x112; s.stride = 31; s.textureOffset = 24; }, false },
        { "no texture coordinates", [](R3MModelSpec& s) { s.fvf = 0x002; }, false },
        { "32-bit indices", [](R3MModelSpec& s) { s.meshes[0].indexSize = 4; }, true },
        { "3-byte indices", [](R3MModelSpec& s) { s.meshes[0].indexSize = 3; }, false },
        { "index count 0", [&](R3MModelSpec& s) { subset(s, 4, 5, 0); }, true },
        { "start index at the end", [&](R3MModelSpec& s) { subset(s, 4, 6, 0); }, false },
        { "count past the end", [&](R3MModelSpec& s) { subset(s, 4, 2, 5); }, false },
        { "triangle strip", [&](R3MModelSpec& s) { subset(s, 5, 0, 4); }, true },
        { "point list", [&](R3MModelSpec& s) { subset(s, 1, 0, 4); }, true },
        { "primitive 0", [&](R3MModelSpec& s) { subset(s, 0, 0, 3); }, false },
        { "primitive 6", [&](R3MModelSpec& s) { subset(s, 6, 0, 3); }, false },
        { "no material", [&](R3MModelSpec& s) { s.meshes[0].subsets = { { 4, 0, 6, -1 } }; }, true },
        { "empty index buffer", [](R3MModelSpec& s) { s.meshes[0].indices.clear(); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R3MModelSpec spec = twoTriangles();
        c.change(spec);
        // refused is inverted so the comparison reads as whether the case loads.
        EXPECT_EQ(!refused(writeR3M(spec)), c.loads);
    }

    // Data sizes must match stride x count and index size x count exactly.
    R3MNode node = buildR3M(twoTriangles());
    auto& vertexBytes = modelChildren(node)[0].groups[0][0].body;
    // One byte more than stride times vertex count.
    vertexBytes += "x";
    EXPECT_TRUE(refused(writeR3M(node)));
    node = buildR3M(twoTriangles());
    modelChildren(node)[1].groups[0][0].body.resize(11); // 6 indices of 2 bytes need 12
    EXPECT_TRUE(refused(writeR3M(node)));
    node = buildR3M(twoTriangles());
    modelChildren(node)[0].groups[0].clear(); // a vertex buffer without data
    EXPECT_TRUE(refused(writeR3M(node)));
}

TEST(R3MReader, TextureCoordinateOffsets)
{
    // Each pair is a vertex format value and the texture offset expected for it.
    const std::pair<int32_t, int32_t> cases[] = {
        { 0x112, 24 }, { 0x152, 28 }, { 0x1C4, 24 }, { 0x102, 12 }, { 0x104, 16 }, { 0x10E, 32 },
        { 0x4102, 16 }, { 0x1F2, 36 }, { 0x100, 0 },
    };
    for (auto [fvf, offset] : cases)
        EXPECT_EQ(getTextureCoordinateOffset(fvf), offset) << std::hex << fvf;
}

TEST(R3MReader, SizesAreCheckedBeforeAllocating)
{
    auto withName = [](uint32_t length) {
        R3MModelSpec spec = twoTriangles();
        // Only the mesh name's length varies, so the two inputs differ by one character across
        // MaxStringLength.
        spec.meshes[0].name.assign(length, 'n');
        return writeR3M(spec);
    };
    EXPECT_FALSE(refused(withName(MaxStringLength)));
    EXPECT_TRUE(refused(withName(MaxStringLength + 1)));

    // Lengths and counts far beyond the data: refused before any large allocation, whether or not the
    // stream tells its length.
    R3MNode hugeBytes = buildR3M(twoTriangles());
    // A data object states a body size near 4 GiB, far beyond the bytes that follow.
    modelChildren(hugeBytes)[0].groups[0][0].bodySize = 0xFFFFFFF0u;
    R3MNode hugeGroups = buildR3M(twoTriangles());
    hugeGroups.groups.resize(1);
    R3MBody longString;
    // The Mtrl body claims a string of exactly MaxStringLength bytes, an allowed length, but ends
    // right after the length.
    longString.u32(MaxStringLength);
    R3MNode hugeString { "RcmF", 1, {}, {}, {}, {} };
    hugeString.groups = { { R3MNode { "Mtrl", 2, {}, longString.bytes(), {}, {} } } };

    std::string groupBytes = writeR3M(hugeGroups);
    std::memset(groupBytes.data() + 8, 0xFF, 4); // the root's group count
    const std::string inputs[] = { writeR3M(hugeBytes), groupBytes, writeR3M(hugeString) };
    for (const std::string& bytes : inputs) {
        EXPECT_TRUE(refused(bytes));
        // The same bytes again through a stream with no known length, where the reader cannot
        // compare sizes with what remains and must still refuse.
        OpaqueStream opaque(bytes);
        EXPECT_THROW(loadR3M(opaque), ruvo::io::IOFormatException);
    }

    // An object count of 2^32 - 1 in a group.
    std::string countOnly = "RcmF";
    R3MBody header;
    // The bytes end right after the count, so no object follows it.
    header.i32(1).u32(1).u32(4).u32(0).u32(0xFFFFFFFFu);
    countOnly += header.bytes();
    EXPECT_TRUE(refused(countOnly));
}

TEST(R3MReader, NestingHasADepthLimit)
{
    // Wraps a BytA leaf in depth further BytA objects, one group each, and puts the chain first in
    // the root's group, before the version object.
    auto nested = [](int depth) {
        R3MNode node { "BytA", 10000, {}, "x", {}, {} };
        for (int i = 0; i < depth; ++i)
            node = R3MNode { "BytA", 10001 + i, { { node } }, "x", {}, {} };
        R3MNode file = buildR3M(twoTriangles());
        file.groups[0].insert(file.groups[0].begin(), node);
        return writeR3M(file);
    };
    // One more wrapper turns an accepted file into a refused one, which pins where the limit
    // falls.
    EXPECT_FALSE(refused(nested(MaxGroupDepth - 1)));
    EXPECT_TRUE(refused(nested(MaxGroupDepth)));
}

TEST(R3MReader, EveryTruncationIsRefused)
{
    std::string bytes = writeR3M(texturedCube("t.png"));
    // Every strict prefix, the empty one included, must be refused, while the full bytes must
    // load.
    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_TRUE(refused(bytes.substr(0, n))) << n;
    EXPECT_FALSE(refused(bytes));
}
