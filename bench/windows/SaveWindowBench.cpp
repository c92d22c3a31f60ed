// Opening the load window on a page of eight saved games with thumbnails, at 800 x 600: from the
// "Load" command to the first painted frame (the summaries read, the widgets built and laid out,
// everything drawn), beside a 60 Hz frame. The aim is well under 100 ms.
#include "app/context/ContextManager.h"
#include "bench/support/BenchGame.h"
#include "core/MessagePump.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "input/usercmd/UserCmdManager.h"
#include "raster3d/Canvas.h"
#include "ui/ScreenInputComponent.h"
#include "windows/SaveWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tyr;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// A headless game whose first save-window page holds eight saved games.
struct Game : bench::BenchGame {
    Game()
        : BenchGame("windows-bench")
    {
        c.screenInput->setPositionAndSize(0, 0, 800, 600);
        if (!c.contextManager->takeSnapshot(false))
            std::abort();
        for (int slot = 0; slot < 8; ++slot) {
            if (!c.contextManager->save(c.contextManager->getSlotFilePath(slot)))
                std::abort();
        }
    }
};

Game& game()
{
    static Game instance;
    return instance;
}

void BM_OpenLoadWindowToFirstFrame(benchmark::State& state)
{
    Game& g = game();
    auto command = std::dynamic_pointer_cast<UserCmdSaveLoadQiv>(g.c.userCmdManager->find(u"Load"));
    if (!command) {
        state.SkipWithError("no Load command");
        return;
    }
    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
    for (auto _ : state) {
        command->execute();
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        g.c.screenInput->paint(canvas, &start);
        benchmark::ClobberMemory();
        state.PauseTiming();
        if (SaveWindowQiv* window = command->getWindow())
            window->close();
        ruvo::core::MessagePump::getInstance().process();
        state.ResumeTiming();
    }
    state.counters["share_of_60Hz_frame"]
        = benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenLoadWindowToFirstFrame)->Unit(benchmark::kMillisecond);

}
