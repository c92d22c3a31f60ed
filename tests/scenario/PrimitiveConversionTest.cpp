/*
 * Drives convertPrimitive through a table of source kind, raw source bytes, target kind and
 * expected outcome. A failed conversion throws "Conversion fails.", and a successful one returns
 * true and fills exactly the expected bytes. In these cases integer to floating may round, while
 * floating to integer and double to float must be exact. Infinity may become a float, and NaN is
 * kept only from float to float.
 */
#include "scenario/PrimitiveConversion.h"
#include "scenario/VMException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace ketvm;

namespace {

// Kind ids passed to convertPrimitive, in this order; 9 lies past CODE.
enum Kind : uint32_t { I8, I16, I32, I64, F32, F64, OBJ, REF, CODE };

struct Value {
    uint32_t kind;
    // Zero-filled, so bytes past the kind's width stay 0 and all 8 bytes can be compared.
    uint8_t bytes[8] {};

    template<typename T>
    static Value of(uint32_t kind, T v)
    {
        Value value { kind };
        std::memcpy(value.bytes, &v, sizeof v);
        return value;
    }
};

struct Case {
    const char* name;
    Value from;
    uint32_t to;
    bool ok;
    Value expected;
};

// A Value with no bytes set, used as the result of failing cases and for kinds whose bytes do not
// matter here.
Value none(uint32_t kind)
{
    return Value { kind };
}

}

TEST(PrimitiveConversionTest, Table)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "int16 300 to int8", Value::of(I16, int16_t(300)), I8, false, none(I8) },
        { "int16 -128 to int8", Value::of(I16, int16_t(-128)), I8, true, Value::of(I8, int8_t(-128)) },
        { "int8 -1 to int64", Value::of(I8, int8_t(-1)), I64, true, Value::of(I64, int64_t(-1)) },
        { "int64 2^31 to int32", Value::of(I64, int64_t(1) << 31), I32, false, none(I32) },
        { "int64 2^53+1 to double", Value::of(I64, (int64_t(1) << 53) + 1), F64, true, Value::of(F64, 9007199254740992.0) },
        { "int32 16777217 to float", Value::of(I32, int32_t(16777217)), F32, true, Value::of(F32, 16777216.0f) },
        { "float 2.5 to int32", Value::of(F32, 2.5f), I32, false, none(I32) },
        { "double 3.0 to int16", Value::of(F64, 3.0), I16, true, Value::of(I16, int16_t(3)) },
        { "double -0.0 to int32", Value::of(F64, -0.0), I32, true, Value::of(I32, int32_t(0)) },
        { "double 2^63 to int64", Value::of(F64, 9223372036854775808.0), I64, false, none(I64) },
        { "double -2^63 to int64", Value::of(F64, -9223372036854775808.0), I64, true, Value::of(I64, std::numeric_limits<int64_t>::min()) },
        { "double 40000 to int16", Value::of(F64, 40000.0), I16, false, none(I16) },
        { "double inf to int32", Value::of(F64, inf), I32, false, none(I32) },
        { "double 0.1 to float", Value::of(F64, 0.1), F32, false, none(F32) },
        { "double 0.5 to float", Value::of(F64, 0.5), F32, true, Value::of(F32, 0.5f) },
        { "double 1e300 to float", Value::of(F64, 1e300), F32, false, none(F32) },
        { "double inf to float", Value::of(F64, inf), F32, true, Value::of(F32, std::numeric_limits<float>::infinity()) },
        { "double nan to float", Value::of(F64, nan), F32, false, none(F32) },
        { "float nan to double", Value::of(F32, float(nan)), F64, false, none(F64) },
        { "float nan to float keeps bits", Value::of(F32, uint32_t(0x7FC01234)), F32, true, Value::of(F32, uint32_t(0x7FC01234)) },
        { "float 1.5 to double", Value::of(F32, 1.5f), F64, true, Value::of(F64, 1.5) },
        { "object to int32", none(OBJ), I32, false, none(I32) },
        { "code address to storage reference", none(CODE), REF, false, none(REF) },
        { "int32 to code address", none(I32), CODE, false, none(CODE) },
    };
    for (const Case& c : cases) {
        uint8_t out[8] {};
        bool converted = false;
        try {
            // Failing cases must throw; a false return on its own is caught by the converted check
            // below.
            converted = convertPrimitive(c.from.kind, c.from.bytes, c.to, out);
        } catch (const VMException& error) {
            EXPECT_FALSE(c.ok) << c.name;
            EXPECT_STREQ(error.what(), "Conversion fails.") << c.name;
            continue;
        }
        EXPECT_TRUE(c.ok) << c.name;
        EXPECT_TRUE(converted) << c.name;
        // All 8 bytes are compared, so bytes beyond the target width must stay 0.
        EXPECT_EQ(std::memcmp(out, c.expected.bytes, 8), 0) << c.name;
    }
}

TEST(PrimitiveConversionTest, ReferencesAndAddressesAreCarriedOverByTheCaller)
{
    uint8_t in[8] {}, out[8] {};
    // For object, storage reference and code address kinds to themselves, convertPrimitive returns
    // false without throwing, leaving the copy to the caller.
    EXPECT_FALSE(convertPrimitive(OBJ, in, OBJ, out));
    EXPECT_FALSE(convertPrimitive(REF, in, REF, out));
    EXPECT_FALSE(convertPrimitive(CODE, in, CODE, out));
    try {
        // 9 is past the last kind, which is a fatal error rather than a conversion failure.
        convertPrimitive(9, in, I32, out);
        FAIL();
    } catch (const VMException& error) {
        EXPECT_STREQ(error.what(), "Fatal: Unknown primitive type.");
    }
}
