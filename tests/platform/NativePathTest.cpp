/*
 * Checks that native path resolution turns backslashes into slashes, takes the on-disk case for
 * every component that matches one case-insensitively, and keeps the first unmatched component and
 * all after it as written. It also checks the UTF-16 to native conversion.
 */
#include "platform/NativePath.h"
#include "tests/support/core/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using ruvo::platform::resolveNativePath;
using ruvo::platform::toNativePath;
using tyr::testsupport::TempDir;
using tyr::testsupport::writeWholeFile;

TEST(NativePath, BackslashesBecomeSlashesAndMissingComponentsIgnoreCase)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("Save/Slot"));
    writeWholeFile(dir.file("Save/Slot/Game.sdt"), "x");
    const std::string& root = dir.path();

    EXPECT_EQ(resolveNativePath(root + "\\Save\\Slot\\Game.sdt"), root + "/Save/Slot/Game.sdt");
    EXPECT_EQ(resolveNativePath(root + "/save/SLOT/game.SDT"), root + "/Save/Slot/Game.sdt");
    // A component that matches nothing keeps itself and the rest as written.
    EXPECT_EQ(resolveNativePath(root + "/save/New/x.sdt"), root + "/Save/New/x.sdt");
    // The '..' is kept as written rather than collapsed, while the components before it still take
    // their on-disk case.
    EXPECT_EQ(resolveNativePath(root + "/SAVE/slot/../Slot/new.sdt"), root + "/Save/Slot/../Slot/new.sdt");
    EXPECT_EQ(toNativePath(u"a\\b"), "a/b");
    EXPECT_EQ(toNativePath(u"\x3042"), "\xE3\x81\x82");
}
