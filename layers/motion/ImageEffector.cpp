/*
 * Runs screen transitions on one attached component. capture paints the component's tree into two
 * offscreen pictures, "from" and "to", and start then draws frames into a work picture on a
 * fixed-rate schedule. Stepped effects advance one frame per run, while time-driven effects take
 * the elapsed milliseconds as their progress. While the target is frozen, paintTarget draws the
 * work picture in its place. Direct-draw effects instead composite the two pictures straight onto
 * the screen canvas in paintEffect. A run goes attach, freeze, both captures, then start, and
 * finish ends it: it shows the to picture, restores the component, drops the target and runs the
 * completion.
 */
#include "layers/motion/ImageEffector.h"

#include "core/FramePacer.h"
#include "core/HandledException.h"
#include "core/MainLoop.h"
#include "core/ScopeRestore.h"
#include "image/Blit.h"
#include "image/CrossFade.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "image/StretchBlit.h"
#include "layers/motion/EffectRandom.h"
#include "raster3d/Canvas.h"
#include "ui/Component.h"

#include <algorithm>
#include <cmath>

namespace tyr {

using ruvo::image::Image;
using ruvo::imagecompo::Component;

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;

// The dissolve's tile patterns, one per frame; the bits 0x88 left over change when the effect ends.
constexpr uint32_t kDissolvePatterns[15] = {
    0x88000000, 0x2200, 0x22000000, 0x8800, 0x440000, 0x11, 0x110000, 0x44,
    0x44000000, 0x1100, 0x11000000, 0x4400, 0x880000, 0x22, 0x220000,
};

// The offsets of the two-way shake, one per frame.
constexpr int32_t kShakeOffsets[6][2] = { { -16, -16 }, { 16, 0 }, { 0, -16 }, { -16, -16 }, { -16, 0 }, { 0, -16 } };

// Effects with frames invalidate each strip they draw; past this many strips in one step the
// step invalidates their bounding rectangle instead.
constexpr size_t kMaxDirtyRects = 8;

// a * b / c with the product formed first, in 64 bits so that long durations cannot overflow;
// truncated toward zero like the 32-bit form it stands for.
int32_t mulDiv(int64_t a, int64_t b, int64_t c)
{
    // A zero divisor gives 0 instead of a division trap. Example: mulDiv(3, 640, 15) = 1920 / 15 =
    // 128.
    if (c == 0)
        return 0;
    return static_cast<int32_t>(a * b / c);
}

// The opacity of the jitter and wave effects coming in: 255 - (255 - n * 255 / N)^2 / 255.
int32_t easeInOpacity(int32_t n, int32_t N)
{
    // Example: with N = 1000, n = 0 gives t = 255 and opacity 0. n = 500 gives t = 255 - 127 = 128
    // and 255 - 16384 / 255 = 191. n = N gives 255.
    int64_t t = 255 - mulDiv(n, 255, N);
    return static_cast<int32_t>(255 - t * t / 255);
}

// A picture already in BS format is returned as it is, shared rather than copied. Any other
// picture gets a new grey image of the same size, reading each pixel with the source's origin
// subtracted from the buffer position.
std::shared_ptr<ruvo::image::ImageBS> toGrey(const std::shared_ptr<Image>& image)
{
    if (image->format() == ruvo::image::PixelFormat::BS)
        return std::static_pointer_cast<ruvo::image::ImageBS>(image);
    std::shared_ptr<ruvo::image::ImageBS> grey = ruvo::image::createImageBS(image->width(), image->height());
    for (int32_t y = 0; y < image->height(); ++y) {
        uint8_t* row = grey->pixelAddress(0, y);
        for (int32_t x = 0; x < image->width(); ++x)
            row[x] = static_cast<uint8_t>(
                ruvo::image::getPixelGray(image.get(), x - image->originX(), y - image->originY()));
    }
    return grey;
}

}

// All three pictures have the size given here. The two canvases wrap m_from and m_to, so painting
// the target's tree through them fills those pictures.
ImageEffector::ImageEffector(int32_t width, int32_t height)
    : m_from(ruvo::image::createImageBRGB(width, height, 1, false))
    , m_to(ruvo::image::createImageBRGB(width, height, 1, false))
    , m_work(ruvo::image::createImageBRGB(width, height, 1, false))
    , m_fromCanvas(std::make_unique<ruvo::screen2d::Canvas>(m_from))
    , m_toCanvas(std::make_unique<ruvo::screen2d::Canvas>(m_to))
{
}

ImageEffector::~ImageEffector() = default;

// Only one target at a time: a different component is refused, while re-attaching the same one
// succeeds. finish and detach clear the target.
bool ImageEffector::attach(Component* component)
{
    if (m_target && m_target != component)
        return false;
    m_target = component;
    return true;
}

