/*
 * Tests ListenerList dispatch. It calls a member on each listener, lower orders first and within
 * an order the newest added first, and stops once a listener marks the event consumed. Listener
 * records its name, may run an action and may consume. A throw ends the dispatch and reaches the
 * caller.
 */
#include "core/ListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using ruvo::core::ListenerList;

namespace {

struct Event {
    bool consumed { false };
    std::vector<std::string> calls;
};

struct Listener {
    std::string name;
    bool consume { false };
    std::function<void()> action {};

    void handle(Event& event)
    {
        event.calls.push_back(name);
        if (action)
            action();
        if (consume)
            event.consumed = true;
    }
};

std::vector<std::string> dispatch(ListenerList& list)
{
    Event event;
    list.dispatch(&Listener::handle, event);
    return event.calls;
}

}

TEST(ListenerListTest, CallsTheNewestFirstAfterNegativeOrders)
{
    ListenerList list;
    Listener a { "a" }, b { "b" }, c { "c" }, early { "early" };
    list.add(&a);
    list.add(&b);
    list.add(&early, -1);
    list.add(&c);
    // A null listener is not added: the size stays 4.
    list.add(nullptr);
    EXPECT_EQ(dispatch(list), (std::vector<std::string> { "early", "c", "b", "a" }));
    list.add(&a); // added again: moves to the front of its order
    EXPECT_EQ(dispatch(list), (std::vector<std::string> { "early", "a", "c", "b" }));
    EXPECT_EQ(list.size(), 4u);
}

TEST(ListenerListTest, StopsAtTheListenerThatConsumes)
{
    ListenerList list;
    Listener a { "a" }, b { "b", true }, c { "c" };
    list.add(&a);
    list.add(&b);
    list.add(&c);
    // b consumes, so a is never called.
    EXPECT_EQ(dispatch(list), (std::vector<std::string> { "c", "b" }));
}

TEST(ListenerListTest, ChangesDuringADispatchDoNotReachIt)
{
    ListenerList list;
    Listener a { "a" }, b { "b" }, added { "added" };
    Listener changer { "changer" };
    changer.action = [&] {
        list.remove(&a);
        list.add(&added);
    };
    list.add(&a);
    list.add(&b);
    list.add(&changer);
    // The removed a is skipped in the running dispatch, while added is first called in the next
    // one.
    EXPECT_EQ(dispatch(list), (std::vector<std::string> { "changer", "b" }));
    EXPECT_EQ(dispatch(list), (std::vector<std::string> { "added", "changer", "b" }));
}

TEST(ListenerListTest, AThrowingListenerEndsItsDispatchCleanly)
{
    ListenerList list;
    Listener a { "a" }, thrower { "thrower" };
    thrower.action = [] { throw std::runtime_error("boom"); };
    list.add(&a);
    list.add(&thrower);
    Event event;
    EXPECT_THROW(list.dispatch(&Listener::handle, event), std::runtime_error);
    list.remove(&thrower); // must not touch the ended dispatch's snapshot
    // Once the thrower is removed, dispatch works again with a alone.
    EXPECT_EQ(dispatch(list), (std::vector<std::string> { "a" }));
}
