#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextCmdExecutor.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/AnimationTargetElement.h"
#include "core/ByteArrayOutputStream.h"
#include "core/MessageCatalog.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MessagePump.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBRGB.h"
#include "layers/ScreenArea.h"
#include "input/SimpleUserCmds.h"
#include "input/usercmd/UserCmd.h"
#include "input/usercmd/UserCmdEnabled.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/LayerManager.h"
#include "layers/kinds/ColorLayer.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/LayerFilters.h"
#include "layers/LayerAttributes.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "message/TextAreaLayer.h"
#include "platform/Utf.h"
#include "scenario/Decoder.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/app/ContextFiles.h"
#include "tests/support/app/RecordingMessageBoxes.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "ui/TextLabel.h"
#include "windows/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <filesystem>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::ExpressionAssembler;
using tyr::test::OptionNode;
using Op = CommandAssembler;
using E = ExpressionAssembler;

namespace {

// Game variables a and b, system variables s and t, all int32.
enum : uint8_t { A = 0, B = 1 };
enum : uint8_t { S = 0, T = 1 };

Op::Operand setGame(uint8_t tag, uint8_t member, int32_t value)
{
    return Op::expression(tag, [member, value](E& e) { e.presetReference(0).member(member).pushInt(value).storeI32(); });
}

// system[member] += 1
Op::Operand countSystem(uint8_t tag, uint8_t member)
{
    return Op::expression(tag, [member](E& e) {
        e.presetReference(1).member(member).presetReference(1).member(member).loadI32().pushInt(1).addI32().storeI32();
    });
}

Op::Operand text(uint8_t tag, const std::u16string& value, uint32_t stringType)
{
    return Op::expression(tag, [value, stringType](E& e) {
        e.pushString8(stringType, std::string(value.begin(), value.end()));
    });
}

class EngineSpyCmd final : public UserCmd {
public:
    explicit EngineSpyCmd(std::u16string name) : UserCmd(std::move(name)) {}
    void execute() override { ++runs; }
    int runs { 0 };
};

// The whole init chain over a scenario, without a window, on the fake clock.
class Engine {
public:
    // adjust may change the chain before it runs (steps replaced by stand-ins).
    explicit Engine(const std::string& scenarioPath, const std::function<void(InitChain&)>& adjust = {})
    {
        c.reader = std::make_shared<VyrReader>();
        if (!c.reader->readFile(std::u16string(scenarioPath.begin(), scenarioPath.end())))
            return;
        contributeAllSteps(chain);
        if (adjust)
            adjust(chain);
        ok = c.initSystem(chain);
    }
    ~Engine()
    {
        if (ok)
            c.runExitProcedure();
    }

    // Runs the scenario from its start until the decoder stops or waits.
    void run()
    {
        ASSERT_TRUE(c.decoder->start(0));
        settle();
    }
    void settle()
    {
        for (int n = 0; n < 10000 && c.decoder->isScheduled(); ++n) {
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            ruvo::core::MessagePump::getInstance().process();
        }
    }

    int32_t game(uint8_t member) const { return valueAt(c.variables->gameVariables(), member); }
    int32_t system(uint8_t member) const { return valueAt(c.variables->systemVariables(), member); }

    SystemContainer c;
    InitChain chain;
    bool ok { false };

private:
    static int32_t valueAt(ketvm::Object* object, uint8_t member)
    {
        ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(object));
        reference.selectRecordMember(member);
        return reference.asInt32().get();
    }
};

class ContextEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    // A scenario the engine accepts, saving into the sandbox's data folder, with the code by code.
    std::string writeScenario(const std::string& name, const std::function<void(CommandAssembler&)>& code,
        std::vector<std::pair<std::string, OptionNode>> options = {})
    {
        test::ScenarioBuilder builder;
        uint32_t game = builder.type("Game",
            test::TypeNode::record({ { "a", test::TypeNode::primitive(2) }, { "b", test::TypeNode::primitive(2) } }));
        uint32_t system = builder.type("System",
            test::TypeNode::record({ { "s", test::TypeNode::primitive(2) }, { "t", test::TypeNode::primitive(2) } }));
        stringType = builder.type("int8", test::TypeNode::primitive(0));
        builder.variables(int32_t(game), int32_t(system));
        builder.option("CODE_CMD_SYSTEM_NAME", OptionNode::string(u"tyr5+album"));
        builder.option("CODE_CMD_COMPATIBLE_VER", OptionNode::integer(20));
        builder.option("CODE_CMD_EXTENSION_VER", OptionNode::integer(3));
        builder.option("Registry", test::registryOption(u"Maker", u"Game"));
        builder.option("Title", OptionNode::string(u"Engine Test"));
        for (auto& [key, value] : options)
            builder.option(key, value);
        CommandAssembler c(builder.code());
        code(c);
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        std::string path = sandbox.dir().file(name);
        testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    std::string dataFile(const std::string& name) const { return sandbox.dataHome() + "/Maker/Game/" + name; }

    test::XdgSandbox sandbox;
    uint32_t stringType { 0 };
};

}

