#pragma once

#include <string>
#include <vector>

namespace ruvo::core {
class Window;
}

namespace tyr {

class VyrReader;

// One line per runtime file of the scenario that does not name an existing file (directories do
// not count): the entry as written, " (", the path it resolves to, ")"; in the scenario's order.
std::vector<std::u16string> findMissingRuntimeFiles(const VyrReader& reader);

// The start-up check: true to go on, which is when no file is missing or the player chose
// "Continue" in the checker box.
bool checkRuntimeFiles(const VyrReader& reader);

// The modal box that lists the runtime files a scenario needs but that are missing, and lets the
// player abort the start or continue anyway. It needs no window of the program, so it works at
// start-up before the main window exists.
class RuntimeFileCheckerWindow {
public:
    static constexpr int Continue = 1;
    static constexpr int Abort = 2;
    // More lines than this are summed up in one last line, so the box fits on the screen.
    static constexpr size_t MaxShownLines = 40;

    // lines: one per missing file; they are shown sorted, ignoring ASCII case.
    explicit RuntimeFileCheckerWindow(const std::vector<std::u16string>& lines) : m_lines(&lines) {}
    virtual ~RuntimeFileCheckerWindow() = default;

    // Shows the box and returns Continue or Abort. Return, Escape and closing the box abort; a box
    // that cannot be shown at all continues, so a machine without a display still starts.
    int showRuntimeFileChecker(ruvo::core::Window* owner);

    // The text of the box: the translated heading, the sorted lines, the translated advice.
    std::u16string messageText() const;

private:
    const std::vector<std::u16string>* m_lines;
};

}
