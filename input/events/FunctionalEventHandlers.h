#pragma once

#include "input/timers/TimerManager.h"
#include "layers/ManagedLayer.h"
#include "scenario/ContextHolder.h"
#include "scenario/VariableRef.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ketvm {
class Object;
}
namespace ruvo::imagecompo {
class ScreenInputComponent;
}

namespace tyr {

class LayerManager;
class NativeFunctionManager;
class VariableManager;
class VyrReader;

// A handler that calls one of the scenario's exported dispatch functions in a nested run of the VM,
// at the moment its input or timer firing happens; the decoder goes on undisturbed. Its data
// object, held through a live variable reference so that a save can name it, is the first argument
// of every call.
//
// A call that fails (a script error, no memory) ends the handler: it leaves its layer or timer and
// is never called again, while it keeps its key and is saved as before (a load attaches it anew).
// Its first failure is told as failed engine work is (MainLoop::reportHandledError: one box naming
// the scenario and the log); a later one, from a call that was under way when it ended, goes to the
// log. The timer or the input goes on for the other listeners.
class FunctionalEventHandler : public std::enable_shared_from_this<FunctionalEventHandler> {
public:
    explicit FunctionalEventHandler(VariableRef data) : m_data(std::move(data)) {}
    virtual ~FunctionalEventHandler() = default;
    FunctionalEventHandler(const FunctionalEventHandler&) = delete;
    FunctionalEventHandler& operator=(const FunctionalEventHandler&) = delete;

    virtual std::string getTypeName() const = 0;
    const VariableRef& data() const { return m_data; }
    // Whether a failed call ended it, and how many of its calls failed.
    bool ended() const { return m_failures > 0; }
    uint32_t failures() const { return m_failures; }

private:
    friend class FunctionalEventHandlerTypeBase;
    VariableRef m_data;
    uint32_t m_failures { 0 };
};

// The factory and serialiser of one handler kind, registered by name with the manager.
class FunctionalEventHandlerType : public std::enable_shared_from_this<FunctionalEventHandlerType> {
public:
    virtual ~FunctionalEventHandlerType() = default;
    virtual std::string getTypeName() const = 0;
    virtual void writeHandler(ruvo::io::OutputStream& stream, const FunctionalEventHandler& handler) = 0;
    // Null when the handler's layer or timer is missing now although it existed when saved.
    virtual std::shared_ptr<FunctionalEventHandler> readHandler(ruvo::io::InputStream& stream) = 0;
};

// The handler types by name and the live handlers by key, saved with the game ("FEHM").
class FunctionalEventHandlerManager final : public ContextHolder {
public:
    static constexpr uint32_t kMaxTypeNameLength = 200;

    FunctionalEventHandlerManager();
    ~FunctionalEventHandlerManager() override;

    // Replaces an earlier type of the same name.
    void registerType(std::shared_ptr<FunctionalEventHandlerType> type);
    FunctionalEventHandlerType* findType(const std::string& name) const;

    // False (nothing changed) for null or a key in use.
    bool addHandler(int32_t key, std::shared_ptr<FunctionalEventHandler> handler);
    void removeHandler(int32_t key);
    void removeHandlerRange(int32_t first, int32_t last);
    void removeAllHandlers();
    std::shared_ptr<FunctionalEventHandler> findHandler(int32_t key) const;
    size_t handlerCount() const { return m_handlers.size(); }

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    std::map<std::string, std::shared_ptr<FunctionalEventHandlerType>> m_types;
    std::map<int32_t, std::shared_ptr<FunctionalEventHandler>> m_handlers;
};

// What every type has: the managers of the nested run and the scenario reader.
class FunctionalEventHandlerTypeBase : public FunctionalEventHandlerType {
public:
    FunctionalEventHandlerTypeBase(VariableManager& variables, NativeFunctionManager& natives, VyrReader& reader)
        : m_variables(variables), m_natives(natives), m_reader(reader)
    {
    }

