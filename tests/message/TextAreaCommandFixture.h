/*
 * Builds the harness for the message-window command tests: scenarios are assembled with
 * ScenarioBuilder and CommandAssembler, read back through VyrReader, and run by a Decoder that has
 * the text-area executor and a probe command registered. Time comes from the fake clock, and
 * settle and advance pump the process-wide timer queue and message pump, so typewriter steps and
 * display-finished events are delivered. A test appends commands to c, then calls run or load, and
 * reads the result through window, the layers and the executor's snapshot counter.
 */
#pragma once

#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "image/DrawingPrimitives.h"
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "message/MessageHistoryBuffer.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerCmdExecutor.h"
#include "message/TextAreaLayerSelector.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/image/TestGlyphSource.h"
#include "tests/support/message/ImageMapResources.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tyr::test {

// Command 0x7F00: calls the probe when the decoder reaches it, so a test can look at the state
// between two commands of one scenario.
class ProbeCmdExecutor final : public NoBlockCodeCmdExecutorImpl<ProbeCmdExecutor> {
public:
    static constexpr uint16_t Code = 0x7F00;
    std::function<void()> probe;

    static const CodeCmdTableRow<ProbeCmdExecutor>* commandTable()
    {
        // The all-zero row ends the table; the probe command has just this one row.
        static const CodeCmdTableRow<ProbeCmdExecutor> rows[] = { { Code, 1, &ProbeCmdExecutor::call }, { 0, 0, nullptr } };
        return rows;
    }

private:
    void call()
    {
        // With no probe set, the command does nothing, so a scenario may carry it in tests that
        // never read it.
        if (probe)
            probe();
    }
};

// Message windows driven by assembled scenarios through the real decoder on the fake clock: a
// layer manager with the screen (-1) and the global window (-2), the selector on -2, the
// test glyph source, the history buffer and the text-area executor, whose new-page snapshots are
// counted. Image resources 1 and 2 are 8 x 8 red and green.
class TextAreaCommandFixture : public ::testing::Test {
protected:
    using Operand = CommandAssembler::Operand;
    using WindowPtr = std::shared_ptr<textarealayer::TextAreaLayer>;

