/*
 * Picks and sets the mouse cursor from the cursor indexes the scenario gives to layers. The forced
 * index lives in two fields and the assignments in an ordered map; loaded cursors live in a cache
 * by index that only grows. Every change and every pointer move asks getCursorFor about the
 * component under the pointer. The result goes to the back end through show, which also remembers
 * it for WM_SETCURSOR. The state is saved and loaded with the game as a tagged block.
 */
#include "input/LayerCursorManager.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "core/Window.h"
#include "layers/LayerManager.h"
#include "platform/CursorBackendSdl.h"
#include "platform/WindowMessage.h"
#include "platform/WindowSdlRaw.h"
#include "ui/Screen2D.h"
#include "ui/Screen2DInput.h"
#include "ui/ScreenInputComponent.h"

#include <cstdio>
#include <cstring>

namespace tyr {

namespace {

using ruvo::core::Cursor;
using ruvo::core::SystemCursor;

// Both tags must match on load before any state is read.
constexpr char Tag[4] = { 'L', 'y', 'C', 'M' };
constexpr char SecondTag[4] = { 'L', 'x', 'C', 'M' };
// Indexes up to this one fall back to the SystemCursor of the same number when the program has no
// cursor for them.
constexpr int32_t LastSystemIndex = 10;
constexpr uint32_t HitTestClient = 1; // HTCLIENT
constexpr int32_t ScreenAreaId = -1;
constexpr int32_t GraphAreaId = -3;

}

LayerCursorManager::LayerCursorManager(std::shared_ptr<ruvo::core::Window> window,
    ruvo::imagecompo::ScreenInputComponent* input, LayerManager& layers,
    std::shared_ptr<ruvo::core::CursorBackend> backend)
    : m_window(std::move(window))
    , m_backend(std::move(backend))
    , m_input(input)
    , m_layers(layers)
{
    m_raw = m_window ? ruvo::core::findRawWindow(*m_window) : nullptr;
    // Without a supplied back end, an SDL one is made on the raw window; its raw pointer is kept
    // so that windowDestroyed can detach it.
    if (!m_backend) {
        auto sdl = std::make_shared<ruvo::core::CursorBackendSdl>(m_raw);
        m_sdlBackend = sdl.get();
        m_backend = std::move(sdl);
    }
    // The program's default cursor and cursor 0 each fall back to the arrow when the program lacks
    // them.
    m_arrow = m_backend->loadSystemCursor(SystemCursor::Arrow);
    m_default = m_backend->loadProgramCursor("ID_CURSOR_DEFAULT");
    if (!m_default)
        m_default = m_arrow;
    // Cursor 0 is loaded up front because any layer without a usable assignment shows it.
    loadCursor(0);
    m_cursor0 = findCachedCursor(0);
    if (!m_cursor0)
        m_cursor0 = m_arrow;
    m_current = m_default;
    if (m_raw)
        m_raw->addRawListener(this);
    // Pointer moves come from the screen's input, in screen coordinates.
    m_screenInput = m_input && m_input->getScreen() ? m_input->getScreen()->getInput() : nullptr;
    if (m_screenInput)
        m_screenInput->addListener(this);
}

LayerCursorManager::~LayerCursorManager()
{
    if (m_screenInput)
        m_screenInput->removeListener(this);
    if (m_raw)
        m_raw->removeRawListener(this);
}

void LayerCursorManager::loadCursor(int32_t index)
{
    // An index above 99, or one already cached, is skipped; a failed load caches nothing, so it is
    // tried again on the next call. Index 42 tries only "ID_CURSOR_42"; index 3 tries
    // "ID_CURSOR_03" and then system cursor 3.
    if (index > MaxIndex || m_cache.count(index))
        return;
    char name[32];
    std::snprintf(name, sizeof name, "ID_CURSOR_%02d", static_cast<int>(index));
    const Cursor* cursor = m_backend->loadProgramCursor(name);
    if (!cursor && index >= 0 && index <= LastSystemIndex) {
        cursor = m_backend->loadSystemCursor(static_cast<SystemCursor>(index));
        if (!cursor && static_cast<SystemCursor>(index) == SystemCursor::Hand)
            cursor = m_backend->loadProgramCursor("ID_CURSOR_HAND");
    }
    if (cursor)
        m_cache[index] = cursor;
}

const Cursor* LayerCursorManager::findCachedCursor(int32_t index) const
{
    auto it = m_cache.find(index);
    return it == m_cache.end() ? nullptr : it->second;
}

void LayerCursorManager::setLayerCursor(int32_t layerId, int32_t index)
{
    if (isFull())
        return;
    if (index >= 0)
        loadCursor(index);
    m_assignments[layerId] = index;
    updateCursor();
}

void LayerCursorManager::setLayerCursorRange(int32_t first, int32_t last, int32_t index)
{
    bool changed = false;
    // Once the table is full nothing more changes, so a huge range stops there.
    for (int64_t id = first; id <= last && !isFull(); ++id) {
        if (index >= 0)
            loadCursor(index);
        m_assignments[static_cast<int32_t>(id)] = index;
        changed = true;
    }
    if (changed)
        updateCursor();
}

void LayerCursorManager::removeLayerCursor(int32_t layerId)
{
    if (m_assignments.erase(layerId))
        updateCursor();
}

void LayerCursorManager::removeLayerCursorRange(int32_t first, int32_t last)
{
    if (last < first)
        return;
    // Erases the inclusive range [first, last]; the cursor is set again only when something was
    // erased.
    auto begin = m_assignments.lower_bound(first);
    auto end = m_assignments.upper_bound(last);
    if (begin == end)
        return;
    m_assignments.erase(begin, end);
    updateCursor();
}

void LayerCursorManager::forceCursor(int32_t index)
{
    if (index >= 0)
        loadCursor(index);
    m_forced = true;
    m_forcedIndex = index;
    updateCursor();
}

void LayerCursorManager::clearAll()
{
    m_forced = false;
    m_forcedIndex = 0;
    m_assignments.clear();
    updateCursor();
}

const Cursor* LayerCursorManager::getCursorFor(ruvo::imagecompo::Component* component) const
{
    if (!component)
        return m_default;
    LayerManager::FoundId layer = m_layers.findLayerIdByComponent(component);
    if (!layer.found)
        return m_default;
    // The screen and graph areas lie under every layer: over them the pointer is over empty screen.
    // Every other layer, the message window included, takes its own or the forced cursor.
    if (layer.id == ScreenAreaId || layer.id == GraphAreaId)
        return m_default;
    int32_t index;
    // A forced index overrides every assignment, even on layers that have none. A negative or
    // uncached index falls back to cursor 0.
    if (m_forced) {
        index = m_forcedIndex;
    } else {
        auto it = m_assignments.find(layer.id);
        if (it == m_assignments.end())
            return m_cursor0;
        index = it->second;
    }
    const Cursor* cursor = findCachedCursor(index);
    return cursor ? cursor : m_cursor0;
}

void LayerCursorManager::updateCursor()
{
    const Cursor* cursor = m_arrow;
    if (m_enabled) {
        ruvo::imagecompo::Component* target = nullptr;
        if (m_input) {
            int32_t x = 0;
            int32_t y = 0;
            // Uses the input root's last known pointer position, since an assignment change comes
            // without a pointer move.
            target = m_input->findInputTargetAt(m_input->getLastPointerX(), m_input->getLastPointerY(), x, y,
                ruvo::imagecompo::InputableComponent::MouseClassMove);
        }
        cursor = getCursorFor(target);
    }
    show(cursor);
}

void LayerCursorManager::show(const Cursor* cursor)
{
    m_current = cursor;
    m_backend->setCursor(cursor);
}

void LayerCursorManager::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateCursor();
}