    VariableManager& variables() const { return m_variables; }
    // A new live reference to the object (which may be null).
    VariableRef referenceTo(ketvm::Object* object) const;

protected:
    // Calls the exported function with the handler's data object and the arguments, returning to
    // "__std_stop_exec"; nothing when the scenario does not export both. False when the call failed:
    // the handler is then marked ended and the failure told; the caller detaches it.
    bool callScript(FunctionalEventHandler& handler, const char* function, const std::vector<int32_t>& arguments);
    template<typename T>
    std::weak_ptr<T> weakSelf()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    VariableManager& m_variables;
    NativeFunctionManager& m_natives;
    VyrReader& m_reader;
};

class LayerMouseFunctionalEventHandlerType;
class LayerKeyFunctionalEventHandlerTypeBase;
class TimerFunctionalEventHandlerType;

class LayerMouseFunctionalEventHandler final : public FunctionalEventHandler,
                                               public ruvo::imagecompo::RoutedMouseEventListener {
public:
    LayerMouseFunctionalEventHandler(VariableRef data, int32_t layerId, int32_t kind, std::weak_ptr<ManagedLayer> layer,
        std::weak_ptr<LayerMouseFunctionalEventHandlerType> type);
    ~LayerMouseFunctionalEventHandler() override;

    std::string getTypeName() const override { return "LayerMouse"; }
    int32_t layerId() const { return m_layerId; }
    int32_t kind() const { return m_kind; }
    std::shared_ptr<ManagedLayer> layer() const { return m_layer.lock(); }
    // Joins the component's listener list of its kind; false for a kind outside the table or a
    // layer that takes no input.
    bool attach();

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
    void onRouted(int32_t kind, ruvo::imagecompo::RoutedEventArgs& args);
    void detach();

    int32_t m_layerId;
    int32_t m_kind;
    std::weak_ptr<ManagedLayer> m_layer;
    std::weak_ptr<LayerMouseFunctionalEventHandlerType> m_type;
    bool m_attached { false };
};

class LayerKeyFunctionalEventHandlerBase : public FunctionalEventHandler, public ruvo::imagecompo::KeyListener {
public:
    LayerKeyFunctionalEventHandlerBase(VariableRef data, int32_t layerId, std::weak_ptr<ManagedLayer> layer,
        std::weak_ptr<LayerKeyFunctionalEventHandlerTypeBase> type);
    ~LayerKeyFunctionalEventHandlerBase() override;

    int32_t layerId() const { return m_layerId; }
    std::shared_ptr<ManagedLayer> layer() const { return m_layer.lock(); }
    bool attach();

    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override { onKey(0, event); }
    void keyReleased(const ruvo::imagecompo::KeyEvent& event) override { onKey(1, event); }
    bool previewKey(const ruvo::imagecompo::KeyEvent&) override { return false; }
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;

protected:
    virtual void onKey(int32_t kind, const ruvo::imagecompo::KeyEvent& event) = 0;
    void dispatch(const ruvo::imagecompo::KeyEvent& event);

private:
    void detach();

    int32_t m_layerId;
    std::weak_ptr<ManagedLayer> m_layer;
    std::weak_ptr<LayerKeyFunctionalEventHandlerTypeBase> m_type;
    bool m_attached { false };
};

// A raw key (-1: any key) pressed (kind 0) or released (kind 1) on the layer.
class LayerKeyFunctionalEventHandler final : public LayerKeyFunctionalEventHandlerBase {
public:
    LayerKeyFunctionalEventHandler(VariableRef data, int32_t layerId, int32_t keyCode, int32_t kind,
        std::weak_ptr<ManagedLayer> layer, std::weak_ptr<LayerKeyFunctionalEventHandlerTypeBase> type)
        : LayerKeyFunctionalEventHandlerBase(std::move(data), layerId, std::move(layer), std::move(type))
        , m_keyCode(keyCode), m_kind(kind)
    {
    }
    std::string getTypeName() const override { return "LayerKey"; }
    int32_t keyCode() const { return m_keyCode; }
    int32_t kind() const { return m_kind; }

private:
    void onKey(int32_t kind, const ruvo::imagecompo::KeyEvent& event) override;
    int32_t m_keyCode;
    int32_t m_kind;
};

// The keys bound to a key command at the moment of the key, on the layer.
class LayerCmdKeyFunctionalEventHandler final : public LayerKeyFunctionalEventHandlerBase {
public:
    LayerCmdKeyFunctionalEventHandler(VariableRef data, int32_t layerId, std::u16string name,
        std::weak_ptr<ManagedLayer> layer, std::weak_ptr<LayerKeyFunctionalEventHandlerTypeBase> type)
        : LayerKeyFunctionalEventHandlerBase(std::move(data), layerId, std::move(layer), std::move(type))
        , m_name(std::move(name))
    {
    }
    std::string getTypeName() const override { return "LayerCmdKey"; }
    const std::u16string& name() const { return m_name; }

private:
    void onKey(int32_t kind, const ruvo::imagecompo::KeyEvent& event) override;
    std::u16string m_name;
};

class TimerFunctionalEventHandler final : public FunctionalEventHandler, public Timer::Listener {
public:
    TimerFunctionalEventHandler(VariableRef data, int32_t timerId, std::weak_ptr<Timer> timer,
        std::weak_ptr<TimerFunctionalEventHandlerType> type);
    ~TimerFunctionalEventHandler() override;

