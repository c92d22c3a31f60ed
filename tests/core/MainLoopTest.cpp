#include "core/App.h"
#include "core/AppHeadless.h"
#include "core/ChangeListener.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MainLoop.h"
#include "core/MessagePump.h"
#include "core/SingleInstanceMutex.h"
#include "core/TimerTask.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/FakeInputWaiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ruvo::core;
using ruvo::test::FakeClock;
using ruvo::test::FakeInputWaiter;

namespace {

class Step final : public MainLoopTimeWaitObject {
public:
    Step(std::string name, std::vector<std::string>& log, uint32_t waitMs = InfiniteWaitMs)
        : m_name(std::move(name))
        , m_log(log)
        , waitMs(waitMs)
    {
    }
    uint32_t getWaitTimeMs(ClockTime) override { return waitMs; }
    bool process() override
    {
        m_log.push_back(m_name);
        ++passes;
        if (passes == throwOnPass)
            throw std::runtime_error("step failed");
        return passes != endOnPass;
    }

    int passes { 0 };
    int endOnPass { -1 };
    int throwOnPass { -1 };

private:
    std::string m_name;
    std::vector<std::string>& m_log;

public:
    uint32_t waitMs;
};

std::vector<std::string> s_reported;

}

TEST(MainLoop, WaitsForTheSmallestTimeAndEndsOnlyAfterThePass)
{
    FakeClock::install();
    std::vector<std::string> log;
    Step a("a", log, 30), b("b", log), c("c", log, 0xFFFFFFFEu), d("d", log, 45);
    c.endOnPass = 2;
    b.throwOnPass = 1;
    FakeInputWaiter waiter;
    MainLoop loop;
    loop.setInputWaiter(&waiter);
    for (MainLoopTimeWaitObject* o : { &a, &b, &c, static_cast<Step*>(nullptr), &a, &d })
        loop.addWaitObject(o);
    EXPECT_EQ(loop.getWaitObjects().size(), 4u);

    MainLoop::setErrorReporter([](const char* what) { s_reported.push_back(what); });
    loop.run();
    MainLoop::setErrorReporter(nullptr);

    EXPECT_EQ(log, (std::vector<std::string> { "a", "b", "c", "d", "a", "b", "c", "d" }));
    EXPECT_EQ(waiter.waits, (std::vector<uint32_t> { 30, 30 }));
    // The exception of b was reported and the pass went on.
    EXPECT_EQ(s_reported, std::vector<std::string> { "step failed" });
    EXPECT_TRUE(loop.isQuitRequested());
    // Started again, an ended loop runs one more pass.
    loop.run();
    EXPECT_EQ(a.passes, 3);
}

