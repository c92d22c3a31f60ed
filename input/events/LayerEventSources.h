#pragma once

#include "input/events/ManagedEvent.h"
#include "layers/ManagedLayer.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tyr {

class EventManager;
class LayerManager;
class NativeFunctionManager;
class PauseState;
class VyrReader;

extern const char kMouseOnLayerEventTypeName[]; // "MOUSE_ON_LAYER_EVENT"
extern const char kKeyOnLayerEventTypeName[];   // "KEY_ON_LAYER_EVENT"

// Mouse input over a layer; its fields are its arguments 0 to 5.
struct LayerMouseEvent final : ManagedEvent {
    int32_t layerId { 0 };
    int32_t kind { 0 };
    // In the layer component's own coordinates.
    int32_t x { 0 };
    int32_t y { 0 };
    // The wheel data (120 per notch) for kind 12, else 0.
    int32_t wheel { 0 };
    // The window's button and key state bits (MK_LBUTTON 0x1 ... MK_MBUTTON 0x10).
    int32_t keyState { 0 };

    const char* getTypeName() const override { return kMouseOnLayerEventTypeName; }
    int32_t getArgument(int index) const override;
};

// A key delivered to a layer; arguments 0 to 4, argument 5 is 0.
struct LayerKeyEvent final : ManagedEvent {
    int32_t layerId { 0 };
    int32_t keyCode { 0 };
    // 0 pressed, 1 released.
    int32_t kind { 0 };
    bool repeat { false };
    // 1 Shift, 2 Alt, 4 Ctrl.
    int32_t modifiers { 0 };

    const char* getTypeName() const override { return kKeyOnLayerEventTypeName; }
    int32_t getArgument(int index) const override;
};

class LayerMouseEventSource;
class LayerKeyEventSource;

class LayerMouseEventHandler final : public ManagedEventHandlerBase {
public:
    LayerMouseEventHandler(int32_t code, int32_t count, int32_t layerId, int32_t kind, LayerMouseEventSource* source)
        : ManagedEventHandlerBase(code, count), m_layerId(layerId), m_kind(kind), m_source(source)
    {
    }
    ~LayerMouseEventHandler() override;

    const char* getTypeName() const override { return kMouseOnLayerEventTypeName; }
    bool accepts(const ManagedEvent& event) const override;
    int32_t layerId() const { return m_layerId; }
    int32_t kind() const { return m_kind; }

private:
    friend class LayerMouseEventSource;
    int32_t m_layerId;
    int32_t m_kind;
    LayerMouseEventSource* m_source;
};

class LayerKeyEventHandlerBase : public ManagedEventHandlerBase {
public:
    LayerKeyEventHandlerBase(int32_t code, int32_t count, int32_t layerId, LayerKeyEventSource* source)
        : ManagedEventHandlerBase(code, count), m_layerId(layerId), m_source(source)
    {
    }
    ~LayerKeyEventHandlerBase() override;

    const char* getTypeName() const override { return kKeyOnLayerEventTypeName; }
    int32_t layerId() const { return m_layerId; }

private:
    friend class LayerKeyEventSource;
    int32_t m_layerId;
    LayerKeyEventSource* m_source;
};

// Takes one key code pressed (kind 0) or released (kind 1) on its layer.
class LayerKeyEventHandlerRaw final : public LayerKeyEventHandlerBase {
public:
    LayerKeyEventHandlerRaw(int32_t code, int32_t count, int32_t layerId, int32_t keyCode, int32_t kind,
        LayerKeyEventSource* source)
        : LayerKeyEventHandlerBase(code, count, layerId, source), m_keyCode(keyCode), m_kind(kind)
    {
    }
    bool accepts(const ManagedEvent& event) const override;
    int32_t keyCode() const { return m_keyCode; }
    int32_t kind() const { return m_kind; }

private:
    int32_t m_keyCode;
    int32_t m_kind;
};

// Takes the keys bound to a key command ("Basic.Enter") at the moment of the key, on its layer.
class LayerKeyEventHandlerCmd final : public LayerKeyEventHandlerBase {
public:
    LayerKeyEventHandlerCmd(int32_t code, int32_t count, int32_t layerId, std::u16string name,
        std::weak_ptr<ManagedLayer> layer, LayerKeyEventSource* source)
        : LayerKeyEventHandlerBase(code, count, layerId, source), m_name(std::move(name)), m_layer(std::move(layer))
    {
    }
    bool accepts(const ManagedEvent& event) const override;
    const std::u16string& name() const { return m_name; }

private:
    std::u16string m_name;
    std::weak_ptr<ManagedLayer> m_layer;
};

