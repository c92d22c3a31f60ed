#pragma once

#include "platform/CursorBackend.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace tyr::test {

// A cursor back end with a chosen set of program cursors and system cursors. Its cursors are
// named "program:<name>" and "system:<index>", and every cursor set is recorded by name.
class RecordingCursorBackend final : public ruvo::core::CursorBackend {
public:
    // By default every system cursor exists and the program has only "ID_CURSOR_DEFAULT".
    std::set<std::string> programCursors { "ID_CURSOR_DEFAULT" };
    std::set<int> missingSystemCursors;
    std::vector<std::string> shown;
    int loads { 0 };

    const ruvo::core::Cursor* loadProgramCursor(std::string_view name) override
    {
        ++loads;
        return programCursors.count(std::string(name)) ? make("program:" + std::string(name)) : nullptr;
    }
    const ruvo::core::Cursor* loadSystemCursor(ruvo::core::SystemCursor kind) override
    {
        ++loads;
        int index = static_cast<int>(kind);
        return missingSystemCursors.count(index) ? nullptr : make("system:" + std::to_string(index));
    }
    void setCursor(const ruvo::core::Cursor* cursor) override
    {
        if (cursor)
            shown.push_back(nameOf(cursor));
    }

    static std::string nameOf(const ruvo::core::Cursor* cursor)
    {
        return cursor ? *reinterpret_cast<const std::string*>(cursor) : std::string("<none>");
    }
    std::string last() const { return shown.empty() ? std::string("<none>") : shown.back(); }

private:
    const ruvo::core::Cursor* make(std::string name)
    {
        m_cursors.push_back(std::move(name));
        return reinterpret_cast<const ruvo::core::Cursor*>(&m_cursors.back());
    }

    std::deque<std::string> m_cursors;
};

}
