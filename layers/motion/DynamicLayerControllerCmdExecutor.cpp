#include "layers/motion/DynamicLayerControllerCmdExecutor.h"

#include "core/AnimationTask.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/motion/DLCNativeFunctions.h"
#include "layers/motion/DynamicLayerController.h"
#include "scenario/CodePosition.h"
#include "scenario/CodeReader.h"
#include "scenario/ExecSpeed.h"
#include "scenario/VariableRef.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tyr {

namespace {

using ruvo::animation::AnimationTaskParams;

constexpr uint8_t kEndOfOperands = 0xFF;
constexpr int64_t kNsPerMs = 1000000;
constexpr int32_t kNoAddress = -1;

// The four control-point lists of 0xe0: time 1, value 1, time 2, value 2.
struct ControlLists {
    std::vector<double> lists[4];

    void append(int which, double value)
    {
        if (which == 0 || which == 2)
            value = std::clamp(value, 0.0, 1.0);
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
    if (count < 1)
        return;
    int64_t n = static_cast<int64_t>(params.keyValues.size());
    int64_t first = firstIndex < 0 ? 0 : std::min<int64_t>(firstIndex, n);
    int64_t end = static_cast<int64_t>(lastIndex) + 1;
    int64_t last = end >= first ? std::min(end, n) : first;
    if (first >= last)
        return;
    auto& values = params.keyValues;
    auto& times = params.keyTimes;
    auto& controls = params.controls;
    for (int32_t r = 0; r < count; ++r) {
        if (last <= static_cast<int64_t>(values.size()))
            for (int64_t j = first; j < last; ++j)
                values.push_back(values[static_cast<size_t>(j)]);
        if (last <= static_cast<int64_t>(times.size())) {
            for (int64_t j = first; j < last; ++j) {
                int64_t previous = j == 0 ? 0 : times[static_cast<size_t>(j - 1)];
                times.push_back(times.back() + (times[static_cast<size_t>(j)] - previous));
            }
        }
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
    // A wait for a task that goes away (a script handler removed it or deleted its layer) would
    // never end: it ends with the task, as a wait for a missing task ends at once.
    m_controller.setRemovalObserver([this] {
        if (m_waiting && !m_controller.findAnimation(m_awaitedId))
            endWait();
    });
}

DynamicLayerControllerCmdExecutor::~DynamicLayerControllerCmdExecutor()
{
    m_controller.setRemovalObserver(nullptr);
    if (m_waiting)
        m_controller.removeAnimationListener(this);
}

const CodeCmdTableRow<DynamicLayerControllerCmdExecutor>* DynamicLayerControllerCmdExecutor::commandTable()
{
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
    if (!m_waiting)
        finishCommand();
}

void DynamicLayerControllerCmdExecutor::define()
{
    CodeReader& r = *reader();
    DynamicLayerAnimation animation;
    AnimationTaskParams& params = animation.params;
    std::optional<int32_t> id;
    std::optional<int32_t> layerId;
    std::optional<int32_t> property;
    std::optional<double> from;
    std::optional<double> to;
    std::optional<double> by;
    int32_t repeatFirst = -1;
    int32_t repeatLast = 0x7ffffffe;
    int32_t repeatCount = 0;
    ControlLists controls;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0: id = r.readInt(); break;
        case 1: layerId = r.readInt(); break;
        case 2: params.delay = static_cast<int64_t>(r.readInt()) * kNsPerMs; break;
        case 3: {
            int32_t duration = r.readInt();
            if (duration >= 0)
                params.duration = static_cast<int64_t>(duration) * kNsPerMs;
            break;
        }
        case 4: params.endMode = r.readInt() == 0 ? 1 : 0; break;
        case 5: params.absolute = r.readInt() == 0 ? 1 : 0; break;
        case 6: {
            int32_t kind = r.readInt();
            if (kind >= AnimationTaskParams::Discrete && kind <= AnimationTaskParams::Spline)
                params.kind = kind;
            break;
        }
        case 7: property = r.readInt(); break;
        case 8: params.keyValues.push_back(r.readReal()); break;
        case 9: params.keyTimes.push_back(static_cast<int64_t>(r.readInt()) * kNsPerMs); break;
        case 10:
        case 11:
        case 12:
        case 13: controls.append(tag - 10, r.readReal()); break;
        case 14: from = r.readReal(); break;
        case 15: to = r.readReal(); break;
        case 16: by = r.readReal(); break;
        case 17: animation.preload = r.readBool(); break;
        case 18: repeatFirst = r.readInt(); break;
        case 19: repeatLast = r.readInt(); break;
        case 20: repeatCount = r.readInt(); break;
        case 21: {
            VariableRef variable = r.readReference();
            double point[4];
            if (!variable.isNull() && readControlPoint(variable.reference(), point))
                controls.appendPoint(point);
            break;
        }
        case 22: appendDoubleArray(r.readObject().get(), params.keyValues); break;
        case 23: appendInt32Array(r.readObject().get(), params.keyValues); break;
        case 24: appendMillisecondArray(r.readObject().get(), params.keyTimes); break;
        case 25: {
            std::vector<std::array<double, 4>> points;
            appendControlPointArray(r.readObject().get(), points);
            for (const auto& p : points) {
                double point[4] = { p[0], p[1], p[2], p[3] };
                controls.appendPoint(point);
            }
            break;
        }
        default: r.evaluate(); break;
        }
    }
    if (params.kind == AnimationTaskParams::Spline)
        params.controls = controls.points();
    repeatSection(params, repeatFirst, repeatLast, repeatCount);
    if (!id || !layerId || !property)
        return;
    animation.layerId = *layerId;
    params.property = *property;

