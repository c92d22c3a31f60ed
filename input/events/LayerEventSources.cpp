/*
 * Turns mouse and key input on scenario layers into managed events and keeps the handlers that
 * wait for them. Each source puts itself as a listener into a layer's inputable component, once
 * per layer (and, for the mouse, once per kind), and counts its handlers in a multimap so the
 * listener is added with the first handler and removed with the last. Input posts a
 * LayerMouseEvent or LayerKeyEvent to the EventManager, whose handlers choose events through
 * accepts(). Handlers come from script commands or natives, are stored in the event manager under
 * a key, and are saved and loaded through writeHandler/readHandler, which rebuild them with
 * createHandler so that they subscribe again. Deleting a layer removes its handlers through the
 * event manager.
 */
#include "input/events/LayerEventSources.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "input/events/EventManager.h"
#include "input/events/InputNatives.h"
#include "input/events/LayerMouseKinds.h"
#include "layers/LayerManager.h"
#include "layers/LayerNatives.h"
#include "scenario/CodePosition.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/PauseState.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "ui/ComponentHandle.h"
#include "ui/KeyCommandMap.h"

#include <optional>
#include <vector>

namespace tyr {

using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::InputableComponent;
using ruvo::imagecompo::RoutedEventArgs;

// accepts() compares an event's type name with these strings before casting, so the dynamic_cast
// only runs on events that carry the matching name.
const char kMouseOnLayerEventTypeName[] = "MOUSE_ON_LAYER_EVENT";
const char kKeyOnLayerEventTypeName[] = "KEY_ON_LAYER_EVENT";

namespace {

// Length limits passed to the stream readers for the tag and the command name of a saved key
// handler.
constexpr uint32_t kMaxKeyHandlerTag = 0x100000;
constexpr uint32_t kMaxKeyCommandName = 0x100000;

}

// Null when the layer has no component or its component takes no input; both attach paths then
// fail, so no handler can be created for such a layer.
InputableComponent* findInputableLayerComponent(const LayerManager& layers, int32_t layerId)
{
    ruvo::imagecompo::Component* component = layers.findLayerComponent(layerId);
    return component ? component->asInputable() : nullptr;
}

// --- events and handlers ---

int32_t LayerMouseEvent::getArgument(int index) const
{
    // Index order is the save layout: writeEvent writes indices 0 to 5 and readEvent reads the
    // fields back in the same order. Any other index gives 0.
    switch (index) {
    case 0: return layerId;
    case 1: return kind;
    case 2: return x;
    case 3: return y;
    case 4: return wheel;
    case 5: return keyState;
    default: return 0;
    }
}

int32_t LayerKeyEvent::getArgument(int index) const
{
    // Same index layout for key events, with repeat given as 0 or 1.
    switch (index) {
    case 0: return layerId;
    case 1: return keyCode;
    case 2: return kind;
    case 3: return repeat ? 1 : 0;
    case 4: return modifiers;
    default: return 0;
    }
}

LayerMouseEventHandler::~LayerMouseEventHandler()
{
    // The source is null when the source was destroyed first or when createHandler could not
    // subscribe the handler; unsubscribing is skipped then.
    if (m_source)
        m_source->unsubscribe(*this);
}

bool LayerMouseEventHandler::accepts(const ManagedEvent& event) const
{
    if (event.getTypeName() != kMouseOnLayerEventTypeName)
        return false;
    auto* mouse = dynamic_cast<const LayerMouseEvent*>(&event);
    // Only the layer and the mouse kind are compared; position, wheel and button state do not
    // filter.
    return mouse && mouse->layerId == m_layerId && mouse->kind == m_kind;
}

LayerKeyEventHandlerBase::~LayerKeyEventHandlerBase()
{
    if (m_source)
        m_source->unsubscribe(*this);
}

bool LayerKeyEventHandlerRaw::accepts(const ManagedEvent& event) const
{
    if (event.getTypeName() != kKeyOnLayerEventTypeName)
        return false;
    auto* key = dynamic_cast<const LayerKeyEvent*>(&event);
    // The key code and the kind must both match exactly.
    return key && key->layerId == layerId() && key->keyCode == m_keyCode && key->kind == m_kind;
}

bool LayerKeyEventHandlerCmd::accepts(const ManagedEvent& event) const
{
    if (event.getTypeName() != kKeyOnLayerEventTypeName)
        return false;
    auto* key = dynamic_cast<const LayerKeyEvent*>(&event);
    if (!key || key->layerId != layerId())
        return false;
    // The layer is held weakly; once it or its inputable component is gone, no event matches.
    std::shared_ptr<ManagedLayer> layer = m_layer.lock();
    ruvo::imagecompo::Component* component = layer ? layer->getComponent() : nullptr;
    InputableComponent* inputable = component ? component->asInputable() : nullptr;
    if (!inputable)
        return false;
    // Rebuilds a key record from the queued event, aimed at the layer's current component, so the
    // key command map decides the match with the bindings in force when the event is handled, not
    // when it was posted. Any kind other than 0 counts as a release.
    ruvo::imagecompo::KeyEvent record;
    record.target = inputable;
    record.kind = key->kind != 0 ? ruvo::imagecompo::KeyEvent::Released : ruvo::imagecompo::KeyEvent::Pressed;
    record.keyCode = key->keyCode;
    record.repeat = key->repeat;
    record.modifiers = key->modifiers;
    return ruvo::qiv::KeyCommandMap::getCurrent().matches(m_name, record);
}

// --- the mouse source ---

LayerMouseEventSource::LayerMouseEventSource(EventManager& events, LayerManager& layers, VyrReader& reader,
    std::shared_ptr<PauseState> pause)
    : m_events(events)
    , m_layers(layers)
    , m_reader(reader)
    , m_pause(std::move(pause))
{
    // Registers for layer deletion so that handlers of a deleted layer can be dropped.
    m_layers.addDeleteListener(this);
}

LayerMouseEventSource::~LayerMouseEventSource()
{
    m_layers.removeDeleteListener(this);
    // Handlers that outlive the source (the event manager still holds them) forget it; the
    // listener leaves every component it sits in.
    for (auto& [layerId, handler] : m_subscriptions) {
        handler->m_source = nullptr;
        detachListener(layerId, handler->kind());
    }
}

std::shared_ptr<LayerMouseEventHandler> LayerMouseEventSource::createHandler(int32_t code, int32_t count,
    int32_t layerId, int32_t kind)
{
    // The handler holds this source as a raw pointer. On a failed subscribe the pointer is cleared
    // before returning null, so the handler's destructor does not unsubscribe what was never
    // subscribed.
    auto handler = std::make_shared<LayerMouseEventHandler>(code, count, layerId, kind, this);
    if (!subscribe(*handler)) {
        handler->m_source = nullptr;
        return nullptr;
    }
    return handler;
}

bool LayerMouseEventSource::subscribe(LayerMouseEventHandler& handler)
{
    // The component's listener list is joined only for the first handler of this layer and kind.
    // Example: two handlers for a left press on layer 3; the first attaches, the second only adds
    // its entry.
    bool listening = false;
    auto range = m_subscriptions.equal_range(handler.layerId());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->kind() == handler.kind())
            listening = true;
    }
    if (!listening && !attachListener(handler.layerId(), handler.kind()))
        return false;
    // Stores a raw pointer; the entry stays valid because the handler's destructor unsubscribes
    // it.
    m_subscriptions.emplace(handler.layerId(), &handler);
    return true;
}

