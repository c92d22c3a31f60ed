#include "core/ChangeListener.h"
#include "core/MessagePump.h"
#include "core/TimerTaskQueue.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace ruvo::core;

namespace {

class Counting final : public TimerTask {
public:
    void run() override { ++runs; }
    int runs { 0 };
};

class Sink final : public ChangeListener {
public:
    void stateChanged(const ChangeEvent& e) override { sum += e.value; }
    long sum { 0 };
};

}

// A frame's worth of timer work: n one-shot tasks scheduled at spread-out times, then one pass
// that runs them all.
void BM_TimerQueueScheduleAndRun(benchmark::State& state)
{
    std::vector<Counting> tasks(static_cast<size_t>(state.range(0)));
    TimerTaskQueue queue(0);
    ClockTime now = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < tasks.size(); ++i)
            queue.schedule(tasks[i], TimerTask::Mode::OneShot, now + (i * 7919) % 1000, 0, 0);
        now += 1000;
        queue.runPass(now);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimerQueueScheduleAndRun)->Arg(16)->Arg(256);

// Posting and delivering small messages: the pool's fast path.
void BM_PostAndDeliver(benchmark::State& state)
{
    Sink sink;
    MessagePump& pump = MessagePump::getInstance();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i)
            MessagePump::postMessage(new ChangeEventMessage(&sink, ChangeEvent { nullptr, 0, 0, i }));
        pump.process();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PostAndDeliver);
