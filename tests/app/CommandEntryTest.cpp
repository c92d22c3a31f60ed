#include "album/AlbumWindowCmdExecutor.h"
#include "app/AppBase.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "audio/AudioCmdExecutor.h"
#include "audio/AudioManager.h"
#include "audio/AudioPlayer.h"
#include "core/AnimationTask.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/MessagePump.h"
#include "core/TimerTask.h"
#include "core/WideFormat.h"
#include "core/Window.h"
#include "input/events/EventManager.h"
#include "input/events/ManagedEvent.h"
#include "input/timers/TimerEvents.h"
#include "layers/LayerManager.h"
#include "layers/motion/DynamicLayerController.h"
#include "layers/motion/DynamicLayerControllerCmdExecutor.h"
#include "message/SelectCmdExecutor.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayer.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "scenario/DecoderListener.h"
#include "scenario/NativeFunctionManager.h"
#include "tests/support/album/AlbumInterface.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/app/FailingLayer.h"
#include "tests/support/app/GameGuard.h"
#include "tests/support/app/SdlInput.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "windows/InputStringWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::ExpressionAssembler;
using tyr::test::OptionNode;
using tyr::test::TypeNode;

namespace {

// What the seam of the case in hand throws, and the executor whose outside work throws it.
std::exception_ptr s_error;
const CodeCmdExecutorBase* s_failingExecutor = nullptr;

void failTheWorkOfOneExecutor(const CodeCmdExecutorBase& executor)
{
    if (&executor == s_failingExecutor)
        std::rethrow_exception(s_error);
}

// A native function of the engine whose work throws: the choice's expression calls it.
constexpr uint32_t kThrowingNative = 0x5eed0002;
constexpr uint8_t kData4[8] = { 1, 3, 5, 7, 9, 11, 13, 15 };

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// An audio player whose every sound opens and plays until told to fail; then asking whether it
// still plays throws.
class FailingAudioPlayer final : public AudioPlayer {
public:
    bool probe(const VyrReader&, const ResourceEntry*, bool*) override { return true; }
    int open(const VyrReader&, const ResourceEntry*, bool* loopsForever) override
    {
        if (loopsForever)
            *loopsForever = false;
        return 0;
    }
    void close(int) override {}
    void play(int, bool, bool*) override {}
    void stop(int) override {}
    void setVolume(int, int32_t) override {}
    void setPan(int, int32_t) override {}
    void setPitch(int, int32_t) override {}
    bool isPlaying(int) override
    {
        if (failing)
            std::rethrow_exception(s_error);
        return true;
    }
    void setPosition(int, int32_t) override {}
    int32_t getPosition(int) override { return 0; }
    int32_t getLength(int) override { return 44100; }
    int32_t getSampleRate(int) override { return 44100; }
    void fadeVolume(int, int32_t, int32_t) override {}

