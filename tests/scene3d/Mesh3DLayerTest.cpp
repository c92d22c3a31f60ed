/*
 * Tests Mesh3DLayer and Mesh3DLayerCmdExecutor against a scenario folder that each test builds
 * afresh. MeshScene writes a GAR archive holding a textured cube, a truncated copy and an
 * untextured copy, plus an external entry into a separate file and an IAR texture. It reads the
 * scenario through VyrReader and makes a Mesh3DLayerType bound to that reader and a
 * Camera3DManager. Tests create layers from the type, set attribute values, call update() to apply
 * them, and attach layers to root before render() paints a frame. Frames are judged by Coverage
 * and exact texture colours, and saved records and command streams are checked for round trips and
 * for refusal of bad input.
 */
#include "scene3d/Mesh3DLayer.h"
#include "scene3d/Mesh3DLayerCmdExecutor.h"

#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "layers/LayerManager.h"
#include "layers/motion/Camera3DManager.h"
#include "raster3d/Canvas.h"
#include "raster3d/Matrix4.h"
#include "scenario/CodeReader.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/raster3d/RasterFixtures.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/scene3d/GarWriter.h"
#include "tests/support/scene3d/PngWriter.h"
#include "tests/support/scene3d/R3MWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace tyr;
using namespace tyr::testsupport;
using ruvo::gl::Matrix4;
using ruvo::image::Image;
using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::Rect;
using Op = tyr::test::CommandAssembler;

namespace {

namespace M = Mesh3DAttr;

// Resource indices of the scene's scenario.
enum : int32_t {
    kCube = 0,
    kTexture = 1,
    // An audio resource, used to check that a source which is not a mesh is refused.
    kSound = 2,
    kExternalCube = 3,
    // Holds only the first half of the cube's bytes.
    kBroken = 4,
    kUntextured = 5,
    // Names the archive but has no arc-path property.
    kNoArcPath = 6,
};

// Opaque black fill of every rendered frame; coverage() counts any other value as drawn, and none
// of the texture colours equals it.
constexpr uint32_t kBackground = 0xFF000000u;

// A 64 x 64 texture: four coloured quadrants inside a white border.
std::unique_ptr<Image> cubeTexture()
{
    auto image = ruvo::image::createImageBARGB(64, 64, true);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // A 4-pixel border on each side, then quadrants split at 32: for example (10, 10) gets
            // 0xFFE04040u and (40, 10) gets 0xFF4060E0u.
            uint32_t c = x < 4 || y < 4 || x >= 60 || y >= 60 ? 0xFFFFFFFFu
                : x < 32 ? (y < 32 ? 0xFFE04040u : 0xFF40C040u)
                         : (y < 32 ? 0xFF4060E0u : 0xFFE0C040u);
            ruvo::test::setPixel(*image, x, y, c);
        }
    }
    return image;
}

// A scenario folder: the archive "models/cube.gar" holding the cube in the collection "models" and an
// external entry for a copy of it in "models/parts/cube2.bin", and the cube's texture "cube.png" as an
// image resource. The mesh layers follow the camera manager's cameras (800 x 600).
struct MeshScene {
    TempDir dir;
    VyrReader reader;
    // Sized like root's rectangle and the rendered frame, so a camera's viewport covers the whole
    // frame.
    Camera3DManager cameras { 800, 600 };
    std::shared_ptr<Mesh3DLayerType> type;
    ComponentPtr<Component> root = ComponentPtr<Component>::adopt(new Component());

