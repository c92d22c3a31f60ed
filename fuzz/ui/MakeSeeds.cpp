// Writes the starting corpus of the ui fuzz targets: the engine's default style sheet and key
// strokes in their text form. Usage: fuzz_ui_seeds <corpus root>
#include "fuzz/support/Seeds.h"
#include "platform/ProgramResources.h"
#include "ui/KeyStroke.h"

#include <string>

int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);

    auto sheet = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    if (sheet.empty())
        return 1;
    seeds.save("lsty_parser", "default.lsty", sheet.data(), sheet.size());

    using ruvo::qiv::KeyStroke;
    const KeyStroke strokes[] = {
        { 13, 0, true },
        { 9, KeyStroke::Shift, true },
        { 115, KeyStroke::Ctrl | KeyStroke::Alt, true },
        { 32, KeyStroke::Ctrl | KeyStroke::Shift | KeyStroke::Alt, false },
    };
    int index = 0;
    for (const KeyStroke& stroke : strokes)
        seeds.save("ui_key_strokes", "stroke" + std::to_string(index++), stroke.toText());
    return seeds.status();
}
