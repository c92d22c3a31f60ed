#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tyr::testsupport {

// The body bytes of one r3m object, little-endian.
class R3MBody {
public:
    R3MBody& i32(int32_t v) { return u32(uint32_t(v)); }
    R3MBody& u32(uint32_t v);
    R3MBody& f32(float v);
    // A 32-bit length and the bytes.
    R3MBody& string(const std::string& text);
    R3MBody& raw(const std::string& bytes);
    R3MBody& matrix(const std::array<float, 16>& m);
    R3MBody& colour(float r, float g, float b, float a);

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// One object of an r3m file. The children size and the body size are computed unless given.
struct R3MNode {
    std::string tag;
    int32_t id { 0 };
    std::vector<std::vector<R3MNode>> groups;
    std::string body;
    std::optional<uint32_t> childrenSize;
    std::optional<uint32_t> bodySize;
};

std::string writeR3M(const R3MNode& root);

// A whole model described plainly; buildR3M turns it into the object tree of a file:
// "RcmF" { "RcmV", "Modl" { vertex buffers, index buffers, materials, bones, meshes } }, each mesh with its
// own vertex and index buffer, objects numbered so that every reference names an earlier object.
struct R3MVertex {
    float x, y, z, u, v;
};
struct R3MSubsetSpec {
    int32_t primitiveType { 4 };
    uint32_t startIndex { 0 };
    uint32_t indexCount { 0 };
    int32_t material { 0 }; // index into the materials, -1 for none
};
struct R3MMeshSpec {
    std::string name { "mesh" };
    std::vector<R3MVertex> vertices;
    std::vector<uint32_t> indices;
    int32_t indexSize { 2 };
    std::vector<R3MSubsetSpec> subsets; // empty: one triangle list over every index with material 0
    int32_t bone { -1 };                // index into the bones, -1 for none
};
struct R3MMaterialSpec {
    std::string name;
    std::string texture;
};
struct R3MBoneSpec {
    std::string name;
    std::array<float, 16> matrix;
    int32_t parent { -1 }; // an earlier bone, -1 for none
};
struct R3MModelSpec {
    std::vector<R3MMaterialSpec> materials;
    std::vector<R3MBoneSpec> bones;
    std::vector<R3MMeshSpec> meshes;
    int32_t fvf { 0x102 };   // position and one texture pair
    int32_t stride { 20 };   // x, y, z, u, v; larger strides pad each vertex with zeros
    int32_t textureOffset { 12 };
};

R3MNode buildR3M(const R3MModelSpec& spec);
inline std::string writeR3M(const R3MModelSpec& spec) { return writeR3M(buildR3M(spec)); }

std::array<float, 16> r3mIdentity();
std::array<float, 16> r3mTranslation(float x, float y, float z);

// A cube from -half to +half on each axis in model units, 24 vertices (four per face, each face mapping the
// whole texture) and 12 triangles wound counter-clockwise when seen from outside in a y-up space; one
// material "cube" whose texture is textureName.
R3MModelSpec texturedCube(const std::string& textureName, float half = 1.0f);

}