    explicit MeshScene(const std::function<void(tyr::test::ScenarioBuilder&)>& code = {})
    {
        // Serialised once and reused for the plain entry, the truncated entry and the external
        // copy.
        std::string cube = writeR3M(texturedCube("cube.png"));
        R3MModelSpec untextured = texturedCube("none.png");
        GarWriter gar;
        int32_t models = gar.addCollection(gar.root(), "models");
        gar.addFile(models, "cube.r3m", cube);
        // Cut in half so the reader fails partway through; ModelSources expects this source to
        // leave the previous model in place.
        gar.addFile(models, "broken.r3m", cube.substr(0, cube.size() / 2));
        gar.addFile(models, "untextured.r3m", writeR3M(untextured));
        // Offset 5 and the cube's length pick exactly the cube out of cube2.bin, which the
        // external file gets from the five-byte "head:" prefix written below.
        gar.addExternal(gar.root(), "ext", "parts\\cube2.bin", 5, int64_t(cube.size()));
        // The folders must exist before writeWholeFile puts files into them.
        std::filesystem::create_directories(dir.file("models/parts"));
        std::filesystem::create_directories(dir.file("img"));
        writeWholeFile(dir.file("models/cube.gar"), gar.build().bytes);
        writeWholeFile(dir.file("models/parts/cube2.bin"), "head:" + cube + "tail");
        ruvo::test::IarArchive iar;
        // The single entry is index 0, which the "cube.png" resource selects with arc-index 0.
        iar.entries = { ruvo::test::makePlainEntry(*cubeTexture()) };
        std::vector<uint8_t> iarBytes = ruvo::test::writeIar(iar);
        writeWholeFile(dir.file("img/tex.iar"), std::string(iarBytes.begin(), iarBytes.end()));

        tyr::test::ScenarioBuilder builder;
        // Every mesh resource names the same archive, spelled with backslashes and different
        // letter case from models/cube.gar, and differs only in arc-path.
        auto mesh = [](const std::string& arcPath) {
            return std::vector<tyr::test::ResourceTable::Property> { { "path", std::string("MODELS\\Cube.gar") },
                { "arc-path", arcPath } };
        };
        builder.resources()
            .add("cube", "mesh3d", "file-gar", mesh("/models/cube.r3m"))
            .add("cube.png", "image", "file-iar", { { "path", std::string("img\\tex.iar") }, { "arc-index", 0 } })
            .add("sound", "audio", "file-wav", { { "path", std::string("models\\cube.gar") } })
            .add("ext", "mesh3d", "file-gar", mesh("/ext"))
            .add("broken", "mesh3d", "file-gar", mesh("/models/broken.r3m"))
            .add("untextured", "mesh3d", "file-gar", mesh("/models/untextured.r3m"))
            .add("noarc", "mesh3d", "file-gar", { { "path", std::string("models\\cube.gar") } });
        // The command tests pass a builder callback to write their own code; otherwise the code is
        // only an end marker.
        if (code)
            code(builder);
        else
            builder.code().end();
        std::vector<uint8_t> bytes = builder.bytes();
        writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));
        EXPECT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));
        // Run before the type is made, so this scene starts without images cached by an earlier
        // one.
        clearImageResourceCache();
        // Created only after the scenario has been read, because the type keeps pointers to the
        // reader and the cameras.
        type = std::make_shared<Mesh3DLayerType>(&reader, &cameras);
        root->setRect({ 0, 0, 800, 600 });
        root->setVisible(true);
    }

    // create() returns the base layer type; this type makes Mesh3DLayer objects, so the static
    // cast holds.
    std::shared_ptr<Mesh3DLayer> newLayer() { return std::static_pointer_cast<Mesh3DLayer>(type->create()); }

    // A visible layer showing the cube at the middle of the screen, turned so three faces show.
    std::shared_ptr<Mesh3DLayer> cubeLayer()
    {
        auto layer = newLayer();
        // Values stay pending until update() below; RX -25 and RY 35 turn the cube so three faces
        // show.
        const std::pair<int, double> values[] = { { M::MeshSrc, kCube }, { LayerAttr::Visible, 1 }, { M::X, 400 },
            { M::Y, 300 }, { M::RX, -25 }, { M::RY, 35 } };
        for (auto [id, value] : values)
            layer->setValue(id, value);
        layer->update();
        return layer;
    }

    // Paints the tree under root (the layers added to it) into a new 800 x 600 frame.
    std::shared_ptr<Image> render()
    {
        std::shared_ptr<Image> frame = ruvo::test::makeImage(ruvo::test::Format::Argb, 800, 600);
        ruvo::test::fill(*frame, kBackground);
        ruvo::screen2d::Canvas canvas(frame);
        root->paintTree(canvas);
        // Ends the canvas frame before the image is handed back for inspection.
        canvas.endFrame();
        return frame;
    }
};

