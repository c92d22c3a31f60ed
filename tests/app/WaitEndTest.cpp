#include "app/AppBase.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "core/AnimationListener.h"
#include "core/AnimationTargetElement.h"
#include "core/AnimationTask.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/MessagePump.h"
#include "core/TimerTask.h"
#include "core/WideFormat.h"
#include "input/events/EventManager.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "layers/motion/DynamicLayerController.h"
#include "layers/motion/DynamicLayerControllerCmdExecutor.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/app/GameGuard.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace tyr;
using Op = tyr::test::CommandAssembler;

namespace {

// What the failing work of the case in hand throws.
std::exception_ptr s_error;

// Layer 500 draws nothing; while failing, its properties cannot be set (no memory for its picture).
class FaultyLayer final : public ManagedLayer, public ruvo::animation::AnimationTargetElement {
public:
    const char* getTypeName() const override { return "FaultyLayer"; }
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    void save(ruvo::io::OutputStream&) override {}
    double get(int) override { return m_value; }
    void set(int, double value) override
    {
        if (failing)
            std::rethrow_exception(s_error);
        m_value = value;
    }
    void apply() override {}

    bool failing { true };

private:
    double m_value { 0 };
};

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Animation id of layer 500, 100 ms long, as the scenario defines it.
void defineAnimation(Op& c, int32_t id)
{
    c.command(0xe0, { Op::intValue(0, id), Op::intValue(1, 500), Op::intValue(3, 100), Op::intValue(7, 0),
                        Op::doubleValue(14, 0), Op::doubleValue(15, 10) });
}

void chain(Op& c, int32_t from, int32_t to)
{
    c.command(0xe3, { Op::intValue(0, from), Op::intValue(1, to) });
}

void pause(Op& c, int32_t ms)
{
    c.command(0x3c, { Op::intValue(0, ms), Op::boolValue(2, false) });
}

// Plays small games through the whole program, headless, recording the message boxes.
class WaitEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
        ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
        ruvo::platform::setMessageBoxHandler([this](const std::string&, const std::string& text) { boxes.push_back(text); });
        m_repeatWindow = ruvo::core::setLogRepeatWindow(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        ruvo::core::MessagePump::setPostRefusal(nullptr);
        EventManager::setFeedProbe(nullptr);
        s_error = nullptr;
        ruvo::core::setLogRepeatWindow(m_repeatWindow);
        ruvo::platform::setMessageBoxHandler({});
        ruvo::core::setCommandLineArgs({});
    }

    std::string writeScenario(const std::function<void(Op&)>& code)
    {
        test::ScenarioBuilder builder;
        uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
        builder.variables(int32_t(game), int32_t(game));
        for (auto& [key, value] : test::acceptedScenarioOptions({}))
            builder.option(key, value);
        Op c(builder.code());
        code(c);
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        std::string path = dir.file("game.vyr5");
        testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // Runs the engine over the scenario with layer 500 in place; prepare sees the system once its
    // init chain is done. A guard ends a game that no longer moves after 10 s.
    void runEngine(const std::string& path, FaultyLayer& layer, const std::function<void(SystemContainer&)>& prepare = {})
    {
        boxes.clear();
        test::XdgSandbox sandbox;
        tyr::test::GameGuard guard;
        ruvo::core::setCommandLineArgs({ u"tyr5", u"-s", wide(path) });
        {
            EngineApp app(u"Custom Tyr5 System");
            contributeAllSteps(app.initChain());
            app.initChain().add(101, [&](SystemContainer& c) {
                guard.system = &c;
                c.layerManager->addGlobalLayer(500, std::shared_ptr<FaultyLayer>(&layer, [](FaultyLayer*) {}));
                if (prepare)
                    prepare(c);
                ruvo::core::TimerTask::scheduleAfter(&guard, 10000);
                return true;
            });
            ran = app.run();
            exitCode = app.getExitCode();
        }
        guard.cancel();
        stuck = guard.stuck;
    }

    // The box of a failing command or of failing engine work that the scenario started.
    std::string failedCommandBox(const std::string& path) const
    {
        std::u16string message = ruvo::util::formatString(
            ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"), wide(path));
        return ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(message, ruvo::core::LogLevelError));
    }

    testsupport::TempDir dir;
    std::vector<std::string> boxes;
    int exitCode { -1 };
    bool ran { false };
    bool stuck { false };

private:
    std::chrono::milliseconds m_repeatWindow {};
};

}

