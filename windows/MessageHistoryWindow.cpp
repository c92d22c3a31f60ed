/*
 * Shows the message history as a scrolling list of pages. MessageHistoryBox reads style properties
 * into a BookStyle and builds the book once from the history buffer. As the scroll position
 * changes it creates and removes page buttons for the blocks in view and sync buttons for visible
 * voice-group runs. MessageHistoryWindowQiv ties a scrollbar's track value to the box's scroll y
 * and handles wheel, key, right-press and close-button input. Scrolling down past the end hides
 * the window and closes it after a delay unless the wheel turns back. UserCmdMsgHistQiv pauses
 * play, opens a fresh window each run, and resumes and finishes when that window closes.
 */
#include "windows/MessageHistoryWindow.h"

#include "core/MessageCatalog.h"
#include "image/Blit.h"
#include "image/Image.h"
#include "message/MessageHistoryBuffer.h"
#include "platform/Clipboard.h"
#include "raster3d/Canvas.h"
#include "scenario/PauseState.h"
#include "ui/ButtonView.h"
#include "ui/ImageLoader.h"
#include "ui/Panel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"
#include "ui/TextRenderer.h"
#include "windows/MessageBox.h"
#include "windows/SaveWindow.h"

#include <algorithm>
#include <climits>

namespace tyr {

using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;
using ruvo::qiv::LayoutProperty;
using msghist::layout::MessageBlock;

namespace msghist {

ClipboardWriter& clipboardWriter()
{
    // The writer starts as the system clipboard call; since a reference to it is returned, it can
    // be replaced, and the copy path checks it is set before calling it.
    static ClipboardWriter writer = [](const std::u16string& text) { return ruvo::win32util::setClipboardText(text); };
    return writer;
}

}

namespace {

constexpr char32_t VoiceMarkCharacter = U'\u266A';

int32_t saturate(int64_t v)
{
    // Clamps 64-bit pixel sums to the int32 range, so a very tall book pins at the limits instead
    // of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A length property in px; any other unit counts as 0.
int32_t pixels(const ruvo::qiv::Styleable* widget, const char* name, int32_t fallback)
{
    LayoutProperty p = ruvo::qiv::getStyleLayoutProperty(widget, name, { LayoutProperty::Pixels, fallback });
    return p.kind == LayoutProperty::Pixels ? p.value : 0;
}

int32_t number(const ruvo::qiv::Styleable* widget, const char* name, int32_t fallback)
{
    LayoutProperty p = ruvo::qiv::getStyleLayoutProperty(widget, name, { LayoutProperty::Number, fallback });
    // Unlike pixels, a value of another kind gives the fallback here, not 0.
    return p.kind == LayoutProperty::Number ? p.value : fallback;
}

ruvo::qiv::Insets paddings(const ruvo::qiv::Styleable* widget, const std::string& prefix)
{
    // The four sides come from prefix-left, -top, -right and -bottom, each defaulting to 0.
    return { pixels(widget, (prefix + "-left").c_str(), 0), pixels(widget, (prefix + "-top").c_str(), 0),
        pixels(widget, (prefix + "-right").c_str(), 0), pixels(widget, (prefix + "-bottom").c_str(), 0) };
}

// An image id: an ImageId object, or a plain number taken as the id.
std::shared_ptr<ruvo::image::Image> styleImage(const ruvo::qiv::Styleable* widget, const std::string& name)
{
    const ruvo::qiv::StyleValue& value = ruvo::qiv::StyleRuleStore::instance().findProperty(widget, name);
    int32_t id = -1;
    if (const int32_t* p = value.get<int32_t>())
        id = *p;
    else if (const LayoutProperty* l = value.get<LayoutProperty>(); l && l->kind == LayoutProperty::Number)
        id = l->value;
    // With neither form present, id stays -1 and is passed to loadImage as such.
    return ruvo::qiv::loadImage(id);
}

}

// ---------------------------------------------------------------- buttons

MessageHistoryPageButton::MessageHistoryPageButton(MessageHistoryBox* box, size_t blockIndex, std::string styleClass)
    : PushButton(box, "", std::move(styleClass))
    , m_box(box)
    , m_blockIndex(blockIndex)
{
}

void MessageHistoryPageButton::paintContent(ruvo::screen2d::Canvas& canvas)
{
    // Draws the button's background view, then the block's glyphs from its spans, offset by the
    // button's position, the page padding and the view's text offset for the current state.
    ruvo::image::Image* target = canvas.getImage().get();
    if (!target)
        return;
    const auto& view = getView();
    int32_t shiftX = 0;
    int32_t shiftY = 0;
    if (view) {
        view->draw(target, getRect(), getModel(), nullptr, std::u16string(), hasBoundedBackgroundInsets(),
            getClientInsets(getLastAvailable()), getOpacity());
        int state = ruvo::qiv::ButtonView::getStateIndex(getModel());
        shiftX = view->getTextLeft(state);
        shiftY = view->getTextTop(state);
    }
    const auto& book = m_box->getBook();
    // A button whose index lies past the book draws only its background.
    if (m_blockIndex >= book.blocks.size())
        return;
    const MessageBlock& block = book.blocks[m_blockIndex];
    const auto& style = m_box->getBookStyle();
    ruvo::qiv::TextRenderer* main = style.renderer.get();
    ruvo::qiv::TextRenderer* ruby = style.rubyRenderer ? style.rubyRenderer.get() : main;
    int32_t x = getRect().x + style.pagePadding.left + shiftX;
    int32_t y = getRect().y + style.pagePadding.top + shiftY;
    // The renderers are shared with other widgets: their colour is set for this drawing only.
    uint32_t mainColor = main ? main->getBodyColor() : 0;
    uint32_t rubyColor = ruby ? ruby->getBodyColor() : 0;
    if (main)
        main->setBodyColor(m_box->getTextColor());
    if (ruby)
        ruby->setBodyColor(m_box->getTextColor());
    for (const auto& span : block.spans) {
        ruvo::qiv::TextRenderer* renderer = span.pass == 2 ? ruby : main;
        // Spans below code 32 are control characters with no width, so they are not drawn.
        if (renderer && span.code >= 32)
            renderer->drawGlyph(target, x + span.x, y + span.y, span.code);
    }
    // A block with voices gets a mark at the voice-mark offsets: the style image if one loaded,
    // otherwise a glyph from the main renderer.
    if (!block.voices.empty()) {
        int32_t markX = x + m_box->getVoiceMarkLeft();
        int32_t markY = y + m_box->getVoiceMarkTop();
        if (const auto& image = m_box->getVoiceMarkImage())
            ruvo::image::drawImage(target, image.get(), markX, markY);
        else if (main)
            main->drawGlyph(target, markX, markY, VoiceMarkCharacter);
    }
    if (main)
        main->setBodyColor(mainColor);
    if (ruby)
        ruby->setBodyColor(rubyColor);
}

MessageHistoryMsgSyncButton::MessageHistoryMsgSyncButton(ruvo::imagecompo::Component* parent, size_t firstBlock,
    size_t endBlock)
    : PushButton(parent, "", "tyr-msghist-msgsync-button")
    , m_first(firstBlock)
    , m_end(endBlock)
{
}

// ---------------------------------------------------------------- box

MessageHistoryBox::MessageHistoryBox(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
    const MessageHistoryBuffer& buffer, bool copyEnabled)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "MessageHistoryBox")
    , m_copyEnabled(copyEnabled)
{
    using ruvo::qiv::TextRenderer;
    m_style.renderer = ruvo::qiv::getStyleObjectProperty<TextRenderer>(this, "text-renderer");
    m_style.rubyRenderer = ruvo::qiv::getStyleObjectProperty<TextRenderer>(this, "text-renderer-ruby", m_style.renderer);
    // The fallback -1 becomes 0xFFFFFFFF once cast to unsigned.
    m_textColor = static_cast<uint32_t>(number(this, "text-color", -1));
    m_style.bookPadding = paddings(this, "book-padding");
    m_msgSyncLeft = pixels(this, "msgsync-position-left", 0);
    m_msgSyncWidth = pixels(this, "msgsync-size-width", 0);
    m_style.spacePageToPage = pixels(this, "space-page-to-page", 0);
    m_style.pagePadding = paddings(this, "page-padding");
    m_style.spaceLineToLine = pixels(this, "space-line-to-line", 0);
    m_voiceMarkLeft = pixels(this, "voice-mark-left", 0);
    m_voiceMarkTop = pixels(this, "voice-mark-top", 0);
    m_voiceMarkImage = styleImage(this, "voice-mark-image");
    m_style.lineTextWidth = pixels(this, "line-text-width", 520);
    m_viewLineCount = number(this, "view-line-count", 16);
    // The book is built once here; the temporary builder only holds a reference to m_style for the
    // length of this call.
    m_book = msghist::layout::BookBuilder(m_style).readHistory(buffer);
    setVisible(true);
}

MessageHistoryBox::~MessageHistoryBox() = default;

ruvo::qiv::Size MessageHistoryBox::getPreferredSize()
{
    int64_t n = m_viewLineCount;
    // Height fits view-line-count lines with spacing between them; e.g. 16 lines of height 16 with
    // spacing 4 gives 16*16 + 15*4 = 316.
    int64_t height = n * m_style.fontHeight() + (n - 1) * m_style.spaceLineToLine;
    return computePreferredSize(m_book.maxWidth, saturate(height));
}

void MessageHistoryBox::afterLayout()
{
    syncVisibleButtons();
}

int32_t MessageHistoryBox::getScrollEnd() const
{
    // Zero when the whole book fits in the box.
    return std::max(0, m_book.totalHeight - getRect().height);
}

void MessageHistoryBox::setScrollY(int32_t y)
{
    if (y != m_scrollY) {
        m_scrollY = y;
        invalidateAll();
    }
    // The buttons are synced on every call, even when y is unchanged.
    syncVisibleButtons();
}

Rect MessageHistoryBox::blockRect(size_t index) const
{
    const MessageBlock& block = m_book.blocks[index];
    const auto& page = m_style.pagePadding;
    // Book coordinates; the width and height include the page padding.
    return { block.x, block.y, page.left + block.textWidth + page.right, page.top + block.textHeight + page.bottom };
}

void MessageHistoryBox::groupRun(size_t index, size_t& first, size_t& end) const
{
    // Grows from index in both directions over neighbours with the same group number, giving the
    // half-open range [first, end).
    int32_t group = m_book.blocks[index].group;
    first = index;
    while (first > 0 && m_book.blocks[first - 1].group == group)
        --first;
    end = index + 1;
    while (end < m_book.blocks.size() && m_book.blocks[end].group == group)
        ++end;
}

void MessageHistoryBox::syncVisibleButtons()
{
    const auto& blocks = m_book.blocks;
    int64_t top = m_scrollY;
    int64_t bottom = int64_t(m_scrollY) + getRect().height;
    // The blocks lie in order from top to bottom: the first visible one is found by bisection.
    size_t begin = static_cast<size_t>(
        std::partition_point(blocks.begin(), blocks.end(),
            [&](const MessageBlock& b) {
                // True for blocks that end at or above the top, so a block ending exactly at the
                // top is out of view; this relies on finishBlock stacking blocks downward.
                return int64_t(b.y) + blockRect(static_cast<size_t>(&b - blocks.data())).height <= top;
            })
        - blocks.begin());
    size_t end = begin;
    // end grows while a block starts above the bottom edge.
    while (end < blocks.size() && int64_t(blocks[end].y) < bottom)
        ++end;

    for (auto it = m_pages.begin(); it != m_pages.end();) {
        // Buttons of blocks that left the view are removed; those still in view are reused.
        if (it->first < begin || it->first >= end) {
            removeChild(it->second.get());
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    std::map<size_t, size_t> visibleRuns;
    for (size_t i = begin; i < end; ++i) {
        const MessageBlock& block = blocks[i];
        auto& button = m_pages[i];
        if (!button) {
            // A page uses the active style when clicking it does something: it has voices or
            // copying is on.
            bool active = !block.voices.empty() || m_copyEnabled;
            button = makeComponent<MessageHistoryPageButton>(this, i,
                active ? "tyr-msghist-page-button-active" : "tyr-msghist-page-button-inactive");
            // The command carries the block index that actionPerformed reads back.
            button->setActionCommand(CodeBlock, static_cast<int32_t>(i), 0);
            button->addActionListener(this);
        }
        Rect r = blockRect(i);
        button->setPositionAndSize(r.x, saturate(int64_t(r.y) - m_scrollY), r.width, r.height);
        if (block.group != -1) {
            size_t first = 0;
            size_t runEnd = 0;
            groupRun(i, first, runEnd);
            // Keyed by the run's first block, so several visible blocks of one run give one entry;
            // the run may reach past the view.
            visibleRuns[first] = runEnd;
        }
    }
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        auto run = visibleRuns.find(it->first);
        // A group button is dropped when its run is out of view or its end has changed, and it is
        // made again below.
        if (run == visibleRuns.end() || run->second != it->second->getEndBlock()) {
            removeChild(it->second.get());
            it = m_groups.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [first, runEnd] : visibleRuns) {
        auto& button = m_groups[first];
        if (!button) {
            button = makeComponent<MessageHistoryMsgSyncButton>(this, first, runEnd);
            button->setActionCommand(CodeGroup, static_cast<int32_t>(first), static_cast<int32_t>(runEnd));
            button->addActionListener(this);
        }
        Rect top = blockRect(first);
        Rect last = blockRect(runEnd - 1);
        // The button spans from the top of the run's first block to the bottom of its last, even
        // where that lies outside the view.
        button->setPositionAndSize(m_msgSyncLeft, saturate(int64_t(top.y) - m_scrollY), m_msgSyncWidth,
            saturate(int64_t(last.y) + last.height - top.y));
    }
}

void MessageHistoryBox::actionPerformed(const ruvo::core::ActionEvent& event)
{
    const auto& blocks = m_book.blocks;
    msghist::HistoryVoicePlayer player(m_voice);
    if (event.command[0] == CodeBlock) {
        // Read through uint32_t, so a negative command becomes a large index and fails the bounds
        // check.
        size_t index = static_cast<uint32_t>(event.command[1]);
        if (index >= blocks.size())
            return;
        const MessageBlock& block = blocks[index];
        if (!block.voices.empty())
            player.play(block.voices);
        // Copying needs both the copy setting and a set writer.
        if (m_copyEnabled && msghist::clipboardWriter())
            msghist::clipboardWriter()(block.mainText());
    } else if (event.command[0] == CodeGroup) {
        size_t first = static_cast<uint32_t>(event.command[1]);
        // end is clamped to the block count; a first at or past end gathers no voices.
        size_t end = std::min<size_t>(static_cast<uint32_t>(event.command[2]), blocks.size());
        std::vector<msghist::VoiceRef> voices;
        for (size_t i = first; i < end; ++i)
            voices.insert(voices.end(), blocks[i].voices.begin(), blocks[i].voices.end());
        player.play(voices);
    }
}

// ---------------------------------------------------------------- window

MessageHistoryWindowQiv::MessageHistoryWindowQiv(ruvo::imagecompo::Component* parent,
    const MessageHistoryBuffer& buffer, bool copyEnabled)
    : Frame(parent, "", "tyr-msghist")
{
    using ruvo::qiv::Panel;
    // Focus and a key listener let Escape reach keyPressed.
    setFocusable(true);
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    addRoutedListener(RightPressList, this);
    addRoutedListener(WheelList, this);

    auto panel = [](ruvo::imagecompo::Component* in, const char* id, const char* styleClass) {
        auto p = makeComponent<Panel>(in, id, styleClass);
        p->setVisible(true);
        return p;
    };
    auto header = panel(this, "header", "tyr-msghist-header");
    auto caption = makeComponent<ruvo::qiv::TextLabel>(header.get(), "caption", "tyr-msghist-caption");
    caption->setText(ruvo::core::translate("Message History"));
    caption->setVisible(true);
    auto body = panel(this, "body", "tyr-msghist-body");
    m_box = makeComponent<MessageHistoryBox>(body.get(), "box", "tyr-msghist-box", buffer, copyEnabled);
    m_scroll = makeComponent<ruvo::qiv::Scrollbar>(body.get(), "", "tyr-msghist-scroll", true);
    m_scroll->setVisible(true);
    auto footer = panel(this, "footer", "tyr-msghist-footer");
    m_closeButton = makeComponent<ruvo::qiv::PushButton>(footer.get(), "close-button", "tyr-msghist-close");
    m_closeButton->setText(ruvo::core::translate("Close"));
    m_closeButton->addActionListener(this);
    m_closeButton->setActionCommand(0, 0, 0);
    m_closeButton->setVisible(true);

    // Packing first fixes the box's height, which the scrollbar setup below needs.
    pack();
    centerInParent();

    int32_t boxHeight = m_box->getRect().height;
    ruvo::qiv::ScrollTrack* track = m_scroll->getTrack();
    m_scroll->setMinimum(0);
    // The range covers the whole book, with the box's height visible at once and a unit step of
    // LinesPerNotch lines.
    m_scroll->setMaximum(m_box->getBook().totalHeight);
    m_scroll->setVisibleAmount(boxHeight);
    track->setUnitIncrement(saturate(int64_t(LinesPerNotch) * m_box->getLineHeight()));
    // The window opens at the bottom of the book, the last blocks read, and the box takes the
    // value the track ended with.
    track->setValue(m_box->getScrollEnd(), true);
    track->addChangeListener(this);
    m_box->setScrollY(track->getValue());
}

MessageHistoryWindowQiv::~MessageHistoryWindowQiv()
{
    // Removes every listener the constructor added.
    m_scroll->getTrack()->removeChangeListener(this);
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeRoutedListener(RightPressList, this);
    removeRoutedListener(WheelList, this);
}

void MessageHistoryWindowQiv::setVoiceSettings(const msghist::VoiceSettings& settings)
{
    m_box->setVoiceSettings(settings);
}

void MessageHistoryWindowQiv::activate(bool takeFocus)
{
    if (!isVisible())
        setVisible(true);
    invalidateAll();
    if (takeFocus)
        requestFocus();
    // The mouse is captured after showing, and focus ends on the scroll track whether or not
    // takeFocus asked for it.
    MessageBoxQivImpl::captureModal(*this);
    m_scroll->getTrack()->requestFocus();
}

void MessageHistoryWindowQiv::close()
{
    // A pending delayed close is cancelled and its flag cleared before the modal close.
    cancel();
    m_closing = false;
    MessageBoxQivImpl::closeModal(*this);
}

void MessageHistoryWindowQiv::startCloseDelay()
{
    // Hides the window and schedules run after CloseDelayMs; m_closing marks the wait.
    setVisible(false);
    m_closing = true;
    scheduleAfter(this, CloseDelayMs);
}

void MessageHistoryWindowQiv::restartCloseDelay()
{
    // Starts the wait again from now.
    scheduleAfter(this, CloseDelayMs);
}

void MessageHistoryWindowQiv::cancelCloseDelay()
{
    // Undoes startCloseDelay: the timer is cancelled and the window shown again.
    m_closing = false;
    cancel();
    setVisible(true);
    invalidateAll();
}

void MessageHistoryWindowQiv::run()
{
    // A timer that fires after the wait was cancelled does nothing; the flag is cleared before
    // close, which clears it too.
    if (!m_closing)
        return;
    m_closing = false;
    close();
}

void MessageHistoryWindowQiv::scrollBy(int32_t amount)
{
    ruvo::qiv::ScrollTrack* track = m_scroll->getTrack();
    // The sum is saturated, and the box follows the value the track accepted.
    track->setValue(saturate(int64_t(track->getValue()) + amount), true);
    m_box->setScrollY(track->getValue());
}

void MessageHistoryWindowQiv::wheelMoved(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (!isOpen())
        return;
    args.handled = true;
    int32_t delta = args.event.wheelDelta;
    // During the close wait a downward turn (negative delta) restarts the delay and an upward one
    // cancels it, without scrolling.
    if (m_closing) {
        if (delta < 0)
            restartCloseDelay();
        else if (delta > 0)
            cancelCloseDelay();
        return;
    }
    // Integer division drops partial notches, so a delta smaller than WheelUnit scrolls nothing;
    // one notch down with line height 20 scrolls 20 * LinesPerNotch pixels.
    int32_t amount = saturate(int64_t(delta / -WheelUnit) * m_box->getLineHeight() * LinesPerNotch);
    // A downward turn when already at the end starts the close delay instead of scrolling.
    if (amount > 0 && m_box->getScrollY() >= m_box->getScrollEnd())
        startCloseDelay();
    else
        scrollBy(amount);
}

void MessageHistoryWindowQiv::rightPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (!isOpen())
        return;
    args.handled = true;
    close();
}

void MessageHistoryWindowQiv::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    // Escape is ignored while the close delay runs.
    if (!isOpen() || m_closing)
        return;
    if (ruvo::qiv::matchesKeyCommand(u"Basic.Escape", event))
        close();
}

bool MessageHistoryWindowQiv::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // Answers true for every key, as the message box does, so keys that bubble up stop at this
    // window.
    return true;
}