// The bounding box of the pixels that differ from the background, and how many there are.
struct Coverage {
    int count { 0 };
    // Minimums start high and maximums at -1, so the first drawn pixel sets both; an empty frame
    // leaves count 0 with min above max.
    int minX { 1 << 30 }, minY { 1 << 30 }, maxX { -1 }, maxY { -1 };
};

Coverage coverage(const Image& frame)
{
    Coverage c;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (ruvo::test::pixel(frame, x, y) == kBackground)
                continue;
            ++c.count;
            c.minX = std::min(c.minX, x);
            c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y);
            c.maxY = std::max(c.maxY, y);
        }
    }
    return c;
}

void savePng(const Image& frame, const std::string& name)
{
    // Writes only when the variable is set and non-empty, so by default no file is written.
    const char* folder = std::getenv("TYR5_TEST_DATA");
    if (folder && *folder)
        writePng(std::string(folder) + "/" + name, frame.width(), frame.height(), ruvo::test::pixels(frame));
}

bool contains(const Rect& outer, const Coverage& c)
{
    // The rectangle is half-open: with x 0 and width 800, maxX may be at most 799. An empty
    // Coverage passes, because its min values are large and its max values are -1.
    return c.minX >= outer.x && c.minY >= outer.y && c.maxX < outer.x + outer.width && c.maxY < outer.y + outer.height;
}

}

TEST(Mesh3DLayer, ReadsBackWhatItKeeps)
{
    MeshScene scene;
    auto layer = scene.newLayer();
    struct Case {
        int id;
        double set;
        double expected;
    };
    // Each row is an attribute id, the value given and the value read after update(): X 10.7
    // becomes 10 while Y -2.5 becomes -3, so it rounds down, but AutoZMin -3.7 becomes -3, toward
    // zero. Opacity 0.5 reads back as 128/255, Visible 2 as 1, and ids 20, 30 and 73 read 0.
    const Case cases[] = {
        { LayerAttr::Image, 7, -1 },
        { LayerAttr::X, 10.7, 10 },
        { LayerAttr::Y, -2.5, -3 },
        { LayerAttr::Z, 4, 4 },
        { LayerAttr::Visible, 2, 1 },
        { LayerAttr::MouseEnabled, 1, 1 },
        { LayerAttr::BlendMode, 2.7, 2 },
        { LayerAttr::Opacity, 0.5, 128 / 255.0 },
        { LayerAttr::SX, 3, 1 },
        { LayerAttr::SOX, 3, 0 },
        { LayerAttr::HitImage, 3, -1 },
        { 20, 5, 0 },
        { M::Interpolation, 1.9, 1 },
        { 30, 5, 0 },
        { M::CameraId, 3.5, 3 },
        { M::X, 12.25, 12.25 },
        { M::SZ, 2, 2 },
        { M::ORZ, -45, -45 },
        { M::AutoOrient, 2.9, 2 },
        { M::AutoZEnabled, 1, 1 },
        { M::AutoZMin, -3.7, -3 },
        { M::AutoZMax, 99.9, 99 },
        { M::DepthTestEnabled, 0.5, 0 },
        { M::MeshSrc, kSound, -1 }, // not a model: the source stays
        { 73, 5, 0 },
    };
    // All values are set before one update(), so each is still pending when the first read
    // happens.
    for (const Case& c : cases)
        layer->setValue(c.id, c.set);
    EXPECT_EQ(layer->getValue(LayerAttr::Image), 7); // pending values read back as given
    layer->update();
    // After update() the pending values are replaced by what the layer keeps.
    for (const Case& c : cases)
        EXPECT_EQ(layer->getValue(c.id), c.expected) << c.id;

    // A layer never given values shows its defaults.
    auto fresh = scene.newLayer();
    EXPECT_EQ(fresh->getValue(LayerAttr::MouseEnabled), 0);
    EXPECT_EQ(fresh->getValue(LayerAttr::MouseTransparent), 1);
    EXPECT_EQ(fresh->getValue(LayerAttr::Opacity), 1);
    EXPECT_EQ(fresh->getValue(M::SY), 1);
    EXPECT_EQ(fresh->getValue(M::AutoZMax), 0x3FFFFFFF);
    EXPECT_EQ(fresh->getValue(M::DepthTestEnabled), 1);
    EXPECT_EQ(fresh->getValue(M::MeshSrc), -1);
    EXPECT_STREQ(fresh->getTypeName(), "Mesh3DLayer");
}

