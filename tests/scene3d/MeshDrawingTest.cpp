/*
 * Tests computeModelBounds and drawModel on models written with writeR3M and read back with
 * loadR3M. Scene draws into a 64 x 64 ARGB target through an R3MRenderState with the identity
 * matrix, so model coordinates are target pixels, and it registers solid 2 x 2 red and blue
 * textures plus a texture name with no image. squareModel's materials are 0 red, 1 blue and 2
 * missing. Subsets are given as primitive kind (4 for lists, 5 for the strip), first index, index
 * count and material. Results are counted by exact pixel colour.
 */
#include "scene3d/MeshDrawing.h"

#include "core/MemoryInputStream.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/Matrix4.h"
#include "raster3d/R3MModel.h"
#include "raster3d/R3MRenderState.h"
#include "scene3d/R3MReader.h"
#include "tests/support/raster3d/RasterFixtures.h"
#include "tests/support/scene3d/R3MWriter.h"

#include <gtest/gtest.h>

using namespace ruvo::gl;
using namespace ruvo::gl::r3m;
using namespace ruvo::test;
using namespace tyr::testsupport;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

std::shared_ptr<R3MModel> load(const R3MModelSpec& spec)
{
    std::string bytes = writeR3M(spec);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    return loadR3M(in)->model;
}

// A square from (x0, y0) to (x1, y1) at depth z, wound clockwise on the screen (y down), in target
// pixels: drawn with the identity matrix, model coordinates are screen coordinates.
R3MMeshSpec square(float x0, float y0, float x1, float y1, float z = 0.5f)
{
    R3MMeshSpec mesh;
    // Texture coordinates span the full texture, so each square takes its material's single
    // colour.
    mesh.vertices = { { x0, y0, z, 0, 0 }, { x1, y0, z, 1, 0 }, { x1, y1, z, 1, 1 }, { x0, y1, z, 0, 1 } };
    mesh.indices = { 0, 1, 2, 0, 2, 3 };
    return mesh;
}

R3MModelSpec squareModel(R3MMeshSpec mesh)
{
    R3MModelSpec spec;
    spec.materials = { { "red", "red.png" }, { "blue", "blue.png" }, { "none", "missing.png" } };
    spec.meshes = { std::move(mesh) };
    return spec;
}

struct Scene {
    std::shared_ptr<Image> target = makeImage(Format::Argb, 64, 64);
    std::shared_ptr<Image> red = makeImage(Format::Argb, 2, 2);
    std::shared_ptr<Image> blue = makeImage(Format::Argb, 2, 2);
    R3MRenderState state { Matrix4 {}.setIdentity() };

    Scene()
    {
        fill(*red, kRed);
        fill(*blue, kBlue);
        state.addTexture("red.png", red);
        state.addTexture("blue.png", blue);
        // Registered without an image, so material 2 draws nothing.
        state.addTexture("missing.png", nullptr);
        state.target = target.get();
    }

    int count(uint32_t colour) const
    {
        int n = 0;
        for (uint32_t p : pixels(*target))
            n += p == colour;
        return n;
    }
};

}

TEST(MeshDrawing, BoundsCoverEveryIndexedVertexOfEverySubset)
{
    R3MMeshSpec mesh = square(0, 0, 10, 10);
    mesh.vertices.push_back({ 50, -7, 3, 0, 0 });  // used only by the strip
    mesh.vertices.push_back({ 99, 99, 99, 0, 0 }); // indexed by nothing
    mesh.indices.insert(mesh.indices.end(), { 4, 0, 1 });
    mesh.subsets = { { 4, 0, 6, 0 }, { 5, 6, 3, 0 } };
    R3MModelSpec spec = squareModel(mesh);
    spec.bones = { { "b", r3mTranslation(1, 2, 3), -1 } };
    spec.meshes[0].bone = 0;
    // With the bone's (1, 2, 3) added to indexed vertices only: minX 0+1 = 1, minY -7+2 = -5, minZ
    // 0.5+3 = 3.5, maxX 50+1 = 51, maxY 10+2 = 12, maxZ 3+3 = 6; the vertex at 99 is ignored.
    ModelBounds b = computeModelBounds(*load(spec));
    EXPECT_EQ(b.minX, 1);
    EXPECT_EQ(b.minY, -5);
    EXPECT_EQ(b.minZ, 3.5f);
    EXPECT_EQ(b.maxX, 51);
    EXPECT_EQ(b.maxY, 12);
    EXPECT_EQ(b.maxZ, 6);
    EXPECT_FALSE(b.isEmpty());

    R3MModel empty;
    EXPECT_TRUE(computeModelBounds(empty).isEmpty());
}

