// Writes a starting corpus for the scene3d fuzz targets with the test writers.
// Usage: fuzz_scene3d_seeds <gar folder> <r3m folder>
#include "tests/support/scene3d/GarWriter.h"
#include "tests/support/scene3d/R3MWriter.h"

#include <cstdio>
#include <string>

using namespace tyr::testsupport;

namespace {

void save(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    std::string cube = writeR3M(texturedCube("cube.png"));
    save(std::string(argv[2]) + "/cube.r3m", cube);

    GarWriter w;
    int32_t models = w.addCollection(w.root(), "models");
    w.addFile(models, "cube.r3m", cube);
    w.addExternal(w.root(), "ext", "sub\\b.dat", 0, 4);
    int32_t x = w.addCollection(w.root(), "x");
    int32_t y = w.addCollection(x, "y");
    w.addFile(y, "z", "zz");
    save(std::string(argv[1]) + "/tree.gar", w.build().bytes);
    return 0;
}
