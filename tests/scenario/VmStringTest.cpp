/*
 * Checks how createStringObjectForCodePage lays out VM strings: the code page picks 8-, 16- or
 * 32-bit array elements, stringObjectToWString reads the text back with the same code page, and
 * getVmStringBytes keeps only the low byte of each unit. StringTypes builds the three primitive
 * types once per test and passes them to every creation.
 */
#include "scenario/ArrayBytes.h"
#include "scenario/ArrayType.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VmString.h"

#include <gtest/gtest.h>

using namespace tyr;
using ketvm::PrimitiveKind;

namespace {

struct StringTypes {
    std::shared_ptr<const ketvm::PrimitiveType> i8 = ketvm::makePrimitiveType(PrimitiveKind::Int8);
    std::shared_ptr<const ketvm::PrimitiveType> i16 = ketvm::makePrimitiveType(PrimitiveKind::Int16);
    std::shared_ptr<const ketvm::PrimitiveType> i32 = ketvm::makePrimitiveType(PrimitiveKind::Int32);

    ketvm::ObjectRef make(const std::u16string& text, int codePage) const
    {
        return ketvm::ObjectRef::adopt(createStringObjectForCodePage(text, codePage, i8, i16, i32));
    }
};

uint32_t countOf(const ketvm::ObjectRef& object)
{
    return static_cast<const ketvm::ArrayType&>(*object->type()).count();
}

}

TEST(VmStringTest, UnitsFollowTheCodePage)
{
    StringTypes types;
    struct Case {
        int codePage;
        std::u16string text;
        int kind;
        uint32_t count;
    };
    // Kinds 0, 1 and 2 go with byte, 16-bit and 32-bit units. The emoji is two UTF-16 units but
    // one 32-bit unit, so 12000 gives count 2. U+3042 takes two bytes in 932 and three in UTF-8.
    const Case cases[] = {
        { 1200, u"AB", 1, 2 },
        { 12000, u"A\U0001F600", 2, 2 },
        { 932, u"A\u3042", 0, 3 },
        { 65001, u"\u3042", 0, 3 },
        { 932, u"", 0, 0 },
    };
    for (auto& c : cases) {
        auto object = types.make(c.text, c.codePage);
        EXPECT_EQ(ketvm::arrayElementKind(object.get()), c.kind) << c.codePage;
        EXPECT_EQ(countOf(object), c.count) << c.codePage;
        EXPECT_EQ(stringObjectToWString(object.get(), c.codePage), c.text) << c.codePage;
    }
    auto ab = types.make(u"AB", 1200);
    // Units are stored low byte first: 'A' (65) is at byte 0 and 'B' is at byte 2.
    EXPECT_EQ(ab->data()[0], 65);
    EXPECT_EQ(ab->data()[2], 66);
    EXPECT_EQ(stringObjectToWString(ab.get(), 12000), u""); // element kind mismatch
    EXPECT_EQ(stringObjectToWString(nullptr, 1200), u"");
}

// U+0141 keeps only its low byte 0x41. A byte-unit string read as 1200 does not match its element
// kind and gives an empty result.
TEST(VmStringTest, BytesAreTheLowBitsOfEachUnit)
{
    StringTypes types;
    EXPECT_EQ(getVmStringBytes(types.make(u"12", 1200).get(), 1200), "12");
    EXPECT_EQ(getVmStringBytes(types.make(u"\u0141x", 1200).get(), 1200), "\x41x");
    EXPECT_EQ(getVmStringBytes(types.make(u"ab", 12000).get(), 12000), "ab");
    EXPECT_EQ(getVmStringBytes(types.make(u"ab", 932).get(), 1200), "");
}