// CaptureFrom selects the from picture and any other value selects the to picture. Without a
// target, nothing is captured and the result is false.
bool ImageEffector::capture(int32_t which)
{
    if (!m_target)
        return false;
    // While m_capturing is set, paintTarget returns false, so the target paints its real content
    // instead of the frozen work picture.
    ruvo::core::ScopedValue<bool> capturing(m_capturing, true);
    // A frozen target has its children hidden; they are shown again with their saved visibility so
    // that they appear in the picture.
    if (m_frozen)
        m_target->setChildrenVisible(m_savedChildrenVisible);
    bool from = which == CaptureFrom;
    const std::shared_ptr<ruvo::image::ImageBRGB>& picture = from ? m_from : m_to;
    ruvo::screen2d::Canvas& canvas = from ? *m_fromCanvas : *m_toCanvas;
    try {
        // Blanking first means that parts the tree leaves unpainted read as black, not as the
        // previous capture.
        ruvo::image::fillRect(picture.get(), 0, 0, picture->width(), picture->height(), kOpaqueBlack);
        picture->setOrigin(0, 0);
        m_target->paintTree(canvas);
        canvas.endFrame();
        // The origin is reset again after painting so that later blits from this picture, which
        // take (0,0) as its corner, line up.
        picture->setOrigin(0, 0);
    } catch (...) {
        // A frozen target keeps its children hidden, also when painting failed.
        if (m_frozen)
            m_target->setChildrenVisible(false);
        throw;
    }
    if (m_frozen)
        m_target->setChildrenVisible(false);
    (from ? m_fromCaptured : m_toCaptured) = true;
    return true;
}

void ImageEffector::showFromPicture()
{
    // Does nothing before a from capture. The clip is widened to the whole work picture because
    // steps clip it to the target's size.
    if (!m_fromCaptured)
        return;
    m_work->setClipRect(m_work->bounds());
    ruvo::image::blit(m_work.get(), m_from.get(), 0, 0, 0, 0, m_from->width(), m_from->height());
}

// Stands in for a from capture: the picture is blackened and counted as captured.
void ImageEffector::setFromPictureBlack()
{
    m_from->setOrigin(0, 0);
    ruvo::image::fillRect(m_from.get(), 0, 0, m_from->width(), m_from->height(), kOpaqueBlack);
    m_fromCaptured = true;
}

void ImageEffector::freeze()
{
    // A second freeze returns early, so it cannot overwrite the saved opacity and visibility with
    // the frozen values.
    if (!m_target || m_frozen)
        return;
    m_savedOpaque = m_target->isOpaque();
    m_target->setOpaque(true);
    m_savedChildrenVisible = m_target->areChildrenVisible();
    m_target->setChildrenVisible(false);
    m_frozen = true;
    // Invalidating the whole target makes it repaint through paintTarget's frozen branch, which
    // shows the work picture.
    m_target->invalidateRect(nullptr);
}

void ImageEffector::unfreeze()
{
    // Restores whatever the last freeze saved; a target attached after that freeze receives those
    // values too.
    m_frozen = false;
    if (m_target) {
        m_target->setOpaque(m_savedOpaque);
        m_target->setChildrenVisible(m_savedChildrenVisible);
    }
}

void ImageEffector::setRulePicture(std::shared_ptr<Image> rule, int32_t softness)
{
    // A null rule clears both the rule and the mask, and the softness keeps its old value.
    if (!rule) {
        m_rule.reset();
        m_mask.reset();
        return;
    }
    m_rule = toGrey(rule);
    // The mask has the rule's size; drawRuleStep rewrites it each frame and paintEffect reads it.
    m_mask = ruvo::image::createImageBS(rule->width(), rule->height());
    m_softness = softness;
}

void ImageEffector::setCompletionCallback(std::function<void()> callback) { m_completion = std::move(callback); }

int32_t ImageEffector::getFrameCount(int32_t id) const
{
    // A positive count makes a stepped effect with that many frames, and -1 makes a time-driven
    // one whose progress is milliseconds. 0, returned with no target and for unknown ids, makes a
    // cut that ends at once.
    if (!m_target)
        return 0;
    int32_t w = m_target->getRect().width;
    int32_t h = m_target->getRect().height;
    switch (id) {
    case 1: case 2: case 3: case 101: case 102: case 103:
        return 15;
    case 4: case 8: case 104: case 108: case 203: case 300:
        return -1;
    case 5: case 105:
        // Example: W = 640 gives 319 frames, and W = 2 gives 0.
        return w >= 3 ? w / 2 - 1 : 0;
    case 6: case 106:
        return h >= 3 ? h / 2 - 1 : 0;
    case 9: case 109:
        return 64;
    case 33: case 34: case 133: case 134:
        // Example: W = 640 gives 640 / 16 + 15 = 55 frames.
        return w / 16 + 15;
    case 35: case 36: case 135: case 136:
        return h / 16 + 15;
    case 200: case 201:
        return 2;
    case 202:
        return 6;
    default:
        break;
    }
    if ((id >= 10 && id <= 32) || (id >= 110 && id <= 132))
        return -1;
    return 0;
}