TEST(Mesh3DLayer, Descriptors)
{
    MeshScene scene;
    auto layer = scene.newLayer();
    // Attribute ids run from 0 to 72 with gaps; each pair is an id and its descriptor name.
    const std::pair<int, const char*> named[] = { { 0, "IMAGE" }, { 10, "OPACITY" }, { 17, "HITIMAGE" },
        { 29, "INTERPOLATION" }, { 45, "CAMERA_ID" }, { 46, "X" }, { 58, "SX" }, { 66, "ORZ" }, { 71, "DEPTH_TEST_ENABLED" },
        { 72, "MESH_SRC" } };
    for (auto [id, name] : named) {
        ASSERT_NE(layer->getAttributeDescriptor(id), nullptr) << id;
        EXPECT_STREQ(layer->getAttributeDescriptor(id)->name, name);
    }
    // Gaps in the numbering and ids outside 0..72 have no descriptor.
    for (int id : { -1, 18, 23, 28, 30, 44, 73 })
        EXPECT_EQ(layer->getAttributeDescriptor(id), nullptr) << id;
    EXPECT_EQ(layer->getAttributeDescriptor(72)->resource, 4);
    EXPECT_EQ(layer->getAttributeDescriptor(61)->scale, 10);
    EXPECT_EQ(layer->getAttributeDescriptor(46)->scale, 2048);
}

TEST(Mesh3DLayer, ModelSources)
{
    MeshScene scene;
    auto layer = scene.newLayer();
    // With no model loaded the layer's rectangle is empty.
    EXPECT_TRUE(layer->getRect().isEmpty()); // no model yet

    layer->setValue(M::MeshSrc, kCube);
    layer->update();
    auto model = layer->getModel();
    ASSERT_NE(model, nullptr);
    // Model units became 100 pixels with y up: the cube spans -100..100 on each axis.
    EXPECT_EQ(layer->getModelBounds().minX, -100);
    EXPECT_EQ(layer->getModelBounds().maxY, 100);
    EXPECT_FALSE(layer->getRect().isEmpty());

    // 0.5 is dropped, so this names source kCube again and the loaded model object is kept.
    layer->setValue(M::MeshSrc, double(kCube) + 0.5); // same source: not loaded again
    layer->update();
    EXPECT_EQ(layer->getModel(), model);

    // The sound, the truncated cube, the entry with no arc-path, 99 (past the resource table) and
    // -1 are each refused, leaving both the model and MESH_SRC as they were.
    for (int32_t source : { int32_t(kSound), int32_t(kBroken), int32_t(kNoArcPath), 99, -1 }) {
        SCOPED_TRACE(source);
        layer->setValue(M::MeshSrc, source);
        layer->update();
        EXPECT_EQ(layer->getModel(), model);
        EXPECT_EQ(layer->getValue(M::MeshSrc), kCube);
    }

    // The external entry yields a new model object with the same bounds as the cube.
    layer->setValue(M::MeshSrc, kExternalCube);
    layer->update();
    EXPECT_NE(layer->getModel(), model);
    EXPECT_EQ(layer->getValue(M::MeshSrc), kExternalCube);
    EXPECT_EQ(layer->getModelBounds().maxX, 100);
}

