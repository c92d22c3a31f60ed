/*
 * Keeps script event handlers under integer keys and saves and restores them with the game. Each
 * handler ties a script data object to one input source: a layer's mouse routing lists, a layer's
 * key listener (by key code or by named key command), or a timer. When the source fires, the
 * handler asks its type to call a fixed exported script function, with the data object first and
 * the event's numbers after it. A failed call detaches the handler from its source. Each handler
 * type writes and reads its own record, and the manager frames those records by key and type name.
 */
#include "input/events/FunctionalEventHandlers.h"

#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "core/TextEncoding.h"
#include "core/WideFormat.h"
#include "input/events/InputNatives.h"
#include "input/events/LayerEventSources.h"
#include "input/events/LayerMouseKinds.h"
#include "layers/LayerManager.h"
#include "layers/LayerNatives.h"
#include "scenario/CodeExecution.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "ui/ComponentHandle.h"
#include "ui/KeyCommandMap.h"
#include "ui/ScreenInputComponent.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace tyr {

using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::InputableComponent;
using ruvo::imagecompo::RoutedEventArgs;

namespace {

// Opens the saved block; load gives up when the first four bytes read differ from these.
constexpr char kTag[4] = { 'F', 'E', 'H', 'M' };
// Length limit passed to readWString when a command-key name is read back.
constexpr uint32_t kMaxKeyCommandName = 0x100000;

// Null for a missing layer, a layer without a component, or a component that takes no input; the
// create and dispatch functions treat all three the same way.
InputableComponent* inputableOf(const std::shared_ptr<ManagedLayer>& layer)
{
    ruvo::imagecompo::Component* component = layer ? layer->getComponent() : nullptr;
    return component ? component->asInputable() : nullptr;
}

// The handler's own layer is still the one registered under its id.
bool layerStillExists(const LayerManager& layers, int32_t layerId, const std::shared_ptr<ManagedLayer>& layer)
{
    // Compares by pointer, so a layer deleted and re-created under the same id counts as gone.
    return layer && layers.findLayer(layerId) == layer;
}

// The exists flag and the data reference that begin every handler record.
void writeCommon(ruvo::io::OutputStream& stream, VariableManager& variables, bool exists, const VariableRef& data)
{
    // Each readHandler reads the flag and then the reference, in this order, before its own
    // fields.
    stream.writeByte(exists ? 1 : 0);
    variables.writeReference(stream, data);
}

}

// Rounds up to whole milliseconds: 1,500,000 ns gives (1,500,000 + 999,999) / 1,000,000 = 2,
// exactly 1,000,000 gives 1, and 0 gives 0.
int32_t latenessToScriptMs(int64_t latenessNs)
{
    const uint64_t ns = static_cast<uint64_t>(latenessNs);
    return static_cast<int32_t>((ns + 999999u) / 1000000u);
}

// --- manager ---

FunctionalEventHandlerManager::FunctionalEventHandlerManager() = default;

// The local map is destroyed when this body ends, so the handlers are released while the rest of
// the manager is still in place.
FunctionalEventHandlerManager::~FunctionalEventHandlerManager()
{
    // The handlers go before the types they point back to.
    std::map<int32_t, std::shared_ptr<FunctionalEventHandler>> handlers = std::move(m_handlers);
    // A moved-from map has no guaranteed contents, so it is cleared explicitly; anything a
    // handler's destructor reaches then sees an empty map.
    m_handlers.clear();
}

// Null is ignored. A name already present is overwritten, because operator[] assigns, so the last
// type registered under a name wins.
void FunctionalEventHandlerManager::registerType(std::shared_ptr<FunctionalEventHandlerType> type)
{
    if (type)
        m_types[type->getTypeName()] = std::move(type);
}

FunctionalEventHandlerType* FunctionalEventHandlerManager::findType(const std::string& name) const
{
    auto it = m_types.find(name);
    return it == m_types.end() ? nullptr : it->second.get();
}

// A duplicate key leaves the existing handler in place and drops the new one when the caller
// discards it.
bool FunctionalEventHandlerManager::addHandler(int32_t key, std::shared_ptr<FunctionalEventHandler> handler)
{
    if (!handler || m_handlers.count(key))
        return false;
    m_handlers.emplace(key, std::move(handler));
    return true;
}

void FunctionalEventHandlerManager::removeHandler(int32_t key)
{
    // An unknown key does nothing.
    auto it = m_handlers.find(key);
    if (it == m_handlers.end())
        return;
    // Released after the map is consistent: the handler may be the one running right now.
    std::shared_ptr<FunctionalEventHandler> gone = std::move(it->second);
    m_handlers.erase(it);
}

