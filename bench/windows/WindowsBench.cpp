#include "core/MessagePump.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "message/MessageHistoryBuffer.h"
#include "platform/ProgramResources.h"
#include "raster3d/Canvas.h"
#include "ui/Panel.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"
#include "windows/MessageHistoryWindow.h"

#include <benchmark/benchmark.h>

#include <string>

using ruvo::imagecompo::makeComponent;

namespace {

bool useDefaultStyleSheet()
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    auto& store = ruvo::qiv::StyleRuleStore::instance();
    store.clear();
    ruvo::qiv::StyleSheetObjectFactory factory(nullptr);
    ruvo::qiv::lsty::ParseResult result;
    return ruvo::qiv::lsty::parseStyleSheet(&result,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), store, factory);
}

// A history ring filled to the brim, as after a long play: messages of a line or two with a voice
// now and then, ruby and voice groups, the oldest ones dropped.
void fillRing(tyr::MessageHistoryBuffer& ring)
{
    using namespace tyr;
    for (int i = 0; i < 1200; ++i) {
        if (i % 10 == 0)
            ring.beginEntry(HistoryVoiceGroupOpen);
        if (i % 3 == 0) {
            ring.beginEntry(HistoryVoice);
            ring.appendUInt32(static_cast<uint32_t>(i));
            ring.appendUInt32(0xFFFFFFFFu);
        }
        ring.beginEntry(HistoryText);
        ring.appendUtf16(u"「星の庭には、夜になると小さな灯りがともる。」");
        if (i % 4 == 0) {
            ring.beginEntry(HistoryRubyOpen);
            ring.beginEntry(HistoryRubyReading);
            ring.appendUtf16(u"ほし");
            ring.beginEntry(HistoryRubyBase);
            ring.appendUtf16(u"星");
            ring.beginEntry(HistoryRubyClose);
        }
        ring.beginEntry(HistoryText);
        ring.appendUtf16(u"彼女はそう言って、Garden の門を静かに開けた。");
        ring.beginEntry(HistoryPageEnd);
        if (i % 10 == 1)
            ring.beginEntry(HistoryVoiceGroupClose);
    }
}

// Opening the history window on a full 32,768-byte ring: the book built and laid out, the window
// built and packed, and its first frame painted at 800 x 600.
void BM_OpenHistoryWindowOnAFullRing(benchmark::State& state)
{
    if (!useDefaultStyleSheet()) {
        state.SkipWithError("default style sheet");
        return;
    }
    tyr::MessageHistoryBuffer ring;
    fillRing(ring);
    auto root = makeComponent<ruvo::qiv::Panel>(nullptr, "", "");
    root->setVisible(true);
    root->setPositionAndSize(0, 0, 800, 600);
    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
    size_t blocks = 0;
    for (auto _ : state) {
        auto window = makeComponent<tyr::MessageHistoryWindowQiv>(root.get(), ring, false);
        window->setVisible(true);
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        root->paint(canvas, &start);
        blocks = window->getBox()->getBook().blocks.size();
        window->close();
        ruvo::core::MessagePump::getInstance().process();
    }
    state.counters["blocks"] = double(blocks);
    state.counters["ring bytes"] = double(ring.usedSpace());
    ruvo::qiv::StyleRuleStore::instance().clear();
}
BENCHMARK(BM_OpenHistoryWindowOnAFullRing)->Unit(benchmark::kMillisecond);

}
