#include "ui/SliderTip.h"

#include "core/TextEncoding.h"
#include "raster3d/Canvas.h"
#include "ui/SliderBase.h"
#include "ui/SliderViewBase.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextRenderer.h"

namespace ruvo::qiv {

using imagecompo::InputableComponent;

namespace {

constexpr int32_t TipLineSpacing = 2;

}

SliderTip::SliderTip(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "SliderTip")
{
    m_renderer = getStyleObjectProperty<TextRenderer>(this, "text-renderer");
    LayoutProperty color = getStyleLayoutProperty(this, "text-color", {});
    if (color.kind == LayoutProperty::Number)
        m_textColor = static_cast<uint32_t>(color.value);
    m_suffix = util::decodeString(getStyleStringProperty(this, "text-suffix", {}), util::CodePageShiftJis);
    if (!m_suffix.empty())
        composeText();
    setFocusable(false);
    setMouseTransparent(true);
    setVisible(false);
}

SliderTip::~SliderTip() { setSlider(nullptr); }

void SliderTip::setSlider(SliderBase* slider)
{
    if (m_slider) {
        m_slider->removeRoutedListener(InputableComponent::LeftPressList, this);
        m_slider->removeRoutedListener(InputableComponent::LeftReleaseList, this);
        m_slider->removeRoutedListener(InputableComponent::LeaveList, this);
        m_slider->removeChangeListener(this);
    }
    m_slider = slider;
    if (m_slider) {
        m_slider->insertRoutedListenerFirst(InputableComponent::LeftPressList, this);
        m_slider->insertRoutedListenerFirst(InputableComponent::LeftReleaseList, this);
        m_slider->insertRoutedListenerFirst(InputableComponent::LeaveList, this);
        m_slider->addChangeListener(this);
    }
}

void SliderTip::composeText()
{
    m_text = (m_slider ? util::toDecimalWString(m_slider->getValue()) : std::u16string()) + m_suffix;
    invalidateRect();
}

void SliderTip::reposition()
{
    imagecompo::Component* parent = getParent();
    if (!parent || !m_slider)
        return;
    const imagecompo::Rect& area = parent->getRect();
    packWithin({ area.width, area.height });
    imagecompo::Point thumb;
    if (m_slider->getView())
        thumb = m_slider->getView()->getThumbPosition(*m_slider);
    int32_t x = thumb.x - getRect().width / 2;
    int32_t y = thumb.y - getRect().height / 2;
    if (parent->convertPointFrom(m_slider, x, y))
        placeAt(x, y);
}

void SliderTip::leftPressed(imagecompo::RoutedEventArgs&)
{
    if (!m_slider || !getParent())
        return;
    reposition();
    setVisible(true);
}

void SliderTip::leftReleased(imagecompo::RoutedEventArgs&)
{
    setVisible(false);
}

void SliderTip::mouseExited(imagecompo::RoutedEventArgs&)
{
    setVisible(false);
}

void SliderTip::stateChanged(const core::ChangeEvent&)
{
    composeText();
    reposition();
}

void SliderTip::paintContent(screen2d::Canvas& canvas)
{
    UIComponentWithBG::paintContent(canvas);
    if (!hasBoundedBackgroundInsets() || !m_renderer || !canvas.getImage())
        return;
    imagecompo::Rect client = getClientArea();
    if (client.width < 1 || client.height < 1)
        return;
    m_renderer->setBodyColor(m_textColor);
    m_renderer->drawTextWithLineSpacing(canvas.getImage().get(), client.x, client.y, m_text.c_str(), TipLineSpacing);
}

Size SliderTip::getPreferredSize()
{
    Size text;
    if (m_renderer)
        text = m_renderer->measureExtent(m_text.c_str(), TipLineSpacing);
    return computePreferredSize(text.width, text.height);
}

}