    // Installed once per suite, so every timer in these tests reads the fake clock and moves only
    // when advance moves it.
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    // c is built from builder in the initialiser list, which relies on builder being declared
    // before c.
    TextAreaCommandFixture()
        : c(builder.code())
    {
        // Two one-field record types back the game and system variables; int8Type is kept for the
        // string operands built later.
        uint32_t gameType = builder.type("Game", TypeNode::record({ { "i", TypeNode::primitive(2) } }));
        uint32_t systemType = builder.type("System", TypeNode::record({ { "j", TypeNode::primitive(2) } }));
        int8Type = builder.type("int8", TypeNode::primitive(0));
        builder.variables(int32_t(gameType), int32_t(systemType));
        // Filled before the type is made from services(), which passes images to
        // imageMapResources.
        images[1] = solidImage(8, 8, 0xFFFF0000);
        images[2] = solidImage(8, 8, 0xFF00FF00);
        // services() gives the type pointers to members of this fixture, so the type and its
        // windows must not outlive it.
        type = std::make_shared<textarealayer::TextAreaLayerType>(nullptr, nullptr, services());
        layers.addLayerType(type);
        // The screen component becomes global layer -1; the global window is attached under it
        // before it is registered as -2.
        layers.addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen.get()));
        global = type->createTextAreaLayer();
        layers.attachToLayer(global.get(), -1);
        layers.addGlobalLayer(-2, global);
        selector.reset();
    }

    ~TextAreaCommandFixture() override
    {
        // Leave no typewriter or decoder step in the process-wide queues for the next test.
        decoder.reset();
        // Each round runs the due timers and then the posted messages, so work that one step posts
        // is handled by the next.
        for (int n = 0; n < 4; ++n) {
            pass();
            deliver();
        }
    }

    textarealayer::TextAreaServices services()
    {
        textarealayer::TextAreaServices s;
        s.glyphSource = &glyphs;
        s.glyphCache = &cache;
        s.history = history;
        // Read at call time, so a test may change speed while text is showing.
        s.messageSpeed = [this] { return speed; };
        s.resources = imageMapResources(images);
        return s;
    }

    static std::shared_ptr<ruvo::image::Image> solidImage(int w, int h, uint32_t color)
    {
        std::shared_ptr<ruvo::image::Image> image(ruvo::image::createImageBARGB(w, h, true));
        ruvo::image::setRect(image.get(), 0, 0, w, h, color);
        return image;
    }

    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }
    static void deliver() { ruvo::core::MessagePump::getInstance().process(); }
    // Runs the decoder's steps, the typewriter and the posted events until nothing is due now.
    void settle()
    {
        // At most 1000 rounds, ending early once there is no decoder or it has nothing scheduled;
        // the final pass and deliver run whatever that last round posted.
        for (int n = 0; n < 1000; ++n) {
            pass();
            deliver();
            if (!decoder || !decoder->isScheduled())
                break;
        }
        pass();
        deliver();
    }
    void advance(uint32_t ms)
    {
        // Steps one millisecond at a time and settles after each, so timers fire in the order they
        // fall due.
        for (uint32_t i = 0; i < ms; ++i) {
            ruvo::test::FakeClock::advanceMs(1);
            settle();
        }
    }

    static Operand integer(uint8_t tag, int32_t v) { return CommandAssembler::intValue(tag, v); }
    static Operand boolean(uint8_t tag, bool v) { return CommandAssembler::boolValue(tag, v); }
    static Operand real(uint8_t tag, double v) { return CommandAssembler::doubleValue(tag, v); }
    Operand string(uint8_t tag, const std::string& sjis) const
    {
        // The type is copied into the lambda, so expanding the operand later does not read the
        // fixture.
        uint32_t t = int8Type;
        return CommandAssembler::expression(tag, [t, sjis](ExpressionAssembler& e) { e.pushString8(t, sjis); });
    }

    // Ends the code, reads the scenario, makes the decoder with the executor and any others, and
    // starts it; runs until it waits or stops.
    void run(std::vector<CodeCmdExecutor*> others = {})
    {
        load(others);
        ASSERT_TRUE(decoder->start(0));
        settle();
    }
    void load(std::vector<CodeCmdExecutor*> others = {})
    {
        // The code must be ended before builder.bytes() is taken.
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        ASSERT_TRUE(reader.readStream(stream));
        // The decoder keeps the pointer to variables, so both are replaced together; registration
        // order is the text-area executor, the probe, then the extra executors.
        variables = std::make_unique<VariableManager>(reader);
        decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
        decoder->registerExecutor(&executor);
        decoder->registerExecutor(&probe);
        for (CodeCmdExecutor* other : others)
            decoder->registerExecutor(other);
    }
    // The decoder's Executing state: the current command has not completed, as while a text waits
    // for its display.
    bool waiting() const { return decoder->state() == Decoder::Executing; }
    bool stopped() const { return decoder->state() == Decoder::Stopped; }
    // Empty when no layer has the id or that layer is not a TextAreaLayer.
    WindowPtr window(int32_t id) const { return std::dynamic_pointer_cast<textarealayer::TextAreaLayer>(layers.findLayer(id)); }

    ScenarioBuilder builder;
    CommandAssembler c;
    uint32_t int8Type { 0 };
    VyrReader reader;
    NativeFunctionManager natives;
    std::unique_ptr<VariableManager> variables;

    ruvo::image::test::TestGlyphSource glyphs;
    ruvo::image::GlyphCache cache;
    std::map<int32_t, std::shared_ptr<ruvo::image::Image>> images;
    std::shared_ptr<MessageHistoryBuffer> history = std::make_shared<MessageHistoryBuffer>();
    int speed { 100 };
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> screen
        = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    LayerManager layers;
    std::shared_ptr<textarealayer::TextAreaLayerType> type;
    WindowPtr global;
    // selector and executor take references to layers and execSpeed, so those members are declared
    // first; the executor's callback counts each new-page snapshot in snapshots.
    TextAreaLayerSelector selector { layers };
    ExecSpeed execSpeed;
    int snapshots { 0 };
    TextAreaLayerCmdExecutor executor { nullptr, layers, selector, &execSpeed, [this] { ++snapshots; } };
    ProbeCmdExecutor probe;
    std::unique_ptr<Decoder> decoder;
};

}
