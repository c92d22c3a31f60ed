#pragma once

#include <string>

namespace tyr::testsupport {

// The folder that this test process keeps its temporary files in: $TEST_TMPDIR when set (./test
// gives each run a fresh one), else $TYR5_TEST_DATA (the data folder that every test program is
// started with), else the system's temporary folder. Made when missing.
std::string testTempRoot();

// A fresh folder for one test, removed with everything in it when the object goes. Made under
// testTempRoot() with a name no other process has at the same time.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path in UTF-8, without a trailing separator.
    const std::string& path() const { return m_path; }
    // path() + "/" + name, in UTF-8 and as the engine's UTF-16 path.
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::u16string wideFile(const std::string& name) const;

private:
    std::string m_path;
};

// The whole content of a file, or empty when it cannot be read.
std::string readWholeFile(const std::string& path);
// Writes the bytes to a file, replacing it.
void writeWholeFile(const std::string& path, const std::string& bytes);

}
