#include "app/settings/SettingItem.h"
#include "app/settings/SettingItemVirtualFontName.h"
#include "app/settings/UserSettingManager.h"
#include "app/settings/VirtualFontNameTable.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "message/MessageHistoryBuffer.h"
#include "platform/FontFamilyList.h"
#include "platform/ProgramResources.h"
#include "raster3d/Canvas.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/VyrWriter.h"
#include "ui/DropDownList.h"
#include "ui/Panel.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"
#include "windows/ConfigWindow.h"
#include "windows/GeneralConfigPanel.h"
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

// Every installed face, whatever its language: the font drop-down offers them all.
std::vector<std::u16string> allFaces(const ruvo::platform::FontFamilyQuery& query)
{
    ruvo::platform::FontFamilyQuery any = query;
    any.language.clear();
    return ruvo::platform::listFontFamilies(any);
}

// The settings of a typical configuration window: a choice, a slider, a check box and the face of
// a virtual font, with the message speed and auto-mode wait the preview reads.
struct ConfigSettings {
    ConfigSettings()
    {
        using namespace tyr;
        fonts->add(u"msg", u"Message font", 0, u"sans-serif");
        manager->addItem(std::make_shared<SettingItemAnyInt>(u"Mode", u"Screen", 0, 0,
            std::vector<std::u16string> { u"Window", u"Full screen" }));
        manager->addItem(std::make_shared<SettingItemAnyInt>(u"Volume", u"Volume", 1, 50, 0, 100, u"Low", u"High"));
        manager->addItem(std::make_shared<SettingItemAnyInt>(u"Skip", u"Skip read text only", 2, 1, 0, 1, u"", u""));
        font = std::make_shared<SettingItemVirtualFontName>(u"msg", fonts, allFaces);
        font->getStringChoiceCount(); // the faces are listed once per run, before the first window
        manager->addItem(font);
    }
    std::shared_ptr<tyr::VirtualFontNameTable> fonts = std::make_shared<tyr::VirtualFontNameTable>();
    std::shared_ptr<tyr::UserSettingManager> manager = std::make_shared<tyr::UserSettingManager>();
    std::shared_ptr<tyr::SettingItemVirtualFontName> font;
};

std::shared_ptr<tyr::VyrReader> configScenario()
{
    using tyr::test::OptionNode;
    auto strings = [](std::vector<std::u16string> names) {
        std::vector<OptionNode> nodes;
        for (auto& n : names)
            nodes.push_back(OptionNode::string(n));
        return OptionNode::tuple(std::move(nodes));
    };
    std::vector<OptionNode> classes;
    for (int32_t i = 0; i < 6; ++i)
        classes.push_back(OptionNode::map({ { "Id", OptionNode::integer(i) },
            { "Name", OptionNode::string(u"Class " + std::u16string(1, char16_t(u'A' + i))) } }));
    tyr::test::VyrWriter writer;
    writer.codeChunk({ 0 }).sectionChunk({ { "main", 0, {} } });
    writer.optionChunk(OptionNode::map({
        { "AudioClasses", OptionNode::tuple(std::move(classes)) },
        { "ConfigWindow", OptionNode::map({ { "Tabs", OptionNode::tuple({
            OptionNode::map({ { "Name", OptionNode::string(u"General") }, { "Type", OptionNode::string(u"General") },
                { "Items", strings({ u"Mode", u"Volume", u"Skip", u"-", u"VirtualFontName_msg", u"@MessagePreview" }) } }),
            OptionNode::map({ { "Name", OptionNode::string(u"Sound") }, { "Type", OptionNode::string(u"Audio") } }) }) } }) } }));
    auto bytes = writer.bytes();
    auto reader = std::make_shared<tyr::VyrReader>();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    return reader->readStream(in) ? reader : nullptr;
}

// Opening the configuration window with a general page (three controls, a font drop-down, the
// message preview) and a sound page of six classes: built, packed and its first 800 x 600 frame
// painted. Aim: well under 100 ms.
void BM_OpenConfigWindow(benchmark::State& state)
{
    if (!useDefaultStyleSheet()) {
        state.SkipWithError("default style sheet");
        return;
    }
    auto reader = configScenario();
    if (!reader) {
        state.SkipWithError("scenario");
        return;
    }
    ConfigSettings settings;
    auto root = makeComponent<ruvo::qiv::Panel>(nullptr, "", "");
    root->setVisible(true);
    root->setPositionAndSize(0, 0, 800, 600);
    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
    for (auto _ : state) {
        auto window = makeComponent<tyr::ConfigWindowQiv>(root.get(), nullptr, reader, settings.manager,
            settings.fonts, nullptr);
        window->setVisible(true);
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        root->paint(canvas, &start);
        window->close();
        ruvo::core::MessagePump::getInstance().process();
    }
    state.counters["faces"] = double(settings.font->getStringChoiceCount());
    ruvo::qiv::StyleRuleStore::instance().clear();
}
BENCHMARK(BM_OpenConfigWindow)->Unit(benchmark::kMillisecond);

// The first opening of a font drop-down offering every installed face: each face's sample drawn
// (the samples are kept for the rest of the run, so every iteration draws them anew the way the
// first opening does), then the open list built and the frame painted.
void BM_FirstFontDropDownOpenSamplesEveryFace(benchmark::State& state)
{
    if (!useDefaultStyleSheet()) {
        state.SkipWithError("default style sheet");
        return;
    }
    ConfigSettings settings;
    auto root = makeComponent<ruvo::qiv::Panel>(nullptr, "", "");
    root->setVisible(true);
    root->setPositionAndSize(0, 0, 800, 600);
    auto control = makeComponent<tyr::SettingItemUIFontString>(root.get(), "panel_font",
        "tyr-config-setting-item-panel", settings.font.get(), nullptr);
    control->setVisible(true);
    control->pack();
    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
    const int32_t faces = settings.font->getStringChoiceCount();
    for (auto _ : state) {
        for (int32_t i = 0; i < faces; ++i)
            benchmark::DoNotOptimize(tyr::renderFontSample(*settings.font->getChoiceCaption(i), 0xFF000000u));
        control->getList()->openDropBox();
        ruvo::core::MessagePump::getInstance().process();
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        root->paint(canvas, &start);
        control->getList()->closeDropBox();
        ruvo::core::MessagePump::getInstance().process();
    }
    state.counters["faces"] = double(faces);
    ruvo::qiv::StyleRuleStore::instance().clear();
}
BENCHMARK(BM_FirstFontDropDownOpenSamplesEveryFace)->Unit(benchmark::kMillisecond);

}
