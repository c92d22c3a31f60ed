/*
 * Tests ImageEffector, which freezes a target component under a captured from picture, captures
 * the to picture from the target's now visible children, then steps a transition on the global
 * timer queue until it ends, calls its completion callback and releases the target. The calls must
 * come in the order setUpTransition uses: attach, capture from, showFromPicture, freeze, reveal
 * the new children, capture to, then start. Frame-based effects draw into a work picture and
 * invalidate the changed rectangle on the root; direct-draw effects leave the work picture alone,
 * and the target paints the mix through paintTarget. Each pixel of the after picture is coloured
 * by its own position, so workMap can tell which picture every pixel came from, and FaultyRoot and
 * PatternComponent throw on request to test failures mid-frame and mid-capture.
 */
#include "core/FramePacer.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MainLoop.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/motion/EffectRandom.h"
#include "layers/motion/ImageEffector.h"
#include "raster3d/Canvas.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/ui/ScreenFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace tyr;
using ruvo::imagecompo::Rect;
using ruvo::test::FakeClock;

namespace {

// Its blue byte is 0, while every pattern colour has blue 0x80, so no pattern pixel can be taken
// for it or for black.
constexpr uint32_t kFrom = 0xC00000; // the solid "before" picture
constexpr uint32_t kBlack = 0x000000;

// The patterned "after" picture: every pixel names its own place.
uint32_t patternColor(int32_t x, int32_t y) { return (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x80; }

// Paints each pixel of its rectangle opaque in the colour of its position, so (3, 2) becomes
// 0x030280; failPaint makes the paint throw bad_alloc instead.
class PatternComponent : public ruvo::imagecompo::InputableComponent {
public:
    void paintContent(ruvo::screen2d::Canvas& canvas) override
    {
        if (failPaint)
            throw std::bad_alloc();
        const Rect& r = getRect();
        for (int32_t y = r.y; y < r.y + r.height; ++y)
            for (int32_t x = r.x; x < r.x + r.width; ++x)
                ruvo::image::setPixel(canvas.getImage().get(), x, y, 0xFF000000 | patternColor(x, y));
    }
    bool failPaint { false };
};

// A target that follows the effector's paint contract and otherwise paints nothing of its own.
class TargetComponent : public ruvo::imagecompo::InputableComponent {
public:
    explicit TargetComponent(ImageEffector& effector) : m_effector(effector) {}
    void paintContent(ruvo::screen2d::Canvas& canvas) override
    {
        clearDepthBufferArea(canvas);
        m_effector.paintTarget(this, canvas);
    }

private:
    ImageEffector& m_effector;
};

// Runs due timer tasks. advance moves the fake clock first, so a single pass sees every effect run
// that fell due within those milliseconds.
void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }
void advance(uint32_t ms)
{
    FakeClock::advanceMs(ms);
    pass();
}

// Records invalidations; the next one after failNext throws.
class FaultyRoot final : public ruvo::test::InvalidationRecorder {
public:
    // std::exchange clears failNext as it reads it, so exactly one invalidation throws.
    void invalidate(const Rect& rect) override
    {
        if (std::exchange(failNext, false))
            throw std::bad_alloc();
        InvalidationRecorder::invalidate(rect);
    }
    bool failNext { false };
};

// Messages the failing-frame test receives through the MainLoop error reporter.
std::vector<std::string> g_reports;

// A root that records invalidations, a target and two children: the solid "before" layer and the
// patterned "after" layer, hidden until the change.
class EffectorTest : public ::testing::Test {
protected:
    // The fake clock is installed once for the whole suite, before any effector reads the time.
    static void SetUpTestSuite() { FakeClock::install(); }

    void build(int32_t width, int32_t height)
    {
        // Rebuilding ends any running effect and releases the previous tree before a new effector
        // and tree replace them.
        if (m_root) {
            m_effector->finish();
            m_root->release();
        }
        m_effector = std::make_unique<ImageEffector>(width, height);
        m_root = new FaultyRoot;
        m_root->setRectXYWH(0, 0, width, height);
        m_root->setVisible(true);
        m_target = new TargetComponent(*m_effector);
        m_target->setRectXYWH(0, 0, width, height);
        m_target->setVisible(true);
        m_root->addChild(m_target);
        m_target->release();
        m_before = new ruvo::test::ColorComponent("before", kFrom);
        m_before->setRectXYWH(0, 0, width, height);
        m_before->setVisible(true);
        m_target->addChild(m_before);
        m_before->release();
        m_after = new PatternComponent;
        m_after->setRectXYWH(0, 0, width, height);
        m_after->setZOrder(-1); // in front of the solid layer
        m_target->addChild(m_after);
        m_after->release();
    }

