#pragma once

#include <string>

namespace ruvo::win32util {

// The open and save dialogs, with one filter "<filter name>" for "*.<extension>". The initial file
// preselects a name; one of 260 characters or more gives an empty result at once. The result is the
// chosen path, or empty on cancel or failure. The dialogs belong to a dialog program of the desktop
// (zenity, or else kdialog), started directly with an argument vector (no shell); without one, or
// without a display, the result is empty. Opening requires an existing file; saving asks before
// overwriting and appends ".<extension>" to a name without one.
std::u16string showOpenFileDialog(const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension);
std::u16string showSaveFileDialog(const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension);

// Whether a dialog program the functions above can start is installed (found on PATH).
bool hasFileDialogProgram();

}
