#pragma once

#include <string_view>

namespace ruvo::core {

// A loaded mouse cursor. The type is opaque: each back end hands out its own handles, which stay
// valid for the rest of the program (cursors are never destroyed).
class Cursor;

// The standard cursors of the system, in the order of the engine's cursor indexes 0 to 10.
enum class SystemCursor {
    Arrow,
    Cross,
    Hand,
    IBeam,
    Wait,
    Help,
    SizeAll,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
};

// Where the engine's mouse cursors come from and how one is shown. The SDL back end
// (CursorBackendSdl) builds them from program resources and system cursors; tests record.
class CursorBackend {
public:
    virtual ~CursorBackend() = default;

    // The program's cursor resource of that name, or null when it has none (or cannot read it).
    virtual const Cursor* loadProgramCursor(std::string_view name) = 0;
    // The system's cursor of that kind, or null when the system has none.
    virtual const Cursor* loadSystemCursor(SystemCursor kind) = 0;
    // Shows the cursor over the window from now on; null is ignored.
    virtual void setCursor(const Cursor* cursor) = 0;
};

}