    void SetUp() override { build(16, 8); }
    void TearDown() override
    {
        m_effector->finish();
        m_root->release();
    }

    // Set-up and capture of a transition from the solid picture to the pattern.
    void setUpTransition()
    {
        // The from picture is captured with only the solid layer visible. The freeze then shows
        // that picture in place of the children, so revealing the pattern does not change the
        // screen until the to capture reads it. Clearing rects leaves only the effect's own
        // invalidations for the tests to count.
        ASSERT_TRUE(m_effector->attach(m_target));
        ASSERT_TRUE(m_effector->capture(ImageEffector::CaptureFrom));
        m_effector->showFromPicture();
        m_effector->freeze();
        m_after->setVisible(true);
        ASSERT_TRUE(m_effector->capture(ImageEffector::CaptureTo));
        m_root->rects.clear();
    }

    void startTransition(int32_t id, int32_t durationMs)
    {
        setUpTransition();
        m_effector->setCompletionCallback([this] { ++m_completions; });
        m_effector->start(id, durationMs);
    }

    // What the screen shows: the root painted into a fresh picture.
    std::shared_ptr<ruvo::image::ImageBRGB> render()
    {
        // A new picture of the root's size, so no pixel can carry over from an earlier render.
        std::shared_ptr<ruvo::image::ImageBRGB> image
            = ruvo::image::createImageBRGB(m_root->getRect().width, m_root->getRect().height);
        ruvo::screen2d::Canvas canvas(image);
        m_root->paintTree(canvas);
        return image;
    }

    static uint32_t at(const std::shared_ptr<ruvo::image::ImageBRGB>& image, int32_t x, int32_t y)
    {
        // The alpha byte is masked off so that pixels compare as RGB.
        return ruvo::image::getPixel(image.get(), x, y) & 0xFFFFFF;
    }
    uint32_t work(int32_t x, int32_t y) const { return at(m_effector->getWorkPicture(), x, y); }

