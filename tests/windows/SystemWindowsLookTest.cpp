// Every system window as a player meets it: the engine starts a game that declares the windows
// (the whole start-up with its init chain and the built-in style sheet), the window is opened the
// player's way, its picture is saved (TYR5_PICTURES), and the geometry the player depends on is
// checked: every control lies whole inside its window and inside the visible part of its page or
// scroll view, no two controls overlap, texts fit their controls, the window's own buttons can be
// seen, and the window covers the game under it. Each window's first control, focused, shows a
// mark that stands out of its surroundings.
#include "album/AlbumPictureView.h"
#include "album/AlbumWindow.h"
#include "album/AlbumWindowCmdExecutor.h"
#include "app/AppBase.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/CommandLine.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MessageCatalog.h"
#include "core/MessagePump.h"
#include "platform/ProgramResources.h"
#include "platform/Utf.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/ScreenArea.h"
#include "raster3d/Canvas.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/image/PngWriter.h"
#include "tests/windows/LookGame.h"
#include "ui/AbstractButton.h"
#include "ui/DropDownList.h"
#include "ui/EditBox.h"
#include "ui/FocusMarkShape.h"
#include "ui/Frame.h"
#include "ui/ImageLabel.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/ScreenInputComponent.h"
#include "ui/ScrollablePanel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tyr::test {
namespace {

using ruvo::imagecompo::Component;
using ruvo::imagecompo::Rect;
using ruvo::qiv::UIComponent;

constexpr int kEnter = 13;

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

bool intersects(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool contains(const Rect& outer, const Rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
        && inner.y + inner.height <= outer.y + outer.height;
}

Rect overlapOf(const Rect& a, const Rect& b)
{
    const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int32_t x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return { x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0) };
}

// The component's own rectangle in screen coordinates.
Rect screenRect(const Component* c)
{
    Rect r = c->getRect();
    for (const Component* p = c; p; p = p->getParent()) {
        r.x += p->getX();
        r.y += p->getY();
    }
    return r;
}

std::string describe(const Component* c)
{
    std::ostringstream out;
    if (auto* w = dynamic_cast<const UIComponent*>(c))
        out << w->getTypeName() << "#" << w->getId() << "." << w->styleClass();
    else
        out << typeid(*c).name();
    const Rect r = screenRect(c);
    out << " (" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    std::u16string text;
    if (auto* label = dynamic_cast<const ruvo::qiv::TextLabel*>(c))
        text = label->getText();
    else if (auto* button = dynamic_cast<const ruvo::qiv::AbstractButton*>(c))
        text = button->getText();
    if (!text.empty())
        out << " \"" << ruvo::platform::utf16ToUtf8(text) << "\"";
    return out.str();
}

// The viewport of a scroll view: the window panel of a scrollable panel.
bool isScrollWindow(const Component* c)
{
    auto* panel = c->getParent() ? dynamic_cast<const ruvo::qiv::ScrollablePanel*>(c->getParent()) : nullptr;
    return panel && static_cast<const Component*>(panel->getWindow()) == c;
}

// The items of a list box stand in a content panel that the list box scrolls.
bool isListContent(const Component* c)
{
    auto* widget = dynamic_cast<const UIComponent*>(c);
    return widget && widget->styleClass() == "-qiv-listbox-content"
        && dynamic_cast<const ruvo::qiv::ListBox*>(c->getParent());
}

// What a player works or reads: the kit's controls, and the album's own image controls (input
// components that are no container).
bool isControl(const Component* c)
{
    if (dynamic_cast<const ruvo::qiv::AbstractButton*>(c) || dynamic_cast<const ruvo::qiv::TextLabel*>(c)
        || dynamic_cast<const ruvo::qiv::ImageLabel*>(c) || dynamic_cast<const ruvo::qiv::SliderBase*>(c)
        || dynamic_cast<const ruvo::qiv::Scrollbar*>(c) || dynamic_cast<const ruvo::qiv::ListBox*>(c)
        || dynamic_cast<const ruvo::qiv::DropDownList*>(c) || dynamic_cast<const ruvo::qiv::EditBox*>(c))
        return true;
    if (dynamic_cast<const UIComponent*>(c) || !dynamic_cast<const ruvo::imagecompo::InputableComponent*>(c))
        return false;
    for (const Component* child : c->getChildren()) {
        if (child->isVisible())
            return false;
    }
    return true;
}

bool isAncestor(const Component* ancestor, const Component* c)
{
    for (const Component* p = c->getParent(); p; p = p->getParent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// What a player sees of a control: its rectangle, but of a label without a background only its
// text, placed by the label's alignment (captions are often stretched wider than their text).
Rect inkRect(const Component* c, const Rect& r)
{
    auto* label = const_cast<ruvo::qiv::TextLabel*>(dynamic_cast<const ruvo::qiv::TextLabel*>(c));
    if (!label || label->getBackgroundShape())
        return r;
    const ruvo::qiv::Size text = label->getPreferredSize();
    const int32_t w = std::min(r.width, text.width);
    const int32_t h = std::min(r.height, text.height);
    auto align = [label](const char* name, int32_t fallback) {
        const auto p = ruvo::qiv::getStyleLayoutProperty(label, name, { ruvo::qiv::LayoutProperty::Number, fallback });
        return p.kind == ruvo::qiv::LayoutProperty::Number ? std::clamp(p.value, 0, 2) : fallback;
    };
    return { r.x + align("text-align-hor", 0) * (r.width - w) / 2, r.y + align("text-align-ver", 1) * (r.height - h) / 2,
        w, h };
}

struct Control {
    const Component* component;
    Rect rect;    // on the screen
    Rect visible; // the part the scroll views show
    Rect ink;     // the part that is drawn (see inkRect), within visible
};

class GeometryCheck {
public:
    explicit GeometryCheck(const Component* window) : m_window(window)
    {
        collect(window, screenRect(window));
    }

    // Every fault found, one per line; empty when the window is sound.
    std::string faults(const Rect& screen, const std::vector<std::string>& requiredIds) const
    {
        std::ostringstream out;
        if (!contains(screen, screenRect(m_window)))
            out << "window outside the screen: " << describe(m_window) << "\n";
        out << m_faults.str();
        for (size_t i = 0; i < m_controls.size(); ++i) {
            for (size_t j = i + 1; j < m_controls.size(); ++j) {
                const Control& a = m_controls[i];
                const Control& b = m_controls[j];
                if (isAncestor(a.component, b.component) || isAncestor(b.component, a.component))
                    continue;
                if (intersects(a.ink, b.ink))
                    out << "overlap: " << describe(a.component) << " and " << describe(b.component) << "\n";
            }
        }
        for (const std::string& id : requiredIds) {
            const Control* found = nullptr;
            for (const Control& c : m_controls) {
                auto* w = dynamic_cast<const UIComponent*>(c.component);
                if (w && w->getId() == id) {
                    found = &c;
                    break;
                }
            }
            if (!found)
                out << "not shown: #" << id << "\n";
            else if (found->visible.width != found->rect.width || found->visible.height != found->rect.height)
                out << "not whole in view: " << describe(found->component) << "\n";
        }
        return out.str();
    }

    const std::vector<Control>& controls() const { return m_controls; }

private:
    // clip: what the scroll views above show. A child lies inside its parent, except the content of
    // a scroll view, which the scroll bars reach instead.
    void collect(const Component* c, const Rect& clip)
    {
        const Rect area = screenRect(c);
        const bool scrolled = isScrollWindow(c);
        if (scrolled)
            checkScrolling(static_cast<const ruvo::qiv::ScrollablePanel*>(c->getParent()));
        for (const Component* child : c->getChildren()) {
            if (!child->isVisible())
                continue;
            auto* widget = dynamic_cast<const UIComponent*>(child);
            const Rect r = screenRect(child);
            // Pop-ups of their own (sub-menus, tips) stand outside their parents.
            const bool floating = widget && widget->isAbsolutelyPositioned();
            const Rect visible = overlapOf(clip, r);
            // The album's own controls may lie wholly outside their parent, which hides them (its
            // compact picture bar hides the extended part's buttons); no control may be cut.
            const bool hiddenByParent = !widget && (visible.width == 0 || visible.height == 0);
            if (!floating && !scrolled && !isListContent(child) && !hiddenByParent && !contains(area, r))
                m_faults << "outside its parent or page: " << describe(child) << " in " << describe(c) << "\n";
            if (isControl(child)) {
                if (visible.width > 0 && visible.height > 0)
                    m_controls.push_back({ child, r, visible, overlapOf(visible, inkRect(child, r)) });
                checkTextFits(child);
            }
            collect(child, floating ? r : visible);
        }
    }

    // A scroll view whose content is larger than its window shows the bar that reaches the rest.
    void checkScrolling(const ruvo::qiv::ScrollablePanel* panel)
    {
        const Component* content = panel->getContent();
        if (!content)
            return;
        const Rect window = panel->getWindow()->getRect();
        const Rect inner = content->getRect();
        if (inner.height > window.height && !panel->getVerticalBar()->isVisible())
            m_faults << "content taller than its scroll view without a scroll bar: " << describe(panel) << "\n";
        if (inner.width > window.width && !panel->getHorizontalBar()->isVisible())
            m_faults << "content wider than its scroll view without a scroll bar: " << describe(panel) << "\n";
    }

    void checkTextFits(const Component* c)
    {
        auto* widget = const_cast<UIComponent*>(dynamic_cast<const UIComponent*>(c));
        auto* label = dynamic_cast<ruvo::qiv::TextLabel*>(widget);
        auto* button = dynamic_cast<ruvo::qiv::AbstractButton*>(widget);
        if (!(label && !label->getText().empty()) && !(button && !button->getText().empty()))
            return;
        const ruvo::qiv::Size wanted = widget->getPreferredSize();
        const Rect r = c->getRect();
        if (wanted.width > r.width || wanted.height > r.height)
            m_faults << "text cut (" << wanted.width << "x" << wanted.height << " wanted): " << describe(c) << "\n";
    }

    const Component* m_window;
    std::vector<Control> m_controls;
    std::ostringstream m_faults;
};

// The engine started on the game as the program starts it, without its main loop: the test moves
// the fake clock and delivers the timer tasks and messages itself.
class LookEngine {
public:
    // styleSheet: the text of a style sheet the game is started with (-k) in place of the built-in one.
    explicit LookEngine(LookGame game, const std::string& styleSheet = {})
        : m_game(std::move(game))
    {
        ruvo::test::FakeClock::install();
        const std::string path = m_game.write(m_dir.path());
        std::vector<std::u16string> args { u"tyr5", u"-s", wide(path) };
        if (!styleSheet.empty()) {
            const std::string sheet = m_dir.path() + "/own.lsty";
            std::ofstream(sheet, std::ios::binary) << styleSheet;
            args.insert(args.end(), { u"-k", wide(sheet) });
        }
        ruvo::core::setCommandLineArgs(args);
        m_app = std::make_unique<EngineApp>(u"Custom Tyr5 System");
        contributeAllSteps(m_app->initChain());
        m_started = m_app->init() && m_app->system();
        if (m_started)
            run(3000);
    }
    ~LookEngine()
    {
        m_app.reset();
        ruvo::core::setCommandLineArgs({});
    }

    bool started() const { return m_started; }
    SystemContainer& c() { return *m_app->system(); }
    ruvo::imagecompo::ScreenInputComponent& root() { return *c().screenInput; }
    Rect screen() const { return { 0, 0, m_game.width, m_game.height }; }

    // Fake time passes in steps of 10 ms; due tasks run and messages arrive.
    void run(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 10) {
            ruvo::test::FakeClock::advanceMs(10);
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            ruvo::core::MessagePump::getInstance().process();
        }
        ruvo::core::MessagePump::getInstance().process();
    }
    void key(int virtualKey)
    {
        bool handled = false;
        root().key(handled, virtualKey, true, false);
        root().key(handled, virtualKey, false, false);
        run(100);
    }
    void move(int32_t x, int32_t y)
    {
        root().mouseMove(x, y, 0);
        run(50);
    }
    void click(int32_t x, int32_t y)
    {
        move(x, y);
        root().leftDown(x, y, 1, false);
        run(20);
        root().leftUp(x, y, 0);
        run(300);
    }
    void click(const Component* c)
    {
        const Rect r = screenRect(c);
        click(r.x + r.width / 2, r.y + r.height / 2);
    }
    void command(const char16_t* name)
    {
        ASSERT_TRUE(c().userCmdManager->execute(name)) << ruvo::platform::utf16ToUtf8(name);
        run(500);
    }
    // The last opened window on the screen (the one in front).
    ruvo::qiv::Frame* topWindow()
    {
        ruvo::qiv::Frame* top = nullptr;
        for (Component* child : root().getChildren()) {
            if (auto* frame = dynamic_cast<ruvo::qiv::Frame*>(child); frame && frame->isVisible())
                top = frame;
        }
        return top;
    }
    static UIComponent* find(Component* from, const std::string& id, bool visibleOnly = true)
    {
        if (!from || (visibleOnly && !from->isVisible()))
            return nullptr;
        if (auto* w = dynamic_cast<UIComponent*>(from); w && w->getId() == id)
            return w;
        for (Component* child : from->getChildren()) {
            if (auto* found = find(child, id, visibleOnly))
                return found;
        }
        return nullptr;
    }

    // Saves for the player's turns: two slots with comments, a slot cut in half, one of another
    // version and two quick saves.
    void makeSaves()
    {
        ContextManager& manager = *c().contextManager;
        UserSaveLoadProxy& proxy = *c().userSaveLoadProxy;
        ASSERT_TRUE(proxy.save(manager.getSlotFilePath(0), u"庭の入口で"));
        ASSERT_TRUE(proxy.save(manager.getSlotFilePath(3), u""));
        ASSERT_TRUE(proxy.save(manager.getSlotFilePath(5), u""));
        const std::string cut = ruvo::platform::utf16ToUtf8(manager.getSlotFilePath(5));
        std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
        const std::u16string own = manager.getGameHeaderText();
        manager.setGameHeaderText(own + u"0");
        ASSERT_TRUE(proxy.save(manager.getSlotFilePath(6), u""));
        manager.setGameHeaderText(own);
        for (int i = 0; i < 2; ++i) {
            run(1000);
            ASSERT_TRUE(proxy.save(manager.getQuickSavePathForSave(), u"クイックセーブ"));
        }
    }

    std::shared_ptr<ruvo::image::Image> paint()
    {
        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(m_game.width, m_game.height));
        ruvo::screen2d::Canvas canvas(target);
        Component* start = nullptr;
        root().paint(canvas, &start);
        return target;
    }

private:
    LookGame m_game;
    XdgSandbox m_sandbox;
    testsupport::TempDir m_dir;
    std::unique_ptr<EngineApp> m_app;
    bool m_started { false };
};

// The window's pixels, except a margin for its rounded corners, with and without the game's
// screen under it: equal when the window covers what lies under it.
bool coversTheGame(LookEngine& engine, const Component* window, std::string& where)
{
    auto with = engine.paint();
    engine.c().screenArea->setVisible(false);
    auto without = engine.paint();
    engine.c().screenArea->setVisible(true);
    const Rect r = overlapOf(screenRect(window), engine.screen());
    const int32_t margin = 4;
    for (int32_t y = r.y + margin; y < r.y + r.height - margin; ++y) {
        for (int32_t x = r.x + margin; x < r.x + r.width - margin; ++x) {
            if (std::memcmp(with->pixelAddress(x, y), without->pixelAddress(x, y), 3) != 0) {
                where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    }
    return true;
}

enum class Opened {
    ConfigGeneral,
    ConfigSound,
    ConfigKey,
    Save,
    Load,
    SaveConfirmation,
    QuickSave,
    QuickLoadList,
    MessageBox,
    TextInput,
    History,
    MainMenu,
    Album,
    PictureView,
};

struct Case {
    const char* name;
    Opened window;
    int32_t width;
    int32_t height;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name << "-" << c.width << "x" << c.height;
}

class SystemWindowsLook : public ::testing::TestWithParam<Case> {};

std::vector<std::string> numbered(const char* format, int count)
{
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, format, i);
        ids.push_back(id);
    }
    return ids;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

LookGame gameFor(const Case& test)
{
    LookGame game;
    game.width = test.width;
    game.height = test.height;
    game.application = wide(std::string("Look") + test.name + std::to_string(test.width));
    if (test.window == Opened::TextInput)
        game.tail = LookGame::Tail::InputString;
    if (test.window == Opened::Album || test.window == Opened::PictureView)
        game.tail = LookGame::Tail::Album;
    return game;
}

// A window opened the player's way, with the ids of the controls it must show whole.
struct OpenedWindow {
    ruvo::qiv::Frame* window { nullptr };
    std::vector<std::string> required;
    std::u16string slotNumber; // the save confirmation's slot as its slot button numbers it
};

void openWindow(LookEngine& engine, const Case& test, OpenedWindow& opened)
{
    for (int i = 0; i < LookGame::ClicksBeforeTail; ++i) {
        engine.key(kEnter);
        engine.run(3000);
    }

    std::vector<std::string>& required = opened.required;
    const std::vector<std::string> configButtons { "ok-button", "cancel-button", "tab0", "tab1", "tab2", "reset-button" };
    auto openTab = [&](int tab) {
        engine.command(u"Config");
        auto* button = LookEngine::find(engine.topWindow(), "tab" + std::to_string(tab));
        ASSERT_TRUE(button);
        engine.click(button);
        required = configButtons;
    };
    switch (test.window) {
    case Opened::ConfigGeneral:
        openTab(0);
        break;
    case Opened::ConfigSound:
        openTab(1);
        // The classes the game gives an icon show it beside their name.
        required = joined(required, { "sound-class0-icon", "sound-class1-icon", "sound-class2-icon", "sound-class4-icon" });
        break;
    case Opened::ConfigKey:
        openTab(2);
        break;
    case Opened::Save:
        engine.makeSaves();
        engine.command(u"Save");
        required = joined(joined(numbered("page%02d", 8), numbered("slot%02d", 8)), { "any-button", "close-button" });
        break;
    case Opened::Load:
        engine.makeSaves();
        engine.command(u"Load");
        required = joined(joined(numbered("page%02d", 8), numbered("slot%02d", 8)),
            { "save-on-exit-button", "quick-button", "any-button", "close-button" });
        break;
    case Opened::SaveConfirmation: {
        engine.makeSaves();
        engine.command(u"Save");
        auto* slot = LookEngine::find(engine.topWindow(), "slot03");
        auto* number = dynamic_cast<ruvo::qiv::TextLabel*>(LookEngine::find(slot, "slot03-number"));
        ASSERT_TRUE(number);
        opened.slotNumber = number->getText();
        engine.click(slot);
        required = { "save-button", "cancel-button", "comment" };
        break;
    }
    case Opened::QuickSave:
        engine.command(u"QuickSave");
        required = { "save-button", "cancel-button", "comment" };
        break;
    case Opened::QuickLoadList: {
        engine.makeSaves();
        engine.command(u"QuickLoad");
        auto* list = LookEngine::find(engine.topWindow(), "date-list");
        ASSERT_TRUE(list);
        engine.click(static_cast<ruvo::qiv::DropDownList*>(list)->getChildren().back());
        required = { "load-button", "cancel-button", "date-list" };
        break;
    }
    case Opened::MessageBox:
        engine.command(u"Exit");
        required = { "yes-button", "no-button" };
        break;
    case Opened::TextInput:
        required = { "prompt", "edit-box", "ok-button" };
        break;
    case Opened::History:
        engine.command(u"MessageHistory");
        required = { "caption", "close-button" };
        break;
    case Opened::MainMenu:
        engine.move(test.width * 3 / 5, test.height / 3);
        engine.command(u"MainMenu");
        required = { "buttonSave", "buttonLoad", "buttonQuickSave", "buttonQuickLoad", "buttonAutoClickOn",
            "buttonFastForwardOn", "buttonMessageHistory", "buttonConfig", "buttonMainMenuCancel" };
        break;
    case Opened::Album:
        break;
    case Opened::PictureView: {
        auto* album = dynamic_cast<tyr5album::AlbumWindow*>(engine.topWindow());
        ASSERT_TRUE(album);
        const Rect cell = album->cellRect(0);
        const Rect origin = screenRect(album);
        engine.click(origin.x + cell.x + cell.width / 2, origin.y + cell.y + cell.height / 2);
        break;
    }
    }
    engine.run(500);
    ruvo::qiv::Frame*& window = opened.window;
    window = engine.topWindow();
    ASSERT_TRUE(window) << "no window opened";
    // The picture view stands inside the album window, over its grid.
    if (auto* album = dynamic_cast<tyr5album::AlbumWindow*>(window); album && test.window == Opened::PictureView) {
        window = album->pictureView();
        ASSERT_TRUE(window) << "no picture view opened";
    }
}

TEST_P(SystemWindowsLook, ShowsEveryControlWholeAndReadable)
{
    const Case& test = GetParam();
    LookEngine engine(gameFor(test));
    ASSERT_TRUE(engine.started());
    OpenedWindow opened;
    ASSERT_NO_FATAL_FAILURE(openWindow(engine, test, opened));
    ruvo::qiv::Frame* window = opened.window;
    const std::vector<std::string>& required = opened.required;
    const std::u16string& slotNumber = opened.slotNumber;
    const std::string picture = std::string("look-") + test.name + "-" + std::to_string(test.width) + "x"
        + std::to_string(test.height);
    ruvo::test::savePictureIfAsked(*engine.paint(), picture);

    GeometryCheck check(window);
    EXPECT_EQ(check.faults(engine.screen(), required), "");
    if (test.window == Opened::SaveConfirmation) {
        // The title numbers the slot as the save window shows it.
        auto* caption = dynamic_cast<ruvo::qiv::TextLabel*>(LookEngine::find(window, "caption"));
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->getText(), std::u16string(ruvo::core::translate("Save")) + u" : " + slotNumber);
    }
    if (test.window == Opened::QuickLoadList) {
        // The open list of dates stands on the screen, as wide as the list it drops from.
        auto* list = static_cast<ruvo::qiv::DropDownList*>(LookEngine::find(window, "date-list"));
        ASSERT_TRUE(list && list->getDropBox());
        EXPECT_EQ(screenRect(list->getDropBox()).width, screenRect(list).width);
        EXPECT_EQ(GeometryCheck(list->getDropBox()).faults(engine.screen(), {}), "");
    }
    std::string where;
    EXPECT_TRUE(coversTheGame(engine, window, where)) << "the game shows through at " << where;
}

// The windows at 800x600, the size the built-in sheet is laid out for, and those that also fit a
// game of 640x480. The save and load windows do not: two columns of four 385 x 114 slots need an
// 800x600 screen.
const Case kCases[] = {
    { "config-general", Opened::ConfigGeneral, 800, 600 },
    { "config-general", Opened::ConfigGeneral, 640, 480 },
    { "config-sound", Opened::ConfigSound, 800, 600 },
    { "config-sound", Opened::ConfigSound, 640, 480 },
    { "config-key", Opened::ConfigKey, 800, 600 },
    { "config-key", Opened::ConfigKey, 640, 480 },
    { "save", Opened::Save, 800, 600 },
    { "load", Opened::Load, 800, 600 },
    { "save-confirmation", Opened::SaveConfirmation, 800, 600 },
    { "quick-save", Opened::QuickSave, 800, 600 },
    { "quick-save", Opened::QuickSave, 640, 480 },
    { "quick-load-list", Opened::QuickLoadList, 800, 600 },
    { "message-box", Opened::MessageBox, 800, 600 },
    { "text-input", Opened::TextInput, 800, 600 },
    { "text-input", Opened::TextInput, 640, 480 },
    { "history", Opened::History, 800, 600 },
    { "history", Opened::History, 640, 480 },
    { "main-menu", Opened::MainMenu, 800, 600 },
    { "main-menu", Opened::MainMenu, 640, 480 },
    { "album", Opened::Album, 800, 600 },
    { "picture-view", Opened::PictureView, 800, 600 },
};

INSTANTIATE_TEST_SUITE_P(Windows, SystemWindowsLook, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = std::string(info.param.name) + "_" + std::to_string(info.param.width);
        for (char& ch : name) {
            if (ch == '-')
                ch = '_';
        }
        return name;
    });

