#pragma once

// For the programs that write a folder's starting corpus: fuzz_<folder>_seeds <corpus root> puts
// the seeds of each target in <corpus root>/fuzz_<target>/, where fuzz/run starts that target.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tyr::fuzz {

class Seeds {
public:
    explicit Seeds(std::string root) : m_root(std::move(root)) {}

    // Reads the corpus root from the program's arguments; false (with a usage line) without one.
    static bool fromArguments(int argc, char** argv, std::string& root)
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s <corpus root>\n", argc > 0 ? argv[0] : "seeds");
            return false;
        }
        root = argv[1];
        return true;
    }

    void save(std::string_view target, std::string_view name, const void* data, size_t size)
    {
        std::filesystem::path folder = std::filesystem::path(m_root) / ("fuzz_" + std::string(target));
        std::filesystem::create_directories(folder);
        std::filesystem::path path = folder / std::string(name);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            if (size > 0)
                std::fwrite(data, 1, size, f);
            std::fclose(f);
        } else {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            m_failed = true;
        }
    }
    void save(std::string_view target, std::string_view name, const std::vector<uint8_t>& bytes)
    {
        save(target, name, bytes.data(), bytes.size());
    }
    void save(std::string_view target, std::string_view name, std::string_view bytes)
    {
        save(target, name, bytes.data(), bytes.size());
    }

    // A seed that its own reader refuses: the program reports it and fails.
    void refuse(std::string_view target, std::string_view name)
    {
        std::fprintf(stderr, "the seed %.*s of fuzz_%.*s does not read back\n", int(name.size()), name.data(),
            int(target.size()), target.data());
        m_failed = true;
    }

    // The program's exit status.
    int status() const { return m_failed ? 1 : 0; }

private:
    std::string m_root;
    bool m_failed = false;
};

}
