#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/MemFunEventListener.h"
#include "input/usercmd/UserCmd.h"
#include "ui/ButtonGroup.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"
#include "ui/PushButton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}
namespace ruvo::qiv {
class ImageLabel;
class Panel;
class TextLabel;
}

namespace tyr {

class ContextManager;
class MessageBoxBase;
class MessageBoxFactory;
class PauseState;
class SaveConfirmWindowQiv;
class UserSaveLoadProxy;
class VyrReader;
struct MessageBoxEvent;
struct SaveEntry;

// The number of the slot saved last through the save window: -1 or 0 to 63, for the whole run.
int32_t getLatestSlotId();
// Values outside 0 to 63 give -1.
void setLatestSlotId(int32_t slot);
// "LatestSlotId" in the application's settings: read once at start-up (a missing or unreadable value
// leaves -1, a value out of range gives -1) and written at shutdown; nothing when the key is closed.
void readLatestSlotId(const VyrReader* reader);
void writeLatestSlotId(const VyrReader* reader);

// The common file dialog of the "Any file" button: (save mode, initial file, title, filter name,
// extension without its dot) -> the chosen path, empty when cancelled, nothing at all when no dialog
// can be shown (no dialog program installed). Tests replace it.
using SaveFileChooser = std::function<std::optional<std::u16string>(bool save, const std::u16string& initialFile,
    const std::u16string& title, const std::u16string& filterName, const std::u16string& extension)>;
SaveFileChooser& saveFileChooser();

// One slot of the save window: the thumbnail, scene name, date and comment of its saved game, or
// a mark in place of them: "NO DATA", or that its file is damaged or another game's.
class SaveSlotButton final : public ruvo::qiv::PushButton {
public:
    enum class Look { Empty, Filled, Damaged, OtherGame };

    SaveSlotButton(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass);
    void setLook(Look look);
    Look getLook() const { return m_look; }
    void setSummary(const std::shared_ptr<ruvo::image::Image>& image, const std::u16string& chapter,
        const std::u16string& date, const std::u16string& comment);
    // The slot's number as the confirmation's title writes it, shown in the button's corner.
    void setSlotNumber(int32_t slot);

