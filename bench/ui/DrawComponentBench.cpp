/*
 * Benchmarks drawing translucent ARGB images onto an RGB buffer with drawTransformedImage, both at
 * identity and rotated with and without a projection. It also benchmarks recomposing a tree of
 * three image layers through ComponentCompositor. Source images are filled row by row, and all
 * setup happens before the timing loops. Each benchmark reports pixels as items.
 */
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "raster3d/Matrix4.h"
#include "ui/ComponentCompositor.h"
#include "ui/ComponentHandle.h"
#include "ui/ImageDrawComponent.h"
#include "ui/TransformedImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace ruvo;

std::shared_ptr<image::Image> makeArgb(int width, int height)
{
    std::shared_ptr<image::Image> image = image::createImageBARGB(width, height, false);
    for (int y = 0; y < height; ++y)
        image::setRect(image.get(), 0, y, width, 1, 0x80000000u | uint32_t(y * 2654435761u >> 8));
    return image;
}

gl::Matrix4 placement(double degrees, float scale, float x, float y)
{
    double r = degrees * 3.14159265358979323846 / 180.0;
    gl::Matrix4 m;
    m.setIdentity();
    // Row 0 holds (cos, sin) times scale, row 1 its perpendicular and row 3 the translation: for
    // 10 degrees and 1.1, m(0,0) = 1.083 and m(0,1) = 0.191.
    m(0, 0) = float(std::cos(r)) * scale, m(0, 1) = float(std::sin(r)) * scale;
    m(1, 0) = -m(0, 1), m(1, 1) = m(0, 0);
    m(3, 0) = x, m(3, 1) = y;
    return m;
}

// A full 800x600 translucent layer onto the RGB back buffer: the per-layer cost of a full repaint.
void BM_DrawLayerIdentity(benchmark::State& state)
{
    auto source = makeArgb(800, 600);
    std::shared_ptr<image::Image> target = image::createImageBRGB(800, 600, 4);
    gl::Matrix4 m = placement(0, 1, 0, 0);
    // Arg 0 or 1 is passed as the filter flag of every draw.
    bool filter = state.range(0) != 0;
    for (auto _ : state)
        imagecompo::drawTransformedImage(target.get(), source.get(), m, 0, 0, 800, 600, 255, 0, filter, nullptr);
    // 800 x 600 = 480,000 target pixels per iteration.
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_DrawLayerIdentity)->Arg(0)->Arg(1);

// The same layer rotated and enlarged, cut by the screen: the perspective-correct span path.
void BM_DrawLayerRotated(benchmark::State& state)
{
    auto source = makeArgb(800, 600);
    std::shared_ptr<image::Image> target = image::createImageBRGB(800, 600, 4);
    gl::Matrix4 m = placement(10, 1.1f, 40, -60);
    // Arg 1 sets m(0,3) so that w varies with x; arg 0 keeps the matrix affine.
    m(0, 3) = state.range(0) ? 0.0002f : 0.0f; // a slight projection
    for (auto _ : state)
        imagecompo::drawTransformedImage(target.get(), source.get(), m, 0, 0, 800, 600, 200, 0, true, nullptr);
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_DrawLayerRotated)->Arg(0)->Arg(1);

// A composite of three 400x300 translucent layers recomposed whole.
void BM_ComposeThreeLayers(benchmark::State& state)
{
    auto root = imagecompo::makeComponent<imagecompo::Component>();
    root->setVisible(true);
    std::vector<imagecompo::ComponentPtr<imagecompo::ImageDrawComponent>> layers;
    for (int i = 0; i < 3; ++i) {
        auto layer = imagecompo::makeComponent<imagecompo::ImageDrawComponent>();
        root->addChild(layer.get());
        layer->setVisible(true);
        layer->setImage(makeArgb(400, 300));
        layer->setTransform(placement(0, 1, float(i * 60), float(i * 40)));
        // Applies the image and transform before the compositor first reads the tree.
        layer->applyDeferredChanges();
        layers.push_back(layer);
    }
    imagecompo::ComponentCompositor compositor;
    compositor.setComponent(root.get());
    // A first compose outside the loop, so the timed composes start from a composed state.
    compositor.compose();
    for (auto _ : state) {
        // Marks the whole bounds dirty so that every compose redraws all three layers.
        compositor.addDirtyRect(compositor.getBounds());
        compositor.compose();
    }
    // 3 x 400 x 300 = 360,000 source pixels per iteration, however much the layers overlap.
    state.SetItemsProcessed(state.iterations() * 3 * 400 * 300);
}
BENCHMARK(BM_ComposeThreeLayers);

}