// WCAG's relative luminance of a screen pixel (bytes B, G, R) and the contrast ratio of two.
double luminance(const uint8_t* bgr)
{
    auto linear = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(bgr[2]) + 0.7152 * linear(bgr[1]) + 0.0722 * linear(bgr[0]);
}

double contrast(const uint8_t* a, const uint8_t* b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The keyboard focus mark of one control, painted the player's way: the screen without the focus,
// with it, and with it but a mark that draws nothing. The built-in mark is three rings of one pixel.
// A part without room around it (a list's row, a drop-down's arrow) has its mark shown by the
// widget that holds it (the list box, the drop-down): the mark measured is that widget's.
class FocusMarkPictures {
public:
    static constexpr int32_t kRings = 3;

    FocusMarkPictures(LookEngine& engine, UIComponent& control, const std::string& picture)
        : m_engine(engine)
        , m_control(control)
        , m_holder(*control.getFocusMarkHolder())
    {
        engine.root().setFocusedChild(nullptr);
        engine.run(100);
        EXPECT_FALSE(control.hasFocus());
        m_without = engine.paint();
        control.requestFocus();
        engine.run(100);
        EXPECT_TRUE(control.hasFocus()) << describe(&control);
        EXPECT_TRUE(m_holder.showsFocusMark()) << describe(&m_holder);
        m_with = engine.paint();
        ruvo::test::savePictureIfAsked(*m_with, picture);
        // The same mark with rings of no width: the same room, nothing drawn.
        const std::shared_ptr<ruvo::qiv::Shape> shape = m_holder.getFocusShape();
        const ruvo::qiv::Insets room = shape->getContentInsets();
        m_holder.setFocusShape(std::make_shared<ruvo::qiv::FocusMarkShape>(
            std::array<uint32_t, ruvo::qiv::FocusMarkShape::RingCount> { 0xFFFFFFFF, 0xFF102060, 0xFFFFFFFF }, 0, room));
        engine.run(100);
        m_bare = engine.paint();
        m_holder.setFocusShape(shape);
        engine.run(100);

        const Rect r = m_holder.getRect();
        const Rect mark = m_holder.getFocusMarkRect();
        const Rect onScreen = screenRect(&m_holder);
        m_mark = { onScreen.x + mark.x - r.x, onScreen.y + mark.y - r.y, mark.width, mark.height };
        m_inside = { m_mark.x + kRings, m_mark.y + kRings, m_mark.width - 2 * kRings, m_mark.height - 2 * kRings };
    }

    // For each side of the mark on the screen: the share of positions along it where a pixel of the
    // rings differs from the screen without the focus by at least 3:1. The corner positions, where
    // only the outer ring passes, belong to the sides across.
    std::string sidesThatDoNotStandOut(double least) const
    {
        const Rect r = overlapOf(m_mark, m_engine.screen());
        if (r.width <= 2 * kRings || r.height <= 2 * kRings)
            return "the mark is off the screen";
        auto stands = [&](int32_t x, int32_t y) {
            return contrast(m_with->pixelAddress(x, y), m_without->pixelAddress(x, y)) >= 3.0;
        };
        auto coverage = [&](bool horizontal, bool farSide) {
            const int32_t length = horizontal ? r.width : r.height;
            int32_t marked = 0;
            for (int32_t i = 1; i < length - 1; ++i) {
                bool found = false;
                for (int32_t d = 0; d < kRings && !found; ++d) {
                    const int32_t along = (horizontal ? r.x : r.y) + i;
                    const int32_t across = horizontal ? (farSide ? r.y + r.height - 1 - d : r.y + d)
                                                      : (farSide ? r.x + r.width - 1 - d : r.x + d);
                    found = horizontal ? stands(along, across) : stands(across, along);
                }
                marked += found;
            }
            return double(marked) / (length - 2);
        };
        const char* sides[] = { "top", "bottom", "left", "right" };
        const double covered[] = { coverage(true, false), coverage(true, true), coverage(false, false),
            coverage(false, true) };
        std::ostringstream out;
        for (int side = 0; side < 4; ++side) {
            if (covered[side] < least)
                out << sides[side] << " " << covered[side] << "; ";
        }
        return out.str();
    }

    // The first pixel inside the rings that the mark changed, or "".
    std::string changedInside() const
    {
        const Rect r = overlapOf(m_inside, m_engine.screen());
        for (int32_t y = r.y; y < r.y + r.height; ++y) {
            for (int32_t x = r.x; x < r.x + r.width; ++x) {
                if (std::memcmp(m_with->pixelAddress(x, y), m_bare->pixelAddress(x, y), 3) != 0)
                    return std::to_string(x) + "," + std::to_string(y);
            }
        }
        return "";
    }

    const Rect& mark() const { return m_mark; }
    const Rect& inside() const { return m_inside; }
    UIComponent& holder() const { return m_holder; }

private:
    LookEngine& m_engine;
    UIComponent& m_control;
    UIComponent& m_holder;
    std::shared_ptr<ruvo::image::Image> m_without;
    std::shared_ptr<ruvo::image::Image> m_with;
    std::shared_ptr<ruvo::image::Image> m_bare;
    Rect m_mark;
    Rect m_inside;
};

class FocusMarkLook : public ::testing::TestWithParam<Case> {};

// The first control of each window, painted with the keyboard focus and without it: along every
// side of the mark the focus changes pixels by at least 3:1 against what the screen shows there
// without it, nearly all the way round, so a player using keys sees where they are on any face or
// page; and the mark leaves every pixel it encloses as the control draws it.
TEST_P(FocusMarkLook, FirstControlStandsOutWhenFocused)
{
    const Case& test = GetParam();
    LookGame game = gameFor(test);
    game.application = wide(std::string("Focus") + test.name);
    LookEngine engine(game);
    ASSERT_TRUE(engine.started());
    OpenedWindow opened;
    ASSERT_NO_FATAL_FAILURE(openWindow(engine, test, opened));
    UIComponent* first = opened.window->findFirstFocusable();
    ASSERT_TRUE(first) << "nothing in the window takes the focus";

    FocusMarkPictures pictures(engine, *first, std::string("focus-") + test.name);
    EXPECT_EQ(pictures.sidesThatDoNotStandOut(0.9), "") << describe(first);
    EXPECT_EQ(pictures.changedInside(), "") << describe(first);
}

// Every system window at the size the built-in sheet is laid out for. The album's windows draw
// their own controls and their own selection.
const Case kFocusCases[] = {
    { "config-general", Opened::ConfigGeneral, 800, 600 },
    { "config-sound", Opened::ConfigSound, 800, 600 },
    { "config-key", Opened::ConfigKey, 800, 600 },
    { "save", Opened::Save, 800, 600 },
    { "load", Opened::Load, 800, 600 },
    { "save-confirmation", Opened::SaveConfirmation, 800, 600 },
    { "quick-save", Opened::QuickSave, 800, 600 },
    { "quick-load-list", Opened::QuickLoadList, 800, 600 },
    { "message-box", Opened::MessageBox, 800, 600 },
    { "text-input", Opened::TextInput, 800, 600 },
    { "history", Opened::History, 800, 600 },
    { "main-menu", Opened::MainMenu, 800, 600 },
};

INSTANTIATE_TEST_SUITE_P(Windows, FocusMarkLook, ::testing::ValuesIn(kFocusCases),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == '-')
                ch = '_';
        }
        return name;
    });

