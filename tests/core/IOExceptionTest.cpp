/*
 * Checks that an IOFormatException is caught as an IOException, keeps its message and type, and
 * that a default IOException reads "I/O error".
 */
#include "core/IOException.h"

#include <gtest/gtest.h>

using ruvo::io::IOException;
using ruvo::io::IOFormatException;

TEST(IOException, FormatErrorIsCaughtAsIOErrorAndKeepsItsMessage)
{
    try {
        throw IOFormatException("truncated header");
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "truncated header");
        EXPECT_NE(dynamic_cast<const IOFormatException*>(&e), nullptr);
    }
    EXPECT_STREQ(IOException().what(), "I/O error");
}
