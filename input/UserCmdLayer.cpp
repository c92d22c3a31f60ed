/*
 * Implements a button layer that draws one of five state images and starts user commands on
 * clicks. Its own attributes (five state image ids and a tooltip image id) are buffered by
 * setValue under a pending mask, and they take effect only in applyValues, which loads the images
 * and picks the current state's image. The press and release commands are looked up by name in the
 * shared UserCmdManager and observed, and their state decides whether the button is enabled and,
 * in toggle mode, whether it is pressed. All layers made by one UserCmdLayerType share a single
 * ToolTip, which a layer attaches to its tree root on hover. save and load write and read a
 * tagged, versioned record.
 */
#include "input/UserCmdLayer.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/Image.h"
#include "input/ToolTip.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/kinds/LayerFilters.h"
#include "scenario/ImageResource.h"

#include <boost/any.hpp>

#include <cstring>

namespace tyr {

namespace {

constexpr char Tag[4] = { 'U', 'C', 'L', 'y' };
constexpr uint32_t Version = 0;
constexpr uint32_t MaxNameLength = 1048576;
// Own attribute ids run from Normal up to Count - 1. Subtracting FirstOwn gives indices from 0 to
// OwnCount - 1: the states in descriptor order, then TOOLTIP.
constexpr int FirstOwn = UserCmdLayerAttr::Normal;
constexpr int OwnCount = UserCmdLayerAttr::Count - UserCmdLayerAttr::Normal;

// Indexed by id minus FirstOwn, so the order of the entries must follow the attribute ids.
constexpr LayerAttributeDescriptor OwnDescriptors[OwnCount] = {
    { "NORMAL", true, 1, 1 },
    { "PRESSED", true, 1, 1 },
    { "ROLLOVER", true, 1, 1 },
    { "PRESROLL", true, 1, 1 },
    { "DISABLED", true, 1, 1 },
    { "TOOLTIP", true, 1, 1 },
};

bool isOwn(int id)
{
    return id >= FirstOwn && id < UserCmdLayerAttr::Count;
}

// A command can start only when it exists, is enabled and is not already running. A running
// command therefore leaves its button disabled.
bool canRun(const UserCmdPtr& command)
{
    return command && command->isEnabled() && !command->isRunning();
}

}

UserCmdLayer::UserCmdLayer(VyrReader* reader, Camera3DManager* cameras, UserCmdManager& commands,
    ruvo::imagecompo::ComponentPtr<ToolTip> tooltip)
    : ImageLayerBase(reader, cameras)
    , m_commands(commands)
    , m_tooltip(std::move(tooltip))
{
    using ruvo::imagecompo::InputableComponent;
    setInputEnabled(true);
    setMouseTransparent(false);
    addRoutedListener(InputableComponent::EnterList, this);
    addRoutedListener(InputableComponent::LeaveList, this);
    addRoutedListener(InputableComponent::LeftPressList, this);
    addRoutedListener(InputableComponent::LeftReleaseList, this);
}

UserCmdLayer::~UserCmdLayer()
{
    // Observers are removed so that a command outliving this layer no longer calls back into it.
    if (m_pressCommand)
        m_pressCommand->removeStateObserver(this);
    if (m_releaseCommand)
        m_releaseCommand->removeStateObserver(this);
    hideTooltipIfMine();
}

const LayerAttributeDescriptor* UserCmdLayer::getAttributeDescriptor(int id) const
{
    if (isOwn(id))
        return &OwnDescriptors[id - FirstOwn];
    return ImageLayerBase::getAttributeDescriptor(id);
}

double UserCmdLayer::getValue(int id)
{
    if (!isOwn(id))
        return ImageLayerBase::getValue(id);
    int index = id - FirstOwn;
    // A value set since the last applyValues reads back as it was set, before it has taken effect.
    if (m_ownPendingMask & (1u << index))
        return m_ownPending[index];
    // Otherwise the applied image id is returned.
    return id == UserCmdLayerAttr::Tooltip ? m_tooltipId : m_stateIds[index];
}

void UserCmdLayer::setValue(int id, double value)
{
    if (!isOwn(id)) {
        ImageLayerBase::setValue(id, value);
        return;
    }
    int index = id - FirstOwn;
    // The value is only buffered here; nothing is loaded until applyValues.
    m_ownPending[index] = value;
    m_ownPendingMask |= 1u << index;
}

void UserCmdLayer::applyValues()
{
    for (int state = 0; state < StateCount; ++state) {
        if (!(m_ownPendingMask & (1u << state)))
            continue;
        // An id that equals the applied one fetches nothing, so setting the same value again keeps
        // the image already loaded.
        int32_t id = floorValue(m_ownPending[state]);
        if (id != m_stateIds[state]) {
            m_stateIds[state] = id;
            m_stateImages[state] = getImageResource(getScenarioReader(), id);
        }
    }
    // The state image is chosen after the loop, so a newly loaded image for the current state
    // shows at once.
    chooseStateImage();
    constexpr int tooltipIndex = UserCmdLayerAttr::Tooltip - FirstOwn;
    if (m_ownPendingMask & (1u << tooltipIndex))
        setTooltipImage(floorValue(m_ownPending[tooltipIndex]));
    // The mask is cleared before the base class applies its own pending values.
    m_ownPendingMask = 0;
    applyPendingValues();
}

void UserCmdLayer::chooseStateImage()
{
    // Disabled overrides everything else. Otherwise pressed and hovered gives PresRoll, pressed
    // alone gives Pressed, hovered alone gives Rollover, and neither gives Normal.
    State state;
    if (!m_enabled)
        state = StateDisabled;
    else if (m_pressed)
        state = m_hover ? StatePresRoll : StatePressed;
    else
        state = m_hover ? StateRollover : StateNormal;
    // The comparison avoids setting the source again when the image is unchanged.
    if (m_stateImages[state] != getSourceImage())
        setSourceImage(m_stateImages[state]);
}

void UserCmdLayer::updateStateImage()
{
    chooseStateImage();
    applyValues();
}

void UserCmdLayer::bindCommand(UserCmdPtr& slot, std::u16string& slotName, const std::u16string& name)
{
    // The old command stops notifying before the slot is replaced. An unknown name leaves the slot
    // null.
    if (slot)
        slot->removeStateObserver(this);
    slot = m_commands.find(name);
    if (slot)
        slot->addStateObserver(this);
    updateFromCommands();
    // The name is kept even when no command has it, so save writes the name that was asked for.
    slotName = name;
}

void UserCmdLayer::setPressCommand(const std::u16string& name)
{
    bindCommand(m_pressCommand, m_pressName, name);
}

void UserCmdLayer::setReleaseCommand(const std::u16string& name)
{
    bindCommand(m_releaseCommand, m_releaseName, name);
}

void UserCmdLayer::setTooltipImage(int32_t id)
{
    m_tooltipImage = getImageResource(getScenarioReader(), id);
    m_tooltipId = id;
}

void UserCmdLayer::setTooltipPlacement(int32_t x, int32_t y, int32_t zOrder)
{
    m_tooltipX = x;
    m_tooltipY = y;
    m_tooltipZ = zOrder;
}

void UserCmdLayer::setPressed(bool pressed)
{
    // A call with the current state starts nothing.
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    updateStateImage();
    // A disabled button still changes its image but starts no command.
    if (!m_enabled)
        return;
    // Going down starts the press command and going up starts the release command. In toggle mode
    // each click flips the state, so one click starts one command and the next click starts the
    // other.
    UserCmdPtr command = pressed ? m_pressCommand : m_releaseCommand;
    if (canRun(command)) {
        boost::any none;
        command->start(&none);
    }
    // Any state change on an enabled button hides the shared tooltip, whichever layer showed it.
    if (m_tooltip)
        m_tooltip->hide();
}

void UserCmdLayer::setEnabledAndPressed(bool enabled, bool pressed)
{
    // Both fields are assigned even when unchanged, but the image is recomputed only on a change.
    bool changed = enabled != m_enabled || pressed != m_pressed;
    m_enabled = enabled;
    m_pressed = pressed;
    if (changed)
        updateStateImage();
}

void UserCmdLayer::onUserCmdStateChanged(UserCmd&)
{
    updateFromCommands();
}

void UserCmdLayer::updateFromCommands()
{
    // A toggle button needs both commands. If the press command can run, the button is up; else if
    // the release command can run, it is down; if neither can run, it is disabled and keeps its
    // pressed state.
    if (m_toggle) {
        if (!m_pressCommand || !m_releaseCommand)
            return;
        if (canRun(m_pressCommand))
            setEnabledAndPressed(true, false);
        else if (canRun(m_releaseCommand))
            setEnabledAndPressed(true, true);
        else
            setEnabledAndPressed(false, m_pressed);
        return;
    }
    // A plain button follows only its release command and is never shown pressed from here.
    if (!m_releaseCommand)
        return;
    setEnabledAndPressed(canRun(m_releaseCommand), false);
}

void UserCmdLayer::showTooltip()
{
    if (!m_tooltip)
        return;
    // The tip is added to this layer's tree root unless it already has a parent or is itself the
    // root.
    Component* root = this;
    while (root->getParent())
        root = root->getParent();
    if (!m_tooltip->getParent() && root != m_tooltip.get())
        root->addChild(m_tooltip.get());
    // Hiding first cancels a tip still pending from another button, even when this layer has no
    // image to show.
    m_tooltip->hide();
    if (!m_tooltipImage)
        return;
    int32_t x = 0;
    int32_t y = 0;
    // Sums the offsets of this layer and its ancestors below the root, which gives the layer's
    // position in root coordinates. For example, a layer at (10, 5) inside a parent at (100, 50)
    // gives (110, 55), and a tooltip offset of (0, 20) then places the tip at (110, 75).
    for (Component* c = this; c && c != root; c = c->getParent()) {
        x = ruvo::imagecompo::wrapAdd(x, c->getX());
        y = ruvo::imagecompo::wrapAdd(y, c->getY());
    }
    m_tooltip->showLater(m_tooltipImage, ruvo::imagecompo::wrapAdd(x, m_tooltipX),
        ruvo::imagecompo::wrapAdd(y, m_tooltipY), m_tooltipZ);
}

void UserCmdLayer::hideTooltipIfMine()
{
    // The tip is hidden only while it holds this layer's image, so leaving one button does not
    // hide a tip that another button has just scheduled.
    if (m_tooltip && m_tooltipImage && m_tooltip->getImage() == m_tooltipImage)
        m_tooltip->hide();
}

void UserCmdLayer::mouseEntered(ruvo::imagecompo::RoutedEventArgs&)
{
    showTooltip();
    if (!m_hover) {
        m_hover = true;
        updateStateImage();
    }
}

void UserCmdLayer::mouseExited(ruvo::imagecompo::RoutedEventArgs&)
{
    hideTooltipIfMine();
    if (m_hover) {
        m_hover = false;
        updateStateImage();
    }
    // When the pointer leaves a held plain button, the button goes back up without starting the
    // release command, because m_pressed is set directly rather than through setPressed.
    if (!m_toggle && m_pressed) {
        m_pressed = false;
        updateStateImage();
    }
}

void UserCmdLayer::leftPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    args.handled = true;
    // A toggle button flips on each press. A plain button goes down here, and comes back up in
    // leftReleased.
    if (m_enabled)
        setPressed(m_toggle ? !m_pressed : true);
}

