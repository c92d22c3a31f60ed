/*
 * Checks the Linux file dialogs, which run an external zenity or kdialog program. A fixture puts
 * fake versions of these programs on a PATH of their own. The tests then check that arguments
 * reach the program unchanged, without shell interpretation, and that the printed answer becomes
 * the result. They also check that cancel, failure, overlong names or a missing program give an
 * empty string, and that kdialog is used when zenity is absent.
 */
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

// Puts stand-ins for the dialog programs on a PATH of their own (so that real ones installed on the
// machine are not found): each records its arguments one per line, prints the answer file and exits
// with the status the test sets. "zenity" is there from the start; a test may add "kdialog".
class FileDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // getenv returns null when PATH is unset, and constructing a std::string from null is
        // undefined, so that case is stored as empty.
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        install("zenity");
        // PATH is replaced only after the fake program has been written, so that only the
        // temporary folder can be searched.
        setenv("PATH", m_dir.path().c_str(), 1);
        setenv("FAKE_DIALOG_LOG", m_dir.file("args").c_str(), 1);
        setenv("FAKE_DIALOG_ANSWER", m_dir.file("answer").c_str(), 1);
        setenv("FAKE_DIALOG_STATUS", "0", 1);
    }
    void TearDown() override { setenv("PATH", m_oldPath.c_str(), 1); }

    void install(const std::string& program)
    {
        // The script overwrites the log with its own name and then appends each argument on its
        // own line. It echoes the answer file only if that file exists, and exits with
        // FAKE_DIALOG_STATUS, which defaults to 0.
        writeWholeFile(m_dir.file(program),
            "#!/bin/sh\n"
            "echo " + program + " > \"$FAKE_DIALOG_LOG\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$FAKE_DIALOG_LOG\"\n"
            "[ -f \"$FAKE_DIALOG_ANSWER\" ] && while IFS= read -r line; do printf '%s\\n' \"$line\"; done < \"$FAKE_DIALOG_ANSWER\"\n"
            "exit ${FAKE_DIALOG_STATUS:-0}\n");
        // The owner must be able to execute the script, or it would not be found and run through
        // PATH.
        chmod(m_dir.file(program).c_str(), 0700);
    }
    void answer(const std::string& text) { writeWholeFile(m_dir.file("answer"), text); }
    std::string arguments() { return readWholeFile(m_dir.file("args")); }

    TempDir m_dir;
    std::string m_oldPath;
};

}

TEST_F(FileDialogsTest, OpenPassesEveryArgumentLiterally)
{
    answer("/games/save/slot 1.sdt\n");
    // The title contains command substitutions; the expected log shows them passed through as one
    // literal argument.
    auto chosen = showOpenFileDialog(u"start.sdt", u"Load \"$(touch pwned)\" `id`", u"Save data", u"sdt");
    EXPECT_EQ(chosen, u"/games/save/slot 1.sdt");
    EXPECT_EQ(arguments(),
        "zenity\n--file-selection\n--modal\n--title=Load \"$(touch pwned)\" `id`\n--filename=start.sdt\n"
        "--file-filter=Save data | *.sdt\n");
    // Had a shell run the title, the file "pwned" would now exist in the working directory.
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(FileDialogsTest, SaveAsksBeforeOverwritingAndAddsTheExtension)
{
    answer("/games/save/new\n");
    // An answer without an extension gets ".sdt" appended, while an answer that already has
    // another extension is kept as is.
    EXPECT_EQ(showSaveFileDialog(u"", u"Save", u"Save data", u"sdt"), u"/games/save/new.sdt");
    EXPECT_NE(arguments().find("--save\n--confirm-overwrite\n"), std::string::npos);
    answer("/games/save/new.dat\n");
    EXPECT_EQ(showSaveFileDialog(u"", u"Save", u"Save data", u"sdt"), u"/games/save/new.dat");
}

TEST_F(FileDialogsTest, CancelFailureAndLongInitialNamesGiveNothing)
{
    answer("/games/a.sdt\n");
    setenv("FAKE_DIALOG_STATUS", "1", 1);
    // A non-zero exit status from the program counts as cancel, even though an answer was printed.
    EXPECT_EQ(showOpenFileDialog(u"", u"t", u"f", u"sdt"), u"");
    setenv("FAKE_DIALOG_STATUS", "0", 1);

    // The log is removed first, so that an empty log afterwards proves the program was never
    // started.
    unlink(m_dir.file("args").c_str());
    // An initial name of 260 characters is refused before any program is run.
    EXPECT_EQ(showOpenFileDialog(std::u16string(260, u'a'), u"t", u"f", u"sdt"), u"");
    EXPECT_EQ(arguments(), ""); // never started

    // When PATH points to a folder that does not exist, neither dialog program can be found.
    setenv("PATH", m_dir.file("nothing-here").c_str(), 1);
    EXPECT_EQ(showSaveFileDialog(u"", u"t", u"f", u"sdt"), u"");
}

TEST_F(FileDialogsTest, KdialogServesWhereZenityIsMissing)
{
    EXPECT_TRUE(hasFileDialogProgram());
    // Without zenity, and before kdialog is installed, no dialog program is available, so the open
    // dialog returns empty.
    unlink(m_dir.file("zenity").c_str());
    EXPECT_FALSE(hasFileDialogProgram());
    EXPECT_EQ(showOpenFileDialog(u"", u"t", u"f", u"sdt"), u"");

    install("kdialog");
    EXPECT_TRUE(hasFileDialogProgram());
    answer("/games/save/a.sdt\n");
    EXPECT_EQ(showOpenFileDialog(u"/games/save/default.sdt", u"Load", u"Save data", u"sdt"), u"/games/save/a.sdt");
    // kdialog takes the title and the start path as separate arguments, and its filter is written
    // as pattern|description.
    EXPECT_EQ(arguments(), "kdialog\n--title\nLoad\n--getopenfilename\n/games/save/default.sdt\n*.sdt|Save data\n");
    answer("/games/save/b\n");
    EXPECT_EQ(showSaveFileDialog(u"", u"Save", u"Save data", u"sdt"), u"/games/save/b.sdt");
    // An empty initial name is passed to kdialog as ".".
    EXPECT_EQ(arguments(), "kdialog\n--title\nSave\n--getsavefilename\n.\n*.sdt|Save data\n");
}