TEST(Mesh3DLayer, RendersTheTexturedCube)
{
    MeshScene scene;
    auto layer = scene.cubeLayer();
    scene.root->addChild(layer.get());
    std::shared_ptr<Image> frame = scene.render();
    savePng(*frame, "mesh3d-cube.png");

    Coverage c = coverage(*frame);
    Rect rect = layer->getRect();
    // The cube of 200 model pixels around (400, 300), seen turned: about 250 x 250 pixels.
    EXPECT_GT(c.count, 40000);
    EXPECT_LT(c.count, 90000);
    // Every drawn pixel lies inside the rectangle the layer reports.
    EXPECT_TRUE(contains(rect, c)) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    EXPECT_NEAR((c.minX + c.maxX) / 2.0, 400, 40);
    EXPECT_NEAR((c.minY + c.maxY) / 2.0, 300, 40);
    // Only texture colours (nearest filtering): the quadrant colours and the border appear.
    int quadrants[4] = {};
    // Any blended or filtered colour fails the assertion at once.
    for (uint32_t p : ruvo::test::pixels(*frame)) {
        if (p == kBackground)
            continue;
        ASSERT_TRUE(p == 0xFFE04040u || p == 0xFF40C040u || p == 0xFF4060E0u || p == 0xFFE0C040u || p == 0xFFFFFFFFu)
            << std::hex << p;
        quadrants[0] += p == 0xFFE04040u;
        quadrants[1] += p == 0xFF40C040u;
        quadrants[2] += p == 0xFF4060E0u;
        quadrants[3] += p == 0xFFE0C040u;
    }
    for (int q : quadrants)
        EXPECT_GT(q, 5000);

    // Opacity 0 draws nothing and keeps the rectangle.
    layer->setValue(LayerAttr::Opacity, 0);
    layer->update();
    // Opacity 0 leaves the rectangle unchanged, even though nothing is drawn.
    EXPECT_EQ(layer->getRect(), rect);
    EXPECT_EQ(coverage(*scene.render()).count, 0);
    // Detached before the end of the test, when layer, declared after scene, is destroyed.
    scene.root->removeChild(layer.get());
}

TEST(Mesh3DLayer, UntexturedOrEmptyModelsDrawNothing)
{
    MeshScene scene;
    // Visible but with no model source at all.
    auto empty = scene.newLayer();
    empty->setValue(LayerAttr::Visible, 1);
    empty->update();
    auto untextured = scene.cubeLayer();
    // The untextured model names "none.png", which is no resource of the scenario; it still loads
    // but draws nothing.
    untextured->setValue(M::MeshSrc, kUntextured);
    untextured->update();
    ASSERT_NE(untextured->getModel(), nullptr);
    scene.root->addChild(empty.get());
    scene.root->addChild(untextured.get());
    EXPECT_EQ(coverage(*scene.render()).count, 0);
    scene.root->removeAllChildren();
}

TEST(Mesh3DLayer, FollowsItsCamera)
{
    MeshScene scene;
    auto layer = scene.cubeLayer();
    Rect before = layer->getRect();

    // Moving camera 0 to the right moves the rectangle to the left, with no update of the layer.
    Camera3DUpdate move;
    move.eyeX.set(500);
    move.targetX.set(500);
    scene.cameras.updateCamera(0, move);
    // Read without calling update(): the layer follows the camera at once.
    Rect after = layer->getRect();
    EXPECT_NEAR(after.x, before.x - 100, 10); // the near faces move a little more than the plane z = 0
    EXPECT_EQ(after.y, before.y);

    // A camera id without a camera: the identity, so the layer matrix is the 3D placement alone.
    layer->setValue(M::CameraId, 7);
    layer->update();
    // Identity, then rotation about Y, then about X, then the translation to (400, 300, 0), using
    // the same constant factor on the angles as the layer; the comparison is exact.
    Matrix4 expected;
    expected.setIdentity();
    expected.setProduct(expected, Matrix4 {}.setRotationY(35 * std::bit_cast<float>(0x3C8EFA35u)));
    expected.setProduct(expected, Matrix4 {}.setRotationX(-25 * std::bit_cast<float>(0x3C8EFA35u)));
    expected.setProduct(expected, Matrix4 {}.setTranslation(400, 300, 0));
    EXPECT_EQ(layer->getLayerMatrix(), expected);
    // A camera made later for that id is followed at once.
    scene.cameras.createCamera(7, 0, 0, 800, 600);
    EXPECT_NE(layer->getLayerMatrix(), expected);
    // Matches the rectangle under camera 0 before it moved, so the new camera starts in camera 0's
    // first state.
    EXPECT_EQ(layer->getRect(), before);

    // The old camera no longer moves the layer.
    move.eyeX.set(100);
    scene.cameras.updateCamera(0, move);
    EXPECT_EQ(layer->getRect(), before);
}

