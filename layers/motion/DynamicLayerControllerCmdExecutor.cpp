/*
 * Decodes and runs the animation script commands on top of the dynamic layer controller. The
 * command table sends each code to a handler that reads its operand block and calls the
 * controller. Define builds an AnimationTaskParams from keyframe operands, using the file-local
 * helpers to limit control points and repeat key sections, and then adds the task. The only state
 * kept between calls is that of a pending wait: the awaited id, the target run count and the skip
 * data, set by waitForAnimation and cleared by endWait. While a wait is set, animation events and
 * the controller's change observer can end it through runCommandWork, and saveState and
 * restoreState carry it across a save.
 */
#include "layers/motion/DynamicLayerControllerCmdExecutor.h"

#include "core/AnimationTask.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "layers/motion/DLCNativeFunctions.h"
#include "layers/motion/DynamicLayerController.h"
#include "scenario/CodePosition.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/Object.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableRef.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tyr {

namespace {

using ruvo::animation::AnimationTaskParams;

// Operand times are milliseconds; task params hold nanoseconds, so 250 ms becomes 250000000.
constexpr int64_t kNsPerMs = 1000000;
// Marks a wait with no skip address; it is also what a skippable wait without operand 2 keeps.
constexpr int32_t kNoAddress = -1;

// The four control-point lists of 0xe0: time 1, value 1, time 2, value 2.
struct ControlLists {
    // Indexed by operand tag minus 10: lists 0 and 2 are times, lists 1 and 3 are values.
    std::vector<double> lists[4];

    void append(int which, double value)
    {
        // Only the two time lists are clamped, so a time of 1.5 is stored as 1.0 while values pass
        // unchanged.
        if (which == 0 || which == 2)
            value = std::clamp(value, 0.0, 1.0);
        // Entries past kMaxControlPoints are dropped silently, each list on its own, so a full
        // list no longer grows while the others still can.
        if (lists[which].size() < DynamicLayerControllerCmdExecutor::kMaxControlPoints)
            lists[which].push_back(value);
    }
    void appendPoint(const double (&point)[4])
    {
        for (int i = 0; i < 4; ++i)
            append(i, point[i]);
    }
    std::vector<ruvo::animation::SplineControl> points() const
    {
        // Only complete quadruples become points: list sizes 3, 3, 2 and 3 give two points, and
        // the third entries of the longer lists are ignored.
        size_t n = std::min({ lists[0].size(), lists[1].size(), lists[2].size(), lists[3].size() });
        std::vector<ruvo::animation::SplineControl> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back({ lists[0][i], lists[1][i], lists[2][i], lists[3][i] });
        return out;
    }
};

// Appends the section [first, last) of the key lists R times (see the repeat operands of 0xe0).
void repeatSection(AnimationTaskParams& params, int32_t firstIndex, int32_t lastIndex, int32_t count)
{
    // A count of zero is the default of define and leaves the lists untouched.
    if (count < 1)
        return;
    int64_t n = static_cast<int64_t>(params.keyValues.size());
    // The section is clamped to the key values: a negative first index starts at 0. A last index
    // below the first gives an empty section. Example: four values, first 1 and last 2 give end 3
    // and the section [1, 3) of two values.
    int64_t first = firstIndex < 0 ? 0 : std::min<int64_t>(firstIndex, n);
    int64_t end = static_cast<int64_t>(lastIndex) + 1;
    int64_t last = end >= first ? std::min(end, n) : first;
    if (first >= last)
        return;
    // Each round appends the section to the key values, and at most that to the times and points.
    const int64_t limit = static_cast<int64_t>(DynamicLayerControllerCmdExecutor::kMaxRepeatedKeyValues);
    // The whole rounds that still fit under the limit. With four values and a section of two that
    // is (65536 - 4) / 2 = 32766; a full list allows none.
    const int64_t rounds = std::max<int64_t>(limit - n, 0) / (last - first);
    if (count > rounds) {
        ruvo::core::log(ruvo::core::LogLevelWarning,
            ruvo::core::translate("An animation's repeat count of %d is cut to %d: an animation holds at most %d key values."),
            count, static_cast<int32_t>(rounds), static_cast<int32_t>(limit));
        count = static_cast<int32_t>(rounds);
    }
    auto& values = params.keyValues;
    auto& times = params.keyTimes;
    auto& controls = params.controls;
    for (int32_t r = 0; r < count; ++r) {
        // Each list is extended only when it covers the section, so a list shorter than the key
        // values is left as it was.
        if (last <= static_cast<int64_t>(values.size()))
            for (int64_t j = first; j < last; ++j)
                values.push_back(values[static_cast<size_t>(j)]);
        if (last <= static_cast<int64_t>(times.size())) {
            for (int64_t j = first; j < last; ++j) {
                // Appended times repeat the section's gaps, not its absolute times. Times 0, 100,
                // 250 and 400 with section [1, 3) append 500 (gap 100) and then 650 (gap 150). The
                // first key's gap is measured from 0.
                int64_t previous = j == 0 ? 0 : times[static_cast<size_t>(j - 1)];
                times.push_back(times.back() + (times[static_cast<size_t>(j)] - previous));
            }
        }
        // Control j - 1 lies before key j, so the section's controls run from first - 1 to last -
        // 2. A section starting at key 0 has no control before it and repeats none.
        if (first >= 1 && last - 1 <= static_cast<int64_t>(controls.size()))
            for (int64_t j = first - 1; j <= last - 2; ++j)
                controls.push_back(controls[static_cast<size_t>(j)]);
    }
}

}

