#pragma once

#include <cstdint>
#include <string>

namespace ruvo::image {

// The face name a font is created with. "serif", and "sans-serif" or an empty name, become the
// Windows default faces of the ANSI code page (950, 936, 932 with its monospace and proportional
// faces, or the dialog face); with FontVertical in flags the four code-page-932 faces take their "@"
// forms. Any other face is kept, with "@" put in front for vertical fonts unless it has one.
std::u16string mapFontFace(const std::u16string& face, uint32_t flags, int ansiCodePage);

}