TEST_F(ContextEngineTest, SaveContinuesAtItsAddressAndLoadingReturnsThereWithTheOldValues)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler& c) {
        auto there = c.newLabel();
        auto done = c.newLabel();
        c.command(0x10, { setGame(1, A, 1) });
        c.command(0x40, { Op::intValue(0, 3), Op::codeAddress(3, there) });
        c.command(0x10, { setGame(1, B, 99) }); // skipped: the save continues at its address
        c.end();
        c.bind(there);
        // Arrivals are counted in a system variable, which loading leaves alone.
        c.command(0x10, { countSystem(1, S) });
        c.command(2, { Op::expression(0, [](E& e) { e.presetReference(1).member(S).loadI32().pushInt(2).geI32(); }),
                         Op::codeAddress(1, done) });
        c.command(0x10, { setGame(1, A, 2) });
        c.command(0x42, { Op::intValue(0, 3) });
        c.end();
        c.bind(done);
        c.command(0x10, { Op::expression(1, [](E& e) {
            e.presetReference(1).member(T).presetReference(0).member(A).loadI32().pushInt(100).addI32().storeI32();
        }) });
    });
    {
        Engine engine(path);
        ASSERT_TRUE(engine.ok);
        engine.run();
        EXPECT_EQ(engine.c.decoder->state(), Decoder::Stopped);
        EXPECT_TRUE(std::filesystem::exists(dataFile("slot003.sdt")));
        EXPECT_EQ(engine.game(A), 1);
        EXPECT_EQ(engine.game(B), 0);
        EXPECT_EQ(engine.system(S), 2);
        EXPECT_EQ(engine.system(T), 101);
    }
    // The exit wrote the system context; a second run starts with it.
    ASSERT_TRUE(std::filesystem::exists(dataFile("persists.cfg")));
    std::string second = writeScenario("second.vyr5", [](CommandAssembler&) {});
    Engine engine(second);
    ASSERT_TRUE(engine.ok);
    EXPECT_EQ(engine.system(T), 101);
    EXPECT_EQ(engine.system(S), 2);
    EXPECT_EQ(engine.game(A), 0);
}

TEST_F(ContextEngineTest, LoadOfAMissingSlotRestartsTheGame)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler& c) {
        auto done = c.newLabel();
        c.command(0x10, { countSystem(1, S) });
        c.command(2, { Op::expression(0, [](E& e) { e.presetReference(1).member(S).loadI32().pushInt(2).geI32(); }),
                         Op::codeAddress(1, done) });
        c.command(0x10, { setGame(1, A, 5) });
        c.command(0x42, { Op::intValue(0, 9) });
        c.command(0x10, { setGame(1, B, 7) });
        c.end();
        c.bind(done);
        c.command(0x10, { Op::expression(1, [](E& e) {
            e.presetReference(1).member(T).presetReference(0).member(A).loadI32().storeI32();
        }) });
    });
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    engine.run();
    EXPECT_EQ(engine.system(S), 2);
    EXPECT_EQ(engine.system(T), 0);
    EXPECT_EQ(engine.game(B), 0);
}

TEST_F(ContextEngineTest, ADamagedSaveTellsThePlayerAndTheLogWhyTheGameRestarts)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler& c) {
        auto done = c.newLabel();
        c.command(0x10, { countSystem(1, S) });
        c.command(2, { Op::expression(0, [](E& e) { e.presetReference(1).member(S).loadI32().pushInt(2).geI32(); }),
                         Op::codeAddress(1, done) });
        c.command(0x10, { setGame(1, A, 5) });
        c.command(0x42, { Op::intValue(0, 3) });
        c.end();
        c.bind(done);
    });
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    test::RecordingMessageBoxes boxes;
    engine.c.contextCmdExecutor->setMessageBoxFactory(&boxes);
    // A save of this game whose end was cut off, as a full disk or an older engine might leave it.
    std::string slot = dataFile("slot003.sdt");
    ASSERT_TRUE(engine.c.contextManager->save(ruvo::platform::utf8ToUtf16(slot)));
    std::string bytes = testsupport::readWholeFile(slot);
    testsupport::writeWholeFile(slot, bytes.substr(0, bytes.size() - 4));

    testsupport::LogCapture warnings(3);
    engine.run();
    EXPECT_EQ(engine.system(S), 2);
    EXPECT_EQ(engine.game(A), 0);
    ASSERT_EQ(boxes.texts(), std::vector<std::u16string> { loadFailureText(ruvo::platform::utf8ToUtf16(slot)) });
    EXPECT_TRUE(boxes.boxes[0]->shown);
    EXPECT_EQ(boxes.boxes[0]->flags, MessageBoxOk);
    EXPECT_NE(warnings.text().find("[" + slot + "]: the saved state's length"), std::string::npos) << warnings.text();
    EXPECT_NE(warnings.text().find("runs past the end of the file"), std::string::npos) << warnings.text();
}

