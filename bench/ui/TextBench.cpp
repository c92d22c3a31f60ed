// Text layout speed: a page of Japanese text in a 700-pixel message window, with the test font.

#include "tests/support/ui/FixedMetricMeasurer.h"
#include "tests/support/ui/TestText.h"
#include "ui/Document.h"
#include "ui/LineMode.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace ruvo::textlayout;
using namespace ruvo::textlayout::test;

namespace {

constexpr int PageCharacters = 4000;
constexpr int WindowWidth = 700;

// Deterministic Japanese prose: kana and kanji runs, commas, full stops, brackets, the odd Latin
// word and a paragraph every few sentences.
std::u16string japanesePage(int characters)
{
    static const char16_t* const pieces[] = {
        u"吾輩は", u"猫である。", u"名前は", u"まだ無い。", u"どこで生れたか", u"とんと見当がつかぬ。",
        u"「何でも", u"薄暗いじめじめした所で", u"ニャーニャー泣いていた事だけは", u"記憶している」",
        u"吾輩はここで始めて", u"人間というものを見た。", u"しかも", u"あとで聞くと", u"それは",
        u"書生という", u"人間中で一番", u"獰悪な種族であったそうだ、", u"この書生というのは",
        u"時々我々を捕えて煮て食うという話である。", u"Tyr5 ", u"version 1.0 ", u"（注）",
    };
    std::u16string text;
    uint32_t state = 12345;
    int sentences = 0;
    while (static_cast<int>(text.size()) < characters) {
        state = state * 1103515245u + 12345u;
        std::u16string_view piece = pieces[(state >> 16) % std::size(pieces)];
        text += piece;
        if (piece.back() == u'。' && ++sentences % 5 == 0)
            text += u'\n';
    }
    text.resize(characters);
    return text;
}

void fill(Document& document, const std::u16string& text, const FixedMetricMeasurer& font)
{
    document.clear();
    appendText(document, text, font);
    document.setWrapWidth(WindowWidth);
}

// Building the inlines and laying out the whole page from scratch.
void BM_LayOutPage(benchmark::State& state)
{
    const FixedMetricMeasurer font;
    const std::u16string text = japanesePage(PageCharacters);
    Document document;
    for (auto _ : state) {
        fill(document, text, font);
        document.relayout();
        benchmark::DoNotOptimize(document.totalHeight());
    }
    state.SetItemsProcessed(state.iterations() * PageCharacters);
}
BENCHMARK(BM_LayOutPage)->Unit(benchmark::kMicrosecond);

// Relayout of an unchanged page: the paragraphs keep their layout, wrapping and placement are redone
// (what every change in the message window costs).
void BM_RelayoutPage(benchmark::State& state)
{
    const FixedMetricMeasurer font;
    const std::u16string text = japanesePage(PageCharacters);
    Document document;
    fill(document, text, font);
    document.relayout();
    for (auto _ : state) {
        document.relayout();
        benchmark::DoNotOptimize(document.totalHeight());
    }
    state.SetItemsProcessed(state.iterations() * PageCharacters);
}
BENCHMARK(BM_RelayoutPage)->Unit(benchmark::kMicrosecond);

// The same page at automatic width: three candidate wraps before the real one.
void BM_RelayoutPageAutoWidth(benchmark::State& state)
{
    const FixedMetricMeasurer font;
    const std::u16string text = japanesePage(PageCharacters);
    Document document;
    fill(document, text, font);
    document.setWrapWidth(-1);
    document.relayout();
    for (auto _ : state) {
        document.relayout();
        benchmark::DoNotOptimize(document.totalHeight());
    }
    state.SetItemsProcessed(state.iterations() * PageCharacters);
}
BENCHMARK(BM_RelayoutPageAutoWidth)->Unit(benchmark::kMicrosecond);

// A message of 400 characters shown one character at a time, relaid out after each.
void BM_TypeMessage(benchmark::State& state)
{
    const FixedMetricMeasurer font;
    const std::u16string text = japanesePage(400);
    Document document;
    for (auto _ : state) {
        document.clear();
        document.setWrapWidth(WindowWidth);
        for (char16_t unit : text) {
            if (unit == u'\n')
                document.addLogicalLine();
            else
                document.appendInline(makeCharacter(unit, font));
            document.relayout();
        }
        benchmark::DoNotOptimize(document.totalHeight());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TypeMessage)->Unit(benchmark::kMillisecond);

}