void LayerMouseEventSource::unsubscribe(LayerMouseEventHandler& handler)
{
    auto range = m_subscriptions.equal_range(handler.layerId());
    bool found = false;
    bool othersOfKind = false;
    // Erasing through the returned iterator keeps the walk valid while the remaining entries are
    // still checked for other handlers of the same kind.
    for (auto it = range.first; it != range.second;) {
        if (it->second == &handler) {
            it = m_subscriptions.erase(it);
            found = true;
            continue;
        }
        if (it->second->kind() == handler.kind())
            othersOfKind = true;
        ++it;
    }
    // The list is left only when this handler was found and no other handler of its kind remains
    // on the layer. Example: a left-press handler and a move handler on layer 3; removing the
    // first leaves the left-press list, since the other handler is of a different kind.
    if (found && !othersOfKind)
        detachListener(handler.layerId(), handler.kind());
}

bool LayerMouseEventSource::attachListener(int32_t layerId, int32_t kind)
{
    InputableComponent::RoutedList list;
    // The kind selects the component's routed list; a kind without a list fails, and createHandler
    // then returns null.
    if (!routedListForLayerMouseKind(kind, list))
        return false;
    InputableComponent* component = findInputableLayerComponent(m_layers, layerId);
    if (!component)
        return false;
    component->addRoutedListener(list, this);
    return true;
}

