#pragma once

#include "raster3d/R3MModel.h"

#include <map>
#include <memory>

namespace ruvo::io {
class InputStream;
}

// The r3m model reader: a tree of tagged objects that also refer to each other by id.
namespace ruvo::gl::r3m {

// Strings hold at most this many bytes; groups nest at most this deep.
constexpr uint32_t MaxStringLength = 1048576;
constexpr int MaxGroupDepth = 64;

// Reads the objects of one load and keeps them by id, so that later objects can refer to earlier ones.
class R3MObjectManager {
public:
    virtual ~R3MObjectManager() = default;
    // The next object of the stream with its children; none for an object of unknown kind, which is
    // skipped. Throws io::IOFormatException on any defect.
    virtual std::shared_ptr<R3MObject> readObject(io::InputStream& stream) = 0;
    // The object registered under the id, or none.
    virtual std::shared_ptr<R3MObject> findObject(int32_t id) const = 0;
};

class R3MObjectManagerConcrete : public R3MObjectManager {
public:
    std::shared_ptr<R3MObject> readObject(io::InputStream& stream) override;
    std::shared_ptr<R3MObject> findObject(int32_t id) const override;
    // Keeps the first object registered under an id.
    void registerObject(int32_t id, const std::shared_ptr<R3MObject>& object);

private:
    std::map<int32_t, std::shared_ptr<R3MObject>> m_objects;
};

// Reads one model file: its root must be an "RcmF" object holding a model. Sizes and counts are checked
// against the bytes the stream can still deliver before anything is allocated. Throws io::IOFormatException
// on any format error or short read.
std::shared_ptr<R3MFile> loadR3M(io::InputStream& stream);

// The byte offset of the first texture coordinate pair in a vertex of this format: the position element
// and the optional elements that precede texture coordinates.
int32_t getTextureCoordinateOffset(int32_t fvf);

}
