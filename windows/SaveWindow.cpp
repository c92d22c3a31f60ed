/*
 * Shows the saved games as pages of slot buttons and runs a save or a load of the chosen file,
 * plus the command that opens this window. SaveWindowQiv builds a header of page radio buttons, a
 * body of SaveSlotButton rows and a footer of action buttons, and refresh fills each slot from
 * ContextManager::inspectSlot. A click goes through actionPerformed to confirm, which opens a
 * SaveConfirmWindowQiv and moves m_state from Idle to Confirming. onConfirmClosed calls the proxy,
 * then either returns to Idle, closes the window, or shows a box (FailureShown) whose closing
 * returns to Idle through endConfirmation. Window input is off and the action, page and key
 * handlers do nothing outside Idle; UserCmdSaveLoadQiv pauses the game, makes a fresh window on
 * each execute, and resumes and finishes when it closes.
 */
#include "windows/SaveWindow.h"

#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "app/settings/AppSettingsBase.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "image/Image.h"
#include "platform/FileDialogs.h"
#include "scenario/PauseState.h"
#include "ui/ImageLabel.h"
#include "ui/Panel.h"
#include "ui/RadioButton.h"
#include "ui/TextLabel.h"
#include "ui/UIComponent.h"
#include "windows/MessageBox.h"
#include "windows/SaveConfirmWindow.h"

#include <cstdio>

namespace tyr {

using ruvo::imagecompo::makeComponent;
using ruvo::qiv::Panel;
using ruvo::qiv::PushButton;
using ruvo::qiv::TextLabel;

namespace {

// Process-wide latest slot, shared by every window built in the run; -1 means none, and the
// constructor uses it to pick the first page shown.
int32_t g_latestSlotId = -1;

std::u16string ascii(const std::string& text)
{
    // Each byte becomes one UTF-16 unit unchanged, so the result is right only for ASCII text such
    // as the digits and ids built in this file.
    return std::u16string(text.begin(), text.end());
}

// A slot number as the window and the confirmation's title show it: at least two digits ("05").
std::u16string slotNumberText(int32_t slot)
{
    char number[16];
    // 16 bytes hold any int with its sign; numbers of three or more digits keep them all.
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(slot));
    return ascii(number);
}

void setLabel(TextLabel* label, const std::u16string& text)
{
    // A null label is ignored, and an unchanged text costs no redraw.
    if (label && label->getText() != text) {
        label->setText(text);
        label->invalidateAll();
    }
}

}

int32_t getLatestSlotId()
{
    return g_latestSlotId;
}

void setLatestSlotId(int32_t slot)
{
    // The unsigned cast turns negatives into huge values, so one comparison rejects both ends: -1
    // becomes 4294967295 and gives -1, 63 stays 63, 64 gives -1.
    g_latestSlotId = static_cast<uint32_t>(slot) < 64u ? slot : -1;
}

void readLatestSlotId(const VyrReader* reader)
{
    AppSettingsReader settings(reader, u"");
    // An unopened settings store leaves the current value untouched.
    if (!settings.isOpen())
        return;
    int32_t value = settings.readInt("LatestSlotId", -1);
    // On a read error the value already held is kept, not the default -1 returned by readInt.
    if (settings.hasError())
        return;
    setLatestSlotId(value);
}

void writeLatestSlotId(const VyrReader* reader)
{
    AppSettingsWriter settings(reader, u"");
    if (settings.isOpen())
        settings.writeInt("LatestSlotId", g_latestSlotId);
}

SaveFileChooser& saveFileChooser()
{
    // Built once on first use; since a reference is returned, a caller can assign a different
    // function that every later call then uses.
    static SaveFileChooser chooser = [](bool save, const std::u16string& initialFile, const std::u16string& title,
                                         const std::u16string& filterName,
                                         const std::u16string& extension) -> std::optional<std::u16string> {
        // Returning nullopt here, rather than an empty path, tells askForFile to explain that no
        // dialog exists instead of treating it as a cancel.
        if (!ruvo::win32util::hasFileDialogProgram())
            return std::nullopt;
        return save ? ruvo::win32util::showSaveFileDialog(initialFile, title, filterName, extension)
                    : ruvo::win32util::showOpenFileDialog(initialFile, title, filterName, extension);
    };
    return chooser;
}

