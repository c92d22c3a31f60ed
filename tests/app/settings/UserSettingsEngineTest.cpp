/*
 * Runs whole scenarios through the engine's init chain without a window, showing a setting
 * declared by the scenario controlling a layer and persisting between runs. writeScenario builds a
 * scenario file that declares the slider "Alpha", creates a layer, binds its opacity to the slider
 * and then appends test commands. SettingsEngine loads that file, runs every init step and pumps
 * timers and messages while the decoder runs. On destruction it runs the exit procedure, which the
 * tests show saves settings to the store. Tests read the store back, after each engine is gone,
 * through a reader with the same Registry option.
 */
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/settings/AppSettingsBase.h"
#include "app/settings/UserSettingManager.h"
#include "core/AnimationTargetElement.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MessagePump.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "scenario/Decoder.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::ExpressionAssembler;
using tyr::test::OptionNode;
using Op = CommandAssembler;
using E = ExpressionAssembler;

namespace {

// Layer id used by the create and bind commands and by opacity().
constexpr int32_t kLayer = 5;
// Property index the bind command targets and opacity() reads from the layer's animation target.
constexpr int kOpacity = 10;

// The whole init chain over a scenario file, without a window; the exit procedure runs when it goes.
class SettingsEngine {
public:
    explicit SettingsEngine(const std::string& path)
    {
        c.reader = std::make_shared<VyrReader>();
        // A file that cannot be read leaves ok false, so the init chain and the exit procedure are
        // both skipped.
        if (!c.reader->readFile(std::u16string(path.begin(), path.end())))
            return;
        contributeAllSteps(chain);
        ok = c.initSystem(chain);
    }
    ~SettingsEngine()
    {
        // Only an engine that finished init runs the exit procedure, and the first test relies on
        // that to store Alpha.
        if (ok)
            c.runExitProcedure();
    }
    void run()
    {
        ASSERT_TRUE(c.decoder->start(0));
        // Pumps timers and then messages in each round, at most 10000 rounds, until the decoder
        // stops.
        for (int n = 0; n < 10000 && c.decoder->isScheduled(); ++n) {
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            ruvo::core::MessagePump::getInstance().process();
        }
    }
    double opacity() const
    {
        std::shared_ptr<ManagedLayer> layer = c.layerManager->findLayer(kLayer);
        // -1 means layer 5 was never created.
        return layer ? layer->getAnimationTarget()->get(kOpacity) : -1;
    }
    int32_t game(uint8_t member) const
    {
        ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(c.variables->gameVariables()));
        reference.selectRecordMember(member);
        return reference.asInt32().get();
    }

    SystemContainer c;
    InitChain chain;
    bool ok { false };
};

class UserSettingsEngineTest : public ::testing::Test {
protected:
    // Installed once for the suite, before any engine is built.
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    // A game declaring the slider "Alpha" (0..255, starting at 255); its code creates colour layer 5,
    // binds its opacity to "Alpha" with the factor 1/255 and then runs more.
    std::string writeScenario(const std::string& name, const std::function<void(CommandAssembler&)>& more,
        std::vector<OptionNode::Entry> options = {})
    {
        test::ScenarioBuilder builder;
        uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
        uint32_t system = builder.type("System", test::TypeNode::record({ { "s", test::TypeNode::primitive(2) } }));
        // Kept for key(), which pushes "Alpha" as a string of this type.
        stringType = builder.type("int8", test::TypeNode::primitive(0));
        builder.variables(int32_t(game), int32_t(system));
        builder.option("CODE_CMD_SYSTEM_NAME", OptionNode::string(u"tyr5+album"));
        builder.option("CODE_CMD_COMPATIBLE_VER", OptionNode::integer(20));
        builder.option("CODE_CMD_EXTENSION_VER", OptionNode::integer(3));
        builder.option("Registry", test::registryOption(u"Maker", u"Settings"));
        builder.option("SettingItemAny",
            OptionNode::map({ { "Items",
                OptionNode::tuple({ OptionNode::map({ { "Id", OptionNode::string(u"Alpha") },
                    { "Title", OptionNode::string(u"Window opacity") }, { "Type", OptionNode::string(u"IntLinear") },
                    { "Default", OptionNode::integer(255) }, { "Max", OptionNode::integer(255) } }) }) } }));
        // Extra options come after the standard ones, for example a SettingItemForcedStatus entry.
        for (auto& [key, value] : options)
            builder.option(key, value);
        CommandAssembler c(builder.code());
        c.command(0x190, { Op::intValue(0, kLayer), Op::intValue(2, 0x336699) });
        // With the 1/255 factor an index of 128 gives an opacity of 128/255, and 64 gives 64/255.
        c.command(0xbc, { key(0), Op::intValue(1, kLayer), Op::intValue(2, kOpacity), Op::doubleValue(3, 1),
                            Op::doubleValue(4, 255) });
        if (more)
            more(c);
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        std::string path = sandbox.dir().file(name);
        testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // Needs stringType from writeScenario; the more callback that calls it runs inside
    // writeScenario after that assignment.
    Op::Operand key(uint8_t tag) const
    {
        uint32_t type = stringType;
        return Op::expression(tag, [type](E& e) { e.pushString8(type, "Alpha"); });
    }

    test::XdgSandbox sandbox;
    uint32_t stringType { 0 };
};

}

