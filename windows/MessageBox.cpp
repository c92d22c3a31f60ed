/*
 * Builds and runs a modal message box: a frame holding a text label above a panel of OK or Yes/No
 * buttons, sized to its parent, with over-long text shortened in the middle. Enter picks the
 * default button, and Escape or a right press picks the cancel button. Either way the result is
 * stored and the frame closes. A separate owner object turns the frame's events into result
 * messages posted to each registered listener, and a factory builds boxes for a given or default
 * parent, returning null when memory runs out.
 */
#include "windows/MessageBox.h"

#include "core/MessageCatalog.h"
#include "core/MessagePump.h"
#include "platform/Utf.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/TextLabel.h"
#include "ui/UIComponent.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace tyr {

using ruvo::imagecompo::makeComponent;
using ruvo::qiv::PushButton;

MessageBoxQivImpl::MessageBoxQivImpl(ruvo::imagecompo::Component* parent, const std::u16string& text, int32_t flags)
    : Frame(parent, "", "tyr-msgbox")
{
    setFocusable(true);
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    addRoutedListener(RightPressList, this);

    m_text = makeComponent<ruvo::qiv::TextLabel>(this, "", "tyr-msgbox-text");
    m_text->setText(text);
    m_text->setVisible(true);
    m_text->invalidateAll();
    m_buttonPanel = makeComponent<ruvo::qiv::Panel>(this, "", "tyr-msgbox-button-panel");
    m_buttonPanel->setVisible(true);
    m_buttonPanel->invalidateAll();

    // OK takes precedence when both flags are set; for an OK box Escape also answers OK. With
    // neither flag there are no buttons, so Enter and Escape do nothing.
    if (flags & MessageBoxOk) {
        m_ok = makeButton("ok-button", ruvo::messageId("OK"), MessageBoxResultOk);
        m_default = m_ok.get();
        m_cancel = m_ok.get();
    } else if (flags & MessageBoxYesNo) {
        m_yes = makeButton("yes-button", ruvo::messageId("Yes"), MessageBoxResultYes);
        m_no = makeButton("no-button", ruvo::messageId("No"), MessageBoxResultNo);
        m_default = m_yes.get();
        m_cancel = m_no.get();
    }
    // Runs last because the button panel must already hold its buttons for its height to be
    // measured.
    fitToParent();
}

void MessageBoxQivImpl::fitToParent()
{
    if (auto* parent = getParent()) {
        // A long text (a file's path, say) is broken anywhere and the box grows to its room.
        const ruvo::imagecompo::Rect& area = parent->getRect();
        // For example, a 1000×800 parent gives 970×776. With 10-unit insets and 40-unit buttons,
        // the text is bounded to 950×716.
        ruvo::qiv::Size room { int32_t(int64_t { area.width } * 97 / 100), int32_t(int64_t { area.height } * 97 / 100) };
        ruvo::qiv::Insets insets = getClientInsets(room);
        ruvo::qiv::Size buttons = m_buttonPanel->computeSize(room);
        // Style sheets may give any insets: the room left is worked out in 64 bits.
        auto left = [](int64_t room, int64_t taken) { return int32_t(std::clamp<int64_t>(room - taken, 1, INT32_MAX)); };
        m_text->setSizeBounds({ left(room.width, int64_t { insets.left } + insets.right),
            left(room.height, int64_t { insets.top } + insets.bottom + buttons.height) });
        // Elision runs after the bounds are set, since it tests the text against them.
        elideToFit();
    }
    pack();
    centerInParent();
}

namespace {

// Splits on each '\n'. An empty text gives one empty paragraph and a trailing newline gives a
// trailing empty one, so joinParagraphs restores the text exactly.
std::vector<std::u16string> splitParagraphs(const std::u16string& text)
{
    std::vector<std::u16string> paragraphs;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(u'\n', start);
        paragraphs.push_back(text.substr(start, end == std::u16string::npos ? end : end - start));
        if (end == std::u16string::npos)
            return paragraphs;
        start = end + 1;
    }
}

std::u16string joinParagraphs(const std::vector<std::u16string>& paragraphs)
{
    std::u16string text;
    for (size_t i = 0; i < paragraphs.size(); ++i)
        text += (i ? u"\n" : u"") + paragraphs[i];
    return text;
}