DynamicLayerControllerCmdExecutor::DynamicLayerControllerCmdExecutor(DynamicLayerController& controller,
    std::shared_ptr<ExecSpeed> execSpeed, VyrReader& reader)
    : m_controller(controller)
    , m_execSpeed(std::move(execSpeed))
    , m_reader(reader)
{
    // A wait for a task that goes away or can no longer run (a script handler removed it, deleted
    // its layer, stopped or unchained what would start it) would never end: it ends then, as a wait
    // for a missing task ends at once.
    m_controller.setChangeObserver([this] {
        // The observer can fire from anywhere the controller changes, so the check runs as command
        // work and only while a wait is pending.
        if (m_waiting)
            runCommandWork([this] {
                if (!canStillRun(m_awaitedId))
                    endWait();
            });
    });
}

DynamicLayerControllerCmdExecutor::~DynamicLayerControllerCmdExecutor()
{
    // The observer captures this; it is cleared so the controller keeps no callback into a
    // destroyed executor. The listener is only registered while waiting.
    m_controller.setChangeObserver(nullptr);
    if (m_waiting)
        m_controller.removeAnimationListener(this);
}

const CodeCmdTableRow<DynamicLayerControllerCmdExecutor>* DynamicLayerControllerCmdExecutor::commandTable()
{
    // The row of zeros with a null handler ends the table.
    static const CodeCmdTableRow<DynamicLayerControllerCmdExecutor> rows[] = {
        { Define, 0, &DynamicLayerControllerCmdExecutor::define },
        { Remove, 0, &DynamicLayerControllerCmdExecutor::remove },
        { Restart, 0, &DynamicLayerControllerCmdExecutor::restart },
        { Chain, 0, &DynamicLayerControllerCmdExecutor::chain },
        { Wait, 0, &DynamicLayerControllerCmdExecutor::wait },
        { Stop, 0, &DynamicLayerControllerCmdExecutor::stop },
        { StopToEnd, 0, &DynamicLayerControllerCmdExecutor::stopToEnd },
        { Unchain, 0, &DynamicLayerControllerCmdExecutor::unchain },
        { 0, 0, nullptr },
    };
    return rows;
}

void DynamicLayerControllerCmdExecutor::execute(int code, CodeReader* reader, Decoder* decoder)
{
    CodeCmdExecutorImpl<DynamicLayerControllerCmdExecutor>::execute(code, reader, decoder);
    // A wait that began keeps the command open; it is finished later by endWait.
    if (!m_waiting)
        finishCommand();
}