// Both ends are included: first 5 and last 7 removes keys 5, 6 and 7. The map is ordered, so the
// loop starts at the first key not below first and stops at the first key above last.
void FunctionalEventHandlerManager::removeHandlerRange(int32_t first, int32_t last)
{
    if (last < first)
        return;
    // The removed handlers stay alive in this vector until the function returns, after the map is
    // consistent again.
    std::vector<std::shared_ptr<FunctionalEventHandler>> gone;
    auto it = m_handlers.lower_bound(first);
    while (it != m_handlers.end() && it->first <= last) {
        gone.push_back(std::move(it->second));
        it = m_handlers.erase(it);
    }
}

void FunctionalEventHandlerManager::removeAllHandlers()
{
    // Swaps the whole map out, so handler destructors run only when the local map goes out of
    // scope.
    std::map<int32_t, std::shared_ptr<FunctionalEventHandler>> gone = std::move(m_handlers);
    m_handlers.clear();
}

std::shared_ptr<FunctionalEventHandler> FunctionalEventHandlerManager::findHandler(int32_t key) const
{
    auto it = m_handlers.find(key);
    return it == m_handlers.end() ? nullptr : it->second;
}

bool FunctionalEventHandlerManager::reset()
{
    // Always reports success; nothing in removal can fail.
    removeAllHandlers();
    return true;
}

// Layout: the tag, a 32-bit count, then for each handler in key order its key, its type name and
// the type's own record.
void FunctionalEventHandlerManager::save(ruvo::io::OutputStream& stream)
{
    stream.write(kTag, sizeof kTag);
    ruvo::io::writeSize32(stream, m_handlers.size());
    for (const auto& [key, handler] : m_handlers) {
        ruvo::io::writeInt32(stream, key);
        // Looks up the type by the handler's own name, so the record is written by the same type
        // that read it back.
        FunctionalEventHandlerType* type = findType(handler->getTypeName());
        // Every type is registered at start-up; a missing one would make the save unloadable.
        assert(type && "saving a functional handler whose type is not registered");
        // Without a type an empty name is written and no record follows, and load then fails at
        // this entry.
        ruvo::io::writeString(stream, type ? type->getTypeName() : std::string());
        if (type)
            type->writeHandler(stream, *handler);
    }
}

// Does not clear handlers already present; call reset first for a clean load.
bool FunctionalEventHandlerManager::load(ruvo::io::InputStream& stream)
{
    char tag[sizeof kTag];
    ruvo::io::readFully(stream, tag, sizeof tag);
    if (std::memcmp(tag, kTag, sizeof kTag) != 0)
        return false;
    // Handlers are added one at a time. A failure partway returns false and leaves the entries
    // read so far in the manager.
    const uint32_t count = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t key = ruvo::io::readInt32(stream);
        FunctionalEventHandlerType* type = findType(ruvo::io::readString(stream, kMaxTypeNameLength));
        // An unknown type name ends the load, because the length of its record cannot be known.
        if (!type)
            return false;
        std::shared_ptr<FunctionalEventHandler> handler = type->readHandler(stream);
        // readHandler gives null when a handler marked as existing can no longer be attached, for
        // example when its layer no longer takes input.
        if (!handler)
            return false;
        // A key that is already present keeps its handler, and the handler just read is dropped.
        addHandler(key, std::move(handler));
    }
    return true;
}

// --- type base ---

VariableRef FunctionalEventHandlerTypeBase::referenceTo(ketvm::Object* object) const
{
    // Registers a new variable-manager reference to the object; handlers keep this reference as
    // their data.
    return m_variables.registerReference(ketvm::Reference::toObject(ketvm::ObjectRef(object)));
}

// Returns false only for a Failed call; each caller then detaches the handler from its source.
bool FunctionalEventHandlerTypeBase::callScript(FunctionalEventHandler& handler, const char* function,
    const std::vector<int32_t>& arguments)
{
    // The data object stays counted for the run, whatever the script does to the handler.
    ketvm::ObjectRef data = handler.data().reference().object();
    // The arguments go in this order: the data object, then each int in the order of the vector.
    const ExportedCall call = runExportedFunction(m_reader, &m_variables, &m_natives, function,
        [&](CodeExecution& execution) {
            execution.pushObject(data.get());
            for (int32_t argument : arguments)
                execution.pushInt(argument);
        });
    // Any outcome other than Failed counts as handled.
    if (call.outcome != ExportedCall::Failed)
        return true;
    // Ended before it is told: a box may run the loop, which must not call the handler again.
    const bool first = handler.m_failures++ == 0;
    // The text is translated and names the script function and the code byte where the call
    // failed.
    std::u16string reason = ruvo::util::formatString(u"%s (%hs, code byte %u)",
        ruvo::core::translate(call.reason.c_str()), function, call.function);
    // Three ways to report: a failure already told is only logged with the reader position; a
    // handler's first failure goes to reportHandledError as UTF-8; later failures of the same
    // handler are only logged as warnings.
    if (call.toldAlready) {
        logCommandFailure(call.reason.c_str(), &m_reader, call.function, ruvo::core::LogLevelWarning);
    } else if (first) {
        ruvo::core::MainLoop::reportHandledError(ruvo::util::encodeString(reason, ruvo::util::CodePageUtf8).c_str());
    } else {
        ruvo::core::log(ruvo::core::LogLevelWarning, u"%s: %s",
            ruvo::core::translate("The script of an event handler failed again"), reason);
    }
    return false;
}