void ImageEffector::start(int32_t id, int32_t duration)
{
    // A start while running or paused is ignored.
    if (m_runState != Idle)
        return;
    // A non-positive duration turns any effect into id 0, which getFrameCount gives 0 frames, so
    // it becomes a cut.
    if (duration <= 0) {
        id = 0;
        duration = 0;
    }
    int32_t frames = getFrameCount(id);
    if (frames < 0) {
        m_stepped = false;
        m_period = kTimeDrivenPeriodMs;
    } else if (frames == 0) {
        m_stepped = true;
        m_period = kCutPeriodMs;
    } else {
        m_stepped = true;
        // Example: 1000 ms over 15 frames gives a period of 66 ms.
        m_period = duration / frames;
    }
    // Without a target and both pictures, no effect is prepared. step then finds no active effect
    // and reports the end at once, so the completion still runs.
    if (m_target && m_fromCaptured && m_toCaptured) {
        m_effectId = id;
        m_effectActive = true;
        m_progress = 0;
        m_previousProgress = 0;
        m_width = m_target->getRect().width;
        m_height = m_target->getRect().height;
        m_directDraw = false;
        // m_total is the frame count for stepped effects and the duration in milliseconds for
        // time-driven ones.
        m_total = frames >= 0 ? frames : duration;
    }
    m_runState = Running;
    m_elapsed = 0;
    bool ended;
    try {
        // Frame 0 is drawn now, so the transition appears without waiting one period for the first
        // scheduled run.
        ended = step(0);
    } catch (...) {
        // The first frame failed: nothing runs on, and the caller learns why.
        finish();
        throw;
    }
    if (ended)
        finish();
    else
        scheduleFixedRateAfter(this, static_cast<uint32_t>(m_period), static_cast<uint32_t>(m_period));
}

void ImageEffector::pause()
{
    // Progress and elapsed time are kept, so resume continues from the same frame.
    if (m_runState != Running)
        return;
    m_runState = Paused;
    cancel();
}

void ImageEffector::resume()
{
    if (m_runState != Paused)
        return;
    m_runState = Running;
    // m_elapsed grows per run rather than by the clock, so time spent paused does not count toward
    // the duration.
    scheduleFixedRateAfter(this, static_cast<uint32_t>(m_period), static_cast<uint32_t>(m_period));
}

void ImageEffector::run()
{
    std::string what;
    // Any exception from runFrame is caught here with its message; failFrame reports it and ends
    // the effect.
    if (!ruvo::core::succeeds([this] { runFrame(); }, what))
        failFrame(what.c_str());
}

void ImageEffector::failFrame(const char* what)
{
    // The effect cannot be drawn on: it ends as if its time were up (the to picture is shown and
    // the completion runs), so that whoever waits on it goes on.
    ruvo::core::MainLoop::reportHandledError(what);
    finish();
}

void ImageEffector::runFrame()
{
    // A run does nothing unless the effect is running.
    if (m_runState != Running)
        return;
    // Elapsed time advances by one period per run, even when the drawing below is skipped.
    // Example: with a 16 ms period, ten runs make m_elapsed 160 however many were skipped.
    m_elapsed += m_period;
    bool ended;
    if (m_stepped) {
        ended = step(-1);
    } else {
        // A run that is a whole period late draws nothing: the queue is catching up after a stall,
        // and only its last, timely run draws, so a slow frame never stretches the transition.
        uint64_t late = getLastRunTime() - getLastDueTime();
        // Times are in nanoseconds, hence the factor of 1000000. The first comparison keeps the
        // unsigned subtraction from wrapping when a run starts before its due time. Example: with
        // a 16 ms period, a run 20 ms late is skipped.
        if (getLastRunTime() >= getLastDueTime() && late >= static_cast<uint64_t>(m_period) * 1000000u)
            return;
        // Nor does a run whose picture the next run replaces before the screen shows a frame (the
        // screen presents at most once per display frame); the run that ends the effect always draws.
        if (m_elapsed < m_total && !isShownBeforeNextRun())
            return;
        // Once m_elapsed reaches m_total, step ends the effect instead of drawing.
        ended = step(m_elapsed);
    }
    if (ended)
        finish();
}

bool ImageEffector::isShownBeforeNextRun() const
{
    const ruvo::core::FramePacer& pacer = ruvo::core::screenFramePacer();
    // Without a known display period, every run draws.
    if (pacer.periodNs() == 0)
        return true;
    ruvo::core::ClockTime nextRun = getLastDueTime() + static_cast<uint64_t>(m_period) * 1000000u;
    // A run draws only if the next present, or now if that is later, comes before the next due
    // run. Example: with a 10 ms period due at T, a present at T + 16 ms is after T + 10 ms, so
    // the run is skipped.
    return std::max(pacer.nextPresentTime(), getLastRunTime()) < nextRun;
}

void ImageEffector::finish()
{
    // Calling finish when idle does nothing, so the error path and the normal end cannot both
    // complete.
    if (m_runState == Idle)
        return;
    cancel();
    end();
    if (m_frozen)
        unfreeze();
    // The target is cleared and the state set to Idle before the callback, so the callback can
    // attach and start a new transition.
    m_target = nullptr;
    m_runState = Idle;
    if (m_completion) {
        // The callback is moved out and the member cleared before it is called, so it runs once
        // and may install a new completion.
        std::function<void()> callback = std::move(m_completion);
        m_completion = nullptr;
        callback();
    }
}

