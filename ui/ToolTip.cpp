/*
 * Each pointer move over the target schedules the timer task, and leaving the target cancels it
 * and hides the tip. When the task runs, the tip is sized to fit its parent and placed near the
 * pointer, then shown. The destructor detaches from the target, so the target's listener lists
 * keep no pointer to a destroyed tip.
 */
#include "ui/ToolTip.h"

#include "ui/ScreenInputComponent.h"

namespace ruvo::qiv {

using imagecompo::InputableComponent;

namespace {

constexpr int32_t PointerDistance = 24;

}

ToolTip::ToolTip(imagecompo::Component* parent, std::string id, std::string styleClass)
    : TipText(parent, std::move(id), std::move(styleClass), "ToolTip")
{
    invalidateRect();
    setVisible(false);
}

ToolTip::~ToolTip() { setTarget(nullptr); }

void ToolTip::setText(const std::u16string& text)
{
    setTipText(text);
}

void ToolTip::setTarget(InputableComponent* target)
{
    if (m_target) {
        m_target->removeRoutedListener(InputableComponent::MoveList, this);
        m_target->removeRoutedListener(InputableComponent::LeaveList, this);
    }
    m_target = target;
    if (m_target) {
        m_target->addRoutedListener(InputableComponent::MoveList, this);
        m_target->addRoutedListener(InputableComponent::LeaveList, this);
    }
}

void ToolTip::mouseMoved(imagecompo::RoutedEventArgs&) { scheduleAfter(this, static_cast<uint32_t>(m_delayMs)); }

void ToolTip::mouseExited(imagecompo::RoutedEventArgs&)
{
    cancel();
    setVisible(false);
}

void ToolTip::run()
{
    imagecompo::Component* parent = getParent();
    if (!parent)
        return;
    const imagecompo::Rect& area = parent->getRect();
    packWithin({ area.width, area.height });
    auto* root = dynamic_cast<imagecompo::ScreenInputComponent*>(getRoot());
    if (root && root->isPointerInside()) {
        imagecompo::Point p = parent->rootToLocal(root->getLastPointerX(), root->getLastPointerY());
        const imagecompo::Rect& own = getRect();
        // Centred on the pointer, then held inside the parent. The min keeps the right edge in,
        // and the max applied after it wins, so a tip wider than the area starts at its left edge.
        int32_t x = p.x - own.width / 2;
        x = std::min(x, area.x + area.width - own.width);
        x = std::max(x, area.x);
        int32_t y = p.y + PointerDistance;
        imagecompo::Rect below { x, y, own.width, own.height };
        // A tip that would leave the area below the pointer goes the same distance above it
        // instead.
        if (!imagecompo::rectContains(area, below))
            y = p.y - PointerDistance;
        placeAt(x, y);
    }
    setVisible(true);
}

}
