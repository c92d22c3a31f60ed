#pragma once

#include "app/MessageBoxFactory.h"
#include "core/MemFunEventListener.h"
#include "input/usercmd/UserCmd.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ruvo::core {
class Window;
}

namespace tyr {

class ContextManager;
class Decoder;
class PauseState;
class UserCmdManager;
class VyrReader;

// The user commands that act on the engine itself: skipping, quitting, restarting, the screen mode,
// saving and loading by the player's method, rewinding and reloading the scenario. Each has
// priority 0 and is not exclusive. The commands that ask first keep their Yes/No box and stay running
// until the answer has been handled. Main thread only; box answers arrive as posted messages.

// "SkipCommand": finishes the command in progress at once (as its executor understands it).
class UserCmdSkipCommand final : public UserCmd {
public:
    explicit UserCmdSkipCommand(Decoder* decoder);
    void execute() override;

private:
    Decoder* m_decoder;
};

// "SkipFeed": skips through the text in progress.
class UserCmdSkipFeed final : public UserCmd {
public:
    explicit UserCmdSkipFeed(Decoder* decoder);
    void execute() override;

private:
    Decoder* m_decoder;
};

// "Exit": asks, and on Yes destroys the main window, which ends the program through its normal exit.
class UserCmdExit final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    UserCmdExit(std::shared_ptr<ruvo::core::Window> mainWindow, MessageBoxFactory* factory);
    ~UserCmdExit() override;
    void execute() override;
    void onAnswer(const MessageBoxEvent& event);
    MessageBoxBase* getBox() const { return m_box.get(); }

private:
    std::shared_ptr<ruvo::core::Window> m_mainWindow;
    MessageBoxFactory* m_factory;
    std::unique_ptr<MessageBoxBase> m_box;
};

// "Restart": asks, and on Yes starts a new game (the rewind history is emptied).
class UserCmdRestart final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    UserCmdRestart(std::shared_ptr<ContextManager> contexts, MessageBoxFactory* factory);
    ~UserCmdRestart() override;
    void execute() override;
    void onAnswer(const MessageBoxEvent& event);
    MessageBoxBase* getBox() const { return m_box.get(); }

private:
    std::shared_ptr<ContextManager> m_contexts;
    MessageBoxFactory* m_factory;
    std::unique_ptr<MessageBoxBase> m_box;
};

// "ToggleScreenMode": between window and fullscreen.
class UserCmdToggleScreenMode final : public UserCmd {
public:
    explicit UserCmdToggleScreenMode(std::shared_ptr<ruvo::core::Window> mainWindow);
    void execute() override;

private:
    std::shared_ptr<ruvo::core::Window> m_mainWindow;
};

// "DefaultSave": starts the save command of the player's method, 0 the save/load window ("Save"),
// 1 quick ("QuickSave"); any other value starts nothing. The method value is shared with its
// setting item and outlives the command.
class UserCmdDefaultSave final : public UserCmd {
public:
    UserCmdDefaultSave(const int32_t& method, UserCmdManager& manager);
    void execute() override;

private:
    const int32_t& m_method;
    UserCmdManager& m_manager;
};

// "DefaultLoad": the same with "Load" and "QuickLoad".
class UserCmdDefaultLoad final : public UserCmd {
public:
    UserCmdDefaultLoad(const int32_t& method, UserCmdManager& manager);
    void execute() override;

private:
    const int32_t& m_method;
    UserCmdManager& m_manager;
};

// "Rewind": back to the newest snapshot of the rewind history; tells the player when there is
// none, and restarts the game (and says so) when it cannot be restored. Finishes at once; the game
// stays paused while it works.
class UserCmdRewind final : public UserCmd {
public:
    UserCmdRewind(std::shared_ptr<ContextManager> contexts, std::shared_ptr<PauseState> pause, MessageBoxFactory* factory);
    ~UserCmdRewind() override;
    void execute() override;
    MessageBoxBase* getBox() const { return m_box.get(); }

private:
    void showBox(const char* text);
    void showText(const std::u16string& text);

    std::shared_ptr<ContextManager> m_contexts;
    std::shared_ptr<PauseState> m_pause;
    MessageBoxFactory* m_factory;
    std::unique_ptr<MessageBoxBase> m_box;
};

// "ReloadVyr": asks, then reads the scenario file again and puts the game back where it was.
class UserCmdReloadVyr final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    UserCmdReloadVyr(std::shared_ptr<VyrReader> reader, std::shared_ptr<ContextManager> contexts,
        MessageBoxFactory* factory);
    ~UserCmdReloadVyr() override;
    void execute() override;
    void onAnswer(const MessageBoxEvent& event);
    MessageBoxBase* getBox() const { return m_box.get(); }

    enum class ReloadResult {
        Restored, // the game goes on where it was (or at the previous snapshot)
        NewGame, // the game state did not fit the new scenario: a new game started (logged why)
        Failed, // a step failed; the player is asked to quit
    };
    // Saves the system context, resets the game, reads the scenario and the system context again
    // and restores the game state from before (else the previous snapshot, else a new game). Once
    // the game was reset, a failure also calls the state-lost handler.
    ReloadResult reload();
    // Told when a reload failed after the game state was reset: what start-up loaded must no longer
    // be written back over the files at exit.
    void setStateLostHandler(std::function<void()> handler) { m_stateLost = std::move(handler); }
    // Writes the system data before the reload (SystemContainer::saveSystemContext, which refuses
    // once the state was lost); true when written. Without one the reload fails at that step.
    void setSystemContextWriter(std::function<bool()> writer) { m_writeSystemContext = std::move(writer); }

private:
    ReloadResult lose();

    std::shared_ptr<VyrReader> m_reader;
    std::shared_ptr<ContextManager> m_contexts;
    MessageBoxFactory* m_factory;
    std::unique_ptr<MessageBoxBase> m_box;
    std::function<void()> m_stateLost;
    std::function<bool()> m_writeSystemContext;
};

}
