#pragma once

#include <filesystem>

namespace demo::assets {

// Writes the demo's voiced lines (sound/voice.war, four entries) and its chime (sound/chime.war):
// short sounds synthesised here, none recorded.
void writeVoices(const std::filesystem::path& out);

}
