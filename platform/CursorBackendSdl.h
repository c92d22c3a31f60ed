#pragma once

#include "platform/CursorBackend.h"

namespace ruvo::core {

class WindowSdlRaw;

// Cursors through SDL: program cursors are the resources of type "CURSOR" (the text form of
// CursorImage.h) made into colour cursors, system cursors are SDL's, except the help cursor, which
// SDL lacks and which is the program's "ID_CURSOR_HELP". Before SDL's video starts nothing loads.
// The cursor is set through the raw window, which must outlive the back end or tell it with
// setWindow(nullptr).
class CursorBackendSdl final : public CursorBackend {
public:
    explicit CursorBackendSdl(WindowSdlRaw* window) : m_window(window) {}

    void setWindow(WindowSdlRaw* window) { m_window = window; }

    const Cursor* loadProgramCursor(std::string_view name) override;
    const Cursor* loadSystemCursor(SystemCursor kind) override;
    void setCursor(const Cursor* cursor) override;

private:
    WindowSdlRaw* m_window;
};

}