// One control of each kind the keys reach, in the windows a player meets it in: the widget of that
// id, or a part of it.
enum class Part {
    Itself,
    Track, // a list box's or scroll bar's track
    FirstRow, // a list box's first row
    Arrow, // a drop-down's arrow
    Entry, // the second entry of a drop-down's box, opened by its arrow
};

struct MarkedControl {
    Case window;
    const char* id;
    Part part { Part::Itself };
};

void PrintTo(const MarkedControl& c, std::ostream* out)
{
    *out << c.window.name << "#" << c.id << "/" << static_cast<int>(c.part);
}

std::string partName(Part part)
{
    const char* names[] = { "", "_track", "_row", "_arrow", "_entry" };
    return names[static_cast<int>(part)];
}

// Scrolls the page views around the widget until its top stands near their top, as far as they
// scroll, as the player would with the wheel.
void scrollToTop(LookEngine& engine, UIComponent* widget)
{
    for (Component* c = widget ? widget->getParent() : nullptr; c; c = c->getParent()) {
        auto* panel = dynamic_cast<ruvo::qiv::ScrollablePanel*>(c);
        if (!panel)
            continue;
        ruvo::qiv::ScrollTrack* track = panel->getVerticalBar()->getTrack();
        track->setValue(track->getValue() + screenRect(widget).y - screenRect(panel->getWindow()).y - 8, true);
        engine.run(100);
    }
}

