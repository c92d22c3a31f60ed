/*
 * Measures two costs of the style system: parsing a generated 300-rule sheet, and reading styles
 * for a window of fake widgets. The lookup benchmark parses the sheet once into the shared rule
 * store, builds a frame, 30 panels and 300 buttons, then in each iteration collects each button's
 * matching rules and reads 23 layout properties from them. The shared store is cleared before
 * parsing and after the run, so rules from other benchmarks do not mix in. The parse benchmark
 * uses a fresh local store each iteration instead.
 */
#include "tests/support/ui/FakeStyleable.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>

using namespace ruvo::qiv;
using ruvo::qiv::test::FakeStyleable;

namespace {

// A sheet of 300 rules: per-panel descendant rules, class rules and id rules.
std::string makeSheet()
{
    std::string sheet = "skin = FilledRectShape { color: #ff404040; border-width: 2; };\n";
    for (int i = 0; i < 100; ++i) {
        std::string n = std::to_string(i);
        sheet += "Frame > Panel#p" + n + " PushButton { width: " + n + "px; height: 20px; background-shape: skin; }\n";
        sheet += ".c" + n + " { margin-left: 2px; margin-top: 50%; opacity: 200; }\n";
        sheet += "PushButton#b" + n + " { min-width: 40px; z-index: 3; }\n";
    }
    return sheet;
}

// The style read of a window of 300 buttons: one rule collection and 23 properties per widget.
void BM_StyleLookupForAWindow(benchmark::State& state)
{
    StyleRuleStore& store = StyleRuleStore::instance();
    store.clear();
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    if (!lsty::parseStyleSheet(&result, makeSheet(), store, factory))
        state.SkipWithError(result.message.c_str());

    FakeStyleable frame("Frame", "main", "tyr-config");
    // Deques keep element addresses stable across emplace_back, so the parent pointers taken from
    // frame and panels stay valid.
    std::deque<FakeStyleable> panels;
    std::deque<FakeStyleable> buttons;
    for (int i = 0; i < 30; ++i) {
        // Panel ids step by three (p0, p3 … p87), so only some descendant rules can match.
        const std::string index = std::to_string(i * 3);
        panels.emplace_back("Panel", "p" + index, "", &frame);
    }
    for (int i = 0; i < 300; ++i) {
        // Example: button 7 gets id b7, class c7 and parent panel 7 (id p21).
        const std::string index = std::to_string(i % 100);
        buttons.emplace_back("PushButton", "b" + index, "c" + index, &panels[i % 30]);
    }

    static const char* const s_names[] = { "layout", "width", "min-width", "max-width", "height", "min-height",
        "max-height", "z-index", "position", "left", "top", "margin-left", "margin-top", "margin-right",
        "margin-bottom", "padding-left", "padding-top", "padding-right", "padding-bottom", "spring-left",
        "spring-top", "spring-right", "spring-bottom" };
    for (auto _ : state) {
        int64_t sum = 0;
        for (const FakeStyleable& button : buttons) {
            StyleRuleList rules = store.collectMatchingRules(&button);
            for (const char* name : s_names)
                sum += getStyleLayoutProperty(rules, name, {}).value;
        }
        benchmark::DoNotOptimize(sum);
    }
    // kIsRate divides the count by elapsed time, giving buttons styled per second.
    state.counters["widgets/s"] = benchmark::Counter(double(buttons.size()) * state.iterations(), benchmark::Counter::kIsRate);
    store.clear();
}
BENCHMARK(BM_StyleLookupForAWindow)->Unit(benchmark::kMillisecond);

void BM_ParseSheet(benchmark::State& state)
{
    std::string sheet = makeSheet();
    for (auto _ : state) {
        // Built inside the loop so each parse starts from an empty store and its setup cost is
        // measured too.
        StyleRuleStore store;
        StyleSheetObjectFactory factory(nullptr);
        lsty::ParseResult result;
        benchmark::DoNotOptimize(lsty::parseStyleSheet(&result, sheet, store, factory));
    }
    state.SetBytesProcessed(int64_t(sheet.size()) * state.iterations());
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond);

}
