/*
 * Loads the widget kit's style sheet for a game and reports failures to the user. loadUIStyleSheet
 * first sets up the kit's default key bindings and the scenario image loader, then tries the sheet
 * file and falls back to the built-in resource. Both sources go through parseStyleSheet, which
 * refills the shared style rule store. Every failure message is logged and shown in a box by
 * report.
 */
#include "app/settings/StyleSheetLoader.h"

#include "app/settings/QivVyrImageLoader.h"
#include "app/settings/QivVyrStringImageIdTranslator.h"
#include "core/FileInputStream.h"
#include "core/IOException.h"
#include "core/Log.h"
#include "core/MemoryInputStream.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "core/WideFormat.h"
#include "platform/MessageBox.h"
#include "platform/ProgramResources.h"
#include "platform/Utf.h"
#include "ui/KeyCommandMap.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

namespace tyr {

namespace {

// These ids are passed through translate when a message is built, so the user sees the translated
// text.
constexpr const char* s_caption = ruvo::messageId("Failed to read the QivantUI Style Sheet.");
constexpr const char* s_cannotOpen = ruvo::messageId("Cannot open the lsty file. '%s'");
constexpr const char* s_cannotLoad
    = ruvo::messageId("Cannot load UI style sheet.\nVarious menus and windows will not work stable.");

// Logs the text and shows it in a box under the translated caption.
void report(const std::u16string& text)
{
    ruvo::core::log(ruvo::core::LogLevelWarning, u"%s", text);
    ruvo::platform::showMessageBox(
        ruvo::platform::utf16ToUtf8(ruvo::core::translate(s_caption)), ruvo::platform::utf16ToUtf8(text));
}

}

bool loadUIStyleSheet(const std::u16string& path, const std::shared_ptr<VyrReader>& reader)
{
    ruvo::qiv::KeyCommandMap::initDefaultBindings();
    ruvo::qiv::setImageLoader(std::make_shared<QivVyrImageLoader>(reader));
    // A file that fails, whether missing, unopenable or unparsable, has already reported its own
    // error before the resource is tried. The general "cannot load" box appears only when both
    // sources fail.
    if (loadStyleSheetFile(path, reader.get()) || loadStyleSheetResource(reader.get()))
        return true;
    report(ruvo::core::translate(s_cannotLoad));
    return false;
}

bool loadStyleSheetFile(const std::u16string& path, const VyrReader* reader)
{
    if (path.empty())
        return false;
    ruvo::io::FileInputStream file(path);
    if (!file.isOpen()) {
        report(ruvo::util::formatString(ruvo::core::translate(s_cannotOpen), path));
        return false;
    }
    return parseStyleSheet(file, reader);
}

bool loadStyleSheetResource(const VyrReader* reader)
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    // A missing resource can come back as null data or as an empty range, and both count as
    // absent.
    if (!bytes.data() || bytes.empty())
        return false;
    ruvo::io::MemoryInputStream source(bytes.data(), bytes.data() + bytes.size());
    return parseStyleSheet(source, reader);
}

bool parseStyleSheet(ruvo::io::InputStream& source, const VyrReader* reader)
{
    ruvo::qiv::StyleRuleStore& store = ruvo::qiv::StyleRuleStore::instance();
    // Each parse starts from an empty store, so a resource parse after a failed file parse does
    // not mix with the file's rules.
    store.clear();
    QivVyrStringImageIdTranslator translator(reader);
    ruvo::qiv::StyleSheetObjectFactory factory(&translator);
    ruvo::qiv::lsty::ParseResult result;
    bool parsed = false;
    try {
        // Only IOException is caught here, so any other exception from the parser leaves this
        // function.
        parsed = ruvo::qiv::lsty::parseStyleSheet(&result, source, store, factory);
    } catch (const ruvo::io::IOException& error) {
        // A read error of the file itself, reported like a parse error at no position.
        result.message = error.what();
        result.line = 0;
        result.column = 0;
    }
    if (!parsed)
        reportStyleSheetParseError(result);
    return parsed;
}

void reportStyleSheetParseError(const ruvo::qiv::lsty::ParseResult& result)
{
    std::string message = ruvo::platform::utf16ToUtf8(ruvo::util::decodeString(result.message, 0));
    report(ruvo::platform::utf8ToUtf16("Lsty parse error.\n" + message + "\nline   : " + std::to_string(result.line)
        + "\ncolumn : " + std::to_string(result.column) + "\n"));
}

}
