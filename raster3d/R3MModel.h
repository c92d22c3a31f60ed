#pragma once

#include "raster3d/Matrix4.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The in-memory model: the objects of an r3m file, owned through shared pointers by their parent's lists and
// by the references between them; the file object owns the whole tree. The model reader (scene3d) fills them,
// the model transform and the mesh draw path read them.
namespace ruvo::gl::r3m {

// The kind of an object, one per tag of the file format.
enum class R3MKind : uint8_t {
    File,         // "RcmF"
    FileVersion,  // "RcmV"
    Model,        // "Modl"
    Mesh,         // "Mesh"
    Subset,       // "MSub"
    Material,     // "Mtrl"
    Bone,         // "Bone"
    VertexBuffer, // "VtxB"
    IndexBuffer,  // "IdxB"
    ByteArray,    // "BytA"
};

// What every object begins with in the file.
struct R3MObjectHeader {
    uint32_t tag { 0 };          // the four tag bytes, first byte lowest
    int32_t id { 0 };            // the id other objects refer to this one by
    uint32_t groupCount { 0 };
    uint32_t childrenSize { 0 }; // bytes of all groups
    uint32_t bodySize { 0 };     // bytes of the body
};

struct R3MObject {
    explicit R3MObject(R3MKind kind) : kind(kind) {}
    R3MObject(const R3MObject&) = delete;
    R3MObject& operator=(const R3MObject&) = delete;
    virtual ~R3MObject() = default;

    const R3MKind kind;
    R3MObjectHeader header;
};

struct R3MFileVersion;
struct R3MModel;
struct R3MMesh;
struct R3MSubset;
struct R3MMaterial;
struct R3MBone;
struct R3MVertexBuffer;
struct R3MIndexBuffer;

// Raw bytes, contiguous; the floats inside are little-endian IEEE single precision.
struct R3MByteArray : R3MObject {
    R3MByteArray() : R3MObject(R3MKind::ByteArray) {}
    std::vector<uint8_t> bytes;
};

struct R3MFile : R3MObject {
    R3MFile() : R3MObject(R3MKind::File) {}
    std::shared_ptr<R3MFileVersion> version; // may be absent
    std::shared_ptr<R3MModel> model;         // present in every file the reader returns
};

struct R3MFileVersion : R3MObject {
    R3MFileVersion() : R3MObject(R3MKind::FileVersion) {}
    int32_t major { 0 };
    int32_t minor { 0 };
};

struct R3MModel : R3MObject {
    R3MModel() : R3MObject(R3MKind::Model) {}
    // Each in file order; no entry is null.
    std::vector<std::shared_ptr<R3MVertexBuffer>> vertexBuffers;
    std::vector<std::shared_ptr<R3MIndexBuffer>> indexBuffers;
    std::vector<std::shared_ptr<R3MMaterial>> materials;
    std::vector<std::shared_ptr<R3MBone>> bones;
    std::vector<std::shared_ptr<R3MMesh>> meshes;
    std::shared_ptr<R3MBone> rootBone; // may be absent
};

// Primitive types, numbered as the file stores them.
enum : int32_t {
    R3MPointList = 1,
    R3MLineList = 2,
    R3MLineStrip = 3,
    R3MTriangleList = 4,
    R3MTriangleStrip = 5,
};

struct R3MSubset : R3MObject {
    R3MSubset() : R3MObject(R3MKind::Subset) {}
    const std::shared_ptr<R3MMaterial>& getMaterial() const { return material; }

    int32_t primitiveType { 0 };
    uint32_t startIndex { 0 };
    uint32_t indexCount { 0 };
    uint32_t startVertex { 0 };
    uint32_t vertexCount { 0 };
    std::shared_ptr<R3MMaterial> material; // may be absent
};

struct R3MMesh : R3MObject {
    R3MMesh() : R3MObject(R3MKind::Mesh) {}
    const std::shared_ptr<R3MVertexBuffer>& getVertexBuffer() const { return vertexBuffer; }
    const std::shared_ptr<R3MIndexBuffer>& getIndexBuffer() const { return indexBuffer; }

    std::string name;
    std::shared_ptr<R3MVertexBuffer> vertexBuffer;
    std::shared_ptr<R3MIndexBuffer> indexBuffer;
    std::shared_ptr<R3MBone> bone; // may be absent
    std::vector<std::shared_ptr<R3MSubset>> subsets;
};

struct R3MColor {
    float r { 0 };
    float g { 0 };
    float b { 0 };
    float a { 1 };
};

// Colours and power are carried but not used for drawing; the texture is found by its file name.
struct R3MMaterial : R3MObject {
    R3MMaterial() : R3MObject(R3MKind::Material) {}
    std::string name;
    R3MColor diffuse;
    R3MColor ambient;
    R3MColor specular;
    R3MColor emissive;
    float power { 0 };
    std::string textureFileName;
};

struct R3MBone : R3MObject {
    R3MBone() : R3MObject(R3MKind::Bone) {}
    const std::shared_ptr<R3MBone>& getParent() const { return parent; }
    // The own matrix times every ancestor's, from the parent upward: own x parent x grandparent ...
    Matrix4 getWorldMatrix() const;

    std::string name;
    Matrix4 matrix; // relative to the parent bone
    std::shared_ptr<R3MBone> parent; // may be absent; names an object read earlier, so the chain ends
};

struct R3MVertexBuffer : R3MObject {
    R3MVertexBuffer() : R3MObject(R3MKind::VertexBuffer) {}
    int32_t fvf { 0 };             // vertex format code
    int32_t stride { 0 };          // bytes per vertex
    uint32_t vertexCount { 0 };
    std::shared_ptr<R3MByteArray> data;
    int32_t positionOffset { 0 };  // byte offset of the three position floats within a vertex
    int32_t textureOffset { 0 };   // byte offset of the first (u, v) pair within a vertex
};

struct R3MIndexBuffer : R3MObject {
    R3MIndexBuffer() : R3MObject(R3MKind::IndexBuffer) {}
    // Element i as an unsigned 16-bit or 32-bit little-endian value by the index size; 0xFFFFFFFF for any
    // other size and for an element outside the data.
    uint32_t getIndex(uint32_t i) const;

    int32_t indexSize { 0 }; // 2 or 4
    uint32_t indexCount { 0 };
    std::shared_ptr<R3MByteArray> data;
};

}
