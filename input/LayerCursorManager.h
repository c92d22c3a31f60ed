#pragma once

#include "platform/CursorBackend.h"
#include "platform/WindowSdlRawListener.h"
#include "scenario/ContextHolder.h"
#include "ui/Screen2DInputListener.h"

#include <cstdint>
#include <map>
#include <memory>

namespace ruvo::core {
class CursorBackendSdl;
class Window;
}
namespace ruvo::imagecompo {
class Component;
class ScreenInputComponent;
}
namespace ruvo::screen2d {
class Screen2DInput;
}

namespace tyr {

class LayerManager;

// Shows the mouse cursor the scenario chose for the layer under the pointer. Layers get a cursor
// index (0 to 99) one by one, by ranges, or all at once by forcing one index. Index n is the
// program's cursor "ID_CURSOR_%02d"; without that resource, indexes 0 to 10 are the system's
// cursors (arrow, cross, hand, I-beam, wait, help, the four sizing arrows and the move cross) and
// higher ones have no cursor of their own. A layer without an assignment, or whose index has no
// cursor, shows cursor 0; where the pointer is over no layer (or over a global layer, which is the
// engine's own) the program's default cursor shows.
// The cursor is set whenever an assignment changes and on every pointer move. The player can
// switch the feature off (the arrow then shows everywhere). The assignments are saved with the game
// ("LyCM"); loaded cursors are kept for the rest of the program.
class LayerCursorManager final : public ruvo::core::WindowSdlRawListener,
                                 public ruvo::screen2d::Screen2DInputListener,
                                 public ContextHolder {
public:
    static constexpr size_t MaxAssignments = 65535;
    static constexpr int32_t MaxIndex = 99;

    // The cursors come from the back end; without one, from SDL through the window. The manager
    // listens to the window's raw messages while the window lives, and to the pointer moves of the
    // input root's screen. The input root (with its screen) and the layer manager must outlive the
    // manager; the input root may be null (no layer is ever under the pointer).
    LayerCursorManager(std::shared_ptr<ruvo::core::Window> window, ruvo::imagecompo::ScreenInputComponent* input,
        LayerManager& layers, std::shared_ptr<ruvo::core::CursorBackend> backend = nullptr);
    ~LayerCursorManager() override;
    LayerCursorManager(const LayerCursorManager&) = delete;
    LayerCursorManager& operator=(const LayerCursorManager&) = delete;

    // Loads and caches the cursor of an index 0 to 99 unless it is cached; an index without a
    // cursor caches nothing.
    void loadCursor(int32_t index);
    // Assigns the index to the layer (a negative index shows cursor 0); nothing once the table
    // holds more than MaxAssignments - 1 entries.
    void setLayerCursor(int32_t layerId, int32_t index);
    // Assigns the index to every id from first to last inclusive (nothing when last < first), as
    // setLayerCursor does each, and sets the cursor once.
    void setLayerCursorRange(int32_t first, int32_t last, int32_t index);
    void removeLayerCursor(int32_t layerId);
    void removeLayerCursorRange(int32_t first, int32_t last);
    // Every layer shows the cursor of the index (an index without a cursor shows cursor 0).
    void forceCursor(int32_t index);
    // No forced cursor and no assignment; the cached cursors stay.
    void clearAll();

    // The cursor for a component under the pointer: the default cursor unless it is a layer's.
    const ruvo::core::Cursor* getCursorFor(ruvo::imagecompo::Component* component) const;
    // Sets the cursor for the component at the input root's last pointer position (the arrow while
    // switched off).
    void updateCursor();

    bool isEnabled() const { return m_enabled; }
    // Switches the layer cursors on or off and sets the cursor at once when that changes.
    void setEnabled(bool enabled);

    bool isForced() const { return m_forced; }
    int32_t getForcedIndex() const { return m_forcedIndex; }
    const std::map<int32_t, int32_t>& assignments() const { return m_assignments; }
    // The cached cursor of the index, or null.
    const ruvo::core::Cursor* findCachedCursor(int32_t index) const;
    const ruvo::core::Cursor* getCurrentCursor() const { return m_current; }
    const ruvo::core::Cursor* getDefaultCursor() const { return m_default; }
    const ruvo::core::Cursor* getArrowCursor() const { return m_arrow; }

    void windowDestroyed() override;
    // WM_SETCURSOR over the client area sets the current cursor and is consumed.
    intptr_t onMessage(ruvo::core::WindowSdlRaw& window, const ruvo::core::WindowMessage& message,
        bool& consumed) override;
    // While switched on: a move sets the cursor of the component under the pointer at its new
    // place (screen coordinates); leaving the screen sets the default cursor.
    void mouseMove(int32_t x, int32_t y, int buttons) override;
    void mouseLeave() override;

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // Another tag or more than MaxAssignments entries: false; short data throws
    // ruvo::io::IOFormatException. A forced index outside 0 to 99 is accepted (it shows cursor 0).
    bool load(ruvo::io::InputStream& stream) override;

private:
    void show(const ruvo::core::Cursor* cursor);
    bool isFull() const { return m_assignments.size() > MaxAssignments - 1; }

    std::shared_ptr<ruvo::core::Window> m_window;
    ruvo::core::WindowSdlRaw* m_raw { nullptr };
    std::shared_ptr<ruvo::core::CursorBackend> m_backend;
    ruvo::core::CursorBackendSdl* m_sdlBackend { nullptr };
    ruvo::imagecompo::ScreenInputComponent* m_input;
    ruvo::screen2d::Screen2DInput* m_screenInput { nullptr };
    LayerManager& m_layers;
    bool m_enabled { true };
    const ruvo::core::Cursor* m_arrow { nullptr };
    const ruvo::core::Cursor* m_default { nullptr };
    const ruvo::core::Cursor* m_cursor0 { nullptr };
    const ruvo::core::Cursor* m_current { nullptr };
    std::map<int32_t, int32_t> m_assignments;
    bool m_forced { false };
    int32_t m_forcedIndex { 0 };
    std::map<int32_t, const ruvo::core::Cursor*> m_cache;
};

}
