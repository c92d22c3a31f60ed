/*
 * Checks the camera layer, which holds no picture: its attributes read and write a Camera3D kept
 * by a Camera3DManager, picked by the layer's CameraId. The tests cover the 0xc4 and 0xc5
 * commands, how pending values and one apply() reach the camera and its listeners, and the saved
 * record, which brings back only the camera id. They also cover an EYE_Z animation that changes
 * the on-screen size of an image layer placed in 3D, and the init steps that register the type and
 * commands. Camera 0 is used without createCamera; the others are created explicitly.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/AnimationTask.h"
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerCoreSteps.h"
#include "layers/LayerManager.h"
#include "layers/kinds/Camera3DLayer.h"
#include "layers/kinds/Camera3DLayerCmdExecutor.h"
#include "layers/kinds/Camera3DLayerSteps.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/motion/Camera3D.h"
#include "layers/motion/Camera3DManager.h"
#include "layers/motion/DynamicLayerController.h"
#include "raster3d/Canvas.h"
#include "scenario/Decoder.h"
#include "scenario/ImageResource.h"
#include "tests/layers/LayerCommandRunner.h"
#include "tests/layers/kinds/LayerTestScenario.h"
#include "tests/layers/motion/RecordingLayer.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/image/PngWriter.h"
#include "ui/Component.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
namespace C = CameraLayerAttr;

namespace {

// Operand tag for an attribute id; attribute tags start at 16.
constexpr uint8_t Tag(int id)
{
    return static_cast<uint8_t>(16 + id);
}

// Counts cameraChanged calls, so a test can see how many camera changes one apply() makes.
class CountingListener final : public Camera3DListener {
public:
    void cameraChanged() override { ++changes; }
    int changes { 0 };
};

std::vector<uint8_t> savedLayer(ManagedLayer& layer)
{
    ruvo::io::ByteArrayOutputStream out;
    layer.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

}

TEST(Camera3DLayer, CommandsDriveTheCameraOfTheirIdAndNeverCreateOne)
{
    // Camera 2 is created here; cameras 9 and 3, named by commands below, are not.
    Camera3DManager cameras(64, 48);
    cameras.createCamera(2, 0, 0, 64, 48);
    LayerManager layers;
    layers.addLayerType(std::make_shared<Camera3DLayerType>(cameras));
    auto recording = std::make_shared<RecordingLayer>();
    layers.addLayer(12, recording);
    Camera3DLayerCmdExecutor commands(cameras, layers);

    LayerCommandRunner run;
    // Creates layer 10 on camera 9, which does not exist; the next command for the same id leaves
    // camera 2 in effect.
    run.c.command(0xc4, { Op::intValue(0, 10), Op::doubleValue(Tag(C::CameraId), 9) });
    // Camera id 2.7 truncates to 2 and EyeZ -500 reaches camera 2; X is a common attribute,
    // accepted and ignored, and operand 99 changes nothing checked below.
    run.c.command(0xc4, { Op::intValue(0, 10), Op::doubleValue(Tag(C::CameraId), 2.7), Op::doubleValue(Tag(C::EyeZ), -500),
                            Op::doubleValue(Tag(LayerAttr::X), 4), Op::intValue(99, 1) });
    // 0xc5 changes the existing layer 10: ViewWidth -0.5 becomes width 0 and AutoOrientMode 2.9
    // becomes 2.
    run.c.command(0xc5, { Op::intValue(0, 10), Op::doubleValue(Tag(C::ViewWidth), -0.5),
                            Op::doubleValue(Tag(C::AutoOrientMode), 2.9) });
    // Camera 3 is never created: the layer keeps id 3, no camera is made, and EyeX reads 0.
    run.c.command(0xc4, { Op::intValue(0, 11), Op::doubleValue(Tag(C::CameraId), 3), Op::doubleValue(Tag(C::EyeX), 7) });
    run.c.command(0xc5, { Op::intValue(0, 12), Op::doubleValue(Tag(LayerAttr::X), 5) }); // not a camera layer
    run.c.command(0xc4, { Op::doubleValue(Tag(C::CameraId), 2) });                       // no id: nothing
    run.run({ &commands });

    auto* layer = dynamic_cast<Camera3DLayer*>(layers.findLayer(10).get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getCameraId(), 2);
    std::shared_ptr<Camera3D> camera = cameras.findCamera(2);
    EXPECT_EQ(camera->eyeZ, -500.0f);
    EXPECT_EQ(camera->width, 0);
    EXPECT_EQ(camera->autoOrientMode, 2);
    EXPECT_EQ(layer->getValue(C::EyeZ), -500);
    // Values never set come from the camera itself, here the 48 it was created with.
    EXPECT_EQ(layer->getValue(C::ViewHeight), 48);
    EXPECT_EQ(layer->getValue(LayerAttr::X), 0); // common attributes are accepted and ignored
    // C::Count has no attribute and reads 0.
    EXPECT_EQ(layer->getValue(C::Count), 0);

    auto* orphan = dynamic_cast<Camera3DLayer*>(layers.findLayer(11).get());
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(cameras.findCamera(3));
    EXPECT_EQ(orphan->getValue(C::CameraId), 3);
    EXPECT_EQ(orphan->getValue(C::EyeX), 0);
    // The recording layer at 12 saw no write and no apply from the 0xc5 aimed at it.
    EXPECT_TRUE(recording->writes.empty());
    EXPECT_EQ(recording->applies, 0);
    // Layers 10, 11 and 12: the second 0xc4 for id 10 did not add a layer.
    EXPECT_EQ(layers.countLocalLayers(), 3u);
}

TEST(Camera3DLayer, PendingValuesAreVisibleAndOneUpdateChangesTheCameraOnce)
{
    Camera3DManager cameras(64, 48);
    CountingListener listener;
    // The listener watches camera 0, which the layer uses while CameraId is 0.
    cameras.addListener(0, &listener);
    Camera3DLayer layer(cameras);
    const Camera3D& camera = *cameras.findCamera(0);
    // Before any set, getValue reads the camera's own values.
    EXPECT_EQ(layer.getValue(C::EyeX), camera.eyeX);
    EXPECT_EQ(layer.getValue(C::FovY), camera.fovY);
    EXPECT_EQ(layer.getValue(C::AutoOrientMode), 1);

    // The camera id alone changes no camera.
    layer.set(C::CameraId, 0.4);
    layer.apply();
    EXPECT_EQ(listener.changes, 0);

    layer.set(C::EyeX, 5.25);
    layer.set(C::TargetZ, 1e300);
    layer.set(C::ViewLeft, -1.9);
    // Pending values show through getValue, while the camera keeps its earlier eyeX of 32 until
    // apply().
    EXPECT_EQ(layer.getValue(C::EyeX), 5.25);
    EXPECT_EQ(cameras.findCamera(0)->eyeX, 32);
    layer.apply();
    // Three attributes changed in one apply() give one notification.
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(cameras.findCamera(0)->eyeX, 5.25f);
    // 1e300 is beyond float range, so the camera's float holds INFINITY; ViewLeft -1.9 truncates
    // toward zero to -1 on both camera and layer.
    EXPECT_EQ(cameras.findCamera(0)->targetZ, INFINITY);
    EXPECT_EQ(cameras.findCamera(0)->left, -1);
    EXPECT_EQ(layer.getValue(C::ViewLeft), -1);
    cameras.removeListener(0, &listener);

    const LayerAttributeDescriptor* eyeZ = layer.getAttributeDescriptor(C::EyeZ);
    ASSERT_NE(eyeZ, nullptr);
    EXPECT_STREQ(eyeZ->name, "EYE_Z");
    EXPECT_EQ(eyeZ->scale, 2048);
    EXPECT_TRUE(layer.getAttributeDescriptor(C::CameraId)->integer);
    EXPECT_STREQ(layer.getAttributeDescriptor(LayerAttr::Opacity)->name, "OPACITY");
    EXPECT_EQ(layer.getAttributeDescriptor(C::Count), nullptr);
}

TEST(Camera3DLayer, SavedLayerRestoresOnlyItsCameraId)
{
    Camera3DManager cameras(64, 48);
    cameras.createCamera(2, 0, 0, 64, 48);
    Camera3DLayerType type(cameras);
    Camera3DLayer layer(cameras);
    layer.set(C::CameraId, 2);
    layer.set(C::EyeZ, -300);
    layer.apply();
    std::vector<uint8_t> bytes = savedLayer(layer);
    // 4 tag bytes, 4 more header bytes and 25 values of 8 bytes: 208 bytes.
    ASSERT_EQ(bytes.size(), 4u + 4u + 25u * 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Camr");

    // The camera moves on after the save; loading the layer does not move it back.
    Camera3DUpdate move;
    move.eyeZ.set(-100);
    cameras.updateCamera(2, move);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    auto loaded = std::dynamic_pointer_cast<Camera3DLayer>(type.createFromStream(in));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getCameraId(), 2);
    // The loaded layer picks camera 2 again but reads the camera as it is now, eyeZ -100, not the
    // saved -300.
    EXPECT_EQ(cameras.findCamera(2)->eyeZ, -100.0f);
    EXPECT_EQ(loaded->getValue(C::EyeZ), -100);

    // Each call gets its own stream over its own copy of the bytes.
    auto read = [&](std::vector<uint8_t> data) {
        ruvo::io::MemoryInputStream stream(data.data(), data.data() + data.size());
        return type.createFromStream(stream);
    };
    std::vector<uint8_t> foreign = bytes;
    foreign[0] = 'X';
    // A changed first byte breaks the Camr tag and gives null, a changed byte 4 also gives null,
    // and one byte missing throws.
    EXPECT_EQ(read(foreign), nullptr);
    std::vector<uint8_t> version = bytes;
    version[4] = 1;
    EXPECT_EQ(read(version), nullptr);
    EXPECT_THROW(read(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)), ruvo::io::IOFormatException);
}

// A camera layer's EYE_Z animated toward the picture: a picture placed in 3D grows around the centre
// of the screen (saved as PNG files when TYR5_PICTURES names a folder).
TEST(Camera3DLayer, AnimatedEyeMovesA3DImageLayerOnScreen)
{
    ruvo::test::FakeClock::install();
    ruvo::core::GlobalTimerTaskManager::getInstance().process();
    // Clears images cached by earlier tests, so the picture is loaded for this scenario.
    clearImageResourceCache();
    LayerTestScenario scenario;
    Camera3DManager cameras(64, 48);
    LayerManager layers;
    // The image layer type is given the camera manager too, so the picture can follow camera 0.
    layers.addLayerType(std::make_shared<ImageLayerType>(&scenario.reader, &cameras));
    layers.addLayerType(std::make_shared<Camera3DLayerType>(cameras));
    auto area = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    area->setVisible(true);
    area->setRect({ 0, 0, 64, 48 });
    layers.addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(area.get()));
    DynamicLayerController controller(layers, scenario.reader);
    layers.addDeleteListener(&controller);

    auto picture = layers.createLayer("ImageLayer");
    auto* image = picture->getAnimationTarget();
    // Every common attribute takes its default for id 0 where one exists, before the picture is
    // placed at (28, 21) in 3D.
    for (int id = 0; id < LayerAttr::CommonCount; ++id) {
        LayerAttributeDefault d = getDefaultLayerAttribute(id, 0);
        if (d.present)
            image->set(id, d.value);
    }
    image->set(LayerAttr::Image, LayerTestScenario::Pic);
    image->set(LayerAttr::TForm, 2);
    image->set(LayerAttr::X3D, 28);
    image->set(LayerAttr::Y3D, 21);
    image->apply();
    ASSERT_TRUE(layers.addLayer(1, picture));
    // The picture goes under the global area at -3, the component extent() paints.
    layers.attachToLayer(picture->getComponent(), -3);
    auto cameraLayer = layers.createLayer("Camera3DLayer");
    ASSERT_TRUE(layers.addLayer(2, cameraLayer));

    // Paints the area over black, saves the result when asked, and returns the first and last
    // column on row 24 whose byte 0 or byte 2 exceeds 128, or -1, -1 when none does.
    auto extent = [&](const std::string& name) {
        std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
        ruvo::image::setRect(target.get(), 0, 0, 64, 48, 0xFF000000);
        ruvo::screen2d::Canvas canvas(target);
        area->paintTree(canvas);
        ruvo::test::savePictureIfAsked(*target, name);
        std::pair<int32_t, int32_t> columns { -1, -1 };
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t* p = target->pixelAddress(x, 24);
            if (p[0] > 128 || p[2] > 128) {
                if (columns.first < 0)
                    columns.first = x;
                columns.second = x;
            }
        }
        return columns;
    };
    // Before the animation the picture spans columns 28 to 35, eight pixels.
    EXPECT_EQ(extent("camera-eye-0"), std::make_pair(28, 35));

    double eyeZ = cameraLayer->getAnimationTarget()->get(C::EyeZ);
    DynamicLayerAnimation toward;
    toward.layerId = 2;
    toward.params.property = C::EyeZ;
    // One key value, half the current EyeZ, animated on camera layer 2.
    toward.params.keyValues = { eyeZ / 2 };
    // 300 * 1000000 is on the nanosecond scale of FakeClock::nowNs, so 300 ms.
    toward.params.duration = 300 * 1000000LL;
    controller.addAnimation(1, toward);
    controller.restartAnimation(1);
    for (int i = 0; i < 25; ++i) {
        // Each step moves the clock up to the next frame time, rounded up to whole milliseconds by
        // + 999999, then runs due tasks; step 9 saves a middle picture, and the run count below
        // shows 25 steps finish the run.
        ruvo::core::ClockTime due = controller.animationManager().getNextFrameTime();
        ruvo::core::ClockTime now = ruvo::test::FakeClock::nowNs();
        if (due > now)
            ruvo::test::FakeClock::advanceMs(static_cast<uint32_t>((due - now + 999999) / 1000000));
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        if (i == 9)
            extent("camera-eye-1");
    }
    EXPECT_EQ(controller.findAnimation(1)->getRunCount(), 1);
    // Camera 0, the one the camera layer uses by default, ends at exactly half the starting EyeZ.
    EXPECT_FLOAT_EQ(cameras.findCamera(0)->eyeZ, static_cast<float>(eyeZ / 2));
    // Twice as close: twice as wide, around the centre.
    EXPECT_EQ(extent("camera-eye-2"), std::make_pair(24, 39));
    // The controller is reset before the layer manager it was given.
    controller.reset();
    layers.reset();
}

TEST(Camera3DLayerSteps, TypeAndCommandsAreRegistered)
{
    // A minimal scenario with one record type and empty code, enough for the reader to accept it.
    ScenarioBuilder builder;
    uint32_t game = builder.type("Game", TypeNode::record({ { "a", TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(c.reader->readStream(stream));

    // The app, core layer and camera steps are added in this order and run once on the container.
    InitChain chain;
    contributeAppSteps(chain);
    contributeLayerCoreSteps(chain);
    contributeCamera3DLayerSteps(chain);
    ASSERT_TRUE(chain.run(c));
    ASSERT_TRUE(c.cameraLayerCmdExecutor);
    // Both camera commands route to the container's camera layer executor, and the manager can
    // create the type by name.
    EXPECT_EQ(c.decoder->executorFor(0xc4), c.cameraLayerCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0xc5), c.cameraLayerCmdExecutor.get());
    EXPECT_NE(dynamic_cast<Camera3DLayer*>(c.layerManager->createLayer("Camera3DLayer").get()), nullptr);
}