void ImageEffector::detach()
{
    // A running effect is not stopped here; its next step finds no target, ends the effect and
    // finishes.
    if (m_frozen)
        unfreeze();
    m_target = nullptr;
}

void ImageEffector::resetWorkClip()
{
    // The clip covers the target's size, capped at the pictures' size, so a larger target draws
    // only the part that fits.
    m_work->setClipRect({ 0, 0, std::min(m_width, m_work->width()), std::min(m_height, m_work->height()) });
}

bool ImageEffector::step(int32_t n)
{
    // With no active effect, the effect counts as ended at once.
    if (!m_effectActive)
        return true;
    if (m_target) {
        resetWorkClip();
        m_previousProgress = m_progress;
        // A negative n means one frame past the current one, the stepped case.
        if (n < 0)
            n = m_progress + 1;
        // Example: with N = 15, progress 0 to 14 is drawn and the step that would reach 15 ends
        // the effect.
        if (n < m_total) {
            m_progress = n;
            drawStep();
            flushDirty();
            return false;
        }
    }
    // This is reached on the last step and also when the target has gone.
    end();
    return true;
}

void ImageEffector::end()
{
    if (!m_effectActive)
        return;
    // Rule and mask are dropped here, so each rule transition needs setRulePicture again.
    m_mask.reset();
    m_rule.reset();
    resetWorkClip();
    unfreeze();
    m_fromCaptured = false;
    m_toCaptured = false;
    m_directDraw = false;
    m_effectActive = false;
    m_effectId = -1;
    m_progress = 0;
    m_total = 0;
    // The whole to picture is copied into the work picture, so the final image is exactly that
    // picture whatever frames were skipped.
    ruvo::image::blit(m_work.get(), m_to.get(), 0, 0, 0, 0, m_width, m_height);
    if (m_target)
        m_target->invalidateRect(nullptr);
}

// Drawing helpers.

void ImageEffector::addDirty(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Empty rectangles are dropped, and none are collected once the whole target is marked dirty.
    if (w <= 0 || h <= 0 || m_dirtyAll)
        return;
    m_dirty.push_back({ x, y, w, h });
}

void ImageEffector::flushDirty()
{
    if (m_target) {
        if (m_dirtyAll) {
            m_target->invalidateRect(nullptr);
        } else if (m_dirty.size() > kMaxDirtyRects) {
            Rect bounds = m_dirty.front();
            for (const Rect& r : m_dirty)
                bounds = ruvo::imagecompo::unionOf(bounds, r);
            m_target->invalidateRect(&bounds);
        } else {
            for (const Rect& r : m_dirty)
                m_target->invalidateRect(&r);
        }
    }
    m_dirty.clear();
    m_dirtyAll = false;
}

void ImageEffector::copyToRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Copies the same rectangle of the to picture into the work picture.
    ruvo::image::blit(m_work.get(), m_to.get(), x, y, x, y, w, h);
    addDirty(x, y, w, h);
}

void ImageEffector::blendToRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t opacity)
{
    // The source corner (sx, sy) can differ from the destination, which is how the sliding wipes
    // move the picture.
    ruvo::image::blitAlpha(m_work.get(), m_to.get(), x, y, sx, sy, w, h, opacity);
    addDirty(x, y, w, h);
}

void ImageEffector::blendFromRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t opacity)
{
    ruvo::image::blitAlpha(m_work.get(), m_from.get(), x, y, sx, sy, w, h, opacity);
    addDirty(x, y, w, h);
}

void ImageEffector::clearWork()
{
    ruvo::image::fillRect(m_work.get(), 0, 0, m_width, m_height, kOpaqueBlack);
    addDirtyAll();
}

void ImageEffector::fillWorkBlack(int32_t x, int32_t y, int32_t w, int32_t h)
{
    ruvo::image::fillRect(m_work.get(), x, y, w, h, kOpaqueBlack);
}

void ImageEffector::zoomTo(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    // Scaling touches the whole area, so the whole target is marked dirty.
    ruvo::image::stretchBlitAlpha(m_work.get(), m_to.get(), x, y, w, h, sx, sy, sw, sh, 255);
    addDirtyAll();
}

void ImageEffector::zoomFrom(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    ruvo::image::stretchBlitAlpha(m_work.get(), m_from.get(), x, y, w, h, sx, sy, sw, sh, 255);
    addDirtyAll();
}

void ImageEffector::setDirectDraw()
{
    // From now on paintTarget composites through paintEffect rather than drawing the work picture.
    m_directDraw = true;
    addDirtyAll();
}

