#pragma once

#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"
#include "ui/ScreenInputComponent.h"

#include <memory>
#include <string>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {
class UIComponent;
}

namespace tyr::test {

// An 800 x 600 headless screen under the built-in style sheet and key bindings, on the fake clock,
// with helpers that press keys, click widgets found by id and save what the screen shows.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    ruvo::imagecompo::ScreenInputComponent* root() const { return m_root.get(); }

    // A key pressed and released, then the posted messages delivered.
    void key(int virtualKey);
    // A key pressed, its messages delivered, then released: the press reaches its widget before the
    // release is routed, as in the main loop.
    void keyStroke(int virtualKey);
    // Left click (or right press and release) at the centre of the widget, then the messages.
    void click(ruvo::imagecompo::Component* widget);
    void click(int32_t x, int32_t y);
    void rightClick(int32_t x, int32_t y);
    void rightClick(ruvo::imagecompo::Component* widget);
    // The key pressed and released with Shift held.
    void shiftKey(int virtualKey);
    // Types the text as characters into whatever has the focus.
    void type(const std::u16string& text);
    void pump();
    // The fake clock moved on by ms, the due timer tasks run and the messages delivered.
    void advance(uint32_t ms);

    // The first widget with that id in the subtree (depth first), or null.
    static ruvo::qiv::UIComponent* find(ruvo::imagecompo::Component* from, const std::string& id);
    template<typename T>
    T* findAs(ruvo::imagecompo::Component* from, const std::string& id)
    {
        return dynamic_cast<T*>(find(from, id));
    }
    // The widget at the end of the focus chain, or null.
    ruvo::qiv::UIComponent* focused() const;
    // The top-left corner of the component in screen coordinates.
    static void screenOrigin(ruvo::imagecompo::Component* c, int32_t& x, int32_t& y);

    // What the screen shows.
    std::shared_ptr<ruvo::image::Image> paint();
    // Paints the screen and saves it as <name>.png when TYR5_PICTURES is set.
    void savePicture(const std::string& name);

private:
    std::shared_ptr<ruvo::test::FakeScreen2D> m_screen;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::ScreenInputComponent> m_root;
};

}
