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

// A private runtime folder (which the lock leaves alone), data folder and home, whatever the
// environment says; the variables are put back afterwards.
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
    // The folder of the lock files: the private one in the data folder.
    std::string folder() const { return m_data + "/tyr5/instance"; }

    static constexpr const char* kVariables[] = { "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "HOME" };
    tyr::testsupport::TempDir m_root;
    std::string m_dir, m_run, m_data, m_home;
    std::vector<std::optional<std::string>> m_saved;
};

// Tries the lock in a child process, after prepare has set up its environment, and returns what it
// got.
InstanceLock::Result tryInOtherProcess(std::string_view key, const std::function<void()>& prepare = {})
{
    pid_t pid = fork();
    if (pid == 0) {
        if (prepare)
            prepare();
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

// One process at a time holds a key, in the private folder of the data folder.
TEST_F(InstanceLockTest, SecondProcessFailsUntilTheFirstReleases)
{
    InstanceLock lock;
    ASSERT_EQ(lock.tryAcquire("game/a"), InstanceLock::Result::Acquired) << lock.failure();
    EXPECT_EQ(lock.tryAcquire("game/a"), InstanceLock::Result::Acquired);
    EXPECT_EQ(tryInOtherProcess("game/a"), InstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(tryInOtherProcess("game/b"), InstanceLock::Result::Acquired);
    lock.release();
    EXPECT_EQ(tryInOtherProcess("game/a"), InstanceLock::Result::Acquired);
    EXPECT_EQ(InstanceLock::lockFilePath("game/a").rfind(folder() + "/tyr5-", 0), 0u);
    EXPECT_EQ(modeOf(InstanceLock::lockFilePath("game/a")), S_IFREG | 0600);
    // The private folder was made for it, open to this user alone.
    EXPECT_EQ(modeOf(folder()), S_IFDIR | 0700);
}

// Starts from sessions of any kind meet one lock for one data folder: with the runtime folder
// set, unset (su -, runuser, cron, a container), naming a folder that is missing, or one this user
// may not open (plain su keeps the caller's).
TEST_F(InstanceLockTest, StartsFromAnyKindOfSessionMeetOneLock)
{
    const std::string locked = m_dir + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0), 0);
    struct Case {
        const char* name;
        const char* runtime; // below the test's folder; null: unset
    };
    const Case sessions[] = {
        { "set", "run" },
        { "unset", nullptr },
        { "missing", "missing" },
        { "not to be opened", "locked" },
    };
    for (const Case& first : sessions) {
        SCOPED_TRACE(std::string("first start's runtime folder: ") + first.name);
        auto setRuntime = [this](const char* runtime) {
            if (runtime)
                setenv("XDG_RUNTIME_DIR", (m_dir + "/" + runtime).c_str(), 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
        };
        setRuntime(first.runtime);
        InstanceLock lock;
        ASSERT_EQ(lock.tryAcquire("game"), InstanceLock::Result::Acquired) << lock.failure();
        for (const Case& second : sessions) {
            SCOPED_TRACE(std::string("second start's: ") + second.name);
            EXPECT_EQ(tryInOtherProcess("game", [&] { setRuntime(second.runtime); }), InstanceLock::Result::HeldElsewhere);
        }
    }
    EXPECT_EQ(std::filesystem::directory_iterator(m_run), std::filesystem::directory_iterator());
}

TEST_F(InstanceLockTest, KeyNeverChoosesThePath)
{
    const std::string dir = folder();
    std::string path = InstanceLock::lockFilePath("../../etc/passwd");
    EXPECT_EQ(path.rfind(dir + "/tyr5-", 0), 0u);
    EXPECT_EQ(path.find("..", dir.size()), std::string::npos);
    EXPECT_NE(path, InstanceLock::lockFilePath("../../etc/passwe"));
}

// "tyr5/instance" in the data folder, which is $XDG_DATA_HOME when absolute, else ~/.local/share;
// nothing without either. The folder and its missing parents are made by the lock.
TEST_F(InstanceLockTest, TheFolderIsAPrivateOneInTheDataFolder)
{
    struct Case {
        const char* name;
        const char* data; // below the test's folder unless "relative"; null: unset
        bool home;
        std::string folder; // below the test's folder; empty: none
    };
    const Case cases[] = {
        { "data folder", "data/", true, "/data/tyr5/instance" },
        { "relative data folder", "relative", true, "/home/.local/share/tyr5/instance" },
        { "no data folder", nullptr, true, "/home/.local/share/tyr5/instance" },
        { "neither", "relative", false, "" },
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

// The lock is made only in a folder of this user's own that nobody else may use and that is no
// link; otherwise it fails, saying why, and puts no file in it.
TEST_F(InstanceLockTest, APrivateFolderThatOthersMayUseOrThatIsNotTheUsersIsRefused)
{
    const std::string folder = this->folder();
    const std::string elsewhere = m_dir + "/elsewhere";
    auto makeFolder = [&folder](mode_t mode) {
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        EXPECT_EQ(chmod(folder.c_str(), mode), 0);
        return true;
    };
    struct Case {
        const char* name;
        // Makes what is at the folder's path; false when this process may not (the case is left out).
        std::function<bool()> make;
        const char* why;
        std::string untouched; // a folder that must stay empty
    };
    const Case cases[] = {
        { "open to its group", [&] { return makeFolder(0750); }, "mode 0750", folder },
        { "others may enter", [&] { return makeFolder(0701); }, "mode 0701", folder },
        { "others may write", [&] { return makeFolder(0702); }, "mode 0702", folder },
        { "a link to a private folder",
            [&] {
                EXPECT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
                EXPECT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
                return true;
            },
            "symbolic link", elsewhere },
        { "a file",
            [&] {
                close(open(folder.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
                return true;
            },
            "Not a directory", "" },
        // Needs the right to give a folder away (CAP_CHOWN). Without the right to enter others'
        // folders too, the folder cannot even be opened.
        { "another user's",
            [&] {
                makeFolder(0700);
                return chown(folder.c_str(), 12345, 12345) == 0;
            },
            "belongs to another user", folder },
    };
    // Another user's folder is taken back first: without the right to enter it, it could not be
    // looked into to be removed.
    auto clear = [&] {
        [[maybe_unused]] const int taken = lchown(folder.c_str(), geteuid(), getegid());
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(elsewhere);
    };
    ASSERT_EQ(mkdir((m_data + "/tyr5").c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        if (!c.make())
            continue;
        std::string why = c.why;
        bool canLook = true;
        if (int fd = open(c.untouched.empty() ? "/" : c.untouched.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
            close(fd);
        } else {
            canLook = false;
            why = "Permission denied";
        }
        InstanceLock lock;
        EXPECT_EQ(lock.tryAcquire("x"), InstanceLock::Result::Failed);
        EXPECT_NE(lock.failure().find(why), std::string::npos) << lock.failure();
        EXPECT_EQ(lock.failure().rfind(folder + ": ", 0), 0u) << lock.failure();
        if (canLook && !c.untouched.empty()) {
            EXPECT_TRUE(std::filesystem::is_empty(c.untouched));
        }
    }
    // Made anew, the folder serves.
    clear();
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