TEST(Mesh3DLayer, RotationsScalesAndAutoOrient)
{
    MeshScene scene;
    // The same angle factor as used in FollowsItsCamera.
    const float k = std::bit_cast<float>(0x3C8EFA35u);
    auto layer = scene.newLayer();
    // Camera 9 does not exist, and X, Y and Z stay 0, so the layer matrix is the rotation about X
    // alone.
    layer->setValue(M::CameraId, 9); // no camera: the layer matrix is the placement alone
    layer->setValue(M::RX, 90);
    for (int id : { M::SX, M::SY, M::SZ })
        layer->setValue(id, 1);
    layer->update();
    EXPECT_EQ(layer->getLayerMatrix(), Matrix4 {}.setRotationX(90 * k));

    // Without a camera AUTO_ORIENT changes nothing.
    layer->setValue(M::AutoOrient, 1);
    layer->update();
    EXPECT_EQ(layer->getLayerMatrix(), Matrix4 {}.setRotationX(90 * k));

    // Facing the camera: the layer's rotation undoes the camera's view rotation, whatever the camera does.
    Camera3DUpdate turn;
    turn.rz.set(30);
    turn.ry.set(20);
    scene.cameras.updateCamera(0, turn);
    // A new layer uses camera 0, which is turned about Z and Y above.
    auto facing = scene.newLayer();
    facing->setValue(M::AutoOrient, 1);
    facing->update();
    auto camera = scene.cameras.findCamera(0);
    // ASSERT, because the product below needs a real inverse.
    std::optional<Matrix4> inverse = ruvo::gl::invertMatrix(camera->viewProjectionViewportMatrix);
    ASSERT_TRUE(inverse);
    Matrix4 rotation;
    // Removing the camera's view-projection-viewport matrix from the layer matrix and applying the
    // view matrix leaves, in the upper-left 3 x 3, the layer's rotation combined with the view
    // rotation; identity there means one undoes the other, up to float round-off of 1e-4.
    rotation.setProduct(facing->getLayerMatrix(), *inverse);
    rotation.setProduct(rotation, camera->viewMatrix);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rotation(r, c), r == c ? 1 : 0, 1e-4) << r << c;
}

TEST(Mesh3DLayer, DepthTestedLayersShareOneClearedBuffer)
{
    MeshScene scene;
    auto nearCube = scene.cubeLayer();
    auto farCube = scene.cubeLayer();
    nearCube->setValue(M::Z, -150); // towards the camera
    nearCube->setValue(LayerAttr::Z, 2); // the higher z-order is painted first
    nearCube->update();
    farCube->setValue(M::Z, 150);
    // Shifted 50 pixels so the far cube shows beside the near one as well as behind it.
    farCube->setValue(M::X, 450);
    farCube->setValue(LayerAttr::Z, 1); // painted after the near cube
    farCube->update();
    scene.root->addChild(nearCube.get());
    scene.root->addChild(farCube.get());

    // Renders the near cube alone, then puts the far cube back for the combined render.
    std::shared_ptr<Image> alone = [&] {
        scene.root->removeChild(farCube.get());
        auto frame = scene.render();
        scene.root->addChild(farCube.get());
        return frame;
    }();
    std::shared_ptr<Image> both = scene.render();
    savePng(*both, "mesh3d-two-cubes.png");
    // Where the near cube was drawn it stays in front: the far one, painted later, is hidden there.
    int kept = 0, lost = 0;
    // For each pixel the near cube drew alone, counts whether the combined frame kept it or lost
    // it.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            uint32_t p = ruvo::test::pixel(*alone, x, y);
            if (p == kBackground)
                continue;
            (ruvo::test::pixel(*both, x, y) == p ? kept : lost)++;
        }
    EXPECT_GT(kept, 30000);
    // Fewer than one lost pixel in fifty kept: for example, 50000 kept allows at most 999 lost.
    EXPECT_LT(lost, kept / 50);

    // Without depth test the later layer draws over the nearer one.
    farCube->setValue(M::DepthTestEnabled, 0);
    farCube->update();
    std::shared_ptr<Image> over = scene.render();
    int covered = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            covered += ruvo::test::pixel(*alone, x, y) != kBackground && ruvo::test::pixel(*over, x, y) != ruvo::test::pixel(*alone, x, y);
    EXPECT_GT(covered, 5000);
    scene.root->removeAllChildren();
}

