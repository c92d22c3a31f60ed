// Frame costs of the screen: a full repaint through the component tree, and presentation into an
// SDL window (dummy video driver), unscaled and scaled to 1920 x 1080 and 3840 x 2160. A full
// repaint plus its 1080p presentation must fit well inside one 60 Hz frame (16.7 ms); the scaling
// runs in bands on the worker pool.
#include "core/Window.h"
#include "image/Blit.h"
#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "platform/WindowSdlRaw.h"
#include "raster3d/Canvas.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/BandWorkers.h"
#include "ui/ComponentHandle.h"
#include "ui/PresentationStretch.h"
#include "ui/Screen2DByWindow.h"
#include "ui/Screen2DByWindowSdl.h"
#include "ui/ScreenComponentFliper.h"
#include "ui/ScreenInputComponent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace ruvo;
using imagecompo::ComponentPtr;
using imagecompo::makeComponent;

namespace {

// A full-screen component that draws a half-transparent ARGB picture, as an image layer does.
class PictureComponent : public imagecompo::Component {
public:
    explicit PictureComponent(uint32_t seed)
        : m_picture(image::createImageBARGB(800, 600, false))
    {
        for (int32_t y = 0; y < 600; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(m_picture->pixelAddress(0, y));
            for (int32_t x = 0; x < 800; ++x)
                row[x] = (0x80u << 24) | ((x * 7 + y * 3 + seed * 0x1234567u) & 0xFFFFFFu);
        }
        setRect({ 0, 0, 800, 600 });
        setVisible(true);
    }
    void paintContent(screen2d::Canvas& canvas) override { image::drawImage(canvas.getImage().get(), m_picture.get(), 0, 0); }

private:
    std::unique_ptr<image::ImageBARGB> m_picture;
};

void addPictures(imagecompo::Component& root)
{
    for (uint32_t i = 0; i < 5; ++i) {
        auto picture = makeComponent<PictureComponent>(i);
        root.addChild(picture.get());
    }
}

// Full repaint of 800 x 600 through a tree of five full-screen blended pictures.
void BM_FullRepaintFivePictures(benchmark::State& state)
{
    auto screen = std::make_shared<test::FakeScreen2D>(800, 600);
    auto root = makeComponent<imagecompo::ScreenInputComponent>(screen);
    root->setVisible(true);
    addPictures(*root);
    for (auto _ : state) {
        root->markAllDirty();
        root->redrawDirty();
        root->presentDirty();
    }
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_FullRepaintFivePictures)->Unit(benchmark::kMillisecond);

struct SdlScreen {
    std::shared_ptr<core::Window> window = std::make_shared<core::Window>();
    std::shared_ptr<screen2d::Screen2DByWindow> screen;
    ComponentPtr<imagecompo::ScreenInputComponent> root;

    explicit SdlScreen(int32_t clientWidth, int32_t clientHeight)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        window->setFixedClientSize(800, 600);
        window->setResizable(true);
        if (!window->create())
            return;
        window->show();
        core::findRawWindow(*window)->setClientSize(clientWidth, clientHeight);
        screen = std::make_shared<screen2d::Screen2DByWindow>(window);
        root = makeComponent<imagecompo::ScreenInputComponent>(screen);
        root->setVisible(true);
        addPictures(*root);
        root->redrawDirty();
    }
    ~SdlScreen()
    {
        root.reset();
        screen.reset();
        window->destroy();
    }
};

// Presenting the whole back buffer into the window: state.range(0) x range(1) client area.
void BM_PresentWholeScreen(benchmark::State& state)
{
    SdlScreen sdl(int32_t(state.range(0)), int32_t(state.range(1)));
    if (!sdl.screen || !sdl.screen->getImpl()) {
        state.SkipWithError("no SDL window");
        return;
    }
    for (auto _ : state) {
        sdl.screen->invalidateAll();
        sdl.screen->present();
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_PresentWholeScreen)->Args({ 800, 600 })->Args({ 1920, 1080 })->Args({ 3840, 2160 })->Unit(benchmark::kMillisecond);

// One whole frame as the flipper runs it: full repaint of the five pictures, scaled presentation
// to 1920 x 1080 and the end of the frame.
void BM_FullFrameScaledTo1080p(benchmark::State& state)
{
    SdlScreen sdl(1920, 1080);
    if (!sdl.screen || !sdl.screen->getImpl()) {
        state.SkipWithError("no SDL window");
        return;
    }
    imagecompo::ScreenComponentFliper fliper(sdl.root.get());
    for (auto _ : state) {
        sdl.root->markAllDirty();
        fliper.process();
    }
}
BENCHMARK(BM_FullFrameScaledTo1080p)->Unit(benchmark::kMillisecond);

// The scaled presentation alone, the whole 800 x 600 back buffer to a state.range(0) x range(1)
// window: split into bands on the worker pool (range(2) = 1) or in one pass on this thread (0);
// into 3-byte pixels as a scale surface holds them, or (range(3) = 1) into 4-byte ones as a
// window's frame buffer holds them.
void BM_ScaledPresentation(benchmark::State& state)
{
    auto back = image::createImageBRGB(800, 600);
    for (int32_t y = 0; y < 600; ++y) {
        uint8_t* row = back->pixelAddress(0, y);
        for (int32_t x = 0; x < 800 * 3; ++x)
            row[x] = static_cast<uint8_t>(x * 5 + y * 3);
    }
    const int32_t vw = int32_t(state.range(0));
    const int32_t vh = int32_t(state.range(1));
    const bool wide = state.range(3) != 0;
    std::unique_ptr<image::Image> view;
    if (wide)
        view = image::createImageBARGB(vw, vh, true);
    else
        view = image::createImageBRGB(vw, vh);
    screen2d::BandWorkers* workers = state.range(2) ? &screen2d::BandWorkers::shared() : nullptr;
    for (auto _ : state)
        screen2d::stretchPresentationArea(*view, *back, 800, 600, { 0, 0, vw, vh }, workers);
    state.SetItemsProcessed(state.iterations() * vw * vh);
    state.SetLabel(std::to_string(vw) + "x" + std::to_string(vh) + (workers ? " bands" : " one pass")
        + (wide ? " 4-byte" : " 3-byte"));
}
BENCHMARK(BM_ScaledPresentation)
    ->Args({ 1920, 1080, 0, 0 })
    ->Args({ 1920, 1080, 0, 1 })
    ->Args({ 1920, 1080, 1, 0 })
    ->Args({ 1920, 1080, 1, 1 })
    ->Args({ 3840, 2160, 0, 0 })
    ->Args({ 3840, 2160, 1, 0 })
    ->Unit(benchmark::kMillisecond);

// One whole frame scaled to 3840 x 2160, as BM_FullFrameScaledTo1080p.
void BM_FullFrameScaledTo2160p(benchmark::State& state)
{
    SdlScreen sdl(3840, 2160);
    if (!sdl.screen || !sdl.screen->getImpl()) {
        state.SkipWithError("no SDL window");
        return;
    }
    imagecompo::ScreenComponentFliper fliper(sdl.root.get());
    for (auto _ : state) {
        sdl.root->markAllDirty();
        fliper.process();
    }
}
BENCHMARK(BM_FullFrameScaledTo2160p)->Unit(benchmark::kMillisecond);

}