void MessageHistoryWindowQiv::actionPerformed(const ruvo::core::ActionEvent& event)
{
    if (isOpen() && event.source == m_closeButton.get())
        close();
}

void MessageHistoryWindowQiv::stateChanged(const ruvo::core::ChangeEvent& event)
{
    if (!isOpen() || event.what != ruvo::qiv::SliderBase::ValueChanged)
        return;
    // Value changes are taken from the scrollbar or from its track.
    if (event.source == static_cast<ruvo::qiv::UIComponent*>(m_scroll.get())
        || event.source == static_cast<ruvo::qiv::UIComponent*>(m_scroll->getTrack()))
        m_box->setScrollY(event.value);
}

// ---------------------------------------------------------------- command

UserCmdMsgHistQiv::UserCmdMsgHistQiv(std::shared_ptr<MessageHistoryBuffer> buffer,
    ruvo::imagecompo::Component* parent, std::shared_ptr<PauseState> pause)
    : UserCmd(u"MessageHistory")
    , m_buffer(std::move(buffer))
    , m_parent(parent)
    , m_pause(std::move(pause))
{
}

UserCmdMsgHistQiv::~UserCmdMsgHistQiv()
{
    // Detaches the window this command still holds.
    detachFrame(m_window.get());
}

void UserCmdMsgHistQiv::execute()
{
    if (m_pause)
        m_pause->pause();
    // A window left from an earlier run is detached before a new one replaces it.
    if (m_window)
        detachFrame(m_window.get());
    // With no buffer, a static buffer sized for one entry header plus one byte is read instead.
    static const MessageHistoryBuffer s_empty(MessageHistoryEntryHeader::Size + 1);
    m_window = makeComponent<MessageHistoryWindowQiv>(m_parent, m_buffer ? *m_buffer : s_empty, m_copyEnabled);
    m_window->setVoiceSettings(m_voice);
    // The window's frame events reach onWindowClosed.
    m_window->addFrameEventListener(frameListener(this, &UserCmdMsgHistQiv::onWindowClosed));
    m_window->activate(true);
}

void UserCmdMsgHistQiv::onWindowClosed(const ruvo::qiv::FrameEvent& event)
{
    // Events from an older, detached window are ignored.
    if (!m_window || event.frame != m_window.get())
        return;
    if (m_pause)
        m_pause->resume();
    finish(true);
    // The window is dropped after finish, so a later execute starts clean.
    m_window = nullptr;
}

}
