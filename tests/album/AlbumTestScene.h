#pragma once

#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::image {
class Image;
}

namespace tyr5album::test {

// A scenario in a temporary folder whose image resources 0 to 3 are the entries of "img/album.iar":
// 0 a 6 x 4 opaque red picture with origin (0, 0), 1 a 2 x 2 opaque green square with origin (-3, -1)
// (so it lands at (3, 1)), 2 a 6 x 4 half-transparent blue picture, 3 a 4 x 4 opaque white square.
// Resource 4 is a sound. The game variables are four int32 members.
struct AlbumTestScene {
    AlbumTestScene();

    // Operands.
    tyr::test::CommandAssembler::Operand text(uint8_t tag, const std::string& value) const;
    static tyr::test::CommandAssembler::Operand integer(uint8_t tag, int32_t value);
    static tyr::test::CommandAssembler::Operand variable(uint8_t tag, uint8_t member);

    // Ends the code, writes the files and reads the scenario (the variables, natives and a decoder
    // are made).
    void load();
    // Registers the executor and runs the code to its end.
    void run(tyr::CodeCmdExecutor& executor);

    int32_t intAt(uint8_t member) const;
    void setIntAt(uint8_t member, int32_t value);

    static std::unique_ptr<ruvo::image::Image> picture(int index);
    static uint32_t pixel(const ruvo::image::Image& image, int32_t x, int32_t y);

    tyr::testsupport::TempDir dir;
    tyr::test::ScenarioBuilder builder;
    tyr::test::CommandAssembler c;
    uint32_t int8Type { 0 };
    tyr::VyrReader reader;
    tyr::NativeFunctionManager natives;
    std::unique_ptr<tyr::VariableManager> variables;
    std::unique_ptr<tyr::Decoder> decoder;
};

}
