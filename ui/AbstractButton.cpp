/*
 * Ties the button's model, skin and input together. The constructor makes this widget the model's
 * source, takes the view and icon from style properties, and subscribes to its own model changes,
 * the four routed mouse events, focus and keys; the destructor drops the view and each
 * subscription. The mouse, key and focus handlers only set model flags (rollover, armed, pressed,
 * focused), and each model change comes back through stateChanged as a repaint. Painting, hit
 * testing, preferred size and background insets defer to the view, with defaults when there is
 * none.
 */
#include "ui/AbstractButton.h"

#include "raster3d/Canvas.h"
#include "ui/ButtonView.h"
#include "ui/ImageLoader.h"
#include "ui/Shape.h"
#include "ui/StyleRuleStore.h"

namespace ruvo::qiv {

using imagecompo::InputableComponent;
using imagecompo::RoutedEventArgs;

namespace {

const char16_t* const EnterCommand = u"Basic.Enter";
// Bit in the event's button mask that means the left button is held.
constexpr int LeftButtonBit = 1;

// An image id: an ImageId object, or a plain number taken as the id.
int32_t readImageId(const Styleable* widget, const std::string& name)
{
    const StyleValue& value = StyleRuleStore::instance().findProperty(widget, name);
    if (const int32_t* id = value.get<int32_t>())
        return *id;
    // A style number written as a layout property counts as the id too, so an icon-src of 12
    // yields 12.
    if (const LayoutProperty* p = value.get<LayoutProperty>(); p && p->kind == LayoutProperty::Number)
        return p->value;
    // Neither form present: -1 goes to loadImage as it is.
    return -1;
}

}

AbstractButton::AbstractButton(imagecompo::Component* parent, std::string id, std::string styleClass,
    std::string typeName)
    : UIComponent(parent, std::move(id), std::move(styleClass), std::move(typeName))
{
    m_model.setSource(this);
    // Going through setView makes the styled view acquire its images at once.
    setView(getStyleObjectProperty<ButtonView>(this, "view"));
    m_icon = loadImage(readImageId(this, "icon-src"));
    m_model.addChangeListener(this);
    addRoutedListener(InputableComponent::EnterList, this);
    addRoutedListener(InputableComponent::LeaveList, this);
    addRoutedListener(InputableComponent::LeftPressList, this);
    addRoutedListener(InputableComponent::LeftReleaseList, this);
    setFocusable(true);
    addFocusListener(this);
    addKeyListener(this);
    setVisible(true);
}

AbstractButton::~AbstractButton()
{
    // Going through setView releases the view's images, balancing the acquire done when it was
    // set.
    setView(nullptr);
    m_model.removeChangeListener(this);
    removeRoutedListener(InputableComponent::EnterList, this);
    removeRoutedListener(InputableComponent::LeaveList, this);
    removeRoutedListener(InputableComponent::LeftPressList, this);
    removeRoutedListener(InputableComponent::LeftReleaseList, this);
    removeFocusListener(this);
    removeKeyListener(this);
}

void AbstractButton::setView(std::shared_ptr<ButtonView> view)
{
    // Release comes before replacing so that each view balances acquire with release; setting the
    // same view again releases and then reacquires.
    if (m_view)
        m_view->releaseImages();
    m_view = std::move(view);
    if (m_view)
        m_view->acquireImages();
}

void AbstractButton::setIcon(std::shared_ptr<image::Image> icon)
{
    m_icon = std::move(icon);
    invalidateRect();
}

void AbstractButton::setText(const std::u16string& text)
{
    m_text = text;
    invalidateRect();
}

void AbstractButton::paintContent(screen2d::Canvas& canvas)
{
    if (!m_view || !canvas.getImage())
        return;
    m_view->draw(canvas.getImage().get(), getRect(), m_model, m_icon.get(), m_text, hasBoundedBackgroundInsets(),
        getClientInsets(getLastAvailable()), getOpacity());
}

// With no view every point hits; otherwise the view decides from the current state and rect.
bool AbstractButton::hitTest(int32_t x, int32_t y) { return !m_view || m_view->hitTest(m_model, getRect(), x, y); }

bool AbstractButton::handleKey(const imagecompo::KeyEvent& event)
{
    if (matchesKeyCommand(EnterCommand, event))
        return true;
    if (event.kind == imagecompo::KeyEvent::Released) {
        // Claims the release of the key that pressed the button, so keyReleased gets to let it go.
        if (m_pressedKey != 0 && event.keyCode == m_pressedKey)
            return true;
        // A key's press and release are routed together when they arrive in one batch, before the
        // press has reached the button: the release of an Enter key must follow its press here, or
        // the button would stay pressed and the tap would do nothing.
        imagecompo::KeyEvent press = event;
        press.kind = imagecompo::KeyEvent::Pressed;
        if (matchesKeyCommand(EnterCommand, press))
            return true;
    }
    // Any other key is claimed only if it moves the focus.
    return isNavigationKey(event);
}

Size AbstractButton::getPreferredSize()
{
    if (!m_view)
        return {};
    return m_view->getPreferredSize(m_icon.get(), m_text, hasBoundedBackgroundInsets(),
        getClientInsets(getLastAvailable()));
}

Insets AbstractButton::getBackgroundInsets()
{
    if (!m_view)
        return {};
    // The shape follows the model's current state, so the insets can differ between, say, normal
    // and pressed.
    const auto& shape = m_view->getShape(ButtonView::getStateIndex(m_model));
    return shape ? shape->getContentInsets() : Insets {};
}

void AbstractButton::stateChanged(const core::ChangeEvent&) { invalidateRect(); }

void AbstractButton::mouseEntered(RoutedEventArgs& args)
{
    // Rollover only changes on an enabled button.
    if (m_model.isEnabled() && !m_model.isRollover())
        m_model.setRollover(true);
    // Coming back with the button held shows it pressed again, but does not re-arm it.
    if (args.event.buttons & LeftButtonBit)
        m_model.setPressed(true);
    else
        m_model.setArmed(false);
    args.handled = true;
}

void AbstractButton::mouseExited(RoutedEventArgs& args)
{
    if (m_model.isEnabled() && m_model.isRollover())
        m_model.setRollover(false);
    // Leaving clears armed and pressed whether or not the button is enabled.
    m_model.setArmed(false);
    m_model.setPressed(false);
    args.handled = true;
}

void AbstractButton::leftPressed(RoutedEventArgs& args)
{
    if (m_model.isEnabled()) {
        m_model.setArmed(true);
        m_model.setPressed(true);
    }
    args.handled = true;
}

void AbstractButton::leftReleased(RoutedEventArgs& args)
{
    // Only pressed is cleared here; armed stays as it was.
    m_model.setPressed(false);
    args.handled = true;
}

void AbstractButton::keyPressed(const imagecompo::KeyEvent& event)
{
    if (matchesKeyCommand(EnterCommand, event)) {
        if (m_model.isEnabled()) {
            m_model.setArmed(true);
            m_model.setPressed(true);
            // Recorded only when enabled; zero means no key is holding the button.
            m_pressedKey = event.keyCode;
        }
        return;
    }
    navigateByKey(event);
}

void AbstractButton::keyReleased(const imagecompo::KeyEvent& event)
{
    // Releases of other keys leave the button as it is.
    if (m_pressedKey != 0 && event.keyCode == m_pressedKey) {
        m_model.setPressed(false);
        m_pressedKey = 0;
    }
}

void AbstractButton::focusGained(const imagecompo::FocusEvent&)
{
    m_model.setFocused(true);
    // Gaining focus disarms the button but leaves pressed as it was.
    m_model.setArmed(false);
    repaintFocusMarkHolder();
}

void AbstractButton::focusLost(const imagecompo::FocusEvent&)
{
    m_model.setFocused(false);
    m_model.setArmed(false);
    m_model.setPressed(false);
    // Forgetting the key as well means a release that arrives after the focus has moved changes
    // nothing.
    m_pressedKey = 0;
    repaintFocusMarkHolder();
}

}