// Turns routed mouse input on subscribed layers into events of the event manager. One listener
// object sits in the list of every layer component and kind that a handler needs; mouse input is
// ignored (and left unmarked) while the game is paused.
class LayerMouseEventSource final : public ManagedEventType,
                                    public ruvo::imagecompo::RoutedMouseEventListener,
                                    public ManagedLayerDeleteListener {
public:
    // Registers itself as delete listener of the layer manager. The pause state may be null.
    LayerMouseEventSource(EventManager& events, LayerManager& layers, VyrReader& reader, std::shared_ptr<PauseState> pause);
    ~LayerMouseEventSource() override;

    // A subscribed handler, or null for a missing layer, a layer that takes no input or a kind
    // outside the table.
    std::shared_ptr<LayerMouseEventHandler> createHandler(int32_t code, int32_t count, int32_t layerId, int32_t kind);
    bool subscribe(LayerMouseEventHandler& handler);
    void unsubscribe(LayerMouseEventHandler& handler);
    bool attachListener(int32_t layerId, int32_t kind);
    void detachListener(int32_t layerId, int32_t kind);
    size_t subscriptionCount() const { return m_subscriptions.size(); }

    void layerDeleted(int32_t id, ManagedLayer& layer) override;

    const char* getTypeName() const override { return kMouseOnLayerEventTypeName; }
    void writeEvent(ruvo::io::OutputStream& stream, const ManagedEvent& event) override;
    std::shared_ptr<ManagedEvent> readEvent(ruvo::io::InputStream& stream) override;
    void writeHandler(ruvo::io::OutputStream& stream, const ManagedEventHandler& handler) override;
    std::shared_ptr<ManagedEventHandler> readHandler(ruvo::io::InputStream& stream) override;

    void mouseEntered(ruvo::imagecompo::RoutedEventArgs& args) override;
    void mouseExited(ruvo::imagecompo::RoutedEventArgs& args) override;
    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void leftReleased(ruvo::imagecompo::RoutedEventArgs& args) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void rightReleased(ruvo::imagecompo::RoutedEventArgs& args) override;
    void middlePressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void middleReleased(ruvo::imagecompo::RoutedEventArgs& args) override;
    void mouseMoved(ruvo::imagecompo::RoutedEventArgs& args) override;
    void wheelMoved(ruvo::imagecompo::RoutedEventArgs& args) override;

private:
    void onRoutedMouse(int32_t kind, ruvo::imagecompo::RoutedEventArgs& args);

    EventManager& m_events;
    LayerManager& m_layers;
    VyrReader& m_reader;
    std::shared_ptr<PauseState> m_pause;
    std::multimap<int32_t, LayerMouseEventHandler*> m_subscriptions;
};

// Turns keys delivered to subscribed layers into events of the event manager; keys are posted also
// while the game is paused (they wait in the manager's queue).
class LayerKeyEventSource final : public ManagedEventType,
                                  public ruvo::imagecompo::KeyListener,
                                  public ManagedLayerDeleteListener {
public:
    LayerKeyEventSource(EventManager& events, LayerManager& layers, VyrReader& reader);
    ~LayerKeyEventSource() override;

    std::shared_ptr<LayerKeyEventHandlerRaw> createHandler(int32_t code, int32_t count, int32_t layerId,
        int32_t keyCode, int32_t kind);
    // Null when the layer does not exist or takes no input.
    std::shared_ptr<LayerKeyEventHandlerCmd> createCommandHandler(int32_t code, int32_t count, int32_t layerId,
        const std::u16string& name);
    bool subscribe(LayerKeyEventHandlerBase& handler);
    void unsubscribe(LayerKeyEventHandlerBase& handler);
    size_t subscriptionCount() const { return m_subscriptions.size(); }

    void layerDeleted(int32_t id, ManagedLayer& layer) override;

    const char* getTypeName() const override { return kKeyOnLayerEventTypeName; }
    void writeEvent(ruvo::io::OutputStream& stream, const ManagedEvent& event) override;
    std::shared_ptr<ManagedEvent> readEvent(ruvo::io::InputStream& stream) override;
    void writeHandler(ruvo::io::OutputStream& stream, const ManagedEventHandler& handler) override;
    std::shared_ptr<ManagedEventHandler> readHandler(ruvo::io::InputStream& stream) override;

    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override { onKey(0, event); }
    void keyReleased(const ruvo::imagecompo::KeyEvent& event) override { onKey(1, event); }
    bool previewKey(const ruvo::imagecompo::KeyEvent&) override { return false; }
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;

private:
    bool attachListener(int32_t layerId);
    void detachListener(int32_t layerId);
    void onKey(int32_t kind, const ruvo::imagecompo::KeyEvent& event);

    EventManager& m_events;
    LayerManager& m_layers;
    VyrReader& m_reader;
    std::multimap<int32_t, LayerKeyEventHandlerBase*> m_subscriptions;
};

// Commands 0x1c0 (layer mouse handler), 0x1c1 (raw layer key handler) and 0x1c2 (key-command layer
// handler); all complete at once.
class LayerEventCmdExecutor final : public NoBlockCodeCmdExecutorImpl<LayerEventCmdExecutor> {
public:
    LayerEventCmdExecutor(EventManager& events, LayerMouseEventSource& mouse, LayerKeyEventSource& keys)
        : m_events(events), m_mouse(mouse), m_keys(keys)
    {
    }

    static const CodeCmdTableRow<LayerEventCmdExecutor>* commandTable();

private:
    void addMouseHandler();
    void addKeyHandler();
    void addCommandKeyHandler();

    EventManager& m_events;
    LayerMouseEventSource& m_mouse;
    LayerKeyEventSource& m_keys;
};

// The three natives that add layer handlers and return the key used.
void initLayerEventFunctions(NativeFunctionManager& natives, EventManager& events, LayerMouseEventSource& mouse,
    LayerKeyEventSource& keys, VyrReader& reader);

// The layer's component when it takes input, else null.
ruvo::imagecompo::InputableComponent* findInputableLayerComponent(const LayerManager& layers, int32_t layerId);

}