    // Per pixel of the work picture: 'T' the to picture, 'F' the from picture, '.' black, '?' else.
    std::vector<std::string> workMap() const
    {
        std::vector<std::string> rows;
        const auto& w = m_effector->getWorkPicture();
        for (int32_t y = 0; y < w->height(); ++y) {
            std::string row;
            for (int32_t x = 0; x < w->width(); ++x) {
                uint32_t c = at(w, x, y);
                // The pattern is checked first, so a pixel is 'T' only where it holds its own
                // position's colour; a pattern pixel moved from elsewhere comes out as '?'.
                row += c == patternColor(x, y) ? 'T' : c == kFrom ? 'F' : c == kBlack ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<ImageEffector> m_effector;
    FaultyRoot* m_root { nullptr };
    TargetComponent* m_target { nullptr };
    ruvo::test::ColorComponent* m_before { nullptr };
    PatternComponent* m_after { nullptr };
    int m_completions { 0 };
};

TEST_F(EffectorTest, FrameCountsDependOnEffectAndTargetSize)
{
    // Some counts depend on the target size: id 5 gives 7 at 16x8 but 0 at 2x8, and id 106 gives 0
    // at 16x2.
    struct Case {
        int32_t id, width, height, frames;
    } cases[] = {
        { 1, 16, 8, 15 }, { 103, 16, 8, 15 }, { 4, 16, 8, -1 }, { 22, 16, 8, -1 }, { 132, 16, 8, -1 },
        { 203, 16, 8, -1 }, { 300, 16, 8, -1 }, { 5, 16, 8, 7 }, { 105, 17, 8, 7 }, { 5, 2, 8, 0 },
        { 6, 16, 8, 3 }, { 106, 16, 2, 0 }, { 9, 16, 8, 64 }, { 33, 40, 8, 17 }, { 134, 16, 8, 16 },
        { 35, 16, 40, 17 }, { 136, 16, 8, 15 }, { 200, 16, 8, 2 }, { 202, 16, 8, 6 }, { 0, 16, 8, 0 },
        { 7, 16, 8, 0 }, { 37, 16, 8, 0 }, { 107, 16, 8, 0 }, { 137, 16, 8, 0 }, { 204, 16, 8, 0 },
        { -1, 16, 8, 0 }, { 301, 16, 8, 0 },
    };
    // With no target attached, id 1 gives 0.
    EXPECT_EQ(m_effector->getFrameCount(1), 0) << "no target";
    ASSERT_TRUE(m_effector->attach(m_target));
    for (const Case& c : cases) {
        m_target->setSize(c.width, c.height);
        EXPECT_EQ(m_effector->getFrameCount(c.id), c.frames) << "id " << c.id << " at " << c.width << "x" << c.height;
    }
}

// A frame that throws cannot be drawn on: the effect ends there as if its time were up (the to
// picture, the target live again, the completion once), and the error is reported once.
TEST_F(EffectorTest, AFrameThatThrowsEndsTheEffect)
{
    g_reports.clear();
    // The reporter records the error caught from the frame so that it can be checked.
    ruvo::core::MainLoop::setErrorReporter([](const char* what, ruvo::core::MainLoopError) { g_reports.push_back(what); });
    startTransition(1, 1000);
    // With a 66 ms period, the first 66 ms bring progress 1.
    advance(66);
    ASSERT_EQ(m_effector->getProgress(), 1);
    // The next frame's invalidation throws, so the effect ends inside the timer pass.
    m_root->failNext = true;
    advance(66);
    // Cleared right after the pass, so later tests run with no reporter set.
    ruvo::core::MainLoop::setErrorReporter(nullptr);
    EXPECT_FALSE(m_effector->isRunning());
    EXPECT_FALSE(m_effector->isScheduled());
    EXPECT_EQ(m_completions, 1);
    EXPECT_FALSE(m_effector->isFrozen());
    EXPECT_EQ(m_effector->getTarget(), nullptr);
    EXPECT_EQ(g_reports, std::vector<std::string> { std::bad_alloc().what() });
    EXPECT_EQ(workMap()[3], "TTTTTTTTTTTTTTTT");
    // A further second brings no second completion.
    advance(1000);
    EXPECT_EQ(m_completions, 1);
}

TEST_F(EffectorTest, FrameSteppedDissolveRunsItsFramesAtTheDividedPeriod)
{
    startTransition(1, 1000);
    EXPECT_TRUE(m_effector->isStepped());
    // 1000 ms over 15 frames gives 1000 / 15 = 66 ms per frame, rounded down.
    EXPECT_EQ(m_effector->getPeriodMs(), 66);
    std::vector<int> frameTimes { 0 };
    int endTime = -1;
    // Steps 1 ms at a time, noting when progress changes and when the effect stops running.
    for (int t = 1; t <= 1100 && endTime < 0; ++t) {
        int32_t before = m_effector->getProgress();
        advance(1);
        if (!m_effector->isRunning())
            endTime = t;
        else if (m_effector->getProgress() != before)
            frameTimes.push_back(t);
    }
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i)
        expected.push_back(66 * i);
    EXPECT_EQ(frameTimes, expected);
    // Frames come at 0, 66, .., 924, and the end comes one period after the last frame, at 15 * 66
    // = 990 rather than at 1000.
    EXPECT_EQ(endTime, 990);
    EXPECT_EQ(m_completions, 1);
}

TEST_F(EffectorTest, FramesShorterThanTheirCountRunOncePerQueuePass)
{
    startTransition(2, 10);
    // 10 ms for 15 frames gives a period of 10 / 15 = 0, so each queue pass steps one frame
    // whatever the elapsed time, and the effect takes 15 passes rather than 10 ms.
    EXPECT_EQ(m_effector->getPeriodMs(), 0);
    for (int i = 1; i < 15; ++i) {
        advance(1);
        EXPECT_EQ(m_effector->getProgress(), i);
    }
    advance(1);
    EXPECT_FALSE(m_effector->isRunning());
    EXPECT_EQ(m_completions, 1);
}

TEST_F(EffectorTest, FourMillisecondEffectEndsOnItsFirstRun)
{
    // Effect 4 is drawn directly rather than frame by frame, its total is the duration in ms, and
    // it ends on the run at 4 ms, not one before.
    startTransition(4, 4);
    EXPECT_FALSE(m_effector->isStepped());
    EXPECT_TRUE(m_effector->isDirectDraw());
    EXPECT_EQ(m_effector->getTotal(), 4);
    advance(3);
    EXPECT_TRUE(m_effector->isRunning());
    advance(1);
    EXPECT_FALSE(m_effector->isRunning());
    EXPECT_EQ(m_completions, 1);
    EXPECT_FALSE(m_effector->isFrozen());
    EXPECT_EQ(m_effector->getTarget(), nullptr);
    EXPECT_EQ(workMap()[3], "TTTTTTTTTTTTTTTT") << "the end shows the to picture";
}

TEST_F(EffectorTest, RunsAWholePeriodLateDrawNothing)
{
    startTransition(25, 64);
    advance(20); // five runs due at 4 .. 20 in one pass: only the last is on time
    EXPECT_EQ(m_effector->getElapsedMs(), 20);
    EXPECT_EQ(m_effector->getProgress(), 20);
    ASSERT_EQ(m_root->rects.size(), 1u);
    EXPECT_EQ(m_root->rects[0], (Rect { 0, 0, 5, 8 })) << "one wipe from column 0 to 20 * 16 / 64";
    m_root->rects.clear();
    // No run falls due between 21 and 23 ms.
    advance(3);
    EXPECT_TRUE(m_root->rects.empty());
    advance(1);
    EXPECT_EQ(m_effector->getProgress(), 24);
    ASSERT_EQ(m_root->rects.size(), 1u);
    // At 24 ms the wipe reaches 24 * 16 / 64 = 6 columns, so only column 5 is new.
    EXPECT_EQ(m_root->rects[0], (Rect { 5, 0, 1, 8 }));
}

// With the screen's presents paced to a 60 Hz display, a run draws only when the screen shows a
// frame before the next run; the wipe still covers every column, and the last run ends the effect.
TEST_F(EffectorTest, RunsThatNoFrameShowsDrawNothing)
{
    ruvo::core::FramePacer& pacer = ruvo::core::screenFramePacer();
    pacer.setPeriodNs(ruvo::core::displayFramePeriodNs(60));
    startTransition(25, 64);
    pacer.presented(FakeClock::nowNs()); // a frame now; the next one in 16.7 ms
    std::vector<int32_t> drawn;
    bool dirty = false; // what a paced flipper would present at the next frame
    for (int ms = 1; ms <= 64; ++ms) {
        advance(1);
        if (!m_root->rects.empty()) {
            dirty = true;
            if (m_effector->isRunning())
                drawn.push_back(m_effector->getProgress());
        }
        m_root->rects.clear();
        // Stands in for the screen: dirty output is presented only when the pacer allows, and each
        // present restarts the 16.7 ms wait.
        if (dirty && pacer.mayPresent(FakeClock::nowNs())) {
            pacer.presented(FakeClock::nowNs());
            dirty = false;
        }
    }
    // The period is set back to 0 for later tests.
    pacer.setPeriodNs(0);
    // Runs at 4, 8 .. 60: the frames come at 17, 34 and 50 ms, each after the run just before it.
    EXPECT_EQ(drawn, (std::vector<int32_t> { 16, 32, 48 }));
    EXPECT_FALSE(m_effector->isRunning());
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(workMap()[3], "TTTTTTTTTTTTTTTT");
}

TEST_F(EffectorTest, PauseKeepsTheElapsedTime)
{
    startTransition(4, 100);
    advance(20);
    // Paused at 20 ms; a further second adds nothing to the elapsed time.
    m_effector->pause();
    EXPECT_EQ(m_effector->getRunState(), ImageEffector::Paused);
    advance(1000);
    EXPECT_EQ(m_effector->getElapsedMs(), 20);
    // A second pause changes nothing, and resume restarts the 4 ms runs from the resume time: no
    // run at 3 ms, progress 24 at 4 ms.
    m_effector->pause();
    m_effector->resume();
    advance(3);
    EXPECT_EQ(m_effector->getElapsedMs(), 20);
    advance(1);
    EXPECT_EQ(m_effector->getElapsedMs(), 24);
    EXPECT_EQ(m_effector->getProgress(), 24);
    m_effector->resume(); // running: nothing
    // 80 more ms pass the 100 ms end.
    advance(80);
    EXPECT_FALSE(m_effector->isRunning());
    EXPECT_EQ(m_completions, 1);
}

TEST_F(EffectorTest, StartsThatCannotPlayEndAtOnce)
{
    struct Case {
        const char* name;
        int32_t id, duration;
        bool captureTo;
    } cases[] = {
        { "cut", 0, 1000, true },
        { "id without an effect", 57, 1000, true },
        { "duration 0", 4, 0, true },
        { "negative duration", 25, -5, true },
        { "no to picture", 4, 1000, false },
    };
    for (const Case& c : cases) {
        m_completions = 0;
        // The pattern is hidden again, so each case captures the solid layer as its from picture.
        m_after->setVisible(false);
        ASSERT_TRUE(m_effector->attach(m_target));
        m_effector->capture(ImageEffector::CaptureFrom);
        m_effector->showFromPicture();
        m_effector->freeze();
        m_after->setVisible(true);
        if (c.captureTo)
            m_effector->capture(ImageEffector::CaptureTo);
        m_effector->setCompletionCallback([this] { ++m_completions; });
        // Each case ends inside start: one completion, the target unfrozen, not opaque, its
        // children visible, and the effector detached.
        m_effector->start(c.id, c.duration);
        EXPECT_EQ(m_completions, 1) << c.name;
        EXPECT_FALSE(m_effector->isRunning()) << c.name;
        EXPECT_FALSE(m_effector->isFrozen()) << c.name;
        EXPECT_TRUE(m_target->areChildrenVisible()) << c.name;
        EXPECT_FALSE(m_target->isOpaque()) << c.name;
        EXPECT_EQ(m_effector->getTarget(), nullptr) << c.name;
        EXPECT_EQ(at(render(), 3, 2), patternColor(3, 2)) << c.name << ": the live children show";
        // Only when a to picture was captured does the work picture hold it at the end.
        if (c.captureTo) {
            EXPECT_EQ(work(3, 2), patternColor(3, 2)) << c.name;
        }
    }
}

TEST_F(EffectorTest, OneTargetAtATime)
{
    startTransition(4, 100);
    auto* other = new ruvo::test::ColorComponent("other", 0x123456);
    m_root->addChild(other);
    other->release();
    // A second target is refused while an effect runs, and the current target stays attached.
    EXPECT_FALSE(m_effector->attach(other));
    EXPECT_EQ(m_effector->getTarget(), m_target);
    // Attaching the same target again succeeds without disturbing the running effect.
    EXPECT_TRUE(m_effector->attach(m_target));
    EXPECT_TRUE(m_effector->isRunning());
    m_effector->start(1, 100); // running: ignored
    EXPECT_EQ(m_effector->getEffectId(), 4);
    // Detaching unfreezes the target, after which another component can be attached.
    m_effector->detach();
    EXPECT_FALSE(m_effector->isFrozen());
    EXPECT_TRUE(m_effector->attach(other));
}

TEST_F(EffectorTest, FrozenTargetShowsTheCapturedPictureWhileItsLayersChange)
{
    setUpTransition();
    // Freezing makes the target opaque and hides its children, so the screen shows the captured
    // from picture.
    EXPECT_TRUE(m_target->isOpaque());
    EXPECT_FALSE(m_target->areChildrenVisible());
    EXPECT_EQ(at(render(), 5, 5), kFrom);
    EXPECT_EQ(at(m_effector->getToPicture(), 5, 5), patternColor(5, 5)) << "the capture sees the hidden children";
    EXPECT_FALSE(m_target->areChildrenVisible());
    // Detaching brings back the live children, which now include the pattern.
    m_effector->detach();
    EXPECT_EQ(at(render(), 5, 5), patternColor(5, 5));
}

// A capture whose painting throws leaves the frozen target as it was: its layers stay hidden under
// the captured picture, and the next capture works.
TEST_F(EffectorTest, ACaptureThatThrowsLeavesTheFrozenTargetAsItWas)
{
    setUpTransition();
    m_after->failPaint = true;
    EXPECT_THROW(m_effector->capture(ImageEffector::CaptureTo), std::bad_alloc);
    EXPECT_FALSE(m_target->areChildrenVisible());
    // After the throw the effector is no longer capturing, so the next capture is accepted.
    EXPECT_FALSE(m_effector->isCapturing());
    m_after->failPaint = false;
    EXPECT_EQ(at(render(), 5, 5), kFrom);
    EXPECT_TRUE(m_effector->capture(ImageEffector::CaptureTo));
    EXPECT_EQ(at(m_effector->getToPicture(), 5, 5), patternColor(5, 5));
}

TEST_F(EffectorTest, CrossFadeIsPaintedByTheTargetAndPushesMoveBothPictures)
{
    startTransition(4, 256);
    EXPECT_EQ(at(render(), 1, 1), kFrom) << "rate 0";
    // 128 of 256 ms is half way.
    advance(128);
    // Half way neither picture shows alone (mixed, or dithered half and half).
    auto half = render();
    ruvo::test::savePictureIfAsked(*half, "effector-crossfade-half");
    int fromPixels = 0, toPixels = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            fromPixels += at(half, x, y) == kFrom;
            toPixels += at(half, x, y) == patternColor(x, y);
        }
    // Of the 128 pixels, fewer than 100 may match either picture.
    EXPECT_LT(fromPixels, 100);
    EXPECT_LT(toPixels, 100);
    EXPECT_EQ(work(1, 1), kFrom) << "direct drawing leaves the work picture alone";
    // finish ends the effect at once and still calls the completion once.
    m_effector->finish();
    EXPECT_EQ(m_completions, 1);

    // Hidden again so that the next from capture is solid.
    m_after->setVisible(false);
    startTransition(29, 16); // push right: after 4 ms the to picture's last 4 columns enter at the left
    advance(4);
    auto shown = render();
    // After 4 of 16 ms, 4 * 16 / 16 = 4 columns have entered: target columns 0 to 3 show pattern
    // columns 12 to 15.
    EXPECT_EQ(at(shown, 0, 3), patternColor(12, 3));
    EXPECT_EQ(at(shown, 3, 3), patternColor(15, 3));
    EXPECT_EQ(at(shown, 4, 3), kFrom);
    EXPECT_EQ(at(shown, 15, 3), kFrom);
}

TEST_F(EffectorTest, DissolveStartsWithItsFirstPatternExceptColumnZero)
{
    // 1500 ms over 15 frames gives 100 ms per frame, and frame 0 is drawn at the start.
    startTransition(1, 1500);
    std::vector<std::string> expected = {
        "FFFFTFFFTFFFTFFF", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF",
        "FFFFTFFFTFFFTFFF", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF",
    };
    // The first pattern sets columns 4, 8 and 12 of rows 0 and 4, and leaves out column 0 of those
    // rows.
    EXPECT_EQ(workMap(), expected);
    // Fourteen periods bring progress 14, the last frame before the end at 1500 ms.
    advance(100 * 14);
    EXPECT_EQ(m_effector->getProgress(), 14);
    // Every bit but the last row's 0x88 has been drawn: columns 0 mod 4 of rows 3 mod 4 stay, and
    // column 0 everywhere.
    std::vector<std::string> last = workMap();
    EXPECT_EQ(last[1], "FTTTTTTTTTTTTTTT");
    EXPECT_EQ(last[4], "FTTTTTTTTTTTTTTT");
    EXPECT_EQ(last[3], "FTTTFTTTFTTTFTTT");
}

TEST_F(EffectorTest, WipesCopyOnlyTheNewColumnsOfEachStep)
{
    // Right to left over 64 ms: each 4 ms run adds 4 * 16 / 64 = 1 column from the right, and
    // nothing is drawn at the start.
    startTransition(26, 64); // right to left
    advance(4);
    advance(4);
    EXPECT_EQ(workMap()[0], "FFFFFFFFFFFFFFTT");
    ASSERT_EQ(m_root->rects.size(), 2u);
    // The second invalidation covers only column 14, the column added by the second run.
    EXPECT_EQ(m_root->rects[1], (Rect { 14, 0, 1, 8 }));
    m_effector->finish();

    m_after->setVisible(false);
    // Over 32 ms and 8 rows, 12 ms gives 12 * 8 / 32 = 3 rows from the bottom, which are rows 5 to
    // 7.
    startTransition(28, 32); // bottom to top over 8 rows
    advance(12);
    std::vector<std::string> rows = workMap();
    EXPECT_EQ(rows[4], "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(rows[5], "TTTTTTTTTTTTTTTT");
    EXPECT_EQ(rows[7], "TTTTTTTTTTTTTTTT");
}

TEST_F(EffectorTest, SpiralEndsWithTheBlockLeftOfTheCentre)
{
    // The spiral adds one 2x1 block per frame; a 16x8 target has 8 x 8 = 64 blocks, the frame
    // count in the table, so 64 ms gives a 1 ms period.
    startTransition(9, 64);
    EXPECT_EQ(m_effector->getPeriodMs(), 1);
    EXPECT_EQ(workMap()[0], "TTFFFFFFFFFFFFFF") << "block (0, 0) first";
    advance(8); // the top edge and the first block of the right edge
    EXPECT_EQ(workMap()[0], "TTTTTTTTTTTTTTTT");
    EXPECT_EQ(workMap()[1], "FFFFFFFFFFFFFFTT");
    advance(30);
    ruvo::test::savePictureIfAsked(*m_effector->getWorkPicture(), "effector-spiral-38");
    advance(24);
    EXPECT_EQ(m_effector->getProgress(), 62);
    m_root->rects.clear();
    advance(1);
    EXPECT_EQ(m_effector->getProgress(), 63);
    ASSERT_EQ(m_root->rects.size(), 1u);
    // The last block is the 2x1 block at (6, 4), left of the centre.
    EXPECT_EQ(m_root->rects[0], (Rect { 6, 4, 2, 1 }));
    std::vector<std::string> rows = workMap();
    for (const std::string& row : rows)
        EXPECT_EQ(row, std::string(16, 'T'));
}

TEST_F(EffectorTest, ShakesLeaveBlackBands)
{
    build(40, 24);
    startTransition(200, 100); // 2 frames, 50 ms each
    ruvo::test::savePictureIfAsked(*m_effector->getWorkPicture(), "effector-shake-up");
    std::vector<std::string> rows = workMap();
    // Rows 0 to 7 show the pattern from 16 rows lower, so workMap marks them '?', and rows 8 to 23
    // are black.
    EXPECT_EQ(work(0, 0), patternColor(0, 16)) << "moved up 16";
    EXPECT_EQ(rows[7], std::string(40, '?'));
    EXPECT_EQ(rows[8], std::string(40, '.'));
    EXPECT_EQ(rows[23], std::string(40, '.'));
    advance(50);
    EXPECT_EQ(work(3, 16), patternColor(3, 0)) << "moved down 16";
    EXPECT_EQ(workMap()[15], std::string(40, '.'));
    m_effector->finish();

    m_after->setVisible(false);
    startTransition(201, 100);
    // Effect 201 moves the picture left by 16: column 0 shows pattern column 16, and the last 16
    // columns are black.
    EXPECT_EQ(work(0, 5), patternColor(16, 5));
    EXPECT_EQ(workMap()[5].substr(24), std::string(16, '.'));
    m_effector->finish();

    m_after->setVisible(false);
    startTransition(202, 600);
    advance(100);
    EXPECT_EQ(work(16, 0), patternColor(0, 0)) << "step 1 at (16, 0)";
    EXPECT_EQ(workMap()[0].substr(0, 16), std::string(16, '.'));
}

TEST_F(EffectorTest, RuleImageChangesTheDarkPartsFirst)
{
    // Rule values rise by 16 per column; from white to black makes the mask readable.
    m_before->setColor(0xFFFFFF);
    // Column x holds the rule value x * 16: 0, 16, 32 .. 240.
    auto rule = std::shared_ptr<ruvo::image::ImageBS>(ruvo::image::createImageBS(16, 8));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            *rule->pixelAddress(x, y) = uint8_t(x * 16);
    struct Case {
        int32_t softness, duration, elapsed;
        std::vector<uint32_t> firstColumns; // red of columns 0 .. 5
    } cases[] = {
        // n = 0 with a soft edge: everything keeps the from picture (mask 255).
        { 64, 1000, 0, { 254, 254, 254, 254, 254, 254 } },
        // softness 0 at c = 32: values up to 32 show the to picture, the value equal to c included.
        { 0, 255, 32, { 0x80, 0x80, 0x80, 254, 254, 254 } },
        // softness 32 at c = 48: (v - 16) * 255 / 32 between 16 and 48.
        { 32, 287, 48, { 0x80, 0x80, 0x80 + ((0x7F * 127) >> 8), 254, 254, 254 } },
    };
    // In each case the duration is 255 plus the softness, and the stated c equals the elapsed ms:
    // 32 at 32 ms of 255, and 48 at 48 ms of 287.
    for (const Case& c : cases) {
        m_after->setVisible(false);
        setUpTransition();
        m_effector->setRulePicture(rule, c.softness);
        m_effector->start(300, c.duration);
        if (c.elapsed)
            advance(uint32_t(c.elapsed));
        auto shown = render();
        for (int32_t x = 0; x < 6; ++x) {
            uint32_t red = at(shown, x, 2) >> 16;
            uint32_t expected = c.firstColumns[size_t(x)];
            // 0x80 marks an exact to pixel, 254 a from pixel judged by its red byte, and any other
            // value the expected blue byte of a mix, within 1. For example, at softness 32 column
            // 2 mixes by (32 - 16) * 255 / 32 = 127, which gives 0x80 + (0x7F * 127 >> 8) = 191.
            if (expected == 0x80)
                EXPECT_EQ(at(shown, x, 2), patternColor(x, 2)) << "softness " << c.softness << " column " << x;
            else if (expected != 254)
                EXPECT_NEAR(int(at(shown, x, 2) & 0xFF), int(expected), 1) << "softness " << c.softness;
            else
                EXPECT_EQ(red, 254u) << "softness " << c.softness << " column " << x;
        }
        m_effector->finish();
        EXPECT_EQ(work(15, 2), patternColor(15, 2)) << "n = N shows the to picture";
    }
}

TEST_F(EffectorTest, RuleImageLinesUpWithATargetMovedOnTheScreen)
{
    // The target moved to (4, 2) of a larger screen; the rule's left half is dark, its right half
    // bright, so at c = 128 the left half shows the to picture and the right half the from picture.
    m_root->setRectXYWH(0, 0, 24, 12);
    // The rule is read in target coordinates, so target pixel (x, y) appears on screen at (4 + x,
    // 2 + y).
    m_target->setPosition(4, 2);
    m_before->setColor(0xFFFFFF);
    auto rule = std::shared_ptr<ruvo::image::ImageBS>(ruvo::image::createImageBS(16, 8));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            *rule->pixelAddress(x, y) = x < 8 ? 0 : 255;
    setUpTransition();
    m_effector->setRulePicture(rule, 0);
    m_effector->start(300, 255);
    // 128 ms of 255 gives c = 128, which falls between the dark (0) and the bright (255) halves.
    advance(128);
    auto shown = render();
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            if (x < 8)
                ASSERT_EQ(at(shown, 4 + x, 2 + y), patternColor(x, y)) << x << "," << y;
            else
                ASSERT_EQ(at(shown, 4 + x, 2 + y) >> 16, 254u) << x << "," << y;
        }
}

TEST_F(EffectorTest, RuleTransitionWithoutARuleShowsTheFromPictureUntilTheEnd)
{
    // Effect 300 with no rule picture keeps the from picture at 20 ms and shows the to picture
    // only once the 40 ms end is reached.
    startTransition(300, 40);
    advance(20);
    EXPECT_EQ(at(render(), 7, 3), kFrom);
    advance(20);
    EXPECT_FALSE(m_effector->isRunning());
    EXPECT_EQ(at(render(), 7, 3), patternColor(7, 3));
}

TEST_F(EffectorTest, JitterTakesItsOffsetsFromTheSeededEffectGenerator)
{
    // Seeding EffectRandom before each run makes the offsets repeat, so two runs with seed 7 must
    // draw the same rows.
    auto runJitter = [this](uint32_t seed) {
        m_after->setVisible(false);
        EffectRandom::seed(seed);
        startTransition(121, 100);
        std::vector<std::string> atStart = workMap();
        advance(40);
        std::vector<std::string> rows = workMap();
        m_effector->finish();
        EXPECT_EQ(atStart, std::vector<std::string>(8, std::string(16, 'F'))) << "121 at n = 0 draws nothing";
        return rows;
    };
    std::vector<std::string> first = runJitter(7);
    EXPECT_EQ(runJitter(7), first);
    // r = 40 * 16 / 100 = 6: every row is shifted by -3 .. 2 over black.
    for (const std::string& row : first) {
        // A shift of -3 .. 2 on a 16-wide row puts the first lit pixel at column 0 .. 2 and the
        // last at column 12 .. 15.
        size_t lit = row.find_first_not_of('.');
        ASSERT_NE(lit, std::string::npos);
        EXPECT_LE(lit, 2u);
        EXPECT_GE(row.find_last_not_of('.'), 12u);
    }
}

TEST_F(EffectorTest, JitterInNearItsEndDrawsNothing)
{
    EffectRandom::seed(1);
    startTransition(21, 400);
    // After 392 ms one run remains before the end at 400.
    advance(392);
    m_root->rects.clear();
    advance(4); // r = (16 * 4 / 400) * 4 / 400 = 0
    EXPECT_EQ(m_effector->getProgress(), 396);
    // A run with radius 0 invalidates nothing.
    EXPECT_TRUE(m_root->rects.empty());
    // The run at 400 ms ends the effect.
    advance(4);
    EXPECT_FALSE(m_effector->isRunning());
}

}
