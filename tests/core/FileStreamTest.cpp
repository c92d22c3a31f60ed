/*
 * Tests the file streams, each in its own TempDir. It covers a blob scrambled through
 * EasyEncryptStream and read back through EasyDecryptStream with the same key, the limits of skip
 * and seek, and PosixFile's open-mode bits. It also covers engine paths with backslashes and any
 * letter case, and ReplacingFileOutputStream, which leaves the target untouched until commit.
 * Throughout, IOFormatException marks data that ends too early, and a plain IOException marks a
 * closed or unopened file.
 */
#include "core/EasyEncryptStream.h"
#include "core/FileInputStream.h"
#include "core/FileOutputStream.h"
#include "core/IOException.h"
#include "core/ReplacingFileOutputStream.h"
#include "tests/support/core/TempDir.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

using namespace ruvo::io;
using tyr::testsupport::readWholeFile;
using tyr::testsupport::TempDir;
using tyr::testsupport::writeWholeFile;

TEST(FileStreams, SaveBlobRoundTripsThroughScramblerAndFile)
{
    TempDir dir;
    {
        FileOutputStream file(dir.wideFile("blob.sdt"));
        ASSERT_TRUE(file.isOpen());
        EasyEncryptStream out(file, 0x33);
        writeInt32(out, 12345);
        writeWString(out, u"\x30BB\x30FC\x30D6");
        writeBool(out, false);
    }
    FileInputStream file(dir.wideFile("blob.sdt"));
    ASSERT_TRUE(file.isOpen());
    // The int takes 4 bytes and the string takes 4 plus 2 for each of its three units. The bool
    // takes 1, so the scrambling adds no bytes.
    EXPECT_EQ(file.size(), 4 + 4 + 6 + 1);
    EasyDecryptStream in(file, 0x33);
    EXPECT_EQ(readInt32(in), 12345);
    EXPECT_EQ(readWString(in, 100), u"\x30BB\x30FC\x30D6");
    EXPECT_FALSE(readBool(in));
    // Once the data is used up, readByte answers -1 rather than throwing.
    EXPECT_EQ(in.readByte(), -1);
}