void DynamicLayerControllerCmdExecutor::define()
{
    DynamicLayerAnimation animation;
    AnimationTaskParams& params = animation.params;
    std::optional<int32_t> id;
    std::optional<int32_t> layerId;
    std::optional<int32_t> property;
    std::optional<double> from;
    std::optional<double> to;
    std::optional<double> by;
    // With the defaults, a repeat count alone repeats every key: the last index plus one still
    // fits in int32.
    int32_t repeatFirst = -1;
    int32_t repeatLast = 0x7ffffffe;
    int32_t repeatCount = 0;
    ControlLists controls;
    auto appendPoints = [&controls](ketvm::ObjectRef list) {
        std::vector<std::array<double, 4>> points;
        appendControlPointArray(list.get(), points);
        for (const auto& p : points) {
            double point[4] = { p[0], p[1], p[2], p[3] };
            controls.appendPoint(point);
        }
    };
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, layerId },
        Operand::onInt(2, [&params](int32_t ms) { params.delay = static_cast<int64_t>(ms) * kNsPerMs; }),
        Operand::onInt(3, [&params](int32_t ms) {
            // A negative duration leaves the params' own duration.
            if (ms >= 0)
                params.duration = static_cast<int64_t>(ms) * kNsPerMs;
        }),
        Operand::onInt(4, [&params](int32_t hold) { params.endMode = hold == 0 ? 1 : 0; }),
        Operand::onInt(5, [&params](int32_t relative) { params.absolute = relative == 0 ? 1 : 0; }),
        Operand::onInt(6, [&params](int32_t kind) {
            // A kind outside Discrete to Spline is ignored and the params keep their kind.
            if (kind >= AnimationTaskParams::Discrete && kind <= AnimationTaskParams::Spline)
                params.kind = kind;
        }),
        { 7, property },
        Operand::list(8, params.keyValues),
        Operand::onInt(9, [&params](int32_t ms) { params.keyTimes.push_back(static_cast<int64_t>(ms) * kNsPerMs); }),
        Operand::onReal(10, 4, [&controls](uint8_t tag, double value) { controls.append(tag - 10, value); }),
        { 14, from },
        { 15, to },
        { 16, by },
        { 17, animation.preload },
        { 18, repeatFirst },
        { 19, repeatLast },
        { 20, repeatCount },
        Operand::onReference(21, [&controls](VariableRef variable) {
            double point[4];
            if (!variable.isNull() && readControlPoint(variable.reference(), point))
                controls.appendPoint(point);
        }),
        Operand::onObject(22, [&params](ketvm::ObjectRef list) { appendDoubleArray(list.get(), params.keyValues); }),
        Operand::onObject(23, [&params](ketvm::ObjectRef list) { appendInt32Array(list.get(), params.keyValues); }),
        Operand::onObject(24, [&params](ketvm::ObjectRef list) { appendMillisecondArray(list.get(), params.keyTimes); }),
        Operand::onObject(25, appendPoints),
    });
    // Control points are used only by the spline kind; for the other kinds the gathered lists are
    // dropped.
    if (params.kind == AnimationTaskParams::Spline)
        params.controls = controls.points();
    // Repetition runs after the spline controls are set, so they are repeated with the keys.
    repeatSection(params, repeatFirst, repeatLast, repeatCount);
    // Without an id, a layer or a property nothing is added, even when other operands were read.
    if (!id || !layerId || !property)
        return;
    animation.layerId = *layerId;
    params.property = *property;

    // Without key values the from, to and by operands describe the curve.
    if (params.keyValues.empty()) {
        // Of the four forms, from-to and from-by give a two-key curve; by alone is a relative
        // step, and to alone a single absolute key with the times cleared. From alone, or no
        // operand at all, falls to the else and defines nothing.
        if (from && to) {
            params.setFromTo(*from, *to);
        } else if (from && by) {
            params.setFromTo(*from, *from + *by);
        } else if (by && !from) {
            params.setBy(*by);
        } else if (to && !from) {
            params.keyValues = { *to };
            params.keyTimes.clear();
            params.absolute = 1;
        } else {
            return;
        }
    }
    // The controller binds the target and may ignore a layer that does not exist or has no target.
    m_controller.addAnimation(*id, std::move(animation));
}

void DynamicLayerControllerCmdExecutor::remove()
{
    // The first id of a range, until its last id comes.
    std::optional<int32_t> first;
    readOperandBlock(*reader(), {
        Operand::onInt(0, [this](int32_t id) { m_controller.removeAnimation(id); }),
        Operand::onBool(1, [this](bool all) {
            if (all)
                m_controller.removeAllAnimations();
        }),
        { 2, first },
        Operand::onInt(3, [this, &first](int32_t last) {
            // A last id without a first id is ignored; the reset makes each range need a first id
            // of its own.
            if (first)
                m_controller.removeAnimationRange(*first, last);
            first.reset();
        }),
        Operand::onInt(4, [this](int32_t layerId) { m_controller.removeLayerAnimations(layerId); }),
    });
}

