// Reads arbitrary bytes as an r3m model, then transforms it and computes its bounds as the mesh loader
// does: no crash, no hang and no allocation beyond the input's size.
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "raster3d/Matrix4.h"
#include "raster3d/ModelTransform.h"
#include "scene3d/R3MReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruvo::io::MemoryInputStream in(data, data + size);
    try {
        auto file = ruvo::gl::r3m::loadR3M(in);
        ruvo::gl::r3m::transformModel(file, ruvo::gl::Matrix4 {}.setScale(100, -100, 100, 1));
    } catch (const ruvo::io::IOException&) {
    }
    return 0;
}
