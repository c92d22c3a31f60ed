#pragma once

#include <string>

namespace ruvo::win32util {

// Puts the text on the system clipboard. True when the clipboard took it.
bool setClipboardText(const std::u16string& text);

// Reads the clipboard's text. False (out unchanged) when the clipboard holds no text or cannot be read.
bool getClipboardText(std::u16string& out);

}
