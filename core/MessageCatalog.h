#pragma once

#include "platform/MessageId.h"

#include <string>

// The message catalog: every text shown to the player or logged is written in the code as an
// English message id and passed through translate. Catalogs are GNU gettext MO files built into
// the program as resources of type "GMO". Catalogs are loaded and selected on the main thread at
// start-up; translate may then be called from any thread. Nothing here throws.
namespace ruvo::core {

// Loads the domain from the program resource named prefix + domain, of type "GMO". True when
// the domain was loaded before (nothing is reloaded) or loads now; false, with a logged warning,
// when the resource is missing or is no MO catalog.
bool loadMessageCatalog(const std::string& domain, const std::string& prefix);

// Makes a loaded domain the current catalog; an unknown domain leaves the current one.
void selectMessageCatalog(const std::string& domain);

// The translation of the id in the current catalog, or the id itself (converted from the ANSI
// code page) when there is none; null for a null id. A translation stays valid for the program's
// life; an untranslated id only until 16 further misses on the same thread, so copy it when
// keeping it.
const char16_t* translate(const char* id);
// The same for a UTF-16 id, converted to the ANSI code page first.
const char16_t* translateWide(const char16_t* id);

}
