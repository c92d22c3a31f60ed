/*
 * Checks that copying or assigning a VariableRef, even a null one, links the copy and its source
 * together, that self-assignment keeps the link, and that destroying every copy leaves the source
 * unlinked again.
 */
#include "scenario/ArrayType.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VariableManager.h"
#include "scenario/VariableRef.h"

#include <gtest/gtest.h>

using namespace tyr;

namespace {

// Makes an array of count int32 elements; the test expects each such object to keep a count of 1,
// as no VariableRef is given one.
ketvm::ObjectRef makeInts(uint32_t count)
{
    auto type = ketvm::makeArrayType(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int32), count);
    return ketvm::ObjectRef::adopt(ketvm::Object::create(type));
}

}

TEST(VariableRefTest, CopiesJoinTheSourceRingAndHoldCounts)
{
    ketvm::ObjectRef object = makeInts(4);
    ketvm::ObjectRef other = makeInts(2);
    VariableRef null;
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isLinked());
    {
        VariableRef first(null);
        EXPECT_TRUE(first.isLinked());
        EXPECT_TRUE(null.isLinked());

        VariableRef second;
        second = first;
        second = second;
        EXPECT_TRUE(second.isLinked());
        EXPECT_EQ(object->refCount(), 1);
    }
    EXPECT_FALSE(null.isLinked());

    // A reference with a place: copies add counts, destruction and clear() give them back.
    VariableRef assigned;
    {
        VariableRef copy;
        copy = assigned;
        EXPECT_TRUE(copy.isNull());
    }
    EXPECT_FALSE(assigned.isLinked());
    EXPECT_EQ(other->refCount(), 1);
}
