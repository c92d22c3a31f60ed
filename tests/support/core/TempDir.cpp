/*
 * Picks a root for temporary files from the environment and gives each TempDir its own folder
 * there through mkdtemp. The folder is removed recursively when the object is destroyed. Two
 * helpers read and write whole files in binary mode.
 */
#include "tests/support/core/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tyr::testsupport {

std::string testTempRoot()
{
    std::filesystem::path root;
    for (const char* variable : { "TEST_TMPDIR", "TYR5_TEST_DATA" }) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset.
        if (value && *value) {
            root = value;
            break;
        }
    }
    if (root.empty())
        root = std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    return root.string();
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, which is why the string's own buffer is
    // passed.
    std::string pattern = (std::filesystem::path(testTempRoot()) / "tyr5-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload is used so that destruction cannot throw.
    std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempDir::wideFile(const std::string& name) const
{
    std::string utf8 = file(name);
    // The test paths are ASCII, so a widening copy is the UTF-16 form.
    return std::u16string(utf8.begin(), utf8.end());
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}