    // Without key values the from, to and by operands describe the curve.
    if (params.keyValues.empty()) {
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
    m_controller.addAnimation(*id, std::move(animation));
}

void DynamicLayerControllerCmdExecutor::remove()
{
    CodeReader& r = *reader();
    // The first id of a range, until its last id comes.
    bool hasFirst = false;
    int32_t first = 0;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            m_controller.removeAnimation(r.readInt());
        } else if (tag == 1) {
            if (r.readBool())
                m_controller.removeAllAnimations();
        } else if (tag == 2) {
            first = r.readInt();
            hasFirst = true;
        } else if (tag == 3) {
            int32_t last = r.readInt();
            if (hasFirst)
                m_controller.removeAnimationRange(first, last);
            hasFirst = false;
        } else if (tag == 4) {
            m_controller.removeLayerAnimations(r.readInt());
        } else {
            r.evaluate();
        }
    }
}

void DynamicLayerControllerCmdExecutor::restart()
{
    CodeReader& r = *reader();
    // The first id of a range, until its last id comes.
    bool hasFirst = false;
    int32_t first = 0;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            m_controller.restartAnimation(r.readInt());
        } else if (tag == 1) {
            first = r.readInt();
            hasFirst = true;
        } else if (tag == 2) {
            int32_t last = r.readInt();
            if (hasFirst)
                m_controller.restartAnimationRange(first, last);
            hasFirst = false;
        } else {
            r.evaluate();
        }
    }
}

void DynamicLayerControllerCmdExecutor::chain()
{
    CodeReader& r = *reader();
    std::optional<int32_t> a;
    std::optional<int32_t> b;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            a = r.readInt();
        else if (tag == 1)
            b = r.readInt();
        else
            r.evaluate();
    }
    if (a && b)
        m_controller.chainAnimations(*a, *b);
}

