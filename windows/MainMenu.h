#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/MemFunEventListener.h"
#include "core/Rect.h"
#include "core/TimerTask.h"
#include "input/usercmd/UserCmd.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::qiv {
class AbstractButton;
class Panel;
}

namespace tyr {

class PauseState;
class UserCmdManager;
class VyrOptionTuple;
class VyrReader;

namespace mainmenu {

// An entry of the scenario's main menu: its id (the UTF-16 id in the ANSI code page) and the text
// of its button, shown as it is.
class Item {
public:
    virtual ~Item();
    std::string id;
    std::u16string name;
};

// Closes the menu.
class ItemCancel final : public Item {
};

// Runs one command, the menu hidden meanwhile.
class ItemSingleCommand final : public Item {
public:
    std::u16string command;
};

// A toggle button switching between two commands.
class ItemToggleCommand final : public Item {
public:
    std::u16string onCommand;
    std::u16string offCommand;
};

// Opens a document or address with the desktop's handler.
class ItemOpenExternal final : public Item {
public:
    std::u16string path;
};

// Opens a nested menu.
class ItemSubMenu final : public Item {
public:
    std::vector<std::shared_ptr<Item>> items;
};

using ItemPtr = std::shared_ptr<Item>;

}

// The translated name of the command when the manager has one of that name; else empty.
std::u16string commandDisplayName(const UserCmdManager* manager, const std::u16string& command);

// The items of a "MainMenu" list: "MainMenuCancel", command names, and maps typed by "Type"
// ("Cancel", "Single", "Toggle" (the default), "SubMenu", "OpenExternal"). An element that makes
// no item, or an item without a name, is left out; a null list gives none.
std::vector<mainmenu::ItemPtr> readMainMenuItems(const std::shared_ptr<VyrOptionTuple>& list,
    const UserCmdManager* manager);

// Where the menu goes for the pointer at (x, y): moved by the style's offset (bounds.x, bounds.y)
// and kept inside the parent's rectangle, ending at its right or bottom edge when it is too large.
ruvo::imagecompo::Rect placeMainMenu(const ruvo::imagecompo::Rect& parent, const ruvo::imagecompo::Rect& bounds,
    int32_t x, int32_t y);
// Where a sub-menu of that size and style offset (panel.x, panel.y) goes beside its button: to the
// right, else to the left when only that fits; top edges aligned, else bottom edges when only that
// fits; then clamped into the area. All in the menu window's coordinates.
ruvo::imagecompo::Rect placeSubMenu(const ruvo::imagecompo::Rect& button, const ruvo::imagecompo::Rect& area,
    const ruvo::imagecompo::Rect& panel);

// Opens a path (a document, a folder, an address) with the desktop's handler: "xdg-open" started
// without a shell, the path as its one argument, in the given working directory; the result is not
// waited for. Tests replace it.
using ExternalOpener = std::function<void(const std::u16string& path, const std::u16string& directory)>;
ExternalOpener& externalOpener();

// The pop-up menu: a column of item buttons, sub-menus that open beside their buttons (at once on a
// click, after 250 ms of hovering), and a modal capture that closes it on Escape or on any press
// outside its buttons. A one-shot command hides the menu while it runs and closes it when it ends;
// a toggle command runs with the menu shown.
class MainMenuWindowQiv final : public ruvo::qiv::Frame,
                                public ruvo::core::ActionListener,
                                public UserCmdSender,
                                public ruvo::imagecompo::KeyListener,
                                public ruvo::imagecompo::RoutedMouseEventListener,
                                public ruvo::core::ChangeListener,
                                private ruvo::core::TimerTask {
public:
    static constexpr uint32_t HoverDelayMs = 250;
    enum CommandState : int32_t { Idle = 0, Running = 1, Closed = 2 };

    // What a button does.
    class ButtonResponse {
    public:
        explicit ButtonResponse(MainMenuWindowQiv& window) : m_window(window) {}
        virtual ~ButtonResponse() = default;
        virtual void onClick() {}
        virtual void onSelectedChanged(bool) {}
        // Closes the sub-menus that do not hold the button.
        virtual void onHover(ruvo::qiv::AbstractButton* button);

    protected:
        MainMenuWindowQiv& m_window;
    };

    MainMenuWindowQiv(ruvo::imagecompo::Component* parent, const std::vector<mainmenu::ItemPtr>& items,
        UserCmdManager* manager, const VyrReader* reader);
    ~MainMenuWindowQiv() override;

    void activate(bool takeFocus) override;
    void close() override;
    void placeAt(int32_t x, int32_t y);

    // Starts the command with this window as its completion listener; hideFirst hides the menu and
    // releases the mouse first (a menu whose command does not start then closes).
    void runCommand(bool hideFirst, const UserCmdPtr& command);
    void openSubMenu(ruvo::qiv::Panel* panel, ruvo::qiv::AbstractButton* button, ruvo::imagecompo::Component* container);
    void closeSubMenusNotContaining(ruvo::qiv::AbstractButton* button);

    int32_t getCommandState() const { return m_commandState; }
    const std::vector<ruvo::qiv::Panel*>& getOpenSubMenus() const { return m_openSubMenus; }
    // The item button of that id ("button" + item id), or null.
    ruvo::qiv::AbstractButton* findButton(const std::string& id) const;

    void onUserCmdFinished(UserCmd& command, bool result) override;
    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;

private:
    struct Entry {
        ruvo::imagecompo::ComponentPtr<ruvo::qiv::AbstractButton> button;
        std::shared_ptr<ButtonResponse> response;
    };

    void run() override;
    void addItems(ruvo::imagecompo::Component* container, const std::vector<mainmenu::ItemPtr>& items);
    ruvo::qiv::AbstractButton* addButton(ruvo::imagecompo::Component* container, const mainmenu::Item& item,
        bool toggle, bool subMenu, std::shared_ptr<ButtonResponse> response);
    void placeSubMenu(ruvo::qiv::Panel* panel, ruvo::qiv::AbstractButton* button);
    void hideSubMenu(ruvo::qiv::Panel* panel);
    const Entry* findEntry(const void* source) const;
    void forgetStartedCommand();

    UserCmdManager* m_manager;
    const VyrReader* m_reader;
    std::vector<Entry> m_responses;
    int32_t m_commandState { Idle };
    std::vector<ruvo::qiv::Panel*> m_openSubMenus;
    std::vector<ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel>> m_subMenus;
    ruvo::qiv::AbstractButton* m_hoveredButton { nullptr };
    UserCmdPtr m_startedCommand;
};

// "MainMenu": opens the menu at the pointer with the game paused, and finishes when it closes.
class UserCmdMainMenuQiv final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    // The parent is the screen's input root, which knows where the pointer was last.
    UserCmdMainMenuQiv(ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause,
        UserCmdManager* manager, const VyrReader* reader);
    ~UserCmdMainMenuQiv() override;

    void setItems(std::vector<mainmenu::ItemPtr> items) { m_items = std::move(items); }
    const std::vector<mainmenu::ItemPtr>& getItems() const { return m_items; }

    void execute() override;
    MainMenuWindowQiv* getWindow() const { return m_window.get(); }

private:
    void onWindowClosed(const ruvo::qiv::FrameEvent& event);

    ruvo::imagecompo::Component* m_parent;
    std::shared_ptr<PauseState> m_pause;
    UserCmdManager* m_manager;
    const VyrReader* m_reader;
    std::vector<mainmenu::ItemPtr> m_items;
    ruvo::imagecompo::ComponentPtr<MainMenuWindowQiv> m_window;
};

}
