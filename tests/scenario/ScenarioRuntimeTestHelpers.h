#pragma once

#include "core/LogOutput.h"
#include "core/MemoryInputStream.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tyr::test {

// Collects the texts logged at level 2 (the reports the player would see), from the moment it is
// installed; the message box output is silenced for the test program.
class CapturedLog final : public ruvo::core::LogOutput {
public:
    static CapturedLog& instance();

    void write(const char16_t*, const char16_t* text) override { lines.emplace_back(text); }
    void clear() { lines.clear(); }
    // The lines converted to UTF-8 (our reports are ASCII).
    std::vector<std::string> narrowLines() const;

    std::vector<std::u16string> lines;
};

std::string narrow(const std::u16string& text);

// Reads the built scenario into the reader.
inline void readScenario(VyrReader& reader, const ScenarioBuilder& builder)
{
    std::vector<uint8_t> bytes = builder.bytes();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(reader.readStream(stream));
}

}