void detachFrame(ruvo::qiv::Frame* frame)
{
    // Null frames and frames that are not open are left alone, so calling this twice is harmless.
    if (!frame || !frame->isOpen())
        return;
    // Capture is released first so the mouse does not stay held by a frame that is no longer on
    // screen.
    frame->releaseMouse();
    if (auto* parent = frame->getParent())
        parent->removeChild(frame);
}

// ---------------------------------------------------------------- slot button

SaveSlotButton::SaveSlotButton(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass)
    : PushButton(parent, id, styleClass)
{
    const std::string& c = styleClass;
    // Child style classes derive from the button's own class, e.g. "tyr-save-slot" gives
    // "tyr-save-slot-body"; the body is mouse-transparent so clicks on the summary reach the
    // button.
    m_body = makeComponent<Panel>(this, "", c + "-body");
    m_body->setMouseTransparent(true);
    m_thumbnail = makeComponent<ruvo::qiv::ImageLabel>(m_body.get(), "", c + "-thumbnail");
    m_thumbnail->setVisible(true);
    m_info = makeComponent<Panel>(m_body.get(), "", c + "-info");
    m_info->setVisible(true);
    // Makes a visible label inside the info panel; text is translated only when given, so value
    // labels start empty.
    auto label = [this](const std::string& id, const std::string& styleClass, const char* text) {
        auto l = makeComponent<TextLabel>(m_info.get(), id, styleClass);
        if (text)
            l->setText(ruvo::core::translate(text));
        l->setVisible(true);
        return l;
    };
    // Added in pairs, each caption followed by its value label; only captions get ids derived from
    // the button's id.
    label(id + "-info-chapter-caption", c + "-info-caption", ruvo::messageId("Scene Name"));
    m_chapter = label("", c + "-chapter", nullptr);
    label(id + "-info-date-caption", c + "-info-caption", ruvo::messageId("Save Date Time"));
    m_date = label("", c + "-date", nullptr);
    label(id + "-info-comment-caption", c + "-info-caption", ruvo::messageId("Comment/Display Message"));
    m_comment = label("", c + "-comment", nullptr);
    // Over the button, also while it shows "NO DATA"; clicks pass to the button.
    m_number = makeComponent<TextLabel>(this, id + "-number", c + "-number");
    m_number->setMouseTransparent(true);
    m_number->setVisible(true);
}

void SaveSlotButton::setSlotNumber(int32_t slot)
{
    setLabel(m_number.get(), slotNumberText(slot));
}

void SaveSlotButton::setLook(Look look)
{
    m_look = look;
    // Only Filled shows the summary body; the visibility is touched only when it changes.
    const bool filled = look == Look::Filled;
    if (m_body->isVisible() != filled) {
        m_body->setVisible(filled);
        m_body->invalidateAll();
    }
    // The mark becomes the button's own text; Filled gives nullptr and so empty text, leaving
    // nothing over the summary.
    const char* mark = look == Look::Empty ? ruvo::messageId("NO DATA")
        : look == Look::Damaged            ? ruvo::messageId("DAMAGED DATA")
        : look == Look::OtherGame          ? ruvo::messageId("DATA OF ANOTHER GAME OR VERSION")
                                           : nullptr;
    setText(mark ? std::u16string(ruvo::core::translate(mark)) : std::u16string());
    invalidateAll();
}

void SaveSlotButton::setSummary(const std::shared_ptr<ruvo::image::Image>& image, const std::u16string& chapter,
    const std::u16string& date, const std::u16string& comment)
{
    // The image is set and redrawn every time, while the three labels redraw only when their text
    // changes.
    m_thumbnail->setImage(image);
    m_thumbnail->invalidateAll();
    setLabel(m_chapter.get(), chapter);
    setLabel(m_date.get(), date);
    setLabel(m_comment.get(), comment);
}

