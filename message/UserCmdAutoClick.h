#pragma once

#include "core/ChangeListener.h"
#include "input/usercmd/UserCmd.h"

#include <memory>

namespace tyr {

class AutoClickManager;

// The auto-mode user commands hold the manager weakly: they may outlive it at shutdown, when they
// do nothing.

// "AutoClickOn": switches auto mode on; disabled while it is on.
class UserCmdAutoClickOn final : public UserCmd, public ruvo::core::ChangeListener {
public:
    explicit UserCmdAutoClickOn(std::shared_ptr<AutoClickManager> manager);
    ~UserCmdAutoClickOn() override;
    void execute() override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;

private:
    std::weak_ptr<AutoClickManager> m_manager;
    UserCmdDisabler m_disabler;
};

// "AutoClickOff" and "AutoClickOffExclusive": switch auto mode off; disabled while it is off.
class UserCmdAutoClickOff final : public UserCmd, public ruvo::core::ChangeListener {
public:
    UserCmdAutoClickOff(std::u16string name, std::shared_ptr<AutoClickManager> manager, int32_t priority,
        bool exclusive);
    ~UserCmdAutoClickOff() override;
    void execute() override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;

private:
    std::weak_ptr<AutoClickManager> m_manager;
    UserCmdDisabler m_disabler;
};

// "AutoClickToggle": switches auto mode over; always enabled.
class UserCmdAutoClickToggle final : public UserCmd {
public:
    explicit UserCmdAutoClickToggle(std::shared_ptr<AutoClickManager> manager);
    void execute() override;

private:
    std::weak_ptr<AutoClickManager> m_manager;
};

// "AutoClickOff" with priority 0, not exclusive.
std::shared_ptr<UserCmdAutoClickOff> createUserCmdAutoClickOff(std::shared_ptr<AutoClickManager> manager);
// "AutoClickOffExclusive" with priority 1, exclusive.
std::shared_ptr<UserCmdAutoClickOff> createUserCmdAutoClickOffExclusive(std::shared_ptr<AutoClickManager> manager);

}
