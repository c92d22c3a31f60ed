#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <functional>
#include <memory>
#include <string>

namespace tyr {

class ContextManager;
class MessageBoxBase;
class MessageBoxFactory;
class ContextSummarizerChapter;
class UserCmdManager;
class UserSaveLoadProxy;

// Script commands 0x40 to 0x47: save and load (or open the save and load windows), switch user
// saving and loading, set the chapter, save the system context, test a save file (a file that
// cannot load, damaged or another game's, counts as missing), take a snapshot.
// Every command completes within execute; a save completes before its snapshot, so the snapshot
// (and a file loaded from it) continues after the command, or at the command's continue address.
class ContextCmdExecutor final : public NoBlockCodeCmdExecutorImpl<ContextCmdExecutor> {
public:
    // The proxy may be null: 0x41 and 0x43 then do nothing and 0x40 saves only when forced.
    ContextCmdExecutor(std::shared_ptr<UserCmdManager> userCommands, std::shared_ptr<ContextManager> manager,
        std::shared_ptr<ContextSummarizerChapter> chapter, std::shared_ptr<UserSaveLoadProxy> proxy);
    ~ContextCmdExecutor() override;

    static const CodeCmdTableRow<ContextCmdExecutor>* commandTable();

    void save();
    void setUserSave();
    void load();
    void setUserLoad();
    void setChapter();
    void saveSystemContext();
    void testFile();
    void snapshot();

    // Writes the system data for 0x45 (SystemContainer::saveSystemContext, which knows whether the
    // state may be written); true when written. Without one, 0x45 writes nothing.
    void setSystemContextWriter(std::function<bool()> writer) { m_systemContextWriter = std::move(writer); }
    // Makes the box that tells the player of a failed load (null: no box). Not owned.
    void setMessageBoxFactory(MessageBoxFactory* factory) { m_boxes = factory; }
    // The load of the file failed and the game restarted: tells the player so in a box with an OK
    // button (loadFailureText; the save and load windows show the same for their own loads). Nobody
    // waits for the answer.
    void reportLoadFailure(const std::u16string& path);

private:
    // Starts the named user command directly (its disable count is not asked) unless it runs.
    void runWindowCommand(const char16_t* name);

    std::shared_ptr<UserCmdManager> m_userCommands;
    std::shared_ptr<ContextManager> m_manager;
    std::shared_ptr<ContextSummarizerChapter> m_chapter;
    std::shared_ptr<UserSaveLoadProxy> m_proxy;
    MessageBoxFactory* m_boxes { nullptr };
    std::unique_ptr<MessageBoxBase> m_box;
    std::function<bool()> m_systemContextWriter;
};

}
