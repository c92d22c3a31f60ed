#pragma once

#include "raster3d/Matrix4.h"

#include <cstdint>
#include <memory>
#include <vector>

// The loaded model records, with the fields that the model transform reads and rewrites. The model file
// reader fills them.
namespace ruvo::gl::r3m {

// Raw bytes, contiguous; the floats inside are little-endian IEEE single precision.
struct R3MByteArray {
    std::vector<uint8_t> bytes;
};

struct R3MVertexBuffer {
    int32_t stride { 0 };          // bytes per vertex
    uint32_t vertexCount { 0 };
    std::shared_ptr<R3MByteArray> data;
    int32_t positionOffset { 0 };  // byte offset of the three position floats within a vertex
};

struct R3MBone {
    Matrix4 matrix; // relative to the parent bone
};

struct R3MModel {
    std::vector<std::shared_ptr<R3MVertexBuffer>> vertexBuffers; // in file order
    std::vector<std::shared_ptr<R3MBone>> bones;                 // in file order
};

struct R3MFile {
    std::shared_ptr<R3MModel> model; // may be absent
};

}
