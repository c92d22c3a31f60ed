#pragma once

#include <memory>
#include <string>

namespace ruvo::io {
class InputStream;
}

namespace ruvo::qiv::lsty {
struct ParseResult;
}

namespace tyr {

class VyrReader;

// Sets up the widget kit for a game: fills the default key command map with the built-in
// commands, installs a QivVyrImageLoader for the scenario, then loads the style sheet at path, or,
// when there is none or it fails, the built-in sheet. Failures are logged and shown in message boxes
// titled "Failed to read the QivantUI Style Sheet." (translated); false when not even the built-in
// sheet loaded.
bool loadUIStyleSheet(const std::u16string& path, const std::shared_ptr<VyrReader>& reader);

// The sheet in the file at path. An empty path fails without a message; a file that cannot be
// opened is reported ("Cannot open the lsty file. '<path>'", translated) and fails.
bool loadStyleSheetFile(const std::u16string& path, const VyrReader* reader);

// The built-in sheet (program resource "LSTY" / "ID_LSTY_DEFAULT_STYLE"); false without a message
// when the resource is missing or empty.
bool loadStyleSheetResource(const VyrReader* reader);

// Clears the kit's style rule store, then parses the sheet into it with the scenario's image names;
// a parse error is reported and gives false (the rules read before it stay).
bool parseStyleSheet(ruvo::io::InputStream& source, const VyrReader* reader);

// Shows the parse error with its message, line and column.
void reportStyleSheetParseError(const ruvo::qiv::lsty::ParseResult& result);

}
