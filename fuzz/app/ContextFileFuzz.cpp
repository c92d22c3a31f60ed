// Reads arbitrary bytes as a game context file (summary, slot state, then load into the holders)
// and as a system context file. The first input byte chooses the key byte and whether the header
// block is expected; the rest is the file. Nothing may crash, hang or allocate beyond the file's
// size, a file that loads must show as a sound slot (unless its summary is damaged) and must save
// again.
#include "fuzz/app/ContextFuzzSetup.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::u16string writeScratch(const uint8_t* data, size_t size)
{
    struct Scratch {
        std::string path = "/tmp/tyr5-fuzz-context-" + std::to_string(getpid()) + ".sdt";
        ~Scratch() { std::remove(path.c_str()); }
    };
    static const Scratch scratch;
    if (FILE* f = std::fopen(scratch.path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return std::u16string(scratch.path.begin(), scratch.path.end());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t mode = data[0];
    tyr::fuzz::ContextFuzzSetup setup((mode & 1) ? 0x5A : 0, (mode & 2) != 0);
    std::u16string path = writeScratch(data + 1, size - 1);
    tyr::ContextManager& manager = *setup.manager;

    std::vector<std::string> names { "date" };
    manager.readFileSummary(path, &names);
    const bool summaryRead = manager.readFileSummary(path) != nullptr;
    // What the save windows show: a file that is there is never a free slot, and one that loads
    // is sound, or damaged in its summary only (which loading skips).
    using State = tyr::ContextManager::SaveFileState;
    const State state = manager.inspectSaveFile(path).state;
    if (state == State::Missing)
        std::abort();
    if (manager.load(path)) {
        if (state != State::Sound && (summaryRead || state != State::Damaged))
            std::abort();
        if (!manager.takeSnapshot(false) || !manager.currentSnapshot())
            std::abort();
    }
    // The same bytes as a system context file, from an import source (the game's own source is
    // missing, so nothing is moved aside).
    std::u16string name = path.substr(path.rfind(u'/') + 1);
    manager.setSystemContextFileName(name);
    manager.addSystemContextSource(u"/tmp", u"TYR5 SYSTEM CONTEXT FILE:Fuzz:1");
    manager.loadSystemContext();
    return 0;
}
