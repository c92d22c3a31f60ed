#pragma once

#include "input/usercmd/UserCmd.h"
#include "scenario/ExecSpeed.h"

#include <memory>

namespace tyr {

class Decoder;

// The base of the fast-forward user commands: each listens to the fast-forward state and holds
// itself disabled while its action is impossible (checked at construction and on every event).
// The decoder, when given, is skipped by the commands that start fast forward: a command it is
// executing (a click wait, say) is told to finish now. The decoder is not owned and must outlive
// the command.
class UserCmdFastForwardBase : public UserCmd, public ExecSpeedListener {
public:
    ~UserCmdFastForwardBase() override;

    void onExecSpeedModeChanged(const ExecSpeedEvent&) override { updateEnabled(); }
    void onExecSpeedSkippableChanged(const ExecSpeedEvent&) override { updateEnabled(); }

    // Holds the command disabled while isAvailable is false, releases it otherwise.
    void updateEnabled();

protected:
    UserCmdFastForwardBase(std::u16string name, std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder,
        int32_t priority = 0, bool exclusive = false);

    virtual bool isAvailable() const = 0;
    // Finishes the command the decoder is executing, if any.
    void skipDecoder();

    std::shared_ptr<ExecSpeed> m_execSpeed;
    Decoder* m_decoder;

private:
    UserCmdDisabler m_disabler;
};

// "FastForwardOn": Normal fast forward at the default speed, from Off, over skippable text.
class UserCmdFastForwardOn : public UserCmdFastForwardBase {
public:
    UserCmdFastForwardOn(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder);
    void execute() override;

protected:
    UserCmdFastForwardOn(std::u16string name, std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder);
    bool isAvailable() const override;
};

// "FastForwardOnFastest": as "FastForwardOn" without any wait (speed 0).
class UserCmdFastForwardOnFastest final : public UserCmdFastForwardOn {
public:
    UserCmdFastForwardOnFastest(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder);
    void execute() override;
};

// "FastForwardOnForced": Forced fast forward (also over unread text), from Off while enabled.
class UserCmdFastForwardOnForced final : public UserCmdFastForwardBase {
public:
    UserCmdFastForwardOnForced(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder);
    void execute() override;

protected:
    bool isAvailable() const override;
};

// "FastForwardOff" and "FastForwardOffExclusive": stop any fast forward; enabled while one runs.
class UserCmdFastForwardOff final : public UserCmdFastForwardBase {
public:
    UserCmdFastForwardOff(std::u16string name, std::shared_ptr<ExecSpeed> execSpeed, int32_t priority,
        bool exclusive);
    void execute() override;

protected:
    bool isAvailable() const override;
};

// "FastForwardToggle": over skippable text stops a running fast forward or starts Normal fast
// forward. Over unread text it is disabled even while Forced fast forward runs.
class UserCmdFastForwardToggle final : public UserCmdFastForwardBase {
public:
    UserCmdFastForwardToggle(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder);
    void execute() override;

protected:
    bool isAvailable() const override;
};

// "FastForwardOff" with priority 0, not exclusive.
std::shared_ptr<UserCmdFastForwardOff> createUserCmdFastForwardOff(std::shared_ptr<ExecSpeed> execSpeed);
// "FastForwardOffExclusive" with priority 1, exclusive: a key bound to it and to ordinary commands
// stops fast forward while it runs and does the ordinary commands otherwise.
std::shared_ptr<UserCmdFastForwardOff> createUserCmdFastForwardOffExclusive(std::shared_ptr<ExecSpeed> execSpeed);

}
