#pragma once

#include "core/MemFunEventListener.h"
#include "input/usercmd/UserCmd.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"

#include <memory>
#include <optional>
#include <string>

namespace tyr {

class ContextManager;
class MessageBoxBase;
class MessageBoxFactory;
class PauseState;
class SaveConfirmWindowQiv;
class UserSaveLoadProxy;
struct MessageBoxEvent;
struct SaveEntry;

// The text of the quick load's box when quick files are there but none can be loaded: that the
// entry's file is damaged or another game's, the file, and where the log has the reason.
std::u16string quickLoadUnavailableText(const SaveEntry& entry);

// "QuickSave": asks with the confirmation window (comment preset to the default comment), then
// writes the quick file the context manager chooses; a failure is reported by a box that names the
// file and the log (quickSaveFailureText). The game is paused from the start until the dialog ends.
class UserCmdQuickSaveQiv final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    enum State : int32_t { Idle = 0, Confirming = 1, FailureShown = 2 };

    UserCmdQuickSaveQiv(std::shared_ptr<ContextManager> manager, UserSaveLoadProxy* proxy,
        ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause, MessageBoxFactory* factory);
    ~UserCmdQuickSaveQiv() override;

    void setDefaultComment(std::u16string comment) { m_defaultComment = std::move(comment); }
    const std::u16string& getDefaultComment() const { return m_defaultComment; }
    void execute() override;

    int32_t getState() const { return m_state; }
    SaveConfirmWindowQiv* getConfirmWindow() const { return m_confirm.get(); }
    MessageBoxBase* getFailureBox() const { return m_failureBox.get(); }

private:
    void onConfirmClosed(const ruvo::qiv::FrameEvent& event);
    void onFailureClosed(const MessageBoxEvent& event);
    void end();

    std::shared_ptr<ContextManager> m_manager;
    UserSaveLoadProxy* m_proxy;
    ruvo::imagecompo::Component* m_parent;
    std::shared_ptr<PauseState> m_pause;
    MessageBoxFactory* m_factory;
    std::u16string m_defaultComment;
    int32_t m_state { Idle };
    ruvo::imagecompo::ComponentPtr<SaveConfirmWindowQiv> m_confirm;
    std::unique_ptr<MessageBoxBase> m_failureBox;
};

// "QuickLoad": offers the quick files (newest first, a date list when there are several; damaged
// and foreign ones marked and not loadable) or the one file named by its argument (used once), and
// loads the chosen one. When none of them loads, a box says why instead. The pause ends when the
// confirmation closes; boxes about missing saves or a failed load stay until the player closes them.
class UserCmdQuickLoadQiv final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    UserCmdQuickLoadQiv(std::shared_ptr<ContextManager> manager, UserSaveLoadProxy* proxy,
        ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause, MessageBoxFactory* factory);
    ~UserCmdQuickLoadQiv() override;

    // A UTF-16 string argument names the file to offer next time.
    void setArgument(const boost::any* argument) override;
    void execute() override;

    bool isConfirming() const { return m_confirming; }
    const std::optional<std::u16string>& getPathArgument() const { return m_pathArgument; }
    SaveConfirmWindowQiv* getConfirmWindow() const { return m_confirm.get(); }
    MessageBoxBase* getMessageBox() const { return m_box.get(); }

private:
    void onConfirmClosed(const ruvo::qiv::FrameEvent& event);
    void showBox(const std::u16string& text);

    std::shared_ptr<ContextManager> m_manager;
    UserSaveLoadProxy* m_proxy;
    ruvo::imagecompo::Component* m_parent;
    std::shared_ptr<PauseState> m_pause;
    MessageBoxFactory* m_factory;
    std::unique_ptr<MessageBoxBase> m_box;
    ruvo::imagecompo::ComponentPtr<SaveConfirmWindowQiv> m_confirm;
    bool m_confirming { false };
    std::optional<std::u16string> m_pathArgument;
};

}
