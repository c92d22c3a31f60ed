#include "platform/ExecutablePath.h"
#include "platform/InstanceLock.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ruvo::platform::InstanceLock;

namespace {

// A private runtime folder, data folder and home for the lock files, whatever the environment
// says; the variables are put back afterwards.
class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_root.path();
        m_run = m_dir + "/run";
        m_data = m_dir + "/data";
        m_home = m_dir + "/home";
        ASSERT_EQ(mkdir(m_run.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(m_home.c_str(), 0700), 0);
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("XDG_RUNTIME_DIR", m_run.c_str(), 1);
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            if (m_saved[i])
                setenv(kVariables[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }
    // The folder the lock takes without a runtime folder.
    std::string fallback() const { return m_data + "/tyr5/instance"; }

    static constexpr const char* kVariables[] = { "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "HOME" };
    tyr::testsupport::TempDir m_root;
    std::string m_dir, m_run, m_data, m_home;
    std::vector<std::optional<std::string>> m_saved;
};

// Tries the lock in a child process and returns what it got.
InstanceLock::Result tryInOtherProcess(std::string_view key)
{
    pid_t pid = fork();
    if (pid == 0) {
        InstanceLock lock;
        _exit(static_cast<int>(lock.tryAcquire(key)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<InstanceLock::Result>(WEXITSTATUS(status));
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

}

// In the runtime folder, and without one in the private folder of the data folder: one process at
// a time holds a key.
TEST_F(InstanceLockTest, SecondProcessFailsUntilTheFirstReleases)
{
    for (bool runtime : { true, false }) {
        SCOPED_TRACE(runtime ? "runtime folder" : "data folder");
        if (!runtime)
            unsetenv("XDG_RUNTIME_DIR");
        InstanceLock lock;
        ASSERT_EQ(lock.tryAcquire("game/a"), InstanceLock::Result::Acquired) << lock.failure();
        EXPECT_EQ(lock.tryAcquire("game/a"), InstanceLock::Result::Acquired);
        EXPECT_EQ(tryInOtherProcess("game/a"), InstanceLock::Result::HeldElsewhere);
        EXPECT_EQ(tryInOtherProcess("game/b"), InstanceLock::Result::Acquired);
        lock.release();
        EXPECT_EQ(tryInOtherProcess("game/a"), InstanceLock::Result::Acquired);
        EXPECT_EQ(InstanceLock::lockFilePath("game/a").rfind((runtime ? m_run : fallback()) + "/tyr5-", 0), 0u);
        EXPECT_EQ(modeOf(InstanceLock::lockFilePath("game/a")), S_IFREG | 0600);
    }
    // The private folder was made for it, open to this user alone.
    EXPECT_EQ(modeOf(fallback()), S_IFDIR | 0700);
}

TEST_F(InstanceLockTest, KeyNeverChoosesThePath)
{
    const std::string& dir = m_run;
    std::string path = InstanceLock::lockFilePath("../../etc/passwd");
    EXPECT_EQ(path.rfind(dir + "/tyr5-", 0), 0u);
    EXPECT_EQ(path.find("..", dir.size()), std::string::npos);
    EXPECT_NE(path, InstanceLock::lockFilePath("../../etc/passwe"));
}

// The runtime folder when it is set and absolute; else "tyr5/instance" in the data folder, which is
// $XDG_DATA_HOME when absolute, else ~/.local/share; nothing without either. The folder and its
// missing parents are made by the lock.
TEST_F(InstanceLockTest, TheFolderIsTheRuntimeFolderElseAPrivateOneInTheDataFolder)
{
    struct Case {
        const char* name;
        const char* runtime; // null: unset
        const char* data; // below the test's folder unless "relative"; null: unset
        bool home;
        std::string folder; // below the test's folder; empty: none
    };
    const Case cases[] = {
        { "runtime folder", "run", "data", true, "/run" },
        { "relative runtime folder", "relative", "data", true, "/data/tyr5/instance" },
        { "no runtime folder", nullptr, "data/", true, "/data/tyr5/instance" },
        { "relative data folder", nullptr, "relative", true, "/home/.local/share/tyr5/instance" },
        { "no data folder", nullptr, nullptr, true, "/home/.local/share/tyr5/instance" },
        { "neither", nullptr, "relative", false, "" },
    };
    auto set = [this](const char* name, const char* value) {
        if (!value)
            unsetenv(name);
        else if (std::string(value) == "relative")
            setenv(name, "relative/dir", 1);
        else
            setenv(name, (m_dir + "/" + value).c_str(), 1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_home + "/.local");
        std::filesystem::remove_all(m_data + "/tyr5");
        set("XDG_RUNTIME_DIR", c.runtime);
        set("XDG_DATA_HOME", c.data);
        set("HOME", c.home ? "home" : nullptr);
        const std::string folder = c.folder.empty() ? "" : m_dir + c.folder;
        EXPECT_EQ(InstanceLock::folderPath(), folder);
        InstanceLock lock;
        if (folder.empty()) {
            EXPECT_EQ(lock.tryAcquire("x"), InstanceLock::Result::Failed);
            EXPECT_NE(lock.failure().find("no folder"), std::string::npos) << lock.failure();
            continue;
        }
        EXPECT_EQ(lock.tryAcquire("x"), InstanceLock::Result::Acquired) << lock.failure();
        EXPECT_EQ(InstanceLock::lockFilePath("x"), folder + "/" + InstanceLock::fileName("x", ".lock"));
        EXPECT_EQ(modeOf(InstanceLock::lockFilePath("x")) & S_IFMT, S_IFREG);
        EXPECT_TRUE(lock.failure().empty());
    }
}

// Without a runtime folder the lock is made only in a folder of this user's own that nobody else
// may use and that is no link; otherwise it fails, saying why, and puts no file in it.
TEST_F(InstanceLockTest, APrivateFolderThatOthersMayUseOrThatIsNotTheUsersIsRefused)
{
    unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = fallback();
    const std::string elsewhere = m_dir + "/elsewhere";
    auto makeFolder = [&folder](mode_t mode) {
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        EXPECT_EQ(chmod(folder.c_str(), mode), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
        std::string untouched; // a folder that must stay empty
    };
    const Case cases[] = {
        { "open to its group", [&] { makeFolder(0750); }, "mode 0750", folder },
        { "others may enter", [&] { makeFolder(0701); }, "mode 0701", folder },
        { "others may write", [&] { makeFolder(0702); }, "mode 0702", folder },
        { "a link to a private folder",
            [&] {
                EXPECT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
                EXPECT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
            },
            "symbolic link", elsewhere },
        { "a file", [&] { close(open(folder.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }, "Not a directory", "" },
        { "another user's (as root only)",
            [&] {
                makeFolder(0700);
                EXPECT_EQ(chown(folder.c_str(), 12345, 12345), 0);
            },
            "belongs to another user", folder },
    };
    ASSERT_EQ(mkdir((m_data + "/tyr5").c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.why) == "belongs to another user" && geteuid() != 0)
            continue; // only root may give a folder to another user
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(elsewhere);
        c.make();
        InstanceLock lock;
        EXPECT_EQ(lock.tryAcquire("x"), InstanceLock::Result::Failed);
        EXPECT_NE(lock.failure().find(c.why), std::string::npos) << lock.failure();
        EXPECT_EQ(lock.failure().rfind(folder + ": ", 0), 0u) << lock.failure();
        if (!c.untouched.empty()) {
            EXPECT_TRUE(std::filesystem::is_empty(c.untouched));
        }
    }
    // Made anew, the folder serves.
    std::filesystem::remove_all(folder);
    InstanceLock lock;
    EXPECT_EQ(lock.tryAcquire("x"), InstanceLock::Result::Acquired) << lock.failure();
}

TEST(ExecutablePath, NamesThisProgramAndRefusesCutPaths)
{
    std::string path = ruvo::platform::executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(path.find("tests_platform"), std::string::npos);
    EXPECT_EQ(ruvo::platform::executablePath(path.size()), path);
    EXPECT_EQ(ruvo::platform::executablePath(path.size() - 1), "");
}