// ---------------------------------------------------------------- window

SaveWindowQiv::SaveWindowQiv(ruvo::imagecompo::Component* parent, bool saveMode, std::u16string saveOnExitName,
    std::shared_ptr<ContextManager> manager, UserSaveLoadProxy* proxy, MessageBoxFactory* factory)
    : Frame(parent, saveMode ? "save-window" : "load-window", "tyr-save")
    , m_saveMode(saveMode)
    , m_manager(std::move(manager))
    , m_proxy(proxy)
    , m_factory(factory)
    , m_saveOnExitName(std::move(saveOnExitName))
{
    // Focus is needed for keyPressed; both listeners added here are removed in the destructor.
    setFocusable(true);
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    addRoutedListener(RightPressList, this);

    auto panel = [](ruvo::imagecompo::Component* parent, const char* id, const char* styleClass) {
        auto p = makeComponent<Panel>(parent, id, styleClass);
        p->setVisible(true);
        return p;
    };
    auto header = panel(this, "header", "tyr-save-header");
    auto caption = makeComponent<TextLabel>(header.get(), "caption", "tyr-save-caption");
    caption->setText(saveMode ? ruvo::core::translate("Save") : ruvo::core::translate("Load"));
    caption->setVisible(true);
    auto pages = panel(header.get(), "page-selector", "tyr-save-page-panel");
    // Ids run "page00" to "page07" and labels "1" to "8"; the index in the group equals the page
    // number that setPage uses.
    for (int32_t i = 0; i < PageCount; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "page%02d", static_cast<int>(i));
        auto button = makeComponent<ruvo::qiv::RadioButton>(pages.get(), id, "tyr-save-page-button");
        button->setText(ascii(std::to_string(i + 1)));
        button->setVisible(true);
        m_pageGroup.insertButton(i, button);
    }
    m_pageGroup.addChangeListener(this);

    m_body = panel(this, "body", "tyr-save-body");
    // Slot buttons carry codes CodeFirstSlot + position (4 to 11), a position on the page rather
    // than a slot number; actionPerformed adds the page offset.
    for (int32_t i = 0; i < SlotsPerPage; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "slot%02d", static_cast<int>(i));
        auto slot = makeComponent<SaveSlotButton>(m_body.get(), id, "tyr-save-slot");
        slot->setActionCommand(CodeFirstSlot + i, 0, 0);
        slot->addActionListener(this);
        slot->setVisible(true);
        m_slots.push_back(slot);
    }

    auto footer = panel(this, "footer", "tyr-save-footer");
    auto button = [this, &footer](const char* id, const char* styleClass, const char* text, int32_t code) {
        auto b = makeComponent<PushButton>(footer.get(), id, styleClass);
        b->setText(ruvo::core::translate(text));
        b->setActionCommand(code, 0, 0);
        b->addActionListener(this);
        b->setVisible(true);
        return b;
    };
    // The save-on-exit button exists only in a load window with a name, and the quick button only
    // in a load window; refresh checks each pointer before use.
    if (!saveMode && !m_saveOnExitName.empty())
        m_saveOnExitButton
            = button("save-on-exit-button", "tyr-save-on-exit", ruvo::messageId("SaveOnExit"), CodeSaveOnExit);
    if (!saveMode)
        m_quickButton = button("quick-button", "tyr-save-quick", ruvo::messageId("Quick"), CodeQuick);
    button("any-button", "tyr-save-anyfile", ruvo::messageId("Any file"), CodeAnyFile);
    button("close-button", "tyr-save-close", ruvo::messageId("Close"), CodeClose);

    // m_currentPage starts at -1 so setPage passes its same-page test even for page 0. No latest
    // slot: -1 / 8 = 0, page 0; latest slot 42: 42 / 8 = 5, page 5.
    setPage(pageOfSlot(getLatestSlotId()));
}