// One frame of the current effect. n is the progress, p the previous progress, N the total (frames
// or milliseconds), W and H the target's size when the effect was prepared.
void ImageEffector::drawStep()
{
    const int32_t n = m_progress;
    const int32_t p = m_previousProgress;
    const int32_t N = m_total;
    const int32_t W = m_width;
    const int32_t H = m_height;
    switch (m_effectId) {
    case 1: case 101:
        // Each of the 15 frames adds its own tile pattern from the to picture to the work picture.
        ruvo::image::blitTilePattern(m_work.get(), m_to.get(), 1, 0, 1, 0, W, H, kDissolvePatterns[n]);
        addDirtyAll();
        break;
    case 2: case 102:
        // Copies every sixteenth column, starting at column n. Example: n = 3 and W = 40 copy
        // columns 3, 19 and 35.
        for (int32_t x = n; x < W; x += 16)
            copyToRect(x, 0, 1, H);
        break;
    case 3: case 103:
        for (int32_t y = n; y < H; y += 16)
            copyToRect(0, y, W, 1);
        break;
    case 4: case 104: case 29: case 30: case 31: case 32:
        // These effects are composited in paintEffect: 4 cross-fades and 29 to 32 slide both
        // pictures.
        setDirectDraw();
        break;
    case 5: case 105: {
        int32_t w = W;
        // With an odd width, the last column is copied on the first frame and left out, so both
        // sides step through an even width. Example: W = 641 copies column 640 at n = 0 and then
        // uses w = 640.
        if (W % 2 != 0) {
            if (n == 0)
                copyToRect(W - 1, 0, 1, H);
            w = W - 1;
        }
        copyToRect(2 * n, 0, 1, H);
        copyToRect(w - 2 * n - 1, 0, 1, H);
        break;
    }
    case 6: case 106: {
        int32_t h = H;
        if (H % 2 != 0) {
            if (n == 0)
                copyToRect(0, H - 1, W, 1);
            h = H - 1;
        }
        copyToRect(0, 2 * n, W, 1);
        copyToRect(0, h - 2 * n - 1, W, 1);
        break;
    }
    case 8:
        drawInterlaced(mulDiv(n, W, N), true);
        break;
    case 9: case 109:
        drawSpiralBlock(n);
        break;
    case 10: {
        int32_t a = mulDiv(n, W, N), b = mulDiv(n, H, N);
        // The whole to picture is shrunk into a centred rectangle that grows. Example: W = 640 at
        // n = N / 2 gives a = 320 placed at x = 160.
        zoomTo((W - a) / 2, (H - b) / 2, a, b, 0, 0, W, H);
        break;
    }
    case 11: {
        int32_t a = mulDiv(n, W, N), b = mulDiv(n, H, N);
        // A centred crop of the to picture that grows is stretched over the whole target, so the
        // view zooms out from the centre.
        zoomTo(0, 0, W, H, (W - a) / 2, (H - b) / 2, a, b);
        break;
    }
    case 12:
        zoomTo(0, 0, mulDiv(n, W, N), mulDiv(n, H, N), 0, 0, W, H);
        break;
    case 13:
        zoomTo(0, 0, W, H, 0, 0, mulDiv(n, W, N), mulDiv(n, H, N));
        break;
    case 14: {
        int32_t a = mulDiv(n, W, N);
        // The right-hand a columns of the to picture appear at the left edge, so the picture
        // slides in. Example: a = 160 and W = 640 put columns 480 to 639 into columns 0 to 159.
        blendToRect(0, 0, a, H, W - a, 0, 255);
        break;
    }
    case 15: {
        int32_t a = mulDiv(n, W, N);
        blendToRect(W - a, 0, a, H, 0, 0, 255);
        break;
    }
    case 16: {
        int32_t b = mulDiv(n, H, N);
        blendToRect(0, 0, W, b, 0, H - b, 255);
        break;
    }
    case 17: {
        int32_t b = mulDiv(n, H, N);
        blendToRect(0, H - b, W, b, 0, 0, 255);
        break;
    }
    case 18: {
        int32_t c = mulDiv(n, W, N) / 2;
        // Each half of the to picture slides in from its own side, split at the centre.
        blendToRect(0, 0, c, H, W / 2 - c, 0, 255);
        blendToRect(W - c, 0, c, H, W / 2, 0, 255);
        break;
    }
    case 19: {
        int32_t c = mulDiv(n, H, N) / 2;
        blendToRect(0, 0, W, c, 0, H / 2 - c, 255);
        blendToRect(0, H - c, W, c, 0, H / 2, 255);
        break;
    }
    case 20: {
        // Each quadrant of the to picture slides in from its own corner.
        int32_t e = mulDiv(W, n, N) / 2, f = mulDiv(n, H, N) / 2, hw = W / 2, hh = H / 2;
        blendToRect(0, 0, e, f, hw - e, hh - f, 255);
        blendToRect(0, H - f, e, f, hw - e, hh, 255);
        blendToRect(W - e, 0, e, f, hw, hh - f, 255);
        blendToRect(W - e, H - f, e, f, hw, hh, 255);
        break;
    }
    case 21:
        drawJitter(n, N, true);
        break;
    case 22:
        drawWave(n, N, true);
        break;
    case 23: case 123: {
        // Bands a rows high close in from top and bottom, while bands d / 2 columns wide close in
        // from the sides.
        int32_t d = mulDiv(n, W, N), a = mulDiv(H, n, N) / 2;
        copyToRect(0, 0, W, a);
        copyToRect(0, H - a, W, a);
        copyToRect(0, a, d / 2, H - 2 * a);
        copyToRect(W - d / 2, a, d / 2, H - 2 * a);
        break;
    }
    case 24: case 124: {
        int32_t c = mulDiv(n, W, N), b = mulDiv(n, H, N);
        copyToRect((W - c) / 2, (H - b) / 2, c, b);
        break;
    }
    case 25: case 125: {
        int32_t a = mulDiv(p, W, N);
        // Only the strip between the previous and the current progress is copied. Example: W =
        // 640, N = 1000, p = 400 and n = 500 give columns 256 to 319.
        copyToRect(a, 0, mulDiv(n, W, N) - a, H);
        break;
    }
    case 26: case 126: {
        int32_t b = mulDiv(n, W, N);
        copyToRect(W - b, 0, b - mulDiv(W, p, N), H);
        break;
    }
    case 27: case 127: {
        int32_t a = mulDiv(p, H, N);
        copyToRect(0, a, W, mulDiv(n, H, N) - a);
        break;
    }
    case 28: case 128: {
        int32_t b = mulDiv(n, H, N);
        copyToRect(0, H - b, W, b - mulDiv(H, p, N));
        break;
    }
    case 33: case 133:
        for (int32_t k = 0; k < 16; ++k) {
            // Sixteen columns spaced 15 apart move right 16 per frame. Example: n = 1 copies
            // column 16 for k = 0 and column 1 for k = 1.
            int32_t x = 16 * n - 15 * k;
            if (x >= 0 && x < W)
                copyToRect(x, 0, 1, H);
        }
        break;
    case 34: case 134:
        for (int32_t k = 0; k < 16; ++k) {
            int32_t x = W - 16 * n - 1 + 15 * k;
            if (x >= 0 && x < W)
                copyToRect(x, 0, 1, H);
        }
        break;
    case 35: case 135:
        for (int32_t k = 0; k < 16; ++k) {
            int32_t y = 16 * n - 15 * k;
            if (y >= 0 && y < H)
                copyToRect(0, y, W, 1);
        }
        break;
    case 36: case 136:
        for (int32_t k = 0; k < 16; ++k) {
            int32_t y = H - 16 * n - 1 + 15 * k;
            if (y >= 0 && y < H)
                copyToRect(0, y, W, 1);
        }
        break;
    case 108:
        // The work picture is blackened each frame, and the rows of the from picture slide out
        // from alternate sides.
        clearWork();
        drawInterlaced(mulDiv(N - n, W, N), false);
        break;
    case 110: case 111: case 112: case 113: {
        // e and b shrink from the full size to 0, so these are 10 to 13 reversed: the from picture
        // shrinks over black.
        int32_t e = mulDiv(W, N - n, N), b = mulDiv(N - n, H, N);
        clearWork();
        if (m_effectId == 110)
            zoomFrom(0, 0, W, H, (W - e) / 2, (H - b) / 2, e, b);
        else if (m_effectId == 111)
            zoomFrom((W - e) / 2, (H - b) / 2, e, b, 0, 0, W, H);
        else if (m_effectId == 112)
            zoomFrom(0, 0, W, H, 0, 0, e, b);
        else
            zoomFrom(0, 0, e, b, 0, 0, W, H);
        break;
    }
    case 114: case 129: {
        // The from picture slides out, leaving black behind.
        int32_t a = mulDiv(N - n, W, N);
        clearWork();
        blendFromRect(W - a, 0, a, H, 0, 0, 255);
        break;
    }
    case 115: case 130: {
        int32_t a = mulDiv(N - n, W, N);
        clearWork();
        blendFromRect(0, 0, a, H, W - a, 0, 255);
        break;
    }
    case 116: case 131: {
        int32_t a = mulDiv(N - n, H, N);
        clearWork();
        blendFromRect(0, H - a, W, a, 0, 0, 255);
        break;
    }
    case 117: case 132: {
        int32_t a = mulDiv(N - n, H, N);
        clearWork();
        blendFromRect(0, 0, W, a, 0, H - a, 255);
        break;
    }
    case 118: {
        int32_t c = mulDiv(N - n, W, N) / 2;
        clearWork();
        blendFromRect(0, 0, c, H, W / 2 - c, 0, 255);
        blendFromRect(W - c, 0, c, H, W / 2, 0, 255);
        break;
    }
    case 119: {
        int32_t c = mulDiv(N - n, H, N) / 2;
        clearWork();
        blendFromRect(0, 0, W, c, 0, H / 2 - c, 255);
        blendFromRect(0, H - c, W, c, 0, H / 2, 255);
        break;
    }
    case 120: {
        int32_t e = mulDiv(W, N - n, N) / 2, f = mulDiv(N - n, H, N) / 2;
        clearWork();
        blendFromRect(0, 0, e, f, W / 2 - e, H / 2 - f, 255);
        blendFromRect(0, H - f, e, f, W / 2 - e, H / 2, 255);
        blendFromRect(W - e, 0, e, f, W / 2, H / 2 - f, 255);
        blendFromRect(W - e, H - f, e, f, W / 2, H / 2, 255);
        break;
    }
    case 121:
        drawJitter(n, N, false);
        break;
    case 122:
        drawWave(n, N, false);
        break;
    case 200: {
        // Frame 0 shifts the to picture up by 16 rows and blackens the 16 rows uncovered at the
        // bottom; frame 1 shifts it down and blackens the top.
        int32_t y = n == 0 ? -16 : 16;
        blendToRect(0, y, W, H, 0, 0, 255);
        if (y < 0)
            fillWorkBlack(0, H + y, W, -y);
        else
            fillWorkBlack(0, 0, W, y);
        addDirtyAll();
        break;
    }
    case 201: {
        int32_t x = n == 0 ? -16 : 16;
        blendToRect(x, 0, W, H, 0, 0, 255);
        if (x < 0)
            fillWorkBlack(W + x, 0, -x, H);
        else
            fillWorkBlack(0, 0, x, H);
        addDirtyAll();
        break;
    }
    case 202:
        clearWork();
        // Six frames, each drawing the to picture at one offset from the table over black.
        blendToRect(kShakeOffsets[n][0], kShakeOffsets[n][1], W, H, 0, 0, 255);
        break;
    case 203: {
        // The offset rises along a sine to 12 at n = N / 2 and returns to 0, truncated toward
        // zero. Even rows shift right and odd rows left. Example: n = 100 with N = 1000 gives 3.
        int32_t a = static_cast<int32_t>(std::trunc(std::sin(n * 3.1415926535 / N) * 12.0));
        for (int32_t i = 0; i < H; ++i)
            blendToRect(i % 2 == 0 ? a : -a, i, W - a, 1, 0, i, 255);
        break;
    }
    case 300:
        drawRuleStep();
        break;
    default:
        break;
    }
}