void LayerMouseEventSource::detachListener(int32_t layerId, int32_t kind)
{
    InputableComponent::RoutedList list;
    if (!routedListForLayerMouseKind(kind, list))
        return;
    // Does nothing when the layer's component is already gone.
    if (InputableComponent* component = findInputableLayerComponent(m_layers, layerId))
        component->removeRoutedListener(list, this);
}

void LayerMouseEventSource::layerDeleted(int32_t id, ManagedLayer&)
{
    // Collected first: removing a handler can run its destructor, whose unsubscribe erases entries
    // from the range being walked.
    std::vector<LayerMouseEventHandler*> handlers;
    auto range = m_subscriptions.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        handlers.push_back(it->second);
    for (LayerMouseEventHandler* handler : handlers)
        m_events.removeHandlerObject(handler);
}

void LayerMouseEventSource::onRoutedMouse(int32_t kind, RoutedEventArgs& args)
{
    // While the pause count is positive the input is dropped without setting handled, so routing
    // continues to other listeners.
    if (m_pause && m_pause->count() > 0)
        return;
    // The components stay alive while the event is handled, whatever the handler does.
    ComponentPtr<InputableComponent> sender(args.sender);
    ComponentPtr<InputableComponent> source(args.event.source);
    if (!sender)
        return;
    // The sender must be the component of a layer; otherwise the input is ignored and routing goes
    // on.
    LayerManager::FoundId found = m_layers.findLayerIdByComponent(sender.get());
    if (!found.found)
        return;
    int32_t x = args.event.x;
    int32_t y = args.event.y;
    // Converts the point from the originating component's space into the sender's, so x and y are
    // relative to the listening layer; without a source the coordinates are kept as given.
    if (source)
        sender->convertPointFrom(source.get(), x, y);
    auto event = std::make_shared<LayerMouseEvent>();
    event->layerId = found.id;
    event->kind = kind;
    event->x = x;
    event->y = y;
    // The wheel delta is kept only for the wheel kind; every other kind records 0.
    event->wheel = kind == LayerMouseWheel ? args.event.wheelDelta : 0;
    event->keyState = args.event.buttons;
    m_events.postEvent(std::move(event));
    // Ends the routing even when the manager dropped the event.
    args.handled = true;
}

// Each routed callback passes its own kind, the value handlers compare in accepts.
void LayerMouseEventSource::mouseEntered(RoutedEventArgs& args) { onRoutedMouse(LayerMouseEntered, args); }
void LayerMouseEventSource::mouseExited(RoutedEventArgs& args) { onRoutedMouse(LayerMouseLeft, args); }
void LayerMouseEventSource::leftPressed(RoutedEventArgs& args) { onRoutedMouse(LayerMouseLeftPress, args); }
void LayerMouseEventSource::leftReleased(RoutedEventArgs& args) { onRoutedMouse(LayerMouseLeftRelease, args); }
void LayerMouseEventSource::rightPressed(RoutedEventArgs& args) { onRoutedMouse(LayerMouseRightPress, args); }
void LayerMouseEventSource::rightReleased(RoutedEventArgs& args) { onRoutedMouse(LayerMouseRightRelease, args); }
void LayerMouseEventSource::middlePressed(RoutedEventArgs& args) { onRoutedMouse(LayerMouseMiddlePress, args); }
void LayerMouseEventSource::middleReleased(RoutedEventArgs& args) { onRoutedMouse(LayerMouseMiddleRelease, args); }
void LayerMouseEventSource::mouseMoved(RoutedEventArgs& args) { onRoutedMouse(LayerMouseMove, args); }
void LayerMouseEventSource::wheelMoved(RoutedEventArgs& args) { onRoutedMouse(LayerMouseWheel, args); }