void DynamicLayerControllerCmdExecutor::restart()
{
    // The first id of a range, until its last id comes.
    std::optional<int32_t> first;
    readOperandBlock(*reader(), {
        Operand::onInt(0, [this](int32_t id) { m_controller.restartAnimation(id); }),
        { 1, first },
        Operand::onInt(2, [this, &first](int32_t last) {
            // As in remove, each range needs its own first id before its last.
            if (first)
                m_controller.restartAnimationRange(*first, last);
            first.reset();
        }),
    });
}

void DynamicLayerControllerCmdExecutor::chain()
{
    std::optional<int32_t> a;
    std::optional<int32_t> b;
    readOperandBlock(*reader(), { { 0, a }, { 1, b } });
    // Chaining needs both ids; one alone does nothing.
    if (a && b)
        m_controller.chainAnimations(*a, *b);
}

void DynamicLayerControllerCmdExecutor::wait()
{
    std::optional<int32_t> id;
    int32_t count = 1;
    int32_t skipAddress = kNoAddress;
    bool skippable = false;
    bool relative = false;
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, count },
        // A skip address makes the wait skippable.
        Operand::onCodeAddress(2, [&](uint32_t address) {
            // The skip address is truncated to int32 and compared with kNoAddress later.
            skipAddress = static_cast<int32_t>(address);
            skippable = true;
        }),
        { 3, skippable },
        Operand::onInt(4, [&relative](int32_t mode) { relative = mode == 1; }),
    });
    // Without an id there is no wait, and execute finishes the command at once.
    if (id)
        waitForAnimation(*id, count, skippable, skipAddress, relative);
}

void DynamicLayerControllerCmdExecutor::stop()
{
    std::optional<int32_t> id;
    bool jumpToEnd = false;
    bool startFollowUps = false;
    readOperandBlock(*reader(), { { 0, id }, { 1, jumpToEnd }, { 2, startFollowUps } });
    if (id)
        m_controller.stopAnimation(*id, jumpToEnd, startFollowUps);
}

void DynamicLayerControllerCmdExecutor::stopToEnd()
{
    bool startFollowUps = false;
    // The first id of a range, until its last id comes.
    std::optional<int32_t> first;
    readOperandBlock(*reader(), {
        { 0, startFollowUps },
        Operand::onInt(1, [this, &startFollowUps](int32_t id) { m_controller.stopAnimation(id, true, startFollowUps); }),
        { 2, first },
        Operand::onInt(3, [this, &startFollowUps, &first](int32_t last) {
            // A reversed range stops nothing.
            if (first && *first <= last) {
                // All ids are gathered before any stop, so the loop over the task map does not
                // depend on what the stops change.
                std::vector<int32_t> ids;
                const auto& tasks = m_controller.animationManager().getTasks();
                // The tasks are ordered by id, so lower_bound finds the first id of the range and
                // the loop ends at the first id past it.
                for (auto it = tasks.lower_bound(*first); it != tasks.end() && it->first <= last; ++it)
                    ids.push_back(it->first);
                for (int32_t id : ids)
                    m_controller.stopAnimation(id, true, startFollowUps);
            }
            first.reset();
        }),
    });
}

void DynamicLayerControllerCmdExecutor::unchain()
{
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    readOperandBlock(*reader(), { Operand::list(0, a), Operand::list(1, b) });
    // The lists are paired by position; entries of the longer list beyond the shorter one are
    // ignored.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        m_controller.unchainAnimations(a[i], b[i]);
}

void DynamicLayerControllerCmdExecutor::waitForAnimation(int32_t id, int32_t count, bool skippable,
    int32_t skipAddress, bool relative)
{
    std::shared_ptr<ruvo::animation::AnimationTask> task = m_controller.findAnimation(id);
    if (!task)
        return;
    // In 64 bits: a relative count added to a large run count must not wrap.
    int64_t target = static_cast<int64_t>(count) + (relative ? task->getRunCount() : 0);
    // A missing task, or one that already has the runs, gives no wait. Example: relative count 2
    // with run count 5 waits for run 7; an absolute count 2 with run count 5 returns here.
    if (task->getRunCount() >= target)
        return;
    // A task that can no longer run (it failed, or only a failed task would start it) is as good as
    // missing: the runs waited for will never come, so there is nothing to wait for.
    if (!canStillRun(id))
        return;
    // Under fast forward a skippable wait never starts: reading jumps to the skip address when
    // there is one.
    if (skippable && m_execSpeed && m_execSpeed->isFastForward()) {
        if (skipAddress != kNoAddress)
            reader()->setPosition(skipAddress);
        return;
    }
    m_waiting = true;
    m_awaitedId = id;
    // The target is capped to fit int32: a relative INT32_MAX added to run count 10 waits for run
    // INT32_MAX.
    m_targetRunCount = static_cast<int32_t>(std::min<int64_t>(target, INT32_MAX));
    m_skippable = skippable;
    m_skipAddress = skipAddress;
    m_controller.addAnimationListener(this);
}