// --- mouse ---

LayerMouseFunctionalEventHandler::LayerMouseFunctionalEventHandler(VariableRef data, int32_t layerId, int32_t kind,
    std::weak_ptr<ManagedLayer> layer, std::weak_ptr<LayerMouseFunctionalEventHandlerType> type)
    : FunctionalEventHandler(std::move(data))
    , m_layerId(layerId)
    , m_kind(kind)
    , m_layer(std::move(layer))
    , m_type(std::move(type))
{
}

LayerMouseFunctionalEventHandler::~LayerMouseFunctionalEventHandler()
{
    detach();
}

// Safe to call twice. The flag is cleared first, so the destructor after an explicit detach does
// nothing.
void LayerMouseFunctionalEventHandler::detach()
{
    InputableComponent::RoutedList list;
    // A kind with no routing list returns early, but the flag has already been cleared.
    if (!std::exchange(m_attached, false) || !routedListForLayerMouseKind(m_kind, list))
        return;
    if (InputableComponent* component = inputableOf(m_layer.lock()))
        component->removeRoutedListener(list, this);
}

// Fails without a component or for a kind that has no routing list, and then leaves m_attached
// false.
bool LayerMouseFunctionalEventHandler::attach()
{
    InputableComponent::RoutedList list;
    InputableComponent* component = inputableOf(m_layer.lock());
    if (!component || !routedListForLayerMouseKind(m_kind, list))
        return false;
    component->addRoutedListener(list, this);
    m_attached = true;
    return true;
}

// One listener receives all the mouse callbacks below; each passes its own kind, and only calls of
// the handler's kind get through.
void LayerMouseFunctionalEventHandler::onRouted(int32_t kind, RoutedEventArgs& args)
{
    // An ended handler may still get the deliveries queued before it ended: they pass it by.
    if (kind != m_kind || ended())
        return;
    // The script may remove this handler or delete its layer during the call.
    std::shared_ptr<FunctionalEventHandler> self = shared_from_this();
    // A type that is gone makes the event pass without marking it handled.
    std::shared_ptr<LayerMouseFunctionalEventHandlerType> type = m_type.lock();
    if (!type)
        return;
    // A failed script call stops further deliveries from this layer.
    if (!type->dispatch(*this, args))
        detach();
    // The event is marked handled even when the call failed and the handler was just detached.
    args.handled = true;
}

void LayerMouseFunctionalEventHandler::mouseEntered(RoutedEventArgs& a) { onRouted(LayerMouseEntered, a); }
void LayerMouseFunctionalEventHandler::mouseExited(RoutedEventArgs& a) { onRouted(LayerMouseLeft, a); }
void LayerMouseFunctionalEventHandler::leftPressed(RoutedEventArgs& a) { onRouted(LayerMouseLeftPress, a); }
void LayerMouseFunctionalEventHandler::leftReleased(RoutedEventArgs& a) { onRouted(LayerMouseLeftRelease, a); }
void LayerMouseFunctionalEventHandler::rightPressed(RoutedEventArgs& a) { onRouted(LayerMouseRightPress, a); }
void LayerMouseFunctionalEventHandler::rightReleased(RoutedEventArgs& a) { onRouted(LayerMouseRightRelease, a); }
void LayerMouseFunctionalEventHandler::middlePressed(RoutedEventArgs& a) { onRouted(LayerMouseMiddlePress, a); }
void LayerMouseFunctionalEventHandler::middleReleased(RoutedEventArgs& a) { onRouted(LayerMouseMiddleRelease, a); }
void LayerMouseFunctionalEventHandler::mouseMoved(RoutedEventArgs& a) { onRouted(LayerMouseMove, a); }
void LayerMouseFunctionalEventHandler::wheelMoved(RoutedEventArgs& a) { onRouted(LayerMouseWheel, a); }