TEST(MeshDrawing, TriangleListsWithTexturesOnly)
{
    Scene full;
    drawModel(full.state, *load(squareModel(square(8, 8, 24, 24))));
    // The square from 8 to 24 covers 16 x 16 = 256 pixels.
    EXPECT_EQ(full.count(kRed), 16 * 16);

    struct Case {
        const char* name;
        std::vector<uint32_t> indices;
        std::vector<R3MSubsetSpec> subsets;
        int red;
        int blue;
    };
    // Triangle 0,1,2 covers 136 pixels including the diagonal (16 * 17 / 2) and triangle 0,2,3
    // covers 120 (16 * 15 / 2). A trailing index is ignored, and an index past the last vertex
    // drops only its own triangle.
    const Case cases[] = {
        { "7 indices are two triangles", { 0, 1, 2, 0, 2, 3, 1 }, { { 4, 0, 7, 0 } }, 256, 0 },
        { "5 indices are one triangle", { 0, 1, 2, 0, 2 }, { { 4, 0, 5, 0 } }, 136, 0 },
        { "an index past the vertices skips its triangle", { 0, 1, 2, 0, 2, 4 }, { { 4, 0, 6, 0 } }, 136, 0 },
        { "a strip is not drawn", { 0, 1, 3, 2 }, { { 5, 0, 4, 0 } }, 0, 0 },
        { "a texture without image", { 0, 1, 2, 0, 2, 3 }, { { 4, 0, 3, 2 }, { 4, 3, 3, 1 } }, 0, 120 },
        { "no material", { 0, 1, 2, 0, 2, 3 }, { { 4, 0, 3, -1 }, { 4, 3, 3, 0 } }, 120, 0 },
        { "two materials", { 0, 1, 2, 0, 2, 3 }, { { 4, 0, 3, 1 }, { 4, 3, 3, 0 } }, 120, 136 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R3MMeshSpec mesh = square(8, 8, 24, 24);
        mesh.indices = c.indices;
        mesh.subsets = c.subsets;
        Scene scene;
        drawModel(scene.state, *load(squareModel(mesh)));
        EXPECT_EQ(scene.count(kRed), c.red);
        EXPECT_EQ(scene.count(kBlue), c.blue);
    }
}

TEST(MeshDrawing, BoneThenStateMatrix)
{
    R3MModelSpec spec = squareModel(square(0, 0, 4, 4));
    spec.bones = { { "b", r3mTranslation(10, 0, 0), -1 } };
    spec.meshes[0].bone = 0;
    Scene scene;
    scene.state.matrix.setTranslation(0, 20, 0);
    drawModel(scene.state, *load(spec));
    // A 4 x 4 square: the bone adds 10 to x and the state matrix adds 20 to y, giving pixels (10,
    // 20) to (13, 23).
    EXPECT_EQ(scene.count(kRed), 16);
    EXPECT_EQ(pixel(*scene.target, 10, 20), kRed);
    EXPECT_EQ(pixel(*scene.target, 13, 23), kRed);
    // The target was never filled, so untouched pixels stay 0.
    EXPECT_EQ(pixel(*scene.target, 9, 20), 0u);

    // Without a bone only the state's matrix moves the mesh.
    spec.meshes[0].bone = -1;
    Scene plain;
    plain.state.matrix.setTranslation(0, 20, 0);
    drawModel(plain.state, *load(spec));
    EXPECT_EQ(pixel(*plain.target, 0, 20), kRed);
}

TEST(MeshDrawing, DepthTestAgainstASharedBuffer)
{
    Scene scene;
    DepthBuffer depth(64, 64);
    depth.clear();
    // The state reads and writes this buffer, so a later drawModel tests against depths left by an
    // earlier one.
    scene.state.depthPixels = depth.pixels();
    scene.state.depthStride = depth.stride();
    scene.state.depthWidth = depth.width();
    scene.state.depthHeight = depth.height();
    scene.state.depthTest = true;

    R3MModelSpec nearRed = squareModel(square(0, 0, 16, 16, 0.25f));
    R3MModelSpec farBlue = squareModel(square(8, 8, 24, 24, 0.75f));
    farBlue.meshes[0].subsets = { { 4, 0, 6, 1 } };
    drawModel(scene.state, *load(nearRed));
    drawModel(scene.state, *load(farBlue)); // behind the red square where they overlap
    EXPECT_EQ(scene.count(kRed), 256);
    // The squares overlap on 8 x 8 = 64 pixels where red, at the smaller z of 0.25, stays in
    // front: 256 - 64 = 192 blue.
    EXPECT_EQ(scene.count(kBlue), 256 - 64);

    scene.state.depthTest = false; // without depth test the later mesh covers
    drawModel(scene.state, *load(farBlue));
    // Drawn again without the depth test, blue covers the overlap as well, so all 256 of its
    // pixels show.
    EXPECT_EQ(scene.count(kBlue), 256);
}
