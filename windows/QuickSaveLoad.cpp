/*
 * Runs the quick save and quick load commands. Quick save pauses the game and shows a confirmation
 * window preset with the current state and a default comment. On confirmation it saves through the
 * proxy to the manager's quick-save path, and a failure opens a message box whose closing ends the
 * command. Quick load gathers either the one file named by its argument or the manager's
 * quick-save entries. It reports by box when there are none or none loads; otherwise the player
 * picks one in the confirmation window and it is loaded. Both resume the pause and call
 * finish(true) when they end.
 */
#include "windows/QuickSaveLoad.h"

#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/WideFormat.h"
#include "scenario/PauseState.h"
#include "windows/MessageBox.h"
#include "windows/SaveConfirmWindow.h"
#include "windows/SaveWindow.h"

#include <boost/any.hpp>

#include <algorithm>
#include <optional>

namespace tyr {

using ruvo::imagecompo::makeComponent;

std::u16string quickLoadUnavailableText(const SaveEntry& entry)
{
    // ContextManager::inspectSaveFile logged why as a warning.
    const char16_t* format = entry.state == ContextManager::SaveFileState::OtherGame
        ? ruvo::core::translate("The quick saved data is of another game or version.\n[%s]")
        : ruvo::core::translate("The quick saved data is damaged.\n[%s]");
    // Any state other than OtherGame gets the damaged wording; the entry's path fills %s.
    return ruvo::core::reportAsShown(ruvo::util::formatString(format, entry.path), ruvo::core::LogLevelWarning);
}

UserCmdQuickSaveQiv::UserCmdQuickSaveQiv(std::shared_ptr<ContextManager> manager, UserSaveLoadProxy* proxy,
    ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause, MessageBoxFactory* factory)
    : UserCmd(u"QuickSave")
    , m_manager(std::move(manager))
    , m_proxy(proxy)
    , m_parent(parent)
    , m_pause(std::move(pause))
    , m_factory(factory)
    , m_defaultComment(ruvo::core::translate("Quick Save"))
{
}

UserCmdQuickSaveQiv::~UserCmdQuickSaveQiv()
{
    m_failureBox.reset();
    detachFrame(m_confirm.get());
}

void UserCmdQuickSaveQiv::execute()
{
    // An execute while confirming or showing a failure is ignored.
    if (m_state != Idle)
        return;
    if (m_pause)
        m_pause->pause();
    // Any earlier confirm frame is detached before a new one replaces it.
    detachFrame(m_confirm.get());
    m_confirm = makeComponent<SaveConfirmWindowQiv>(m_parent, true);
    m_confirm->setCaption(ruvo::core::translate("Quick Save Confirmation"));
    if (m_manager)
        m_confirm->showCurrentState(*m_manager);
    m_confirm->setCommentText(m_defaultComment);
    m_confirm->addFrameEventListener(frameListener(this, &UserCmdQuickSaveQiv::onConfirmClosed));
    m_confirm->activate(true);
    // onConfirmClosed acts only in this state.
    m_state = Confirming;
}

void UserCmdQuickSaveQiv::onConfirmClosed(const ruvo::qiv::FrameEvent& event)
{
    // Closes of other frames, or closes after the command has moved on, are ignored.
    if (m_state != Confirming || !m_confirm || event.frame != m_confirm.get())
        return;
    if (m_confirm->isConfirmed()) {
        // The box below names the log that says why, or says it where the log could not.
        ruvo::core::ReportsNamedByBox namedByBox;
        std::u16string comment = m_confirm->getComment();
        // Without a manager the path stays empty, and no save is attempted, because ok needs both
        // the proxy and the manager.
        const std::u16string path = m_manager ? m_manager->getQuickSavePathForSave() : std::u16string();
        // A failure is shown by the box below, not a second time by the log.
        bool ok = m_proxy && m_manager && m_proxy->save(path, comment, m_factory != nullptr);
        m_confirm = nullptr;
        // Without a factory, or when no box is made, a failed save ends the command at once, just
        // as a success does.
        if (!ok && m_factory) {
            m_failureBox = m_factory->create(m_parent, quickSaveFailureText(path), MessageBoxOk);
            if (m_failureBox) {
                m_failureBox->addResultListener(boxListener(this, &UserCmdQuickSaveQiv::onFailureClosed));
                m_failureBox->show();
                // The command stays open until the box's result arrives in onFailureClosed.
                m_state = FailureShown;
                return;
            }
        }
    }
    // Reached on cancel, on success, or on a failure with no box to show.
    end();
}

void UserCmdQuickSaveQiv::onFailureClosed(const MessageBoxEvent&)
{
    if (m_state == FailureShown)
        end();
}

void UserCmdQuickSaveQiv::end()
{
    // Guards against ending twice.
    if (m_state == Idle)
        return;
    m_failureBox.reset();
    detachFrame(m_confirm.get());
    m_confirm = nullptr;
    if (m_pause)
        m_pause->resume();
    finish(true);
    m_state = Idle;
}

UserCmdQuickLoadQiv::UserCmdQuickLoadQiv(std::shared_ptr<ContextManager> manager, UserSaveLoadProxy* proxy,
    ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause, MessageBoxFactory* factory)
    : UserCmd(u"QuickLoad")
    , m_manager(std::move(manager))
    , m_proxy(proxy)
    , m_parent(parent)
    , m_pause(std::move(pause))
    , m_factory(factory)
{
}

UserCmdQuickLoadQiv::~UserCmdQuickLoadQiv()
{
    m_box.reset();
    detachFrame(m_confirm.get());
}

void UserCmdQuickLoadQiv::setArgument(const boost::any* argument)
{
    // A null argument, or one holding anything other than a UTF-16 string, keeps the previous
    // path.
    if (argument) {
        if (const auto* path = boost::any_cast<std::u16string>(argument))
            m_pathArgument = *path;
    }
}

void UserCmdQuickLoadQiv::showBox(const std::u16string& text)
{
    // The previous box is released before the next one is made; without a factory no box appears.
    m_box.reset();
    m_box = m_factory ? m_factory->create(m_parent, text, MessageBoxOk) : nullptr;
    if (m_box)
        m_box->show();
}

void UserCmdQuickLoadQiv::execute()
{
    if (m_pause)
        m_pause->pause();
    std::vector<SaveEntry> entries;
    // When none of the files loads, the box says why of the newest: it names the log that
    // describes it, or says it where the log could not take it.
    std::optional<ruvo::core::ReportsNamedByBox> namedByBox(std::in_place);
    // A path argument serves only this execute. A missing file leaves the entries empty and leads
    // to the no-data box.
    if (m_pathArgument) {
        if (m_manager) {
            ContextManager::SaveFileInfo file = m_manager->inspectSaveFile(*m_pathArgument);
            if (file.state != ContextManager::SaveFileState::Missing)
                entries.push_back({ *m_pathArgument, std::move(file.summary), file.state, 0 });
        }
        m_pathArgument.reset();
    } else if (m_manager) {
        entries = quickSaveEntries(*m_manager);
    }
    auto stop = [this] {
        finish(true);
        if (m_pause)
            m_pause->resume();
    };
    if (entries.empty()) {
        showBox(ruvo::core::translate("There are no quick saved data."));
        stop();
        return;
    }
    // Files are there but none loads: say why of the newest, which the log describes.
    if (std::none_of(entries.begin(), entries.end(), [](const SaveEntry& e) { return e.isLoadable(); })) {
        showBox(quickLoadUnavailableText(entries.front()));
        stop();
        return;
    }
    // The box-naming scope ends here, before the confirm window opens; a load failure gets its own
    // scope in onConfirmClosed.
    namedByBox.reset();
    detachFrame(m_confirm.get());
    m_confirm = makeComponent<SaveConfirmWindowQiv>(m_parent, false);
    m_confirm->setCaption(ruvo::core::translate("Quick Load Confirmation"));
    m_confirm->setEntries(entries);
    // When the window has nothing to offer, the command ends without any box.
    if (m_confirm->hasNothingToShow()) {
        detachFrame(m_confirm.get());
        m_confirm = nullptr;
        stop();
        return;
    }
    m_confirm->addFrameEventListener(frameListener(this, &UserCmdQuickLoadQiv::onConfirmClosed));
    m_confirm->activate(true);
    m_confirming = true;
}

void UserCmdQuickLoadQiv::onConfirmClosed(const ruvo::qiv::FrameEvent& event)
{
    if (!m_confirming || !m_confirm || event.frame != m_confirm.get())
        return;
    if (m_confirm->isConfirmed()) {
        // The proxy refuses while loading is off, and starts a new game when the load fails.
        ruvo::core::ReportsNamedByBox namedByBox;
        // ok needs a proxy. On failure a box names the selected path, and the command finishes
        // either way.
        bool ok = m_proxy && m_proxy->load(m_confirm->getSelectedPath());
        if (!ok)
            showBox(loadFailureText(m_confirm->getSelectedPath()));
    }
    // The window is let go and the command ends whether the player confirmed or cancelled.
    m_confirm = nullptr;
    finish(true);
    if (m_pause)
        m_pause->resume();
    m_confirming = false;
}

}