// Null for a missing or non-input layer, for a kind outside the layer mouse kinds, or when
// attaching fails; no handler is left half-attached.
std::shared_ptr<LayerMouseFunctionalEventHandler> LayerMouseFunctionalEventHandlerType::createHandler(VariableRef data,
    int32_t layerId, int32_t kind)
{
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(layerId);
    if (!inputableOf(layer) || !isLayerMouseKind(kind))
        return nullptr;
    auto handler = std::make_shared<LayerMouseFunctionalEventHandler>(std::move(data), layerId, kind, layer,
        weakSelf<LayerMouseFunctionalEventHandlerType>());
    if (!handler->attach())
        return nullptr;
    return handler;
}

// Holds no layer, so it never attaches and never receives events. Load uses it to keep the key and
// data of a handler whose layer was gone when saving.
std::shared_ptr<LayerMouseFunctionalEventHandler> LayerMouseFunctionalEventHandlerType::createDetachedHandler(
    VariableRef data, int32_t layerId, int32_t kind)
{
    return std::make_shared<LayerMouseFunctionalEventHandler>(std::move(data), layerId, kind,
        std::weak_ptr<ManagedLayer>(), weakSelf<LayerMouseFunctionalEventHandlerType>());
}

std::shared_ptr<LayerMouseFunctionalEventHandler> LayerMouseFunctionalEventHandlerType::createHandlerForObject(
    ketvm::Object* data, int32_t layerId, int32_t kind)
{
    return createHandler(referenceTo(data), layerId, kind);
}

// Returns true when the layer has lost its component, so the handler stays attached and only this
// event is skipped.
bool LayerMouseFunctionalEventHandlerType::dispatch(LayerMouseFunctionalEventHandler& handler,
    const RoutedEventArgs& args)
{
    std::shared_ptr<ManagedLayer> layer = handler.layer();
    ComponentPtr<InputableComponent> component(inputableOf(layer));
    if (!component)
        return true;
    ComponentPtr<InputableComponent> source(args.event.source);
    int32_t x = args.event.x;
    int32_t y = args.event.y;
    // The event's position is in its source component's coordinates and is converted into this
    // layer's; without a source it is passed on unchanged.
    if (source)
        component->convertPointFrom(source.get(), x, y);
    // Only wheel handlers pass a wheel amount; every other kind passes 0.
    const int32_t wheel = handler.kind() == LayerMouseWheel ? args.event.wheelDelta : 0;
    return callScript(handler, "__std_dispatch_mouse_event",
        { handler.layerId(), handler.kind(), x, y, wheel, args.event.buttons });
}

void LayerMouseFunctionalEventHandlerType::writeHandler(ruvo::io::OutputStream& stream,
    const FunctionalEventHandler& handler)
{
    auto& mouse = static_cast<const LayerMouseFunctionalEventHandler&>(handler);
    // The flag records whether this handler's own layer is still registered under its id, which
    // decides which create function load uses.
    writeCommon(stream, m_variables, layerStillExists(m_layers, mouse.layerId(), mouse.layer()), mouse.data());
    ruvo::io::writeInt32(stream, mouse.layerId());
    ruvo::io::writeInt32(stream, mouse.kind());
}

// Reads the fields in the order writeHandler wrote them.
std::shared_ptr<FunctionalEventHandler> LayerMouseFunctionalEventHandlerType::readHandler(ruvo::io::InputStream& stream)
{
    const bool exists = ruvo::io::readBool(stream);
    VariableRef data = m_variables.readReference(stream);
    const int32_t layerId = ruvo::io::readInt32(stream);
    const int32_t kind = ruvo::io::readInt32(stream);
    // Attaches again to the layer found under the id at load time.
    if (exists)
        return createHandler(std::move(data), layerId, kind);
    return createDetachedHandler(std::move(data), layerId, kind);
}

// --- keys ---

LayerKeyFunctionalEventHandlerBase::LayerKeyFunctionalEventHandlerBase(VariableRef data, int32_t layerId,
    std::weak_ptr<ManagedLayer> layer, std::weak_ptr<LayerKeyFunctionalEventHandlerTypeBase> type)
    : FunctionalEventHandler(std::move(data))
    , m_layerId(layerId)
    , m_layer(std::move(layer))
    , m_type(std::move(type))
{
}

LayerKeyFunctionalEventHandlerBase::~LayerKeyFunctionalEventHandlerBase()
{
    detach();
}

// The flag makes a second detach do nothing.
void LayerKeyFunctionalEventHandlerBase::detach()
{
    if (!std::exchange(m_attached, false))
        return;
    if (InputableComponent* component = inputableOf(m_layer.lock()))
        component->removeKeyListener(this);
}

bool LayerKeyFunctionalEventHandlerBase::attach()
{
    InputableComponent* component = inputableOf(m_layer.lock());
    if (!component)
        return false;
    component->addKeyListener(this);
    m_attached = true;
    return true;
}