// Animation 1 fails at its first frame (no memory for its picture), so it never starts what is
// chained after it. A wait (0xe4, not skippable) on such a follow-up, at any depth, behind a loop,
// begun before or after the failure, and after a save and load, ends: the player is told of the
// failure once and the game goes on to its end. It never stays open without moving.
TEST_F(WaitEndTest, AWaitOnAFollowUpOfAFailedAnimationEnds)
{
    enum Way { Before, After, Deeper, AfterLoad };
    struct Case {
        Way way;
        const char* name;
    };
    const Case cases[] = {
        { Before, "the wait begun before the failure" },
        { After, "the wait begun after the failure" },
        { Deeper, "a follow-up behind a loop of follow-ups" },
        { AfterLoad, "the wait begun after a save and load" },
    };
    // Saves the game and loads it again while the scenario pauses after the failure.
    struct SaveAndLoad final : ruvo::core::TimerTask {
        void run() override
        {
            system->contextManager->takeSnapshot(false);
            saved = system->contextManager->save(path);
            loaded = system->hooks.loadGameContext(path);
            auto first = system->dynamicLayerController->findAnimation(1);
            failedAfterLoad = first && first->hasFailed() && system->dynamicLayerController->findAnimation(2);
        }
        SystemContainer* system { nullptr };
        std::u16string path;
        bool saved { false };
        bool loaded { false };
        bool failedAfterLoad { false };
    };
    s_error = std::make_exception_ptr(std::bad_alloc());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = writeScenario([way = row.way](Op& c) {
            for (int32_t id : { 1, 2, 3 })
                defineAnimation(c, id);
            chain(c, 1, 2);
            if (way == Deeper) {
                chain(c, 2, 3);
                chain(c, 3, 2);
            }
            c.command(0xe2, { Op::intValue(0, 1) });
            if (way != Before && way != Deeper)
                pause(c, 300);
            c.command(0xe4, { Op::intValue(0, way == Deeper ? 3 : 2) });
        });
        FaultyLayer layer;
        SaveAndLoad step;
        step.path = wide(dir.file("saved.sdt"));
        testsupport::LogCapture logged(3);
        runEngine(path, layer, [&, way = row.way](SystemContainer& c) {
            step.system = &c;
            if (way == AfterLoad)
                ruvo::core::TimerTask::scheduleAfter(&step, 150);
        });
        step.cancel();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(stuck);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(boxes, std::vector<std::string> { failedCommandBox(path) });
        EXPECT_GE(logged.count(u"std::bad_alloc"), 1u) << logged.text();
        if (row.way == AfterLoad) {
            EXPECT_TRUE(step.saved);
            EXPECT_TRUE(step.loaded);
            EXPECT_TRUE(step.failedAfterLoad);
        }
    }
}

// The work that feeds a wait can fail on its own: a script timer's firing made into the event a
// 0x1b0 wait runs its handler for, an animation's end or failure put into the message that ends a
// 0xe4 wait. The waiting command then fails as a failing command does (one box naming the scenario
// and the log, exit code 1); the firing or the message is never lost unseen with the game left
// waiting for it.
TEST_F(WaitEndTest, AFeedWhoseWorkFailsFailsTheWaitingCommand)
{
    enum Feed { TimerFiring, AnimationEnd, AnimationFailure };
    struct Case {
        Feed feed;
        bool fails;
        const char* name;
    };
    const Case cases[] = {
        { TimerFiring, false, "a one-shot timer's firing" },
        { TimerFiring, true, "a one-shot timer's firing that cannot be made into an event" },
        { AnimationEnd, false, "an animation's end" },
        { AnimationEnd, true, "an animation's end that no message can carry" },
        { AnimationFailure, true, "an animation's failure that no message can carry" },
    };
    static const ruvo::core::MessageListener* s_waiter = nullptr;
    s_error = std::make_exception_ptr(std::bad_alloc());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = writeScenario([feed = row.feed](Op& c) {
            if (feed == TimerFiring) {
                // Timer 1 fires once after 50 ms; its handler asks the wait for events to stop.
                auto handler = c.newLabel();
                c.command(0x1d1, { Op::intValue(0, 1), Op::intValue(1, 50), Op::intValue(2, 0) });
                c.command(0x1d0, { Op::codeAddress(1, handler), Op::intValue(3, 1) });
                c.command(0x1d3, { Op::intValue(0, 1) });
                c.command(0x1b0);
                c.end();
                c.bind(handler);
                c.command(0x1b1);
                c.command(4);
                return;
            }
            defineAnimation(c, 1);
            c.command(0xe2, { Op::intValue(0, 1) });
            c.command(0xe4, { Op::intValue(0, 1) });
        });
        FaultyLayer layer;
        layer.failing = row.feed == AnimationFailure;
        testsupport::LogCapture logged(3);
        runEngine(path, layer, [&](SystemContainer& c) {
            if (!row.fails)
                return;
            if (row.feed == TimerFiring) {
                EventManager::setFeedProbe([](const EventManager&) { std::rethrow_exception(s_error); });
                return;
            }
            s_waiter = c.dynamicLayerControllerCmdExecutor.get();
            ruvo::core::MessagePump::setPostRefusal([](const ruvo::core::Message& m) { return m.getListener() == s_waiter; });
        });
        ruvo::core::MessagePump::setPostRefusal(nullptr);
        EventManager::setFeedProbe(nullptr);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(stuck);
        EXPECT_EQ(exitCode, row.fails ? 1 : 0);
        std::vector<std::string> expected;
        // A failing animation is told first, then the command that could not hear of it.
        if (row.feed == AnimationFailure)
            expected.push_back(failedCommandBox(path));
        if (row.fails)
            expected.push_back(failedCommandBox(path));
        EXPECT_EQ(boxes, expected);
        if (row.fails) {
            EXPECT_GE(logged.count(u"std::bad_alloc"), 1u) << logged.text();
        }
    }
}
