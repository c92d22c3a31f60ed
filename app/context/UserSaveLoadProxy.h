#pragma once

#include "scenario/ContextHolder.h"

#include <memory>
#include <string>

namespace tyr {

class ContextManager;
class UserCmd;
class UserCmdEnabled;

// The way of every save and load the player starts (save and load windows, quick save and load,
// resume, save on exit). It refuses them while the scenario has them switched off, can snapshot the
// live state just before a save, hands the comment to the "comment" summary and starts a new game
// when a load fails. A game holder: one byte, 1 when a user save snapshots first. Its two switches
// (game holders too, registered before it) start off and go off again with every new game.
class UserSaveLoadProxy final : public ContextHolder {
public:
    explicit UserSaveLoadProxy(std::shared_ptr<ContextManager> manager);
    ~UserSaveLoadProxy() override;

    // The switches; register them as game holders before the proxy.
    UserCmdEnabled& saveSwitch() { return *m_saveSwitch; }
    UserCmdEnabled& loadSwitch() { return *m_loadSwitch; }
    // Commands that stay disabled while saving (loading) is switched off.
    void addSaveCommand(const std::weak_ptr<UserCmd>& command);
    void addLoadCommand(const std::weak_ptr<UserCmd>& command);

    void setSnapshotBeforeSave(bool snapshot) { m_snapshotBeforeSave = snapshot; }
    bool snapshotBeforeSave() const { return m_snapshotBeforeSave; }

    // False while saving is off; else (after the snapshot, when set) the manager's save with the
    // comment. failureShownByCaller: the caller shows a failure box of its own (ContextManager::save).
    // A refused save is logged too: as a warning when the caller shows its box, else as a note.
    // When the caller shows its box, what the save reports is a report that box names
    // (core::ReportsNamedByBox).
    bool save(const std::u16string& path, const std::u16string& comment, bool failureShownByCaller = false);
    // False while loading is off; a failed load starts a new game and gives false. The caller then
    // tells the player (loadFailureText): what the new game's start reports (a system data file that
    // cannot be written) goes to the log only, where that box points. What the load and the
    // restart report is a report that box names (core::ReportsNamedByBox).
    bool load(const std::u16string& path);

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    std::shared_ptr<ContextManager> m_manager;
    std::shared_ptr<UserCmdEnabled> m_saveSwitch;
    std::shared_ptr<UserCmdEnabled> m_loadSwitch;
    bool m_snapshotBeforeSave { false };
};

// Makes the comment the pending comment of the manager's "comment" summarizer, when it has one.
void setPendingComment(ContextManager& manager, const std::u16string& comment);

// Starts a new game after the load of the file failed (ContextManager::reset), with what the reset
// reports kept to the log: the box of the failed load (loadFailureText) tells the player and points
// there (core::ReportsNamedByBox). False when the reset failed.
bool restartAfterFailedLoad(ContextManager& manager);

// The text of the box that tells the player that the load of the file failed and the game starts
// anew: the message, the file, and where the log has the reason (ContextManager::load logs it).
std::u16string loadFailureText(const std::u16string& path);

// The same for a save into the file that failed or was refused: the save window's text, and the
// quick save's (with an exclamation mark).
std::u16string saveFailureText(const std::u16string& path);
std::u16string quickSaveFailureText(const std::u16string& path);

}