// Claims only presses and releases; the event is otherwise left for other listeners.
bool LayerKeyFunctionalEventHandlerBase::handleKey(const ruvo::imagecompo::KeyEvent& event)
{
    // An ended handler leaves the key to whoever else takes it.
    if (ended())
        return false;
    return event.kind == ruvo::imagecompo::KeyEvent::Pressed || event.kind == ruvo::imagecompo::KeyEvent::Released;
}

// The shared pointer keeps the handler alive if the script removes it during the call.
void LayerKeyFunctionalEventHandlerBase::dispatch(const ruvo::imagecompo::KeyEvent& event)
{
    if (ended())
        return;
    std::shared_ptr<FunctionalEventHandler> self = shared_from_this();
    std::shared_ptr<LayerKeyFunctionalEventHandlerTypeBase> type = m_type.lock();
    if (type && !type->dispatch(*this, event))
        detach();
}

void LayerKeyFunctionalEventHandler::onKey(int32_t kind, const ruvo::imagecompo::KeyEvent& event)
{
    // A key code of -1 matches every key; otherwise the code must equal the event's. The kind must
    // match in both cases.
    if (kind == m_kind && (m_keyCode == -1 || event.keyCode == m_keyCode))
        dispatch(event);
}

void LayerCmdKeyFunctionalEventHandler::onKey(int32_t, const ruvo::imagecompo::KeyEvent& event)
{
    // The kind is ignored here. The name is matched against the key command map current at the
    // time of the event, so changes to that map take effect without rebuilding the handler.
    if (ruvo::qiv::KeyCommandMap::getCurrent().matches(m_name, event))
        dispatch(event);
}

// As with the mouse, a missing component returns true and keeps the handler attached.
bool LayerKeyFunctionalEventHandlerTypeBase::dispatch(LayerKeyFunctionalEventHandlerBase& handler,
    const ruvo::imagecompo::KeyEvent& event)
{
    std::shared_ptr<ManagedLayer> layer = handler.layer();
    ComponentPtr<InputableComponent> component(inputableOf(layer));
    if (!component)
        return true;
    // Release and repeat reach the script as 0 or 1.
    const int32_t released = event.kind == ruvo::imagecompo::KeyEvent::Released ? 1 : 0;
    return callScript(handler, "__std_dispatch_key_event",
        { handler.layerId(), event.keyCode, released, event.repeat ? 1 : 0, event.modifiers });
}

// The key code and kind are not checked here; a kind that never arrives simply never dispatches.
std::shared_ptr<LayerKeyFunctionalEventHandler> LayerKeyFunctionalEventHandlerType::createHandler(VariableRef data,
    int32_t layerId, int32_t keyCode, int32_t kind)
{
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(layerId);
    if (!inputableOf(layer))
        return nullptr;
    auto handler = std::make_shared<LayerKeyFunctionalEventHandler>(std::move(data), layerId, keyCode, kind, layer,
        weakSelf<LayerKeyFunctionalEventHandlerTypeBase>());
    if (!handler->attach())
        return nullptr;
    return handler;
}

std::shared_ptr<LayerKeyFunctionalEventHandler> LayerKeyFunctionalEventHandlerType::createDetachedHandler(
    VariableRef data, int32_t layerId, int32_t keyCode, int32_t kind)
{
    return std::make_shared<LayerKeyFunctionalEventHandler>(std::move(data), layerId, keyCode, kind,
        std::weak_ptr<ManagedLayer>(), weakSelf<LayerKeyFunctionalEventHandlerTypeBase>());
}

std::shared_ptr<LayerKeyFunctionalEventHandler> LayerKeyFunctionalEventHandlerType::createHandlerForObject(
    ketvm::Object* data, int32_t layerId, int32_t keyCode, int32_t kind)
{
    return createHandler(referenceTo(data), layerId, keyCode, kind);
}

void LayerKeyFunctionalEventHandlerType::writeHandler(ruvo::io::OutputStream& stream, const FunctionalEventHandler& handler)
{
    auto& key = static_cast<const LayerKeyFunctionalEventHandler&>(handler);
    // Same layout as the mouse record, with the key code taking the place of the mouse kind.
    writeCommon(stream, m_variables, layerStillExists(m_layers, key.layerId(), key.layer()), key.data());
    ruvo::io::writeInt32(stream, key.layerId());
    ruvo::io::writeInt32(stream, key.keyCode());
    ruvo::io::writeInt32(stream, key.kind());
}

std::shared_ptr<FunctionalEventHandler> LayerKeyFunctionalEventHandlerType::readHandler(ruvo::io::InputStream& stream)
{
    const bool exists = ruvo::io::readBool(stream);
    VariableRef data = m_variables.readReference(stream);
    const int32_t layerId = ruvo::io::readInt32(stream);
    const int32_t keyCode = ruvo::io::readInt32(stream);
    const int32_t kind = ruvo::io::readInt32(stream);
    if (exists)
        return createHandler(std::move(data), layerId, keyCode, kind);
    return createDetachedHandler(std::move(data), layerId, keyCode, kind);
}