    bool failing { false };
};

// An event kind of its own, whose handler's preparation throws: entering the handler of a 0x1b0
// wait fails.
constexpr const char* kProbeEventType = "ProbeEvent";

class ProbeEvent final : public ManagedEvent {
public:
    const char* getTypeName() const override { return kProbeEventType; }
    int32_t getArgument(int) const override { return 0; }
};

class FailingHandler final : public ManagedEventHandlerBase {
public:
    explicit FailingHandler(int32_t position) : ManagedEventHandlerBase(position, 0) {}
    const char* getTypeName() const override { return kProbeEventType; }
    bool accepts(const ManagedEvent& event) const override { return event.getTypeName() == kProbeEventType; }
    void beforeDispatch(const ManagedEvent&) override { std::rethrow_exception(s_error); }
};

// The ways into a waiting command's work from outside the decoder's own call.
enum class Way { ChoiceByClick, ChoiceByKey, AlbumClose, NameClose, EventWait, SoundPoll };

struct Case {
    Way way;
    const char* name;
};

// Plays a small game through the whole program, headless, recording the message boxes.
class CommandEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
        ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
        ruvo::platform::setMessageBoxHandler([this](const std::string&, const std::string& text) { boxes.push_back(text); });
        m_repeatWindow = ruvo::core::setLogRepeatWindow(std::chrono::milliseconds(0));
        CodeCmdExecutorBase::setOutsideWorkProbe(&failTheWorkOfOneExecutor);
    }
    void TearDown() override
    {
        CodeCmdExecutorBase::setOutsideWorkProbe(nullptr);
        s_failingExecutor = nullptr;
        s_error = nullptr;
        ruvo::core::setLogRepeatWindow(m_repeatWindow);
        ruvo::platform::setMessageBoxHandler({});
        ruvo::core::setCommandLineArgs({});
    }

    // The game of the way: it reaches the waiting command, and after it a long wait that only the
    // guard would end.
    std::string writeScenario(Way way)
    {
        test::ScenarioBuilder builder;
        uint32_t game = builder.type("Game", TypeNode::record({ { "s", TypeNode::primitive(6) } }));
        uint32_t int8 = builder.type("int8", TypeNode::primitive(0));
        builder.variables(int32_t(game), int32_t(game));
        std::vector<OptionNode::Entry> options { { "Registry", test::registryOption(u"Maker", u"Entries") },
            { "IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(OptionNode::functionId(kThrowingNative, 1, 2, kData4)) }) } };
        for (auto& [key, value] : test::acceptedScenarioOptions(std::move(options)))
            builder.option(key, value);
        auto text = [int8](uint8_t tag, const std::string& value) {
            return CommandAssembler::expression(tag, [int8, value](ExpressionAssembler& e) { e.pushString8(int8, value); });
        };
        CommandAssembler c(builder.code());
        switch (way) {
        case Way::ChoiceByClick:
        case Way::ChoiceByKey:
            c.command(0x71, { text(1, "Go on"), CommandAssembler::expression(3, [](ExpressionAssembler& e) {
                e.callNativeFunction(0, 0, nullptr);
            }) });
            c.command(0x70);
            break;
        case Way::AlbumClose:
            c.command(0x300, { text(0, "/d"), text(1, "Pictures") });
            c.command(0x301, { text(0, "/d/a"), text(1, "A") });
            c.command(0x310, { text(0, "/d") });
            break;
        case Way::NameClose:
            c.command(0x150, { text(0, "Name?"), CommandAssembler::expression(1, [](ExpressionAssembler& e) {
                e.presetReference(0).member(0);
            }) });
            break;
        case Way::EventWait:
            c.command(0x1b0);
            break;
        case Way::SoundPoll:
            c.command(0x110, { CommandAssembler::intValue(0, 1), CommandAssembler::intValue(2, 0) });
            c.command(0x116, { CommandAssembler::intValue(0, 1), CommandAssembler::boolValue(1, false) });
            break;
        }
        m_handlerPosition = c.position();
        c.command(0x3c, { CommandAssembler::intValue(0, 60000), CommandAssembler::boolValue(2, false) });
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        std::string path = dir.file("game.vyr5");
        testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
        if (way == Way::AlbumClose)
            tyr5album::test::writeAlbumInterface(dir.path());
        return path;
    }

    // Runs the engine over the scenario; prepare adds steps to its init chain.
    void runEngine(const std::string& path, const std::function<void(EngineApp&)>& prepare)
    {
        ruvo::core::setCommandLineArgs({ u"tyr5", u"-s", wide(path) });
        EngineApp app(u"Custom Tyr5 System");
        contributeAllSteps(app.initChain());
        prepare(app);
        ran = app.run();
        exitCode = app.getExitCode();
    }

    testsupport::TempDir dir;
    std::vector<std::string> boxes;
    int exitCode { -1 };
    bool ran { false };
    uint32_t m_handlerPosition { 0 };

private:
    std::chrono::milliseconds m_repeatWindow {};
};

// The player's input as the window gets it.
void pushKey(SDL_Keycode key)
{
    test::queueFocusGained();
    test::queueKeyPress(key);
}

void pushClick(int32_t x, int32_t y)
{
    test::queueMotion(x, y);
    test::queueClick(SDL_BUTTON_LEFT, x, y);
}

// The middle of the first choice's text on the screen.
void clickTheFirstChoice(const SelectCmdExecutor& select)
{
    const SelectCmdExecutor::Choice& choice = select.choices().at(0);
    auto rects = choice.window->getRangeRects(*choice.range);
    ASSERT_FALSE(rects.empty());
    int32_t x = rects[0].x + rects[0].width / 2;
    int32_t y = rects[0].y + rects[0].height / 2;
    for (const ruvo::imagecompo::Component* c = choice.window.get(); c; c = c->getParent()) {
        x += c->getX();
        y += c->getY();
    }
    pushClick(x, y);
}

}