SaveWindowQiv::~SaveWindowQiv()
{
    // The failure box goes first, then any open confirmation is taken off the screen before the
    // listeners are removed.
    m_failureBox.reset();
    if (m_confirm) {
        detachFrame(m_confirm.get());
        m_confirm = nullptr;
    }
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeRoutedListener(RightPressList, this);
}

int32_t SaveWindowQiv::pageOfSlot(int32_t slot)
{
    // Division truncates toward zero: -1 / 8 = 0, -9 / 8 = -1 clamped to 0, 70 / 8 = 8 clamped to
    // 7.
    int32_t page = slot / SlotsPerPage;
    return page < 0 ? 0 : page >= PageCount ? PageCount - 1 : page;
}

SaveSlotButton* SaveWindowQiv::getSlotButton(int32_t position) const
{
    // A negative position is rejected before the cast to size_t could wrap it.
    if (position < 0 || static_cast<size_t>(position) >= m_slots.size())
        return nullptr;
    return m_slots[static_cast<size_t>(position)].get();
}

void SaveWindowQiv::setPage(int32_t page)
{
    // The unsigned cast rejects negatives and pages of 8 or more in one test; asking for the shown
    // page does nothing.
    if (static_cast<uint32_t>(page) >= static_cast<uint32_t>(PageCount) || page == m_currentPage)
        return;
    m_currentPage = page;
    refresh();
    // Set only when it differs, so a call that came from the group's own change does not select
    // again.
    if (m_pageGroup.getSelectedIndex() != page)
        m_pageGroup.setSelectedIndex(page);
}

ruvo::qiv::UIComponent* SaveWindowQiv::findEntryFocus(bool last)
{
    if (!last) {
        for (const auto& slot : m_slots) {
            if (slot->isFocusTarget())
                return slot.get();
        }
    }
    // When no slot can take focus, as in a load window where every slot is disabled, the frame's
    // own choice is used.
    return Frame::findEntryFocus(last);
}

void SaveWindowQiv::refresh()
{
    // Slot number is page * 8 + position: page 2, position 3 shows slot 19.
    for (int32_t i = 0; i < SlotsPerPage; ++i)
        updateSlot(i, m_currentPage * SlotsPerPage + i);
    // Enabled while any quick file is there: the list it opens marks those that do not load.
    if (m_quickButton)
        m_quickButton->setEnabled(m_manager && m_manager->hasQuickFiles());
    // Offered only when the save-on-exit file inspects as Sound; a missing or damaged one leaves
    // the button disabled.
    if (m_saveOnExitButton && !m_saveOnExitName.empty())
        m_saveOnExitButton->setEnabled(m_manager
            && m_manager->inspectSaveFile(m_manager->getContextFilePath(m_saveOnExitName)).state
                == ContextManager::SaveFileState::Sound);
    // Packing and centering again because label texts may have changed the window's size.
    pack();
    centerInParent();
}

void SaveWindowQiv::updateSlot(int32_t position, int32_t slot)
{
    SaveSlotButton* button = getSlotButton(position);
    if (!button)
        return;
    button->setSlotNumber(slot);
    using State = ContextManager::SaveFileState;
    ContextManager::SaveFileInfo file = m_manager ? m_manager->inspectSlot(slot) : ContextManager::SaveFileInfo {};
    if (file.state == State::Sound) {
        const ContextSummaryPtr& summary = file.summary;
        // A string the summary lacks yields empty text.
        auto text = [&summary](const char* name) {
            const ContextSummaryString* item = summary->getString(name);
            return item ? item->getText() : std::u16string();
        };
        std::u16string comment = text("comment");
        button->setLook(SaveSlotButton::Look::Filled);
        button->setSummary(getSummaryThumbnail(*summary), text("chapter"), formatSummaryDate(summary->getDate("date")),
            comment.empty() ? text("textarea") : comment);
        button->setEnabled(true);
    } else {
        // Missing gives Empty and OtherGame gives OtherGame; every other state shows as Damaged.
        button->setLook(file.state == State::Missing ? SaveSlotButton::Look::Empty
                : file.state == State::OtherGame     ? SaveSlotButton::Look::OtherGame
                                                     : SaveSlotButton::Look::Damaged);
        // Non-Sound slots can be chosen only when saving, where they are overwritten after the
        // confirmation.
        button->setEnabled(m_saveMode);
    }
}

