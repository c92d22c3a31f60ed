// Writes a starting corpus for fuzz_app_context_file: game context files of every mode (first byte)
// and a system context file, made by the context manager itself.
// Usage: fuzz_app_context_seeds <folder>
#include "fuzz/app/ContextFuzzSetup.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    for (uint8_t mode = 0; mode < 4; ++mode) {
        tyr::fuzz::ContextFuzzSetup setup((mode & 1) ? 0x5A : 0, (mode & 2) != 0);
        setup.chapter->setChapter(u"Chapter");
        setup.comment->setComment(u"Comment");
        setup.list.bytes = "records";
        setup.manager->takeSnapshot(false);
        std::string file = folder + "/game" + std::to_string(mode) + ".sdt";
        setup.manager->save(std::u16string(file.begin(), file.end()));
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(folder + "/seed" + std::to_string(mode), std::ios::binary);
        out.put(char(mode));
        out << bytes;
        std::remove(file.c_str());
    }
    return 0;
}