    std::string getTypeName() const override { return "Timer"; }
    int32_t timerId() const { return m_timerId; }
    std::shared_ptr<Timer> timer() const { return m_timer.lock(); }
    void attach();
    void onTimer(int32_t timerId, int64_t latenessNs) override;

private:
    void detach();

    int32_t m_timerId;
    std::weak_ptr<Timer> m_timer;
    std::weak_ptr<TimerFunctionalEventHandlerType> m_type;
};

// "LayerMouse": calls "__std_dispatch_mouse_event" with the six values of a layer mouse event.
class LayerMouseFunctionalEventHandlerType final : public FunctionalEventHandlerTypeBase {
public:
    LayerMouseFunctionalEventHandlerType(VariableManager& variables, NativeFunctionManager& natives, VyrReader& reader,
        LayerManager& layers)
        : FunctionalEventHandlerTypeBase(variables, natives, reader), m_layers(layers)
    {
    }

    std::string getTypeName() const override { return "LayerMouse"; }
    std::shared_ptr<LayerMouseFunctionalEventHandler> createHandler(VariableRef data, int32_t layerId, int32_t kind);
    std::shared_ptr<LayerMouseFunctionalEventHandler> createDetachedHandler(VariableRef data, int32_t layerId, int32_t kind);
    std::shared_ptr<LayerMouseFunctionalEventHandler> createHandlerForObject(ketvm::Object* data, int32_t layerId, int32_t kind);
    // False when the script failed (see FunctionalEventHandlerTypeBase::callScript).
    bool dispatch(LayerMouseFunctionalEventHandler& handler, const ruvo::imagecompo::RoutedEventArgs& args);

    void writeHandler(ruvo::io::OutputStream& stream, const FunctionalEventHandler& handler) override;
    std::shared_ptr<FunctionalEventHandler> readHandler(ruvo::io::InputStream& stream) override;

private:
    LayerManager& m_layers;
};

// The key dispatch the two key types share: "__std_dispatch_key_event".
class LayerKeyFunctionalEventHandlerTypeBase : public FunctionalEventHandlerTypeBase {
public:
    LayerKeyFunctionalEventHandlerTypeBase(VariableManager& variables, NativeFunctionManager& natives, VyrReader& reader,
        LayerManager& layers)
        : FunctionalEventHandlerTypeBase(variables, natives, reader), m_layers(layers)
    {
    }
    bool dispatch(LayerKeyFunctionalEventHandlerBase& handler, const ruvo::imagecompo::KeyEvent& event);

protected:
    LayerManager& m_layers;
};

// "LayerKey".
class LayerKeyFunctionalEventHandlerType final : public LayerKeyFunctionalEventHandlerTypeBase {
public:
    using LayerKeyFunctionalEventHandlerTypeBase::LayerKeyFunctionalEventHandlerTypeBase;

