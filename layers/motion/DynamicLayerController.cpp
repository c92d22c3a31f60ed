/*
 * Runs layer animations as tasks in an AnimationTaskManager, keyed by id. Each task targets a
 * layer found through the LayerManager. When a preloaded animation drives a resource attribute,
 * the images its key values name are held in m_references until its id is removed or replaced.
 * Mutating calls tell an optional change observer. save writes a tag, the timer base time and one
 * record per task. load rebuilds each task through addAnimation, shifts start times to this run's
 * clock and restores chains only after every task exists.
 */
#include "layers/motion/DynamicLayerController.h"

#include "core/AnimationTask.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "core/TimerTask.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tyr {

namespace {

using ruvo::animation::AnimationTask;
using ruvo::animation::AnimationTaskManager;
using ruvo::animation::AnimationTaskParams;

// First four bytes of a save. load returns false when they differ.
constexpr char kTag[4] = { 'D', 'L', 'C', '3' };
// Save state codes. Any other code, 0 included, restores no run state.
constexpr uint32_t kStateWaiting = 1;
constexpr uint32_t kStateRunning = 2;
// Stopped by a failure of its work (AnimationTask::hasFailed). Saves written before this code
// existed have 0 there, and a reader that knows only 1 and 2 takes it as stopped.
constexpr uint32_t kStateFailed = 3;

// The stop time passed to the task manager, in nanoseconds.
int64_t currentPassTime()
{
    return static_cast<int64_t>(ruvo::core::getTimerPassTimeNs());
}

}

DynamicLayerController::DynamicLayerController(LayerManager& layers, VyrReader& reader)
    : m_layers(layers)
    , m_reader(reader)
{
}

DynamicLayerController::~DynamicLayerController() = default;

// Without the layer or its animation target the call stops here, and any existing task under this
// id stays as it was.
void DynamicLayerController::addAnimation(int32_t id, DynamicLayerAnimation animation)
{
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(animation.layerId);
    ruvo::animation::AnimationTargetElement* target = layer ? layer->getAnimationTarget() : nullptr;
    if (!target)
        return;
    AnimationTaskParams& params = animation.params;
    const LayerAttributeDescriptor* descriptor = layer->getAttributeDescriptor(params.property);
    // Integer attributes are always stepped, whatever kind was asked for.
    if (descriptor && descriptor->integer)
        params.kind = AnimationTaskParams::Discrete;
    params.fillEvenKeyTimes();
    params.target = target;
    m_manager.addTask(id, params);
    // The old references of the id are dropped before the new ones are kept, so replacing an
    // animation does not pile them up.
    dropResourceReferences(id);
    keepResourceReferences(id, animation, descriptor);
    changed();
}

// The observer is optional; nothing happens when none is set.
void DynamicLayerController::changed() const
{
    if (m_changeObserver)
        m_changeObserver();
}

void DynamicLayerController::removeAnimation(int32_t id)
{
    m_manager.removeTask(id);
    dropResourceReferences(id);
    changed();
}

void DynamicLayerController::removeAnimationRange(int32_t first, int32_t last)
{
    if (last < first)
        return;
    // Only the ids that have a task: the range may span the whole int32 space.
    std::vector<int32_t> ids;
    const auto& tasks = m_manager.getTasks();
    for (auto it = tasks.lower_bound(first); it != tasks.end() && it->first <= last; ++it)
        ids.push_back(it->first);
    for (int32_t id : ids)
        removeAnimation(id);
    // Also drops references of ids in the range that no longer have a task.
    std::erase_if(m_references, [&](const ResourceReference& r) { return r.id >= first && r.id <= last; });
}

void DynamicLayerController::removeLayerAnimations(int32_t layerId)
{
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(layerId);
    if (ruvo::animation::AnimationTargetElement* target = layer ? layer->getAnimationTarget() : nullptr)
        removeTargetAnimations(target);
}

