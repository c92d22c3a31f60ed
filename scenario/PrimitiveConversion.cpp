/*
 * Converts a primitive value between numeric kinds 0 to 5. Integers travel as int64 and floating
 * values as double. Integer narrowing, floating-to-integer and double-to-float changes throw
 * rather than clamp or lose information. Kinds 6 to 8 convert only to themselves, which is left to
 * the caller.
 */
#include "scenario/PrimitiveConversion.h"

#include "scenario/PrimitiveType.h"
#include "scenario/VMException.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ketvm {

namespace {

[[noreturn]] void fail()
{
    throw VMException("Conversion fails.");
}

bool isInteger(uint32_t kind)
{
    // Relies on the enum order: kinds 0 to 3 are the integer kinds and 4 and 5 the floating ones.
    return kind <= static_cast<uint32_t>(PrimitiveKind::Int64);
}

template<typename T>
T load(const uint8_t* source)
{
    T value;
    std::memcpy(&value, source, sizeof value);
    return value;
}

template<typename T>
void store(uint8_t* destination, T value)
{
    std::memcpy(destination, &value, sizeof value);
}

int64_t loadInteger(uint32_t kind, const uint8_t* source)
{
    switch (static_cast<PrimitiveKind>(kind)) {
    case PrimitiveKind::Int8: return load<int8_t>(source);
    case PrimitiveKind::Int16: return load<int16_t>(source);
    case PrimitiveKind::Int32: return load<int32_t>(source);
    default: return load<int64_t>(source);
    }
}

void storeInteger(uint32_t kind, uint8_t* destination, int64_t value)
{
    // Indexed by kind, which holds only because callers pass integer kinds 0 to 3. For example,
    // 200 into Int8 (kind 0) exceeds 127 and fails.
    static constexpr int64_t limits[][2] = {
        { INT8_MIN, INT8_MAX }, { INT16_MIN, INT16_MAX }, { INT32_MIN, INT32_MAX }, { INT64_MIN, INT64_MAX }
    };
    if (value < limits[kind][0] || value > limits[kind][1])
        fail();
    switch (static_cast<PrimitiveKind>(kind)) {
    case PrimitiveKind::Int8: store(destination, static_cast<int8_t>(value)); break;
    case PrimitiveKind::Int16: store(destination, static_cast<int16_t>(value)); break;
    case PrimitiveKind::Int32: store(destination, static_cast<int32_t>(value)); break;
    default: store(destination, value); break;
    }
}

// A float or double source into an integer kind: only an integral value within the range converts.
void storeFromFloating(double value, uint32_t to, uint8_t* destination)
{
    // Both NaN and infinity fail. 2.5 fails because truncation changes it, while 3.0 passes on to
    // the range checks.
    if (!std::isfinite(value) || std::trunc(value) != value)
        fail();
    // 2^63 is exactly representable; every integral double below it and at or above -2^63 fits int64.
    if (value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        fail();
    storeInteger(to, destination, static_cast<int64_t>(value));
}

}

bool convertPrimitive(uint32_t from, const uint8_t* source, uint32_t to, uint8_t* destination)
{
    if (from > kMaxPrimitiveKind || to > kMaxPrimitiveKind)
        throw VMException("Fatal: Unknown primitive type.");
    constexpr uint32_t floatKind = static_cast<uint32_t>(PrimitiveKind::Float);
    constexpr uint32_t doubleKind = static_cast<uint32_t>(PrimitiveKind::Double);
    // Kinds 6 to 8 never convert to another kind. The same kind returns false, writing nothing.
    if (from > doubleKind || to > doubleKind) {
        if (from == to)
            return false;
        fail();
    }
    // Equal numeric kinds copy bytes unchanged, so a NaN float or double survives this path.
    if (from == to) {
        std::memcpy(destination, source, primitiveKindSize(from));
        return true;
    }
    if (isInteger(from)) {
        int64_t value = loadInteger(from, source);
        if (isInteger(to))
            storeInteger(to, destination, value);
        else if (to == floatKind)
            store(destination, static_cast<float>(value));
        else
            store(destination, static_cast<double>(value));
        return true;
    }
    // Widening float to double is exact, so a single double path serves both floating sources.
    double value = from == floatKind ? static_cast<double>(load<float>(source)) : load<double>(source);
    if (isInteger(to)) {
        storeFromFloating(value, to, destination);
        return true;
    }
    // NaN reaches this point only when changing between float and double, and that change rejects
    // it.
    if (std::isnan(value))
        fail();
    if (to == doubleKind) {
        store(destination, value);
        return true;
    }
    // A finite double beyond the float range has no float form (and casting it is undefined).
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        fail();
    auto narrowed = static_cast<float>(value);
    // The round trip catches lost precision. 0.5 narrows exactly and passes, while 0.1 as a double
    // has no exact float form and fails. An infinity narrows to an infinity and passes.
    if (static_cast<double>(narrowed) != value)
        fail();
    store(destination, narrowed);
    return true;
}

}
