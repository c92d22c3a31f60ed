/*
 * Reads the scenario's main menu description into Item objects and shows them as a popup frame
 * with a button per item and a hidden panel per submenu. Each button is paired with a
 * ButtonResponse that decides what a click, a selection change or a hover does. The window's
 * command state allows one user command at a time: Idle accepts input, Running waits for
 * onUserCmdFinished, and Closed ignores everything. Open submenus form a stack from outer to
 * inner, which hover and clicks cut back. UserCmdMainMenuQiv pauses the game, builds a fresh
 * window at the last pointer position, and finishes and resumes when that window closes.
 */
#include "windows/MainMenu.h"

#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "input/usercmd/UserCmdManager.h"
#include "platform/Process.h"
#include "platform/Utf.h"
#include "scenario/PauseState.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "ui/AbstractButton.h"
#include "ui/ButtonModel.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/ScreenInputComponent.h"
#include "ui/ToggleButton.h"
#include "windows/MessageBox.h"
#include "windows/SaveWindow.h"

#include <boost/any.hpp>

#include <algorithm>

namespace tyr {

using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;
using ruvo::qiv::AbstractButton;
using ruvo::qiv::ButtonModel;
using ruvo::qiv::Panel;

namespace mainmenu {
Item::~Item() = default;
}

namespace {

// This id serves three purposes: it marks a Cancel item given as a plain string, it is the default
// id of a Cancel map, and its translation is the default caption.
const char16_t* const CancelId = ruvo::messageId(u"MainMenuCancel");

std::u16string translated(const char16_t* id)
{
    return std::u16string(ruvo::core::translateWide(id));
}

std::string ansiId(const std::u16string& id)
{
    // Item ids are kept as narrow strings; addButton prefixes them with "button" to form the
    // button id.
    return ruvo::util::toAnsiString(id.c_str());
}

bool isAvailable(const UserCmdPtr& command)
{
    // A command that is disabled or already running cannot be started from the menu.
    return command && command->isEnabled() && !command->isRunning();
}

mainmenu::ItemPtr readMapItem(const VyrOptionMapPtr& map, const UserCmdManager* manager)
{
    // Type defaults to Toggle, so a map without a Type must supply both On and Off.
    std::u16string type = getVyrOptionString(map, "Type", u"Toggle");
    std::u16string id = getVyrOptionString(map, "Id", u"");
    std::u16string name = getVyrOptionString(map, "Name", u"");
    if (type == u"Cancel") {
        auto item = std::make_shared<mainmenu::ItemCancel>();
        item->id = ansiId(getVyrOptionString(map, "Id", CancelId));
        item->name = getVyrOptionString(map, "Name", translated(CancelId));
        return item;
    }
    // A Single item needs On. Its id defaults to the command, and its name to the command's
    // display name, which is empty for a command the manager does not know; readMainMenuItems then
    // drops the item.
    if (type == u"Single") {
        std::u16string on = getVyrOptionString(map, "On", u"");
        if (on.empty())
            return nullptr;
        auto item = std::make_shared<mainmenu::ItemSingleCommand>();
        item->id = ansiId(id.empty() ? on : id);
        item->name = name.empty() ? commandDisplayName(manager, on) : name;
        item->command = on;
        return item;
    }
    if (type == u"Toggle") {
        std::u16string on = getVyrOptionString(map, "On", u"");
        std::u16string off = getVyrOptionString(map, "Off", u"");
        if (on.empty() || off.empty())
            return nullptr;
        auto item = std::make_shared<mainmenu::ItemToggleCommand>();
        item->id = ansiId(id.empty() ? on : id);
        item->name = name.empty() ? commandDisplayName(manager, on) : name;
        item->onCommand = on;
        item->offCommand = off;
        return item;
    }
    // A submenu's items are read the same way, recursively. A submenu without a Name is dropped by
    // the caller.
    if (type == u"SubMenu") {
        auto item = std::make_shared<mainmenu::ItemSubMenu>();
        item->id = ansiId(id);
        item->name = name;
        item->items = readMainMenuItems(getVyrOptionTuple(map, "Items"), manager);
        return item;
    }
    if (type == u"OpenExternal") {
        std::u16string path = getVyrOptionString(map, "Path", u"");
        if (path.empty())
            return nullptr;
        auto item = std::make_shared<mainmenu::ItemOpenExternal>();
        item->id = ansiId(id);
        item->name = name;
        item->path = path;
        return item;
    }
    // An unknown Type yields no item.
    return nullptr;
}

// Starts xdg-open on the path in the directory; the result is not waited for.
void openWithDesktop(const std::u16string& path, const std::u16string& directory)
{
    // The path and the directory are converted from UTF-16 to UTF-8 for the process call.
    std::string target = ruvo::platform::utf16ToUtf8(path);
    // Scenario paths use "\"; addresses keep theirs.
    if (target.find("://") == std::string::npos)
        std::replace(target.begin(), target.end(), '\\', '/');
    // A path starting with "-" would read as an option.
    if (!target.empty() && target.front() == '-')
        target = "./" + target;
    ruvo::platform::startDetached({ "xdg-open", target }, ruvo::platform::utf16ToUtf8(directory));
}

}

std::u16string commandDisplayName(const UserCmdManager* manager, const std::u16string& command)
{
    // An empty result makes readMainMenuItems drop the item, so a menu never shows a command the
    // manager cannot find.
    if (!manager || !manager->find(command))
        return {};
    return translated(command.c_str());
}

std::vector<mainmenu::ItemPtr> readMainMenuItems(const std::shared_ptr<VyrOptionTuple>& list,
    const UserCmdManager* manager)
{
    std::vector<mainmenu::ItemPtr> items;
    // A missing list gives an empty menu.
    if (!list)
        return items;
    for (const VyrOptionPtr& element : list->items) {
        mainmenu::ItemPtr item;
        if (auto text = toVyrOptionString(element)) {
            // A plain string equal to the cancel id becomes a Cancel item, any other non-empty
            // string a single command, and an empty string nothing. Elements that are neither
            // strings nor maps are skipped.
            if (text->value == CancelId) {
                auto cancel = std::make_shared<mainmenu::ItemCancel>();
                cancel->id = ansiId(CancelId);
                cancel->name = translated(CancelId);
                item = cancel;
            } else if (!text->value.empty()) {
                auto single = std::make_shared<mainmenu::ItemSingleCommand>();
                single->id = ansiId(text->value);
                single->command = text->value;
                single->name = commandDisplayName(manager, text->value);
                item = single;
            }
        } else if (auto map = toVyrOptionMap(element)) {
            item = readMapItem(map, manager);
        }
        // Items without a name are left out, whatever their kind.
        if (item && !item->name.empty())
            items.push_back(std::move(item));
    }
    return items;
}

Rect placeMainMenu(const Rect& parent, const Rect& bounds, int32_t x, int32_t y)
{
    // The pointer position is offset by the computed bounds, then clamped to the parent. The right
    // and bottom checks run last, so a menu larger than the parent lines up with the parent's
    // right and bottom edges. For example, with parent {0,0,800,600}, bounds {0,0,200,100} and a
    // pointer at (700,550): 700+200 > 800 gives x 600, and 550+100 > 600 gives y 500. The sums are
    // 64-bit so they cannot overflow.
    int64_t nx = int64_t(x) + bounds.x;
    int64_t ny = int64_t(y) + bounds.y;
    nx = std::max<int64_t>(nx, parent.x);
    ny = std::max<int64_t>(ny, parent.y);
    if (nx + bounds.width > int64_t(parent.x) + parent.width)
        nx = int64_t(parent.x) + parent.width - bounds.width;
    if (ny + bounds.height > int64_t(parent.y) + parent.height)
        ny = int64_t(parent.y) + parent.height - bounds.height;
    return { static_cast<int32_t>(nx), static_cast<int32_t>(ny), bounds.width, bounds.height };
}

Rect placeSubMenu(const Rect& b, const Rect& r, const Rect& s)
{
    int64_t bLeft = b.x;
    int64_t bTop = b.y;
    int64_t bRight = int64_t(b.x) + b.width;
    int64_t bBottom = int64_t(b.y) + b.height;
    int64_t rLeft = r.x;
    int64_t rTop = r.y;
    int64_t rRight = int64_t(r.x) + r.width;
    int64_t rBottom = int64_t(r.y) + r.height;
    // b is the button, r the allowed region and s the submenu's offset and size. The submenu goes
    // right of the button, or left of it when it overflows on the right and fits on the left.
    // Vertically it starts at the button's top, or ends at the button's bottom when that avoids
    // overflowing. For example, b {300,40,100,20}, r {0,0,480,360} and s {0,0,150,80}: 400+150 >
    // 480 and 300-150 ≥ 0, so x is 150 and y stays 40.
    int64_t x = bRight + s.x;
    if (bRight + s.x + s.width > rRight && bLeft - s.width >= rLeft)
        x = bLeft - s.width;
    int64_t y = bTop + s.y;
    if (bTop + s.y + s.height > rBottom && bBottom - s.height >= rTop)
        y = bBottom - s.height;
    // Whatever side was chosen, the result is clamped into the region, right and bottom last.
    x = std::max(x, rLeft);
    y = std::max(y, rTop);
    if (x + s.width > rRight)
        x = rRight - s.width;
    if (y + s.height > rBottom)
        y = rBottom - s.height;
    return { static_cast<int32_t>(x), static_cast<int32_t>(y), s.width, s.height };
}

ExternalOpener& externalOpener()
{
    // The default opener is openWithDesktop. Because a reference is returned, the opener can be
    // replaced; an empty one makes the OpenExternal item only close the menu.
    static ExternalOpener opener = openWithDesktop;
    return opener;
}

// ---------------------------------------------------------------- responses

void MainMenuWindowQiv::ButtonResponse::onHover(AbstractButton* button)
{
    // By default, hovering a button closes every open submenu deeper than the one that holds it.
    m_window.closeSubMenusNotContaining(button);
}

namespace {

class ButtonResponseCancel final : public MainMenuWindowQiv::ButtonResponse {
public:
    using ButtonResponse::ButtonResponse;
    void onClick() override { m_window.close(); }
};

class ButtonResponseSingleCommand final : public MainMenuWindowQiv::ButtonResponse {
public:
    ButtonResponseSingleCommand(MainMenuWindowQiv& window, UserCmdPtr command)
        : ButtonResponse(window)
        , m_command(std::move(command))
    {
    }
    // A single command hides the menu first; the menu closes when the command ends or fails to
    // start.
    void onClick() override { m_window.runCommand(true, m_command); }

private:
    UserCmdPtr m_command;
};

class ButtonResponseToggleCommand final : public MainMenuWindowQiv::ButtonResponse {
public:
    ButtonResponseToggleCommand(MainMenuWindowQiv& window, UserCmdPtr on, UserCmdPtr off)
        : ButtonResponse(window)
        , m_on(std::move(on))
        , m_off(std::move(off))
    {
    }
    void onClick() override { m_window.close(); }
    // The command runs when the selection changes: selected runs On, cleared runs Off. The menu
    // stays visible while it runs.
    void onSelectedChanged(bool selected) override { m_window.runCommand(false, selected ? m_on : m_off); }

private:
    UserCmdPtr m_on;
    UserCmdPtr m_off;
};

class ButtonResponseOpenExternal final : public MainMenuWindowQiv::ButtonResponse {
public:
    ButtonResponseOpenExternal(MainMenuWindowQiv& window, std::u16string path, std::u16string directory)
        : ButtonResponse(window)
        , m_path(std::move(path))
        , m_directory(std::move(directory))
    {
    }
    void onClick() override
    {
        // The menu closes whether or not an opener is set.
        if (externalOpener())
            externalOpener()(m_path, m_directory);
        m_window.close();
    }

private:
    std::u16string m_path;
    std::u16string m_directory;
};

class ButtonResponseSubMenu final : public MainMenuWindowQiv::ButtonResponse {
public:
    ButtonResponseSubMenu(MainMenuWindowQiv& window, Panel* panel, AbstractButton* button, Component* container)
        : ButtonResponse(window)
        , m_panel(panel)
        , m_button(button)
        , m_container(container)
    {
    }
    void onClick() override { m_window.openSubMenu(m_panel, m_button, m_container); }
    // Hovering a submenu button opens its panel instead of the default closing.
    void onHover(AbstractButton*) override { m_window.openSubMenu(m_panel, m_button, m_container); }

private:
    Panel* m_panel;
    AbstractButton* m_button;
    Component* m_container;
};

}

// ---------------------------------------------------------------- window

MainMenuWindowQiv::MainMenuWindowQiv(Component* parent, const std::vector<mainmenu::ItemPtr>& items,
    UserCmdManager* manager, const VyrReader* reader)
    : Frame(parent, "", "tyr-mainmenu")
    , m_manager(manager)
    , m_reader(reader)
{
    setFocusable(true);
    // Submenu panels are children of this window, and with clipping off they can show outside its
    // bounds.
    setClipChildren(false);
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    // Left and right presses close the menu through leftPressed and rightPressed.
    addRoutedListener(LeftPressList, this);
    addRoutedListener(RightPressList, this);
    addItems(this, items);
}

MainMenuWindowQiv::~MainMenuWindowQiv()
{
    // This runs first, so a running command no longer reports to a window that is being destroyed.
    forgetStartedCommand();
    for (const Entry& entry : m_responses) {
        entry.button->getModel().removeActionListener(this);
        entry.button->getModel().removeChangeListener(this);
    }
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeRoutedListener(LeftPressList, this);
    removeRoutedListener(RightPressList, this);
}

AbstractButton* MainMenuWindowQiv::addButton(Component* container, const mainmenu::Item& item, bool toggle,
    bool subMenu, std::shared_ptr<ButtonResponse> response)
{
    // findButton looks buttons up by this "button" + id form.
    std::string id = "button" + item.id;
    std::string styleClass = subMenu ? "tyr-mainmenu-item-button-submenu" : "tyr-mainmenu-item-button";
    ComponentPtr<AbstractButton> button;
    if (toggle)
        button = makeComponent<ruvo::qiv::ToggleButton>(container, id, styleClass);
    else
        button = makeComponent<ruvo::qiv::PushButton>(container, id, styleClass);
    button->setText(item.name);
    button->setVisible(true);
    // Every button has the same action command; events are matched to responses by their source
    // through findEntry.
    button->setActionCommand(0, 0, 0);
    button->addActionListener(this);
    button->addChangeListener(this);
    // The response may still be null here; the submenu case fills it in afterwards.
    m_responses.push_back({ button, std::move(response) });
    return button.get();
}

void MainMenuWindowQiv::addItems(Component* container, const std::vector<mainmenu::ItemPtr>& items)
{
    for (const mainmenu::ItemPtr& item : items) {
        if (!item)
            continue;
        if (dynamic_cast<const mainmenu::ItemCancel*>(item.get())) {
            addButton(container, *item, false, false, std::make_shared<ButtonResponseCancel>(*this));
        } else if (auto* single = dynamic_cast<const mainmenu::ItemSingleCommand*>(item.get())) {
            // An item whose command the manager cannot find gets no button.
            UserCmdPtr command = m_manager ? m_manager->find(single->command) : nullptr;
            if (!command)
                continue;
            AbstractButton* button = addButton(container, *item, false, false,
                std::make_shared<ButtonResponseSingleCommand>(*this, command));
            button->setEnabled(isAvailable(command));
        } else if (auto* toggle = dynamic_cast<const mainmenu::ItemToggleCommand*>(item.get())) {
            UserCmdPtr on = m_manager ? m_manager->find(toggle->onCommand) : nullptr;
            UserCmdPtr off = m_manager ? m_manager->find(toggle->offCommand) : nullptr;
            if (!on || !off)
                continue;
            AbstractButton* button = addButton(container, *item, true, false,
                std::make_shared<ButtonResponseToggleCommand>(*this, on, off));
            // Enabled when either command can start. Selected when only Off can start: for
            // example, On is running and Off is enabled.
            button->setEnabled(isAvailable(on) || isAvailable(off));
            button->setSelected(!isAvailable(on) && isAvailable(off));
        } else if (auto* external = dynamic_cast<const mainmenu::ItemOpenExternal*>(item.get())) {
            std::u16string directory = m_reader ? m_reader->directory() : std::u16string();
            addButton(container, *item, false, false,
                std::make_shared<ButtonResponseOpenExternal>(*this, external->path, directory));
        } else if (auto* sub = dynamic_cast<const mainmenu::ItemSubMenu*>(item.get())) {
            // The panel is a child of the window, not of the container, so its position is set in
            // window coordinates by placeSubMenu.
            auto panel = makeComponent<Panel>(this, "", "tyr-mainmenu-submenu");
            m_subMenus.push_back(panel);
            AbstractButton* button = addButton(container, *item, false, true, nullptr);
            // The response needs the button pointer, which exists only after addButton, so it is
            // set on the entry just added.
            m_responses.back().response =
                std::make_shared<ButtonResponseSubMenu>(*this, panel.get(), button, container);
            addItems(panel.get(), sub->items);
            panel->setVisible(false);
        }
    }
}

const MainMenuWindowQiv::Entry* MainMenuWindowQiv::findEntry(const void* source) const
{
    for (const Entry& entry : m_responses) {
        // Sources are matched by address against each button.
        if (static_cast<const void*>(entry.button.get()) == source)
            return &entry;
    }
    return nullptr;
}

AbstractButton* MainMenuWindowQiv::findButton(const std::string& id) const
{
    for (const Entry& entry : m_responses) {
        if (entry.button->getId() == id)
            return entry.button.get();
    }
    return nullptr;
}

void MainMenuWindowQiv::activate(bool takeFocus)
{
    // The window is sized to its content on every activation and invalidated only when it becomes
    // visible.
    pack();
    if (!isVisible()) {
        setVisible(true);
        invalidateAll();
    }
    if (takeFocus)
        requestFocus();
    // The menu takes modal input until closeModal in close.
    MessageBoxQivImpl::captureModal(*this);
}

void MainMenuWindowQiv::close()
{
    // Closing an already closed menu does nothing.
    if (!isOpen())
        return;
    cancel();
    forgetStartedCommand();
    MessageBoxQivImpl::closeModal(*this);
    // Closed is not Idle, so runCommand, hover and keys are ignored from now on.
    m_commandState = Closed;
}

void MainMenuWindowQiv::forgetStartedCommand()
{
    // A command still running after the menu is gone must not report back to it.
    if (m_startedCommand && m_startedCommand->isRunning())
        m_startedCommand->forgetSender(this);
    m_startedCommand = nullptr;
}

void MainMenuWindowQiv::placeAt(int32_t x, int32_t y)
{
    Component* parent = getParent();
    // Without a parent the region is empty.
    Rect p = parent ? Rect { parent->getX(), parent->getY(), parent->getRect().width, parent->getRect().height }
                    : Rect {};
    Rect b = computeBounds({ p.width, p.height });
    // A window positioned absolutely keeps its computed position and ignores the pointer.
    if (isAbsolutelyPositioned()) {
        setPosition(b.x, b.y);
        return;
    }
    Rect placed = tyr::placeMainMenu(p, b, x, y);
    setPosition(placed.x, placed.y);
}

void MainMenuWindowQiv::runCommand(bool hideFirst, const UserCmdPtr& command)
{
    // Only Idle accepts a command, so at most one menu command runs at a time.
    if (m_commandState != Idle || !command)
        return;
    m_commandState = Running;
    // Each command gets this same empty argument.
    static const boost::any s_noArgument;
    if (hideFirst) {
        // The menu is hidden and the mouse released before the command starts.
        setVisible(false);
        releaseMouse();
    }
    m_startedCommand = command;
    // A started command leaves the state Running until onUserCmdFinished.
    if (command->start(&s_noArgument, this))
        return;
    m_startedCommand = nullptr;
    // A single command that fails to start ends the menu; a toggle that fails returns to Idle.
    if (hideFirst)
        close();
    else
        m_commandState = Idle;
}

void MainMenuWindowQiv::onUserCmdFinished(UserCmd& command, bool)
{
    // Only the command this menu started is forgotten here.
    if (m_startedCommand.get() == &command)
        m_startedCommand = nullptr;
    if (!isOpen())
        return;
    // A visible menu, after a toggle command, takes input again; a hidden one, after a single
    // command, closes.
    if (isVisible())
        m_commandState = Idle;
    else
        close();
}

void MainMenuWindowQiv::openSubMenu(Panel* panel, AbstractButton* button, Component* container)
{
    // A null panel or one already open does nothing.
    if (!panel || std::find(m_openSubMenus.begin(), m_openSubMenus.end(), panel) != m_openSubMenus.end())
        return;
    auto it = std::find(m_openSubMenus.begin(), m_openSubMenus.end(), container);
    // Submenus up to the one holding the button stay open; a button of the window itself keeps
    // none. For example, with [A, B] open, a button in A that opens C hides B and leaves [A, C].
    size_t keep = it == m_openSubMenus.end() ? 0 : static_cast<size_t>(it - m_openSubMenus.begin()) + 1;
    while (m_openSubMenus.size() > keep) {
        hideSubMenu(m_openSubMenus.back());
        m_openSubMenus.pop_back();
    }
    panel->setVisible(true);
    placeSubMenu(panel, button);
    panel->invalidateAll();
    m_openSubMenus.push_back(panel);
}

void MainMenuWindowQiv::hideSubMenu(Panel* panel)
{
    // The panel is invalidated while it is still visible, so the area it covered is redrawn.
    panel->invalidateAll();
    panel->setVisible(false);
}

void MainMenuWindowQiv::placeSubMenu(Panel* panel, AbstractButton* button)
{
    Rect b { 0, 0, button->getRect().width, button->getRect().height };
    // The button's offsets are summed up to the window, which gives its rectangle in window
    // coordinates.
    for (Component* c = button; c && c != this; c = c->getParent()) {
        b.x += c->getX();
        b.y += c->getY();
    }
    Component* parent = getParent();
    // The region is the parent, or the window itself without one, moved into window coordinates.
    Rect r = parent ? Rect { parent->getX() - getX(), parent->getY() - getY(), parent->getRect().width,
                          parent->getRect().height }
                    : Rect { -getX(), -getY(), getRect().width, getRect().height };
    ruvo::qiv::Size within { parent ? parent->getRect().width : getRect().width,
        parent ? parent->getRect().height : getRect().height };
    // The panel is sized within the parent's size before its bounds are computed.
    panel->packWithin(within);
    Rect s = panel->computeBounds(within);
    Rect placed = tyr::placeSubMenu(b, r, s);
    panel->setPosition(placed.x, placed.y);
}

void MainMenuWindowQiv::closeSubMenusNotContaining(AbstractButton* button)
{
    size_t keep = 0;
    // The search runs from the innermost submenu outward; the first panel that holds the button
    // and everything outside it stay open.
    for (size_t i = m_openSubMenus.size(); i-- > 0;) {
        if (m_openSubMenus[i]->isAncestorOrSelfOf(button)) {
            keep = i + 1;
            break;
        }
    }
    while (m_openSubMenus.size() > keep) {
        hideSubMenu(m_openSubMenus.back());
        m_openSubMenus.pop_back();
    }
}

void MainMenuWindowQiv::actionPerformed(const ruvo::core::ActionEvent& event)
{
    if (!isOpen())
        return;
    // Clicks on a closed menu, or on a button without a response, do nothing.
    if (const Entry* entry = findEntry(event.source); entry && entry->response)
        entry->response->onClick();
}

void MainMenuWindowQiv::stateChanged(const ruvo::core::ChangeEvent& event)
{
    if (!isOpen())
        return;
    const Entry* entry = findEntry(event.source);
    if (!entry)
        return;
    // Copies: a response may close the menu.
    auto response = entry->response;
    AbstractButton* button = entry->button.get();
    // A toggle's new state is taken from event.value.
    if ((event.what & ButtonModel::Selected) && response)
        response->onSelectedChanged((event.value & ButtonModel::Selected) != 0);
    if (event.what & ButtonModel::Rollover) {
        // Each rollover replaces the remembered button, and run handles it after HoverDelayMs.
        m_hoveredButton = button;
        scheduleAfter(this, HoverDelayMs);
    }
}

void MainMenuWindowQiv::run()
{
    // A hover that comes due while a command runs, or after closing, is dropped.
    if (!isOpen() || m_commandState != Idle || !m_hoveredButton)
        return;
    if (const Entry* entry = findEntry(m_hoveredButton); entry && entry->response) {
        auto response = entry->response;
        // The response is copied, because onHover may change the submenus.
        response->onHover(m_hoveredButton);
    }
}

void MainMenuWindowQiv::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (!isOpen() || m_commandState != Idle)
        return;
    // Escape closes the menu only while no command runs.
    if (ruvo::qiv::matchesKeyCommand(u"Basic.Escape", event))
        close();
}

