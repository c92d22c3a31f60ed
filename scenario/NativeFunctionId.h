#pragma once

#include <array>
#include <cstdint>

namespace tyr {

// The 16-byte id of a native function, in the memory layout of a GUID: Data1 (u32), Data2 and
// Data3 (u16), all little-endian, then the 8 bytes of Data4 in order. Scenarios import natives by
// these bytes.
struct NativeFunctionId {
    std::array<uint8_t, 16> bytes {};

    static NativeFunctionId fromParts(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8])
    {
        NativeFunctionId id;
        for (int i = 0; i < 4; ++i)
            id.bytes[i] = static_cast<uint8_t>(data1 >> (8 * i));
        id.bytes[4] = static_cast<uint8_t>(data2);
        id.bytes[5] = static_cast<uint8_t>(data2 >> 8);
        id.bytes[6] = static_cast<uint8_t>(data3);
        id.bytes[7] = static_cast<uint8_t>(data3 >> 8);
        for (int i = 0; i < 8; ++i)
            id.bytes[8 + i] = data4[i];
        return id;
    }
};

}
