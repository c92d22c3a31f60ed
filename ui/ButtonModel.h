#pragma once

#include <cstdint>
#include <vector>

namespace ruvo::core {
class ActionListener;
class ChangeListener;
}

namespace ruvo::qiv {

// The state of a button: six flags sent as one mask to the change listeners at every change, and an
// action sent to the action listeners when a press that armed the button ends while it is still
// armed. Action events are sent only once a command was set.
class ButtonModel {
public:
    enum StateBit : int32_t {
        Enabled = 1,
        Armed = 2,
        Pressed = 4,
        Rollover = 8,
        Selected = 16,
        Focused = 32,
    };

    // Append unless null or already present.
    void addChangeListener(core::ChangeListener* listener);
    void removeChangeListener(core::ChangeListener* listener);
    void addActionListener(core::ActionListener* listener);
    void removeActionListener(core::ActionListener* listener);

    // The three integers carried by every action event; from now on actions are sent.
    void setActionCommand(int32_t a, int32_t b, int32_t c);
    bool hasActionCommand() const { return m_hasCommand; }

    // Disabling also clears armed, pressed and rollover; one state change for all.
    void setEnabled(bool enabled);
    // Nothing while disabled; releasing an armed press fires the action after the state change.
    void setPressed(bool pressed);
    void setSelected(bool selected);
    // Each sends its own state change, only when the flag changes.
    void setArmed(bool armed);
    void setRollover(bool rollover);
    void setFocused(bool focused);

    bool isEnabled() const { return m_enabled; }
    bool isArmed() const { return m_armed; }
    bool isPressed() const { return m_pressed; }
    bool isRollover() const { return m_rollover; }
    bool isSelected() const { return m_selected; }
    bool isFocused() const { return m_focused; }

    // Sends {source, 0, the bits changed since the last change sent, the mask}.
    void fireStateChanged();
    void fireActionPerformed();
    int32_t getStateFlags() const;

    // The source of the events: the button that owns the model.
    void setSource(void* source) { m_source = source; }
    void* getSource() const { return m_source ? m_source : const_cast<ButtonModel*>(this); }

private:
    std::vector<core::ChangeListener*> m_changeListeners;
    std::vector<core::ActionListener*> m_actionListeners;
    int32_t m_command[3] {};
    bool m_hasCommand { false };
    bool m_enabled { true };
    bool m_armed { false };
    bool m_pressed { false };
    bool m_rollover { false };
    bool m_selected { false };
    bool m_focused { false };
    int32_t m_lastState { Enabled };
    void* m_source { nullptr };
};

}
