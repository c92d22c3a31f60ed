/*
 * Keeps the loaded catalogs in a registry keyed by domain, plus one current-catalog pointer, both
 * in a function-local static. loadMessageCatalog fills the registry from program resources, and
 * selectMessageCatalog sets the pointer. translate looks ids up in the current catalog, or falls
 * back to per-thread round-robin slots for misses.
 */
#include "core/MessageCatalog.h"

#include "core/Log.h"
#include "core/MoFile.h"
#include "core/TextEncoding.h"
#include "platform/ProgramResources.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace ruvo::core {

namespace {

struct Catalog {
    std::string domain;
    MoFile file;
    // The translation of every message index, converted once at load time.
    std::vector<std::u16string> messages;
};

struct CatalogState {
    std::map<std::string, std::unique_ptr<Catalog>> registry;
    Catalog* current { nullptr };
};

CatalogState& state()
{
    // Function-local static, so the registry is built on its first use.
    static CatalogState instance;
    return instance;
}

// Untranslated ids, reused round-robin; each thread has its own, so that a worker thread may
// translate the texts it logs.
struct Misses {
    std::array<std::u16string, 16> texts;
    size_t counter { 0 };
};

Misses& misses()
{
    thread_local Misses instance;
    return instance;
}

}

bool loadMessageCatalog(const std::string& domain, const std::string& prefix)
{
    CatalogState& s = state();
    if (s.registry.contains(domain))
        return true;
    std::string resourceName = prefix + domain;
    auto bytes = platform::findProgramResource("GMO", resourceName);
    if (bytes.empty()) {
        log(LogLevelWarning, u"Message catalog resource %S is missing.", resourceName);
        return false;
    }
    MoFile file(bytes.data(), bytes.size());
    if (file.defect()) {
        log(LogLevelWarning, u"Message catalog %S is refused: %S.", resourceName, file.defect());
        return false;
    }
    size_t damaged = 0;
    // Even damaged entries get a converted text, so every index that find returns lines up with
    // one element of messages.
    auto catalog = std::make_unique<Catalog>(Catalog { domain, file, file.convertMessages(&damaged) });
    if (damaged > 0)
        log(LogLevelWarning, u"Message catalog %S has %u damaged messages.", resourceName, damaged);
    s.registry.emplace(domain, std::move(catalog));
    return true;
}

void selectMessageCatalog(const std::string& domain)
{
    CatalogState& s = state();
    if (auto it = s.registry.find(domain); it != s.registry.end())
        s.current = it->second.get();
}

const char16_t* translate(const char* id)
{
    if (!id)
        return nullptr;
    CatalogState& s = state();
    if (s.current) {
        auto index = s.current->file.find(id);
        // An index past the converted list falls through to the miss path instead of reading out
        // of range.
        if (index && *index < s.current->messages.size())
            return s.current->messages[*index].c_str();
    }
    Misses& m = misses();
    // The counter advances before use, so misses 1 to 16 on a thread fill slots 1 to 15 and then
    // 0; the 17th miss reuses the first miss's slot.
    m.counter = (m.counter + 1) % m.texts.size();
    std::u16string& slot = m.texts[m.counter];
    // Assigned in place, so the slot keeps its buffer when the new text fits.
    const std::u16string text = util::decodeCString(id, util::getAnsiCodePage());
    // Copies into the slot, so the returned pointer refers to thread storage and not to the local
    // text.
    slot.assign(text.data(), text.size());
    return slot.c_str();
}

const char16_t* translateWide(const char16_t* id)
{
    if (!id)
        return nullptr;
    // The narrowed temporary lives only for the call; the result points into catalog or slot
    // storage, not into it.
    return translate(util::toAnsiString(id).c_str());
}

}