void LayerMouseEventSource::writeEvent(ruvo::io::OutputStream& stream, const ManagedEvent& event)
{
    // Written in getArgument order; readEvent reads the same six values, so the two must change
    // together.
    for (int i = 0; i < 6; ++i)
        ruvo::io::writeInt32(stream, event.getArgument(i));
}

std::shared_ptr<ManagedEvent> LayerMouseEventSource::readEvent(ruvo::io::InputStream& stream)
{
    auto event = std::make_shared<LayerMouseEvent>();
    event->layerId = ruvo::io::readInt32(stream);
    event->kind = ruvo::io::readInt32(stream);
    event->x = ruvo::io::readInt32(stream);
    event->y = ruvo::io::readInt32(stream);
    event->wheel = ruvo::io::readInt32(stream);
    event->keyState = ruvo::io::readInt32(stream);
    return event;
}

void LayerMouseEventSource::writeHandler(ruvo::io::OutputStream& stream, const ManagedEventHandler& handler)
{
    // The cast takes the handler to be a LayerMouseEventHandler, the kind this source creates.
    auto& mouse = static_cast<const LayerMouseEventHandler&>(handler);
    // The code position is written through the scenario reader so that readCodePosition can
    // resolve it on load.
    writeCodePosition(stream, m_reader, mouse.getCodePosition());
    ruvo::io::writeInt32(stream, mouse.remainingCount());
    ruvo::io::writeInt32(stream, mouse.layerId());
    ruvo::io::writeInt32(stream, mouse.kind());
}

std::shared_ptr<ManagedEventHandler> LayerMouseEventSource::readHandler(ruvo::io::InputStream& stream)
{
    const int32_t code = readCodePosition(stream, m_reader);
    const int32_t count = ruvo::io::readInt32(stream);
    const int32_t layerId = ruvo::io::readInt32(stream);
    const int32_t kind = ruvo::io::readInt32(stream);
    // Loading goes through createHandler, so the handler subscribes again; null when the layer no
    // longer takes input or the kind has no routed list.
    return createHandler(code, count, layerId, kind);
}

// --- the key source ---

LayerKeyEventSource::LayerKeyEventSource(EventManager& events, LayerManager& layers, VyrReader& reader)
    : m_events(events)
    , m_layers(layers)
    , m_reader(reader)
{
    m_layers.addDeleteListener(this);
}

LayerKeyEventSource::~LayerKeyEventSource()
{
    m_layers.removeDeleteListener(this);
    // Every subscription entry clears its handler's source pointer and leaves the component of its
    // layer.
    for (auto& [layerId, handler] : m_subscriptions) {
        handler->m_source = nullptr;
        detachListener(layerId);
    }
}

std::shared_ptr<LayerKeyEventHandlerRaw> LayerKeyEventSource::createHandler(int32_t code, int32_t count,
    int32_t layerId, int32_t keyCode, int32_t kind)
{
    auto handler = std::make_shared<LayerKeyEventHandlerRaw>(code, count, layerId, keyCode, kind, this);
    if (!subscribe(*handler)) {
        handler->m_source = nullptr;
        return nullptr;
    }
    return handler;
}

std::shared_ptr<LayerKeyEventHandlerCmd> LayerKeyEventSource::createCommandHandler(int32_t code, int32_t count,
    int32_t layerId, const std::u16string& name)
{
    // A command handler keeps the layer itself, weakly, for accepts; a missing layer gives null.
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(layerId);
    if (!layer)
        return nullptr;
    auto handler = std::make_shared<LayerKeyEventHandlerCmd>(code, count, layerId, name, layer, this);
    if (!subscribe(*handler)) {
        handler->m_source = nullptr;
        return nullptr;
    }
    return handler;
}

