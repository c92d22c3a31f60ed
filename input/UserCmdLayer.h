#pragma once

#include "input/usercmd/UserCmd.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tyr {

class ToolTip;
class UserCmdManager;

namespace UserCmdLayerAttr {
enum : int {
    Normal = 72,   // image id: enabled, not pressed, pointer not over it
    Pressed = 73,  // enabled, pressed, pointer not over it
    Rollover = 74, // enabled, not pressed, pointer over it
    PresRoll = 75, // enabled, pressed and pointer over it
    Disabled = 76, // not enabled
    Tooltip = 77,  // the tooltip's image id
    Count = 78,
};
}

// The operand set of a button layer's creation: attribute ids 0 to 77.
class UserCmdLayerAttributeSet : public BasicLayerAttributeSet<UserCmdLayerAttr::Count> { };

// An image layer that acts as a push button or, when it has both a press and a release command, as a
// two-state toggle bound to user commands. It shows one of five state images, runs its press
// command when it becomes pressed and its release command when it stops being pressed (a push
// button left with the button held cancels without running anything), follows the enabled and
// running states of its commands, and shows the shared tooltip 100 ms after the pointer enters it.
// Create instances with makeComponentLayer.
class UserCmdLayer final : public ImageLayerBase,
                           public ruvo::imagecompo::RoutedMouseEventListener,
                           public UserCmdStateObserver {
public:
    enum State : int { StateNormal, StatePressed, StateRollover, StatePresRoll, StateDisabled, StateCount };

    // The tooltip is shared by every button of one type; null shows no tooltip.
    UserCmdLayer(VyrReader* reader, Camera3DManager* cameras, UserCmdManager& commands,
        ruvo::imagecompo::ComponentPtr<ToolTip> tooltip);
    ~UserCmdLayer() override;

    const char* getTypeName() const override { return "UserCmdLayer"; }
    // The "UCLy" record: tag, version 0, toggle, both command names, the tooltip offsets and z order,
    // the 78 attribute values and the filter list.
    void save(ruvo::io::OutputStream& stream) override;
    // Reads a "UCLy" record into this new layer and applies it; malformed data, another tag or
    // version, over-long names, unknown resource names or a bad filter list throw
    // ruvo::io::IOFormatException.
    void load(ruvo::io::InputStream& stream);
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    double getValue(int id) override;
    void setValue(int id, double value) override;
    void applyValues() override;

    // Leave the old command's observers, find the new one and join its observers (the name is
    // kept even when no command has it), then re-read the commands' states.
    void setPressCommand(const std::u16string& name);
    void setReleaseCommand(const std::u16string& name);
    void setToggle(bool toggle) { m_toggle = toggle; }
    void setTooltipImage(int32_t id);
    void setTooltipPlacement(int32_t x, int32_t y, int32_t zOrder);
    // Changes the pressed state; an enabled button then starts the command of the new state (press
    // or release) when it can run, and hides the tooltip.
    void setPressed(bool pressed);
    // Shows the image of the current state.
    void updateStateImage();

    // Enabled and pressed follow the commands: a toggle whose two commands exist is enabled and
    // released while its press command can run, enabled and pressed while only its release command
    // can; a push button with a release command is enabled while that command can run and is
    // released by every change. Otherwise nothing changes.
    void onUserCmdStateChanged(UserCmd& command) override;
    void updateFromCommands();

    void mouseEntered(ruvo::imagecompo::RoutedEventArgs& args) override;
    void mouseExited(ruvo::imagecompo::RoutedEventArgs& args) override;
    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void leftReleased(ruvo::imagecompo::RoutedEventArgs& args) override;

    bool isToggle() const { return m_toggle; }
    bool isPressed() const { return m_pressed; }
    bool isHover() const { return m_hover; }
    bool isEnabled() const { return m_enabled; }
    const std::u16string& getPressCommandName() const { return m_pressName; }
    const std::u16string& getReleaseCommandName() const { return m_releaseName; }
    int32_t getStateImageId(State state) const { return m_stateIds[state]; }
    const std::shared_ptr<ruvo::image::Image>& getStateImage(State state) const { return m_stateImages[state]; }
    int32_t getTooltipImageId() const { return m_tooltipId; }
    int32_t getTooltipX() const { return m_tooltipX; }
    int32_t getTooltipY() const { return m_tooltipY; }
    int32_t getTooltipZOrder() const { return m_tooltipZ; }

private:
    void bindCommand(UserCmdPtr& slot, std::u16string& slotName, const std::u16string& name);
    void chooseStateImage();
    void showTooltip();
    void hideTooltipIfMine();
    void setEnabledAndPressed(bool enabled, bool pressed);

    UserCmdManager& m_commands;
    ruvo::imagecompo::ComponentPtr<ToolTip> m_tooltip;
    std::u16string m_pressName;
    UserCmdPtr m_pressCommand;
    std::u16string m_releaseName;
    UserCmdPtr m_releaseCommand;
    bool m_toggle { false };
    bool m_pressed { false };
    bool m_hover { false };
    bool m_enabled { true };
    std::array<int32_t, StateCount> m_stateIds { -1, -1, -1, -1, -1 };
    std::array<std::shared_ptr<ruvo::image::Image>, StateCount> m_stateImages;
    int32_t m_tooltipId { -1 };
    std::shared_ptr<ruvo::image::Image> m_tooltipImage;
    int32_t m_tooltipX { 0 };
    int32_t m_tooltipY { 0 };
    int32_t m_tooltipZ { -1 };
    // Pending values of ids 72 to 77 (index id - 72) and their set mask.
    std::array<double, 6> m_ownPending {};
    uint32_t m_ownPendingMask { 0 };
};

// The factory of button layers, registered with the layer manager as "UserCmdLayer". It owns the
// one tooltip its layers share.
class UserCmdLayerType final : public ManagedLayerType {
public:
    UserCmdLayerType(VyrReader* reader, Camera3DManager* cameras, UserCmdManager& commands);
    ~UserCmdLayerType() override;

    std::shared_ptr<ManagedLayer> create() override;
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return "UserCmdLayer"; }

    ToolTip& getToolTip() { return *m_tooltip; }

private:
    VyrReader* m_reader;
    Camera3DManager* m_cameras;
    UserCmdManager& m_commands;
    ruvo::imagecompo::ComponentPtr<ToolTip> m_tooltip;
};

}
