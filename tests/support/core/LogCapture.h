#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tyr::testsupport {

// Records the texts the engine logs, while it lives, at the threshold's level and more severe ones
// (2: what the player is shown; 3: warnings too). One log output serves every capture of the
// process (outputs are never removed): a capture sets its threshold and clears it; when the
// capture goes, the output stops recording.
class LogCapture {
public:
    explicit LogCapture(int threshold = 3);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The texts so far, in UTF-8.
    std::vector<std::string> lines() const;
    // The texts so far joined with line feeds, to look for a part of them.
    std::string text() const;
    // The number of texts that contain the part.
    size_t count(const std::u16string& part) const;
    void clear();
};

// The text of a log file: UTF-16LE after its byte-order mark (a file without the mark is read as
// UTF-16LE all the same). Empty when the file cannot be read.
std::u16string readLogFile(const std::string& path);

}
