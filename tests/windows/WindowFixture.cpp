/*
 * Drives an 800 x 600 fake screen through its root input component for window tests. The
 * constructor installs the fake clock, loads the default style sheet from program resources,
 * applies the default keys and sizes the root to fill the screen. The input helpers feed key,
 * character and mouse events into the root and then call pump, which runs the test message pump
 * twice. advance moves the fake clock, runs due timer tasks and then pumps. The destructor removes
 * all children, pumps, and clears the shared style rule store.
 */
#include "tests/windows/WindowFixture.h"

#include "core/TimerTask.h"
#include "core/GlobalTimerTaskManager.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "platform/VirtualKey.h"
#include "platform/ProgramResources.h"
#include "raster3d/Canvas.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/StyleRuleStore.h"
#include "ui/UIComponent.h"

namespace tyr::test {

using ruvo::imagecompo::Component;

WindowFixture::WindowFixture()
    : m_screen(std::make_shared<ruvo::test::FakeScreen2D>(800, 600))
    , m_root(ruvo::imagecompo::makeComponent<ruvo::imagecompo::ScreenInputComponent>(m_screen))
{
    ruvo::test::FakeClock::install();
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    ruvo::qiv::test::useStyleSheet({ reinterpret_cast<const char*>(bytes.data()), bytes.size() });
    ruvo::qiv::test::useDefaultKeys();
    m_root->setVisible(true);
    m_root->setFocusable(true);
    m_root->setPositionAndSize(0, 0, 800, 600);
}

WindowFixture::~WindowFixture()
{
    m_root->removeAllChildren();
    pump();
    // The style store is a singleton, so clearing it keeps this fixture's rules from reaching
    // widgets in the next test.
    ruvo::qiv::StyleRuleStore::instance().clear();
}

void WindowFixture::pump()
{
    ruvo::test::pumpMessages();
    ruvo::test::pumpMessages();
}

void WindowFixture::advance(uint32_t ms)
{
    ruvo::test::FakeClock::advanceMs(ms);
    ruvo::core::GlobalTimerTaskManager::getInstance().process();
    pump();
}

void WindowFixture::key(int virtualKey)
{
    bool handled = false;
    // Press and release go out back to back with no pump between them, unlike keyStroke; the
    // handled flag is shared and not checked.
    m_root->key(handled, virtualKey, true, false);
    m_root->key(handled, virtualKey, false, false);
    pump();
}

void WindowFixture::keyStroke(int virtualKey)
{
    bool handled = false;
    m_root->key(handled, virtualKey, true, false);
    pump();
    m_root->key(handled, virtualKey, false, false);
    pump();
}

void WindowFixture::shiftKey(int virtualKey)
{
    // Only slot 0 of the screen's held keys is overwritten, so anything that reads modifiers from
    // the screen input sees Shift until it is reset below.
    m_screen->input.keysDown[0] = ruvo::core::VK_SHIFT;
    key(virtualKey);
    m_screen->input.keysDown[0] = 0;
}

ruvo::qiv::UIComponent* WindowFixture::focused() const
{
    ruvo::imagecompo::InputableComponent* end = m_root.get();
    while (ruvo::imagecompo::InputableComponent* next = end->getFocusedChild())
        end = next;
    return ruvo::qiv::asUIComponent(end);
}

void WindowFixture::type(const std::u16string& text)
{
    for (char16_t c : text) {
        bool handled = false;
        m_root->character(handled, c, false);
    }
    pump();
}

void WindowFixture::screenOrigin(Component* c, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    // Sums the offsets of the component and every ancestor: a child at (10, 20) inside a parent at
    // (100, 50) under a root at (0, 0) gives (110, 70).
    for (; c; c = c->getParent()) {
        x += c->getX();
        y += c->getY();
    }
}

void WindowFixture::click(Component* widget)
{
    int32_t x = 0;
    int32_t y = 0;
    screenOrigin(widget, x, y);
    // The centre uses integer halves, so a rect 41 wide puts the point 20 pixels in from the
    // rect's x.
    x += widget->getRect().x + widget->getRect().width / 2;
    y += widget->getRect().y + widget->getRect().height / 2;
    click(x, y);
}

void WindowFixture::click(int32_t x, int32_t y)
{
    // From outside, so the widget sees the pointer enter.
    m_root->mouseMove(-1, -1, 0);
    pump();
    m_root->mouseMove(x, y, 0);
    pump();
    m_root->leftDown(x, y, 1, false);
    pump();
    m_root->leftUp(x, y, 0);
    pump();
}

void WindowFixture::rightClick(int32_t x, int32_t y)
{
    // The pointer moves straight to the point without first coming from outside, and there is no
    // pump before the press.
    m_root->mouseMove(x, y, 0);
    m_root->rightDown(x, y, 2, false);
    pump();
    m_root->rightUp(x, y, 0);
    pump();
}

void WindowFixture::rightClick(Component* widget)
{
    int32_t x = 0;
    int32_t y = 0;
    screenOrigin(widget, x, y);
    // Halves of the rect size are added to the origin, so a 40 x 20 widget at origin (110, 70) is
    // clicked at (130, 80).
    rightClick(x + widget->getRect().width / 2, y + widget->getRect().height / 2);
}

ruvo::qiv::UIComponent* WindowFixture::find(Component* from, const std::string& id)
{
    if (!from)
        return nullptr;
    // Components that are not UIComponents never match, but their children are still searched.
    if (auto* w = dynamic_cast<ruvo::qiv::UIComponent*>(from); w && w->getId() == id)
        return w;
    for (Component* child : from->getChildren()) {
        if (auto* found = find(child, id))
            return found;
    }
    return nullptr;
}

std::shared_ptr<ruvo::image::Image> WindowFixture::paint()
{
    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
    ruvo::screen2d::Canvas canvas(target);
    Component* start = nullptr;
    m_root->paint(canvas, &start);
    return target;
}

void WindowFixture::savePicture(const std::string& name)
{
    ruvo::test::savePictureIfAsked(*paint(), name);
}

}
