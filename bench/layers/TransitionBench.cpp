#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/ColorLayer.h"
#include "layers/motion/ImageEffector.h"
#include "raster3d/Canvas.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace ruvo;

constexpr int Width = 800;
constexpr int Height = 600;

}

// Screen transitions at 800 x 600. The time-driven effects step every 4 ms; a cross-fade, a push
// and the rule image repaint the whole screen on every frame, so one frame's drawing must stay far
// below the 4 ms period and near a constant-opacity OVER of the screen (about 0.4 ms with a tuned
// compositing library on the reference machine). The two captures that start a transition must
// fit in one 60 Hz frame (16.7 ms).

namespace {

// A target of the screen's size with two full-screen colour layers, one opaque and one at half
// opacity, set up for a transition from one picture to the other.
struct TransitionScene {
    std::unique_ptr<tyr::ImageEffector> effector = std::make_unique<tyr::ImageEffector>(Width, Height);
    imagecompo::ComponentPtr<imagecompo::Component> target = imagecompo::makeComponent<imagecompo::Component>();
    std::vector<std::shared_ptr<tyr::ColorLayer>> layers;
    std::shared_ptr<image::Image> canvasImage = image::createImageBRGB(Width, Height, 4);
    std::unique_ptr<screen2d::Canvas> canvas = std::make_unique<screen2d::Canvas>(canvasImage);

    TransitionScene()
    {
        target->setVisible(true);
        target->setRect({ 0, 0, Width, Height });
        for (int i = 0; i < 2; ++i) {
            auto layer = tyr::makeComponentLayer<tyr::ColorLayer>();
            target->addChild(layer.get());
            layer->set(tyr::LayerAttr::Visible, 1);
            layer->set(tyr::LayerAttr::Opacity, i == 0 ? 1.0 : 0.5);
            layer->set(tyr::ColorLayer::Width, Width);
            layer->set(tyr::ColorLayer::Height, Height);
            layer->set(tyr::ColorLayer::Red, 40 + 100 * i);
            layer->set(tyr::ColorLayer::Blue, 200 - 100 * i);
            layer->apply();
            layers.push_back(layer);
        }
    }
    ~TransitionScene() { effector->finish(); }

    void captureBoth()
    {
        effector->attach(target.get());
        effector->capture(tyr::ImageEffector::CaptureFrom);
        effector->showFromPicture();
        effector->freeze();
        layers[1]->set(tyr::LayerAttr::Opacity, 0.25);
        layers[1]->apply();
        effector->capture(tyr::ImageEffector::CaptureTo);
    }
    // Starts the effect (one second long) and runs its timer to the middle.
    void startHalfWay(int32_t effect, const std::shared_ptr<image::Image>& rule)
    {
        captureBoth();
        if (rule)
            effector->setRulePicture(rule, 64);
        effector->start(effect, 1000);
        for (int i = 0; i < 1000 / 8; ++i)
            effector->run();
    }
};

// One frame of a direct-drawn effect: the timer step, then the repaint of the whole target. The
// effect restarts (untimed) whenever it has run out.
void transitionFrame(benchmark::State& state, int32_t effect, std::shared_ptr<image::Image> rule = nullptr)
{
    TransitionScene scene;
    scene.startHalfWay(effect, rule);
    for (auto _ : state) {
        if (!scene.effector->isRunning()) {
            state.PauseTiming();
            scene.startHalfWay(effect, rule);
            state.ResumeTiming();
        }
        scene.effector->run();
        scene.effector->paintEffect(scene.canvasImage.get());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_TransitionCrossFadeFrame(benchmark::State& state) { transitionFrame(state, 4); }
BENCHMARK(BM_TransitionCrossFadeFrame)->Unit(benchmark::kMillisecond);

void BM_TransitionPushFrame(benchmark::State& state) { transitionFrame(state, 29); }
BENCHMARK(BM_TransitionPushFrame)->Unit(benchmark::kMillisecond);

void BM_TransitionRuleImageFrame(benchmark::State& state)
{
    std::shared_ptr<image::Image> rule = image::createImageBS(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            *rule->pixelAddress(x, y) = uint8_t((x + y) * 255 / (Width + Height));
    transitionFrame(state, 300, rule);
}
BENCHMARK(BM_TransitionRuleImageFrame)->Unit(benchmark::kMillisecond);

// The two captures that start a transition.
void BM_TransitionCaptures(benchmark::State& state)
{
    TransitionScene scene;
    scene.effector->attach(scene.target.get());
    for (auto _ : state) {
        scene.effector->capture(tyr::ImageEffector::CaptureFrom);
        scene.effector->capture(tyr::ImageEffector::CaptureTo);
    }
}
BENCHMARK(BM_TransitionCaptures)->Unit(benchmark::kMillisecond);

}
