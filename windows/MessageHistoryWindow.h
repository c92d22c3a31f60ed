#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/MemFunEventListener.h"
#include "core/TimerTask.h"
#include "input/usercmd/UserCmd.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"
#include "ui/PushButton.h"
#include "windows/MessageHistoryLayout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ruvo::image {
class Image;
}
namespace ruvo::qiv {
class Scrollbar;
class TextLabel;
}

namespace tyr {

class MessageHistoryBox;
class PauseState;

namespace msghist {
// Where a block's text goes when a click copies it; tests replace it. Answers whether the
// clipboard took the text.
using ClipboardWriter = std::function<bool(const std::u16string& text)>;
ClipboardWriter& clipboardWriter();
}

// A message of the history window: its page background as a button, the laid-out glyphs and, when
// the message has voices, the voice mark.
class MessageHistoryPageButton final : public ruvo::qiv::PushButton {
public:
    MessageHistoryPageButton(MessageHistoryBox* box, size_t blockIndex, std::string styleClass);
    size_t getBlockIndex() const { return m_blockIndex; }
    void paintContent(ruvo::screen2d::Canvas& canvas) override;

private:
    MessageHistoryBox* m_box;
    size_t m_blockIndex;
};

// The narrow button beside a run of grouped messages that replays the voices of them all.
class MessageHistoryMsgSyncButton final : public ruvo::qiv::PushButton {
public:
    MessageHistoryMsgSyncButton(ruvo::imagecompo::Component* parent, size_t firstBlock, size_t endBlock);
    size_t getFirstBlock() const { return m_first; }
    size_t getEndBlock() const { return m_end; }

private:
    size_t m_first;
    size_t m_end;
};

// The scrolled column of messages, newest at the bottom. The book is built once, when the box is
// made; only the blocks that intersect the visible range have buttons, brought up to date after
// every scroll. Style properties are read once, at construction.
class MessageHistoryBox final : public ruvo::qiv::UIComponentWithBG, public ruvo::core::ActionListener {
public:
    // Action codes of the box's buttons: {1, block, 0} a message, {2, first, end} a group (end is
    // one past its last block).
    enum Code : int32_t { CodeBlock = 1, CodeGroup = 2 };

    MessageHistoryBox(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        const MessageHistoryBuffer& buffer, bool copyEnabled);
    ~MessageHistoryBox() override;

    void setVoiceSettings(const msghist::VoiceSettings& settings) { m_voice = settings; }
    const msghist::VoiceSettings& getVoiceSettings() const { return m_voice; }
    const msghist::layout::MessageBook& getBook() const { return m_book; }
    const msghist::layout::BookStyle& getBookStyle() const { return m_style; }

    int32_t getScrollY() const { return m_scrollY; }
    // Moves the view and brings the buttons up to date.
    void setScrollY(int32_t y);
    // The scroll offset that shows the newest messages: total height - box height, or 0.
    int32_t getScrollEnd() const;
    // The main renderer's font height (16 without one): one wheel step scrolls 6 of them.
    int32_t getLineHeight() const { return m_style.fontHeight(); }

    // The buttons now instantiated, by block index (groups by their first block).
    const std::map<size_t, ruvo::imagecompo::ComponentPtr<MessageHistoryPageButton>>& getPageButtons() const
    {
        return m_pages;
    }
    const std::map<size_t, ruvo::imagecompo::ComponentPtr<MessageHistoryMsgSyncButton>>& getMsgSyncButtons() const
    {
        return m_groups;
    }
    void syncVisibleButtons();

    // Plays a block's voices and, with the copy flag, copies its text; a group plays all its voices.
    void actionPerformed(const ruvo::core::ActionEvent& event) override;

    // What the page buttons draw with.
    uint32_t getTextColor() const { return m_textColor; }
    int32_t getVoiceMarkLeft() const { return m_voiceMarkLeft; }
    int32_t getVoiceMarkTop() const { return m_voiceMarkTop; }
    const std::shared_ptr<ruvo::image::Image>& getVoiceMarkImage() const { return m_voiceMarkImage; }