TEST_F(UserSettingsEngineTest, ADeclaredSettingDrivesALayerAndComesBackNextRun)
{
    std::string first = writeScenario("first.vyr5", [this](CommandAssembler& c) {
        c.command(0xb9, { key(0), Op::intValue(1, 128) });
    });
    {
        SettingsEngine engine(first);
        ASSERT_TRUE(engine.ok);
        // Nothing is stored yet, so Alpha starts at its declared default 255.
        EXPECT_EQ(engine.c.userSettingManager->findItem(u"Alpha")->getIndex(), 255);
        engine.run();
        EXPECT_DOUBLE_EQ(engine.opacity(), 128.0 / 255.0);
    }
    // This scenario adds no commands, so a value of 128 can only come from the store written at
    // the first engine's exit.
    std::string second = writeScenario("second.vyr5", {});
    {
        SettingsEngine engine(second);
        ASSERT_TRUE(engine.ok);
        SettingItemPtr alpha = engine.c.userSettingManager->findItem(u"Alpha");
        ASSERT_TRUE(alpha);
        EXPECT_EQ(alpha->getIndex(), 128);
        // The loaded value does not replace the default.
        EXPECT_EQ(alpha->getDefaultIndex(), 255);
        engine.run();
        EXPECT_DOUBLE_EQ(engine.opacity(), 128.0 / 255.0);
        // The binding is live: changing the item updates the layer's opacity at once.
        alpha->setIndex(64);
        EXPECT_DOUBLE_EQ(engine.opacity(), 64.0 / 255.0);
    }
    // The built-in items were stored with it.
    AppSettingsReader stored(test::makeScenarioReader({ { "Registry", test::registryOption(u"Maker", u"Settings") } }).get());
    // The second engine's exit procedure saved 64.
    EXPECT_EQ(stored.readInt("Alpha", -1), 64);
    EXPECT_EQ(stored.readInt("UserMessageSpeed", -1), 10);
    EXPECT_EQ(stored.readInt("ScreenMode", -1), 0);
    EXPECT_EQ(stored.readInt("FastForwardSpeed", -1), 10);
    EXPECT_EQ(stored.readInt("FastForwardAuto", -1), 0);
}

TEST_F(UserSettingsEngineTest, AnItemThatIsNotChangeableIsNeitherReadNorWritten)
{
    {
        // Puts 100 under Alpha before the scenario runs.
        AppSettingsWriter store(test::makeScenarioReader({ { "Registry", test::registryOption(u"Maker", u"Settings") } }).get());
        store.writeInt("Alpha", 100);
    }
    std::string path = writeScenario("fixed.vyr5",
        [this](CommandAssembler& c) {
            c.command(0xb9, { key(0), Op::intValue(1, 7) });
            // A get with only a tag-6 target writes the item's type into game member 0.
            c.command(0xb8, { key(0), Op::expression(6, [](E& e) { e.presetReference(0).member(0); }) });
        },
        { { "SettingItemForcedStatus",
            OptionNode::map({ { "Alpha",
                OptionNode::map({ { "Changeable", OptionNode::integer(0) }, { "DefaultValue", OptionNode::integer(51) } }) } }) } });
    {
        SettingsEngine engine(path);
        ASSERT_TRUE(engine.ok);
        // Changeable 0 drops the item at load, so the set and get below find nothing.
        EXPECT_FALSE(engine.c.userSettingManager->findItem(u"Alpha"));
        engine.run();
        // -1 is the type a get reports for a missing key.
        EXPECT_EQ(engine.game(0), -1);
        // The binding finds no item, so the layer keeps its opacity.
        EXPECT_DOUBLE_EQ(engine.opacity(), 1.0);
    }
    AppSettingsReader stored(test::makeScenarioReader({ { "Registry", test::registryOption(u"Maker", u"Settings") } }).get());
    // Alpha was neither read at load nor overwritten at exit, so the stored 100 stays.
    EXPECT_EQ(stored.readInt("Alpha", -1), 100);
}