TEST(Mesh3DLayer, SavedRecordRestoresTheLayer)
{
    MeshScene scene;
    auto layer = scene.cubeLayer();
    layer->setValue(LayerAttr::Opacity, 0.5);
    layer->setValue(M::CameraId, 4);
    layer->setValue(M::SZ, 3);
    layer->setValue(M::AutoZMin, 12);
    layer->update();
    ruvo::io::ByteArrayOutputStream out;
    layer->save(out);
    std::string record(reinterpret_cast<const char*>(out.data()), out.length());
    // An 8-byte header followed by 8 bytes for each of the 73 attribute ids 0..72, which the loop
    // below compares.
    ASSERT_EQ(record.size(), 8u + 8u * 73u);
    EXPECT_EQ(record.substr(0, 4), "M3DL");

    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    // createFromStream returns the base type, so the cast also checks the kind of layer.
    auto loaded = std::dynamic_pointer_cast<Mesh3DLayer>(scene.type->createFromStream(in));
    ASSERT_NE(loaded, nullptr);
    for (int id = 0; id < 73; ++id)
        EXPECT_EQ(loaded->getValue(id), layer->getValue(id)) << id;
    // The model is loaded again from MESH_SRC through the reader.
    EXPECT_NE(loaded->getModel(), nullptr);
    EXPECT_EQ(loaded->getCameraId(), 4);
    EXPECT_EQ(loaded->getLayerMatrix(), layer->getLayerMatrix());

    std::string wrongTag = record, wrongVersion = record;
    // Byte 0 lies in the "M3DL" tag and byte 4 in the version, so each copy breaks one of them.
    wrongTag[0] = 'X';
    wrongVersion[4] = 1;
    for (const std::string* bad : { &wrongTag, &wrongVersion }) {
        ruvo::io::MemoryInputStream badIn(bad->data(), bad->data() + bad->size());
        // A wrong tag or version is refused with nullptr rather than an exception.
        EXPECT_EQ(scene.type->createFromStream(badIn), nullptr);
    }
    // Cutting at 3 ends inside the tag, at 7 inside the header, and at size - 1 inside the last
    // value; each throws IOFormatException instead of returning a partial layer.
    for (size_t cut : { size_t(3), size_t(7), record.size() - 1 }) {
        ruvo::io::MemoryInputStream shortIn(record.data(), record.data() + cut);
        EXPECT_THROW(scene.type->createFromStream(shortIn), ruvo::io::IOFormatException) << cut;
    }
}

namespace {

// Runs the commands of the scene's code one after another through the executor.
void runCommands(MeshScene& scene, Mesh3DLayerCmdExecutor& executor)
{
    CodeReader reader(nullptr, nullptr, scene.reader);
    // Stops at the first unit that is not the command marker, such as the end written by c.end().
    while (!reader.atEnd() && reader.peekUnit() == 0x1B) {
        // Skips the marker; the 16-bit command code follows it.
        reader.advanceUnit();
        uint16_t code = 0;
        ASSERT_TRUE(reader.readUInt16(code));
        executor.execute(code, &reader, nullptr);
    }
}

}

