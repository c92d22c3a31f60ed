#include "tools/assembler/Assembler.h"

#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

namespace tyr::tools {

int runAssembler(int argc, char** argv, const GameSource& source, int fileCodePage, int codeTextCodePage,
    int vmStringCodePage)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.vyr5>\n", argc > 0 ? argv[0] : "assembler");
        return 2;
    }
    std::filesystem::path target(argv[1]);
    std::filesystem::path partial = target;
    partial += ".part";
    try {
        tyr::test::ScenarioBuilder builder(fileCodePage, codeTextCodePage, vmStringCodePage);
        source(builder);
        std::vector<uint8_t> bytes = builder.bytes();
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out.flush())
                throw std::runtime_error("cannot write " + partial.string());
        }
        std::filesystem::rename(partial, target);
        std::printf("%s: %zu bytes\n", target.string().c_str(), bytes.size());
        return 0;
    } catch (const std::exception& e) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        std::fprintf(stderr, "%s: %s\n", target.string().c_str(), e.what());
        return 1;
    }
}

}