// The paragraph with only keep of its units left around an ellipsis: the end keeps the last path
// component (up to three quarters of what is kept; half without a separator), the start the rest.
// A surrogate pair is kept whole or left out.
std::u16string elideMiddle(const std::u16string& paragraph, size_t keep)
{
    size_t n = paragraph.size();
    size_t separator = paragraph.find_last_of(u"/\\");
    // The distance to the end counts the separator. For "C:/dir/file.txt" with keep 8, tail is
    // min(9, 6) = 6 and head is 2, giving "C:…le.txt".
    size_t tail = separator == std::u16string::npos ? keep / 2 : std::min(n - separator, keep - keep / 4);
    size_t head = keep - tail;
    // Dropping a unit only makes the result shorter, never longer than keep plus the ellipsis.
    if (head > 0 && ruvo::platform::isHighSurrogate(paragraph[head - 1]))
        --head;
    if (tail > 0 && ruvo::platform::isLowSurrogate(paragraph[n - tail]))
        --tail;
    return paragraph.substr(0, head) + u"\u2026" + paragraph.substr(n - tail);
}

}

void MessageBoxQivImpl::elideToFit()
{
    // A text that already fits is left untouched, ellipsis-free.
    if (m_text->fitsSizeBounds())
        return;
    std::vector<std::u16string> paragraphs = splitParagraphs(m_text->getText());
    std::vector<size_t> order(paragraphs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Longest paragraphs are shortened first; a stable sort keeps equal lengths in their original
    // order.
    std::stable_sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return paragraphs[a].size() > paragraphs[b].size(); });
    for (size_t index : order) {
        const std::u16string whole = paragraphs[index];
        auto fitsWith = [&](size_t keep) {
            paragraphs[index] = elideMiddle(whole, keep);
            m_text->setText(joinParagraphs(paragraphs));
            return m_text->fitsSizeBounds();
        };
        // The most units kept that still fit, found by halving; none kept when even that is too much.
        if (whole.size() < 2 || !fitsWith(0)) {
            paragraphs[index] = whole.size() < 2 ? whole : elideMiddle(whole, 0);
            continue;
        }
        size_t low = 0, high = whole.size() - 1;
        while (low < high) {
            // Rounding up lets low = mid always move the search forward. For example, with 10
            // units the range 0..9 first tries 5, then 7 or 2. The search takes fitting to get no
            // harder as fewer units are kept.
            size_t mid = (low + high + 1) / 2;
            if (fitsWith(mid))
                low = mid;
            else
                high = mid - 1;
        }
        // The last probe may have failed, so the best fit is applied again before returning.
        fitsWith(low);
        return;
    }
    // Reached only when no paragraph alone made the text fit; every paragraph tried stays
    // shortened.
    m_text->setText(joinParagraphs(paragraphs));
}

MessageBoxQivImpl::~MessageBoxQivImpl()
{
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeRoutedListener(RightPressList, this);
}

ruvo::imagecompo::ComponentPtr<PushButton> MessageBoxQivImpl::makeButton(const char* id, const char* caption,
    int32_t value)
{
    auto button = makeComponent<PushButton>(m_buttonPanel.get(), id, "tyr-msgbox-button");
    button->setText(ruvo::core::translate(caption));
    button->invalidateAll();
    // The button's value becomes the first command element, which actionPerformed reads back as
    // the result.
    button->setActionCommand(value, 0, 0);
    button->addActionListener(this);
    button->setVisible(true);
    return button;
}

PushButton* MessageBoxQivImpl::getButton(int32_t value) const
{
    switch (value) {
    case MessageBoxResultOk: return m_ok.get();
    case MessageBoxResultYes: return m_yes.get();
    case MessageBoxResultNo: return m_no.get();
    default: return nullptr;
    }
}

void MessageBoxQivImpl::captureModal(ruvo::qiv::Frame& frame)
{
    frame.captureMouse(false);
}

void MessageBoxQivImpl::closeModal(ruvo::qiv::Frame& frame)
{
    frame.releaseMouse();
    // The qualified call reaches the base close directly, since close() here calls back into
    // closeModal.
    frame.Frame::close();
}