// A save whose message window record was damaged and cut short: its text rectangle reads as the
// largest a record can give, 16384 x 16384 pixels, and the bytes end in its text. The load fails,
// and the window it leaves is the one a new game has; the reset that follows lays nothing of the
// record out (no window canvas past the largest a window may have is even asked for).
TEST_F(ContextEngineTest, ASaveCutInTheMessageWindowLeavesTheWindowOfANewGame)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler&) {});
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    textarealayer::TextAreaLayer& window = *engine.c.messageWindowLayer;
    auto bytesOf = [&window](bool state) {
        ruvo::io::ByteArrayOutputStream out;
        state ? window.writeState(out) : window.save(out);
        return std::string(reinterpret_cast<const char*>(out.data()), out.length());
    };
    window.setTextArea(10, 20, 300, 100);
    window.addText(u"The first line of the page,\nand the second.");
    window.setValue(1, 64);
    window.applyValues();
    ContextManager& contexts = *engine.c.contextManager;
    ASSERT_TRUE(contexts.takeSnapshot(false));
    std::string slot = dataFile("slot001.sdt");
    ASSERT_TRUE(contexts.save(ruvo::platform::utf8ToUtf16(slot)));

    const std::string record = bytesOf(false);
    const size_t state = record.size() - bytesOf(true).size();
    std::string damaged = record.substr(0, state + 4 * 8 + 1 + 4 + 60);
    damaged.replace(state + 8, 8, test::u32le(0x7FFFFFFF) + test::u32le(0x7FFFFFFF));
    std::string cut = test::cutInRecord(testsupport::readWholeFile(slot), contexts.currentSnapshot()->length(), record, damaged);
    ASSERT_FALSE(cut.empty());
    testsupport::writeWholeFile(slot, cut);
    const std::string newGame = [&] {
        auto fresh = engine.c.layerManager->createLayer("TextAreaLayer");
        ruvo::io::ByteArrayOutputStream out;
        fresh->save(out);
        return std::string(reinterpret_cast<const char*>(out.data()), out.length());
    }();

    testsupport::LogCapture warnings(3);
    EXPECT_FALSE(contexts.load(ruvo::platform::utf8ToUtf16(slot)));
    EXPECT_NE(contexts.lastLoadFailure().find("(tyr::textarealayer::TextAreaLayer)"), std::string::npos)
        << contexts.lastLoadFailure();
    EXPECT_NE(contexts.lastLoadFailure().find("end of data"), std::string::npos) << contexts.lastLoadFailure();
    EXPECT_EQ(bytesOf(false), newGame);
    ASSERT_TRUE(contexts.reset(true)); // as every caller of a failed load does
    EXPECT_EQ(bytesOf(false), newGame);
    EXPECT_EQ(window.textRect(), (ruvo::imagecompo::Rect { 0, 0, 400, 200 }));
    ASSERT_TRUE(window.canvas());
    EXPECT_EQ(window.canvas()->width(), 400);
    EXPECT_EQ(window.canvas()->height(), 200);
    EXPECT_EQ(warnings.count(u"too large"), 0u) << warnings.text();
}

namespace {

std::string bytesOf(const ContextBlob& blob)
{
    return blob ? std::string(reinterpret_cast<const char*>(blob->data()), blob->length()) : std::string();
}

// Where two blobs first differ, for a failure message (their sizes when one is the other's start).
std::string firstDifference(const std::string& a, const std::string& b)
{
    size_t at = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin();
    return "first difference at byte " + std::to_string(at) + " (sizes " + std::to_string(a.size()) + " and "
        + std::to_string(b.size()) + ")";
}

// Gives the window values of the attributes that a reset keeps (a source clip, a local origin, a
// skew and a 3D placement, all from base) and one filter.
void dressWindow(textarealayer::TextAreaLayer& window, double base, const std::string& filter, int32_t parameter)
{
    const std::pair<int, double> values[] = { { LayerAttr::SrcClipEnabled, 1 }, { LayerAttr::SrcClipX, base },
        { LayerAttr::SrcClipY, base + 1 }, { LayerAttr::SrcClipW, 200 + base }, { LayerAttr::SrcClipH, 90 },
        { LayerAttr::LocalX, base + 2 }, { LayerAttr::LocalY, base + 3 }, { LayerAttr::SKX, base * 2 },
        { LayerAttr::SKY, base }, { LayerAttr::X3D, base + 4 }, { LayerAttr::Z3D, base * 10 },
        { LayerAttr::RY3D, base + 5 }, { LayerAttr::AutoZEnabled3D, 1 } };
    for (const auto& [id, value] : values)
        window.setValue(id, value);
    ASSERT_TRUE(window.addFilter(filter, 0, 0, 100));
    window.setValue(100, parameter);
    window.applyValues();
}

}