TEST(Mesh3DLayerCommands, CreateModifyAndReplace)
{
    MeshScene scene([](tyr::test::ScenarioBuilder& b) {
        Op c(b.code());
        // Parameter 0 is the layer id; ids from 16 up carry an attribute id plus 16, so 16 + 72
        // sets MESH_SRC, 16 + 46 X and 16 + 10 OPACITY.
        c.command(0x194, { Op::intValue(0, 5) });
        // Without parameter 0 this command creates no layer.
        c.command(0x194, { Op::intValue(16 + 72, kCube), Op::intValue(16 + 4, 1) }); // no id: nothing
        // Parameter 1 names parent 77, which has no layer.
        c.command(0x194, { Op::intValue(0, 6), Op::intValue(1, 77), Op::doubleValue(16 + 72, kCube),
                             Op::doubleValue(16 + 46, 400), Op::intValue(2, 3), Op::intValue(89, 1) });
        // Opacity 0.25 is kept as 64, that is 0.25 * 255 = 63.75 rounded.
        c.command(0x195, { Op::intValue(0, 5), Op::doubleValue(16 + 72, kExternalCube), Op::doubleValue(16 + 10, 0.25) });
        c.command(0x195, { Op::intValue(0, 6), Op::intValue(1, -3) });
        // Layer 9 is not a Mesh3DLayer, so nothing of it is checked.
        c.command(0x195, { Op::intValue(0, 9), Op::doubleValue(16 + 72, kCube) }); // another kind of layer
        c.end();
    });
    LayerManager layers;
    layers.addLayerType(scene.type);
    // Global layer -3 wraps root, so layers placed under it are painted into the scene's frame.
    layers.addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(scene.root.get()));
    struct Listener : ManagedLayerDeleteListener {
        std::vector<int32_t> deleted;
        void layerDeleted(int32_t id, ManagedLayer&) override { deleted.push_back(id); }
    } listener;
    layers.addDeleteListener(&listener);
    // An older layer under id 6 is replaced and its listeners told; id 9 holds a layer of another type.
    auto old = scene.newLayer();
    // Replaced by the second 0x194 command, which must notify the delete listener.
    layers.addLayer(6, old);
    layers.addLayer(9, std::make_shared<ManagedGlobalLayer>(nullptr));

    Mesh3DLayerCmdExecutor executor(layers);
    // Index 0 maps to 0x194 and index 1 to 0x195; index 2 yields 0.
    EXPECT_EQ(executor.commandCode(0), 0x194);
    EXPECT_EQ(executor.commandCode(1), 0x195);
    EXPECT_EQ(executor.commandCode(2), 0);
    runCommands(scene, executor);

    auto five = std::dynamic_pointer_cast<Mesh3DLayer>(layers.findLayer(5));
    ASSERT_NE(five, nullptr);
    // Layer 5 got no z-order parameter, yet reads -5.
    EXPECT_EQ(five->getZOrder(), -5);
    EXPECT_TRUE(five->isVisible());
    EXPECT_EQ(five->getParent(), scene.root.get()); // the graph area by default
    EXPECT_EQ(five->getCameraId(), 0);
    EXPECT_EQ(five->getMeshSource(), kExternalCube); // switched by 0x195
    EXPECT_EQ(five->getOpacity(), 64);

    auto six = std::dynamic_pointer_cast<Mesh3DLayer>(layers.findLayer(6));
    ASSERT_NE(six, nullptr);
    EXPECT_NE(six, old);
    // Only the replaced layer was reported deleted, exactly once.
    EXPECT_EQ(listener.deleted, std::vector<int32_t> { 6 });
    EXPECT_EQ(six->getMeshSource(), kCube);
    EXPECT_EQ(six->getValue(M::X), 400);
    EXPECT_EQ(six->getParent(), scene.root.get()); // parent 77 had no layer; 0x195 moved it under -3
    // Layer 9 is of another type, and the command without an id created nothing.
    EXPECT_EQ(layers.findLayersByType("Mesh3DLayer"), (std::vector<int32_t> { 5, 6 }));
    layers.removeLayers();
}