    ruvo::qiv::Size getPreferredSize() override;
    void afterLayout() override;

private:
    ruvo::imagecompo::Rect blockRect(size_t index) const;
    // The run of consecutive blocks around index that share its group: [first, end).
    void groupRun(size_t index, size_t& first, size_t& end) const;

    msghist::layout::BookStyle m_style;
    msghist::layout::MessageBook m_book;
    msghist::VoiceSettings m_voice;
    bool m_copyEnabled;
    uint32_t m_textColor { 0xFFFFFFFFu };
    int32_t m_msgSyncLeft { 0 };
    int32_t m_msgSyncWidth { 0 };
    int32_t m_voiceMarkLeft { 0 };
    int32_t m_voiceMarkTop { 0 };
    std::shared_ptr<ruvo::image::Image> m_voiceMarkImage;
    int32_t m_viewLineCount { 16 };
    int32_t m_scrollY { 0 };
    std::map<size_t, ruvo::imagecompo::ComponentPtr<MessageHistoryPageButton>> m_pages;
    std::map<size_t, ruvo::imagecompo::ComponentPtr<MessageHistoryMsgSyncButton>> m_groups;
};

// The message history window: a captioned frame with the box and its scroll bar and a close
// button. It closes with the button, "Basic.Escape", a right-button press, or by wheeling down past
// the newest message: the window hides at once and closes 300 ms after the last step down, unless
// a step up brings it back first.
class MessageHistoryWindowQiv final : public ruvo::qiv::Frame,
                                      public ruvo::imagecompo::RoutedMouseEventListener,
                                      public ruvo::imagecompo::KeyListener,
                                      public ruvo::core::ActionListener,
                                      public ruvo::core::ChangeListener,
                                      private ruvo::core::TimerTask {
public:
    static constexpr uint32_t CloseDelayMs = 300;
    // Wheel deltas come in units of 120 per notch; one notch scrolls this many lines.
    static constexpr int32_t WheelUnit = 120;
    static constexpr int32_t LinesPerNotch = 6;

    MessageHistoryWindowQiv(ruvo::imagecompo::Component* parent, const MessageHistoryBuffer& buffer, bool copyEnabled);
    ~MessageHistoryWindowQiv() override;

    void setVoiceSettings(const msghist::VoiceSettings& settings);

    void activate(bool takeFocus) override;
    void close() override;

    void startCloseDelay();
    void restartCloseDelay();
    void cancelCloseDelay();
    bool isClosing() const { return m_closing; }

    MessageHistoryBox* getBox() const { return m_box.get(); }
    ruvo::qiv::Scrollbar* getScrollbar() const { return m_scroll.get(); }

    void wheelMoved(ruvo::imagecompo::RoutedEventArgs& args) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;

private:
    void run() override;
    void scrollBy(int32_t amount);

    ruvo::imagecompo::ComponentPtr<MessageHistoryBox> m_box;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Scrollbar> m_scroll;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_closeButton;
    bool m_closing { false };
};

// "MessageHistory": opens the history window with the game paused and finishes when it closes.
class UserCmdMsgHistQiv final : public UserCmd, public ruvo::core::MemFunEventListener {
public:
    UserCmdMsgHistQiv(std::shared_ptr<MessageHistoryBuffer> buffer, ruvo::imagecompo::Component* parent,
        std::shared_ptr<PauseState> pause);
    ~UserCmdMsgHistQiv() override;

    void setCopyEnabled(bool enabled) { m_copyEnabled = enabled; }
    bool isCopyEnabled() const { return m_copyEnabled; }
    void setVoiceSettings(const msghist::VoiceSettings& settings) { m_voice = settings; }
    const msghist::VoiceSettings& getVoiceSettings() const { return m_voice; }

    void execute() override;
    MessageHistoryWindowQiv* getWindow() const { return m_window.get(); }

private:
    void onWindowClosed(const ruvo::qiv::FrameEvent& event);

    std::shared_ptr<MessageHistoryBuffer> m_buffer;
    ruvo::imagecompo::Component* m_parent;
    std::shared_ptr<PauseState> m_pause;
    bool m_copyEnabled { false };
    msghist::VoiceSettings m_voice;
    ruvo::imagecompo::ComponentPtr<MessageHistoryWindowQiv> m_window;
};

}
