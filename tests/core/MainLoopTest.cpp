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
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

    MainLoop::setErrorReporter([](const char* what, MainLoopError kind) {
        if (kind == MainLoopError::Logged)
            s_reported.push_back(what);
    });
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

// Throws the error its function gives for the pass (none: null); asks the loop to end on endOnPass.
class Failing final : public MainLoopTimeWaitObject {
public:
    Failing(std::function<const char*(int pass)> error, uint32_t waitMs)
        : m_error(std::move(error))
        , m_waitMs(waitMs)
    {
    }
    uint32_t getWaitTimeMs(ClockTime) override { return m_waitMs; }
    bool process() override
    {
        ++passes;
        if (const char* what = m_error ? m_error(passes) : nullptr)
            throw std::runtime_error(what);
        return passes != endOnPass;
    }

    int passes { 0 };
    int endOnPass { -1 };

private:
    std::function<const char*(int pass)> m_error;
    uint32_t m_waitMs;
};

std::vector<std::string> s_reports;
const Failing* s_counter = nullptr;

}

// An error that comes back on every pass is a game stuck behind it: once it has for the stall time
// (and a few passes), the player is told and the loop ends on its own. Each error is reported to the
// log when it first escapes, and to the player once: when it stops, or when the loop stalls on it.
TEST(MainLoop, AnErrorOnEveryPassEndsTheLoopOnceItStalls)
{
    FakeClock::install();
    using Errors = std::vector<std::function<const char*(int)>>;
    struct Case {
        const char* what;
        Errors errors;
        uint32_t waitMs;
        std::vector<std::string> reports; // kind:what@pass
        bool stalled;
        int passes; // when the loop ended
    };
    auto every = [](const char* what) { return [what](int) { return what; }; };
    const Case cases[] = {
        { "once", { [](int pass) { return pass == 2 ? "a" : nullptr; } }, 100, { "logged:a@2", "shown:a@3" }, false, 60 },
        // 3 s at 100 ms a pass: the 31st pass is 3 s after the first.
        { "every pass", { every("a") }, 100, { "logged:a@1", "stalled:a@31" }, true, 31 },
        { "every pass for two seconds", { [](int pass) { return pass <= 20 ? "a" : nullptr; } }, 100,
            { "logged:a@1", "shown:a@21" }, false, 60 },
        { "every other pass", { [](int pass) { return pass % 2 ? "a" : nullptr; } }, 100,
            { "logged:a@1", "shown:a@2", "logged:a@3", "shown:a@4" }, false, 4 },
        { "another error each pass", { [](int pass) { return pass == 1 ? "a" : pass == 2 ? "b" : nullptr; } }, 100,
            { "logged:a@1", "shown:a@2", "logged:b@2", "shown:b@3" }, false, 60 },
        { "two errors on every pass", { every("a"), every("b") }, 100, { "logged:a@1", "logged:b@1", "stalled:a@31" }, true,
            31 },
        // Slow passes: 3 s have gone by after four, but a stall takes ten.
        { "every pass, a second apart", { every("a") }, 1000, { "logged:a@1", "stalled:a@10" }, true, 10 },
        // Still open when the loop ends: the player is told then.
        { "at the last pass", { [](int pass) { return pass >= 59 ? "a" : nullptr; } }, 100, { "logged:a@59", "shown:a@60" },
            false, 60 },
    };
    MainLoop::setErrorReporter([](const char* what, MainLoopError kind) {
        const char* name = kind == MainLoopError::Logged ? "logged" : kind == MainLoopError::Shown ? "shown" : "stalled";
        s_reports.push_back(std::string(name) + ":" + what + "@" + std::to_string(s_counter->passes));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_reports.clear();
        std::vector<std::unique_ptr<Failing>> objects;
        for (const auto& error : c.errors)
            objects.push_back(std::make_unique<Failing>(error, c.waitMs));
        // Ends the loop at the case's last pass, or at pass 60 when it should stall before.
        Failing ender(nullptr, c.waitMs);
        ender.endOnPass = c.stalled ? 60 : c.passes;
        s_counter = &ender;
        FakeInputWaiter waiter;
        MainLoop loop;
        loop.setInputWaiter(&waiter);
        loop.addWaitObject(&ender);
        for (const auto& object : objects)
            loop.addWaitObject(object.get());
        loop.run();
        EXPECT_EQ(s_reports, c.reports);
        EXPECT_EQ(loop.endedOnError(), c.stalled);
        EXPECT_EQ(ender.passes, c.passes);
    }
    MainLoop::setErrorReporter(nullptr);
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
    tyr::testsupport::TempDir data;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string dataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);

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

    // Without any folder for the lock (no data folder) the check fails open.
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(inOtherProcess(u"Tyr5/Demo"));
    if (!home.empty())
        setenv("HOME", home.c_str(), 1);
    if (!dataHome.empty())
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}