void LayerCursorManager::windowDestroyed()
{
    m_raw = nullptr;
    // Clearing the raw pointer keeps the destructor from removing its listener from a window that
    // is gone.
    if (m_sdlBackend)
        m_sdlBackend->setWindow(nullptr);
    m_window.reset();
}

intptr_t LayerCursorManager::onMessage(ruvo::core::WindowSdlRaw&, const ruvo::core::WindowMessage& message,
    bool& consumed)
{
    consumed = false;
    if (message.message == ruvo::core::WM_SETCURSOR) {
        // The low word of lParam is the hit-test code, and only the client area is taken; setting
        // m_current again makes it stay when the window asks for a cursor.
        if ((static_cast<uint64_t>(message.lParam) & 0xFFFF) == HitTestClient) {
            show(m_current);
            consumed = true;
        }
    }
    return 0;
}

void LayerCursorManager::mouseMove(int32_t x, int32_t y, int)
{
    if (!m_enabled)
        return;
    // The component under the pointer after this move, whatever order the screen's listeners
    // hear it in: the input root may not have moved its hover target yet.
    int32_t targetX = 0;
    int32_t targetY = 0;
    show(getCursorFor(m_input ? m_input->findMouseTarget(x, y, targetX, targetY,
                                    ruvo::imagecompo::InputableComponent::MouseClassMove)
                              : nullptr));
}

void LayerCursorManager::mouseLeave()
{
    if (m_enabled)
        show(m_default);
}

bool LayerCursorManager::reset()
{
    clearAll();
    return true;
}

void LayerCursorManager::save(ruvo::io::OutputStream& stream)
{
    stream.write(Tag, sizeof Tag);
    stream.write(SecondTag, sizeof SecondTag);
    ruvo::io::writeBool(stream, m_forced);
    ruvo::io::writeInt32(stream, m_forcedIndex);
    // Layout: both tags, the forced flag, the forced index, the count, then (layer, index) pairs
    // in ascending layer order, as the map yields them.
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_assignments.size()));
    for (const auto& [layer, index] : m_assignments) {
        ruvo::io::writeInt32(stream, layer);
        ruvo::io::writeInt32(stream, index);
    }
}

bool LayerCursorManager::load(ruvo::io::InputStream& stream)
{
    char tag[4];
    char second[4];
    ruvo::io::readFully(stream, tag, sizeof tag);
    ruvo::io::readFully(stream, second, sizeof second);
    if (std::memcmp(tag, Tag, sizeof Tag) != 0 || std::memcmp(second, SecondTag, sizeof SecondTag) != 0)
        return false;
    m_forced = ruvo::io::readByte(stream) != 0;
    m_forcedIndex = ruvo::io::readInt32(stream);
    // A new session has not loaded the forced cursor yet.
    if (m_forced && m_forcedIndex >= 0)
        loadCursor(m_forcedIndex);
    uint32_t count = ruvo::io::readUInt32(stream);
    // The count is checked before any pair is read.
    if (count > MaxAssignments)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t layer = ruvo::io::readInt32(stream);
        int32_t index = ruvo::io::readInt32(stream);
        // Each index's cursor is loaded now, so the cursor set at the end already finds it in the
        // cache.
        if (index >= 0)
            loadCursor(index);
        m_assignments.emplace(layer, index);
    }
    updateCursor();
    return true;
}

}