// A real save whose message window has the attributes and the filter that a reset keeps, cut at
// every record boundary and inside every record (in the window's record at each of its parts). A
// failed load keeps nothing of the file: the game is what a reset gives the game from before the
// load, both right after the load and after the reset that its callers run.
TEST_F(ContextEngineTest, ASaveCutAnywhereLeavesWhatAResetGivesTheGameFromBeforeTheLoad)
{
    std::string path = writeScenario("game.vyr5", [this](CommandAssembler& c) {
        c.command(0x10, { setGame(1, A, 5) });
        c.command(0x190, { Op::intValue(0, 5), Op::intValue(2, 0x336699), Op::doubleValue(16 + 1, 40) });
        c.command(0x44, { text(0, u"Chapter 9", stringType) });
    });
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    engine.run();
    textarealayer::TextAreaLayer& window = *engine.c.messageWindowLayer;
    ContextManager& contexts = *engine.c.contextManager;
    auto gameBytes = [&contexts] { return bytesOf(ContextManager::makeBlob(contexts.gameHolders())); };

    window.setTextArea(10, 20, 300, 100);
    window.addText(u"A line of the saved page,\nand the next.");
    dressWindow(window, 7, "BOX_BLUR_FILTER", 2);
    ASSERT_TRUE(contexts.takeSnapshot(false));
    const std::u16string slot = ruvo::platform::utf8ToUtf16(dataFile("slot001.sdt"));
    ASSERT_TRUE(contexts.save(slot));
    const std::string saved = bytesOf(contexts.currentSnapshot());
    const std::string file = testsupport::readWholeFile(dataFile("slot001.sdt"));
    const std::string head = file.substr(0, file.size() - saved.size() - 4);

    // The records' offsets, and the parts of the window's record.
    std::vector<std::pair<size_t, std::string>> cuts;
    {
        ruvo::io::ByteArrayOutputStream records;
        const std::vector<ContextHolder*>& holders = contexts.gameHolders();
        for (size_t i = 0; i < holders.size(); ++i) {
            const size_t start = records.length();
            holders[i]->save(records);
            const size_t end = records.length();
            const std::string name = "record " + std::to_string(i + 1);
            for (size_t at : { start, start + 1, (start + end) / 2, end - 1 })
                if (at > 0 && at < end)
                    cuts.push_back({ at, name });
            if (holders[i] != static_cast<ContextHolder*>(&window))
                continue;
            ruvo::io::ByteArrayOutputStream values, filters, state;
            window.saveValues(values, LayerAttr::ImageLayerCount);
            imagefilter::writeFilterSequence(filters, imagefilter::filterSequenceOf(window)->entries(),
                engine.c.reader.get());
            window.writeState(state);
            const size_t valuesEnd = start + 8 + values.length();
            const size_t filtersEnd = valuesEnd + filters.length();
            const size_t stateStart = end - state.length();
            const std::pair<size_t, const char*> parts[] = { { start + 8, "after its tag" },
                { start + 8 + 8 * LayerAttr::SrcClipEnabled + 4, "in the attributes past the common ones" },
                { valuesEnd, "after the attributes" }, { (valuesEnd + filtersEnd) / 2, "in the filters" },
                { filtersEnd, "after the filters" }, { stateStart, "after the backgrounds" },
                { stateStart + 20, "in the text area" }, { (stateStart + end) / 2, "in the page" } };
            for (const auto& [at, what] : parts)
                cuts.push_back({ at, name + " (the window) " + what });
        }
        ASSERT_EQ(bytesOf(ContextManager::makeBlob(holders)), saved);
    }

    // The game before the load: another window with its own kept attributes and filter.
    dressWindow(window, 3, "COLOR_OVERLAY_FILTER", 128);
    const ContextBlob before = ContextManager::makeBlob(contexts.gameHolders());
    ASSERT_TRUE(contexts.restoreFromBlob(before));
    ASSERT_TRUE(contexts.reset(true));
    const std::string expected = gameBytes();
    // The whole file loads, and the reset after it keeps the saved window's attributes and filter.
    ASSERT_TRUE(contexts.load(slot));
    ASSERT_TRUE(contexts.reset(true));
    ASSERT_NE(gameBytes(), expected);

    testsupport::LogCapture warnings(3);
    for (const auto& [cut, where] : cuts) {
        SCOPED_TRACE("blob cut at byte " + std::to_string(cut) + ", " + where);
        ASSERT_TRUE(contexts.restoreFromBlob(before));
        testsupport::writeWholeFile(dataFile("slot001.sdt"), head + test::u32le(uint32_t(cut)) + saved.substr(0, cut));
        ASSERT_FALSE(contexts.load(slot));
        std::string after = gameBytes();
        EXPECT_TRUE(after == expected) << firstDifference(after, expected);
        ASSERT_TRUE(contexts.reset(true));
        after = gameBytes();
        EXPECT_TRUE(after == expected) << firstDifference(after, expected);
    }
    EXPECT_EQ(warnings.count(u"did not come back"), 0u) << warnings.text();

    // The window's own load (a font change's rebuild, the windows of the layer manager) keeps
    // nothing of a damaged record either: the window is as a reset leaves it from before.
    ASSERT_TRUE(contexts.restoreFromBlob(before));
    auto windowBytes = [&window] {
        ruvo::io::ByteArrayOutputStream out;
        window.save(out);
        return std::string(reinterpret_cast<const char*>(out.data()), out.length());
    };
    const std::string windowBefore = windowBytes();
    window.reset();
    const std::string windowReset = windowBytes();
    ruvo::io::ByteArrayOutputStream savedWindow;
    dressWindow(window, 7, "BOX_BLUR_FILTER", 2);
    window.save(savedWindow);
    const std::string record(reinterpret_cast<const char*>(savedWindow.data()), savedWindow.length());
    for (size_t cut : { size_t(8 + 8 * LayerAttr::SrcClipEnabled + 4), size_t(8 + 8 * LayerAttr::ImageLayerCount + 4),
             record.size() / 2, record.size() - 1 }) {
        SCOPED_TRACE("window record cut at byte " + std::to_string(cut));
        ruvo::io::MemoryInputStream restore(windowBefore.data(), windowBefore.data() + windowBefore.size());
        ASSERT_TRUE(window.load(restore));
        ruvo::io::MemoryInputStream damaged(record.data(), record.data() + cut);
        EXPECT_THROW(window.load(damaged), ruvo::io::IOException);
        const std::string after = windowBytes();
        EXPECT_TRUE(after == windowReset) << firstDifference(after, windowReset);
    }
}

