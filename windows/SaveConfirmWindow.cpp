/*
 * Builds the confirmation frame for a save or a load, with helpers that turn quick files into
 * SaveEntry values, marks and date lines. The constructor lays out the header, body and footer.
 * The owner then fills the frame with showCurrentState, showFileSummary or setEntries and calls
 * activate, which makes it modal and, in save mode, starts the clock task behind run. OK or Enter
 * sets m_confirmed and closes; Cancel, Escape and a right press only close. The date list's events
 * call selectEntry for a selection and showEntry for a highlighted line, which is a preview only.
 */
#include "windows/SaveConfirmWindow.h"

#include "app/context/ContextManager.h"
#include "core/MessageCatalog.h"
#include "image/ImageBRGB.h"
#include "ui/DropDownList.h"
#include "ui/EditBox.h"
#include "ui/ImageLabel.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/TextLabel.h"
#include "ui/UIComponent.h"
#include "windows/MessageBox.h"

#include <algorithm>
#include <ctime>

namespace tyr {

using ruvo::imagecompo::makeComponent;
using ruvo::qiv::Panel;
using ruvo::qiv::PushButton;
using ruvo::qiv::TextLabel;

namespace {

// Set on the buttons through setActionCommand and read back as command[0] in actionPerformed.
enum : int32_t { CodeOk = 1, CodeCancel = 2 };

// A null label is ignored: m_date is dropped when a date list replaces it, and m_commentText
// exists only in load mode.
void setLabel(TextLabel* label, const std::u16string& text)
{
    if (!label)
        return;
    label->setText(text);
    label->invalidateAll();
}

}

std::shared_ptr<ruvo::image::Image> getSummaryThumbnail(const ContextSummary& summary)
{
    // An item of another type becomes null through the dynamic_cast, so the caller gets null.
    auto* item = dynamic_cast<ContextSummaryImage*>(summary.findItem("thumbnail").get());
    return item ? item->getImage() : nullptr;
}

std::vector<SaveEntry> quickSaveEntries(ContextManager& manager)
{
    std::vector<SaveEntry> entries;
    // Paths and summaries are moved out of the returned list, and the entries keep its order,
    // which setEntries relies on for "newest".
    for (ContextManager::QuickSaveFile& file : manager.inspectQuickSaves())
        entries.push_back({ std::move(file.path), std::move(file.summary), file.state, file.time });
    return entries;
}

std::u16string saveFileMark(ContextManager::SaveFileState state)
{
    using State = ContextManager::SaveFileState;
    return state == State::Damaged ? ruvo::core::translate("DAMAGED DATA")
        : state == State::OtherGame ? ruvo::core::translate("DATA OF ANOTHER GAME OR VERSION")
                                    : std::u16string();
}

namespace {

// The line of the date list (and the date label) for an entry: its saved date, or for a file that
// cannot be loaded the time the file was written and its mark.
std::u16string entryDateText(const SaveEntry& entry)
{
    if (entry.isLoadable())
        return formatSummaryDate(entry.summary ? entry.summary->getDate("date") : nullptr);
    // A file that cannot be loaded has no usable saved date, so its write time is formatted, then
    // an ideographic space and the mark are added.
    ContextSummaryDate written(entry.time);
    return formatSummaryDate(&written) + u"\u3000" + saveFileMark(entry.state);
}

}

std::function<int64_t()>& windowClock()
{
    // Tests can replace this through the returned reference; run reads it on every tick.
    static std::function<int64_t()> clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
    return clock;
}

SaveConfirmWindowQiv::SaveConfirmWindowQiv(ruvo::imagecompo::Component* parent, bool saveMode)
    : Frame(parent, saveMode ? "save-confirm-window" : "load-confirm-window", "tyr-saveconfirm")
    , m_saveMode(saveMode)
{
    setFocusable(true);
    // The cast picks the KeyListener base; the destructor removes the same pointer.
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    addRoutedListener(RightPressList, this);

    // A null text leaves the label empty, to be filled later from a summary.
    auto label = [](ruvo::imagecompo::Component* parent, const char* id, const char* styleClass, const char* text) {
        auto l = makeComponent<TextLabel>(parent, id, styleClass);
        if (text)
            l->setText(ruvo::core::translate(text));
        l->setVisible(true);
        return l;
    };
    auto panel = [](ruvo::imagecompo::Component* parent, const char* id, const char* styleClass) {
        auto p = makeComponent<Panel>(parent, id, styleClass);
        p->setVisible(true);
        return p;
    };
    m_header = panel(this, "header", "tyr-saveconfirm-header");
    m_caption = label(m_header.get(), "caption", "tyr-saveconfirm-caption", ruvo::messageId("Save Confirmation"));
    m_body = panel(this, "body", "tyr-saveconfirm-body");
    m_thumbnail = makeComponent<ruvo::qiv::ImageLabel>(m_body.get(), "thumbnail", "tyr-saveconfirm-thumbnail");
    m_thumbnail->setVisible(true);
    m_info = panel(m_body.get(), "info-panel", "tyr-saveconfirm-info-panel");
    label(m_info.get(), "chapter-caption", "tyr-saveconfirm-info-caption", ruvo::messageId("Scene Name"));
    m_chapter = label(m_info.get(), "chapter", "tyr-saveconfirm-chapter", nullptr);
    // Kept in a member so that setEntries can add it again just before it creates the date list.
    m_dateCaption
        = label(m_info.get(), "date-caption", "tyr-saveconfirm-info-caption", ruvo::messageId("Save Date Time"));
    m_date = label(m_info.get(), "date", "tyr-saveconfirm-date", nullptr);
    label(m_info.get(), "message-caption", "tyr-saveconfirm-info-caption", ruvo::messageId("Display Message"));
    m_message = label(m_info.get(), "message", "tyr-saveconfirm-message", nullptr);
    label(m_info.get(), "comment-caption", "tyr-saveconfirm-info-caption", ruvo::messageId("Comment"));
    // In save mode the comment can be edited; in load mode it is a label. setCommentText and
    // getComment check which of the two exists.
    if (saveMode) {
        m_commentEdit = makeComponent<ruvo::qiv::EditBox>(m_info.get(), "comment", "tyr-saveconfirm-comment-edit");
        m_commentEdit->setMaxLength(MaxCommentLength);
        m_commentEdit->setVisible(true);
    } else {
        m_commentText = label(m_info.get(), "comment", "tyr-saveconfirm-comment-text", nullptr);
    }
    m_footer = panel(this, "footer", "tyr-saveconfirm-footer");
    // Each button sends its code to actionPerformed on this window.
    auto button = [this](const char* id, const char* styleClass, const char* text, int32_t code) {
        auto b = makeComponent<PushButton>(m_footer.get(), id, styleClass);
        b->setText(ruvo::core::translate(text));
        b->setActionCommand(code, 0, 0);
        b->addActionListener(this);
        b->setVisible(true);
        return b;
    };
    m_ok = button(saveMode ? "save-button" : "load-button", "tyr-saveconfirm-ok",
        saveMode ? ruvo::messageId("Save") : ruvo::messageId("Load"), CodeOk);
    m_cancel = button("cancel-button", "tyr-saveconfirm-cancel", ruvo::messageId("Cancel"), CodeCancel);
}

SaveConfirmWindowQiv::~SaveConfirmWindowQiv()
{
    // Stops the clock task that activate schedules in save mode before the listeners are removed.
    cancel();
    if (m_dateList)
        m_dateList->removeChangeListener(this);
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeRoutedListener(RightPressList, this);
}

void SaveConfirmWindowQiv::setCaption(const std::u16string& text)
{
    setLabel(m_caption.get(), text);
}

bool SaveConfirmWindowQiv::showCurrentState(ContextManager& manager)
{
    // When no summary can be made, the labels are left unchanged.
    ContextSummaryPtr summary = manager.createSummary();
    if (!summary)
        return false;
    showSummary(*summary);
    return true;
}

bool SaveConfirmWindowQiv::showFileSummary(ContextManager& manager, const std::u16string& path)
{
    ContextSummaryPtr summary = manager.readFileSummary(path);
    if (!summary)
        return false;
    showSummary(*summary);
    return true;
}

void SaveConfirmWindowQiv::showSummary(const ContextSummary& summary)
{
    // Only the items the summary has are written; any other label keeps its old text, which is why
    // showEntry clears first.
    if (const ContextSummaryString* chapter = summary.getString("chapter"))
        setLabel(m_chapter.get(), chapter->getText());
    // m_date is null once a date list has replaced it.
    if (m_date)
        setLabel(m_date.get(), formatSummaryDate(summary.getDate("date")));
    if (const ContextSummaryString* text = summary.getString("textarea"))
        setLabel(m_message.get(), text->getText());
    if (const ContextSummaryString* comment = summary.getString("comment"))
        setCommentText(comment->getText());
    if (auto image = getSummaryThumbnail(summary)) {
        m_thumbnail->setImage(image);
        m_thumbnail->invalidateAll();
    }
}

void SaveConfirmWindowQiv::setCommentText(const std::u16string& text)
{
    if (m_commentEdit) {
        m_commentEdit->setText(text);
        m_commentEdit->invalidateAll();
    } else {
        setLabel(m_commentText.get(), text);
    }
}

std::u16string SaveConfirmWindowQiv::getComment() const
{
    if (m_commentEdit)
        return m_commentEdit->getText();
    if (m_commentText)
        return m_commentText->getText();
    return {};
}

// Returns an empty path while nothing is selected (-1) or when the index is out of range.
std::u16string SaveConfirmWindowQiv::getSelectedPath() const
{
    if (m_selectedEntry < 0 || static_cast<size_t>(m_selectedEntry) >= m_entries.size())
        return {};
    return m_entries[static_cast<size_t>(m_selectedEntry)].path;
}

void SaveConfirmWindowQiv::setEntries(const std::vector<SaveEntry>& entries)
{
    // An empty list only sets the flag. After entries are set, later calls are ignored and the
    // first list stays.
    if (entries.empty()) {
        m_nothingToShow = true;
        return;
    }
    if (!m_entries.empty())
        return;
    m_entries = entries;
    // For example, with three entries where only the second loads, the date label becomes a
    // three-line list, first is 1, and entry 1 is selected.
    if (m_entries.size() >= 2) {
        if (m_date) {
            m_info->removeChild(m_date.get());
            m_date = nullptr;
        }
        m_info->addChild(m_dateCaption.get());
        m_dateList = makeComponent<ruvo::qiv::DropDownList>(m_info.get(), "date-list", "tyr-saveconfirm-date-list");
        m_dateList->setVisible(true);
    }
    // The newest file that loads; the newest of all when none does (to show its mark).
    auto loadable = std::find_if(m_entries.begin(), m_entries.end(), [](const SaveEntry& e) { return e.isLoadable(); });
    // When none loads, index 0 is selected so its mark shows, and selectEntry disables OK.
    const int32_t first = loadable == m_entries.end() ? 0 : static_cast<int32_t>(loadable - m_entries.begin());
    if (m_dateList) {
        for (const SaveEntry& entry : m_entries)
            m_dateList->addItem(entryDateText(entry));
        m_dateList->setSelectedIndex(static_cast<uint32_t>(first));
        // The listener is added after the first setSelectedIndex, so that call sends no event
        // here; selectEntry shows the entry itself.
        m_dateList->addChangeListener(this);
    }
    // m_selectedEntry starts at -1, so this first call always passes the same-index check.
    selectEntry(first);
}

void SaveConfirmWindowQiv::clearPreview()
{
    m_thumbnail->setImage(nullptr);
    m_thumbnail->invalidateAll();
    for (TextLabel* label : { m_chapter.get(), m_date.get(), m_message.get() })
        setLabel(label, u"");
    setCommentText(u"");
}

void SaveConfirmWindowQiv::showEntry(int32_t index)
{
    // Showing the index already on screen does nothing, so repeated highlights of one line don't
    // redraw.
    if (index == m_shownEntry || index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return;
    m_shownEntry = index;
    // Nothing of the entry shown before stays: a summary fills only the items it has.
    clearPreview();
    const SaveEntry& entry = m_entries[static_cast<size_t>(index)];
    // A file that cannot be loaded shows its mark in the scene-name label. The date label shows
    // the same line as the list, unless the list has replaced the label.
    if (!entry.isLoadable()) {
        setLabel(m_chapter.get(), saveFileMark(entry.state));
        setLabel(m_date.get(), entryDateText(entry));
    } else if (entry.summary) {
        showSummary(*entry.summary);
    }
    // The sizes before and after pack show whether the content changed the window's size.
    const ruvo::imagecompo::Rect before = getRect();
    pack();
    // A window that changed its size stays in the middle; not under an open date list, whose box
    // hangs at the place of the list.
    const ruvo::imagecompo::Rect after = getRect();
    if ((after.width != before.width || after.height != before.height) && !(m_dateList && m_dateList->getDropBox()))
        centerInParent();
    invalidateAll();
}

void SaveConfirmWindowQiv::selectEntry(int32_t index)
{
    if (index == m_selectedEntry || index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return;
    m_selectedEntry = index;
    // Skipped when the list already shows the index, as when the call comes from its own
    // SelectionChanged.
    if (m_dateList && m_dateList->getSelectedIndex() != static_cast<uint32_t>(index))
        m_dateList->setSelectedIndex(static_cast<uint32_t>(index));
    // Only a file that loads can be confirmed.
    m_ok->setEnabled(m_entries[static_cast<size_t>(index)].isLoadable());
    // OK follows the selected entry only; a preview from showEntry alone never changes it.
    showEntry(index);
}

void SaveConfirmWindowQiv::activate(bool takeFocus)
{
    // The frame is sized and centered before it is shown.
    pack();
    centerInParent();
    if (!isVisible())
        setVisible(true);
    if (takeFocus)
        requestFocus();
    // Modal until close calls closeModal.
    MessageBoxQivImpl::captureModal(*this);
    // Only save mode shows a running clock; run also returns at once when m_date is gone.
    if (m_saveMode)
        ruvo::core::TimerTask::scheduleRepeatAfter(this, ClockPeriodMs, ClockPeriodMs, 0);
    // Typing goes to the comment; without one, the OK button shows that Enter confirms.
    if (m_commentEdit)
        m_commentEdit->requestFocus();
    else if (takeFocus && m_ok)
        m_ok->requestFocus();
}

void SaveConfirmWindowQiv::close()
{
    // The clock is stopped before the modal capture is released.
    cancel();
    MessageBoxQivImpl::closeModal(*this);
}

void SaveConfirmWindowQiv::run()
{
    if (!m_date)
        return;
    // The clock is read on each tick, so a fixed test clock gives the same line every time.
    ContextSummaryDate now(windowClock()());
    setLabel(m_date.get(), formatSummaryDate(&now));
}

void SaveConfirmWindowQiv::confirmAndClose()
{
    // Enter as the disabled button: an entry that cannot be loaded is not confirmed.
    if (!m_ok->getModel().isEnabled())
        return;
    // The owner reads this through isConfirmed once the window has closed.
    m_confirmed = true;
    close();
}

void SaveConfirmWindowQiv::actionPerformed(const ruvo::core::ActionEvent& event)
{
    // Events that arrive after the window has closed, such as a second click, are ignored.
    if (!isOpen())
        return;
    if (event.command[0] == CodeOk)
        confirmAndClose();
    else if (event.command[0] == CodeCancel)
        close();
}

void SaveConfirmWindowQiv::stateChanged(const ruvo::core::ChangeEvent& event)
{
    if (!m_dateList || event.source != static_cast<ruvo::qiv::UIComponent*>(m_dateList.get()))
        return;
    switch (event.what) {
    case ruvo::qiv::DropDownList::SelectionChanged:
        // A selected index at or past the item count is ignored.
        if (m_dateList->getSelectedIndex() < m_dateList->getItemCount())
            selectEntry(static_cast<int32_t>(m_dateList->getSelectedIndex()));
        break;
    case ruvo::qiv::DropDownList::HotChanged:
        // Only a preview: the selection, the OK state and getSelectedPath stay as they were.
        showEntry(event.value);
        break;
    case ruvo::qiv::DropDownList::DropBoxChanged:
        // A value of 0 means the box closed: the preview returns to the selected entry, which
        // redraws if a highlight showed another one.
        if (event.value == 0) {
            showEntry(m_selectedEntry);
            // The previews under the open box may have changed the window's size.
            centerInParent();
        }
        break;
    default:
        break;
    }
}

void SaveConfirmWindowQiv::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (!isOpen())
        return;
    // Keys are matched by their command names, not by key codes.
    if (ruvo::qiv::matchesKeyCommand(u"Basic.Enter", event))
        confirmAndClose();
    else if (ruvo::qiv::matchesKeyCommand(u"Basic.Escape", event))
        close();
}

bool SaveConfirmWindowQiv::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // One function answers for the frame and for its key listener: every key stops here.
    return true;
}

void SaveConfirmWindowQiv::rightPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (!isOpen())
        return;
    // A right press acts like Cancel; marking it handled stops it from going further.
    close();
    args.handled = true;
}

}