void DynamicLayerController::removeTargetAnimations(const ruvo::animation::AnimationTargetElement* target)
{
    // The ids are collected first because removeAnimation erases from the map being walked.
    std::vector<int32_t> ids;
    for (const auto& [id, task] : m_manager.getTasks())
        if (task->getParams().target == target)
            ids.push_back(id);
    for (int32_t id : ids)
        removeAnimation(id);
}

void DynamicLayerController::removeAllAnimations()
{
    m_manager.clear();
    m_references.clear();
    changed();
}

void DynamicLayerController::chainAnimations(int32_t a, int32_t b)
{
    std::shared_ptr<AnimationTask> first = m_manager.getTask(a);
    std::shared_ptr<AnimationTask> next = m_manager.getTask(b);
    // When either id has no task nothing is linked and the observer is not called.
    if (first && next) {
        first->addNextTask(next);
        changed();
    }
}

void DynamicLayerController::unchainAnimations(int32_t a, int32_t b)
{
    // The observer is told even when the two ids were not chained.
    m_manager.unchainTask(a, b);
    changed();
}

// Restarting does not call the change observer.
void DynamicLayerController::restartAnimation(int32_t id)
{
    m_manager.restartTask(id);
}

void DynamicLayerController::restartAnimationRange(int32_t first, int32_t last)
{
    if (last < first)
        return;
    const auto& tasks = m_manager.getTasks();
    for (auto it = tasks.lower_bound(first); it != tasks.end() && it->first <= last; ++it)
        m_manager.restartTask(it->first);
}

void DynamicLayerController::stopAnimation(int32_t id, bool jumpToEnd, bool startFollowUps)
{
    // Stamped with the current pass time, which the manager uses when the task ends early.
    m_manager.stopTask(id, currentPassTime(), jumpToEnd, startFollowUps);
    changed();
}

void DynamicLayerController::addAnimationListener(ruvo::animation::AnimationListener* listener)
{
    m_manager.addListener(listener);
}

void DynamicLayerController::removeAnimationListener(ruvo::animation::AnimationListener* listener)
{
    m_manager.removeListener(listener);
}

std::shared_ptr<AnimationTask> DynamicLayerController::findAnimation(int32_t id) const
{
    return m_manager.getTask(id);
}

size_t DynamicLayerController::countResourceReferences(int32_t id) const
{
    return static_cast<size_t>(
        std::count_if(m_references.begin(), m_references.end(), [id](const ResourceReference& r) { return r.id == id; }));
}

bool DynamicLayerController::hasResourceReferences(int32_t id) const
{
    return countResourceReferences(id) != 0;
}

// The id argument is ignored. The layer's target alone selects which tasks go.
void DynamicLayerController::layerDeleted(int32_t, ManagedLayer& layer)
{
    if (ruvo::animation::AnimationTargetElement* target = layer.getAnimationTarget())
        removeTargetAnimations(target);
}

void DynamicLayerController::dropResourceReferences(int32_t id)
{
    std::erase_if(m_references, [id](const ResourceReference& r) { return r.id == id; });
}

void DynamicLayerController::keepResourceReferences(int32_t id, const DynamicLayerAnimation& animation,
    const LayerAttributeDescriptor* descriptor)
{
    // References are kept only for resource attributes of preloaded animations.
    if (!descriptor || descriptor->resource == 0 || !animation.preload)
        return;
    for (double value : animation.params.keyValues) {
        // Each key value is truncated to a resource index. Values whose lookup gives no image are
        // skipped, and repeated values keep repeated references.
        if (std::shared_ptr<ruvo::image::Image> image = getImageResource(&m_reader, truncateValue(value)))
            m_references.push_back({ id, std::move(image) });
    }
}