void SaveWindowQiv::activate(bool takeFocus)
{
    pack();
    centerInParent();
    if (!isVisible())
        setVisible(true);
    if (takeFocus)
        requestFocus();
    // Input is captured modally only after the window is shown and focused.
    MessageBoxQivImpl::captureModal(*this);
}

void SaveWindowQiv::close()
{
    MessageBoxQivImpl::closeModal(*this);
}

void SaveWindowQiv::actionPerformed(const ruvo::core::ActionEvent& event)
{
    // Ignored while a confirmation or box is up, after closing, or without a manager, since every
    // branch below uses m_manager.
    if (!isOpen() || m_state != Idle || !m_manager)
        return;
    // The first command value is the code given by setActionCommand.
    int32_t code = event.command[0];
    switch (code) {
    case CodeSaveOnExit:
        if (!m_saveMode)
            confirm(ruvo::core::translate("Load From SaveOnExit"), m_manager->getContextFilePath(m_saveOnExitName), -1);
        return;
    case CodeQuick:
        if (!m_saveMode) {
            // The list lives only in this scope; confirm hands it to the confirmation window
            // through setEntries before returning.
            std::vector<SaveEntry> quick = quickSaveEntries(*m_manager);
            confirm(ruvo::core::translate("Quick Load"), std::u16string(), -1, &quick);
        }
        return;
    case CodeAnyFile:
        askForFile();
        return;
    case CodeClose:
        close();
        return;
    default:
        break;
    }
    if (code < CodeFirstSlot || code >= CodeFirstSlot + SlotsPerPage)
        return;
    // Example: page 3, code 6 gives 3 * 8 + 2 = 26 and the title "Save : 26" or "Load : 26".
    int32_t slot = m_currentPage * SlotsPerPage + code - CodeFirstSlot;
    std::u16string title = m_saveMode ? ruvo::core::translate("Save") : ruvo::core::translate("Load");
    title += u" : " + slotNumberText(slot);
    confirm(title, m_manager->getSlotFilePath(slot), slot);
}

void SaveWindowQiv::askForFile()
{
    const std::u16string& extension = m_manager->getExtension();
    // The extension is expected to begin with a dot; with fewer than two characters there is no
    // name to filter on and nothing happens.
    if (extension.size() < 2)
        return;
    // The chooser takes the extension without its leading character.
    std::u16string bare = extension.substr(1);
    std::u16string filter = ruvo::core::translate("Saved game data file");
    filter += u"(*" + extension + u")";
    std::u16string initial = m_manager->getContextFilePath(u"default" + extension);
    std::u16string title
        = m_saveMode ? ruvo::core::translate("Save Game Data") : ruvo::core::translate("Load Game Data");
    std::optional<std::u16string> chosen
        = saveFileChooser() ? saveFileChooser()(m_saveMode, initial, title, filter, bare) : std::nullopt;
    if (!chosen) {
        // Called from Idle, showBox moves straight to FailureShown, so the box blocks the window
        // until it is closed.
        showBox(ruvo::core::translate("No window for choosing a file can be opened.\nInstall zenity or kdialog to use it."));
        return;
    }
    const std::u16string& path = *chosen;
    // An empty path means the dialog was cancelled: no confirmation, no message.
    if (path.empty())
        return;
    confirm(m_saveMode ? ruvo::core::translate("Save : File user selected")
                       : ruvo::core::translate("Load : File user selected"),
        path, -1);
}

