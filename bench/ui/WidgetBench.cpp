/*
 * Measures opening a window: 300 push buttons in a grid panel inside a frame, styled from a small
 * sheet parsed into the shared rule store. Each iteration builds the widgets under an 800 x 600
 * root panel, packs and centres the frame, then closes it. The message pump runs inside the timed
 * loop.
 */
#include "core/MessagePump.h"
#include "ui/Frame.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace ruvo::qiv;
using ruvo::imagecompo::makeComponent;

namespace {

const char* const Sheet = R"(
skin = FilledRectShape { color: #ff404040; border-width: 2; };
Frame { layout: FlowLayout { flow-dir: 1; }; background-shape: skin; padding-left: 8px; }
.grid { layout: GridLayout { cols: 10; }; }
PushButton { width: 60px; height: 20px; view: ButtonView { shape: skin; }; spring-right: 1; }
.wide { width: 10%; margin-left: 4px; }
)";

// Opening a window: 300 buttons in a grid inside a frame, styled, then packed and centred.
void BM_BuildAndPackAWindow(benchmark::State& state)
{
    StyleRuleStore& store = StyleRuleStore::instance();
    store.clear();
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    if (!lsty::parseStyleSheet(&result, Sheet, store, factory))
        state.SkipWithError(result.message.c_str());
    auto root = makeComponent<Panel>(nullptr, "", "");
    root->setSize(800, 600);
    for (auto _ : state) {
        auto frame = makeComponent<Frame>(root.get(), "", "tyr-window");
        auto grid = makeComponent<Panel>(frame.get(), "", "grid");
        for (int i = 0; i < 300; ++i) {
            const std::string index = std::to_string(i);
            // Odd-numbered buttons get the wide class, so half take the percentage width and
            // margin.
            makeComponent<PushButton>(grid.get(), "b" + index, i % 2 ? "wide" : "");
        }
        frame->pack();
        frame->centerInParent();
        benchmark::DoNotOptimize(frame->getRect());
        frame->close();
        // Handles the messages queued by close before the next window is built.
        ruvo::core::MessagePump::getInstance().process();
    }
    state.counters["windows/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Empties the shared store so this sheet's rules do not outlive the run.
    store.clear();
}
BENCHMARK(BM_BuildAndPackAWindow)->Unit(benchmark::kMillisecond);

}