TEST(FileStreams, SkipStopsAtTheEndAndClosedStreamsFail)
{
    TempDir dir;
    writeWholeFile(dir.file("ten"), "0123456789");
    FileInputStream in(dir.wideFile("ten"));
    EXPECT_EQ(in.skip(2), 2); // the byte-by-byte path
    EXPECT_EQ(in.skip(5), 5);
    // Seven of the ten bytes are gone, so a skip of 100 moves only the 3 that are left, and a
    // further skip moves 0.
    EXPECT_EQ(in.skip(100), 3);
    EXPECT_EQ(in.skip(100), 0);
    in.seek(6);
    // From offset 6 only 4 bytes remain, so skipFully's demand for 10 is a format error.
    EXPECT_THROW(skipFully(in, 10), IOFormatException);

    in.close();
    EXPECT_FALSE(in.isOpen());
    // IOFormatException derives from IOException, so it has to be caught first to tell a wrong
    // exception type from the right one.
    try {
        in.readByte();
        FAIL();
    } catch (const IOFormatException&) {
        FAIL() << "a closed file is an I/O failure, not bad data";
    } catch (const IOException&) {
    }
    FileInputStream missing(dir.wideFile("missing"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_THROW(readInt32(missing), IOException);
    FileOutputStream closedOut(dir.wideFile("out"));
    closedOut.close();
    EXPECT_THROW(closedOut.writeByte(1), IOException);
}

TEST(FileStreams, OpenModesFollowTheDispositionTable)
{
    TempDir dir;
    auto openWith = [&](const char* name, int mode) {
        PosixFile file;
        file.open(dir.wideFile(name), mode);
        return file.isOpen();
    };
    const int R = PosixFile::ModeRead, W = PosixFile::ModeWrite;
    writeWholeFile(dir.file("old"), "old content");

    EXPECT_FALSE(openWith("none", R));              // read: existing files only
    EXPECT_TRUE(openWith("created", W));            // write: create always
    EXPECT_TRUE(openWith("always", R | 8));         // open always creates
    EXPECT_FALSE(openWith("missing", W | 16 | 4));  // truncate existing needs the file
    EXPECT_FALSE(openWith("old", W | 32));          // create new refuses an existing file
    EXPECT_TRUE(openWith("fresh", W | (32 + 8)));
    // The bits 4, 8, 16 and 32 are used as the comments beside each case describe; these
    // combinations are rejected.
    EXPECT_FALSE(openWith("old", W | 4 | 8));       // contradictory bits
    EXPECT_FALSE(openWith("old", W | 16 | 4 | 8));
    EXPECT_FALSE(openWith("", R));
    EXPECT_EQ(readWholeFile(dir.file("old")), "old content");
    EXPECT_TRUE(openWith("old", W | 16));           // open existing keeps the content
    EXPECT_EQ(readWholeFile(dir.file("old")), "old content");
    // Adding 4 to 16 empties the existing file, while 16 alone kept its content.
    EXPECT_TRUE(openWith("old", W | 16 | 4));
    EXPECT_EQ(readWholeFile(dir.file("old")), "");

    {
        PosixFile file;
        file.open(dir.wideFile("log"), W | 8 | PosixFile::ModeAppend);
        file.write("one", 3);
        // Opening the same object again with the append bit keeps the first write and puts the
        // second after it.
        file.open(dir.wideFile("log"), W | 8 | PosixFile::ModeAppend);
        file.write("two", 3);
    }
    EXPECT_EQ(readWholeFile(dir.file("log")), "onetwo");

    PosixFile folder;
    // A directory does not open, even for reading.
    folder.open(std::u16string(dir.path().begin(), dir.path().end()), R);
    EXPECT_FALSE(folder.isOpen());
}

TEST(FileStreams, ExactReadsAndSeeks)
{
    TempDir dir;
    writeWholeFile(dir.file("data"), "abcdef");
    PosixFile file;
    file.open(dir.wideFile("data"), PosixFile::ModeRead);
    char buffer[8] = {};
    file.read(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    // Origin 2 counts from the end: the file has 6 bytes, so 6 - 1 = 5.
    EXPECT_EQ(file.seek(-1, 2), 5);
    EXPECT_EQ(file.tell(), 5);
    // Only one byte is left at offset 5, so an exact read of 2 throws a format error.
    EXPECT_THROW(file.read(buffer, 2), IOFormatException);
    // A position before the start of the file is an I/O error, not bad data.
    EXPECT_THROW(file.seek(-100, 0), IOException);
    file.close();
    EXPECT_THROW(file.size(), IOException);
}

TEST(FileStreams, EnginePathsUseBackslashesAndIgnoreCase)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("Data/Images"));
    writeWholeFile(dir.file("Data/Images/Title.IAR"), "iar ");
    // The file was made as Data/Images/Title.IAR, yet this backslashed, differently cased path
    // opens it.
    std::string enginePath = dir.path() + "\\data\\IMAGES\\title.iar";
    FileInputStream in(std::u16string(enginePath.begin(), enginePath.end()));
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(readFixedString(in, 4), "iar ");
}

TEST(FileStreams, ReplacingStreamKeepsTheOldFileUntilCommit)
{
    TempDir dir;
    writeWholeFile(dir.file("persists.cfg"), "old");
    {
        ReplacingFileOutputStream out(dir.wideFile("persists.cfg"));
        ASSERT_TRUE(out.isOpen());
        writeInt32(out, 1);
        // Destroyed without commit, as after a failed save.
    }
    EXPECT_EQ(readWholeFile(dir.file("persists.cfg")), "old");
    {
        ReplacingFileOutputStream out(dir.wideFile("persists.cfg"));
        out.write("new", 3);
        // Before commit, the target still holds its old bytes.
        EXPECT_EQ(readWholeFile(dir.file("persists.cfg")), "old");
        out.commit();
        // After commit the stream takes no more writes.
        EXPECT_THROW(out.writeByte(1), IOException);
    }
    EXPECT_EQ(readWholeFile(dir.file("persists.cfg")), "new");
    // Only the target is left, so the temporary file did not stay behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    ReplacingFileOutputStream nowhere(dir.wideFile("missing/file"));
    EXPECT_FALSE(nowhere.isOpen());
    // openError keeps the errno of the failed open, here ENOENT because the folder does not exist.
    EXPECT_EQ(nowhere.openError(), ENOENT);
    EXPECT_THROW(nowhere.commit(), IOException);
}

TEST(FileStreams, CommitRemovesTheTemporaryFilesThatKilledWritersOfTheSameTargetLeft)
{
    TempDir dir;
    namespace fs = std::filesystem;
    auto leave = [&dir](const std::string& name, bool old) {
        writeWholeFile(dir.file(name), "partial");
        if (old)
            fs::last_write_time(dir.file(name), fs::file_time_type::clock::now() - std::chrono::minutes(1));
    };
    leave("slot001.sdt.tmp-a1B2c3", true);  // left by a killed writer
    leave("slot001.sdt.tmp-d4E5f6", false); // just made: its writer may not hold its lock yet
    leave("slot001.sdt.tmp-Held00", true);  // a writer still holds it
    leave("slot002.sdt.tmp-a1B2c3", true);  // another file's
    leave("slot001.sdt.tmp-a1B2c34", true); // not a name the stream makes
    leave("slot001.sdt.bak", true);
    // An exclusive flock on this temporary file stands for a writer that is still alive.
    int held = ::open(dir.file("slot001.sdt.tmp-Held00").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    {
        // A write that fails removes nothing.
        ReplacingFileOutputStream out(dir.wideFile("slot001.sdt"));
        // Without commit, none of the leftovers is removed.
        out.write("x", 1);
    }
    EXPECT_TRUE(fs::exists(dir.file("slot001.sdt.tmp-a1B2c3")));
    {
        ReplacingFileOutputStream out(dir.wideFile("slot001.sdt"));
        out.write("new", 3);
        out.commit();
    }
    ::close(held);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    // Only slot001.sdt.tmp-a1B2c3 is gone, the one that is old, unlocked, of the same target and
    // of the stream's name form.
    EXPECT_EQ(left, (std::set<std::string> { "slot001.sdt", "slot001.sdt.tmp-d4E5f6", "slot001.sdt.tmp-Held00",
                        "slot002.sdt.tmp-a1B2c3", "slot001.sdt.tmp-a1B2c34", "slot001.sdt.bak" }));
}
