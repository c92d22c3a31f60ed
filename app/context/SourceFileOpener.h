#pragma once

#include "input/usercmd/UserCmd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyr {

class Decoder;
class VyrReader;

// A line of a scenario source file.
struct SourcePosition {
    std::u16string fileName; // as the scenario stores it, relative to the source folder
    int32_t line { 0 };

    bool operator==(const SourcePosition&) const = default;
};

// A developer tool: opens the scenario's source file (".qel") in a text editor at the line of the
// code the decoder runs, or of one of the calls that led there, through the source-position tables
// the scenario may carry. The editor is the desktop's default application for the file; a list of
// known editors (the scenario's option "SourceFileOpener" / "Editors", then the built-in ones) says
// how to hand it the line. Every failure is silent. Main thread only.
class SourceFileOpener {
public:
    struct Editor {
        std::u16string programName;    // found anywhere in the program's path, ignoring case
        std::u16string argumentFormat; // "%LINE%" and "%FILE%" are filled in
    };
    // The path (UTF-8) of the program that opens the file, empty for none.
    using ProgramLocator = std::function<std::string(const std::string& filePath)>;
    // Starts the program (arguments[0], UTF-8) in the folder without waiting.
    using Launcher = std::function<void(const std::vector<std::string>& arguments, const std::string& folder)>;

    // Reads the options "SourceFileOpener" / "PriorityQelFileRegexp" and "Editors".
    SourceFileOpener(std::shared_ptr<const VyrReader> reader, std::shared_ptr<Decoder> decoder);

    // The decoder's code position (-1 without a decoder).
    int32_t currentPosition() const;
    // Opens the editor at the position's line; nothing when the position has no line.
    void openAt(int32_t position);
    // Opens at a return address of the decoder's code reader: level 0 the innermost caller, clamped
    // to the outermost; with no caller at the current position.
    void openCallerAt(int32_t level);
    // Opens at the innermost of the current position and its callers whose file name matches the
    // priority pattern as a whole (ignoring case), else at the innermost that has a line. An empty
    // or invalid pattern opens at the current position.
    void openPreferred();
    // The file and line of a code position, if a table covers it.
    std::optional<SourcePosition> lookupSourcePosition(int32_t position) const;
    // Starts the editor for the file (relative to the source folder, which becomes the editor's
    // working folder) at the line.
    void openInEditor(const std::u16string& fileName, int32_t line);

    const std::u16string& getPriorityPattern() const { return m_priorityPattern; }
    const std::vector<Editor>& getEditors() const { return m_editors; }
    // The argument format of the first editor whose name occurs in the program path (ignoring case
    // and whether "\" or "/" separates), else "\"%FILE%\"".
    std::u16string findArgumentFormat(const std::u16string& programPath) const;
    // The source folder of the tables in UTF-8, resolved against the scenario's folder.
    std::string sourceFolder() const;

    // Replaces the desktop lookup of the editor program (tests).
    void setProgramLocator(ProgramLocator locator) { m_locateProgram = std::move(locator); }
    // Replaces the start of the editor process (tests).
    void setLauncher(Launcher launcher) { m_launch = std::move(launcher); }

    // The editor's arguments: the format split into arguments at blanks and tabs outside double
    // quotes (the quotes are dropped), then the first "%LINE%" replaced by the line and the first
    // "%FILE%" by the file name, inside the arguments. A file name with blanks or quotes stays one
    // argument.
    static std::vector<std::u16string> makeArguments(const std::u16string& format, const std::u16string& fileName,
        int32_t line);
    // The desktop's default application for the file: its MIME type and default desktop entry from
    // xdg-mime, then the program of the entry's "Exec" line. Empty when any step finds nothing.
    static std::string findDefaultProgram(const std::string& filePath);
    // The program of a desktop entry (such as "emacs.desktop") found in the applications folders of
    // $XDG_DATA_HOME and $XDG_DATA_DIRS; empty when there is none.
    static std::string findDesktopEntryProgram(const std::string& desktopId);

private:
    void openPosition(const std::optional<SourcePosition>& position);

    std::shared_ptr<const VyrReader> m_reader;
    std::shared_ptr<Decoder> m_decoder;
    std::u16string m_priorityPattern;
    std::vector<Editor> m_editors;
    ProgramLocator m_locateProgram;
    Launcher m_launch;
};

// "OpenSourceFile" (choice -1: the preferred file), "OpenSourceFile0" (the current position) and
// "OpenSourceFile1" to "OpenSourceFile3" (the innermost caller and further out).
class UserCmdOpenSourceFile final : public UserCmd {
public:
    UserCmdOpenSourceFile(std::shared_ptr<SourceFileOpener> opener, int32_t choice);
    void execute() override;

private:
    std::shared_ptr<SourceFileOpener> m_opener;
    int32_t m_choice;
};

}
