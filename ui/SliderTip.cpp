/*
 * Shows the attached slider's value plus a style-supplied suffix as a tip centred on the thumb.
 * setSlider hooks the tip onto the slider's press, release and leave routed lists and its change
 * listeners. A press positions and shows the tip, a release or leaving hides it, and each value
 * change recomposes the text and re-centres it. The destructor detaches so the slider keeps no
 * listener pointing at a destroyed tip.
 */
#include "ui/SliderTip.h"

#include "core/TextEncoding.h"
#include "ui/SliderBase.h"
#include "ui/SliderViewBase.h"
#include "ui/StyleRuleStore.h"

namespace ruvo::qiv {

using imagecompo::InputableComponent;

SliderTip::SliderTip(imagecompo::Component* parent, std::string id, std::string styleClass)
    : TipText(parent, std::move(id), std::move(styleClass), "SliderTip")
{
    // The suffix is read once here. With no slider yet, composeText sets the text to the suffix
    // alone.
    m_suffix = util::decodeString(getStyleStringProperty(this, "text-suffix", {}), util::CodePageShiftJis);
    if (!m_suffix.empty())
        composeText();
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
    setTipText((m_slider ? util::toDecimalWString(m_slider->getValue()) : std::u16string()) + m_suffix);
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
    // packWithin runs first so getRect holds the tip's current size. The thumb point is in the
    // slider's coordinates and is converted into the parent's space; if that conversion fails, the
    // tip keeps its old place.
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

}