bool LayerKeyEventSource::subscribe(LayerKeyEventHandlerBase& handler)
{
    // One key listener serves all key handlers of a layer, raw and command alike; only the first
    // handler on a layer attaches it.
    if (m_subscriptions.count(handler.layerId()) == 0 && !attachListener(handler.layerId()))
        return false;
    m_subscriptions.emplace(handler.layerId(), &handler);
    return true;
}

void LayerKeyEventSource::unsubscribe(LayerKeyEventHandlerBase& handler)
{
    auto range = m_subscriptions.equal_range(handler.layerId());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == &handler) {
            // The entry is erased and the loop left at once, since the erased iterator cannot be
            // advanced; the listener leaves the component when the layer's last handler goes.
            m_subscriptions.erase(it);
            if (m_subscriptions.count(handler.layerId()) == 0)
                detachListener(handler.layerId());
            return;
        }
    }
}

bool LayerKeyEventSource::attachListener(int32_t layerId)
{
    InputableComponent* component = findInputableLayerComponent(m_layers, layerId);
    if (!component)
        return false;
    component->addKeyListener(this);
    return true;
}

void LayerKeyEventSource::detachListener(int32_t layerId)
{
    if (InputableComponent* component = findInputableLayerComponent(m_layers, layerId))
        component->removeKeyListener(this);
}

void LayerKeyEventSource::layerDeleted(int32_t id, ManagedLayer&)
{
    std::vector<LayerKeyEventHandlerBase*> handlers;
    auto range = m_subscriptions.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        handlers.push_back(it->second);
    for (LayerKeyEventHandlerBase* handler : handlers)
        m_events.removeHandlerObject(handler);
}

bool LayerKeyEventSource::handleKey(const ruvo::imagecompo::KeyEvent& event)
{
    // True only for pressed and released key records.
    return event.kind == ruvo::imagecompo::KeyEvent::Pressed || event.kind == ruvo::imagecompo::KeyEvent::Released;
}

void LayerKeyEventSource::onKey(int32_t kind, const ruvo::imagecompo::KeyEvent& event)
{
    // The target component is mapped back to its layer; keys on components that belong to no layer
    // are ignored.
    LayerManager::FoundId found = m_layers.findLayerIdByComponent(event.target);
    if (!found.found)
        return;
    auto key = std::make_shared<LayerKeyEvent>();
    key->layerId = found.id;
    key->keyCode = event.keyCode;
    key->kind = kind;
    key->repeat = event.repeat;
    key->modifiers = event.modifiers;
    m_events.postEvent(std::move(key));
}

void LayerKeyEventSource::writeEvent(ruvo::io::OutputStream& stream, const ManagedEvent& event)
{
    auto& key = static_cast<const LayerKeyEvent&>(event);
    ruvo::io::writeInt32(stream, key.layerId);
    ruvo::io::writeInt32(stream, key.keyCode);
    ruvo::io::writeInt32(stream, key.kind);
    // Repeat is written as an unsigned 1 or 0, and readEvent takes any nonzero value as true.
    ruvo::io::writeUInt32(stream, key.repeat ? 1 : 0);
    ruvo::io::writeInt32(stream, key.modifiers);
}

std::shared_ptr<ManagedEvent> LayerKeyEventSource::readEvent(ruvo::io::InputStream& stream)
{
    auto key = std::make_shared<LayerKeyEvent>();
    key->layerId = ruvo::io::readInt32(stream);
    key->keyCode = ruvo::io::readInt32(stream);
    key->kind = ruvo::io::readInt32(stream);
    key->repeat = ruvo::io::readUInt32(stream) != 0;
    key->modifiers = ruvo::io::readInt32(stream);
    return key;
}

void LayerKeyEventSource::writeHandler(ruvo::io::OutputStream& stream, const ManagedEventHandler& handler)
{
    // A tag tells the two handler kinds apart: anything that is not a raw handler is written as a
    // command handler.
    if (auto* raw = dynamic_cast<const LayerKeyEventHandlerRaw*>(&handler)) {
        ruvo::io::writeString(stream, "Raw");
        writeCodePosition(stream, m_reader, raw->getCodePosition());
        ruvo::io::writeInt32(stream, raw->remainingCount());
        ruvo::io::writeInt32(stream, raw->layerId());
        ruvo::io::writeInt32(stream, raw->keyCode());
        ruvo::io::writeInt32(stream, raw->kind());
        return;
    }
    auto& command = static_cast<const LayerKeyEventHandlerCmd&>(handler);
    ruvo::io::writeString(stream, "Cmd");
    writeCodePosition(stream, m_reader, command.getCodePosition());
    ruvo::io::writeInt32(stream, command.remainingCount());
    ruvo::io::writeInt32(stream, command.layerId());
    ruvo::io::writeWString(stream, command.name());
}