// Rows slide in (from the to picture) or out (from the from picture) from alternate sides: even
// rows from the left, odd rows from the right; a is the width shown.
void ImageEffector::drawInterlaced(int32_t a, bool in)
{
    const int32_t W = m_width;
    for (int32_t i = 0; i < m_height; ++i) {
        if (in) {
            // Even rows take the right-hand a columns at the left edge, and odd rows take the
            // left-hand a columns at the right edge.
            if (i % 2 == 0)
                blendToRect(0, i, a, 1, W - a, i, 255);
            else
                blendToRect(W - a, i, a, 1, 0, i, 255);
        } else {
            if (i % 2 == 0)
                blendFromRect(0, i, a, 1, W - a, i, 255);
            else
                blendFromRect(W - a, i, a, 1, 0, i, 255);
        }
    }
}

// The spiral of 8 x 8 blocks, clockwise from the top-left block inward: ring g has side s = 7 - 2g
// and 4s blocks.
void ImageEffector::drawSpiralBlock(int32_t step)
{
    int32_t g = 0;
    int32_t first = 0;
    // The rings hold 28, 20, 12 and 4 blocks, 64 in all, one block per frame. g stops at 3, the
    // innermost ring.
    while (g < 3 && step >= first + 4 * (7 - 2 * g)) {
        first += 4 * (7 - 2 * g);
        ++g;
    }
    int32_t s = 7 - 2 * g;
    int32_t k = step - first;
    int32_t q = k / s;
    int32_t m = k % s;
    int32_t c = 0, r = 0;
    switch (q) {
    // The four cases walk the top, right, bottom and left sides. Example: step 30 lies in ring 1
    // with k = 2, s = 5 and q = 0, giving block column 3, row 1.
    case 0: c = g + m; r = g; break;
    case 1: c = g + s; r = g + m; break;
    case 2: c = g + s - m; r = g + s; break;
    default: c = g; r = g + s - m; break;
    }
    const int32_t W = m_width;
    const int32_t H = m_height;
    // Block edges come from c * W / 8, so the blocks tile the target exactly even when W is not a
    // multiple of 8.
    int32_t x = c * W / 8;
    int32_t y = r * H / 8;
    copyToRect(x, y, (c + 1) * W / 8 - x, (r + 1) * H / 8 - y);
}

