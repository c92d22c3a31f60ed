/*
 * Turns a game's source callback into a scenario file. runAssembler checks the arguments and
 * builds a ScenarioBuilder with the given code pages. The source fills the builder, and the
 * builder's bytes go to writeFileReplacing, which writes them through a replacing stream and
 * commits them.
 */
#include "tools/assembler/Assembler.h"

#include "core/ReplacingFileOutputStream.h"
#include "platform/Utf.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace tyr::tools {

void writeFileReplacing(const std::filesystem::path& path, const void* data, size_t size)
{
    // A bare file name has no parent path, so no folder is made. create_directories throws on
    // failure, and runAssembler reports that as a caught exception.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    ruvo::io::ReplacingFileOutputStream out(ruvo::platform::utf8ToUtf16(path.string()));
    if (!out.isOpen())
        throw std::runtime_error("cannot write " + path.string());
    out.write(data, size);
    out.commit();
}

int runAssembler(int argc, char** argv, const GameSource& source, int fileCodePage, int codeTextCodePage,
    int vmStringCodePage)
{
    // Exit code 2 means wrong usage and 1 means a caught exception.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.vyr5>\n", argc > 0 ? argv[0] : "assembler");
        return 2;
    }
    std::filesystem::path target(argv[1]);
    try {
        tyr::test::ScenarioBuilder builder(fileCodePage, codeTextCodePage, vmStringCodePage);
        source(builder);
        std::vector<uint8_t> bytes = builder.bytes();
        writeFileReplacing(target, bytes.data(), bytes.size());
        std::printf("%s: %zu bytes\n", target.string().c_str(), bytes.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", target.string().c_str(), e.what());
        return 1;
    }
}

}
