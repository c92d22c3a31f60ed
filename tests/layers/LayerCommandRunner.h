#pragma once

#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace tyr::test {

// Assembles commands into a scenario and runs them on a decoder with the given executors.
struct LayerCommandRunner {
    ScenarioBuilder builder;
    CommandAssembler c { builder.code() };
    VyrReader reader;
    NativeFunctionManager natives;
    std::unique_ptr<Decoder> decoder;

    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }

    // Ends the code, reads the scenario and registers the executors; the decoder is not started.
    Decoder& load(std::initializer_list<CodeCmdExecutor*> executors)
    {
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        EXPECT_TRUE(reader.readStream(stream));
        decoder = std::make_unique<Decoder>(nullptr, &natives, reader);
        for (CodeCmdExecutor* executor : executors)
            decoder->registerExecutor(executor);
        return *decoder;
    }
    // Runs queue passes while the decoder is scheduled.
    void runPasses()
    {
        for (int n = 0; n < 10000 && decoder && decoder->isScheduled(); ++n)
            pass();
    }
    // Loads, starts and runs until the decoder stops or waits.
    void run(std::initializer_list<CodeCmdExecutor*> executors)
    {
        ASSERT_TRUE(load(executors).start(0));
        runPasses();
    }
};

}
