#pragma once

// The scenario and decoder of the decoder fuzz target, shared with the program that writes its
// seeds, so that a seed's saved block belongs to the scenario the target builds around its code.
//
// Input: byte 0 picks the code-text code page (932, 1200, 12000), bytes 1-2 are the length n of
// the code (little-endian), the next n bytes are the code, and the rest is a saved decoder block.

#include "core/MemoryInputStream.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tyr::fuzz {

// Reads the text runs and finishes at once, like a message window that is always skipped.
class TextSink final : public tyr::CodeCmdExecutorBase {
public:
    int commandCode(int index) override { return index == 0 ? -1 : 0; }
    void execute(int, tyr::CodeReader* reader, tyr::Decoder* decoder) override
    {
        reader->readText();
        decoder->finishCommand(true);
    }
};

// Runs the decoder's option command and then caps its continuous time slice, so that one timer
// run stays short whatever slice the code asks for (a scenario may ask for days).
class SliceLimit final : public tyr::CodeCmdExecutorBase {
public:
    static constexpr int32_t kMaxTimeSlice = 1;

    explicit SliceLimit(tyr::DecoderCmdExecutor& commands) : m_commands(commands) {}
    int commandCode(int index) override { return index == 0 ? tyr::DecoderCmdExecutor::SetOption : 0; }
    void execute(int code, tyr::CodeReader* reader, tyr::Decoder* decoder) override
    {
        m_commands.execute(code, reader, decoder);
        limit(*decoder);
    }
    static void limit(tyr::Decoder& decoder)
    {
        if (decoder.timeSlice() > kMaxTimeSlice)
            decoder.setTimeSlice(kMaxTimeSlice);
    }

private:
    tyr::DecoderCmdExecutor& m_commands;
};

struct DecoderInput {
    int codePage = 932;
    std::vector<uint8_t> code;
    const uint8_t* saved = nullptr;
    size_t savedSize = 0;

    static constexpr int codePages[] = { 932, 1200, 12000 };

    // Splits the input; a length that runs past the end takes the rest as code.
    static DecoderInput split(const uint8_t* data, size_t size)
    {
        DecoderInput input;
        if (size == 0)
            return input;
        input.codePage = codePages[data[0] % 3];
        size_t n = size >= 3 ? data[1] | size_t { data[2] } << 8 : 0;
        size_t codeStart = size >= 3 ? 3 : size;
        size_t codeEnd = codeStart + n < size ? codeStart + n : size;
        input.code.assign(data + codeStart, data + codeEnd);
        input.saved = data + codeEnd;
        input.savedSize = size - codeEnd;
        return input;
    }

    // The input that split reads back (the code-page selector is its index into codePages).
    static std::vector<uint8_t> join(uint8_t codePageIndex, const std::vector<uint8_t>& code, const std::vector<uint8_t>& saved)
    {
        std::vector<uint8_t> data { codePageIndex, static_cast<uint8_t>(code.size()), static_cast<uint8_t>(code.size() >> 8) };
        data.insert(data.end(), code.begin(), code.end());
        data.insert(data.end(), saved.begin(), saved.end());
        return data;
    }
};

// A scenario whose code is the given bytes (from offset 0), with a decoder that knows its own
// commands and the text sink.
class DecoderHarness {
public:
    static constexpr uint64_t kOperandBudget = 20000;

    DecoderHarness(int codePage, const std::vector<uint8_t>& code)
    {
        tyr::test::ScenarioBuilder builder(932, codePage, 932);
        builder.code().raw(code);
        m_file = builder.bytes();
        ruvo::io::MemoryInputStream stream(m_file.data(), m_file.data() + m_file.size());
        if (!m_reader.readStream(stream))
            return;
        m_decoder = std::make_unique<tyr::Decoder>(nullptr, &m_natives, m_reader);
        // Operands can loop forever; each one's run ends after this many instructions.
        m_decoder->codeReader().setInstructionBudget(kOperandBudget);
        m_decoder->registerExecutor(&m_commands);
        m_decoder->registerExecutor(&m_sliceLimit);
        m_decoder->registerExecutor(&m_text);
        SliceLimit::limit(*m_decoder);
    }

    // Null when the scenario did not read.
    tyr::Decoder* decoder() { return m_decoder.get(); }

    // Starts at offset 0 and runs at most `units` steps.
    void run(int units)
    {
        m_decoder->start(0);
        for (int i = 0; i < units && m_decoder->state() == tyr::Decoder::Running; ++i)
            m_decoder->run();
    }

private:
    std::vector<uint8_t> m_file;
    tyr::VyrReader m_reader;
    tyr::NativeFunctionManager m_natives;
    tyr::DecoderCmdExecutor m_commands;
    TextSink m_text;
    SliceLimit m_sliceLimit { m_commands };
    std::unique_ptr<tyr::Decoder> m_decoder;
};

}
