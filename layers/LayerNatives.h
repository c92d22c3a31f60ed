#pragma once

#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionId.h"

#include <cstdint>

namespace tyr {

// The id of a native from its 16 stored bytes written as 32 hexadecimal digits.
constexpr NativeFunctionId nativeIdFromHex(const char (&hex)[33])
{
    auto digit = [](char c) -> uint8_t {
        return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    NativeFunctionId id;
    for (int i = 0; i < 16; ++i)
        id.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
    return id;
}

}