std::shared_ptr<ManagedEventHandler> LayerKeyEventSource::readHandler(ruvo::io::InputStream& stream)
{
    const std::string tag = ruvo::io::readString(stream, kMaxKeyHandlerTag);
    // The tag is checked before anything else is read; an unknown tag throws a format exception.
    if (tag != "Raw" && tag != "Cmd")
        ruvo::io::throwIOFormatException("unknown layer key handler");
    const int32_t code = readCodePosition(stream, m_reader);
    const int32_t count = ruvo::io::readInt32(stream);
    const int32_t layerId = ruvo::io::readInt32(stream);
    // The fields after the layer id depend on the tag: raw handlers carry a key code and a kind,
    // command handlers a name.
    if (tag == "Raw") {
        const int32_t keyCode = ruvo::io::readInt32(stream);
        const int32_t kind = ruvo::io::readInt32(stream);
        return createHandler(code, count, layerId, keyCode, kind);
    }
    const std::u16string name = ruvo::io::readWString(stream, kMaxKeyCommandName);
    // Null when the layer no longer exists or takes no input.
    return createCommandHandler(code, count, layerId, name);
}

// --- the executor ---

const CodeCmdTableRow<LayerEventCmdExecutor>* LayerEventCmdExecutor::commandTable()
{
    // Each row maps a command code to its member function; the row with a null member ends the
    // table.
    static const CodeCmdTableRow<LayerEventCmdExecutor> rows[] = {
        { 0x1c0, 0, &LayerEventCmdExecutor::addMouseHandler },
        { 0x1c1, 0, &LayerEventCmdExecutor::addKeyHandler },
        { 0x1c2, 0, &LayerEventCmdExecutor::addCommandKeyHandler },
        { 0, 0, nullptr },
    };
    return rows;
}

namespace {

// The operands the three commands share: tag 0 key, tag 1 code address, tag 2 count, tag 3 layer.
struct HandlerOperands {
    bool hasKey { false };
    int32_t key { 0 };
    std::optional<uint32_t> code;
    int32_t count { 0 };
    bool hasLayer { false };
    // Stays -1 when tag 3 is absent; only the mouse command refuses that case.
    int32_t layerId { -1 };

    // An explicit key operand wins; otherwise the event manager hands out a fresh key.
    int32_t takeKey(EventManager& events) const { return hasKey ? key : events.takeHandlerKey(); }
    // Only called after the code operand has been checked to be present.
    int32_t codeAddress() const { return static_cast<int32_t>(*code); }
};

}

void LayerEventCmdExecutor::addMouseHandler()
{
    HandlerOperands o;
    bool hasKind = false;
    int32_t kind = 0;
    readOperandBlock(*reader(), {
        { 0, o.key, o.hasKey },
        Operand::codeAddress(1, o.code),
        { 2, o.count },
        { 3, o.layerId, o.hasLayer },
        { 4, kind, hasKind },
    });
    // The key is taken before the operands are checked, so a fresh key is used up even when the
    // command then adds no handler.
    const int32_t key = o.takeKey(m_events);
    if (!o.code || !o.hasLayer || !hasKind)
        return;
    // createHandler returns null when subscribing failed; nothing is added then.
    if (auto handler = m_mouse.createHandler(o.codeAddress(), o.count, o.layerId, kind))
        m_events.addHandler(key, std::move(handler));
}