namespace {

class TestApp final : public App {
public:
    TestApp(AppPlatformImpl* platform, std::function<bool(TestApp&)> start)
        : App(u"Custom Tyr5 System", platform)
        , m_start(std::move(start))
    {
    }
    bool init() override { return m_start(*this); }

private:
    std::function<bool(TestApp&)> m_start;
};

class Once final : public TimerTask {
public:
    explicit Once(std::function<void()> body)
        : m_body(std::move(body))
    {
    }
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

class QuitOnChange final : public ChangeListener {
public:
    explicit QuitOnChange(AppHeadless& platform)
        : m_platform(platform)
    {
    }
    void stateChanged(const ChangeEvent& e) override
    {
        delivered.set_value();
        m_platform.postQuit(e.value);
    }
    std::promise<void> delivered;

private:
    AppHeadless& m_platform;
};

}

TEST(App, PassOrderIsPlatformPumpTimersMessagesThenAddedObjects)
{
    FakeClock::install();
    FakeInputWaiter waiter;
    AppHeadless platform(&waiter);
    std::vector<std::string> log;
    Step flipper("flipper", log);
    Once timer([&] { log.push_back("timer"); });
    TestApp app(&platform, [&](TestApp& self) {
        self.getMainLoop().addWaitObject(&flipper);
        TimerTask::scheduleAfter(&timer, 25);
        return true;
    });
    const auto& objects = app.getMainLoop().getWaitObjects();
    ASSERT_EQ(objects.size(), 2u + 1u);
    EXPECT_EQ(objects[1], &GlobalTimerTaskManager::getInstance());
    EXPECT_EQ(objects[2], &MessagePump::getInstance());

    // The first wait is for the timer. Afterwards nothing is due: the loop would block for good,
    // and the quit request plays the part of the window closing.
    waiter.onWait = [&](uint32_t timeoutMs) {
        if (timeoutMs == InfiniteWaitMs)
            platform.postQuit(3);
    };
    EXPECT_TRUE(app.run());
    EXPECT_EQ(app.getExitCode(), 3);
    EXPECT_EQ(waiter.waits, (std::vector<uint32_t> { 25, InfiniteWaitMs }));
    EXPECT_EQ(log, (std::vector<std::string> { "timer", "flipper", "flipper" }));
}

TEST(App, FailedStartSkipsTheLoop)
{
    FakeInputWaiter waiter;
    AppHeadless platform(&waiter);
    TestApp failing(&platform, [](TestApp&) { return false; });
    EXPECT_FALSE(failing.run());
    EXPECT_TRUE(waiter.waits.empty());
    EXPECT_EQ(failing.getExitCode(), 0);

    // A window this platform cannot show fails the start too; an empty window or a second one is
    // not taken.
    static char storage;
    auto window = std::shared_ptr<Window>(reinterpret_cast<Window*>(&storage), [](Window*) { });
    auto other = std::shared_ptr<Window>(reinterpret_cast<Window*>(&storage + 1), [](Window*) { });
    TestApp windowed(&platform, [&](TestApp& self) {
        self.setMainWindow(nullptr);
        self.setMainWindow(window);
        self.setMainWindow(other);
        return true;
    });
    EXPECT_FALSE(windowed.run());
    EXPECT_EQ(windowed.getMainWindow(), window);
    EXPECT_TRUE(waiter.waits.empty());
}

TEST(App, PostFromAnotherThreadWakesASleepingLoop)
{
    // The real headless waiter: an idle loop really blocks, and only the post can wake it.
    AppHeadless platform;
    QuitOnChange listener(platform);
    std::future<void> delivered = listener.delivered.get_future();
    std::thread poster;
    TestApp app(&platform, [&](TestApp&) {
        poster = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ChangeEvent e;
            e.value = 7;
            MessagePump::postMessage(new ChangeEventMessage(&listener, e));
            // Never hang the test: without the wake-up, quit after a while with another code.
            if (delivered.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                platform.postQuit(99);
        });
        return true;
    });
    EXPECT_TRUE(app.run());
    poster.join();
    EXPECT_EQ(app.getExitCode(), 7);
}

TEST(SingleInstanceMutex, SecondProcessIsRefusedAndTheHolderMayAskAgain)
{
    char pattern[] = "/tmp/tyr5-instance-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("XDG_RUNTIME_DIR", pattern, 1);

    auto inOtherProcess = [](const char16_t* name) {
        pid_t pid = fork();
        if (pid == 0) {
            SingleInstanceMutex other;
            _exit(other.acquire(name) ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status) == 1;
    };

    SingleInstanceMutex mutex;
    EXPECT_TRUE(mutex.acquire(u"Tyr5/Demo"));
    EXPECT_TRUE(mutex.acquire(u"Tyr5/Demo"));
    EXPECT_FALSE(inOtherProcess(u"Tyr5/Demo"));
    EXPECT_TRUE(inOtherProcess(u"Tyr5/Other"));

    SingleInstanceMutex byPath;
    EXPECT_TRUE(byPath.acquire(nullptr));
    EXPECT_FALSE(inOtherProcess(nullptr));

    // Without a runtime folder the check fails open.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(inOtherProcess(u"Tyr5/Demo"));
    std::filesystem::remove_all(pattern);
}
