// Writes the starting corpus of the app fuzz targets: settings files written by the settings
// writer, game and system context files of every mode made by the context manager itself, command
// lines, and the game and system context files of a whole game in play.
// Usage: fuzz_app_seeds <corpus root>
#include "app/settings/SettingsFile.h"
#include "fuzz/app/ContextFuzzSetup.h"
#include "fuzz/app/EngineSeeds.h"
#include "fuzz/support/Seeds.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

void settingsFiles(tyr::fuzz::Seeds& seeds)
{
    using ruvo::util::SettingsValue;
    ruvo::util::SettingsValueTable table;
    table.set(u"WindowX", SettingsValue { SettingsValue::Type::Dword, 4294967295u, {}, {} });
    table.set(u"Title \"quoted\"", SettingsValue { SettingsValue::Type::String, 0, u"line\nnext\t\u3042 \xD800", {} });
    table.set(u"Geometry", SettingsValue { SettingsValue::Type::Binary, 0, {}, std::string("\x00\x01\xFE\xFF", 4) });
    seeds.save("app_settings_file", "values", ruvo::util::formatSettingsFile(table));
    seeds.save("app_settings_file", "empty", ruvo::util::formatSettingsFile({}));
}

// The target's first byte is the mode (bit 0: key 0x5A, bit 1: the header block); the file follows.
void contextFiles(tyr::fuzz::Seeds& seeds)
{
    const std::string file = "/tmp/tyr5-fuzz-seed-context-" + std::to_string(getpid()) + ".sdt";
    for (uint8_t mode = 0; mode < 4; ++mode) {
        tyr::fuzz::ContextFuzzSetup setup((mode & 1) ? 0x5A : 0, (mode & 2) != 0);
        setup.chapter->setChapter(u"Chapter");
        setup.comment->setComment(u"Comment");
        setup.list.bytes = "records";
        setup.manager->takeSnapshot(false);
        setup.manager->save(std::u16string(file.begin(), file.end()));
        std::ifstream in(file, std::ios::binary);
        std::string bytes(1, static_cast<char>(mode));
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(file.c_str());
        seeds.save("app_context_file", "game" + std::to_string(mode), bytes);
    }
}

// Arguments separated by 0 bytes.
void commandLines(tyr::fuzz::Seeds& seeds)
{
    using namespace std::string_literals;
    seeds.save("app_command_line", "scenario", "-s\0game.vyr5\0-k\0look.lsty\0-r"s);
    seeds.save("app_command_line", "log-level", "--log-level\0DebugString:4\0--log-level\0user.log: +2x\0save.sdt"s);
    seeds.save("app_command_line", "plain", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.vyr5\0other.lsty\0-"s);
}

}

int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);
    settingsFiles(seeds);
    contextFiles(seeds);
    commandLines(seeds);
    tyr::fuzz::engineContextSeeds(seeds);
    return seeds.status();
}
