/*
 * Builds a small scenario with one record type and two variables, and reads it into a system
 * container. It then runs the app, layer-core and input init steps and checks what the input steps
 * produced. Each listed command code must resolve in the decoder to the matching executor. The
 * event manager and the functional-handler manager must know the expected type names. The game
 * context holders must be ordered so that each loads after the holders it depends on.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/MemoryInputStream.h"
#include "input/InputSteps.h"
#include "input/LayerCursorCmdExecutor.h"
#include "input/LayerCursorManager.h"
#include "input/UserCmdLayerCmdExecutor.h"
#include "input/events/EventManager.h"
#include "input/events/FunctionalEventHandlers.h"
#include "input/events/LayerEventSources.h"
#include "input/timers/TimerEvents.h"
#include "input/timers/TimerManager.h"
#include "layers/LayerCoreSteps.h"
#include "layers/LayerManager.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tyr;

TEST(InputSteps, ManagersSourcesAndExecutorsAreBuiltAndRegisteredInOrder)
{
    test::ScenarioBuilder builder;
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    // Reading must succeed before the chain runs, because the chain works on this same filled
    // container.
    ASSERT_TRUE(c.reader->readStream(stream));

    InitChain chain;
    // Steps are contributed as app, then layer core, then input; the checks below use objects from
    // the earlier steps, such as the decoder and the layer manager.
    contributeAppSteps(chain);
    contributeLayerCoreSteps(chain);
    contributeInputSteps(chain);
    ASSERT_TRUE(chain.run(c));

    ASSERT_TRUE(c.userCmdLayerCmdExecutor);
    // The code is streamed into the failure message so that a mismatch names the code that was
    // routed wrongly.
    for (int code : { 0x140, 0x141 })
        EXPECT_EQ(c.decoder->executorFor(code), c.userCmdLayerCmdExecutor.get()) << code;
    EXPECT_NE(c.layerManager->findLayerType("UserCmdLayer"), nullptr);
    ASSERT_TRUE(c.layerCursorManager && c.layerCursorCmdExecutor);
    for (int code : { 0x1a0, 0x1a1 })
        EXPECT_EQ(c.decoder->executorFor(code), c.layerCursorCmdExecutor.get()) << code;
    ASSERT_TRUE(c.eventManager && c.eventManagerCmdExecutor);
    for (int code : { 0x1b0, 0x1b1, 0x1b2, 0x1b3 })
        EXPECT_EQ(c.decoder->executorFor(code), c.eventManagerCmdExecutor.get()) << code;
    ASSERT_TRUE(c.layerMouseEventSource && c.layerKeyEventSource && c.layerEventCmdExecutor);
    for (int code : { 0x1c0, 0x1c1, 0x1c2 })
        EXPECT_EQ(c.decoder->executorFor(code), c.layerEventCmdExecutor.get()) << code;
    EXPECT_EQ(c.eventManager->findEventType("MOUSE_ON_LAYER_EVENT"), c.layerMouseEventSource.get());
    EXPECT_EQ(c.eventManager->findEventType("KEY_ON_LAYER_EVENT"), c.layerKeyEventSource.get());
    ASSERT_TRUE(c.timerManager && c.timerEventSource && c.timerEventCmdExecutor);
    for (int code : { 0x1d0, 0x1d1, 0x1d2, 0x1d3, 0x1d4 })
        EXPECT_EQ(c.decoder->executorFor(code), c.timerEventCmdExecutor.get()) << code;
    EXPECT_EQ(c.eventManager->findEventType("TIMER_EVENT"), c.timerEventSource.get());
    const std::vector<ContextHolder*>& holders = c.gameHolders();
    // std::find returns end() for a missing holder. The layers iterator is not asserted, so a
    // missing layer manager shows up as a failed ordering check instead.
    auto layers = std::find(holders.begin(), holders.end(), static_cast<ContextHolder*>(c.layerManager.get()));
    auto events = std::find(holders.begin(), holders.end(), static_cast<ContextHolder*>(c.eventManager.get()));
    ASSERT_NE(events, holders.end());
    EXPECT_LT(layers, events);
    auto cursors = std::find(holders.begin(), holders.end(), static_cast<ContextHolder*>(c.layerCursorManager.get()));
    EXPECT_LT(layers, cursors);
    EXPECT_LT(cursors, events);
    // The timers and their pending firings load before the handlers that need them.
    auto timers = std::find(holders.begin(), holders.end(), static_cast<ContextHolder*>(c.timerManager.get()));
    auto timerEvents = std::find(holders.begin(), holders.end(), static_cast<ContextHolder*>(c.timerEventSource.get()));
    // The timer event source must sit directly after the timer manager, not merely somewhere after
    // it.
    EXPECT_EQ(timerEvents, timers + 1);
    EXPECT_LT(timerEvents, events);
    // The functional handlers come after the layers and the timers they attach to.
    ASSERT_TRUE(c.functionalEventHandlerManager);
    auto functional = std::find(holders.begin(), holders.end(),
        static_cast<ContextHolder*>(c.functionalEventHandlerManager.get()));
    ASSERT_NE(functional, holders.end());
    EXPECT_LT(timers, functional);
    EXPECT_LT(layers, functional);
    // Each handler type name is streamed into the message so that a missing registration is named.
    for (const char* type : { "LayerMouse", "LayerKey", "LayerCmdKey", "Timer" })
        EXPECT_NE(c.functionalEventHandlerManager->findType(type), nullptr) << type;
}