void SaveWindowQiv::confirm(const std::u16string& title, const std::u16string& path, int32_t slot,
    const std::vector<SaveEntry>* entries)
{
    // Only one choice runs at a time; calls outside Idle are dropped.
    if (m_state != Idle)
        return;
    // A leftover confirmation is removed before a new one replaces it.
    if (m_confirm) {
        detachFrame(m_confirm.get());
        m_confirm = nullptr;
    }
    // Made under the window's parent, so it stands beside the window rather than inside it.
    auto window = makeComponent<SaveConfirmWindowQiv>(getParent(), m_saveMode);
    window->setCaption(title);
    bool filled = false;
    // A save shows the current game regardless of path; a load shows the list when entries are
    // given, else the file's summary.
    if (m_saveMode) {
        filled = window->showCurrentState(*m_manager);
    } else if (entries) {
        window->setEntries(*entries);
        filled = !window->hasNothingToShow();
    } else {
        filled = window->showFileSummary(*m_manager, path);
    }
    // Nothing to show: the new window is removed and the state stays Idle, so the click has no
    // visible effect.
    if (!filled) {
        if (auto* parent = window->getParent())
            parent->removeChild(window.get());
        return;
    }
    m_confirm = window;
    // The listener is attached before activation so the closing event cannot be missed.
    m_confirm->addFrameEventListener(frameListener(this, &SaveWindowQiv::onConfirmClosed));
    m_confirm->activate(true);
    setInputEnabled(false);
    // Path and slot are kept for onConfirmClosed; slot is -1 for any choice not made from a slot
    // button.
    m_pendingPath = path;
    m_pendingSlot = slot;
    m_state = Confirming;
}

void SaveWindowQiv::onConfirmClosed(const ruvo::qiv::FrameEvent& event)
{
    // Closing events of other frames, or of a confirmation already replaced, are ignored.
    if (!isOpen() || m_state != Confirming || !m_confirm || event.frame != m_confirm.get())
        return;
    // A cancelled confirmation just returns to Idle.
    if (!m_confirm->isConfirmed()) {
        endConfirmation();
        return;
    }
    // A choice from a list: the entry the player confirmed.
    if (std::u16string chosen = m_confirm->getSelectedPath(); !chosen.empty())
        m_pendingPath = std::move(chosen);
    bool ok = false;
    std::u16string failure;
    {
        // The failure's box names the log that says why, or says it where the log could not.
        ruvo::core::ReportsNamedByBox namedByBox;
        if (m_saveMode) {
            // A failure is shown by the window's own box, not a second time by the log.
            ok = m_proxy && m_proxy->save(m_pendingPath, m_confirm->getComment(), m_factory != nullptr);
        } else {
            // The proxy refuses while loading is off, and starts a new game when the load fails.
            ok = m_proxy && m_proxy->load(m_pendingPath);
            // Remembered for onFailureClosed, which closes the window after a failed load.
            m_loadFailed = !ok;
        }
        if (!ok)
            failure = m_saveMode ? saveFailureText(m_pendingPath) : loadFailureText(m_pendingPath);
    }
    // Only a successful save into a slot moves the latest slot; file and list choices carry -1.
    if (ok && m_saveMode && m_pendingSlot >= 0)
        setLatestSlotId(m_pendingSlot);
    // Refreshed before any ending so a slot just written shows its new summary.
    refresh();
    if (ok && m_saveMode)
        endConfirmation();
    else if (ok)
        close();
    else
        showFailure(failure);
}

void SaveWindowQiv::showFailure(const std::u16string& text)
{
    // After endConfirmation has returned to Idle, a late failure text is dropped.
    if (m_state != Confirming)
        return;
    showBox(text);
}

