/*
 * Types a sample message into a label on a timer, one character per tick, then holds it and types
 * it again. start() schedules a fixed-rate task whose run() advances the position while Typing. At
 * the end of the text the state turns Waiting and a single wait is scheduled, after which run()
 * either starts over after a short delay or stops, depending on the repeat count. Speeds and waits
 * come from the user setting manager when one is set, the label's face from a virtual font table,
 * and its opacity from a separate observer of an integer setting.
 */
#include "windows/MessagePreviewPanel.h"

#include "app/settings/BuiltInSettingItems.h"
#include "app/settings/UserSettingManager.h"
#include "app/settings/VirtualFontNameTable.h"
#include "core/MessageCatalog.h"
#include "message/AutoClickSettingItems.h"
#include "ui/TextLabel.h"
#include "ui/TextRenderer.h"

#include <algorithm>
#include <limits>

namespace tyr {

using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;

namespace {

constexpr int32_t FallbackEndWaitMs = 500;
constexpr int32_t EndWaitExtraMs = 300;
constexpr int32_t MinimumEndWaitMs = 33;
constexpr int32_t RepeatDelayMs = 10;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units of the character at position: 2 for a surrogate pair, else 1.
size_t characterLength(const std::u16string& text, size_t position)
{
    // A high surrogate followed by a low one is one character; a lone or reversed surrogate counts
    // as one unit, so the step is always 1 or 2 and the loop below always advances.
    if (position + 1 < text.size() && isHighSurrogate(text[position]) && isLowSurrogate(text[position + 1]))
        return 2;
    return 1;
}

int64_t countCharacters(const std::u16string& text)
{
    int64_t count = 0;
    // Three code units holding a letter and a surrogate pair give a count of 2.
    for (size_t i = 0; i < text.size(); i += characterLength(text, i))
        ++count;
    return count;
}

}

MessagePreviewBGOpacityController::MessagePreviewBGOpacityController(ComponentPtr<ruvo::qiv::TextLabel> label,
    const std::shared_ptr<SettingItemAnyInt>& item, int32_t divisor)
    : m_label(std::move(label))
    , m_item(item)
    , m_divisor(divisor == 0 ? 1 : divisor)
{
    // A null item leaves the controller inert, because apply() returns early when the weak pointer
    // does not lock.
    if (item)
        item->addObserver(this);
    apply();
}

MessagePreviewBGOpacityController::~MessagePreviewBGOpacityController()
{
    // Unregisters only when the item is still alive.
    if (auto item = m_item.lock())
        item->removeObserver(this);
}

void MessagePreviewBGOpacityController::settingChanged(SettingItemObservable&)
{
    apply();
}

void MessagePreviewBGOpacityController::apply()
{
    auto item = m_item.lock();
    if (!item || !m_label)
        return;
    // A value above the divisor (or below 0) would ask for more than full (or less than no) cover.
    const int64_t opacity = int64_t { item->getIndex() } * 255 / m_divisor;
    // The product is 64-bit, so a large index cannot overflow. Index 50 with divisor 100 gives
    // 12750 / 100 = 127; index 150 gives 382, which is clamped to 255.
    m_label->setOpacity(static_cast<int32_t>(std::clamp<int64_t>(opacity, 0, 255)));
}

MessagePreviewPanel::MessagePreviewPanel(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass)
    : Panel(parent, std::move(id), std::move(styleClass))
    , m_text(ruvo::core::translate("This is a preview of the message presentation."))
{
    setVisible(true);
    m_label = makeComponent<ruvo::qiv::TextLabel>(this, "", "tyr-config-message-preview-text");
    m_label->setVisible(true);
    // With the position at the full length, the whole text is shown, and the panel stays Idle
    // until start().
    m_position = static_cast<int32_t>(m_text.size());
    showTypedText();
    addRoutedListener(LeftPressList, this);
}

MessagePreviewPanel::~MessagePreviewPanel()
{
    // The timer is cancelled before the listeners go. Resetting the controller last makes it stop
    // observing its setting item.
    cancel();
    removeRoutedListener(LeftPressList, this);
    if (m_fonts)
        m_fonts->removeListener(this);
    m_opacity.reset();
}

void MessagePreviewPanel::setText(const std::u16string& text)
{
    m_text = text;
    // Mid-run, the label briefly shows the whole new text; the next tick's showTypedText cuts it
    // back to the typed position.
    if (m_label)
        m_label->setText(m_text);
    if (m_state == Idle) {
        m_position = static_cast<int32_t>(m_text.size());
        showTypedText();
    }
    else {
        // Clamping keeps the position inside a shorter text, so typing resumes from there or ends
        // at the next tick.
        m_position = std::min(m_position, static_cast<int32_t>(m_text.size()));
    }
}

void MessagePreviewPanel::setVirtualFont(const std::shared_ptr<VirtualFontNameTable>& table, const std::u16string& name)
{
    if (!table || name.empty())
        return;
    if (m_fonts && m_fonts != table)
        m_fonts->removeListener(this);
    m_fonts = table;
    m_fontName = name;
    applyVirtualFont();
    m_fonts->addListener(this);
}

void MessagePreviewPanel::applyVirtualFont()
{
    if (!m_fonts || m_fontName.empty() || !m_label || !m_label->getRenderer())
        return;
    m_label->getRenderer()->setFace(m_fonts->getFontName(m_fontName));
    m_label->invalidateAll();
}

void MessagePreviewPanel::setBackgroundOpacitySetting(const std::u16string& key, int32_t divisor)
{
    // The setting manager must be set beforehand. Without it, or when the key names no integer
    // setting, the current controller stays.
    if (!m_settings || !m_label || key.empty())
        return;
    auto item = std::dynamic_pointer_cast<SettingItemAnyInt>(m_settings->findItem(key));
    if (!item)
        return;
    // The old controller is destroyed first, so it stops observing its item before the new one
    // starts.
    m_opacity.reset();
    m_opacity = std::make_shared<MessagePreviewBGOpacityController>(m_label, item, divisor);
}

int32_t MessagePreviewPanel::getCharacterIntervalMs() const
{
    if (!m_settings)
        return m_basePeriod;
    auto item = std::dynamic_pointer_cast<SettingItemUserMessageSpeed>(m_settings->findItem(u"UserMessageSpeed"));
    if (!item || !item->getSpeed())
        return m_basePeriod;
    // Base 15 at speed 200 gives 30 ms; at speed 50 it gives 750 / 100 = 7 ms after integer
    // division.
    const uint32_t interval = static_cast<uint32_t>(m_basePeriod) * static_cast<uint32_t>(*item->getSpeed()) / 100u;
    return static_cast<int32_t>(interval);
}

int32_t MessagePreviewPanel::getEndWaitMs() const
{
    if (!m_settings)
        return FallbackEndWaitMs;
    auto item = std::dynamic_pointer_cast<SettingItemAutoClickWaitPerChar>(m_settings->findItem(u"AutoClickWait"));
    if (!item)
        return FallbackEndWaitMs;
    // 20 characters at 50 ms each give 1000 + 300 = 1300 ms; the 64-bit sum is capped at the int32
    // maximum.
    const int64_t wait = countCharacters(m_text) * item->getIndex() + EndWaitExtraMs;
    return static_cast<int32_t>(std::min<int64_t>(wait, std::numeric_limits<int32_t>::max()));
}

void MessagePreviewPanel::start(int32_t delayMs)
{
    m_state = Typing;
    m_position = 0;
    m_interval = getCharacterIntervalMs();
    // A speed of 0 or below gives an interval under 2, which is raised to 1 so the fixed-rate
    // period is never 0.
    if (m_interval < 2)
        m_interval = 1;
    scheduleFixedRateAfter(this, static_cast<uint32_t>(std::max(delayMs, 0)), static_cast<uint32_t>(m_interval));
}

void MessagePreviewPanel::stop()
{
    cancel();
    m_state = Idle;
    m_position = static_cast<int32_t>(m_text.size());
    showTypedText();
}

void MessagePreviewPanel::restart(int32_t delayMs)
{
    if (m_state != Idle)
        stop();
    start(delayMs);
}

void MessagePreviewPanel::run()
{
    switch (m_state) {
    case Typing:
        typeNextCharacter();
        break;
    case Waiting:
        // A count of 0 means the run just shown was the last. A count of -1 never reaches 0,
        // because only positive counts are decremented.
        if (m_repeatCount == 0) {
            stop();
            break;
        }
        if (m_repeatCount > 0)
            --m_repeatCount;
        start(RepeatDelayMs);
        break;
    default:
        break;
    }
}

void MessagePreviewPanel::typeNextCharacter()
{
    const int32_t length = static_cast<int32_t>(m_text.size());
    // Advances by a whole character, so a surrogate pair is never split on screen.
    if (m_position < length)
        m_position += static_cast<int32_t>(characterLength(m_text, static_cast<size_t>(m_position)));
    if (m_position < length) {
        // A run that is a whole interval late is caught up by the runs after it; the last one draws.
        const uint64_t lateNs = getLastRunTime() - getLastDueTime();
        // The first test avoids an unsigned wrap. Times are in nanoseconds, so at a 15 ms interval
        // drawing is skipped when the run is 15000000 ns or more late.
        if (getLastRunTime() < getLastDueTime() || lateNs < uint64_t(m_interval) * 1000000u)
            showTypedText();
        return;
    }
    // The last step lands exactly on the end, so the whole text is drawn even when that tick was
    // late.
    m_position = length;
    showTypedText();
    m_state = Waiting;
    // The hold lasts at least 33 ms; when it ends, run() sees Waiting.
    scheduleAfter(this, static_cast<uint32_t>(std::max(getEndWaitMs(), MinimumEndWaitMs)));
}

void MessagePreviewPanel::showTypedText()
{
    if (!m_label)
        return;
    // The clamp covers a position that is negative or beyond a text that has shrunk.
    m_label->setText(m_text.substr(0, static_cast<size_t>(std::clamp<int32_t>(m_position, 0,
        static_cast<int32_t>(m_text.size())))));
    m_label->invalidateAll();
}

void MessagePreviewPanel::stateChanged(const ruvo::core::ChangeEvent& event)
{
    if (m_fonts && event.source == m_fonts.get())
        applyVirtualFont();
}

void MessagePreviewPanel::leftPressed(ruvo::imagecompo::RoutedEventArgs&)
{
    // A click always starts over at once and keeps the repeat count.
    restart(0);
}

MessagePreviewControlButton::MessagePreviewControlButton(ruvo::imagecompo::Component* parent, std::string id,
    std::string styleClass, ruvo::imagecompo::Component* searchRoot)
    : PushButton(parent, std::move(id), std::move(styleClass))
    , m_searchRoot(searchRoot)
{
    addActionListener(this);
}

MessagePreviewControlButton::~MessagePreviewControlButton()
{
    getModel().removeActionListener(this);
}

void MessagePreviewControlButton::actionPerformed(const ruvo::core::ActionEvent& event)
{
    // The preview is looked up on every press, so one created after the button is still found.
    MessagePreviewPanel* preview = findMessagePreviewPanel(m_searchRoot);
    if (!preview)
        return;
    // A count of 0 makes the run started below the only one. A count of 1 allows one more, so the
    // text is typed twice.
    switch (event.command[0]) {
    case 0:
        preview->setRepeatCount(0);
        break;
    case 1:
        preview->setRepeatCount(1);
        break;
    default:
        break; // the count stays as it is
    }
    // restart keeps the count set above, because start resets only the state, position and
    // interval.
    preview->restart(0);
}

MessagePreviewPanel* findMessagePreviewPanel(ruvo::imagecompo::Component* component)
{
    if (!component)
        return nullptr;
    // Depth-first order: the component itself comes first, then each child's whole subtree in
    // child order.
    if (auto* preview = dynamic_cast<MessagePreviewPanel*>(component))
        return preview;
    for (auto* child : component->getChildren()) {
        if (auto* found = findMessagePreviewPanel(child))
            return found;
    }
    return nullptr;
}

}