UIComponent* partOf(LookEngine& engine, UIComponent* widget, Part part)
{
    scrollToTop(engine, widget);
    auto* list = dynamic_cast<ruvo::qiv::ListBox*>(widget);
    auto* bar = list ? list->getScrollbar() : dynamic_cast<ruvo::qiv::Scrollbar*>(widget);
    auto* dropDown = dynamic_cast<ruvo::qiv::DropDownList*>(widget);
    switch (part) {
    case Part::Itself:
        return widget;
    case Part::Track:
        return bar ? bar->getTrack() : nullptr;
    case Part::FirstRow:
        return list ? list->getItem(0) : nullptr;
    case Part::Arrow:
        return dropDown ? dropDown->getButton() : nullptr;
    case Part::Entry:
        if (!dropDown)
            return nullptr;
        engine.click(dropDown->getButton());
        return dropDown->getDropBox() ? dropDown->getDropBox()->getItem(1) : nullptr;
    }
    return nullptr;
}

class FocusMarkAround : public ::testing::TestWithParam<MarkedControl> {};

// The mark lies around the control, or around the widget that shows it for a part without room
// (a list's row, a drop-down's arrow and its box's entries): its rings stand out on every side, and
// the pixels of that widget (a slider's or scroll bar's thumb, a check box's label, a radio
// button's circle, a button's face, an edit box's frame, a list's rows) are as it draws them.
TEST_P(FocusMarkAround, LeavesTheControlAsItDrawsItself)
{
    const MarkedControl& test = GetParam();
    LookGame game = gameFor(test.window);
    game.application = wide(std::string("FocusAround") + test.id + std::to_string(static_cast<int>(test.part)));
    LookEngine engine(game);
    ASSERT_TRUE(engine.started());
    OpenedWindow opened;
    ASSERT_NO_FATAL_FAILURE(openWindow(engine, test.window, opened));
    UIComponent* control = partOf(engine, LookEngine::find(opened.window, test.id), test.part);
    ASSERT_TRUE(control && control->isFocusTarget()) << test.id;

    FocusMarkPictures pictures(engine, *control, std::string("focus-around-") + test.id + partName(test.part));
    // Wholly outside the widget that shows it, which holds the control.
    const Rect r = screenRect(&pictures.holder());
    EXPECT_TRUE(pictures.inside() == r) << describe(&pictures.holder());
    EXPECT_TRUE(contains(r, screenRect(control))) << describe(control);
    EXPECT_EQ(pictures.sidesThatDoNotStandOut(0.9), "") << describe(&pictures.holder());
    EXPECT_EQ(pictures.changedInside(), "") << describe(&pictures.holder());
}

