// Costs of the layer core on paths that run every frame or at every save point: a batch of attribute
// writes on many layers, one frame of keyframe animations on as many layers, a camera change re-placing every 3D layer,
// and the layer manager's record of a screen full of layers.
#include "core/ByteArrayOutputStream.h"
#include "core/OutputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerManager.h"
#include "core/AnimationTaskManager.h"
#include "core/TimerTask.h"
#include "layers/motion/Camera3DManager.h"
#include "layers/motion/DynamicLayerController.h"
#include "scenario/VyrReader.h"
#include "ui/ComponentHandle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tyr;
namespace A = tyr::LayerAttr;

namespace {

class BenchLayer final : public ImageLayerBase {
public:
    using ImageLayerBase::ImageLayerBase;
    const char* getTypeName() const override { return "BenchLayer"; }
    void save(ruvo::io::OutputStream& stream) override
    {
        stream.write("BnchL", 4);
        ruvo::io::writeUInt32(stream, 0);
        saveValues(stream, A::ImageLayerCount);
    }
};

// layerCount layers of 64 x 48 pixels under an 800 x 600 root, registered with a layer manager.
struct Screen {
    Camera3DManager cameras { 800, 600 };
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> root = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    LayerManager manager;
    std::vector<std::shared_ptr<BenchLayer>> layers;

    Screen(int layerCount, int transformKind)
    {
        root->setVisible(true);
        root->setRect({ 0, 0, 800, 600 });
        std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBRGB(64, 48);
        ruvo::image::setRect(image.get(), 0, 0, 64, 48, 0xFF336699);
        for (int i = 0; i < layerCount; ++i) {
            auto layer = makeComponentLayer<BenchLayer>(nullptr, &cameras);
            layer->setSourceImage(image);
            layer->setValue(A::Visible, 1);
            layer->setValue(A::TForm, transformKind);
            layer->setValue(A::X3D, (i % 20) * 40);
            layer->setValue(A::Y3D, (i / 20) * 30);
            layer->applyValues();
            root->addChild(layer.get());
            manager.addLayer(i, layer);
            layers.push_back(layer);
        }
    }
};

void BM_AttributeBatchOnEveryLayer(benchmark::State& state)
{
    Screen screen(int(state.range(0)), 0);
    double step = 0;
    for (auto _ : state) {
        step += 1;
        for (auto& layer : screen.layers) {
            layer->setValue(A::X, step);
            layer->setValue(A::Opacity, 0.5);
            layer->setValue(A::Angle, step);
            layer->setValue(A::SX, 1 + step / 1000);
            layer->applyValues();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AttributeBatchOnEveryLayer)->Arg(200);

// One 60 Hz animation frame with a running keyframe task (X, linear) on each of n layers: the
// stepping, the attribute writes and one apply per layer, without the repaint.
void BM_KeyframeTasksOneFrame(benchmark::State& state)
{
    Screen screen(int(state.range(0)), 0);
    VyrReader reader;
    DynamicLayerController controller(screen.manager, reader);
    for (int i = 0; i < int(state.range(0)); ++i) {
        DynamicLayerAnimation animation;
        animation.layerId = i;
        animation.params.property = A::X;
        animation.params.keyValues = { 0, 1000000 };
        animation.params.duration = int64_t(1000) * 1000000000;
        controller.addAnimation(i, animation);
        controller.restartAnimation(i);
    }
    int64_t t = int64_t(ruvo::core::getTimerPassTimeNs());
    for (auto _ : state) {
        t += int64_t(ruvo::core::TimerTask::FramePeriodNs);
        controller.animationManager().stepTasks(t, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyframeTasksOneFrame)->Arg(200);

void BM_CameraChangeReplacesEvery3DLayer(benchmark::State& state)
{
    Screen screen(int(state.range(0)), 2);
    Camera3DUpdate update;
    float eyeZ = screen.cameras.findCamera(0)->eyeZ;
    for (auto _ : state) {
        eyeZ -= 1;
        update.eyeZ.set(eyeZ);
        screen.cameras.updateCamera(0, update);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CameraChangeReplacesEvery3DLayer)->Arg(200);

void BM_LayerManagerRecord(benchmark::State& state)
{
    Screen screen(int(state.range(0)), 0);
    ruvo::io::ByteArrayOutputStream out;
    for (auto _ : state) {
        out.setLength(0);
        screen.manager.save(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.length()));
}
BENCHMARK(BM_LayerManagerRecord)->Arg(100);

}