void DynamicLayerControllerCmdExecutor::wait()
{
    CodeReader& r = *reader();
    std::optional<int32_t> id;
    int32_t count = 1;
    int32_t skipAddress = kNoAddress;
    bool skippable = false;
    bool relative = false;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0: id = r.readInt(); break;
        case 1: count = r.readInt(); break;
        case 2:
            skipAddress = static_cast<int32_t>(r.readCodeAddress());
            skippable = true;
            break;
        case 3: skippable = r.readBool(); break;
        case 4: relative = r.readInt() == 1; break;
        default: r.evaluate(); break;
        }
    }
    if (id)
        waitForAnimation(*id, count, skippable, skipAddress, relative);
}

void DynamicLayerControllerCmdExecutor::stop()
{
    CodeReader& r = *reader();
    std::optional<int32_t> id;
    bool jumpToEnd = false;
    bool startFollowUps = false;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            id = r.readInt();
        else if (tag == 1)
            jumpToEnd = r.readBool();
        else if (tag == 2)
            startFollowUps = r.readBool();
        else
            r.evaluate();
    }
    if (id)
        m_controller.stopAnimation(*id, jumpToEnd, startFollowUps);
}

void DynamicLayerControllerCmdExecutor::stopToEnd()
{
    CodeReader& r = *reader();
    bool startFollowUps = false;
    // The first id of a range, until its last id comes.
    bool hasFirst = false;
    int32_t first = 0;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            startFollowUps = r.readBool();
        } else if (tag == 1) {
            m_controller.stopAnimation(r.readInt(), true, startFollowUps);
        } else if (tag == 2) {
            first = r.readInt();
            hasFirst = true;
        } else if (tag == 3) {
            int32_t last = r.readInt();
            if (hasFirst && first <= last) {
                std::vector<int32_t> ids;
                const auto& tasks = m_controller.animationManager().getTasks();
                for (auto it = tasks.lower_bound(first); it != tasks.end() && it->first <= last; ++it)
                    ids.push_back(it->first);
                for (int32_t id : ids)
                    m_controller.stopAnimation(id, true, startFollowUps);
            }
            hasFirst = false;
        } else {
            r.evaluate();
        }
    }
}

void DynamicLayerControllerCmdExecutor::unchain()
{
    CodeReader& r = *reader();
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            a.push_back(r.readInt());
        else if (tag == 1)
            b.push_back(r.readInt());
        else
            r.evaluate();
    }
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
    if (task->getRunCount() >= target)
        return;
    if (skippable && m_execSpeed && m_execSpeed->isFastForward()) {
        if (skipAddress != kNoAddress)
            reader()->setPosition(skipAddress);
        return;
    }
    m_waiting = true;
    m_awaitedId = id;
    m_targetRunCount = static_cast<int32_t>(std::min<int64_t>(target, INT32_MAX));
    m_skippable = skippable;
    m_skipAddress = skipAddress;
    m_controller.addAnimationListener(this);
}

void DynamicLayerControllerCmdExecutor::endWait()
{
    if (!m_waiting)
        return;
    m_controller.removeAnimationListener(this);
    m_waiting = false;
    finishCommand();
}

void DynamicLayerControllerCmdExecutor::finishNow()
{
    if (!m_waiting || !m_skippable)
        return;
    if (m_skipAddress != kNoAddress && reader())
        reader()->setPosition(m_skipAddress);
    endWait();
}

void DynamicLayerControllerCmdExecutor::onAnimationEvent(const ruvo::animation::AnimationEvent& event)
{
    if (m_waiting && event.kind == 0 && event.taskId == m_awaitedId && event.runCount >= m_targetRunCount)
        endWait();
}

void DynamicLayerControllerCmdExecutor::saveState(ruvo::io::OutputStream& stream)
{
    if (!m_waiting)
        throw ruvo::io::IOException("No animation wait is pending.");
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
    if (skippable > 1)
        ruvo::io::throwIOFormatException("Damaged animation wait.");
    int32_t skipAddress = readCodePosition(stream, m_reader);
    begin(reader, decoder);
    waitForAnimation(id, count, skippable != 0, skipAddress, false);
    if (!m_waiting)
        finishCommand();
}

}