TEST_F(ContextEngineTest, LayersAndTheMessageWindowComeBackInAFreshContainer)
{
    std::string path = writeScenario("layers.vyr5", [this](CommandAssembler& c) {
        c.command(0x190, { Op::intValue(0, 5), Op::intValue(2, 0x336699), Op::doubleValue(16 + 1, 40),
                             Op::doubleValue(16 + 24, 100), Op::doubleValue(16 + 25, 50) });
        c.command(0x44, { text(0, u"Chapter 9", stringType) });
        c.command(0x40, { Op::intValue(0, 1), text(2, u"before the storm", stringType) });
    });
    {
        Engine first(path);
        ASSERT_TRUE(first.ok);
        textarealayer::TextAreaLayer& window = *first.c.messageWindowLayer;
        window.setTextArea(10, 20, 300, 100);
        window.setVertical(true);
        window.setValue(1, 64);
        window.applyValues();
        // Without a window the screen has no size; give the screen area the game's.
        first.c.screenArea->setRectXYWH(0, 0, 640, 480);
        first.run();
        ASSERT_TRUE(std::filesystem::exists(dataFile("slot001.sdt")));
    }

    Engine fresh(path);
    ASSERT_TRUE(fresh.ok);
    ASSERT_FALSE(fresh.c.layerManager->findLayer(5));
    ASSERT_TRUE(fresh.c.contextManager->load(fresh.c.contextManager->getSlotFilePath(1)));
    std::shared_ptr<ManagedLayer> layer = fresh.c.layerManager->findLayer(5);
    ASSERT_TRUE(layer);
    EXPECT_STREQ(layer->getTypeName(), "ColorLayer");
    EXPECT_EQ(layer->getAnimationTarget()->get(1), 40);
    EXPECT_EQ(layer->getAnimationTarget()->get(24), 100);
    textarealayer::TextAreaLayer& window = *fresh.c.messageWindowLayer;
    EXPECT_EQ(window.getValue(1), 64);
    EXPECT_EQ(window.areaWidth(), 300);
    EXPECT_TRUE(window.isVertical());
    EXPECT_EQ(fresh.c.chapterSummarizer->getChapter(), u"Chapter 9");

    // The summary of the slot, in the order of the summarizers.
    ContextSummaryPtr summary = fresh.c.contextManager->readSlotSummary(1);
    ASSERT_TRUE(summary);
    std::vector<std::string> names;
    for (size_t i = 0; i < summary->size(); ++i)
        names.push_back(summary->getEntryName(i));
    EXPECT_EQ(names, (std::vector<std::string> { "date", "chapter", "comment", "thumbnail", "textarea" }));
    EXPECT_EQ(summary->getString("comment")->getText(), u"before the storm");
    auto thumbnail = std::dynamic_pointer_cast<ContextSummaryImage>(summary->findItem("thumbnail"));
    ASSERT_TRUE(thumbnail && thumbnail->getImage());
    const ruvo::image::ImageBRGB& picture = *thumbnail->getImage();
    ruvo::test::savePictureIfAsked(picture, "context_thumbnail");
    EXPECT_EQ(picture.width(), 240);
    EXPECT_EQ(picture.height(), 180);
    // The colour layer (40, 0, 100 x 50) at 240/640 of its size; black elsewhere.
    EXPECT_EQ(ruvo::image::getPixel(&picture, 30, 5) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(ruvo::image::getPixel(&picture, 200, 150) & 0xFFFFFF, 0u);
}

TEST_F(ContextEngineTest, ContextCommands)
{
    // A file of another game in the context folder.
    std::filesystem::create_directories(dataFile(""));
    std::string path = writeScenario("game.vyr5", [this](CommandAssembler& c) {
        auto skipped = c.newLabel();
        auto exists = c.newLabel();
        auto missing = c.newLabel();
        auto tested = c.newLabel();
        // Refused (saving is off and not forced): nothing written, execution goes on after it.
        c.command(0x40, { Op::intValue(0, 4), Op::codeAddress(3, skipped), Op::boolValue(6, false) });
        c.command(0x10, { setGame(1, B, 1) });
        c.bind(skipped);
        // Four saves spread over three files; the fourth replaces the oldest.
        for (int i = 0; i < 4; ++i)
            c.command(0x40, { text(1, u"auto.sdt", stringType), Op::intValue(7, 3),
                                text(2, u"save " + std::u16string(1, char16_t(u'0' + i)), stringType) });
        // No target: the save window, even while saving is off; asked again while it is open, no
        // second window.
        c.command(0x40, {});
        c.command(0x40, {});
        c.command(0x41, { Op::boolValue(0, true), Op::boolValue(1, true) });
        c.command(0x43, { Op::boolValue(0, true) });
        c.command(0x46, { Op::codeAddress(0, exists), Op::codeAddress(1, missing), text(3, u"foreign.sdt", stringType) });
        c.bind(exists);
        c.command(0x10, { setGame(1, A, 1) });
        c.command(2, { Op::codeAddress(1, tested) });
        c.bind(missing);
        c.command(0x10, { setGame(1, A, 2) });
        c.bind(tested);
        c.command(0x46, { Op::codeAddress(0, exists), Op::intValue(2, 4) }); // slot 4 was refused: no jump
        c.command(0x45, {});
    });
    testsupport::writeWholeFile(dataFile("foreign.sdt"), "RGMH not ours");
    // The spy stands in for the save window's "Save".
    Engine engine(path, [](InitChain& chain) { chain.replace(79, [](SystemContainer&) { return true; }); });
    ASSERT_TRUE(engine.ok);
    auto save = std::make_shared<EngineSpyCmd>(u"Save");
    engine.c.userCmdManager->add(save);
    engine.run();
    EXPECT_EQ(engine.c.decoder->state(), Decoder::Stopped);

    EXPECT_FALSE(std::filesystem::exists(dataFile("slot004.sdt")));
    EXPECT_EQ(engine.game(B), 1);
    ContextManager& manager = *engine.c.contextManager;
    auto commentOf = [&manager](const char* name) {
        ContextSummaryPtr summary = manager.readFileSummary(manager.getContextFilePath(std::u16string(name, name + std::strlen(name))));
        return summary ? summary->getString("comment")->getText() : u"(none)";
    };
    EXPECT_EQ(commentOf("auto0.sdt"), u"save 3");
    EXPECT_EQ(commentOf("auto1.sdt"), u"save 1");
    EXPECT_EQ(commentOf("auto2.sdt"), u"save 2");
    EXPECT_EQ(save->runs, 1);
    // Running until its window closes: the player's key for it opens nothing over it either.
    EXPECT_TRUE(save->isRunning());
    EXPECT_FALSE(save->start(nullptr));
    save->finish(true);
    EXPECT_FALSE(save->isRunning());
    EXPECT_EQ(engine.game(A), 2);
    EXPECT_TRUE(std::filesystem::exists(dataFile("persists.cfg")));

    UserSaveLoadProxy& proxy = *engine.c.userSaveLoadProxy;
    EXPECT_TRUE(proxy.saveSwitch().isEnabled());
    EXPECT_TRUE(proxy.loadSwitch().isEnabled());
    EXPECT_TRUE(proxy.snapshotBeforeSave());
    // The proxy saves the live state now (snapshot flag), with its comment, and loads it back.
    ASSERT_TRUE(proxy.save(manager.getContextFilePath(u"user.sdt"), u"by the player"));
    EXPECT_EQ(commentOf("user.sdt"), u"by the player");
    ASSERT_TRUE(proxy.load(manager.getContextFilePath(u"user.sdt")));
    EXPECT_TRUE(proxy.saveSwitch().isEnabled());
    // A failed load through the proxy starts a new game, which switches saving and loading off.
    EXPECT_FALSE(proxy.load(manager.getContextFilePath(u"foreign.sdt")));
    EXPECT_EQ(engine.game(A), 0);
    EXPECT_FALSE(proxy.saveSwitch().isEnabled());
    EXPECT_FALSE(proxy.loadSwitch().isEnabled());
    EXPECT_FALSE(proxy.snapshotBeforeSave());
    EXPECT_FALSE(proxy.save(manager.getContextFilePath(u"user.sdt"), u""));
    EXPECT_FALSE(proxy.load(manager.getContextFilePath(u"user.sdt")));
}

// 0x46 asks whether there is a save to go on from: a file cut inside its saved state (whose summary
// still reads) or of another version takes the scenario's way for a missing file.
TEST_F(ContextEngineTest, TestingASaveFindsOnlyOneThatLoads)
{
    auto add = [](uint8_t member, int32_t value) {
        return Op::expression(1, [member, value](E& e) {
            e.presetReference(0).member(member).presetReference(0).member(member).loadI32().pushInt(value).addI32().storeI32();
        });
    };
    // Slot s found adds 1 << s to a, missing adds it to b.
    std::string path = writeScenario("game.vyr5", [&add](CommandAssembler& c) {
        for (int32_t slot = 1; slot <= 4; ++slot) {
            auto exists = c.newLabel();
            auto missing = c.newLabel();
            auto next = c.newLabel();
            c.command(0x46, { Op::codeAddress(0, exists), Op::codeAddress(1, missing), Op::intValue(2, slot) });
            c.bind(exists);
            c.command(0x10, { add(A, 1 << slot) });
            c.command(2, { Op::codeAddress(1, next) });
            c.bind(missing);
            c.command(0x10, { add(B, 1 << slot) });
            c.bind(next);
        }
    });
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    ContextManager& manager = *engine.c.contextManager;
    // Slot 1 sound, slot 2 cut by its last bytes, slot 3 of another version, slot 4 missing.
    for (int32_t slot : { 1, 2 })
        ASSERT_TRUE(manager.save(manager.getSlotFilePath(slot)));
    const std::string cut = ruvo::platform::utf16ToUtf8(manager.getSlotFilePath(2));
    std::string bytes = testsupport::readWholeFile(cut);
    testsupport::writeWholeFile(cut, bytes.substr(0, bytes.size() - 4));
    ASSERT_NE(manager.readSlotSummary(2), nullptr);
    const std::u16string header = manager.getGameHeaderText();
    manager.setGameHeaderText(header + u"-other");
    ASSERT_TRUE(manager.save(manager.getSlotFilePath(3)));
    manager.setGameHeaderText(header);

    engine.run();
    EXPECT_EQ(engine.game(A), 1 << 1);
    EXPECT_EQ(engine.game(B), (1 << 2) + (1 << 3) + (1 << 4));
}

TEST_F(ContextEngineTest, OptionsNameTheFilesAndTheImportSources)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler&) {},
        { { "ContextTitle", OptionNode::string(u"Saga") }, { "ContextVersion", OptionNode::string(u"2") },
            { "GameContextVersion", OptionNode::string(u"2.1") }, { "ContextFileDotExtension", OptionNode::string(u".sav") },
            { "ContextFileNamePrefixSlot", OptionNode::string(u"s") }, { "SystemContextFileName", OptionNode::string(u"sys.dat") },
            { "InitialSystemContextSources",
                OptionNode::tuple({ OptionNode::map({ { "Manufacturer", OptionNode::string(u"Old") },
                                        { "SystemContextVersion", OptionNode::string(u"1") } }),
                    // The game's own folder again: not a second source.
                    OptionNode::map({ { "ContextTitle", OptionNode::string(u"Other") } }) }) } });
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    ContextManager& manager = *engine.c.contextManager;
    auto wide = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
    EXPECT_EQ(manager.getGameHeaderText(), u"TYR5 GAME CONTEXT FILE:Saga:2.1");
    EXPECT_EQ(manager.getSlotFilePath(12), wide(dataFile("s012.sav")));
    EXPECT_EQ(manager.systemContextFileName(), u"sys.dat");
    const auto& sources = manager.systemContextSources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].directory, wide(sandbox.dataHome() + "/Maker/Game"));
    EXPECT_EQ(sources[0].headerText, u"TYR5 SYSTEM CONTEXT FILE:Saga:2");
    EXPECT_EQ(sources[1].directory, wide(sandbox.dataHome() + "/Old/Game"));
    EXPECT_EQ(sources[1].headerText, u"TYR5 SYSTEM CONTEXT FILE:Saga:1");
    // No game id: files start with the header text.
    ASSERT_TRUE(manager.save(manager.getSlotFilePath(1)));
    EXPECT_EQ(testsupport::readWholeFile(dataFile("s001.sav")).substr(0, 4), std::string("T\0Y\0", 4));
}

