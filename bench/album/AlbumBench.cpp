// Repaint costs of the album screens at 800 x 600: the grid (background, scroll thumb and 25
// thumbnails blended at opacity 178) and the picture view's smooth stretch of a whole picture.
// Each should stay well under 10 ms per repaint.
#include "album/AlbumModel.h"
#include "album/AlbumPictureView.h"
#include "album/AlbumState.h"
#include "album/AlbumWindow.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "raster3d/Canvas.h"
#include "tests/support/album/AlbumInterface.h"
#include "tests/support/core/TempDir.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tyr5album;
using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;

// Returns an image made before timing begins, so loading adds no cost inside the measured loop.
struct Picture final : album::AlbumImage {
    explicit Picture(std::shared_ptr<ruvo::image::Image> i)
        : image(std::move(i))
    {
    }
    std::shared_ptr<ruvo::image::Image> loadImage() override { return image; }
    std::shared_ptr<ruvo::image::Image> image;
};

// Reports every path as seen, so all 25 pictures get the same answer.
struct Everything final : AlbumSeenState {
    bool isSeen(const std::u16string&) override { return true; }
};

// The album window over a plain 800 x 600 root, showing 25 pictures with 127 x 95 thumbnails and
// 1024 x 768 images.
struct AlbumScreen {
    // Holds the interface files that writeAlbumInterface writes and setupInterface later reads.
    tyr::testsupport::TempDir dir;
    ComponentPtr<Component> root = makeComponent<Component>();
    ComponentPtr<AlbumWindow> window;
    // Every repaint draws into this single 800 x 600 target, which is made once and reused.
    std::shared_ptr<ruvo::image::Image> target { ruvo::image::createImageBRGB(800, 600) };

    AlbumScreen()
    {
        test::writeAlbumInterface(dir.path());
        auto albumRoot = album::AlbumDirectory::makeRoot();
        for (uint32_t i = 0; i < 25; ++i) {
            // Gives the names "pa" through "py": u'a' + i for i from 0 to 24, so i = 24 gives 'y'.
            const std::u16string name { u'p', char16_t(u'a' + i) };
            albumRoot->addChild(std::make_shared<album::AlbumPicture>(name, name,
                std::make_shared<Picture>(test::albumTestPicture(127, 95, i)),
                std::make_shared<Picture>(test::albumTestPicture(1024, 768, i))));
        }
        // The root covers the whole target and must be visible for paint to reach the window.
        root->setRect({ 0, 0, 800, 600 });
        root->setVisible(true);
        window = makeComponent<AlbumWindow>(root.get(), nullptr);
        window->setupInterface(dir.wideFile(""));
        window->setRoot(albumRoot);
        window->setCheckState(std::make_shared<AlbumCheckStateVyr>());
        window->setSeenState(std::make_shared<Everything>());
        window->openPath(u"/");
        window->activate(false);
    }
    // Detaches the window from the root before the members are destroyed.
    ~AlbumScreen() { root->removeAllChildren(); }

    void repaint()
    {
        ruvo::screen2d::Canvas canvas(target);
        // paint needs an out pointer; the value it returns is not used.
        Component* start = nullptr;
        root->paint(canvas, &start);
    }
};

void BM_AlbumGridRepaint(benchmark::State& state)
{
    AlbumScreen screen;
    for (auto _ : state)
        screen.repaint();
    // One item per repaint, so the items-per-second figure equals repaints per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlbumGridRepaint)->Unit(benchmark::kMillisecond);

void BM_AlbumPictureViewStretch(benchmark::State& state)
{
    AlbumScreen screen;
    // Opening the first entry makes the loop time the picture view's stretch of a 1024 x 768 image
    // instead of the grid.
    screen.window->openEntry(0);
    for (auto _ : state)
        screen.repaint();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlbumPictureViewStretch)->Unit(benchmark::kMillisecond);

}
