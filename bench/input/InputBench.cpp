// A mouse move routed through a deep stack of layers to a script's functional handler: the route
// over the components, the handler's dispatch and the nested script run that calls the exported
// dispatch function.

#include "core/GlobalTimerTaskManager.h"
#include "input/events/FunctionalEventHandlers.h"
#include "input/events/LayerMouseKinds.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/input/EventScenario.h"
#include "tests/support/input/LayerWorld.h"
#include "tests/support/scenario/OptionNode.h"

#include <benchmark/benchmark.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using E = ExpressionAssembler;

namespace {

const char kAddMouse[] = "e2e2a48b92e29f47bba132be67181b4a";
constexpr int kCounter = 8;

// Layers 1..depth, each the child of the one before (nested) or all on the root (siblings), every
// one covering the whole screen; the handler listens for moves on the last one. The exported mouse
// dispatch function counts its calls into v8.
struct MoveWorld {
    MoveWorld(int depth, bool nested)
    {
        for (int id = 1; id <= depth; ++id)
            world.addBox(id, 0, 0, 200, 150, nested && id > 1 ? id - 1 : -3);
        const uint32_t dataType = s.builder().type("Data", TypeNode::record({ { "tag", TypeNode::primitive(2) } }));
        const int32_t add = s.importNative(kAddMouse);
        const int32_t target = depth;
        s.evaluate([=](E& e) {
            e.callNativeFunction(add, 4, [=](E& a) {
                a.pushInt(1).pushInt(target).pushInt(LayerMouseMove);
                a.newObject(dataType).dup().toReference().member(0).pushInt(7).storeI32();
            }).pop();
        });
        s.wait().end();
        auto mouse = s.newLabel(), stop = s.newLabel();
        {
            E e(s.code().code());
            e.function(mouse);
            EventScenario::pushVariable(e, kCounter);
            EventScenario::pushVariable(e, kCounter);
            e.loadI32().pushInt(1).addI32().storeI32().returnFromFunction();
        }
        E(s.code().code()).bind(stop).halt();
        s.builder().exportFunction("__std_dispatch_mouse_event", mouse);
        s.builder().exportFunction("__std_stop_exec", stop);
        s.load([this] {
            handlers = std::make_shared<FunctionalEventHandlerManager>();
            initFunctionalEventHandlerFunctions(*s.natives, *handlers);
            mouseType = std::make_shared<LayerMouseFunctionalEventHandlerType>(*s.variables, *s.natives, s.reader,
                *world.layers);
            handlers->registerType(mouseType);
            initLayerMouseFunctionalEventHandlerFunctions(*s.natives, *handlers, *mouseType, *world.layers,
                world.root.get());
        });
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        s.start();
        s.pump();
    }
    ~MoveWorld() { handlers->removeAllHandlers(); }

    LayerWorld world;
    EventScenario s;
    std::shared_ptr<FunctionalEventHandlerManager> handlers;
    std::shared_ptr<LayerMouseFunctionalEventHandlerType> mouseType;
};

void BM_MouseMoveToFunctionalHandler(benchmark::State& state)
{
    static bool clock = (ruvo::test::FakeClock::install(), true);
    (void)clock;
    MoveWorld w(int(state.range(0)), state.range(1) != 0);
    int32_t x = 10;
    for (auto _ : state) {
        x = x == 10 ? 11 : 10; // a move needs a new position
        w.world.root->mouseMove(x, 20, 0);
        w.s.pump();
    }
    if (int64_t(w.s.var(kCounter)) != int64_t(state.iterations()))
        state.SkipWithError("the handler did not run once per move");
    state.counters["calls"] = w.s.var(kCounter);
}

}

BENCHMARK(BM_MouseMoveToFunctionalHandler)
    ->ArgNames({ "layers", "nested" })
    ->Args({ 100, 1 })
    ->Args({ 100, 0 })
    ->Unit(benchmark::kMicrosecond);