void LayerEventCmdExecutor::addKeyHandler()
{
    HandlerOperands o;
    bool hasKeyCode = false;
    int32_t keyCode = 0;
    int32_t kind = 0;
    readOperandBlock(*reader(), {
        { 0, o.key, o.hasKey },
        Operand::codeAddress(1, o.code),
        { 2, o.count },
        { 3, o.layerId, o.hasLayer },
        { 4, keyCode, hasKeyCode },
        { 5, kind },
    });
    const int32_t key = o.takeKey(m_events);
    // A key code is required; the kind defaults to 0, a press, when tag 5 is absent.
    if (!o.code || !hasKeyCode)
        return;
    if (auto handler = m_keys.createHandler(o.codeAddress(), o.count, o.layerId, keyCode, kind))
        m_events.addHandler(key, std::move(handler));
}

void LayerEventCmdExecutor::addCommandKeyHandler()
{
    HandlerOperands o;
    std::u16string name;
    readOperandBlock(*reader(), {
        { 0, o.key, o.hasKey },
        Operand::codeAddress(1, o.code),
        { 2, o.count },
        { 3, o.layerId, o.hasLayer },
        { 4, name },
    });
    const int32_t key = o.takeKey(m_events);
    // An empty command name is refused before any handler is made.
    if (!o.code || name.empty())
        return;
    if (auto handler = m_keys.createCommandHandler(o.codeAddress(), o.count, o.layerId, name))
        m_events.addHandler(key, std::move(handler));
}

// --- natives ---

void initLayerEventFunctions(NativeFunctionManager& natives, EventManager& events, LayerMouseEventSource& mouse,
    LayerKeyEventSource& keys, VyrReader& reader)
{
    // The natives capture raw pointers, so these objects must outlive the registered functions.
    EventManager* m = &events;
    LayerMouseEventSource* ms = &mouse;
    LayerKeyEventSource* ks = &keys;
    VyrReader* r = &reader;
    // key, code address, layer id, mouse kind, count
    natives.registerFunction(nativeIdFromHex("735e5d3b3f04424792e85e656af24670"), [m, ms](ketvm::ExecutionContext& c) {
        // Five arguments plus an int result in the cell below the first one.
        InputNativeArguments args(c, 5, true);
        int32_t key = args.int32At(0);
        const uint32_t code = args.codeAddressAt(1);
        const int32_t layerId = args.int32At(2);
        const int32_t kind = args.int32At(3);
        const int32_t count = args.int32At(4);
        // A negative key asks for a fresh one; the result is the key used, whether or not a
        // handler was created.
        if (key < 0)
            key = m->takeHandlerKey();
        if (auto handler = ms->createHandler(int32_t(code), count, layerId, kind))
            m->addHandler(key, std::move(handler));
        // The key is returned even when createHandler failed, so the script cannot tell failure
        // from this value.
        args.setResult(key);
    });
    // key, code address, layer id, key code, kind, count
    natives.registerFunction(nativeIdFromHex("66e58edb0bca5a46818d802560febe3b"), [m, ks](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 6, true);
        int32_t key = args.int32At(0);
        const uint32_t code = args.codeAddressAt(1);
        const int32_t layerId = args.int32At(2);
        const int32_t keyCode = args.int32At(3);
        const int32_t kind = args.int32At(4);
        const int32_t count = args.int32At(5);
        if (key < 0)
            key = m->takeHandlerKey();
        if (auto handler = ks->createHandler(int32_t(code), count, layerId, keyCode, kind))
            m->addHandler(key, std::move(handler));
        args.setResult(key);
    });
    // key, code address, layer id, key command name, count
    natives.registerFunction(nativeIdFromHex("14e0e88c3251cf44bc2e5c8ca5f7dc3e"), [m, ks, r](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 5, true);
        int32_t key = args.int32At(0);
        const uint32_t code = args.codeAddressAt(1);
        const int32_t layerId = args.int32At(2);
        ketvm::Object* name = args.objectAt(3);
        const int32_t count = args.int32At(4);
        if (key < 0)
            key = m->takeHandlerKey();
        // The string object is converted with the scenario's code page before the command name is
        // matched.
        const std::u16string text = stringObjectToWString(name, r->vmStringCodePage());
        if (auto handler = ks->createCommandHandler(int32_t(code), count, layerId, text))
            m->addHandler(key, std::move(handler));
        args.setResult(key);
    });
}

}
