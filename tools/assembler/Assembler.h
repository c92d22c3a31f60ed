#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

namespace tyr::test {
class ScenarioBuilder;
}

namespace tyr::tools {

// Writes the bytes through a replacing file (the old file stays when writing fails), making the
// folder first; throws on failure.
void writeFileReplacing(const std::filesystem::path& path, const void* data, size_t size);

// A game's source: fills the builder with its code, options, types and resources.
using GameSource = std::function<void(tyr::test::ScenarioBuilder&)>;

// The body of a scenario assembler program: `<program> <output.vyr5>` builds the scenario from the
// source and writes it beside a temporary name first, so a failed build never leaves half a file.
// The code pages are the scenario's: file strings, text in the code, and the VM's strings (1200 is
// UTF-16). Returns the process exit code (0 on success; errors are printed to stderr).
int runAssembler(int argc, char** argv, const GameSource& source, int fileCodePage = 932, int codeTextCodePage = 932,
    int vmStringCodePage = 932);

}