const LayerAttributeDescriptor* DynamicLayerController::descriptorOf(
    const ruvo::animation::AnimationTargetElement* target, int32_t property, int32_t& layerId) const
{
    // layerId is set to kNoLayer when the target is null or belongs to no layer.
    LayerManager::FoundId found = target ? m_layers.findLayerIdByAnimationTarget(target) : LayerManager::FoundId {};
    layerId = found.found ? found.id : kNoLayer;
    std::shared_ptr<ManagedLayer> layer = found.found ? m_layers.findLayer(found.id) : nullptr;
    return layer ? layer->getAttributeDescriptor(property) : nullptr;
}

bool DynamicLayerController::reset()
{
    removeAllAnimations();
    return true;
}

void DynamicLayerController::save(ruvo::io::OutputStream& stream)
{
    stream.write(kTag, sizeof kTag);
    ruvo::io::writeUInt64(stream, ruvo::core::getTimerBaseTimeNs());
    const auto& tasks = m_manager.getTasks();
    ruvo::io::writeSize32(stream, tasks.size());
    AnimationTaskManager::TaskState state;
    // The loop has no increment of its own; it relies on getTaskState to move position forward.
    for (auto position = tasks.begin(); position != tasks.end();) {
        m_manager.getTaskState(position, state);
        const AnimationTaskParams& params = state.task->getParams();
        int32_t layerId = kNoLayer;
        const LayerAttributeDescriptor* descriptor = descriptorOf(params.target, params.property, layerId);
        // Resource attribute values are written as resource indices through the reader, not as raw
        // doubles.
        bool byName = descriptor && descriptor->resource != 0;

        ruvo::io::writeInt32(stream, state.id);
        ruvo::io::writeUInt64(stream, static_cast<uint64_t>(params.delay));
        ruvo::io::writeUInt64(stream, static_cast<uint64_t>(params.duration));
        ruvo::io::writeUInt32(stream, static_cast<uint32_t>(params.endMode));
        ruvo::io::writeUInt32(stream, static_cast<uint32_t>(params.absolute));
        ruvo::io::writeUInt32(stream, static_cast<uint32_t>(params.kind));
        ruvo::io::writeInt32(stream, layerId);
        ruvo::io::writeInt32(stream, params.property);
        ruvo::io::writeSize32(stream, params.keyValues.size());
        stream.writeByte(byName ? 1 : 0);
        for (double value : params.keyValues) {
            if (byName)
                writeResourceIndex(stream, m_reader, truncateValue(value));
            else
                ruvo::io::writeDouble(stream, value);
        }
        ruvo::io::writeSize32(stream, params.keyTimes.size());
        for (int64_t time : params.keyTimes)
            ruvo::io::writeUInt64(stream, static_cast<uint64_t>(time));
        ruvo::io::writeSize32(stream, params.controls.size());
        for (const auto& control : params.controls) {
            ruvo::io::writeDouble(stream, control.x1);
            ruvo::io::writeDouble(stream, control.y1);
            ruvo::io::writeDouble(stream, control.x2);
            ruvo::io::writeDouble(stream, control.y2);
        }
        ruvo::io::writeUInt32(stream, static_cast<uint32_t>(state.runCount));
        // Waiting outranks running, which outranks failed. A task in none of these states is
        // written as 0.
        ruvo::io::writeUInt32(stream,
            state.waiting ? kStateWaiting : state.running ? kStateRunning : state.failed ? kStateFailed : 0);
        ruvo::io::writeUInt64(stream, static_cast<uint64_t>(state.startTime));
        ruvo::io::writeDouble(stream, state.startValue);
        ruvo::io::writeSize32(stream, state.nextIds.size());
        for (int32_t next : state.nextIds)
            ruvo::io::writeInt32(stream, next);
        // Written from the references actually held, so a preloaded animation whose images were
        // all missing loads back with preload false.
        stream.writeByte(hasResourceReferences(state.id) ? 1 : 0);
    }
}