std::shared_ptr<LayerCmdKeyFunctionalEventHandler> LayerCmdKeyFunctionalEventHandlerType::createHandler(VariableRef data,
    int32_t layerId, const std::u16string& name)
{
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(layerId);
    if (!inputableOf(layer))
        return nullptr;
    auto handler = std::make_shared<LayerCmdKeyFunctionalEventHandler>(std::move(data), layerId, name, layer,
        weakSelf<LayerKeyFunctionalEventHandlerTypeBase>());
    if (!handler->attach())
        return nullptr;
    return handler;
}

std::shared_ptr<LayerCmdKeyFunctionalEventHandler> LayerCmdKeyFunctionalEventHandlerType::createDetachedHandler(
    VariableRef data, int32_t layerId, const std::u16string& name)
{
    return std::make_shared<LayerCmdKeyFunctionalEventHandler>(std::move(data), layerId, name,
        std::weak_ptr<ManagedLayer>(), weakSelf<LayerKeyFunctionalEventHandlerTypeBase>());
}

std::shared_ptr<LayerCmdKeyFunctionalEventHandler> LayerCmdKeyFunctionalEventHandlerType::createHandlerForObject(
    ketvm::Object* data, int32_t layerId, const std::u16string& name)
{
    return createHandler(referenceTo(data), layerId, name);
}

void LayerCmdKeyFunctionalEventHandlerType::writeHandler(ruvo::io::OutputStream& stream,
    const FunctionalEventHandler& handler)
{
    auto& key = static_cast<const LayerCmdKeyFunctionalEventHandler&>(handler);
    writeCommon(stream, m_variables, layerStillExists(m_layers, key.layerId(), key.layer()), key.data());
    ruvo::io::writeInt32(stream, key.layerId());
    ruvo::io::writeWString(stream, key.name());
}

std::shared_ptr<FunctionalEventHandler> LayerCmdKeyFunctionalEventHandlerType::readHandler(ruvo::io::InputStream& stream)
{
    const bool exists = ruvo::io::readBool(stream);
    VariableRef data = m_variables.readReference(stream);
    const int32_t layerId = ruvo::io::readInt32(stream);
    // Read under the same length limit that bounds every saved command-key name.
    const std::u16string name = ruvo::io::readWString(stream, kMaxKeyCommandName);
    if (exists)
        return createHandler(std::move(data), layerId, name);
    return createDetachedHandler(std::move(data), layerId, name);
}

// --- timer ---

TimerFunctionalEventHandler::TimerFunctionalEventHandler(VariableRef data, int32_t timerId, std::weak_ptr<Timer> timer,
    std::weak_ptr<TimerFunctionalEventHandlerType> type)
    : FunctionalEventHandler(std::move(data))
    , m_timerId(timerId)
    , m_timer(std::move(timer))
    , m_type(std::move(type))
{
}

TimerFunctionalEventHandler::~TimerFunctionalEventHandler()
{
    detach();
}

// There is no attached flag here: whenever the timer is alive, removeListener is called, including
// a second time.
void TimerFunctionalEventHandler::detach()
{
    if (std::shared_ptr<Timer> timer = m_timer.lock())
        timer->removeListener(this);
}

void TimerFunctionalEventHandler::attach()
{
    if (std::shared_ptr<Timer> timer = m_timer.lock())
        timer->addListener(this);
}

// The timer id argument is not used; the handler always reports its own m_timerId.
void TimerFunctionalEventHandler::onTimer(int32_t, int64_t latenessNs)
{
    if (ended())
        return;
    std::shared_ptr<FunctionalEventHandler> self = shared_from_this();
    std::shared_ptr<TimerFunctionalEventHandlerType> type = m_type.lock();
    if (type && !type->dispatch(*this, latenessNs))
        detach();
}

// Null only when no timer has this id; attaching a timer listener cannot fail.
std::shared_ptr<TimerFunctionalEventHandler> TimerFunctionalEventHandlerType::createHandler(VariableRef data,
    int32_t timerId)
{
    std::shared_ptr<Timer> timer = m_timers.find(timerId);
    if (!timer)
        return nullptr;
    auto handler = std::make_shared<TimerFunctionalEventHandler>(std::move(data), timerId, timer,
        weakSelf<TimerFunctionalEventHandlerType>());
    handler->attach();
    return handler;
}

std::shared_ptr<TimerFunctionalEventHandler> TimerFunctionalEventHandlerType::createDetachedHandler(VariableRef data,
    int32_t timerId)
{
    return std::make_shared<TimerFunctionalEventHandler>(std::move(data), timerId, std::weak_ptr<Timer>(),
        weakSelf<TimerFunctionalEventHandlerType>());
}

