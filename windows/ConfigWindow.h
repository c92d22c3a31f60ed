#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/MemFunEventListener.h"
#include "input/usercmd/UserCmd.h"
#include "ui/ButtonGroup.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"
#include "ui/UIComponentWithBG.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::qiv {
class Panel;
class PushButton;
class TextLabel;
}

namespace tyr {

class AudioManager;
class MessageBoxBase;
class MessageBoxFactory;
class PauseState;
class UserSettingManager;
class VirtualFontNameTable;
class VyrOptionMap;
class VyrReader;
struct MessageBoxEvent;

// A page of the configuration window, or one setting control on a page. The window drives every
// page through it: Cancel reverts, "Reset Tab" resets and then refreshes.
class ConfigPanel {
public:
    virtual ~ConfigPanel() = default;
    // Every setting back to its value of the moment the page was built.
    virtual void revertChanges() = 0;
    // Every setting to its default value.
    virtual void resetToDefaults() = 0;
    // The controls show the settings' current values.
    virtual void updateFromSettings() = 0;
    // The page's tab was chosen. Another page may have changed what this one shows (a general
    // page's item that rebinds a key, the sound classes listed on two pages), so by default the
    // controls follow the current values again.
    virtual void pageShown() { updateFromSettings(); }
};

// The scrolled part of a configuration page: a scroll view (class "tyr-config-page-scroll") that
// fills the page above its tab footer, and inside it the panel (class "tyr-config-page-content")
// that holds what the page shows. A page taller or wider than the window scrolls, while its
// "Reset Tab" stays in view. The parts are kept in parts.
ruvo::qiv::Panel* makeScrolledPageContent(ruvo::qiv::Panel& page,
    std::vector<ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component>>& parts);

// A row of tab buttons that shows, of the page container's children, only the one whose position
// is the selected tab's, and then tells the page-shown handler which position that was.
// On a switch from one page to another in a window that has the focus, the keys follow: a tab
// chosen by the keys keeps the focus on its button, where the next Tab enters its page; a tab
// chosen otherwise (a click, which leaves the focus where it was, maybe on the page just hidden)
// gives the focus to the first stop of its page, or else to its button.
class TabHeader final : public ruvo::qiv::UIComponentWithBG, public ruvo::core::ChangeListener {
public:
    TabHeader(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass);
    ~TabHeader() override;

    // A tab button "tab<n>" (n its position) with the caption.
    void addTab(const std::u16string& caption);
    void showPage(int32_t index);
    void setPageContainer(ruvo::imagecompo::Component* container) { m_pageContainer = container; }
    void setPageShownHandler(std::function<void(int32_t)> handler) { m_pageShown = std::move(handler); }
    ruvo::imagecompo::Component* getPageContainer() const { return m_pageContainer; }
    ruvo::qiv::ButtonGroup& getGroup() { return m_group; }

    void stateChanged(const ruvo::core::ChangeEvent& event) override;

private:
    // After a switch to another page: see showPage.
    void focusShownPage(int32_t index, ruvo::imagecompo::Component& page);

