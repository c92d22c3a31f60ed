#pragma once

#include <memory>

namespace ruvo::gl {
struct Matrix4;
}

namespace ruvo::gl::r3m {

struct R3MVertexBuffer;
struct R3MFile;

// Moves every vertex position of the buffer through m with a divide by w, in place; only the 12 position
// bytes of each vertex change. A buffer whose stride cannot hold the position at its offset, or whose data
// is shorter than stride x count, is left alone.
void transformVertexBuffer(const std::shared_ptr<R3MVertexBuffer>& buffer, const Matrix4& m);

// Transforms every vertex buffer of the file's model, then replaces each bone matrix B by (inv x B) x m so
// that the bone hierarchy fits the moved vertices. A singular m leaves the bones; no model touches nothing.
void transformModel(const std::shared_ptr<R3MFile>& file, const Matrix4& m);

}