void DynamicLayerControllerCmdExecutor::endWait()
{
    // Both abort and finishNow call this, as do the listener and observer paths; the guard makes a
    // second call do nothing, so finishCommand runs once per wait.
    if (!m_waiting)
        return;
    m_controller.removeAnimationListener(this);
    m_waiting = false;
    finishCommand();
}

void DynamicLayerControllerCmdExecutor::finishNow()
{
    // A non-skippable wait ignores the player's skip.
    if (!m_waiting || !m_skippable)
        return;
    if (m_skipAddress != kNoAddress && reader())
        reader()->setPosition(m_skipAddress);
    endWait();
}

bool DynamicLayerControllerCmdExecutor::canStillRun(int32_t id)
{
    return m_controller.animationManager().canStillRun(id);
}

bool DynamicLayerControllerCmdExecutor::endsWait(const ruvo::animation::AnimationEvent& event)
{
    using ruvo::animation::AnimationEvent;
    // Only the awaited task's run end counts, and only once its run count reaches the target.
    if (event.kind == AnimationEvent::RunEnded)
        return event.taskId == m_awaitedId && event.runCount >= m_targetRunCount;
    // Any task's failure may leave the awaited one unable to run: the runs waited for will never
    // come.
    return event.kind == AnimationEvent::Failed && !canStillRun(m_awaitedId);
}

void DynamicLayerControllerCmdExecutor::onAnimationEvent(const ruvo::animation::AnimationEvent& event)
{
    // The event comes from the animation's run, outside the decoder's call: ending the wait is the
    // command's work, and what it throws fails the command.
    if (m_waiting)
        runCommandWork([this, &event] {
            if (endsWait(event))
                endWait();
        });
}

void DynamicLayerControllerCmdExecutor::onAnimationEventLost(const ruvo::animation::AnimationEvent& event,
    std::exception_ptr error) noexcept
{
    // Through the decoder, which takes whatever the work throws.
    if (!m_waiting || !isRunning())
        return;
    // The wait would never hear of what ends it: it fails as its command, with the reason.
    runCommandWork([this, &event, &error] {
        // Only a lost event that would have ended the wait fails the command; any other lost event
        // is logged and the wait goes on.
        if (endsWait(event))
            std::rethrow_exception(error);
        ruvo::core::log(ruvo::core::LogLevelWarning, u"%s: %d", ruvo::core::translate("An animation's event was lost"),
            event.taskId);
    });
}

void DynamicLayerControllerCmdExecutor::saveState(ruvo::io::OutputStream& stream)
{
    if (!m_waiting)
        throw ruvo::io::IOException("No animation wait is pending.");
    // The field order here must match restoreState. The target is stored as an absolute run count.
    ruvo::io::writeInt32(stream, m_awaitedId);
    ruvo::io::writeInt32(stream, m_targetRunCount);
    stream.writeByte(m_skippable ? 1 : 0);
    writeCodePosition(stream, m_reader, m_skipAddress);
}

void DynamicLayerControllerCmdExecutor::restoreState(ruvo::io::InputStream& stream, int, CodeReader* reader,
    Decoder* decoder, bool)
{
    int32_t id = ruvo::io::readInt32(stream);
    int32_t count = ruvo::io::readInt32(stream);
    uint8_t skippable = ruvo::io::readByte(stream);
    // A skippable byte must be 0 or 1; any other value marks the data as damaged.
    if (skippable > 1)
        ruvo::io::throwIOFormatException("Damaged animation wait.");
    int32_t skipAddress = readCodePosition(stream, m_reader);
    // The command must be begun on the new reader and decoder before the wait uses reader() or
    // finishCommand.
    begin(reader, decoder);
    // The count is already absolute, so the wait is not relative. A task gone since the save, or
    // already at the count, ends the wait at once.
    waitForAnimation(id, count, skippable != 0, skipAddress, false);
    if (!m_waiting)
        finishCommand();
}

}