    ruvo::qiv::Panel* getBody() const { return m_body.get(); }
    ruvo::qiv::ImageLabel* getThumbnail() const { return m_thumbnail.get(); }
    ruvo::qiv::TextLabel* getChapter() const { return m_chapter.get(); }
    ruvo::qiv::TextLabel* getDate() const { return m_date.get(); }
    ruvo::qiv::TextLabel* getComment() const { return m_comment.get(); }
    ruvo::qiv::TextLabel* getNumber() const { return m_number.get(); }

private:
    Look m_look { Look::Empty };
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_body;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ImageLabel> m_thumbnail;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_info;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_chapter;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_date;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_comment;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_number;
};

// The list of saved games: 8 pages of 8 slots, plus the save-on-exit file, the quick files (the
// quick load's list) and any file (load window), or any file (save window). Every choice asks first
// through a SaveConfirmWindowQiv; a failure shows a box with an OK button that names the file and
// the log. A save into a slot keeps the
// window open and makes that slot the latest; a load closes it. A slot whose file is damaged or
// another game's shows so; the load window does not offer it (its load could only fail and start
// the game anew), the save window asks before replacing it as it does for any slot.
class SaveWindowQiv final : public ruvo::qiv::Frame,
                            public ruvo::core::ActionListener,
                            public ruvo::core::ChangeListener,
                            public ruvo::imagecompo::KeyListener,
                            public ruvo::imagecompo::RoutedMouseEventListener,
                            public ruvo::core::MemFunEventListener {
public:
    static constexpr int32_t PageCount = 8;
    static constexpr int32_t SlotsPerPage = 8;
    enum State : int32_t { Idle = 0, Confirming = 1, FailureShown = 2 };
    enum Code : int32_t { CodeSaveOnExit = 0, CodeQuick = 1, CodeAnyFile = 2, CodeClose = 3, CodeFirstSlot = 4 };

    SaveWindowQiv(ruvo::imagecompo::Component* parent, bool saveMode, std::u16string saveOnExitName,
        std::shared_ptr<ContextManager> manager, UserSaveLoadProxy* proxy, MessageBoxFactory* factory);
    ~SaveWindowQiv() override;

    void activate(bool takeFocus) override;
    void close() override;
    void setPage(int32_t page);
    // The page that shows a slot: slot / 8 (toward zero), clamped to 0..7.
    static int32_t pageOfSlot(int32_t slot);

    bool isSaveMode() const { return m_saveMode; }
    int32_t getState() const { return m_state; }
    int32_t getCurrentPage() const { return m_currentPage; }
    SaveSlotButton* getSlotButton(int32_t position) const;
    SaveConfirmWindowQiv* getConfirmWindow() const { return m_confirm.get(); }
    MessageBoxBase* getFailureBox() const { return m_failureBox.get(); }

    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;

protected:
    // Down, Right and the other keys that enter at the start go to the first slot that can be
    // chosen (the page buttons come before the slots); Up, Left and End to the last control.
    ruvo::qiv::UIComponent* findEntryFocus(bool last) override;

private:
    void refresh();
    void updateSlot(int32_t position, int32_t slot);
    void askForFile();
    // Asks about the file (or, with entries, about the one the player picks from them).
    void confirm(const std::u16string& title, const std::u16string& path, int32_t slot,
        const std::vector<SaveEntry>* entries = nullptr);
    void onConfirmClosed(const ruvo::qiv::FrameEvent& event);
    void showFailure(const std::u16string& text);
    void showBox(const std::u16string& text);
    void onFailureClosed(const MessageBoxEvent& event);
    void endConfirmation();

    bool m_saveMode;
    std::shared_ptr<ContextManager> m_manager;
    UserSaveLoadProxy* m_proxy;
    MessageBoxFactory* m_factory;
    std::u16string m_saveOnExitName;
    int32_t m_state { Idle };
    bool m_loadFailed { false };
    int32_t m_currentPage { -1 };
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_body;
    ruvo::qiv::ButtonGroup m_pageGroup;
    std::vector<ruvo::imagecompo::ComponentPtr<SaveSlotButton>> m_slots;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_saveOnExitButton;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_quickButton;
    ruvo::imagecompo::ComponentPtr<SaveConfirmWindowQiv> m_confirm;
    std::u16string m_pendingPath;
    int32_t m_pendingSlot { -1 };
    std::unique_ptr<MessageBoxBase> m_failureBox;
};

// "Save" and "Load": open the save window with the game paused, and finish when it closes.
class UserCmdSaveLoadQiv final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    UserCmdSaveLoadQiv(bool saveMode, std::shared_ptr<ContextManager> manager, UserSaveLoadProxy* proxy,
        ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause, MessageBoxFactory* factory,
        std::u16string saveOnExitName);
    ~UserCmdSaveLoadQiv() override;

    void execute() override;
    SaveWindowQiv* getWindow() const { return m_window.get(); }

private:
    void onWindowClosed(const ruvo::qiv::FrameEvent& event);

    bool m_saveMode;
    std::shared_ptr<ContextManager> m_manager;
    UserSaveLoadProxy* m_proxy;
    ruvo::imagecompo::Component* m_parent;
    std::shared_ptr<PauseState> m_pause;
    MessageBoxFactory* m_factory;
    std::u16string m_saveOnExitName;
    ruvo::imagecompo::ComponentPtr<SaveWindowQiv> m_window;
};

// Takes a frame out of the screen at once (releasing its capture) when its owner drops it while
// it is still shown.
void detachFrame(ruvo::qiv::Frame* frame);

}
