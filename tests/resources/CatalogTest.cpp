// The built-in catalog translates every message id the engine uses: the ids that xgettext extracts
// from the sources (see CMakeLists.txt for the keywords), and the ids the engine composes at run
// time from its built-in setting items and user commands. Log lines written without translate
// must be listed in resources/catalog/kept-in-english.pot.
#include "app/SystemContainer.h"
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "core/MessageCatalog.h"
#include "core/MoFile.h"
#include "core/TextEncoding.h"
#include "input/usercmd/UserCmd.h"
#include "input/usercmd/UserCmdManager.h"
#include "platform/ProgramResources.h"
#include "tests/support/engine/EngineFixture.h"
#include "ui/KeyCommandMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

using namespace tyr;

namespace {

struct PoEntry {
    std::string id;
    std::string where; // the first "#:" reference, or what composed the id
};

// The C escapes of a PO string body (between its quotes).
std::string unescape(const std::string& body)
{
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out.push_back(body[i]);
            continue;
        }
        char c = body[++i];
        out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
    }
    return out;
}

std::string poString(const std::string& line)
{
    size_t first = line.find('"');
    size_t last = line.rfind('"');
    return first == std::string::npos || last <= first ? std::string() : unescape(line.substr(first + 1, last - first - 1));
}

// The message ids of a PO or POT file (the header entry left out); fails the test when the file
// cannot be read.
std::vector<PoEntry> readPo(const std::string& path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in.is_open()) << "cannot read " << path;
    std::vector<PoEntry> entries;
    std::string line;
    std::string where;
    bool inId = false;
    while (std::getline(in, line)) {
        if (line.rfind("#: ", 0) == 0 && where.empty()) {
            where = line.substr(3, line.find(' ', 3) - 3);
        } else if (line.rfind("msgid ", 0) == 0) {
            entries.push_back({ poString(line), where });
            inId = true;
        } else if (inId && line.rfind("\"", 0) == 0) {
            entries.back().id += poString(line);
        } else if (line.rfind("msgstr", 0) == 0) {
            inId = false;
            where.clear();
            if (!entries.empty() && entries.back().id.empty())
                entries.pop_back();
        }
    }
    return entries;
}

bool contains(const std::vector<PoEntry>& entries, const std::string& id)
{
    return std::any_of(entries.begin(), entries.end(), [&id](const PoEntry& e) { return e.id == id; });
}

// Whether the text says something: anything but printf conversions, digits and punctuation.
bool hasWords(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            i = text.find_first_of("sSdiuxXcfgp%", i + 1);
            if (i == std::string::npos)
                return false;
        } else if (std::isalpha(static_cast<unsigned char>(text[i]))) {
            return true;
        }
    }
    return false;
}

const ruvo::core::MoFile& builtInCatalog()
{
    static const std::span<const uint8_t> bytes = ruvo::platform::findProgramResource("GMO", "ID_GMO_TYR5_WITH_ALBUM");
    static const ruvo::core::MoFile file(bytes.data(), bytes.size());
    return file;
}

bool hasTranslation(const std::string& id)
{
    auto index = builtInCatalog().find(id);
    auto text = index ? builtInCatalog().translation(*index) : std::nullopt;
    return text && !text->empty();
}

// One line per id without a translation, for the failure message.
std::string untranslated(const std::vector<PoEntry>& ids)
{
    std::string out;
    for (const PoEntry& e : ids) {
        if (!hasTranslation(e.id))
            out += "  \"" + e.id + "\" (" + e.where + ")\n";
    }
    return out;
}

std::string ansi(const std::u16string& text)
{
    return ruvo::util::toAnsiString(text.c_str());
}

}

TEST(Catalog, TheExtractionFindsIdsOfEveryKind)
{
    // Guards the check below against an extraction that silently finds nothing: one id of each
    // keyword the sources use.
    std::vector<PoEntry> ids = readPo(TYR5_MESSAGE_IDS_POT);
    for (const char* id : { "User Settings", "Do you really want to exit the program?", "Slow", "Type name duplicated.",
             "Short stack size.", "Error: changeToFullscreen failed." })
        EXPECT_TRUE(contains(ids, id)) << id;
    ASSERT_EQ(builtInCatalog().defect(), nullptr);
    EXPECT_EQ(builtInCatalog().codePage(), 932);
}

TEST(Catalog, EveryIdInTheSourcesHasATranslation)
{
    std::vector<PoEntry> ids = readPo(TYR5_MESSAGE_IDS_POT);
    EXPECT_EQ(untranslated(ids), "") << "message ids without a translation in resources/catalog/TYR5_WITH_ALBUM.po";
}

TEST(Catalog, LogLinesGoThroughTheCatalogUnlessKeptInEnglish)
{
    std::vector<PoEntry> written = readPo(TYR5_LOG_LITERALS_POT);
    std::vector<PoEntry> kept = readPo(TYR5_KEPT_IN_ENGLISH_POT);
    std::string unlisted;
    for (const PoEntry& e : written) {
        if (hasWords(e.id) && !contains(kept, e.id))
            unlisted += "  \"" + e.id + "\" (" + e.where + ")\n";
    }
    EXPECT_EQ(unlisted, "") << "log lines written without translate: pass them through translate and translate "
                               "them, or list them with a reason in resources/catalog/kept-in-english.pot";
    for (const PoEntry& e : kept)
        EXPECT_TRUE(contains(written, e.id)) << "kept-in-english.pot lists a text the sources no longer log: " << e.id;
}

TEST(Catalog, EveryIdComposedFromTheBuiltInItemsAndCommandsHasATranslation)
{
    test::EngineFixture engine({ { "AudioClasses", test::sampleAudioClassesOption() } });
    ASSERT_TRUE(engine.started());
    SystemContainer& c = engine.system();

    std::vector<PoEntry> ids { { "Scenario.", "key map captions" } };
    // The main menu and the key map page show a user command by its translated name.
    ASSERT_TRUE(c.userCmdManager);
    for (const UserCmdPtr& command : c.userCmdManager->commands())
        ids.push_back({ ansi(command->getName()), "user command" });
    // The other key commands (the widget kit's own) show their translated name.
    for (const std::u16string& name : ruvo::qiv::KeyCommandMap::getDefault().getCommandNames()) {
        if (name.rfind(u"Scenario.", 0) != 0)
            ids.push_back({ ansi(name), "key command" });
    }
    // A setting item made without a caption shows its translated key; linear items keep the ids of
    // their end captions.
    ASSERT_TRUE(c.userSettingManager);
    for (const SettingItemPtr& item : c.userSettingManager->items()) {
        std::u16string caption = item->getCaption();
        if (caption == item->getKey() || caption == ruvo::core::translateWide(item->getKey().c_str()))
            ids.push_back({ item->getKeyAnsi(), "setting item key" });
        for (const auto& end : { item->getMinCaption(), item->getMaxCaption() }) {
            if (end && !end->empty())
                ids.push_back({ ansi(*end), "end caption of " + item->getKeyAnsi() });
        }
    }
    EXPECT_GT(ids.size(), 50u);
    EXPECT_EQ(untranslated(ids), "") << "composed message ids without a translation in "
                                        "resources/catalog/TYR5_WITH_ALBUM.po";
}