TEST_F(ContextEngineTest, GameIdOptionInstallsTheHeaderBlock)
{
    struct Case {
        const char* guid;
        bool block;
    };
    const Case cases[] = {
        { "{12345678-9ABC-DEF0-0123-456789ABCDEF}", true },
        { "12345678-9ABC-DEF0-0123-456789ABCDE", false }, // 31 digits
        { "00000000-0000-0000-0000-000000000000", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        std::string guid = c.guid;
        std::string path = writeScenario("game.vyr5", [](CommandAssembler&) {},
            { { "ContextFileGameGuid", OptionNode::string(std::u16string(guid.begin(), guid.end())) } });
        Engine engine(path);
        ASSERT_TRUE(engine.ok);
        ContextManager& manager = *engine.c.contextManager;
        ASSERT_TRUE(manager.save(manager.getSlotFilePath(2)));
        std::string file = testsupport::readWholeFile(dataFile("slot002.sdt"));
        EXPECT_EQ(file.substr(0, 4) == "RGMH", c.block);
        EXPECT_TRUE(manager.readSlotSummary(2));
    }
}

TEST_F(ContextEngineTest, ResumeAndSaveOnExitGoThroughTheProxy)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler&) {}, { { "SaveOnExitEnabled", OptionNode::integer(1) } });
    struct Case {
        const char* what;
        bool savingOn;
        bool resumeSetting;
        bool resumeWritten;
        bool exitWritten;
    };
    const Case cases[] = {
        { "saving switched off", false, true, false, false },
        { "saving on", true, true, true, true },
        { "resume setting off", true, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeWholeFile(dataFile("resume.cfg"), "an older resume file");
        std::filesystem::remove(dataFile("onexit.sdt"));
        {
            Engine engine(path);
            ASSERT_TRUE(engine.ok);
            ASSERT_TRUE(engine.c.startupCompleted);
            engine.c.resumeArmed = true;
            engine.c.userSaveLoadProxy->saveSwitch().setEnabled(c.savingOn);
            bool setting = c.resumeSetting;
            engine.c.hooks.resumeOnStartupEnabled = [setting] { return setting; };
        }
        ContextManager reader;
        reader.setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Engine Test:");
        ContextSummarizerComment registersStringItems;
        auto commentOf = [&reader](const std::string& file) {
            ContextSummaryPtr summary = reader.readFileSummary(std::u16string(file.begin(), file.end()));
            return summary && summary->getString("comment") ? summary->getString("comment")->getText() : u"(none)";
        };
        EXPECT_EQ(std::filesystem::exists(dataFile("resume.cfg")), c.resumeWritten);
        if (c.resumeWritten) {
            EXPECT_EQ(commentOf(dataFile("resume.cfg")), u"for Resume On Startup");
        }
        EXPECT_EQ(std::filesystem::exists(dataFile("onexit.sdt")), c.exitWritten);
        if (c.exitWritten) {
            EXPECT_EQ(commentOf(dataFile("onexit.sdt")), u"Auto Saved On Exit");
        }
    }

    // A folder in the resume file's place goes only when it is empty.
    std::filesystem::remove(dataFile("resume.cfg"));
    std::filesystem::create_directories(dataFile("resume.cfg/kept"));
    for (bool empty : { false, true }) {
        if (empty)
            std::filesystem::remove(dataFile("resume.cfg/kept"));
        Engine engine(path);
        ASSERT_TRUE(engine.ok);
        engine.c.resumeArmed = true;
        engine.c.runExitProcedure();
        engine.ok = false;
        EXPECT_EQ(std::filesystem::exists(dataFile("resume.cfg")), !empty);
    }
}

