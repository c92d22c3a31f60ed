#pragma once

#include <boost/any.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tyr {

class UserCmd;

// Told whenever a user command's enabled or running state changes (button layers show it).
class UserCmdStateObserver {
public:
    virtual ~UserCmdStateObserver() = default;
    virtual void onUserCmdStateChanged(UserCmd& command) = 0;
};

// The completion listener of a started command (the main menu sets itself).
class UserCmdSender {
public:
    virtual ~UserCmdSender() = default;
    virtual void onUserCmdFinished(UserCmd& command, bool result) = 0;
};

// A named action the player can trigger: skip, save, open a window, quit, ... A command runs only
// while its disable counter is 0 or below and it is not already running; every start ends, now or
// later, with exactly one finish. Main thread only.
class UserCmd {
public:
    UserCmd(std::u16string name, int32_t priority = 0, bool exclusive = false);
    virtual ~UserCmd();
    UserCmd(const UserCmd&) = delete;
    UserCmd& operator=(const UserCmd&) = delete;

    virtual const std::u16string& getName() const { return m_name; }
    // Orders the commands bound to one key; an exclusive command that runs stops lower ones.
    virtual int32_t getPriority() const { return m_priority; }
    virtual bool isExclusive() const { return m_exclusive; }
    // The optional argument of a start (may be null or empty); the base ignores it.
    virtual void setArgument(const boost::any* argument);
    // Performs the action; must end, now or later, with exactly one finish.
    virtual void execute() = 0;

    // Disable counting: the observers hear of the changes 0 -> 1 and 1 -> 0.
    void disable();
    void enable();
    bool isEnabled() const { return m_disableCount <= 0; }
    int32_t getDisableCount() const { return m_disableCount; }
    bool isRunning() const { return m_running; }

    // Ends a run: not running, the completion listener (if any) gets the result, then the
    // observers. Nothing happens when the command is not running.
    void finish(bool result);
    void notifyObservers();
    void addStateObserver(UserCmdStateObserver* observer);
    void removeStateObserver(UserCmdStateObserver* observer);

    // Starts the command, as the manager, the key command sender and the main menu do: false, with
    // nothing else done, when it is disabled or running; otherwise the sender becomes the
    // completion listener (null clears it), the command runs and, when it is still running after
    // execute returned, the observers are told. An execute that throws finishes the run with false
    // first; the error passes on.
    bool start(const boost::any* argument, UserCmdSender* sender = nullptr);
    // Starts the command as start does, also while it is disabled: the scenario's own request for
    // a window (its save or load command without a target). False when it is running already.
    bool startDespiteDisabled();
    // Drops the completion listener when it is this sender (a sender that goes away while the
    // command runs).
    void forgetSender(UserCmdSender* sender);

private:
    bool run(const boost::any* argument, UserCmdSender* sender);

    std::u16string m_name;
    int32_t m_priority;
    bool m_exclusive;
    int32_t m_disableCount { 0 };
    bool m_running { false };
    UserCmdSender* m_sender { nullptr };
    std::vector<UserCmdStateObserver*> m_observers;
};

using UserCmdPtr = std::shared_ptr<UserCmd>;

// Keeps one command disabled by one count while it holds it; gives the count back when it lets go
// or dies. Held inside the objects that switch a command off while its action is impossible.
class UserCmdDisabler {
public:
    UserCmdDisabler() = default;
    ~UserCmdDisabler() { set(nullptr); }
    UserCmdDisabler(const UserCmdDisabler&) = delete;
    UserCmdDisabler& operator=(const UserCmdDisabler&) = delete;

    // The held command (if another) is enabled and dropped, then the new one (if any) disabled.
    void set(UserCmd* command);
    // release false: set(command); true: the held command is enabled and none is held.
    void release(UserCmd* command, bool release);
    UserCmd* get() const { return m_command; }

private:
    UserCmd* m_command { nullptr };
};

}
