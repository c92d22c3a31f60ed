// The message window's per-frame and per-page costs, drawn with the IPA Gothic face.
//
// A typewriter tick shows one character and repaints its ink; it should cost well under 1 ms (a
// 60 Hz frame is 16.7 ms). Appending and laying out a page makes every glyph image and runs the
// line breaking; it should cost well under 10 ms for 400 characters.

#include "message/CharAtr.h"
#include "message/TextArea.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using tyr::textarealayer::CharAtr;
using tyr::textarealayer::TextArea;
using tyr::textarealayer::TextAreaServices;

std::u16string japanesePage(size_t characters)
{
    static const std::u16string sentence = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
                                           u"何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。";
    std::u16string text;
    while (text.size() < characters)
        text += sentence;
    text.resize(characters);
    return text;
}

void setUp(TextArea& area)
{
    area.setTextArea(0, 0, 760, 600);
    CharAtr atr;
    atr.face = u"IPAGothic";
    atr.height = 20;
    atr.decorationColor = 0xFF000000;
    atr.decorationEdgeX = atr.decorationEdgeY = 1;
    area.setCharAtr(atr);
    area.setScaleBySpeed(false);
}

void BM_TypewriterTickOnAFullPage(benchmark::State& state)
{
    TextArea area { TextAreaServices() };
    setUp(area);
    const size_t shown = 500;
    const std::u16string text = japanesePage(shown + 200);
    auto refill = [&] {
        area.clearText();
        area.addText(text);
        area.showCharactersUpTo(shown);
        area.applyPendingValues();
        area.startDisplay();
    };
    refill();
    for (auto _ : state) {
        if (!area.isDisplaying()) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
        area.onDisplayTick();
    }
    area.stopDisplay();
}
BENCHMARK(BM_TypewriterTickOnAFullPage)->Unit(benchmark::kMicrosecond);

void BM_AppendAndLayOutAPage(benchmark::State& state)
{
    TextArea area { TextAreaServices() };
    setUp(area);
    const std::u16string text = japanesePage(400);
    for (auto _ : state) {
        area.clearText();
        area.addText(text);
        area.applyPendingValues();
    }
}
BENCHMARK(BM_AppendAndLayOutAPage)->Unit(benchmark::kMicrosecond);

}