void UserCmdLayer::leftReleased(ruvo::imagecompo::RoutedEventArgs& args)
{
    args.handled = true;
    // Toggle buttons ignore the release; their state changes only on press.
    if (!m_toggle)
        setPressed(false);
}

void UserCmdLayer::save(ruvo::io::OutputStream& stream)
{
    // Record order: tag, version, toggle flag, press and release names, tooltip x, y and z, then
    // the values and filters up to Count. load reads the fields in this same order.
    stream.write(Tag, sizeof Tag);
    ruvo::io::writeUInt32(stream, Version);
    ruvo::io::writeUInt32(stream, m_toggle ? 1 : 0);
    ruvo::io::writeWString(stream, m_pressName);
    ruvo::io::writeWString(stream, m_releaseName);
    ruvo::io::writeInt32(stream, m_tooltipX);
    ruvo::io::writeInt32(stream, m_tooltipY);
    ruvo::io::writeInt32(stream, m_tooltipZ);
    imagefilter::writeValuesAndFilters(stream, *this, UserCmdLayerAttr::Count);
}

void UserCmdLayer::load(ruvo::io::InputStream& stream)
{
    char tag[4];
    ruvo::io::readFully(stream, tag, sizeof tag);
    // A wrong tag or version throws before any field of the layer changes.
    if (std::memcmp(tag, Tag, sizeof Tag) != 0)
        throw ruvo::io::IOFormatException("button layer record without its tag");
    if (ruvo::io::readUInt32(stream) != Version)
        throw ruvo::io::IOFormatException("button layer record of an unknown version");
    m_toggle = ruvo::io::readUInt32(stream) != 0;
    // The commands are bound only after this call, and setPressCommand and setReleaseCommand each
    // call updateFromCommands again.
    updateFromCommands();
    // MaxNameLength is the length limit passed to readWString for each name.
    std::u16string pressName = ruvo::io::readWString(stream, MaxNameLength);
    std::u16string releaseName = ruvo::io::readWString(stream, MaxNameLength);
    setPressCommand(pressName);
    setReleaseCommand(releaseName);
    int32_t x = ruvo::io::readInt32(stream);
    int32_t y = ruvo::io::readInt32(stream);
    int32_t z = ruvo::io::readInt32(stream);
    setTooltipPlacement(x, y, z);
    imagefilter::readValuesAndFilters(stream, *this, UserCmdLayerAttr::Count,
        "button layer record names an unknown filter");
    // The values just read stay pending until this call, which loads their images and sets the
    // state image.
    applyValues();
}

UserCmdLayerType::UserCmdLayerType(VyrReader* reader, Camera3DManager* cameras, UserCmdManager& commands)
    : m_reader(reader)
    , m_cameras(cameras)
    , m_commands(commands)
    , m_tooltip(ruvo::imagecompo::makeComponent<ToolTip>())
{
}

UserCmdLayerType::~UserCmdLayerType()
{
    // The tip is detached from whatever root it was added to, since layers only ever add it.
    m_tooltip->hide();
    if (ruvo::imagecompo::Component* parent = m_tooltip->getParent())
        parent->removeChild(m_tooltip.get());
}

std::shared_ptr<ManagedLayer> UserCmdLayerType::create()
{
    return makeComponentLayer<UserCmdLayer>(m_reader, m_cameras, m_commands, m_tooltip);
}

std::shared_ptr<ManagedLayer> UserCmdLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    // A failure in load throws out of here, so no partly loaded layer is returned.
    std::shared_ptr<UserCmdLayer> layer = makeComponentLayer<UserCmdLayer>(m_reader, m_cameras, m_commands, m_tooltip);
    layer->load(stream);
    return layer;
}

}
