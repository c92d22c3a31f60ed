// Writes the starting corpus of the scene3d fuzz targets with the test writers.
// Usage: fuzz_scene3d_seeds <corpus root>
#include "fuzz/support/Seeds.h"
#include "tests/support/scene3d/GarWriter.h"
#include "tests/support/scene3d/R3MWriter.h"

#include <cstdio>
#include <string>

using namespace tyr::testsupport;

int main(int argc, char** argv)
{
    std::string root;
    // A missing or extra argument exits with 2; a failed write later exits with 1 through
    // status().
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);
    // The same model bytes are the r3m seed and, below, a file inside the archive.
    std::string cube = writeR3M(texturedCube("cube.png"));
    seeds.save("scene3d_r3m", "cube.r3m", cube);

    // The tree holds models/cube.r3m, an external entry ext and nested x/y/z, the paths that the
    // GAR fuzz target looks up.
    GarWriter w;
    int32_t models = w.addCollection(w.root(), "models");
    w.addFile(models, "cube.r3m", cube);
    w.addExternal(w.root(), "ext", "sub\\b.dat", 0, 4);
    int32_t x = w.addCollection(w.root(), "x");
    int32_t y = w.addCollection(x, "y");
    w.addFile(y, "z", "zz");
    seeds.save("scene3d_gar", "tree.gar", w.build().bytes);
    return seeds.status();
}