// A command that waits for something outside the decoder (the player's choice, a window's close,
// an event, the end of a sound) goes on from there through its own work. When that work throws
// (no memory left, an error of the engine), the command fails as a failing command does: the
// player is told once, with the scenario, and the game ends with exit code 1. It never stays open
// with the command hanging, nor tells of an unexpected error in the main loop.
TEST_F(CommandEntryTest, AFailureInTheWorkThatEndsAWaitEndsTheGameWithOneBox)
{
    const Case cases[] = {
        { Way::ChoiceByClick, "a choice taken by a click" },
        { Way::ChoiceByKey, "a choice taken by Down and Return" },
        { Way::AlbumClose, "the album window closing" },
        { Way::NameClose, "the name window closing" },
        { Way::EventWait, "an event entering the handler of a 0x1b0 wait" },
        { Way::SoundPoll, "the poll of a sound wait" },
    };
    const std::exception_ptr errors[] = {
        std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(std::logic_error("no such layer kind")),
    };
    // Acts once the command waits, as the player or the engine would.
    struct Player final : ruvo::core::TimerTask {
        void run() override
        {
            if (acted || !system || !ready())
                return;
            acted = true;
            act();
        }
        SystemContainer* system { nullptr };
        std::function<bool()> ready;
        std::function<void()> act;
        bool acted { false };
    };
    for (const Case& row : cases) {
        for (const std::exception_ptr& error : errors) {
            std::string what;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            }
            SCOPED_TRACE(std::string(row.name) + ", " + what);
            s_error = error;
            s_failingExecutor = nullptr;
            boxes.clear();
            const std::string path = writeScenario(row.way);
            test::XdgSandbox sandbox;
            // Each game opens its own log: the process would keep the first one's, whose folder went with
            // the row before it.
            ruvo::core::removeLogOutput(u"UserLog");
            auto audio = std::make_shared<FailingAudioPlayer>();
            Player player;
            tyr::test::GameGuard guard;
            testsupport::LogCapture logged(3);
            runEngine(path, [&](EngineApp& app) {
                // Before the scenario's imports are checked.
                app.initChain().add(91, [](SystemContainer& c) {
                    c.natives->registerFunction(kThrowingNative, 1, 2, kData4,
                        [](ketvm::ExecutionContext&) { std::rethrow_exception(s_error); });
                    return true;
                });
                app.initChain().add(101, [&, way = row.way](SystemContainer& c) {
                    player.system = guard.system = &c;
                    c.audioManager->setAudioPlayer(audio);
                    c.eventManager->addHandler(1, std::make_shared<FailingHandler>(int32_t(m_handlerPosition)));
                    switch (way) {
                    case Way::ChoiceByClick:
                    case Way::ChoiceByKey:
                        player.ready = [&c] { return c.selectCmdExecutor->state() == SelectCmdExecutor::Selecting; };
                        if (way == Way::ChoiceByClick) {
                            player.act = [&c] { clickTheFirstChoice(*c.selectCmdExecutor); };
                        } else {
                            player.act = [] {
                                pushKey(SDLK_DOWN);
                                pushKey(SDLK_RETURN);
                            };
                        }
                        break;
                    case Way::AlbumClose:
                        player.ready = [&c] { return c.albumWindowCmdExecutor->isAlbumOpen(); };
                        player.act = [&c] {
                            s_failingExecutor = c.albumWindowCmdExecutor.get();
                            pushKey(SDLK_ESCAPE);
                        };
                        break;
                    case Way::NameClose:
                        player.ready = [&c] { return c.inputStringCmdExecutor->isWindowOpen(); };
                        player.act = [&c] {
                            s_failingExecutor = c.inputStringCmdExecutor.get();
                            pushKey(SDLK_RETURN);
                        };
                        break;
                    case Way::EventWait:
                        player.ready = [&c] { return c.eventManager->state() == EventManager::Waiting; };
                        player.act = [&c] { c.eventManager->postEvent(std::make_shared<ProbeEvent>()); };
                        break;
                    case Way::SoundPoll:
                        player.ready = [&c] { return c.audioCmdExecutor->isWaiting(); };
                        player.act = [&audio] { audio->failing = true; };
                        break;
                    }
                    ruvo::core::TimerTask::scheduleRepeatAfter(&player, 20, 20, 0);
                    ruvo::core::TimerTask::scheduleAfter(&guard, tyr::test::GameGuard::kPatienceMs);
                    return true;
                });
            });
            player.cancel();
            guard.cancel();
            EXPECT_TRUE(ran);
            EXPECT_TRUE(player.acted);
            EXPECT_FALSE(guard.stuck);
            EXPECT_EQ(exitCode, 1);
            std::u16string box = ruvo::util::formatString(
                ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"), wide(path));
            EXPECT_EQ(boxes, std::vector<std::string> {
                                 ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(box, ruvo::core::LogLevelError)) });
            EXPECT_GE(logged.count(wide(what)), 1u) << logged.text();
        }
    }
}

