#include "platform/ExecutablePath.h"
#include "platform/InstanceLock.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using ruvo::platform::InstanceLock;

namespace {

// A private runtime folder for the lock files, whatever the environment says.
class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1); }
    tyr::testsupport::TempDir m_dir;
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

}

TEST_F(InstanceLockTest, SecondProcessFailsUntilTheFirstReleases)
{
    InstanceLock lock;
    ASSERT_EQ(lock.tryAcquire("game/a"), InstanceLock::Result::Acquired);
    EXPECT_EQ(lock.tryAcquire("game/a"), InstanceLock::Result::Acquired);
    EXPECT_EQ(tryInOtherProcess("game/a"), InstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(tryInOtherProcess("game/b"), InstanceLock::Result::Acquired);
    lock.release();
    EXPECT_EQ(tryInOtherProcess("game/a"), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, KeyNeverChoosesThePath)
{
    const std::string& dir = m_dir.path();
    std::string path = InstanceLock::lockFilePath("../../etc/passwd");
    EXPECT_EQ(path.rfind(dir + "/tyr5-", 0), 0u);
    EXPECT_EQ(path.find("..", dir.size()), std::string::npos);
    EXPECT_NE(path, InstanceLock::lockFilePath("../../etc/passwe"));
}

TEST_F(InstanceLockTest, NoRuntimeFolderFails)
{
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    InstanceLock lock;
    EXPECT_EQ(lock.tryAcquire("x"), InstanceLock::Result::Failed);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(lock.tryAcquire("x"), InstanceLock::Result::Failed);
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