void MessageBoxQivImpl::activate(bool takeFocus)
{
    captureModal(*this);
    // Showing comes after the capture, so a visible box always holds the mouse.
    if (!isVisible())
        setVisible(true);
    invalidateAll();
    if (!takeFocus)
        return;
    requestFocus();
    // The default button holds the focus, so the player sees what Enter chooses.
    if (m_default)
        m_default->requestFocus();
}

void MessageBoxQivImpl::close()
{
    closeModal(*this);
}

void MessageBoxQivImpl::choose(PushButton* button)
{
    // A missing button (a box without buttons) or a closed box leaves the result unchanged.
    if (!button || !isOpen())
        return;
    // Any button other than OK or Yes counts as No.
    m_result = getButton(MessageBoxResultOk) == button ? MessageBoxResultOk
        : getButton(MessageBoxResultYes) == button     ? MessageBoxResultYes
                                                       : MessageBoxResultNo;
    close();
}

void MessageBoxQivImpl::actionPerformed(const ruvo::core::ActionEvent& event)
{
    if (!isOpen())
        return;
    m_result = event.command[0];
    close();
}

void MessageBoxQivImpl::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (!isOpen())
        return;
    if (ruvo::qiv::matchesKeyCommand(u"Basic.Enter", event))
        choose(m_default);
    else if (ruvo::qiv::matchesKeyCommand(u"Basic.Escape", event))
        choose(m_cancel);
}

bool MessageBoxQivImpl::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // One function answers for the frame and for its key listener: every key stops here.
    return true;
}

void MessageBoxQivImpl::rightPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (!isOpen())
        return;
    choose(m_cancel);
    // Marking the press handled stops it from reaching components beneath the box.
    args.handled = true;
}

MessageBoxQiv::MessageBoxQiv(ruvo::imagecompo::Component* parent, const std::u16string& text, int32_t flags)
    : m_frame(makeComponent<MessageBoxQivImpl>(parent, text, flags))
{
    // The frame reports its closing through this listener, which fans the result out.
    m_frame->addFrameEventListener(frameListener(this, &MessageBoxQiv::onFrameEvent));
}

MessageBoxQiv::~MessageBoxQiv()
{
    // A box deleted while shown leaves the screen with it.
    if (m_frame->isOpen()) {
        m_frame->releaseMouse();
        if (auto* parent = m_frame->getParent())
            parent->removeChild(m_frame.get());
    }
}

void MessageBoxQiv::show()
{
    m_frame->activate(true);
}

void MessageBoxQiv::addResultListener(const MessageBoxListener& listener)
{
    // Listeners without an object and duplicates are ignored; a clone is kept, so the caller's
    // listener need not outlive the box.
    if (!listener.hasObject())
        return;
    for (const auto& held : m_listeners) {
        if (held->equals(listener))
            return;
    }
    m_listeners.push_back(listener.clone());
}

int32_t MessageBoxQiv::getResult() const
{
    return m_frame->getResult();
}

void MessageBoxQiv::onFrameEvent(const ruvo::qiv::FrameEvent& event)
{
    // Each frame event of this box's own frame posts the current result once per listener.
    // Listeners run from the message pump rather than from inside the close.
    if (event.frame != m_frame.get())
        return;
    MessageBoxEvent result { 0, m_frame->getResult() };
    for (const auto& listener : m_listeners) {
        if (listener->hasObject())
            ruvo::core::MessagePump::postMessage(
                new ruvo::core::TemplateMemFunEventMessage<MessageBoxEvent>(*listener, result));
    }
}

std::unique_ptr<MessageBoxBase> MessageBoxFactoryQiv::create(ruvo::imagecompo::Component* parent,
    const std::u16string& text, int32_t flags)
{
    // Only allocation failure becomes a null box; other exceptions reach the caller.
    try {
        return std::make_unique<MessageBoxQiv>(parent, text, flags);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<MessageBoxBase> MessageBoxFactoryQiv::create(const std::u16string& text, int32_t flags)
{
    // Uses the factory's stored parent, which may be null. A box without a parent is only packed
    // and centred, without fitting or elision.
    return create(m_defaultParent, text, flags);
}

}