namespace {

using Op = CommandAssembler;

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

// Small games of animations and timers, with layer 500 in place.
class WaitEndTest : public CommandEntryTest {
protected:
    void TearDown() override
    {
        ruvo::core::MessagePump::setPostRefusal(nullptr);
        TimerEvent::setMakeProbe(nullptr);
        CommandEntryTest::TearDown();
    }

    std::string writeGame(const std::function<void(Op&)>& code)
    {
        test::ScenarioBuilder builder;
        uint32_t game = builder.type("Game", TypeNode::record({ { "a", TypeNode::primitive(2) } }));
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

    // Runs the game with the layer as layer 500; prepare sees the system once its init chain is
    // done. A guard ends a game that no longer moves after 10 s.
    void runGame(const std::string& path, test::FailingLayer& layer, const std::function<void(SystemContainer&)>& prepare)
    {
        boxes.clear();
        test::XdgSandbox sandbox;
        tyr::test::GameGuard guard;
        runEngine(path, [&](EngineApp& app) {
            app.initChain().add(101, [&](SystemContainer& c) {
                guard.system = &c;
                c.layerManager->addGlobalLayer(500, std::shared_ptr<test::FailingLayer>(&layer, [](test::FailingLayer*) {}));
                prepare(c);
                ruvo::core::TimerTask::scheduleAfter(&guard, tyr::test::GameGuard::kPatienceMs);
                return true;
            });
        });
        guard.cancel();
        stuck = guard.stuck;
    }

    // The box of a failing command, or of failing engine work that the scenario started.
    std::string failedCommandBox(const std::string& path) const
    {
        std::u16string message = ruvo::util::formatString(
            ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"), wide(path));
        return ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(message, ruvo::core::LogLevelError));
    }

    bool stuck { false };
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
    // Saves the game and loads it again while the scenario pauses after the failure: it looks every
    // few milliseconds until animation 1 has failed, as a busy machine may draw its first frame late.
    struct SaveAndLoad final : ruvo::core::TimerTask {
        void run() override
        {
            auto failing = system->dynamicLayerController->findAnimation(1);
            if (!(failing && failing->hasFailed()) && ++looks < 200) {
                scheduleAfter(this, 5);
                return;
            }
            system->contextManager->takeSnapshot(false);
            saved = system->contextManager->save(path);
            loaded = system->hooks.loadGameContext(path);
            auto first = system->dynamicLayerController->findAnimation(1);
            failedAfterLoad = first && first->hasFailed() && system->dynamicLayerController->findAnimation(2);
        }
        SystemContainer* system { nullptr };
        std::u16string path;
        int looks { 0 };
        bool saved { false };
        bool loaded { false };
        bool failedAfterLoad { false };
    };
    s_error = std::make_exception_ptr(std::bad_alloc());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = writeGame([way = row.way](Op& c) {
            for (int32_t id : { 1, 2, 3 })
                defineAnimation(c, id);
            chain(c, 1, 2);
            if (way == Deeper) {
                chain(c, 2, 3);
                chain(c, 3, 2);
            }
            c.command(0xe2, { Op::intValue(0, 1) });
            // The failure, and the save and load, come first while the scenario pauses.
            if (way == After)
                pause(c, 300);
            else if (way == AfterLoad)
                pause(c, 1000);
            c.command(0xe4, { Op::intValue(0, way == Deeper ? 3 : 2) });
        });
        test::FailingLayer layer;
        layer.error = s_error;
        SaveAndLoad step;
        step.path = wide(dir.file("saved.sdt"));
        testsupport::LogCapture logged(3);
        runGame(path, layer, [&, way = row.way](SystemContainer& c) {
            step.system = &c;
            if (way == AfterLoad)
                ruvo::core::TimerTask::scheduleAfter(&step, 0);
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
// waiting for it. A timer event that cannot be made fails where its making does, in the event's
// construction, as a failed allocation would; the firing stays counted.
TEST_F(WaitEndTest, AFeedWhoseWorkFailsFailsTheWaitingCommand)
{
    enum Feed { OneShotTimer, RepeatingTimer, AnimationEnd, AnimationFailure };
    struct Case {
        Feed feed;
        bool fails;
        const char* name;
    };
    const Case cases[] = {
        { OneShotTimer, false, "a one-shot timer's firing" },
        { OneShotTimer, true, "a one-shot timer's firing that cannot be made into an event" },
        { RepeatingTimer, true, "a repeating timer's firing that cannot be made into an event" },
        { AnimationEnd, false, "an animation's end" },
        { AnimationEnd, true, "an animation's end that no message can carry" },
        { AnimationFailure, true, "an animation's failure that no message can carry" },
    };
    // The firings that timer 1 still counts when the failure stops the scenario.
    struct PendingAtStop final : DecoderListener {
        void stopped(Decoder&, int32_t) override
        {
            if (std::exchange(told, true))
                return;
            if (const TimerEventTimer* timer = system->timerEventSource->findTimer(1))
                pending = timer->pendingCount();
        }
        SystemContainer* system { nullptr };
        bool told { false };
        int32_t pending { -1 };
    };
    static const ruvo::core::MessageListener* s_waiter = nullptr;
    s_error = std::make_exception_ptr(std::bad_alloc());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const bool timer = row.feed == OneShotTimer || row.feed == RepeatingTimer;
        const std::string path = writeGame([&](Op& c) {
            if (timer) {
                // Timer 1 fires after 50 ms, once or every 50 ms; its handler asks the wait for
                // events to stop.
                auto handler = c.newLabel();
                const int32_t interval = row.feed == RepeatingTimer ? 50 : 0;
                c.command(0x1d1, { Op::intValue(0, 1), Op::intValue(1, 50), Op::intValue(2, interval) });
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
        test::FailingLayer layer;
        if (row.feed == AnimationFailure)
            layer.error = s_error;
        PendingAtStop stop;
        testsupport::LogCapture logged(3);
        runGame(path, layer, [&](SystemContainer& c) {
            stop.system = &c;
            c.decoder->addListener(&stop);
            if (!row.fails)
                return;
            if (timer) {
                TimerEvent::setMakeProbe([](int32_t, int32_t) { std::rethrow_exception(s_error); });
                return;
            }
            s_waiter = c.dynamicLayerControllerCmdExecutor.get();
            ruvo::core::MessagePump::setPostRefusal([](const ruvo::core::Message& m) { return m.getListener() == s_waiter; });
        });
        ruvo::core::MessagePump::setPostRefusal(nullptr);
        TimerEvent::setMakeProbe(nullptr);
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
        if (row.fails && timer) {
            EXPECT_TRUE(stop.told);
            EXPECT_EQ(stop.pending, 1);
        }
    }
}
