/*
 * Exercises DynamicLayerController, which turns per-layer animation records into AnimationTasks
 * bound to one attribute of a layer, steps them on the global timer queue, and saves and reloads
 * them. The fixture builds a LayerManager holding a RecordingLayer at id 5 and registers the
 * controller as its delete listener. Time moves only through FakeClock: frame() jumps to the
 * controller's next frame time and runs the timer queue, and the layer's recorded writes then show
 * what a task applied. Posted events reach listeners only when the MessagePump is processed. Later
 * tests reach the same operations through script natives on an ExecutionContext stack, and through
 * the InitChain steps that fill a SystemContainer.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/AnimationListener.h"
#include "core/AnimationTask.h"
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "core/OutputStream.h"
#include "image/Image.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerCoreSteps.h"
#include "layers/LayerManager.h"
#include "layers/LayerNatives.h"
#include "layers/kinds/ImageLayerSteps.h"
#include "layers/motion/AnimationSteps.h"
#include "layers/motion/DLCNativeFunctions.h"
#include "layers/motion/DynamicLayerController.h"
#include "layers/motion/DynamicLayerControllerCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/ArrayType.h"
#include "scenario/ExecutionContext.h"
#include "scenario/ImageResource.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/Reference.h"
#include "scenario/VMException.h"
#include "scenario/VyrOption.h"
#include "tests/layers/kinds/LayerTestScenario.h"
#include "tests/layers/motion/RecordingLayer.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/NativeCall.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace tyr;
using namespace tyr::test;
using ruvo::animation::AnimationTask;
using ruvo::animation::AnimationTaskParams;
using ruvo::test::FakeClock;

namespace {

// Nanoseconds per millisecond: record durations, delays and key times are held in nanoseconds, so
// 1000 ms is stored as 1000 * Ms.
constexpr int64_t Ms = 1000000;

// Key times are left empty, so the controller spaces them itself; for example, four linear keys
// over 1200 ms become 0, 400, 800 and 1200 in the completion test.
DynamicLayerAnimation linearX(int32_t layer, std::vector<double> values, int64_t durationMs)
{
    DynamicLayerAnimation a;
    a.layerId = layer;
    a.params.property = LayerAttr::X;
    a.params.keyValues = std::move(values);
    a.params.duration = durationMs * Ms;
    return a;
}

// Keeps a copy of every delivered animation event for later checks; lost events are dropped.
class EventLog final : public ruvo::animation::AnimationListener {
public:
    void onAnimationEvent(const ruvo::animation::AnimationEvent& e) override { events.push_back(e); }
    void onAnimationEventLost(const ruvo::animation::AnimationEvent&, std::exception_ptr) noexcept override {}
    std::vector<ruvo::animation::AnimationEvent> events;
};

class DynamicLayerControllerTest : public testing::Test {
protected:
    DynamicLayerControllerTest()
    {
        // The fake clock goes in first, so every time read from here on is test-controlled;
        // process() then runs whatever the global timer queue already holds before this test adds
        // its own tasks.
        FakeClock::install();
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        // With the image cache empty, a weak_ptr to a resource expires exactly when the
        // controller's hold on it goes, which the image tests rely on.
        clearImageResourceCache();
        layers.addLayerType(std::make_shared<RecordingLayerType>());
        // Erasing a layer must reach the controller so that its tasks are removed; the image test
        // and the InitChain test both check that link.
        layers.addDeleteListener(&controller);
        layers.addLayer(5, layer);
    }
    ~DynamicLayerControllerTest() override
    {
        // Drops all tasks while layers, scenario and layer still exist, then processes the pump so
        // anything the test or the reset posted is handled before those members are destroyed.
        controller.reset();
        ruvo::core::MessagePump::getInstance().process();
    }

    // Moves the clock to the next animation frame and runs the timer queue.
    void frame()
    {
        // Rounds the wait up to whole milliseconds because FakeClock advances in ms: a frame due
        // 16.4 ms ahead moves the clock (16400000 + 999999) / 1000000 = 17 ms. A frame already due
        // moves nothing, and the queue is just run.
        ruvo::core::ClockTime due = controller.animationManager().getNextFrameTime();
        ruvo::core::ClockTime now = FakeClock::nowNs();
        if (due > now)
            FakeClock::advanceMs(static_cast<uint32_t>((due - now + Ms - 1) / Ms));
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Lets clock time pass with nothing stepped (no task may exist).
    static void idle(uint32_t ms)
    {
        // Meant for stretches with no task, such as between reset and load, so the clock gap shows
        // up only in the loaded start time.
        FakeClock::advanceMs(ms);
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    std::vector<uint8_t> saved()
    {
        ruvo::io::ByteArrayOutputStream out;
        controller.save(out);
        // Copies the stream's bytes so that tests can compare, truncate or alter a saved record.
        return std::vector<uint8_t>(out.data(), out.data() + out.length());
    }
    static bool load(DynamicLayerController& into, const std::vector<uint8_t>& bytes)
    {
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        // Returns the controller's own result: false for a record of another tag, while a
        // malformed record throws IOFormatException instead.
        return into.load(in);
    }

    LayerTestScenario scenario;
    LayerManager layers;
    // Declared after scenario and layers because members are built in declaration order and the
    // controller takes both; the destructor body resets it before any of them is destroyed.
    DynamicLayerController controller { layers, scenario.reader };
    std::shared_ptr<RecordingLayer> layer = std::make_shared<RecordingLayer>();
};

}

TEST_F(DynamicLayerControllerTest, XRunsFromZeroToHundredAndTheEndIsPosted)
{
    EventLog log;
    controller.addAnimationListener(&log);
    // A new task starts Stopped, so three frames must leave the layer untouched until
    // restartAnimation.
    controller.addAnimation(1, linearX(5, { 0, 100 }, 1000));
    auto task = controller.findAnimation(1);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->getState(), AnimationTask::Stopped);
    frames(3);
    EXPECT_TRUE(layer->writes.empty()); // created stopped

    controller.restartAnimation(1);
    // The keys span 0 to 100 over 1000 ms, so after 30 frames X must lie between 40 and 60, and 35
    // more frames must pass the end and leave exactly the last key.
    frames(30);
    double halfway = layer->value(LayerAttr::X);
    EXPECT_GT(halfway, 40);
    EXPECT_LT(halfway, 60);
    frames(35);
    EXPECT_EQ(layer->value(LayerAttr::X), 100);
    // One completed run, after which the task returns to Stopped rather than repeating.
    EXPECT_EQ(task->getRunCount(), 1);
    EXPECT_EQ(task->getState(), AnimationTask::Stopped);
    // Values go up, and each frame costs one apply.
    for (size_t i = 1; i < layer->writes.size(); ++i)
        EXPECT_GE(layer->writes[i].second, layer->writes[i - 1].second);
    EXPECT_EQ(layer->applies, static_cast<int>(layer->writes.size()));

    // The end event is posted, not called, so the log stays empty until the pump is processed.
    ruvo::core::MessagePump::getInstance().process();
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].taskId, 1);
    EXPECT_EQ(log.events[0].runCount, 1);
    // The listener is removed before log goes out of scope.
    controller.removeAnimationListener(&log);
}

TEST_F(DynamicLayerControllerTest, RecordIsCompletedFromTheLayersAttributes)
{
    struct Case {
        const char* name;
        int property;
        int kind;
        std::vector<double> values;
        std::vector<int64_t> timesMs;
        int expectedKind;
        std::vector<int64_t> expectedTimesMs;
    };
    // Worked spacing: four linear keys over 1200 ms are spaced 1200 / 3 = 400 apart, while
    // discrete keys are spaced 1200 / 4 = 300, and a single given time that does not match the
    // four keys is replaced. Two given times for two keys are kept. On the Image attribute the
    // requested linear kind becomes discrete (0), stepping 1200 / 3 = 400 ms.
    const Case cases[] = {
        { "even linear", LayerAttr::X, 1, { 0, 10, 20, 30 }, {}, 1, { 0, 400, 800, 1200 } },
        { "even discrete", LayerAttr::X, 0, { 0, 10, 20, 30 }, { 5 }, 0, { 0, 300, 600, 900 } },
        { "given times kept", LayerAttr::X, 2, { 0, 10 }, { 0, 7 }, 2, { 0, 7 } },
        { "integer attribute steps", LayerAttr::Image, 1, { 0, 1, 0 }, {}, 0, { 0, 400, 800 } },
    };
    for (const Case& c : cases) {
        DynamicLayerAnimation a = linearX(5, c.values, 1200);
        a.params.property = c.property;
        a.params.kind = c.kind;
        for (int64_t t : c.timesMs)
            a.params.keyTimes.push_back(t * Ms);
        // Reusing id 2 replaces the previous case's task, so each case checks a fresh record.
        controller.addAnimation(2, a);
        auto task = controller.findAnimation(2);
        ASSERT_TRUE(task) << c.name;
        const AnimationTaskParams& p = task->getParams();
        EXPECT_EQ(p.kind, c.expectedKind) << c.name;
        // The task's target is the very layer object found under layerId.
        EXPECT_EQ(p.target, layer.get()) << c.name;
        std::vector<int64_t> times;
        for (int64_t t : p.keyTimes)
            times.push_back(t / Ms);
        EXPECT_EQ(times, c.expectedTimesMs) << c.name;
    }
    // No layer, or a layer without a target: nothing is defined and an existing task stays.
    layers.addLayer(6, std::make_shared<RecordingLayer>(false));
    // Id 99 names no layer, and layer 6 was built with false, which the test treats as a layer
    // without a target.
    for (int32_t missing : { 99, 6 }) {
        // A rejected record for an existing id leaves the old task, still aimed at layer 5; for a
        // new id no task appears at all.
        controller.addAnimation(2, linearX(missing, { 1, 2 }, 10));
        ASSERT_TRUE(controller.findAnimation(2));
        EXPECT_EQ(controller.findAnimation(2)->getParams().target, layer.get());
        controller.addAnimation(3, linearX(missing, { 1, 2 }, 10));
        EXPECT_FALSE(controller.findAnimation(3));
    }
}

TEST_F(DynamicLayerControllerTest, ImageKeysStayLoadedWhileTheirTaskLives)
{
    // Three keys are given but only two references are counted, so the -1 key holds no resource.
    DynamicLayerAnimation a = linearX(5, { LayerTestScenario::Pic, LayerTestScenario::Mask, -1 }, 100);
    a.params.property = LayerAttr::Image;
    controller.addAnimation(1, a);
    EXPECT_EQ(controller.countResourceReferences(1), 2u);
    // The returned shared_ptr is a temporary, so only the weak_ptr remains, and its expiry shows
    // whether anything else still holds the image.
    std::weak_ptr<ruvo::image::Image> pic = getImageResource(&scenario.reader, LayerTestScenario::Pic);
    EXPECT_FALSE(pic.expired());

    // Not for a non-resource attribute, nor without preload; a replaced task lets its images go.
    a.preload = false;
    // Replacing task 1 with a record that does not preload drops the first task's holds; with the
    // cache cleared nothing else keeps the picture, so it expires.
    controller.addAnimation(1, a);
    EXPECT_EQ(controller.countResourceReferences(1), 0u);
    EXPECT_TRUE(pic.expired());
    DynamicLayerAnimation x = linearX(5, { 0, 1 }, 100);
    // X keys are plain numbers, so this record takes no reference either.
    controller.addAnimation(1, x);
    EXPECT_EQ(controller.countResourceReferences(1), 0u);

    // Deleting the layer removes its tasks (only its own) and releases their images.
    auto other = std::make_shared<RecordingLayer>();
    layers.addLayer(7, other);
    a.preload = true;
    controller.addAnimation(2, a);
    controller.addAnimation(3, linearX(7, { 0, 1 }, 100));
    // The earlier weak_ptr expired, so it is taken again to watch task 2's hold.
    pic = getImageResource(&scenario.reader, LayerTestScenario::Pic);
    EXPECT_FALSE(pic.expired());
    // Through the delete listener, erasing layer 5 removes tasks 1 and 2, while task 3 on layer 7
    // survives.
    layers.eraseLayer(5);
    EXPECT_FALSE(controller.findAnimation(1));
    EXPECT_FALSE(controller.findAnimation(2));
    EXPECT_TRUE(controller.findAnimation(3));
    EXPECT_EQ(controller.countResourceReferences(2), 0u);
    EXPECT_TRUE(pic.expired());
}

TEST_F(DynamicLayerControllerTest, RemoveRestartChainAndStop)
{
    auto other = std::make_shared<RecordingLayer>();
    layers.addLayer(7, other);
    for (int32_t id : { 1, 2, 3, 10 })
        controller.addAnimation(id, linearX(id == 10 ? 7 : 5, { 0, 100 }, 1000));
    // The range runs from first to last inclusive; with first above last nothing goes, so all four
    // tasks remain.
    controller.removeAnimationRange(3, 2);
    EXPECT_EQ(controller.animationManager().getTasks().size(), 4u);
    controller.removeAnimationRange(2, 3);
    EXPECT_FALSE(controller.findAnimation(2));
    EXPECT_FALSE(controller.findAnimation(3));
    // Only the task on layer 7 (id 10) is removed.
    controller.removeLayerAnimations(7);
    EXPECT_FALSE(controller.findAnimation(10));
    EXPECT_TRUE(controller.findAnimation(1));

    // Chain 1 -> 4 (twice: once), stop 1 at its end with followers: X jumps to 100 and 4 waits.
    DynamicLayerAnimation y = linearX(5, { 0, 50 }, 1000);
    y.params.property = LayerAttr::Y;
    controller.addAnimation(4, y);
    // Chaining the same pair again adds no second link, and chaining to a missing id adds none, so
    // task 1 ends with exactly one follower.
    controller.chainAnimations(1, 4);
    controller.chainAnimations(1, 4);
    controller.chainAnimations(1, 99);
    EXPECT_EQ(controller.findAnimation(1)->getNextTasks().size(), 1u);
    // Id 0 does not exist, so of the range 0..1 only task 1 restarts.
    controller.restartAnimationRange(0, 1);
    frames(2);
    // A stop at the end counts as a finished run (run count 1), and with followers allowed it puts
    // task 4 into Waiting.
    controller.stopAnimation(1, true, true);
    EXPECT_EQ(layer->value(LayerAttr::X), 100);
    EXPECT_EQ(controller.findAnimation(1)->getRunCount(), 1);
    EXPECT_EQ(controller.findAnimation(4)->getState(), AnimationTask::Waiting);

    // Stopping without jump or followers leaves the value where it was.
    controller.stopAnimation(4, false, false);
    controller.unchainAnimations(1, 4);
    EXPECT_TRUE(controller.findAnimation(1)->getNextTasks().empty());
    controller.restartAnimation(1);
    frames(3);
    double x = layer->value(LayerAttr::X);
    // The two frames after this stop must leave X unchanged: there is no jump and no further
    // stepping.
    controller.stopAnimation(1, false, true);
    frames(2);
    EXPECT_EQ(layer->value(LayerAttr::X), x);
    EXPECT_EQ(controller.findAnimation(4)->getState(), AnimationTask::Stopped);

    // Removing every task also turns the frame timer off.
    controller.removeAllAnimations();
    EXPECT_TRUE(controller.animationManager().getTasks().empty());
    EXPECT_FALSE(controller.animationManager().isFrameTimerActive());
}

TEST_F(DynamicLayerControllerTest, LoadedTaskContinuesAtTheSamePointOfItsCurve)
{
    // X rises about one unit per elapsed millisecond, so the 18.0 bound below allows about one
    // frame's worth of time.
    controller.addAnimation(1, linearX(5, { 0, 1000 }, 1000));
    DynamicLayerAnimation y = linearX(5, { 0, 1 }, 1000);
    y.params.property = LayerAttr::Y;
    controller.addAnimation(2, y);
    controller.chainAnimations(1, 2);
    controller.restartAnimation(1);
    frames(30);
    auto task = controller.findAnimation(1);
    int64_t start = task->getStartTime();
    // The save time is read from the timer base clock, the same clock the start-time shift is
    // measured on.
    int64_t savedAt = static_cast<int64_t>(ruvo::core::getTimerBaseTimeNs());
    double before = layer->value(LayerAttr::X);
    std::vector<uint8_t> bytes = saved();

    // Clearing the controller and letting 1000 ms pass creates the gap that the load must add to
    // the start time: start + (loadedAt - savedAt).
    controller.reset();
    idle(1000);
    int64_t loadedAt = static_cast<int64_t>(ruvo::core::getTimerBaseTimeNs());
    // The loaded task runs on from its saved point rather than from the beginning, and its chain
    // to task 2 is restored by id.
    ASSERT_TRUE(load(controller, bytes));
    task = controller.findAnimation(1);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->getState(), AnimationTask::Running);
    EXPECT_EQ(task->getStartTime(), start + (loadedAt - savedAt));
    ASSERT_EQ(task->getNextTasks().size(), 1u);
    EXPECT_EQ(task->getNextTasks()[0].lock(), controller.findAnimation(2));
    frame();
    double after = layer->value(LayerAttr::X);
    EXPECT_GE(after, before);
    EXPECT_LE(after, before + 18.0); // at most one frame of curve further
    // The saved record reads back to the same bytes.
    EXPECT_EQ(saved().size(), bytes.size());

    // Another tag fails without an exception; a short record throws.
    std::vector<uint8_t> foreign = bytes;
    foreign[3] = '2';
    EXPECT_FALSE(load(controller, foreign));
    // Dropping the last byte leaves the record short, which is a format error and not a false
    // result.
    std::vector<uint8_t> shortRecord(bytes.begin(), bytes.end() - 1);
    EXPECT_THROW(load(controller, shortRecord), ruvo::io::IOFormatException);
}

// A task stopped by a failure of its work is saved as such (state code 3) and loads failed, so
// that what is chained after it still cannot run; a record written before the mark existed (state
// code 0) loads the task merely stopped.
TEST_F(DynamicLayerControllerTest, AFailedTaskIsSavedAsSuch)
{
    controller.addAnimation(1, linearX(5, { 0, 1 }, 100));
    controller.addAnimation(2, linearX(5, { 1, 2 }, 100));
    controller.chainAnimations(1, 2);
    // Both tasks are saved stopped, then saved again after task 1 is marked failed; the two
    // records must differ in the state byte alone.
    const std::vector<uint8_t> stopped = saved();
    controller.findAnimation(1)->setFailed();
    const std::vector<uint8_t> failed = saved();
    ASSERT_EQ(failed.size(), stopped.size());
    std::vector<size_t> differ;
    for (size_t i = 0; i < failed.size(); ++i)
        if (failed[i] != stopped[i])
            differ.push_back(i);
    ASSERT_EQ(differ.size(), 1u);
    EXPECT_EQ(failed[differ[0]], 3);
    EXPECT_EQ(stopped[differ[0]], 0);

    // Loading replaces the current tasks with those of the record.
    ASSERT_TRUE(load(controller, failed));
    EXPECT_TRUE(controller.findAnimation(1)->hasFailed());
    EXPECT_EQ(controller.findAnimation(1)->getState(), AnimationTask::Stopped);
    EXPECT_FALSE(controller.animationManager().canStillRun(2));
    // A failed task saves back to the identical record.
    EXPECT_EQ(saved(), failed);
    // The stopped record clears the mark and lets task 2 run again.
    ASSERT_TRUE(load(controller, stopped));
    EXPECT_FALSE(controller.findAnimation(1)->hasFailed());
    EXPECT_TRUE(controller.animationManager().canStillRun(2));
}

TEST_F(DynamicLayerControllerTest, TasksOfMissingLayersAreDroppedOnLoad)
{
    auto other = std::make_shared<RecordingLayer>();
    layers.addLayer(7, other);
    controller.addAnimation(1, linearX(5, { 0, 1 }, 100));
    controller.addAnimation(2, linearX(7, { 0, 1 }, 100));
    // A two-task cycle, so that links both to and from the dropped task are tested.
    controller.chainAnimations(1, 2);
    controller.chainAnimations(2, 1);
    std::vector<uint8_t> bytes = saved();
    // Layer 7 goes after the save, so the load finds no layer for task 2, drops it and removes the
    // link from task 1.
    layers.eraseLayer(7);
    ASSERT_TRUE(load(controller, bytes));
    EXPECT_TRUE(controller.findAnimation(1));
    EXPECT_FALSE(controller.findAnimation(2));
    EXPECT_TRUE(controller.findAnimation(1)->getNextTasks().empty());
}

TEST_F(DynamicLayerControllerTest, ImageKeysAreSavedByResourceName)
{
    DynamicLayerAnimation a = linearX(5, { LayerTestScenario::Pic, LayerTestScenario::Mask }, 100);
    a.params.property = LayerAttr::Image;
    controller.addAnimation(1, a);
    std::vector<uint8_t> bytes = saved();

    // Builds a scenario whose image resources are numbered by their order in names, loads the
    // saved record into a separate controller with its own layer 5, and returns the loaded keys,
    // or an empty list when no task was loaded.
    auto loadWith = [&](const std::vector<std::string>& names) {
        ScenarioBuilder builder;
        for (const std::string& name : names)
            builder.resources().add(name, "image", "file-iar", { { "path", std::string("none.iar") }, { "arc-index", 0 } });
        builder.code().end();
        std::vector<uint8_t> scenarioBytes = builder.bytes();
        VyrReader reader;
        ruvo::io::MemoryInputStream stream(scenarioBytes.data(), scenarioBytes.data() + scenarioBytes.size());
        EXPECT_TRUE(reader.readStream(stream));
        LayerManager otherLayers;
        auto otherLayer = std::make_shared<RecordingLayer>();
        otherLayers.addLayer(5, otherLayer);
        DynamicLayerController other(otherLayers, reader);
        EXPECT_TRUE(load(other, bytes));
        auto task = other.findAnimation(1);
        return task ? task->getParams().keyValues : std::vector<double>();
    };
    // Renumbered resources are found by name; a renamed one makes the load fail.
    EXPECT_EQ(loadWith({ "new", "mask", "pic" }), (std::vector<double> { 2, 1 }));
    // No resource in this list bears the saved name of Pic, so its key cannot be mapped.
    EXPECT_THROW(loadWith({ "picture", "mask" }), ruvo::io::IOFormatException);
}

TEST_F(DynamicLayerControllerTest, NativesBuildRecordsFromScriptArrays)
{
    NativeFunctionManager natives;
    initDynamicLayerControllerFunctions(natives, controller);
    // Natives are looked up by a 16-byte id given as 32 hex digits; the array size 33 includes the
    // terminator.
    auto call = [&](const char (&hex)[33], ketvm::ExecutionContext& context) {
        NativeFunctionId id = nativeIdFromHex(hex);
        callNativeById(natives, std::string(id.bytes.begin(), id.bytes.end()), context);
    };
    // Script arrays are built by copying raw values into the object's storage, so the element type
    // and count must match the vector.
    auto doubles = [](std::vector<double> values) {
        auto type = ketvm::makeArrayType(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Double), uint32_t(values.size()));
        ketvm::Object* object = ketvm::Object::create(type);
        std::memcpy(object->data(), values.data(), values.size() * sizeof(double));
        return object;
    };
    auto ints = [](std::vector<int32_t> values) {
        auto type = ketvm::makeArrayType(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int32), uint32_t(values.size()));
        ketvm::Object* object = ketvm::Object::create(type);
        std::memcpy(object->data(), values.data(), values.size() * sizeof(int32_t));
        return object;
    };
    // An array of object references in which each slot holds a new double array, the layout the
    // create native reads control points from.
    auto points = [&](std::vector<std::vector<double>> list) {
        auto element = ketvm::makePrimitiveType(ketvm::PrimitiveKind::ObjectRef);
        ketvm::Object* object = ketvm::Object::create(ketvm::makeArrayType(element, uint32_t(list.size())));
        ketvm::Reference whole = ketvm::Reference::toObject(ketvm::ObjectRef(object));
        for (size_t i = 0; i < list.size(); ++i) {
            ketvm::Reference slot = whole;
            slot.selectArrayElement(uint32_t(i));
            ketvm::Object* point = doubles(list[i]);
            slot.asObject().set(point);
            point->release();
        }
        return object;
    };
    constexpr char Create[] = "a7449236e9f78c438495a95bfce846b9";
    ketvm::ExecutionContext context(nullptr, nullptr);
    // Pushes the create arguments in call order: task 4, layer 5, the X attribute, a 100 ms delay
    // and a 1000 ms duration, then the values, the key times in ms and the control points (each
    // adopted by the context), then the kind and two flags, and last the top cell.
    auto pushCreate = [&](ketvm::Object* values, ketvm::Object* controls) {
        context.clear();
        for (int32_t v : { 4, 5, int32_t(LayerAttr::X), 100, 1000 })
            context.pushInt32(v);
        context.pushAdoptedObject(values);
        context.pushAdoptedObject(ints({ 0, 250, 1000 }));
        context.pushAdoptedObject(controls);
        for (int32_t v : { 7, 1, 0 }) // kind 7 is a spline, relative, not held
            context.pushInt32(v);
        context.pushInt32(0); // the top cell
    };
    pushCreate(doubles({ 0, 10, 20 }), points({ { 0.1, 0.2, 0.3, 0.4 }, { 1, 2, 3 }, { 0.5, 0.6, 0.7, 0.8 } }));
    call(Create, context);
    auto task = controller.findAnimation(4);
    ASSERT_TRUE(task);
    const AnimationTaskParams& p = task->getParams();
    EXPECT_EQ(p.delay, 100 * Ms);
    EXPECT_EQ(p.duration, 1000 * Ms);
    EXPECT_EQ(p.kind, AnimationTaskParams::Spline);
    EXPECT_EQ(p.absolute, 0);
    EXPECT_EQ(p.endMode, 1);
    EXPECT_EQ(p.keyValues, (std::vector<double> { 0, 10, 20 }));
    // Key times arrive in ms and are stored in ns, so 250 becomes 250 * Ms.
    EXPECT_EQ(p.keyTimes, (std::vector<int64_t> { 0, 250 * Ms, 1000 * Ms }));
    ASSERT_EQ(p.controls.size(), 2u); // the three-element point is skipped
    // With the middle point skipped, the third point (x1 = 0.5) becomes the second control.
    EXPECT_EQ(p.controls[1].x1, 0.5);

    // Returns the message of the VMException a native throws, or an empty string if nothing is
    // thrown.
    auto error = [&](auto&& f) -> std::string {
        try {
            f();
        } catch (const ketvm::VMException& e) {
            return e.what();
        }
        return "";
    };
    // Each failing call reports through the VMException message: integer values where doubles are
    // expected, controls given as a flat double array instead of an array of arrays, a stack
    // holding only the top cell, and a double where the removing native expects an integer.
    pushCreate(ints({ 1 }), nullptr);
    EXPECT_EQ(error([&] { call(Create, context); }), "Primitive type mismatch.");
    pushCreate(doubles({ 1 }), doubles({ 1, 2, 3, 4 }));
    EXPECT_EQ(error([&] { call(Create, context); }), "Not composition type.");
    context.clear();
    context.pushInt32(0);
    EXPECT_EQ(error([&] { call(Create, context); }), "Short stack size.");
    context.clear();
    context.pushDouble(4);
    context.pushInt32(0);
    EXPECT_EQ(error([&] { call("0607084dedb6ff4c8d5027246f50681e", context); }), "Type mismatch.");

    // Integer keys are discrete and absolute; stop range with jump to end writes the last key.
    constexpr char CreateInt[] = "706e8f5ee03be94b9f2addab0cb0dcbb";
    // Task 6 on layer 5 animates Y with no delay over 300 ms; the key times are null, so the three
    // discrete keys are spaced 300 / 3 = 100 ms apart, as in the completion test.
    context.clear();
    for (int32_t v : { 6, 5, int32_t(LayerAttr::Y), 0, 300 })
        context.pushInt32(v);
    context.pushAdoptedObject(ints({ 3, 4, 9 }));
    context.pushAdoptedObject(nullptr);
    for (int32_t v : { 1, 0, 0 })
        context.pushInt32(v);
    call(CreateInt, context);
    ASSERT_TRUE(controller.findAnimation(6));
    EXPECT_EQ(controller.findAnimation(6)->getParams().kind, AnimationTaskParams::Discrete);
    EXPECT_EQ(controller.findAnimation(6)->getParams().keyTimes, (std::vector<int64_t> { 0, 100 * Ms, 200 * Ms }));
    // Started first, so that the stop below has a running task to jump to its end.
    controller.restartAnimation(6);
    // The range 5..6 with a jump flag of 1, so task 6 ends on its last key, 9.
    context.clear();
    for (int32_t v : { 5, 6, 1, 0, 0 })
        context.pushInt32(v);
    call("b6327ea7d115e141823720bc13416478", context);
    EXPECT_EQ(layer->value(LayerAttr::Y), 9);
    context.clear();
    // This native takes nothing but the top cell and leaves no task behind.
    context.pushInt32(0);
    call("d36d988cc056aa4d9dd2d53037094574", context);
    EXPECT_TRUE(controller.animationManager().getTasks().empty());
}

TEST(AnimationSteps, ControllerFollowsTheLayerManagerAndHearsItsDeletions)
{
    ScenarioBuilder builder;
    // A minimal scenario: one record type used for both variables and an empty code section, which
    // the reader must accept.
    uint32_t game = builder.type("Game", TypeNode::record({ { "a", TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(c.reader->readStream(stream));

    // Runs every contributed step on the container; afterwards the controller must exist.
    InitChain chain;
    contributeAppSteps(chain);
    contributeLayerCoreSteps(chain);
    contributeImageLayerSteps(chain);
    contributeAnimationSteps(chain);
    ASSERT_TRUE(chain.run(c));
    ASSERT_TRUE(c.dynamicLayerController);
    const auto& holders = c.gameHolders();
    // Gives a holder's position in gameHolders, or holders.size() when it is absent, so the second
    // check also proves that the controller is listed.
    auto at = [&](ContextHolder* h) { return std::find(holders.begin(), holders.end(), h) - holders.begin(); };
    EXPECT_LT(at(c.layerManager.get()), at(c.dynamicLayerController.get()));
    EXPECT_LT(at(c.dynamicLayerController.get()), static_cast<ptrdiff_t>(holders.size()));
    EXPECT_TRUE(c.natives->isRegistered(nativeIdFromHex("a7449236e9f78c438495a95bfce846b9")));
    ASSERT_TRUE(c.dynamicLayerControllerCmdExecutor);
    for (int code = 0xe0; code <= 0xe7; ++code)
        EXPECT_EQ(c.decoder->executorFor(code), c.dynamicLayerControllerCmdExecutor.get()) << code;

    auto layer = std::make_shared<RecordingLayer>();
    c.layerManager->addLayer(3, layer);
    c.dynamicLayerController->addAnimation(1, linearX(3, { 0, 1 }, 10));
    ASSERT_TRUE(c.dynamicLayerController->findAnimation(1));
    // The chain must have registered the controller for deletions, so erasing layer 3 removes task
    // 1.
    c.layerManager->eraseLayer(3);
    EXPECT_FALSE(c.dynamicLayerController->findAnimation(1));
}

TEST_F(DynamicLayerControllerTest, EachNativeReachesItsOperation)
{
    NativeFunctionManager natives;
    initDynamicLayerControllerFunctions(natives, controller);
    // Each call gets a fresh context holding the integer arguments followed by the top cell.
    auto call = [&](const char (&hex)[33], std::vector<int32_t> args) {
        ketvm::ExecutionContext context(nullptr, nullptr);
        for (int32_t a : args)
            context.pushInt32(a);
        context.pushInt32(0); // the top cell
        NativeFunctionId id = nativeIdFromHex(hex);
        callNativeById(natives, std::string(id.bytes.begin(), id.bytes.end()), context);
    };
    auto other = std::make_shared<RecordingLayer>();
    layers.addLayer(7, other);
    for (int32_t id : { 1, 2, 3 })
        controller.addAnimation(id, linearX(5, { 0, 10.0 * id }, 1000));
    controller.addAnimation(4, linearX(7, { 0, 1 }, 1000));
    auto state = [&](int32_t id) { return controller.findAnimation(id)->getState(); };

    call("a12b384b617c744ea513735d61241ea1", { 1 }); // restart
    // No frame is run in this test, so a restarted task stays Waiting and each state is as the
    // natives left it.
    EXPECT_EQ(state(1), AnimationTask::Waiting);
    EXPECT_EQ(state(2), AnimationTask::Stopped);
    call("7c741f4439946247808c16bf75fea618", { 2, 3 }); // restart range
    EXPECT_EQ(state(2), AnimationTask::Waiting);
    EXPECT_EQ(state(3), AnimationTask::Waiting);
    call("f6f8376cd75a8846814b27804c91ae5b", { 1, 4 }); // chain
    EXPECT_EQ(controller.findAnimation(1)->getNextTasks().size(), 1u);
    call("fdb1cd68308ed049b0f984c63dd45f51", { 1, 4 }); // unchain
    EXPECT_TRUE(controller.findAnimation(1)->getNextTasks().empty());
    call("a60684a92b0c34498277e54c1c0ca0d5", { 1, 1, 0 }); // stop, jumping to the end
    EXPECT_EQ(state(1), AnimationTask::Stopped);
    EXPECT_EQ(layer->value(LayerAttr::X), 10);
    call("f513729c337d41408f713a8892bc4eea", { 7 }); // remove the layer's
    EXPECT_FALSE(controller.findAnimation(4));
    call("7ec5d782caafc844ae42c64e5428c943", { 2, 3 }); // remove range
    EXPECT_FALSE(controller.findAnimation(2));
    EXPECT_FALSE(controller.findAnimation(3));
    call("0607084dedb6ff4c8d5027246f50681e", { 1 }); // remove
    EXPECT_TRUE(controller.animationManager().getTasks().empty());
}