bool DynamicLayerController::load(ruvo::io::InputStream& stream)
{
    // Runs before the tag check, so a wrong tag returns false with every animation already gone.
    removeAllAnimations();
    char tag[4];
    ruvo::io::readFully(stream, tag, sizeof tag);
    if (std::memcmp(tag, kTag, sizeof tag) != 0)
        return false;
    uint64_t saveTime = ruvo::io::readUInt64(stream);
    uint32_t count = ruvo::io::readUInt32(stream);
    // Wrapping: the clock of the saving run may have been ahead of this one's.
    uint64_t shift = ruvo::core::getTimerBaseTimeNs() - saveTime;
    // Links are held until the loop ends, because chainAnimations needs both tasks to exist.
    std::vector<std::pair<int32_t, int32_t>> chains;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = ruvo::io::readInt32(stream);
        DynamicLayerAnimation animation;
        AnimationTaskParams& params = animation.params;
        params.delay = static_cast<int64_t>(ruvo::io::readUInt64(stream));
        params.duration = static_cast<int64_t>(ruvo::io::readUInt64(stream));
        params.endMode = static_cast<int>(ruvo::io::readUInt32(stream));
        params.absolute = static_cast<int>(ruvo::io::readUInt32(stream));
        params.kind = static_cast<int>(ruvo::io::readUInt32(stream));
        animation.layerId = ruvo::io::readInt32(stream);
        params.property = ruvo::io::readInt32(stream);
        uint32_t valueCount = ruvo::io::readUInt32(stream);
        // Only a byte of exactly 1 selects resource indices.
        bool byName = ruvo::io::readByte(stream) == 1;
        // No reservation from the counts: a damaged count ends with the stream, not with memory.
        for (uint32_t k = 0; k < valueCount; ++k)
            params.keyValues.push_back(byName ? readResourceIndex(stream, m_reader) : ruvo::io::readDouble(stream));
        uint32_t timeCount = ruvo::io::readUInt32(stream);
        for (uint32_t k = 0; k < timeCount; ++k)
            params.keyTimes.push_back(static_cast<int64_t>(ruvo::io::readUInt64(stream)));
        uint32_t controlCount = ruvo::io::readUInt32(stream);
        for (uint32_t k = 0; k < controlCount; ++k) {
            ruvo::animation::SplineControl control;
            control.x1 = ruvo::io::readDouble(stream);
            control.y1 = ruvo::io::readDouble(stream);
            control.x2 = ruvo::io::readDouble(stream);
            control.y2 = ruvo::io::readDouble(stream);
            params.controls.push_back(control);
        }
        uint32_t runCount = ruvo::io::readUInt32(stream);
        uint32_t stateCode = ruvo::io::readUInt32(stream);
        uint64_t startTime = ruvo::io::readUInt64(stream);
        double startValue = ruvo::io::readDouble(stream);
        uint32_t nextCount = ruvo::io::readUInt32(stream);
        for (uint32_t k = 0; k < nextCount; ++k)
            chains.emplace_back(id, ruvo::io::readInt32(stream));
        animation.preload = ruvo::io::readBool(stream);

        // addAnimation rebuilds the target, the resource references and the change notice, just as
        // for a new animation.
        addAnimation(id, std::move(animation));
        std::shared_ptr<AnimationTask> task = m_manager.getTask(id);
        // When the layer is missing the task is not created, and its run count, state and start
        // time are read but dropped.
        if (!task)
            continue;
        task->setRunCount(static_cast<int>(runCount));
        if (stateCode == kStateWaiting || stateCode == kStateRunning)
            m_manager.restoreTaskState(id, stateCode == kStateWaiting, stateCode == kStateRunning,
                static_cast<int64_t>(startTime + shift), startValue);
        else if (stateCode == kStateFailed)
            task->setFailed();
    }
    // Links whose tasks were not recreated are skipped by chainAnimations.
    for (const auto& [id, next] : chains)
        chainAnimations(id, next);
    return true;
}

}
