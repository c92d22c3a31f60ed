// The built-in catalog translates every message id the engine uses: the ids that xgettext extracts
// from the sources (see CMakeLists.txt for the keywords), and the ids the engine composes at run
// time from its built-in setting items and user commands. Log lines written without translate
// must be listed in resources/catalog/kept-in-english.pot. What a message box can show goes
// through translate, or is a path or a number listed where the sources are read for box calls.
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
#include <iterator>
#include <regex>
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

namespace {

// ---- texts a message box can show ----

// The source with its comments blanked out (string and character literals kept), so that a call
// named in a comment is not taken for one.
std::string withoutComments(const std::string& source)
{
    std::string out = source;
    for (size_t i = 0; i < out.size(); ++i) {
        char c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c; ++i)
                i += out[i] == '\\';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            size_t end = out.find("*/", i + 2);
            end = end == std::string::npos ? out.size() : end + 2;
            for (; i < end; ++i)
                out[i] = out[i] == '\n' ? '\n' : ' ';
            --i;
        }
    }
    return out;
}

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The arguments of the call whose opening parenthesis is at open, split at its top-level commas.
std::vector<std::string> callArguments(const std::string& source, size_t open)
{
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    for (size_t i = open; i < source.size(); ++i) {
        char c = source[i];
        if (c == '"' || c == '\'') {
            size_t start = i;
            for (++i; i < source.size() && source[i] != c; ++i)
                i += source[i] == '\\';
            current += source.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ == 0)
                continue;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                if (!trimmed(current).empty() || !args.empty())
                    args.push_back(trimmed(current));
                return args;
            }
        } else if (c == ',' && depth == 1) {
            args.push_back(trimmed(current));
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    return args;
}