// A box over the window (a failure, or why a dialog cannot open) with the translated text; the
// window takes input again when it is closed.
void SaveWindowQiv::showBox(const std::u16string& text)
{
    // With no factory, or when it makes no box, endConfirmation runs instead; from Idle that does
    // nothing.
    m_failureBox = m_factory ? m_factory->create(getParent(), text, MessageBoxOk) : nullptr;
    if (!m_failureBox) {
        endConfirmation();
        return;
    }
    m_failureBox->addResultListener(boxListener(this, &SaveWindowQiv::onFailureClosed));
    m_failureBox->show();
    setInputEnabled(false);
    m_state = FailureShown;
}

void SaveWindowQiv::onFailureClosed(const MessageBoxEvent&)
{
    // Only the box opened by showBox, while it is still the current step, ends the confirmation.
    if (!isOpen() || m_state != FailureShown)
        return;
    endConfirmation();
    // A failed load has started the game anew (or loading is off): the window's game is gone, and
    // a second choice in it would only be refused with the same box.
    if (!m_saveMode && m_loadFailed)
        close();
}

void SaveWindowQiv::endConfirmation()
{
    // Does nothing from Idle, so input is only re-enabled after showBox or a confirmation turned
    // it off.
    if (m_state == Idle)
        return;
    if (m_confirm) {
        detachFrame(m_confirm.get());
        m_confirm = nullptr;
    }
    m_failureBox.reset();
    m_state = Idle;
    setInputEnabled(true);
}

void SaveWindowQiv::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // Page changes from the group are refused while a confirmation or box is up.
    if (!isOpen() || m_state != Idle || event.source != &m_pageGroup)
        return;
    setPage(m_pageGroup.getSelectedIndex());
}

void SaveWindowQiv::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (!isOpen() || m_state != Idle)
        return;
    // Escape closes only when Idle; the key listener ignores all keys while a confirmation or box
    // is up.
    if (ruvo::qiv::matchesKeyCommand(u"Basic.Escape", event))
        close();
}

bool SaveWindowQiv::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // One function answers for the frame and for its key listener: every key stops here.
    return true;
}

void SaveWindowQiv::rightPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    // Unlike the action and key handlers, this does not check m_state; marking it handled keeps
    // the press from going further.
    if (!isOpen())
        return;
    close();
    args.handled = true;
}

// ---------------------------------------------------------------- command

UserCmdSaveLoadQiv::UserCmdSaveLoadQiv(bool saveMode, std::shared_ptr<ContextManager> manager,
    UserSaveLoadProxy* proxy, ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause,
    MessageBoxFactory* factory, std::u16string saveOnExitName)
    : UserCmd(saveMode ? u"Save" : u"Load")
    , m_saveMode(saveMode)
    , m_manager(std::move(manager))
    , m_proxy(proxy)
    , m_parent(parent)
    , m_pause(std::move(pause))
    , m_factory(factory)
    , m_saveOnExitName(std::move(saveOnExitName))
{
}

UserCmdSaveLoadQiv::~UserCmdSaveLoadQiv()
{
    // A window still on screen when the command goes is taken off at once.
    detachFrame(m_window.get());
}

void UserCmdSaveLoadQiv::execute()
{
    // The game is paused before the window appears and resumed in onWindowClosed.
    if (m_pause)
        m_pause->pause();
    // The previous window is taken off first, so only one shows; its later closing event no longer
    // matches m_window.
    if (m_window)
        detachFrame(m_window.get());
    // A fresh window each time, so its page and slot contents come from the files as they are now.
    m_window = makeComponent<SaveWindowQiv>(m_parent, m_saveMode, m_saveOnExitName, m_manager, m_proxy, m_factory);
    m_window->addFrameEventListener(frameListener(this, &UserCmdSaveLoadQiv::onWindowClosed));
    m_window->activate(true);
}

void UserCmdSaveLoadQiv::onWindowClosed(const ruvo::qiv::FrameEvent& event)
{
    // Events from an older window, or after m_window was cleared, are ignored.
    if (!m_window || event.frame != m_window.get())
        return;
    if (m_pause)
        m_pause->resume();
    finish(true);
    // Cleared last, after resume and finish, so a second closing event of the same window does
    // nothing.
    m_window = nullptr;
}

}
