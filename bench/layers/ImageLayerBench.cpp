// Full-screen image layers at 800 x 600: a whole repaint of 20 layers drawn opaque, at half opacity
// and rotated, and a full-screen region of one layer brought up to date through a radius-8 blur and
// a colour overlay. For scale: one 60 Hz frame is 16.7 ms, and a tuned compositing library's OVER of
// one 800 x 600 layer took about 0.28 ms on the reference machine; BM_PlainOverOfTheSameLayers is
// our own blit of the same pixels, the floor the layer path is compared with.
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageFilters.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/LayerFilters.h"
#include "layers/motion/Camera3DManager.h"
#include "raster3d/Canvas.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tyr;
namespace A = tyr::LayerAttr;

namespace {

constexpr int32_t Width = 800;
constexpr int32_t Height = 600;
constexpr int LayerCount = 20;

enum Kind { Opaque, HalfOpacity, Rotated };

// A full-screen ARGB picture with stripes, so no layer is a flat fill.
std::shared_ptr<ruvo::image::Image> stripedPicture(int seed)
{
    std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBARGB(Width, Height, false);
    for (int32_t y = 0; y < Height; y += 20)
        ruvo::image::setRect(image.get(), 0, y, Width, 20, 0xFF000000 | uint32_t(seed * 0x102030 + y * 0x010203));
    return image;
}

struct LayerScreen {
    Camera3DManager cameras { Width, Height };
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> root = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    std::vector<std::shared_ptr<ImageLayer>> layers;
    std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(Width, Height, 4);

    LayerScreen(int count, Kind kind)
    {
        root->setVisible(true);
        root->setRect({ 0, 0, Width, Height });
        for (int i = 0; i < count; ++i) {
            auto layer = makeComponentLayer<ImageLayer>(nullptr, &cameras);
            layer->setSourceImage(stripedPicture(i));
            layer->setValue(A::Visible, 1);
            layer->setValue(A::Z, -i);
            if (kind == HalfOpacity)
                layer->setValue(A::Opacity, 128.0 / 255.0);
            if (kind == Rotated) {
                layer->setValue(A::X, Width / 2);
                layer->setValue(A::Y, Height / 2);
                layer->setValue(A::SOX, Width / 2);
                layer->setValue(A::SOY, Height / 2);
                layer->setValue(A::Angle, 30);
            }
            layer->applyValues();
            root->addChild(layer.get());
            layers.push_back(layer);
        }
    }

    void repaint()
    {
        ruvo::screen2d::Canvas canvas(target);
        root->paintTree(canvas);
    }
};

void repaintLayers(benchmark::State& state, Kind kind)
{
    LayerScreen screen(LayerCount, kind);
    for (auto _ : state) {
        screen.repaint();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * LayerCount * Width * Height);
}

void BM_RepaintTwentyOpaqueLayers(benchmark::State& state) { repaintLayers(state, Opaque); }
void BM_RepaintTwentyLayersAtOpacity128(benchmark::State& state) { repaintLayers(state, HalfOpacity); }
void BM_RepaintTwentyLayersRotated30(benchmark::State& state) { repaintLayers(state, Rotated); }

// The same pixels as the half-opacity case through the plain blend kernel, with no layer around it.
void BM_PlainOverOfTheSameLayers(benchmark::State& state)
{
    std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(Width, Height, 4);
    std::vector<std::shared_ptr<ruvo::image::Image>> pictures;
    for (int i = 0; i < LayerCount; ++i)
        pictures.push_back(stripedPicture(i));
    for (auto _ : state) {
        for (const auto& picture : pictures)
            ruvo::image::blitAlpha(target.get(), picture.get(), 0, 0, 0, 0, Width, Height, 128);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * LayerCount * Width * Height);
}

// One layer whose whole picture changes every frame (its source is replaced) and is re-filtered
// through a radius-8 box blur and a colour overlay before it is painted.
void BM_FilteredLayerFullUpdate(benchmark::State& state)
{
    LayerScreen screen(1, Opaque);
    ImageLayer& layer = *screen.layers[0];
    imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(layer);
    layer.addFilter("BOX_BLUR_FILTER", 0, 0, sequence->nextParameterIndex());
    sequence->setFilterParameter(0, imagefilter::BoxBlurFilter::Width, 8);
    sequence->setFilterParameter(0, imagefilter::BoxBlurFilter::Height, 8);
    sequence->setFilterParameter(0, imagefilter::BoxBlurFilter::Scale, 100); // the plain window average
    layer.addFilter("COLOR_OVERLAY_FILTER", 1, 1, sequence->nextParameterIndex());
    sequence->setFilterParameter(1, imagefilter::ColorOverlayFilter::Red, 255);
    sequence->setFilterParameter(1, imagefilter::ColorOverlayFilter::Opacity, 96);
    layer.applyValues();
    std::shared_ptr<ruvo::image::Image> pictures[2] = { stripedPicture(1), stripedPicture(2) };
    int frame = 0;
    for (auto _ : state) {
        layer.setSourceImage(pictures[++frame & 1]);
        layer.applyValues();
        screen.repaint();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

}

BENCHMARK(BM_RepaintTwentyOpaqueLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintTwentyLayersAtOpacity128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintTwentyLayersRotated30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOverOfTheSameLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredLayerFullUpdate)->Unit(benchmark::kMillisecond);
