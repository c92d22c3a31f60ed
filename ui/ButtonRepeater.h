#pragma once

#include "core/ChangeListener.h"
#include "core/TimerTask.h"
#include "ui/ComponentHandle.h"

#include <cstdint>
#include <vector>

namespace ruvo::core {
class ActionListener;
}

namespace ruvo::qiv {

class AbstractButton;

// Repeats an action while a button is held: one action when the press begins, the next after
// 500 ms, then one every 66 ms until the release. The repeater holds the watched button.
class ButtonRepeater final : public core::TimerTask, public core::ChangeListener {
public:
    static constexpr uint32_t FirstDelayMs = 500;
    static constexpr uint32_t PeriodMs = 66;

    ButtonRepeater() = default;
    ~ButtonRepeater() override;

    // Leaves the old button's change listeners, joins the new one's and stops a running repetition.
    void setButton(AbstractButton* button);
    AbstractButton* getButton() const { return m_button.get(); }
    void addActionListener(core::ActionListener* listener);
    // Actions are sent only once a command was set.
    void setActionCommand(int32_t a, int32_t b, int32_t c);

    void stateChanged(const core::ChangeEvent& event) override;
    void run() override;

private:
    void fireAction();

    imagecompo::ComponentPtr<AbstractButton> m_button;
    std::vector<core::ActionListener*> m_actionListeners;
    bool m_hasCommand { false };
    int32_t m_command[3] {};
};

}
