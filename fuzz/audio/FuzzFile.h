#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// The readers open paths, so each input goes to a per-process scratch file first.
inline std::u16string writeFuzzFile(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/tyr5-fuzz-audio-" + std::to_string(getpid()) + ".bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return std::u16string(path.begin(), path.end());
}