TEST_F(ContextEngineTest, AFailedReloadWritesNothingFromTheResetGameAtExit)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler&) {}, { { "SaveOnExitEnabled", OptionNode::integer(1) } });
    std::filesystem::remove(dataFile("onexit.sdt"));
    {
        Engine engine(path);
        ASSERT_TRUE(engine.ok);
        // Start-up takes the resume file away; one that a later session left stands in for it.
        testsupport::writeWholeFile(dataFile("resume.cfg"), "an older resume file");
        engine.c.resumeArmed = true;
        engine.c.hooks.resumeOnStartupEnabled = [] { return true; };
        auto reload = std::dynamic_pointer_cast<UserCmdReloadVyr>(engine.c.userCmdManager->find(u"ReloadVyr"));
        ASSERT_NE(reload, nullptr);
        // The scenario breaks between start-up and the reload: the game is reset, then reading fails.
        testsupport::writeWholeFile(path, "not a scenario");
        EXPECT_EQ(reload->reload(), UserCmdReloadVyr::ReloadResult::Failed);
        EXPECT_FALSE(engine.c.systemContextLoaded);
        EXPECT_FALSE(engine.c.startupCompleted);
        EXPECT_FALSE(engine.c.resumeArmed);
    }
    EXPECT_EQ(testsupport::readWholeFile(dataFile("resume.cfg")), "an older resume file");
    EXPECT_FALSE(std::filesystem::exists(dataFile("onexit.sdt")));
}

