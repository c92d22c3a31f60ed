#include "app/context/UserSaveLoadProxy.h"

#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "core/WideFormat.h"
#include "input/usercmd/UserCmdEnabled.h"

#include <optional>

namespace tyr {

void setPendingComment(ContextManager& manager, const std::u16string& comment)
{
    if (auto* summarizer = dynamic_cast<ContextSummarizerComment*>(manager.findSummarizer("comment")))
        summarizer->setComment(comment);
}

bool restartAfterFailedLoad(ContextManager& manager)
{
    ruvo::core::ErrorReportsToLogOnly toLogOnly;
    ruvo::core::ReportsNamedByBox namedByBox;
    return manager.reset(true);
}

std::u16string loadFailureText(const std::u16string& path)
{
    // The manager logs why the load failed as a warning.
    return ruvo::core::reportAsShown(
        ruvo::util::formatString(ruvo::core::translate("Failed to load game.\nThe program will restart.\n[%s]"), path),
        ruvo::core::LogLevelWarning);
}

std::u16string saveFailureText(const std::u16string& path)
{
    // The manager logs why the write failed, the proxy why it refused (a warning, as the window
    // asks).
    return ruvo::core::reportAsShown(
        ruvo::util::formatString(ruvo::core::translate("Failed to save game.\n[%s]"), path), ruvo::core::LogLevelWarning);
}

std::u16string quickSaveFailureText(const std::u16string& path)
{
    return ruvo::core::reportAsShown(
        ruvo::util::formatString(ruvo::core::translate("Failed to save game!\n[%s]"), path), ruvo::core::LogLevelWarning);
}

UserSaveLoadProxy::UserSaveLoadProxy(std::shared_ptr<ContextManager> manager)
    : m_manager(std::move(manager))
    , m_saveSwitch(std::make_shared<UserCmdEnabled>())
    , m_loadSwitch(std::make_shared<UserCmdEnabled>())
{
}

UserSaveLoadProxy::~UserSaveLoadProxy() = default;

void UserSaveLoadProxy::addSaveCommand(const std::weak_ptr<UserCmd>& command)
{
    m_saveSwitch->addUserCmd(command);
}

void UserSaveLoadProxy::addLoadCommand(const std::weak_ptr<UserCmd>& command)
{
    m_loadSwitch->addUserCmd(command);
}

bool UserSaveLoadProxy::save(const std::u16string& path, const std::u16string& comment, bool failureShownByCaller)
{
    // A refusal is the scenario's choice: a warning when a box tells the player and points to the
    // log, else a note (the resume and exit saves are refused outside play every time).
    const int level = failureShownByCaller ? ruvo::core::LogLevelWarning : ruvo::core::LogLevelInfo;
    // The caller's box sends the player to the log for why.
    std::optional<ruvo::core::ReportsNamedByBox> namedByBox;
    if (failureShownByCaller)
        namedByBox.emplace();
    auto refused = [&](const char16_t* why) {
        ruvo::core::logWithDetails(level, why, u"%s [%s]", ruvo::core::translate("The game could not be saved"), path);
        return false;
    };
    if (!m_saveSwitch->isEnabled())
        return refused(u": saving is switched off by the scenario");
    if (m_snapshotBeforeSave && !m_manager->takeSnapshot(false))
        return refused(u": the game's state could not be recorded");
    setPendingComment(*m_manager, comment);
    return m_manager->save(path, failureShownByCaller);
}

bool UserSaveLoadProxy::load(const std::u16string& path)
{
    if (!m_loadSwitch->isEnabled())
        return false;
    // The caller's box (loadFailureText) sends the player to the log for why.
    ruvo::core::ReportsNamedByBox namedByBox;
    if (m_manager->load(path))
        return true;
    restartAfterFailedLoad(*m_manager);
    return false;
}

bool UserSaveLoadProxy::reset()
{
    m_snapshotBeforeSave = false;
    return true;
}

void UserSaveLoadProxy::save(ruvo::io::OutputStream& stream)
{
    stream.writeByte(m_snapshotBeforeSave ? 1 : 0);
}

bool UserSaveLoadProxy::load(ruvo::io::InputStream& stream)
{
    int value = stream.readByte();
    if (value < 0)
        ruvo::io::throwIOFormatException("save/load switch record cut short");
    m_snapshotBeforeSave = value == 1;
    return true;
}

}
