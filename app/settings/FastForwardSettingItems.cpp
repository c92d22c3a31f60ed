/*
 * Three setting items over one shared ExecSpeed: two flags passed straight through, and a slider
 * that maps its index quadratically to the default fast-forward interval and back again by square
 * root. Without an ExecSpeed the flags read false, the slider reads 0, and writes are dropped.
 */
#include "app/settings/FastForwardSettingItems.h"

#include "platform/MessageId.h"
#include "scenario/ExecSpeed.h"

#include <algorithm>
#include <cmath>

namespace tyr {

namespace {

constexpr double kSlowestSpeed = 300;
// Both the slider's range and the divisor of the mapping.
constexpr int32_t kSteps = 10;

}

SettingItemFastForwardAlways::SettingItemFastForwardAlways(std::shared_ptr<ExecSpeed> speed)
    : SettingItemBool(u"FastForwardAlways", u"")
    , m_speed(std::move(speed))
{
}

bool SettingItemFastForwardAlways::getBool() const
{
    return m_speed && m_speed->isFastForwardAlways();
}

void SettingItemFastForwardAlways::setBool(bool value)
{
    if (m_speed && value != m_speed->isFastForwardAlways())
        m_speed->setFastForwardAlways(value);
}

SettingItemFastForwardAuto::SettingItemFastForwardAuto(std::shared_ptr<ExecSpeed> speed)
    : SettingItemBool(u"FastForwardAuto", u"")
    , m_speed(std::move(speed))
{
}

bool SettingItemFastForwardAuto::getBool() const
{
    return m_speed && m_speed->isFastForwardAuto();
}

void SettingItemFastForwardAuto::setBool(bool value)
{
    if (m_speed && value != m_speed->isFastForwardAuto())
        m_speed->setFastForwardAuto(value);
}

SettingItemFastForwardSpeed::SettingItemFastForwardSpeed(std::shared_ptr<ExecSpeed> speed)
    : SettingItemIntLinear(u"FastForwardSpeed", u"")
    , m_speed(std::move(speed))
{
    setRange(0, kSteps);
    setCaptions(ruvo::messageId(u"Slow"), ruvo::messageId(u"Fast"));
}

int32_t SettingItemFastForwardSpeed::speedForIndex(int32_t index)
{
    double step = (double(kSteps) - double(index)) / kSteps;
    // Index 7 gives a step of 0.3, then 0.09 x 300 = 27, plus 0.5 truncated to 27.
    double value = std::trunc(step * step * kSlowestSpeed + 0.5);
    // Held in double first: far indices give values no int holds.
    return static_cast<int32_t>(std::clamp(value, 0.0, double(ExecSpeed::MaxSpeed)));
}

int32_t SettingItemFastForwardSpeed::indexForSpeed(int32_t speed)
{
    // Reading 27 back: sqrt(27 / 300) = 0.3, x 10 = 3, rounded to 3, so index 7. Negative
    // intervals count as 0 and read as index 10.
    double steps = std::trunc(std::sqrt(std::max(speed, 0) / kSlowestSpeed) * kSteps + 0.5);
    return kSteps - static_cast<int32_t>(steps);
}

int32_t SettingItemFastForwardSpeed::getIndex() const
{
    return m_speed ? indexForSpeed(m_speed->getDefaultSpeed()) : 0;
}

void SettingItemFastForwardSpeed::setIndex(int32_t index)
{
    if (m_speed)
        m_speed->setDefaultSpeed(speedForIndex(index));
}

}