// Once a reload failed after its reset, the system state is not the one the session gathered: no
// write of the system data may replace the file with it, whatever asks for the write.
TEST_F(ContextEngineTest, AfterAFailedReloadNothingWritesTheSystemData)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler& c) {
        auto written = c.newLabel();
        c.command(0x10, { countSystem(1, S) });
        c.command(0x45, { Op::codeAddress(0, written) });
        c.end();
        c.bind(written);
        c.command(0x10, { setGame(1, A, 1) });
    });
    const std::string scenario = testsupport::readWholeFile(path);
    const std::string persists = dataFile("persists.cfg");
    std::string kept;
    {
        Engine engine(path);
        ASSERT_TRUE(engine.ok);
        engine.run();
        ASSERT_EQ(engine.game(A), 1); // 0x45 wrote the file and went on at its address
        kept = testsupport::readWholeFile(persists);
        ASSERT_FALSE(kept.empty());

        auto reload = std::dynamic_pointer_cast<UserCmdReloadVyr>(engine.c.userCmdManager->find(u"ReloadVyr"));
        ASSERT_NE(reload, nullptr);
        testsupport::writeWholeFile(path, "not a scenario");
        EXPECT_EQ(reload->reload(), UserCmdReloadVyr::ReloadResult::Failed);
        ASSERT_FALSE(engine.c.systemContextLoaded);
        testsupport::writeWholeFile(path, scenario);
        // The demo runs 0x45 at every title: here the script changes a system variable, then asks.
        engine.run();
        EXPECT_EQ(engine.system(S), 2);
        EXPECT_EQ(engine.game(A), 0) << "0x45 reported a write";
        EXPECT_EQ(testsupport::readWholeFile(persists), kept) << "0x45";
        ContextManager& contexts = *engine.c.contextManager;
        ASSERT_TRUE(contexts.takeSnapshot(false));
        EXPECT_TRUE(contexts.save(contexts.getSlotFilePath(2)));
        EXPECT_EQ(testsupport::readWholeFile(persists), kept) << "a save";
        EXPECT_TRUE(contexts.reset(true));
        EXPECT_EQ(testsupport::readWholeFile(persists), kept) << "a new game";
        EXPECT_EQ(reload->reload(), UserCmdReloadVyr::ReloadResult::Failed);
        EXPECT_EQ(testsupport::readWholeFile(persists), kept) << "a second reload";
        engine.c.saveLastingData();
        EXPECT_EQ(testsupport::readWholeFile(persists), kept) << "the lost display's writes";
    }
    EXPECT_EQ(testsupport::readWholeFile(persists), kept) << "the exit";
}

TEST_F(ContextEngineTest, AReloadThatCannotKeepTheGameTellsThePlayerAndTheLogWhy)
{
    // The game waits far into its code, just after a snapshot; the rebuilt scenario is much shorter.
    std::string path = writeScenario("game.vyr5", [](CommandAssembler& c) {
        for (int32_t i = 1; i <= 20; ++i)
            c.command(0x10, { setGame(1, A, i) });
        c.command(0x47);
        c.command(0x3c, { Op::intValue(0, 30000), Op::boolValue(2, false) });
    });
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    engine.run();
    ASSERT_EQ(engine.game(A), 20);
    writeScenario("game.vyr5", [](CommandAssembler&) {});

    auto reload = std::dynamic_pointer_cast<UserCmdReloadVyr>(engine.c.userCmdManager->find(u"ReloadVyr"));
    ASSERT_NE(reload, nullptr);
    ASSERT_TRUE(reload->start(nullptr));
    testsupport::LogCapture warnings(3);
    reload->onAnswer({ 0, MessageBoxResultYes });

    // A new game in the new scenario, said as every load that restarts the game says it, naming the
    // scenario and the log.
    EXPECT_EQ(engine.game(A), 0);
    auto* box = dynamic_cast<MessageBoxQiv*>(reload->getBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->frame().getTextLabel()->getText(), loadFailureText(ruvo::platform::utf8ToUtf16(path)));
    EXPECT_TRUE(reload->isRunning());
    EXPECT_EQ(warnings.count(u"The game could not be loaded [" + ruvo::platform::utf8ToUtf16(path) + u"]: record 2 (tyr::Decoder)"),
        1u)
        << warnings.text();
    reload->onAnswer({ 0, MessageBoxResultOk });
    EXPECT_FALSE(reload->isRunning());
    // The system data of the session was kept and is still written at exit.
    EXPECT_TRUE(engine.c.systemContextLoaded);
}

// The system data is written after every save and every new game as well, so a session that ends
// without its exit procedure (a crash) keeps what it gathered up to then.
TEST_F(ContextEngineTest, ASaveAndANewGameWriteTheSystemDataAsWell)
{
    std::string path = writeScenario("game.vyr5", [](CommandAssembler& c) {
        c.command(0x10, { countSystem(1, S) });
        c.command(0x40, { Op::intValue(0, 3) });
        c.command(0x10, { countSystem(1, T) });
        c.command(0x3c, { Op::intValue(0, 30000), Op::boolValue(2, false) });
    });
    const std::string persists = dataFile("persists.cfg");
    std::filesystem::remove(persists);
    {
        Engine engine(path);
        ASSERT_TRUE(engine.ok);
        engine.run();
        ASSERT_TRUE(std::filesystem::exists(dataFile("slot003.sdt")));
        EXPECT_TRUE(std::filesystem::exists(persists));
        // Gone without the exit procedure.
        engine.ok = false;
    }
    Engine engine(path);
    ASSERT_TRUE(engine.ok);
    EXPECT_EQ(engine.system(S), 1);
    EXPECT_EQ(engine.system(T), 0);
    engine.run();
    std::filesystem::remove(persists);
    ASSERT_TRUE(engine.c.contextManager->reset(true));
    EXPECT_TRUE(std::filesystem::exists(persists));
    engine.ok = false;
    Engine after(path);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.system(S), 2);
    EXPECT_EQ(after.system(T), 1);
}
