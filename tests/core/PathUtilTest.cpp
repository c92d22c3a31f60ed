/*
 * Tests path splitting, trailing-separator removal, lexical full-path resolution, the file and
 * folder helpers, and local time conversion. Both '/' and '\\' count as separators, and drive and
 * UNC-style prefixes are handled. The full-path test changes the process working directory to a
 * temporary one and changes it back at the end. The file test works inside a TempDir.
 */
#include "core/FileUtil.h"
#include "core/LocalTime.h"
#include "core/PathUtil.h"
#include "tests/support/core/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ruvo::util;
using tyr::testsupport::TempDir;
using tyr::testsupport::writeWholeFile;

namespace {

// Copies each byte into one UTF-16 unit, so only ASCII paths come through unchanged.
std::u16string widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

}

TEST(PathUtil, SplitsPaths)
{
    // The directory part keeps its trailing separator, and the extension starts at the last dot. A
    // name that starts with a dot is all extension with an empty stem, and "." and ".." have no
    // extension. A bare "C:" is a name, while "C:name.txt" has "C:" as its directory.
    struct Case { std::u16string path, name, directory, extension, stem; } cases[] = {
        { u"C:\\dir\\file.iar", u"file.iar", u"C:\\dir\\", u".iar", u"file" },
        { u"dir/sub/file.tar.gz", u"file.tar.gz", u"dir/sub/", u".gz", u"file.tar" },
        { u"dir\\", u"", u"dir\\", u"", u"" },
        { u"C:name.txt", u"name.txt", u"C:", u".txt", u"name" },
        { u"C:", u"C:", u"", u"", u"C:" },
        { u"\\\\server", u"\\\\server", u"", u"", u"\\\\server" },
        { u"dir\\.profile", u".profile", u"dir\\", u".profile", u"" },
        { u"a/..", u"..", u"a/", u"", u".." },
        { u".", u".", u"", u"", u"." },
        { u"noext", u"noext", u"", u"", u"noext" },
        { u"", u"", u"", u"", u"" },
    };
    for (const auto& c : cases) {
        std::string label(c.path.begin(), c.path.end());
        EXPECT_EQ(getFileName(c.path), c.name) << label;
        EXPECT_EQ(getDirectoryPart(c.path), c.directory) << label;
        EXPECT_EQ(getExtension(c.path), c.extension) << label;
        EXPECT_EQ(getFileStem(c.path), c.stem) << label;
    }
}

TEST(PathUtil, RemovesOnlyRemovableTrailingSeparators)
{
    // Only one separator is removed ("dir//" becomes "dir/"), and roots such as "C:\\", "\\" and
    // "\\\\?\\" are kept whole.
    struct Case { std::u16string in, out; } cases[] = {
        { u"dir\\", u"dir" }, { u"dir//", u"dir/" }, { u"C:\\", u"C:\\" }, { u"\\", u"\\" },
        { u"\\\\?\\", u"\\\\?\\" }, { u"dir", u"dir" }, { u"", u"" }, { u"/home/user/", u"/home/user" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(removeTrailingSeparator(c.in), c.out);
}

TEST(PathUtil, FullPathsAreLexicalAndAbsolute)
{
    TempDir dir;
    std::string cwd = std::filesystem::current_path().string();
    // Relative inputs below resolve against this directory, and the working directory is restored
    // at the end of the test.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::u16string root = widen(std::filesystem::current_path().string());
    // Backslashes come out as '/', and "." and ".." are resolved on the text alone, so the files
    // need not exist.
    EXPECT_EQ(getFullPathName(u"a\\b\\..\\.\\c.txt"), root + u"/a/c.txt");
    EXPECT_EQ(getFullPathName(u"sub/"), root + u"/sub/");
    // ".." above the root stays at the root, and doubled separators collapse into one.
    EXPECT_EQ(getFullPathName(u"/x/../../y//z"), u"/y/z");
    EXPECT_EQ(getFullPathName(u"/"), u"/");
    EXPECT_EQ(getFullPathName(u""), u"");
    // An input of 1 + FullPathLimit characters is too long and yields an empty string.
    EXPECT_EQ(getFullPathName(u"/" + std::u16string(FullPathLimit, u'a')), u"");
    // A file name is dropped. A path that ends in a separator is treated wholly as a directory.
    EXPECT_EQ(getFullDirectoryPath(u"game.vyr5"), root + u"/");
    EXPECT_EQ(getFullDirectoryPath(u"data\\images\\"), root + u"/data/images/");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST(FileUtil, MakesChecksAndRemovesFilesAndFolders)
{
    TempDir dir;
    std::u16string base = widen(dir.path());
    std::u16string made = makeSubdirectory(base + u"/", u"Saves");
    EXPECT_EQ(made, base + u"/Saves"); // the separator is not doubled
    EXPECT_EQ(makeSubdirectory(base, u"Saves"), made); // already there
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Saves")));
    EXPECT_FALSE(fileExists(made)); // a directory is not a file

    // A name that is empty, is "." or "..", or contains either separator is refused with an empty
    // result.
    for (const char16_t* bad : { u"", u"..", u".", u"a/b", u"..\\x" })
        EXPECT_EQ(makeSubdirectory(base, bad), u"") << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    EXPECT_EQ(makeSubdirectory(u"", u"x"), u"");
    EXPECT_EQ(makeSubdirectory(base + u"/missing/deeper", u"x"), u""); // one level only

    writeWholeFile(dir.file("Saves/slot01.sdt"), "data");
    EXPECT_EQ(makeSubdirectory(made, u"slot01.sdt"), u""); // a file is in the way
    EXPECT_TRUE(fileExists(made + u"\\SLOT01.SDT")); // engine paths ignore case
    EXPECT_FALSE(removeFileOrDirectory(made)); // not empty
    EXPECT_TRUE(removeFileOrDirectory(made + u"/slot01.sdt"));
    EXPECT_FALSE(fileExists(made + u"/slot01.sdt"));
    EXPECT_TRUE(removeFileOrDirectory(made));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Saves")));
    EXPECT_FALSE(removeFileOrDirectory(made));
}

TEST(LocalTime, ConvertsToLocalCalendarFields)
{
    // With TZ set to UTC, local fields equal UTC fields, so the expected values do not depend on
    // the machine's zone.
    setenv("TZ", "UTC", 1);
    tzset();
    // Both timestamps fall on a Thursday, and the last field is 4 for each.
    EXPECT_EQ(toLocalTime(1386234423), (LocalTime { 2013, 12, 5, 9, 7, 3, 4 }));
    EXPECT_EQ(toLocalTime(0), (LocalTime { 1970, 1, 1, 0, 0, 0, 4 }));
    // A time outside the range that can be converted gives a default LocalTime, which is invalid.
    EXPECT_FALSE(toLocalTime(INT64_MAX).isValid());
    EXPECT_EQ(toLocalTime(INT64_MAX), LocalTime {});
}
