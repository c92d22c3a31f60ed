#pragma once

#include <cstdint>

namespace ketvm {

// The cursor over the scenario code, shared between an execution context and its owner.
// Positions are byte offsets from start.
struct InstructionReader {
    const uint8_t* start { nullptr };
    uint32_t size { 0 };
    const uint8_t* current { nullptr };
    uint32_t remaining { 0 };

    InstructionReader() = default;
    InstructionReader(const uint8_t* code, uint32_t codeSize)
        : start(code), size(codeSize), current(code), remaining(codeSize) {}

    uint32_t position() const { return size - remaining; }
    // Moves to min(p, size): a position past the end lands exactly on the end.
    void setPosition(uint32_t p)
    {
        uint32_t clamped = p < size ? p : size;
        current = start + clamped;
        remaining = size - clamped;
    }
};

}