// Rows of the incoming (to) or outgoing (from) picture shifted by random offsets within +-r/2.
void ImageEffector::drawJitter(int32_t n, int32_t N, bool in)
{
    const int32_t W = m_width;
    int32_t r;
    int32_t o;
    if (in) {
        // The spread shrinks with the square of the remaining time. Example: W = 640, N = 1000 and
        // n = 500 give r = 160, so offsets run from -80 to 79.
        r = mulDiv(mulDiv(W, N - n, N), N - n, N);
        if (r <= 0)
            return;
        // The work picture is reset to the from picture each frame, and the shifted to rows are
        // blended over it at the eased opacity.
        blendFromRect(0, 0, W, m_height, 0, 0, 255);
        o = easeInOpacity(n, N);
    } else {
        r = mulDiv(n, W, N);
        if (r <= 0)
            return;
        // Going out, the work picture is cleared and the shifted from rows fade linearly.
        clearWork();
        o = 255 - mulDiv(n, 255, N);
    }
    for (int32_t i = 0; i < m_height; ++i) {
        // One generator value per row per frame, so a given seed reproduces the same picture.
        int32_t d = EffectRandom::next() % r - r / 2;
        if (in) {
            if (d < 0)
                blendToRect(0, i, W + d, 1, -d, i, o);
            else
                blendToRect(d, i, W - d, 1, 0, i, o);
        } else {
            if (d < 0)
                blendFromRect(0, i, W + d, 1, -d, i, o);
            else
                blendFromRect(d, i, W - d, 1, 0, i, o);
        }
    }
}