const MarkedControl kMarkedControls[] = {
    { { "config-general", Opened::ConfigGeneral, 800, 600 }, "slider_UserMessageSpeed" },
    { { "config-general", Opened::ConfigGeneral, 800, 600 }, "checkbox_NoChangeDisplayMode" },
    { { "config-general", Opened::ConfigGeneral, 800, 600 }, "choice0" },
    { { "config-general", Opened::ConfigGeneral, 800, 600 }, "font_VirtualFontName_msg", Part::Arrow },
    { { "config-general", Opened::ConfigGeneral, 800, 600 }, "font_VirtualFontName_msg", Part::Entry },
    { { "config-sound", Opened::ConfigSound, 800, 600 }, "sound-class0-enabled" },
    { { "config-sound", Opened::ConfigSound, 800, 600 }, "sound-class0-volume" },
    { { "config-sound", Opened::ConfigSound, 800, 600 }, "sound-class0-down" },
    { { "config-key", Opened::ConfigKey, 800, 600 }, "current-list-title-key" },
    { { "config-key", Opened::ConfigKey, 800, 600 }, "current-list-box", Part::FirstRow },
    { { "config-key", Opened::ConfigKey, 800, 600 }, "current-list-box", Part::Track },
    { { "config-key", Opened::ConfigKey, 800, 600 }, "addition-key-list", Part::Track },
    { { "message-box", Opened::MessageBox, 800, 600 }, "no-button" },
    { { "text-input", Opened::TextInput, 800, 600 }, "edit-box" },
    { { "main-menu", Opened::MainMenu, 800, 600 }, "buttonLoad" },
};

