#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// The readers open paths, so each input goes to a per-process scratch file first; the file is
// removed when the process ends.
inline std::u16string writeFuzzFile(const uint8_t* data, size_t size)
{
    struct ScratchFile {
        std::string path = "/tmp/tyr5-fuzz-audio-" + std::to_string(getpid()) + ".bin";
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch;
    if (FILE* f = std::fopen(scratch.path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return std::u16string(scratch.path.begin(), scratch.path.end());
}