// Rows shifted along a sine wave whose amplitude shrinks (in) or grows (out).
void ImageEffector::drawWave(int32_t n, int32_t N, bool in)
{
    const int32_t W = m_width;
    int32_t amplitude;
    int32_t o;
    if (in) {
        // Example: W = 640, N = 1000 and n = 250 give an amplitude of 480 / 2 = 240.
        amplitude = mulDiv(N - n, W, N) / 2;
        blendFromRect(0, 0, W, m_height, 0, 0, 255);
        o = easeInOpacity(n, N);
    } else {
        amplitude = mulDiv(n, W, N) / 2;
        clearWork();
        o = 255 - mulDiv(n, 255, N);
    }
    // The starting phase grows with n, so the wave travels over time; each row then advances the
    // phase by a fixed step.
    double x = n * 12.566370614 / 2000.0;
    for (int32_t i = 0; i < m_height; ++i) {
        int32_t d = static_cast<int32_t>(std::trunc(amplitude * std::sin(x)));
        x += 0.02617993877916667;
        if (in) {
            if (d < 0)
                blendToRect(0, i, W + d, 1, -d, i, o);
            else
                blendToRect(d, i, W - d, 1, 0, i, o);
        } else {
            if (d < 0)
                blendFromRect(0, i, W + d, 1, -d, i, o);
            else
                blendFromRect(d, i, W - d, 1, 0, i, o);
        }
    }
}

// The rule transition: the mask maps every rule value through a ramp that moves from above 255
// (all from) to below 0 (all to), so the dark parts of the rule change first.
void ImageEffector::drawRuleStep()
{
    if (!m_rule || !m_mask)
        return;
    int32_t s = m_softness;
    // c runs from 0 to s + 255 over the transition, and the ramp spans c - s to c. Example: s =
    // 64, N = 1000 and progress 500 give c = 159 and a ramp from 95 to 159.
    int32_t c = mulDiv(int64_t { s } + 255, m_progress, m_total);
    ruvo::image::mapThroughRamp(m_mask.get(), m_rule.get(), 0, 0, 0, 0, m_width, m_height, 0, 255, c - s, c);
    setDirectDraw();
}

void ImageEffector::paintEffect(Image* canvas)
{
    // Nothing is drawn without a canvas or an active effect.
    if (!canvas || !m_effectActive)
        return;
    const int32_t n = m_progress;
    const int32_t N = m_total;
    const int32_t W = m_width;
    const int32_t H = m_height;
    switch (m_effectId) {
    case 4: case 104:
        // The fade weight is n * 255 / N, so the to picture's share grows from 0 to 255.
        ruvo::image::crossFade(canvas, m_from.get(), m_to.get(), 0, 0, 0, 0, 0, 0, W, H, mulDiv(n, 255, N));
        break;
    case 29: {
        int32_t c = mulDiv(n, W, N);
        // The from picture moves right by c while the to picture follows it in from the left; 30
        // to 32 do the same leftward, down and up.
        ruvo::image::blit(canvas, m_from.get(), c, 0, 0, 0, W, H);
        ruvo::image::blit(canvas, m_to.get(), c - W, 0, 0, 0, W, H);
        break;
    }
    case 30: {
        int32_t c = mulDiv(n, W, N);
        ruvo::image::blit(canvas, m_from.get(), -c, 0, 0, 0, W, H);
        ruvo::image::blit(canvas, m_to.get(), W - c, 0, 0, 0, W, H);
        break;
    }
    case 31: {
        int32_t c = mulDiv(n, H, N);
        ruvo::image::blit(canvas, m_from.get(), 0, c, 0, 0, W, H);
        ruvo::image::blit(canvas, m_to.get(), 0, c - H, 0, 0, W, H);
        break;
    }
    case 32: {
        int32_t c = mulDiv(n, H, N);
        ruvo::image::blit(canvas, m_from.get(), 0, -c, 0, 0, W, H);
        ruvo::image::blit(canvas, m_to.get(), 0, H - c, 0, 0, W, H);
        break;
    }
    case 300:
        if (m_mask)
            ruvo::image::crossFadeMasked(canvas, m_from.get(), m_to.get(), 0, 0, 0, 0, 0, 0, W, H, m_mask.get());
        break;
    default:
        break;
    }
}

bool ImageEffector::paintTarget(Component* component, ruvo::screen2d::Canvas& canvas)
{
    // false lets the component paint itself normally, which is what happens during capture and for
    // any other component.
    if (component != m_target || !m_target || m_capturing)
        return false;
    Image* image = canvas.getImage().get();
    // Direct draw comes before the frozen branch, so those effects show the composited pictures
    // rather than the work picture.
    if (m_directDraw) {
        paintEffect(image);
        return true;
    }
    if (m_frozen) {
        ruvo::image::drawImage(image, m_work.get(), 0, 0);
        return true;
    }
    return false;
}

}
