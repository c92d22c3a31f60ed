// Script VM throughput, as VM instructions per second (items per second), and the cost of one
// small operand evaluation (context set-up, run, teardown).

#include "scenario/ExecutionContext.h"
#include "scenario/TypeManager.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/VmRunner.h"

#include <benchmark/benchmark.h>

using namespace ketvm;
using tyr::test::ExpressionAssembler;
using tyr::test::VmRunner;

namespace {

constexpr uint32_t kInt32Type = 2;

void runOrFail(benchmark::State& state, VmRunner& vm, const std::vector<uint8_t>& code)
{
    std::string error = vm.run(code);
    if (!error.empty())
        state.SkipWithError(error.c_str());
}

// sum += f(i) for i = n down to 1, with f(x) = (x * 3) ^ 5 a script function with a frame:
// 20 instructions per iteration.
void BM_VmArithmeticLoopWithCall(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    ExpressionAssembler e;
    auto loop = e.newLabel();
    auto f = e.newLabel();
    e.pushI32(0).pushI32(n);
    e.bind(loop).pushZero().pick(1).call(f).pop();
    e.pick(2).addI32().poke(1);
    e.pushInt(1).subI32().dup().jumpIf(loop).halt();
    e.bind(f).enterFrame().loadLocal(-2).pushInt(3).mulI32().pushInt(5).xorI32().storeLocal(-3).leaveFrame().ret();
    std::vector<uint8_t> code = e.finish();
    VmRunner vm;
    for (auto _ : state) {
        runOrFail(state, vm, code);
        benchmark::DoNotOptimize(vm.context().cellAt(0).i32);
    }
    state.SetItemsProcessed(state.iterations() * n * 20);
}
BENCHMARK(BM_VmArithmeticLoopWithCall)->Arg(100000);

// Fills an int32 array with a[i] = i through element references, then sums it:
// 26 instructions per element.
void BM_VmArrayFillAndSum(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    ExpressionAssembler e;
    auto fill = e.newLabel();
    auto sum = e.newLabel();
    e.pushI32(n).newArray(kInt32Type).pushZero();                      // [array, i]
    e.bind(fill).pick(1).toReference().pick(1).arrayElement().pick(1).storeI32();
    e.pushInt(1).addI32().dup().pushI32(n).ltI32().jumpIf(fill);
    e.pop().pushZero().pushZero();                                       // [array, i, sum]
    e.bind(sum).pick(2).toReference().pick(2).arrayElement().loadI32().addI32();
    e.pick(1).pushInt(1).addI32().poke(1);
    e.pick(1).pushI32(n).ltI32().jumpIf(sum).halt();
    std::vector<uint8_t> code = e.finish();
    VmRunner vm;
    for (auto _ : state) {
        runOrFail(state, vm, code);
        benchmark::DoNotOptimize(vm.context().cellAt(2).i32);
    }
    state.SetItemsProcessed(state.iterations() * n * 26);
}
BENCHMARK(BM_VmArrayFillAndSum)->Arg(100000);

// One operand expression as the code reader evaluates it: a context over the code, four
// presets, a run of "push 7, halt", the result read, the context destroyed.
void BM_VmSmallExpression(benchmark::State& state)
{
    std::vector<uint8_t> code = ExpressionAssembler().pushI32(7).halt().finish();
    auto types = std::make_shared<TypeManager>();
    for (auto _ : state) {
        auto reader = std::make_shared<InstructionReader>(code.data(), static_cast<uint32_t>(code.size()));
        ExecutionContext context(types, reader);
        for (uint32_t i = 0; i < 4; ++i)
            context.setPreset(i, ObjectRef());
        context.run();
        benchmark::DoNotOptimize(context.topInt32());
    }
}
BENCHMARK(BM_VmSmallExpression);

}
