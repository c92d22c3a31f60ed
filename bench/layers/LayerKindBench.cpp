// The adjustment and composite layers at 800 x 600, each measured as the work of one frame; a 60 Hz
// frame is 16.7 ms. BM_CompositeOfTwoChildrenThroughBlur8: one child moves, the two full-screen
// children are composed again (the whole screen is dirty), the composed picture goes through a
// radius-8 box blur and the screen is repainted. BM_AdjustmentLayerHslOverFullScreen: a repaint of a
// full-screen picture with an HSL adjustment layer over all of it.
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/AdjustmentLayer.h"
#include "layers/kinds/CompositeLayer.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageFilters.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/LayerFilters.h"
#include "raster3d/Canvas.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tyr;
namespace A = tyr::LayerAttr;

namespace {

// These sizes drive every picture, the screen target, the adjustment layer's extent and the item
// count: 800 * 600 = 480,000 pixels per frame.
constexpr int32_t Width = 800;
constexpr int32_t Height = 600;

// A full-screen picture with stripes of the given alpha.
std::shared_ptr<ruvo::image::Image> stripes(int seed, uint32_t alpha)
{
    std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBARGB(Width, Height, false);
    // Rows step by 20, giving 600 / 20 = 30 stripes; for seed 1, y 0 and alpha 0xFF, the pixel is
    // 0xFF000000 | 0x102030 = 0xFF102030, and each later stripe adds 0x010203 per row of y.
    for (int32_t y = 0; y < Height; y += 20)
        ruvo::image::setRect(image.get(), 0, y, Width, 20, alpha << 24 | (uint32_t(seed * 0x102030 + y * 0x010203) & 0xFFFFFF));
    return image;
}

// Root component covering the whole target, so each repaint paints the full 800 x 600 tree.
struct Screen {
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> root = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(Width, Height, 4);

    Screen()
    {
        root->setVisible(true);
        root->setRect({ 0, 0, Width, Height });
    }
    void repaint()
    {
        // Each repaint wraps the same target image in a fresh Canvas and paints the whole
        // component tree into it.
        ruvo::screen2d::Canvas canvas(target);
        root->paintTree(canvas);
    }
};

std::shared_ptr<ImageLayer> pictureLayer(std::shared_ptr<ruvo::image::Image> picture, int z)
{
    // Each attribute is staged with setValue, and applyValues is called once after all of them.
    auto layer = makeComponentLayer<ImageLayer>(nullptr, nullptr);
    layer->setSourceImage(std::move(picture));
    layer->setValue(A::Visible, 1);
    layer->setValue(A::Z, z);
    layer->applyValues();
    return layer;
}

void BM_CompositeOfTwoChildrenThroughBlur8(benchmark::State& state)
{
    Screen screen;
    auto group = makeComponentLayer<CompositeLayer>(nullptr, nullptr);
    group->setValue(A::Visible, 1);
    // The box blur goes into slot 0, so the parameter calls below address filter 0.
    group->addFilter("BOX_BLUR_FILTER", 0, 0, imagefilter::FilterSequence::FirstParameterIndex);
    imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(*group);
    sequence->setFilterParameter(0, imagefilter::BoxBlurFilter::Width, 8);
    sequence->setFilterParameter(0, imagefilter::BoxBlurFilter::Height, 8);
    group->applyValues();
    screen.root->addChild(group.get());
    auto back = pictureLayer(stripes(1, 0xFF), 0);
    // The front picture is half transparent (alpha 0x80) with Z -1, while the back picture is
    // opaque.
    auto front = pictureLayer(stripes(2, 0x80), -1);
    group->addChild(back.get());
    group->addChild(front.get());
    // Composing once before the loop means the timed frames start from an already composed group.
    group->composition().run();
    int frame = 0;
    for (auto _ : state) {
        // ++frame & 1 alternates X: frame 1 gives 1, frame 2 gives 0, so the front child moves on
        // every iteration and the group must compose again.
        front->setValue(A::X, ++frame & 1);
        front->applyValues();
        group->composition().run();
        screen.repaint();
        benchmark::ClobberMemory();
    }
    // Cancels the composition once timing is over, before the group goes out of scope.
    group->composition().cancel();
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_AdjustmentLayerHslOverFullScreen(benchmark::State& state)
{
    Screen screen;
    auto picture = pictureLayer(stripes(3, 0xFF), 0);
    screen.root->addChild(picture.get());
    // Sized Width x Height so the HSL adjustment covers the whole picture; it is added as a child
    // after the picture.
    auto adjustment = makeComponentLayer<AdjustmentLayer>();
    adjustment->set(A::Visible, 1);
    adjustment->set(A::Z, -1);
    adjustment->set(AdjustmentLayer::Width, Width);
    adjustment->set(AdjustmentLayer::Height, Height);
    adjustment->set(AdjustmentLayer::Mode, AdjustmentLayer::ModeHsl);
    adjustment->set(AdjustmentLayer::Hue, 300);
    adjustment->set(AdjustmentLayer::Saturation, 200);
    adjustment->set(AdjustmentLayer::Lightness, 40);
    adjustment->apply();
    screen.root->addChild(adjustment.get());
    for (auto _ : state) {
        screen.repaint();
        benchmark::ClobberMemory();
    }
    // One item per screen pixel per frame.
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

}

BENCHMARK(BM_CompositeOfTwoChildrenThroughBlur8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustmentLayerHslOverFullScreen)->Unit(benchmark::kMillisecond);
