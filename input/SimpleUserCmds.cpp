#include "input/SimpleUserCmds.h"

#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/WideFormat.h"
#include "core/Window.h"
#include "input/usercmd/UserCmdManager.h"
#include "platform/Utf.h"
#include "scenario/CodeCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"

namespace tyr {

namespace {

// A box with the translated text, or null when there is no factory or it made none.
std::unique_ptr<MessageBoxBase> createBox(MessageBoxFactory* factory, const char* text, int32_t flags)
{
    return factory ? factory->create(ruvo::core::translate(text), flags) : nullptr;
}

// Starts the command of the method: 0 normal, 1 quick.
void startByMethod(UserCmdManager& manager, int32_t method, const char16_t* normal, const char16_t* quick)
{
    if (method == 0)
        manager.execute(normal);
    else if (method == 1)
        manager.execute(quick);
}

}

UserCmdSkipCommand::UserCmdSkipCommand(Decoder* decoder)
    : UserCmd(u"SkipCommand")
    , m_decoder(decoder)
{
}

void UserCmdSkipCommand::execute()
{
    if (m_decoder) {
        Decoder::State state = m_decoder->state();
        CodeCmdExecutor* executor = m_decoder->currentExecutor();
        // The skip is the running command's work: what it throws fails the command.
        if ((state == Decoder::Executing || state == Decoder::PausedExecuting) && executor)
            m_decoder->runCommandWork([executor] { executor->finishNow(); });
    }
    finish(true);
}

UserCmdSkipFeed::UserCmdSkipFeed(Decoder* decoder)
    : UserCmd(u"SkipFeed")
    , m_decoder(decoder)
{
}

void UserCmdSkipFeed::execute()
{
    if (m_decoder)
        m_decoder->skipFeed();
    finish(true);
}

UserCmdExit::UserCmdExit(std::shared_ptr<ruvo::core::Window> mainWindow, MessageBoxFactory* factory)
    : UserCmd(u"Exit")
    , m_mainWindow(std::move(mainWindow))
    , m_factory(factory)
{
}

UserCmdExit::~UserCmdExit() = default;

void UserCmdExit::execute()
{
    m_box = createBox(m_factory, ruvo::messageId("Do you really want to exit the program?"), MessageBoxYesNo);
    if (!m_box) {
        finish(false);
        return;
    }
    m_box->addResultListener(boxListener(this, &UserCmdExit::onAnswer));
    m_box->show();
}

void UserCmdExit::onAnswer(const MessageBoxEvent& event)
{
    if (!m_box)
        return;
    bool yes = event.result == MessageBoxResultYes;
    if (yes && m_mainWindow)
        m_mainWindow->destroy();
    finish(yes);
    m_box.reset();
}

UserCmdRestart::UserCmdRestart(std::shared_ptr<ContextManager> contexts, MessageBoxFactory* factory)
    : UserCmd(u"Restart")
    , m_contexts(std::move(contexts))
    , m_factory(factory)
{
}

UserCmdRestart::~UserCmdRestart() = default;

void UserCmdRestart::execute()
{
    m_box = createBox(m_factory, ruvo::messageId("Do you really want to restart the program?"), MessageBoxYesNo);
    if (!m_box) {
        finish(false);
        return;
    }
    m_box->addResultListener(boxListener(this, &UserCmdRestart::onAnswer));
    m_box->show();
}

void UserCmdRestart::onAnswer(const MessageBoxEvent& event)
{
    if (!m_box)
        return;
    bool yes = event.result == MessageBoxResultYes;
    if (yes && m_contexts)
        m_contexts->reset(true);
    finish(yes);
    m_box.reset();
}

UserCmdToggleScreenMode::UserCmdToggleScreenMode(std::shared_ptr<ruvo::core::Window> mainWindow)
    : UserCmd(u"ToggleScreenMode")
    , m_mainWindow(std::move(mainWindow))
{
}

void UserCmdToggleScreenMode::execute()
{
    if (m_mainWindow)
        m_mainWindow->setFullscreen(!m_mainWindow->isFullscreen());
    finish(true);
}

UserCmdDefaultSave::UserCmdDefaultSave(const int32_t& method, UserCmdManager& manager)
    : UserCmd(u"DefaultSave")
    , m_method(method)
    , m_manager(manager)
{
}

void UserCmdDefaultSave::execute()
{
    startByMethod(m_manager, m_method, u"Save", u"QuickSave");
    finish(true);
}

UserCmdDefaultLoad::UserCmdDefaultLoad(const int32_t& method, UserCmdManager& manager)
    : UserCmd(u"DefaultLoad")
    , m_method(method)
    , m_manager(manager)
{
}

void UserCmdDefaultLoad::execute()
{
    startByMethod(m_manager, m_method, u"Load", u"QuickLoad");
    finish(true);
}

UserCmdRewind::UserCmdRewind(std::shared_ptr<ContextManager> contexts, std::shared_ptr<PauseState> pause,
    MessageBoxFactory* factory)
    : UserCmd(u"Rewind")
    , m_contexts(std::move(contexts))
    , m_pause(std::move(pause))
    , m_factory(factory)
{
}

UserCmdRewind::~UserCmdRewind() = default;

void UserCmdRewind::execute()
{
    if (m_pause)
        m_pause->pause();
    if (!m_contexts || m_contexts->history().empty()) {
        showBox(ruvo::messageId("Cannot rewind the game. No previous data."));
    } else {
        // A failure's box sends the player to the log for why, or says it where the log could not
        // take it.
        ruvo::core::ReportsNamedByBox namedByBox;
        if (!m_contexts->restorePreviousSnapshot()) {
            // The history is in memory: no file to name, but the log holds why it did not restore.
            restartAfterFailedLoad(*m_contexts);
            showText(ruvo::core::reportAsShown(
                ruvo::core::translate("Failed to load previous auto saved game data. The program will restart."),
                ruvo::core::LogLevelWarning));
        }
    }
    finish(true);
    if (m_pause)
        m_pause->resume();
}

void UserCmdRewind::showBox(const char* text)
{
    showText(ruvo::core::translate(text));
}

void UserCmdRewind::showText(const std::u16string& text)
{
    m_box.reset();
    m_box = m_factory ? m_factory->create(text, MessageBoxOk) : nullptr;
    if (m_box)
        m_box->show();
}

UserCmdReloadVyr::UserCmdReloadVyr(std::shared_ptr<VyrReader> reader, std::shared_ptr<ContextManager> contexts,
    MessageBoxFactory* factory)
    : UserCmd(u"ReloadVyr")
    , m_reader(std::move(reader))
    , m_contexts(std::move(contexts))
    , m_factory(factory)
{
}

UserCmdReloadVyr::~UserCmdReloadVyr() = default;

void UserCmdReloadVyr::execute()
{
    m_box = createBox(m_factory, ruvo::messageId("Do you really want to reload the scenario file?"), MessageBoxYesNo);
    if (!m_box) {
        finish(false);
        return;
    }
    m_box->addResultListener(boxListener(this, &UserCmdReloadVyr::onAnswer));
    m_box->show();
}

void UserCmdReloadVyr::onAnswer(const MessageBoxEvent& event)
{
    if (!m_box)
        return;
    // The failure boxes have only OK, so their answer ends the command here too.
    if (event.result != MessageBoxResultYes) {
        finish(false);
        m_box.reset();
        return;
    }
    // Unless the game carries over, a box sends the player to the log for why, or says it where
    // the log could not take it.
    ruvo::core::ReportsNamedByBox namedByBox;
    ReloadResult result = reload();
    if (result == ReloadResult::Restored) {
        finish(true);
        m_box.reset();
        return;
    }
    m_box.reset();
    // A new game in the new scenario is told as every load that restarts the game; a reload that
    // failed asks the player to quit. Both name the scenario and the log that says why.
    const std::u16string path = m_reader ? m_reader->path() : std::u16string();
    m_box = m_factory ? m_factory->create(result == ReloadResult::NewGame
                                ? loadFailureText(path)
                                : ruvo::core::reportAsShown(ruvo::util::formatString(ruvo::core::translate(
                                      "Failed to reload the scenario file. Please finish this application program.\n[%s]"), path),
                                    ruvo::core::LogLevelWarning),
                                MessageBoxOk)
                      : nullptr;
    if (!m_box) {
        finish(false);
        return;
    }
    m_box->addResultListener(boxListener(this, &UserCmdReloadVyr::onAnswer));
    m_box->show();
}

UserCmdReloadVyr::ReloadResult UserCmdReloadVyr::reload()
{
    if (!m_reader || !m_contexts || !m_writeSystemContext || !m_writeSystemContext())
        return ReloadResult::Failed;
    ContextBlob kept = m_contexts->currentSnapshot();
    if (!kept)
        return ReloadResult::Failed;
    // From here on the game state is no longer the one saved before.
    if (!m_contexts->reset(false) || !m_reader->load() || !m_contexts->loadSystemContext())
        return lose();
    if (m_contexts->restoreFromBlob(kept))
        return ReloadResult::Restored;
    // The log says why the game did not carry over (the rewind logs its own failures).
    std::string why = m_contexts->lastLoadFailure();
    ruvo::core::log(ruvo::core::LogLevelWarning, u"%s [%s]: %s", ruvo::core::translate("The game could not be loaded"),
        m_reader->path(), ruvo::platform::utf8ToUtf16(why));
    if (m_contexts->restorePreviousSnapshot())
        return ReloadResult::Restored;
    if (restartAfterFailedLoad(*m_contexts))
        return ReloadResult::NewGame;
    return lose();
}

UserCmdReloadVyr::ReloadResult UserCmdReloadVyr::lose()
{
    if (m_stateLost)
        m_stateLost();
    return ReloadResult::Failed;
}

}