std::shared_ptr<TimerFunctionalEventHandler> TimerFunctionalEventHandlerType::createHandlerForObject(
    ketvm::Object* data, int32_t timerId)
{
    return createHandler(referenceTo(data), timerId);
}

// A handler whose timer has been released returns true and makes no call.
bool TimerFunctionalEventHandlerType::dispatch(TimerFunctionalEventHandler& handler, int64_t latenessNs)
{
    std::shared_ptr<Timer> timer = handler.timer();
    if (!timer)
        return true;
    // The script receives the timer id and the lateness in milliseconds, rounded up.
    return callScript(handler, "__std_dispatch_timer_event", { handler.timerId(), latenessToScriptMs(latenessNs) });
}

void TimerFunctionalEventHandlerType::writeHandler(ruvo::io::OutputStream& stream, const FunctionalEventHandler& handler)
{
    auto& timer = static_cast<const TimerFunctionalEventHandler&>(handler);
    // The timer counts as there while the manager still has this very timer under the id.
    std::shared_ptr<Timer> live = timer.timer();
    // The flag is set only while the manager still holds this same timer under the id, so a timer
    // replaced under the id counts as gone.
    writeCommon(stream, m_variables, live && m_timers.find(timer.timerId()) == live, timer.data());
    ruvo::io::writeInt32(stream, timer.timerId());
}

std::shared_ptr<FunctionalEventHandler> TimerFunctionalEventHandlerType::readHandler(ruvo::io::InputStream& stream)
{
    const bool exists = ruvo::io::readBool(stream);
    VariableRef data = m_variables.readReference(stream);
    const int32_t timerId = ruvo::io::readInt32(stream);
    if (exists)
        return createHandler(std::move(data), timerId);
    return createDetachedHandler(std::move(data), timerId);
}

// --- natives ---

void initFunctionalEventHandlerFunctions(NativeFunctionManager& natives, FunctionalEventHandlerManager& manager)
{
    // The lambdas keep plain pointers, so the manager must stay alive for as long as these natives
    // can be called.
    FunctionalEventHandlerManager* m = &manager;
    natives.registerFunction(nativeIdFromHex("77b9d3134a739f44ae1a3c74131bd9b8"), [m](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 1, false);
        // Removes one handler by key; an unknown key is ignored.
        m->removeHandler(args.int32At(0));
    });
    natives.registerFunction(nativeIdFromHex("ab01882ab765c249babd57234dbf2f3d"), [m](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 2, false);
        const int32_t first = args.int32At(0);
        // Removes an inclusive key range; a first key above the last removes nothing.
        m->removeHandlerRange(first, args.int32At(1));
    });
    natives.registerFunction(nativeIdFromHex("0ac3e8629e14b741941cef29464047b8"), [m](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 0, false);
        m->removeAllHandlers();
    });
}

namespace {

// A layer mouse kind as a screen mouse event type, with the click count of a press.
bool screenEventForLayerKind(int32_t kind, int& type, int& clickCount)
{
    using ruvo::imagecompo::MouseEvent;
    // Reset first, so every kind except the three presses leaves a click count of 0.
    clickCount = 0;
    switch (kind) {
    case LayerMouseEntered: type = MouseEvent::Entered; return true;
    case LayerMouseLeft: type = MouseEvent::Left; return true;
    case LayerMouseLeftPress: type = MouseEvent::LeftPress; clickCount = 1; return true;
    case LayerMouseLeftRelease: type = MouseEvent::LeftRelease; return true;
    case LayerMouseRightPress: type = MouseEvent::RightPress; clickCount = 1; return true;
    case LayerMouseRightRelease: type = MouseEvent::RightRelease; return true;
    case LayerMouseMiddlePress: type = MouseEvent::MiddlePress; clickCount = 1; return true;
    case LayerMouseMiddleRelease: type = MouseEvent::MiddleRelease; return true;
    case LayerMouseMove: type = MouseEvent::Move; return true;
    case LayerMouseWheel: type = MouseEvent::Wheel; return true;
    default: return false;
    }
}

}

