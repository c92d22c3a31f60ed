#pragma once

#include "message/TextWaitMark.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::imagecompo {
class InputableComponent;
}

namespace tyr {

class ExecSpeed;
class LayerManager;
class TextAreaLayerSelector;
class VariableManager;

namespace textarealayer {
class TextAreaLayer;
struct InlineRange;
}

// Choices inside the message window. 0x71 appends a choice's text to the current window and keeps
// it as a range of that window with a code position to go on at and an expression to run when it
// is chosen; 0x70 waits until the player highlights one with the arrow keys or the mouse and
// confirms it with "Basic.Enter" or a click, then jumps to it, calls it or pushes it as a return
// address. 0x72 and 0x73 set the wait marks shown meanwhile. A selection always stops fast
// forward. A game context holder: a game saved during a selection offers the same choices.
class SelectCmdExecutor final : public CodeCmdExecutorImpl<SelectCmdExecutor>,
                                public ruvo::imagecompo::RoutedMouseEventListener,
                                public ruvo::imagecompo::KeyListener,
                                public ContextHolder {
public:
    enum Code : uint32_t {
        Select = 0x70,
        AddChoice = 0x71,
        SetFrames = 0x72,
        SetPlacement = 0x73,
    };
    enum State { Idle = 0, Selecting = 1, Paused = 2 };
    enum Mode { Jump = 0, Call = 1, Push = 2 };
    static constexpr uint32_t NoPosition = 0xFFFFFFFF;
    static constexpr int32_t UnknownWindow = int32_t(0x80000000);

    struct Choice {
        std::shared_ptr<textarealayer::TextAreaLayer> window;
        std::shared_ptr<textarealayer::InlineRange> range;
        uint32_t expression { NoPosition };
        int32_t key1 { 0 };
        int32_t key2 { 0 };
        uint32_t target { NoPosition };
    };

    // None is owned; inputRoot, execSpeed, marks and variables may be null.
    SelectCmdExecutor(TextAreaLayerSelector& selector, LayerManager& layers,
        ruvo::imagecompo::InputableComponent* inputRoot, ExecSpeed* execSpeed, TextWaitMarkManager* marks,
        VyrReader* reader, VariableManager* variables);
    ~SelectCmdExecutor() override;

    static const CodeCmdTableRow<SelectCmdExecutor>* commandTable();

    void pause() override;
    void resume() override;
    void finishNow() override {} // a skip cannot choose
    bool isWaitingForPlayer() const override { return m_state == Selecting; }
    void abort() override;
    // The mode while selecting; ruvo::io::IOException when idle.
    void saveState(ruvo::io::OutputStream& stream) override;
    // Selects again among the loaded choices (highlight none). IOException when idle is not the
    // state, there are no choices or the mode is above 2; IOFormatException on a short record.
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    // Context holder: last text, colour, wait-mark settings and the choices (no tag).
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

    void mouseExited(ruvo::imagecompo::RoutedEventArgs& args) override;
    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void mouseMoved(ruvo::imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;

    void addChoice(const std::shared_ptr<textarealayer::TextAreaLayer>& window, int64_t from, int64_t to,
        uint32_t expression, int32_t key1, int32_t key2, uint32_t target);
    void startSelection(int mode);
    void endSelection();
    void setHighlight(int index);
    // The choice under the event's point among those of the window its component belongs to, or -1.
    int hitTest(const ruvo::imagecompo::RoutedMouseEvent& event) const;
    void confirm(int index);

    State state() const { return m_state; }
    int mode() const { return m_mode; }
    int highlighted() const { return m_highlighted; }
    const std::vector<Choice>& choices() const { return m_choices; }
    bool colourEnabled() const { return m_colourEnabled; }
    uint32_t colour() const { return m_colour; }
    const std::u16string& lastText() const { return m_lastText; }
    TextWaitMarkSettings& waitMarkSettings() { return m_settings; }

private:
    void selectCommand();
    void addChoiceCommand();
    void setFrames();
    void setPlacement();

    TextAreaLayerSelector& m_selector;
    LayerManager& m_layers;
    ruvo::imagecompo::InputableComponent* m_inputRoot;
    ExecSpeed* m_execSpeed;
    TextWaitMarkManager* m_marks;
    VyrReader* m_reader;
    VariableManager* m_variables;
    State m_state { Idle };
    int m_mode { Jump };
    int m_highlighted { -1 };
    std::vector<Choice> m_choices;
    std::vector<std::shared_ptr<textarealayer::TextAreaLayer>> m_choiceWindows;
    std::u16string m_lastText;
    bool m_colourEnabled { false };
    uint32_t m_colour { 0 };
    TextWaitMarkSettings m_settings;
};

}
