#pragma once

#include "app/context/ContextManager.h"
#include "app/context/ContextSummary.h"
#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/TimerTask.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}
namespace ruvo::qiv {
class DropDownList;
class EditBox;
class ImageLabel;
class Panel;
class PushButton;
class TextLabel;
}

namespace tyr {

// One saved game offered by the quick load: its file and summary, or a file that cannot be loaded
// (damaged or another game's), which the list shows with its mark and the time the file was written.
struct SaveEntry {
    std::u16string path;
    ContextSummaryPtr summary;
    ContextManager::SaveFileState state { ContextManager::SaveFileState::Sound };
    int64_t time { 0 }; // seconds since 1970, for an entry without a summary

    bool isLoadable() const { return state == ContextManager::SaveFileState::Sound; }
};

// The entries of the quick files as the quick load offers them (ContextManager::inspectQuickSaves).
std::vector<SaveEntry> quickSaveEntries(ContextManager& manager);

// The mark that a save window shows for a file that cannot be loaded ("DAMAGED DATA", "DATA OF
// ANOTHER GAME OR VERSION", translated); empty for the other states.
std::u16string saveFileMark(ContextManager::SaveFileState state);

// The image of the summary's "thumbnail" item when it is an image item, else null.
std::shared_ptr<ruvo::image::Image> getSummaryThumbnail(const ContextSummary& summary);

// The clock of the windows' date lines, seconds since 1970 (time() unless a test fixes it).
std::function<int64_t()>& windowClock();

// Asks before a save or a load: the thumbnail, scene name, date, message and comment of the game
// it is about, with OK and Cancel. In save mode the comment is an edit box of at most 24
// characters and the date is the running clock (every 200 ms); for the quick load a date list
// offers several saves and previews each one it highlights. The owner sets the caption, fills it,
// activates it, and reads whether the player confirmed when it closes.
class SaveConfirmWindowQiv final : public ruvo::qiv::Frame,
                                   public ruvo::core::TimerTask,
                                   public ruvo::core::ActionListener,
                                   public ruvo::core::ChangeListener,
                                   public ruvo::imagecompo::KeyListener,
                                   public ruvo::imagecompo::RoutedMouseEventListener {
public:
    static constexpr uint32_t MaxCommentLength = 24;
    static constexpr uint32_t ClockPeriodMs = 200;

    SaveConfirmWindowQiv(ruvo::imagecompo::Component* parent, bool saveMode);
    ~SaveConfirmWindowQiv() override;

    bool isSaveMode() const { return m_saveMode; }
    bool isConfirmed() const { return m_confirmed; }
    bool hasNothingToShow() const { return m_nothingToShow; }

    void setCaption(const std::u16string& text);
    // The summary of the current state; false when none could be made.
    bool showCurrentState(ContextManager& manager);
    // The summary of a file; false when it has none.
    bool showFileSummary(ContextManager& manager, const std::u16string& path);
    void showSummary(const ContextSummary& summary);
    // The quick-load choice: one entry is shown as it is, two or more give the date list. An entry
    // that cannot be loaded shows its mark in place of a preview and cannot be confirmed; the first
    // loadable entry is selected.
    void setEntries(const std::vector<SaveEntry>& entries);
    void setCommentText(const std::u16string& text);
    std::u16string getComment() const;
    std::u16string getSelectedPath() const;
    int32_t getSelectedEntry() const { return m_selectedEntry; }
    int32_t getShownEntry() const { return m_shownEntry; }

    void activate(bool takeFocus) override;
    void close() override;

    ruvo::qiv::TextLabel* getCaptionLabel() const { return m_caption.get(); }
    ruvo::qiv::TextLabel* getDateLabel() const { return m_date.get(); }
    ruvo::qiv::EditBox* getCommentEdit() const { return m_commentEdit.get(); }
    ruvo::qiv::DropDownList* getDateList() const { return m_dateList.get(); }
    ruvo::qiv::PushButton* getOkButton() const { return m_ok.get(); }

    // The clock.
    void run() override;
    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;

private:
    void confirmAndClose();
    void clearPreview();
    void showEntry(int32_t index);
    void selectEntry(int32_t index);

    bool m_saveMode;
    bool m_nothingToShow { false };
    bool m_confirmed { false };
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_header;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_body;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_footer;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_caption;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_ok;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_cancel;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ImageLabel> m_thumbnail;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_info;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_chapter;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_dateCaption;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_date;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_message;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_commentText;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::EditBox> m_commentEdit;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::DropDownList> m_dateList;
    std::vector<SaveEntry> m_entries;
    int32_t m_selectedEntry { -1 };
    int32_t m_shownEntry { -1 };
};

}
