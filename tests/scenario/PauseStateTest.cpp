/*
 * PauseState counts nested pause and resume calls and announces only the outer transitions to its
 * listeners. Each notice is posted through the MessagePump, so listeners hear nothing until the
 * pump is processed.
 */
#include "core/MessagePump.h"
#include "scenario/PauseState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tyr;

namespace {

struct RecordingListener : PauseListener {
    std::string seen;
    // "?" would show an event whose kind does not match the callback it came through.
    void onPause(const PauseEvent& event) override { seen += event.kind == PauseEvent::Pause ? "P" : "?"; }
    void onResume(const PauseEvent& event) override { seen += event.kind == PauseEvent::Resume ? "R" : "?"; }
};

void deliverPosted()
{
    // Runs the messages that PauseState posted.
    ruvo::core::MessagePump::getInstance().process();
}

}

TEST(PauseStateTest, OnlyTheOuterPauseAndResumeAreAnnounced)
{
    PauseState state;
    RecordingListener listener;
    state.addListener(&listener);
    state.pause();
    state.pause();
    state.resume();
    EXPECT_TRUE(state.isPaused());
    EXPECT_EQ(listener.seen, ""); // nothing inside the calls
    deliverPosted();
    EXPECT_EQ(listener.seen, "P");
    state.resume();
    deliverPosted();
    EXPECT_EQ(listener.seen, "PR");
    EXPECT_EQ(state.count(), 0);
}

TEST(PauseStateTest, PauseThenResumeBeforeDeliveryArriveInOrder)
{
    PauseState state;
    RecordingListener a, b;
    state.addListener(&a);
    // a is added twice and a null listener once; each listener still hears each event only once,
    // and null is skipped.
    state.addListener(&a);
    state.addListener(nullptr);
    state.addListener(&b);
    state.pause();
    // Both transitions are posted before any delivery and arrive in order.
    state.resume();
    deliverPosted();
    EXPECT_EQ(a.seen, "PR");
    EXPECT_EQ(b.seen, "PR");
}

TEST(PauseStateTest, DestroyedListenerReceivesNothing)
{
    PauseState state;
    auto doomed = std::make_unique<RecordingListener>();
    RecordingListener survivor;
    state.addListener(doomed.get());
    state.addListener(&survivor);
    state.pause();
    // The listener is destroyed after the pause notice was posted but before it was delivered.
    doomed.reset();
    deliverPosted();
    EXPECT_EQ(survivor.seen, "P");
}