    std::string getTypeName() const override { return "LayerKey"; }
    std::shared_ptr<LayerKeyFunctionalEventHandler> createHandler(VariableRef data, int32_t layerId, int32_t keyCode,
        int32_t kind);
    std::shared_ptr<LayerKeyFunctionalEventHandler> createDetachedHandler(VariableRef data, int32_t layerId,
        int32_t keyCode, int32_t kind);
    std::shared_ptr<LayerKeyFunctionalEventHandler> createHandlerForObject(ketvm::Object* data, int32_t layerId,
        int32_t keyCode, int32_t kind);

    void writeHandler(ruvo::io::OutputStream& stream, const FunctionalEventHandler& handler) override;
    std::shared_ptr<FunctionalEventHandler> readHandler(ruvo::io::InputStream& stream) override;
};

// "LayerCmdKey".
class LayerCmdKeyFunctionalEventHandlerType final : public LayerKeyFunctionalEventHandlerTypeBase {
public:
    using LayerKeyFunctionalEventHandlerTypeBase::LayerKeyFunctionalEventHandlerTypeBase;

    std::string getTypeName() const override { return "LayerCmdKey"; }
    std::shared_ptr<LayerCmdKeyFunctionalEventHandler> createHandler(VariableRef data, int32_t layerId,
        const std::u16string& name);
    std::shared_ptr<LayerCmdKeyFunctionalEventHandler> createDetachedHandler(VariableRef data, int32_t layerId,
        const std::u16string& name);
    std::shared_ptr<LayerCmdKeyFunctionalEventHandler> createHandlerForObject(ketvm::Object* data, int32_t layerId,
        const std::u16string& name);

    void writeHandler(ruvo::io::OutputStream& stream, const FunctionalEventHandler& handler) override;
    std::shared_ptr<FunctionalEventHandler> readHandler(ruvo::io::InputStream& stream) override;
};

// "Timer": calls "__std_dispatch_timer_event" with the timer id and the lateness in whole ms.
class TimerFunctionalEventHandlerType final : public FunctionalEventHandlerTypeBase {
public:
    TimerFunctionalEventHandlerType(VariableManager& variables, NativeFunctionManager& natives, VyrReader& reader,
        TimerManager& timers)
        : FunctionalEventHandlerTypeBase(variables, natives, reader), m_timers(timers)
    {
    }

    std::string getTypeName() const override { return "Timer"; }
    std::shared_ptr<TimerFunctionalEventHandler> createHandler(VariableRef data, int32_t timerId);
    std::shared_ptr<TimerFunctionalEventHandler> createDetachedHandler(VariableRef data, int32_t timerId);
    std::shared_ptr<TimerFunctionalEventHandler> createHandlerForObject(ketvm::Object* data, int32_t timerId);
    bool dispatch(TimerFunctionalEventHandler& handler, int64_t latenessNs);

    void writeHandler(ruvo::io::OutputStream& stream, const FunctionalEventHandler& handler) override;
    std::shared_ptr<FunctionalEventHandler> readHandler(ruvo::io::InputStream& stream) override;

private:
    TimerManager& m_timers;
};

// Lateness in whole milliseconds, rounded up, for the script: (ns + 999999) / 1000000 in unsigned
// 64-bit arithmetic, as int32.
int32_t latenessToScriptMs(int64_t latenessNs);

// The registration functions of the natives.
void initFunctionalEventHandlerFunctions(NativeFunctionManager& natives, FunctionalEventHandlerManager& manager);
// The screen input component may be null (the dispatch native then does nothing).
void initLayerMouseFunctionalEventHandlerFunctions(NativeFunctionManager& natives,
    FunctionalEventHandlerManager& manager, LayerMouseFunctionalEventHandlerType& type, LayerManager& layers,
    ruvo::imagecompo::ScreenInputComponent* screenInput);
void initLayerKeyFunctionalEventHandlerFunctions(NativeFunctionManager& natives, FunctionalEventHandlerManager& manager,
    LayerKeyFunctionalEventHandlerType& type);
void initLayerCmdKeyFunctionalEventHandlerFunctions(NativeFunctionManager& natives,
    FunctionalEventHandlerManager& manager, LayerCmdKeyFunctionalEventHandlerType& type, VyrReader& reader);
void initTimerFunctionalEventHandlerFunctions(NativeFunctionManager& natives, FunctionalEventHandlerManager& manager,
    TimerFunctionalEventHandlerType& type);

}
