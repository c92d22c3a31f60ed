#include "platform/FileDialogs.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruvo::win32util;
using tyr::testsupport::TempDir;
using tyr::testsupport::readWholeFile;
using tyr::testsupport::writeWholeFile;

namespace {

// Puts a stand-in "zenity" first on PATH: it records its arguments one per line, prints the answer
// file and exits with the status the test sets.
class FileDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        writeWholeFile(m_dir.file("zenity"),
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_ZENITY_LOG\"\n"
            "cat \"$FAKE_ZENITY_ANSWER\" 2>/dev/null\n"
            "exit ${FAKE_ZENITY_STATUS:-0}\n");
        chmod(m_dir.file("zenity").c_str(), 0700);
        setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
        setenv("FAKE_ZENITY_LOG", m_dir.file("args").c_str(), 1);
        setenv("FAKE_ZENITY_ANSWER", m_dir.file("answer").c_str(), 1);
        setenv("FAKE_ZENITY_STATUS", "0", 1);
    }
    void TearDown() override { setenv("PATH", m_oldPath.c_str(), 1); }

    void answer(const std::string& text) { writeWholeFile(m_dir.file("answer"), text); }
    std::string arguments() { return readWholeFile(m_dir.file("args")); }

    TempDir m_dir;
    std::string m_oldPath;
};

}

TEST_F(FileDialogsTest, OpenPassesEveryArgumentLiterally)
{
    answer("/games/save/slot 1.sdt\n");
    auto chosen = showOpenFileDialog(u"start.sdt", u"Load \"$(touch pwned)\" `id`", u"Save data", u"sdt");
    EXPECT_EQ(chosen, u"/games/save/slot 1.sdt");
    EXPECT_EQ(arguments(),
        "--file-selection\n--modal\n--title=Load \"$(touch pwned)\" `id`\n--filename=start.sdt\n"
        "--file-filter=Save data | *.sdt\n");
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(FileDialogsTest, SaveAsksBeforeOverwritingAndAddsTheExtension)
{
    answer("/games/save/new\n");
    EXPECT_EQ(showSaveFileDialog(u"", u"Save", u"Save data", u"sdt"), u"/games/save/new.sdt");
    EXPECT_NE(arguments().find("--save\n--confirm-overwrite\n"), std::string::npos);
    answer("/games/save/new.dat\n");
    EXPECT_EQ(showSaveFileDialog(u"", u"Save", u"Save data", u"sdt"), u"/games/save/new.dat");
}

TEST_F(FileDialogsTest, CancelFailureAndLongInitialNamesGiveNothing)
{
    answer("/games/a.sdt\n");
    setenv("FAKE_ZENITY_STATUS", "1", 1);
    EXPECT_EQ(showOpenFileDialog(u"", u"t", u"f", u"sdt"), u"");
    setenv("FAKE_ZENITY_STATUS", "0", 1);

    unlink(m_dir.file("args").c_str());
    EXPECT_EQ(showOpenFileDialog(std::u16string(260, u'a'), u"t", u"f", u"sdt"), u"");
    EXPECT_EQ(arguments(), ""); // never started

    setenv("PATH", m_dir.file("nothing-here").c_str(), 1);
    EXPECT_EQ(showSaveFileDialog(u"", u"t", u"f", u"sdt"), u"");
}