INSTANTIATE_TEST_SUITE_P(Controls, FocusMarkAround, ::testing::ValuesIn(kMarkedControls),
    [](const ::testing::TestParamInfo<MarkedControl>& info) {
        std::string name = std::string(info.param.window.name) + "_" + info.param.id + partName(info.param.part);
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// The keys alone on the general tab, whose page is taller than the window: every control a Tab
// reaches is scrolled into view, its mark and all, and the font list, which the Tabs leave at the
// bottom of the page's view, drops its box upward, inside the window.
TEST(KeyboardLook, TabScrollsThePageAndTheFontListOpensInsideTheWindow)
{
    const Case test { "keys-general", Opened::ConfigGeneral, 800, 600 };
    LookEngine engine(gameFor(test));
    ASSERT_TRUE(engine.started());
    OpenedWindow opened;
    ASSERT_NO_FATAL_FAILURE(openWindow(engine, test, opened));
    auto* font = dynamic_cast<ruvo::qiv::DropDownList*>(LookEngine::find(opened.window, "font_VirtualFontName_msg"));
    ASSERT_TRUE(font);
    auto focused = [&]() -> UIComponent* {
        ruvo::imagecompo::InputableComponent* end = &engine.root();
        while (auto* next = end->getFocusedChild())
            end = next;
        return dynamic_cast<UIComponent*>(end);
    };
    auto grown = [](Rect r, int32_t by) { return Rect { r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by }; };
    const Rect window = screenRect(opened.window);
    EXPECT_FALSE(font->getVisibleRect() == font->getRect()) << "the list shows whole before any Tab";

    UIComponent* reached = nullptr;
    for (int i = 0; i < 80 && reached != font->getButton(); ++i) {
        engine.key(9);
        reached = focused();
        ASSERT_TRUE(reached);
        UIComponent* holder = reached->getFocusMarkHolder();
        ASSERT_TRUE(holder->getVisibleRect() == holder->getRect()) << describe(holder);
    }
    ASSERT_EQ(reached, font->getButton());
    ruvo::test::savePictureIfAsked(*engine.paint(), "keys-font-list-reached");

    engine.key(kEnter);
    ruvo::qiv::ListBox* box = font->getDropBox();
    ASSERT_TRUE(box);
    const Rect list = screenRect(font);
    const Rect boxMark = grown(screenRect(box), 3);
    EXPECT_TRUE(contains(window, boxMark)) << describe(box);
    EXPECT_LE(boxMark.y + boxMark.height, list.y) << "opens upward";
    ruvo::test::savePictureIfAsked(*engine.paint(), "keys-font-list-open");
    // Its entries move by the keys; Esc closes it and gives the keys back to the arrow.
    engine.key(40);
    engine.key(27);
    EXPECT_FALSE(font->getDropBox());
    EXPECT_EQ(focused(), font->getButton());
}

// A game's own style sheet that gives no control a "focus-shape" (the built-in sheet without those
// rules): the controls keep the built-in mark.
TEST(FocusMarkOwnSheet, ControlsKeepTheBuiltInMark)
{
    const auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    ASSERT_FALSE(bytes.empty());
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string sheet, line;
    int dropped = 0;
    while (std::getline(in, line)) {
        if (line.find("focus-shape:") != std::string::npos) {
            ++dropped;
            continue;
        }
        sheet += line + "\n";
    }
    ASSERT_GT(dropped, 0);

    const Case test { "own-sheet", Opened::ConfigGeneral, 800, 600 };
    LookEngine engine(gameFor(test), sheet);
    ASSERT_TRUE(engine.started());
    OpenedWindow opened;
    ASSERT_NO_FATAL_FAILURE(openWindow(engine, test, opened));
    for (const char* id : { "tab0", "checkbox_NoChangeDisplayMode", "slider_UserMessageSpeed" }) {
        UIComponent* control = LookEngine::find(opened.window, id);
        ASSERT_TRUE(control) << id;
        ASSERT_FALSE(ruvo::qiv::getStyleObjectProperty<ruvo::qiv::Shape>(control, "focus-shape")) << "not the game's sheet";
        FocusMarkPictures pictures(engine, *control, std::string("focus-own-sheet-") + id);
        EXPECT_EQ(pictures.sidesThatDoNotStandOut(0.9), "") << describe(control);
        EXPECT_EQ(pictures.changedInside(), "") << describe(control);
    }
}

}
}