// Whether the argument is string literals only, none of them saying anything in words.
bool isWordlessLiteral(const std::string& arg)
{
    static const std::regex literal(R"re(\s*(u8|u|U|L)?"((?:[^"\\]|\\.)*)"\s*)re");
    std::string rest = arg;
    std::smatch match;
    bool any = false;
    while (std::regex_search(rest, match, literal, std::regex_constants::match_continuous)) {
        if (hasWords(unescape(match[2])))
            return false;
        any = true;
        rest = match.suffix();
    }
    return any && rest.empty();
}

// The index of the parenthesis that closes the one at open (string literals skipped), or npos.
size_t closingParenthesis(const std::string& text, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                i += text[i] == '\\';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// Whether the argument is, as a whole, a call of one of the functions (maybe qualified); inner
// then holds its argument text.
bool isWholeCall(const std::string& arg, const std::regex& functions, std::string& inner)
{
    std::smatch match;
    if (!std::regex_search(arg, match, functions, std::regex_constants::match_continuous))
        return false;
    size_t open = size_t(match.length()) - 1;
    if (closingParenthesis(arg, open) != arg.size() - 1)
        return false;
    inner = trimmed(arg.substr(open + 1, arg.size() - open - 2));
    return true;
}

// Whether the argument shows only translated text: a translation, or a wordless literal, taken
// through the conversions between UTF-8 and UTF-16.
bool isTranslated(std::string arg)
{
    static const std::regex conversion(R"re((?:[\w:]*::)?(?:utf16ToUtf8|utf8ToUtf16)\s*\()re");
    static const std::regex translation(R"re((?:[\w:]*::)?(?:translate|translateWide|translatedUtf8)\s*\()re");
    std::string inner;
    while (isWholeCall(arg, conversion, inner))
        arg = inner;
    return isWholeCall(arg, translation, inner) || isWordlessLiteral(arg);
}

struct BoxCall {
    std::string where; // file:line
    std::string file;
    std::vector<std::string> shown; // the arguments whose text a box can show
};

// Every call in the engine's sources whose text can reach a message box: the log calls of level 2
// or of a level chosen at run time (not LogLevelWarning, LogLevelInfo or 3 to 6), with their
// format and arguments (the details of the WithDetails forms only reach the log), and the direct
// calls of the platform's boxes.
std::vector<BoxCall> findBoxCalls()
{
    static const char* const functions[] = { "log", "logFormatted", "logWithDetails", "logFormattedWithDetails",
        "showMessageBox", "showButtonMessageBox" };
    static const std::regex quietLevel(R"re((?:[\w:]*::)?LogLevel(?:Warning|Info)|[3-6])re");
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::vector<BoxCall> calls;
    std::ifstream list(TYR5_MESSAGE_SOURCES);
    EXPECT_TRUE(list.is_open()) << TYR5_MESSAGE_SOURCES;
    std::string file;
    while (std::getline(list, file)) {
        // The log and the platform's boxes themselves: their definitions and forwarding calls.
        if (file.empty() || file == "core/Log.h" || file == "core/Log.cpp" || file.rfind("platform/MessageBox.", 0) == 0)
            continue;
        std::ifstream in(std::string(TYR5_SOURCE_DIR) + "/" + file);
        EXPECT_TRUE(in.is_open()) << file;
        std::string source = withoutComments(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        for (const std::string name : functions) {
            for (size_t at = source.find(name); at != std::string::npos; at = source.find(name, at + 1)) {
                size_t open = source.find_first_not_of(" \t\r\n", at + name.size());
                if (open == std::string::npos || source[open] != '(' || (at > 0 && isWordChar(source[at - 1])))
                    continue;
                // Only the engine's own: unqualified, or qualified with its namespaces (not std::log).
                size_t start = at;
                while (start >= 2 && source.compare(start - 2, 2, "::") == 0) {
                    size_t word = start - 2;
                    while (word > 0 && isWordChar(source[word - 1]))
                        --word;
                    std::string qualifier = source.substr(word, start - 2 - word);
                    if (qualifier != "ruvo" && qualifier != "core" && qualifier != "platform")
                        break;
                    start = word;
                }
                if (start >= 2 && source.compare(start - 2, 2, "::") == 0)
                    continue;
                if (start > 0 && (source[start - 1] == '.' || source[start - 1] == '>'))
                    continue; // a member
                // A declaration or a definition has a type name before the function's name.
                size_t before = source.find_last_not_of(" \t\r\n", start == 0 ? 0 : start - 1);
                if (start > 0 && before != std::string::npos && isWordChar(source[before])) {
                    size_t word = before;
                    while (word > 0 && isWordChar(source[word - 1]))
                        --word;
                    std::string previous = source.substr(word, before + 1 - word);
                    if (previous != "else" && previous != "return")
                        continue;
                }
                std::vector<std::string> args = callArguments(source, open);
                size_t first = 0;
                if (name.rfind("log", 0) == 0) {
                    if (args.empty() || std::regex_match(args[0], quietLevel))
                        continue;
                    first = name.find("WithDetails") != std::string::npos ? 2 : 1;
                }
                size_t last = name == "showButtonMessageBox" ? std::min<size_t>(args.size(), 2) : args.size();
                BoxCall found { file + ":" + std::to_string(1 + std::count(source.begin(), source.begin() + long(at), '\n')),
                    file, {} };
                for (size_t i = first; i < last; ++i)
                    found.shown.push_back(args[i]);
                calls.push_back(std::move(found));
            }
        }
    }
    return calls;
}

// Arguments of box calls that hold no untranslated words though they are no translation: the
// file, the expression as it stands, and what it holds.
struct ShownAsItStands {
    const char* file;
    const char* expression;
    const char* holds;
};
const ShownAsItStands kShownAsItStands[] = {
    { "app/AppBase.cpp", "scenarioPath", "the scenario file's path" },
    { "app/AppBase.cpp", "reader ? reader->path() : std::u16string()", "the scenario file's path" },
    { "app/AppBase.cpp", "codePage", "a number" },
    { "app/AppBase.cpp", "machineCodePage", "a number" },
    { "app/InitChain.cpp", "path", "the scenario file's path" },
    { "app/context/ContextManager.cpp", "path", "the file's path" },
    { "app/context/UserSaveLoadProxy.cpp", "path", "the file's path" },
    { "app/context/RuntimeFileCheckerWindow.cpp", "ruvo::platform::utf16ToUtf8(messageText())",
        "translated lines and the missing files' names" },
    { "app/settings/AppSettings.cpp", "format", "report's format: a translation at every caller of report" },
    { "app/settings/AppSettings.cpp", "list", "report's arguments: paths and line numbers" },
    { "app/settings/StyleSheetLoader.cpp", "ruvo::platform::utf16ToUtf8(text)",
        "report's text: a translation, or a parse error for the style sheet's author, in English by design" },
    { "album/AlbumWindow.cpp", "kAlbumInterfaceErrorCaption", "a Japanese text of the album's own" },
    { "album/AlbumWindow.cpp", "ruvo::platform::utf16ToUtf8(path)", "the file's path" },
    { "core/LogOutput.cpp", "platform::utf16ToUtf8(shown)", "the text of a box call checked where it is made" },
    { "core/Window.cpp", "translatedCaption", "translated just before" },
    { "core/Window.cpp", "translatedText", "translated just before" },
    { "platform/WindowSdlRaw.cpp", "caption", "a message id; the engine's windows install a reporter that translates" },
    { "platform/WindowSdlRaw.cpp", "text", "a message id; the engine's windows install a reporter that translates" },
    { "scenario/CodeExecution.cpp", "scenario ? scenario->path() : std::u16string()", "the scenario file's path" },
    { "scenario/Decoder.cpp", "m_reader.path()", "the scenario file's path" },
    { "scenario/NativeFunctionManager.cpp", "static_cast<int32_t>(k)", "a number" },
    { "scenario/NativeFunctionManager.cpp", "hex", "a function id in hexadecimal digits" },
};

}

TEST(Catalog, EveryTextAMessageBoxCanShowGoesThroughTheCatalog)
{
    std::vector<BoxCall> calls = findBoxCalls();
    // Guards the scan against finding nothing: calls of each kind.
    auto foundIn = [&calls](const std::string& file) {
        return std::count_if(calls.begin(), calls.end(), [&file](const BoxCall& c) { return c.file == file; });
    };
    EXPECT_GE(foundIn("app/AppBase.cpp"), 5);
    EXPECT_GE(foundIn("app/context/ContextManager.cpp"), 1);
    EXPECT_GE(foundIn("core/LogOutput.cpp"), 1);
    EXPECT_GE(foundIn("album/AlbumWindow.cpp"), 1);
    EXPECT_GE(foundIn("app/context/RuntimeFileCheckerWindow.cpp"), 1);

    std::string unchecked;
    std::set<std::pair<std::string, std::string>> used;
    for (const BoxCall& c : calls) {
        for (const std::string& arg : c.shown) {
            if (isTranslated(arg))
                continue;
            auto known = std::find_if(std::begin(kShownAsItStands), std::end(kShownAsItStands),
                [&](const ShownAsItStands& s) { return c.file == s.file && arg == s.expression; });
            if (known != std::end(kShownAsItStands))
                used.insert({ c.file, arg });
            else
                unchecked += "  " + c.where + ": " + arg + "\n";
        }
    }
    EXPECT_EQ(unchecked, "") << "texts a message box can show that do not go through translate: translate them, hand "
                                "a system's reason to the log only (logWithDetails), or list what they hold in "
                                "kShownAsItStands";
    for (const ShownAsItStands& s : kShownAsItStands)
        EXPECT_TRUE(used.contains({ s.file, s.expression })) << "kShownAsItStands lists what no box call shows: " << s.file
                                                             << " " << s.expression;
}