    ruvo::qiv::ButtonGroup m_group;
    ruvo::imagecompo::Component* m_pageContainer { nullptr };
    std::function<void(int32_t)> m_pageShown;
    // The position last shown, -1 before the first.
    int32_t m_shownPage { -1 };
};

// The player's settings dialog: a tab per page named by the scenario's "ConfigWindow" option, a
// "Reset Tab" button on every page, OK and Cancel. Controls write their settings at once; OK,
// Escape and the right button keep them, Cancel puts every page back to the values of the moment the
// window was built.
class ConfigWindowQiv final : public ruvo::qiv::Frame,
                              public ruvo::core::ActionListener,
                              public ruvo::imagecompo::KeyListener,
                              public ruvo::imagecompo::RoutedMouseEventListener,
                              public ruvo::core::MemFunEventListener {
public:
    static constexpr int32_t OkCommand = 1;
    static constexpr int32_t CancelCommand = 2;
    static constexpr int32_t ResetCommand = 3;

    ConfigWindowQiv(ruvo::imagecompo::Component* parent, std::shared_ptr<AudioManager> audio,
        std::shared_ptr<VyrReader> reader, std::shared_ptr<UserSettingManager> settings,
        std::shared_ptr<VirtualFontNameTable> fonts, std::shared_ptr<MessageBoxFactory> boxes);
    ~ConfigWindowQiv() override;

    // Shows the window, takes the focus when asked and captures the mouse.
    void activate(bool takeFocus) override;
    void close() override;

    // Gives the page its footer with a "Reset Tab" button and appends the interface (unless null).
    void addPage(ruvo::imagecompo::Component* page, ConfigPanel* panel);
    void revertAllPages();

    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void onResetAnswered(const MessageBoxEvent& event);

    TabHeader* getTabHeader() const { return m_tabHeader.get(); }
    ruvo::qiv::Panel* getTabBody() const { return m_tabBody.get(); }
    const std::vector<ConfigPanel*>& getPages() const { return m_pages; }
    bool isResetPending() const { return m_resetPending != 0; }
    MessageBoxBase* getConfirmationBox() const { return m_box.get(); }
    // True once Cancel closed the window (every page put back); false while open and after OK,
    // Escape or the right button, which keep the settings.
    bool wasCancelled() const { return m_cancelled; }

private:
    // A tab's page and the interface that drives it; no component for a type that makes no tab.
    struct ConfigPage {
        ruvo::imagecompo::Component* component { nullptr };
        ConfigPanel* panel { nullptr };
    };

    void buildContents();
    // The page of a tab of type "General", "Audio" or "Key" (exact), created in the tab body.
    ConfigPage makePage(const std::u16string& type, const std::string& pageId,
        const std::shared_ptr<VyrOptionMap>& entry);

    std::shared_ptr<AudioManager> m_audio;
    std::shared_ptr<VyrReader> m_reader;
    std::shared_ptr<UserSettingManager> m_settings;
    std::shared_ptr<VirtualFontNameTable> m_fonts;
    std::shared_ptr<MessageBoxFactory> m_boxes;
    std::vector<ConfigPanel*> m_pages;
    int32_t m_resetPending { 0 };
    int32_t m_resetPage { 0 };
    bool m_cancelled { false };
    std::unique_ptr<MessageBoxBase> m_box;

    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_header;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_caption;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_body;
    ruvo::imagecompo::ComponentPtr<TabHeader> m_tabHeader;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_tabBody;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_footer;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_ok;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_cancel;
    std::vector<ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component>> m_parts;
};

// "Config": opens the configuration window and pauses the game until it closes. Runs until then.
class UserCmdConfigQiv final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    UserCmdConfigQiv(std::shared_ptr<UserSettingManager> settings, ruvo::imagecompo::Component* parent,
        std::shared_ptr<PauseState> pause, std::shared_ptr<AudioManager> audio,
        std::shared_ptr<VirtualFontNameTable> fonts, std::shared_ptr<VyrReader> reader,
        std::shared_ptr<MessageBoxFactory> boxes);
    ~UserCmdConfigQiv() override;

    void execute() override;
    ConfigWindowQiv* getWindow() const { return m_window.get(); }
    // Called when the player closed the window keeping the settings, so that they are stored at
    // once and not only at exit.
    void setSettingsKeptHandler(std::function<void()> handler) { m_settingsKept = std::move(handler); }

    // "FontSampleText" and "FontSampleHeight" of "ConfigWindow" replace the font sample values.
    static void readFontSampleOptions(const VyrReader* reader);

private:
    void onFrameEvent(const ruvo::qiv::FrameEvent& event);

    std::shared_ptr<UserSettingManager> m_settings;
    ruvo::imagecompo::Component* m_parent;
    std::shared_ptr<PauseState> m_pause;
    std::shared_ptr<AudioManager> m_audio;
    std::shared_ptr<VirtualFontNameTable> m_fonts;
    std::shared_ptr<VyrReader> m_reader;
    std::shared_ptr<MessageBoxFactory> m_boxes;
    std::function<void()> m_settingsKept;
    ruvo::imagecompo::ComponentPtr<ConfigWindowQiv> m_window;
};

}