void initLayerMouseFunctionalEventHandlerFunctions(NativeFunctionManager& natives,
    FunctionalEventHandlerManager& manager, LayerMouseFunctionalEventHandlerType& type, LayerManager& layers,
    ruvo::imagecompo::ScreenInputComponent* screenInput)
{
    // As with the other natives, the manager, the type and the layer manager must outlive the
    // registered lambdas.
    FunctionalEventHandlerManager* m = &manager;
    LayerMouseFunctionalEventHandlerType* t = &type;
    LayerManager* l = &layers;
    // key, layer id, mouse kind, data object
    natives.registerFunction(nativeIdFromHex("e2e2a48b92e29f47bba132be67181b4a"), [m, t](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 4, false);
        const int32_t key = args.int32At(0);
        const int32_t layerId = args.int32At(1);
        const int32_t kind = args.int32At(2);
        ketvm::Object* data = args.objectAt(3);
        // When the handler cannot be made (no such layer, no input, bad kind), addHandler gets
        // null and refuses it; the script is not told.
        m->addHandler(key, t->createHandlerForObject(data, layerId, kind));
    });
    // event record: members 1 to 6 are layer id, kind, x, y, wheel amount and key-state flags
    natives.registerFunction(nativeIdFromHex("a2281bce0cf87f4194834a8628c97b1a"), [l, screenInput](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 1, false);
        ketvm::Object* record = args.objectAt(0);
        if (!record)
            return;
        const ketvm::Reference whole = ketvm::Reference::toObject(ketvm::ObjectRef(record));
        // Member 0 is not read, but the record must still have at least seven members.
        if (whole.recordMemberCount() < 7)
            return;
        int32_t values[6];
        for (uint32_t i = 0; i < 6; ++i) {
            ketvm::Reference member = whole;
            member.selectRecordMember(i + 1);
            values[i] = member.asInt32().get();
        }
        ruvo::imagecompo::MouseEvent event;
        // An unknown kind ends the call silently, as do a missing layer component and a missing
        // screen input below.
        if (!screenEventForLayerKind(values[1], event.type, event.clickCount))
            return;
        ruvo::imagecompo::Component* component = l->findLayerComponent(values[0]);
        event.target = component ? component->asInputable() : nullptr;
        if (!event.target || !screenInput)
            return;
        event.x = values[2];
        event.y = values[3];
        event.wheelDelta = values[4];
        event.buttons = values[5];
        // Dispatching may run mouse handlers, and through them script code, before this native
        // returns.
        screenInput->dispatchMouseEvent(event);
    });
}

void initLayerKeyFunctionalEventHandlerFunctions(NativeFunctionManager& natives, FunctionalEventHandlerManager& manager,
    LayerKeyFunctionalEventHandlerType& type)
{
    FunctionalEventHandlerManager* m = &manager;
    LayerKeyFunctionalEventHandlerType* t = &type;
    // key, layer id, key code (-1 any), kind, data object
    natives.registerFunction(nativeIdFromHex("5398687c71bbee45bc413742e70b5e67"), [m, t](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 5, false);
        const int32_t key = args.int32At(0);
        const int32_t layerId = args.int32At(1);
        const int32_t keyCode = args.int32At(2);
        const int32_t kind = args.int32At(3);
        ketvm::Object* data = args.objectAt(4);
        // The same silent refusal as the mouse native applies when the layer is missing or takes
        // no input.
        m->addHandler(key, t->createHandlerForObject(data, layerId, keyCode, kind));
    });
}

void initLayerCmdKeyFunctionalEventHandlerFunctions(NativeFunctionManager& natives,
    FunctionalEventHandlerManager& manager, LayerCmdKeyFunctionalEventHandlerType& type, VyrReader& reader)
{
    FunctionalEventHandlerManager* m = &manager;
    LayerCmdKeyFunctionalEventHandlerType* t = &type;
    VyrReader* r = &reader;
    // key, layer id, key command name, data object
    natives.registerFunction(nativeIdFromHex("664e5048c14a0c419a05b5a09da62a6b"), [m, t, r](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 4, false);
        const int32_t key = args.int32At(0);
        const int32_t layerId = args.int32At(1);
        ketvm::Object* name = args.objectAt(2);
        ketvm::Object* data = args.objectAt(3);
        // The script string is converted with the reader's VM string code page before it is
        // matched against command names.
        const std::u16string text = stringObjectToWString(name, r->vmStringCodePage());
        m->addHandler(key, t->createHandlerForObject(data, layerId, text));
    });
}

void initTimerFunctionalEventHandlerFunctions(NativeFunctionManager& natives, FunctionalEventHandlerManager& manager,
    TimerFunctionalEventHandlerType& type)
{
    FunctionalEventHandlerManager* m = &manager;
    TimerFunctionalEventHandlerType* t = &type;
    // key, timer id, data object
    natives.registerFunction(nativeIdFromHex("1c143974cb54424e8d015076c1145601"), [m, t](ketvm::ExecutionContext& c) {
        InputNativeArguments args(c, 3, false);
        const int32_t key = args.int32At(0);
        const int32_t timerId = args.int32At(1);
        ketvm::Object* data = args.objectAt(2);
        // An unknown timer id gives null, and addHandler refuses it without telling the script.
        m->addHandler(key, t->createHandlerForObject(data, timerId));
    });
}

}