bool MainMenuWindowQiv::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // Every key is reported as handled.
    return true;
}

void MainMenuWindowQiv::leftPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (!isOpen() || m_commandState != Idle)
        return;
    // While idle, a routed press closes the menu and is marked handled.
    close();
    args.handled = true;
}

void MainMenuWindowQiv::rightPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    leftPressed(args);
}

// ---------------------------------------------------------------- command

UserCmdMainMenuQiv::UserCmdMainMenuQiv(Component* parent, std::shared_ptr<PauseState> pause, UserCmdManager* manager,
    const VyrReader* reader)
    : UserCmd(u"MainMenu")
    , m_parent(parent)
    , m_pause(std::move(pause))
    , m_manager(manager)
    , m_reader(reader)
{
}

UserCmdMainMenuQiv::~UserCmdMainMenuQiv()
{
    // The window is detached from the frame events when the command is destroyed.
    detachFrame(m_window.get());
}

void UserCmdMainMenuQiv::execute()
{
    // The game is paused before the menu appears, and resumed in onWindowClosed.
    if (m_pause)
        m_pause->pause();
    // A window left from an earlier run is detached before a new one is built from m_items.
    if (m_window)
        detachFrame(m_window.get());
    m_window = makeComponent<MainMenuWindowQiv>(m_parent, m_items, m_manager, m_reader);
    m_window->addFrameEventListener(frameListener(this, &UserCmdMainMenuQiv::onWindowClosed));
    m_window->activate(true);
    int32_t x = 0;
    int32_t y = 0;
    // The last pointer position is used only when the parent is a ScreenInputComponent; otherwise
    // the menu goes to (0,0).
    if (auto* input = dynamic_cast<ruvo::imagecompo::ScreenInputComponent*>(m_parent)) {
        x = input->getLastPointerX();
        y = input->getLastPointerY();
    }
    m_window->placeAt(x, y);
}

void UserCmdMainMenuQiv::onWindowClosed(const ruvo::qiv::FrameEvent& event)
{
    // Events from a frame other than the current window are ignored.
    if (!m_window || event.frame != m_window.get())
        return;
    finish(true);
    if (m_pause)
        m_pause->resume();
    // Dropping the window lets execute build a new one next time.
    m_window = nullptr;
}

}
