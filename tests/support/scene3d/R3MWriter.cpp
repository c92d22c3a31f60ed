/*
 * Builds r3m object trees and writes them out. writeR3M writes a node as a 20-byte header (tag,
 * id, group count, children size, body size), then its groups through writeGroups, which calls
 * writeR3M for each child, then its body. R3MBody assembles bodies field by field. buildR3M turns
 * an R3MModelSpec into such a tree, numbering objects as it creates them.
 */
#include "tests/support/scene3d/R3MWriter.h"

#include <bit>
#include <cstring>

namespace tyr::testsupport {

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(uint8_t(v >> (8 * i)));
}

// Each group is written as its child count followed by each child in full, so nesting recurses
// through writeR3M.
std::string writeGroups(const R3MNode& node)
{
    std::string out;
    for (const auto& group : node.groups) {
        put32(out, uint32_t(group.size()));
        for (const auto& child : group)
            out += writeR3M(child);
    }
    return out;
}

}

R3MBody& R3MBody::u32(uint32_t v)
{
    put32(m_bytes, v);
    return *this;
}

R3MBody& R3MBody::f32(float v)
{
    // Writes the float's bit pattern as a little-endian 32-bit word.
    return u32(std::bit_cast<uint32_t>(v));
}

R3MBody& R3MBody::string(const std::string& text)
{
    u32(uint32_t(text.size()));
    m_bytes += text;
    return *this;
}

R3MBody& R3MBody::raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}

R3MBody& R3MBody::matrix(const std::array<float, 16>& m)
{
    for (float e : m)
        f32(e);
    return *this;
}

R3MBody& R3MBody::colour(float r, float g, float b, float a)
{
    return f32(r).f32(g).f32(b).f32(a);
}

std::string writeR3M(const R3MNode& node)
{
    // Children are written first so their size is known for the header. A given childrenSize or
    // bodySize replaces the computed one, so a header can disagree with its content. A childless
    // node with a 6-byte body comes to 26 bytes.
    std::string children = writeGroups(node);
    std::string out = node.tag.substr(0, 4);
    out.resize(4, ' ');
    put32(out, uint32_t(node.id));
    put32(out, uint32_t(node.groups.size()));
    put32(out, node.childrenSize.value_or(uint32_t(children.size())));
    put32(out, node.bodySize.value_or(uint32_t(node.body.size())));
    return out + children + node.body;
}

std::array<float, 16> r3mIdentity()
{
    return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
}

std::array<float, 16> r3mTranslation(float x, float y, float z)
{
    // The translation goes into elements 12, 13 and 14.
    return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1 };
}

R3MNode buildR3M(const R3MModelSpec& spec)
{
    // Ids rise from 1 in creation order, so the RcmF root gets the highest. One mesh with one
    // material and no bones gives BytA 1, VtxB 2, BytA 3, IdxB 4, Mtrl 5, MSub 6, Mesh 7, Modl 8,
    // RcmV 9, RcmF 10.
    int32_t nextId = 1;
    std::vector<R3MNode> children;
    std::vector<int32_t> vertexIds, indexIds, materialIds, boneIds;

    for (const auto& mesh : spec.meshes) {
        std::string data;
        for (const auto& v : mesh.vertices) {
            // Each vertex is exactly stride bytes, filled with zeros. The position and uv are
            // copied only where they fit, and a negative stride gives empty vertices.
            std::string vertex(size_t(std::max(spec.stride, 0)), '\0');
            float position[3] = { v.x, v.y, v.z };
            float uv[2] = { v.u, v.v };
            if (vertex.size() >= 12)
                std::memcpy(vertex.data(), position, 12);
            if (spec.textureOffset >= 0 && vertex.size() >= size_t(spec.textureOffset) + 8)
                std::memcpy(vertex.data() + spec.textureOffset, uv, 8);
            data += vertex;
        }
        R3MNode bytes { "BytA", nextId++, {}, data, {}, {} };
        R3MNode buffer { "VtxB", nextId++, { { bytes } },
            R3MBody().i32(spec.fvf).i32(spec.stride).i32(int32_t(mesh.vertices.size())).bytes(), {}, {} };
        vertexIds.push_back(buffer.id);
        children.push_back(buffer);

        std::string indexData;
        for (uint32_t index : mesh.indices) {
            // Each index is written as its low indexSize bytes, little-endian, so larger values
            // are cut to that size.
            for (int i = 0; i < mesh.indexSize; ++i)
                indexData += char(uint8_t(index >> (8 * i)));
        }
        R3MNode indexBytes { "BytA", nextId++, {}, indexData, {}, {} };
        R3MNode indexBuffer { "IdxB", nextId++, { { indexBytes } },
            R3MBody().i32(mesh.indexSize).i32(int32_t(mesh.indices.size())).bytes(), {}, {} };
        indexIds.push_back(indexBuffer.id);
        children.push_back(indexBuffer);
    }
    for (const auto& material : spec.materials) {
        R3MBody body;
        body.string(material.name);
        // A material body holds the name, four white colours, a zero float, then the texture name.
        for (int i = 0; i < 4; ++i)
            body.colour(1, 1, 1, 1);
        body.f32(0).string(material.texture);
        materialIds.push_back(nextId);
        children.push_back({ "Mtrl", nextId++, {}, body.bytes(), {}, {} });
    }
    for (const auto& bone : spec.bones) {
        // A parent must be an earlier bone, since boneIds holds only those; otherwise at() throws
        // std::out_of_range.
        int32_t parent = bone.parent < 0 ? -1 : boneIds.at(size_t(bone.parent));
        boneIds.push_back(nextId);
        children.push_back({ "Bone", nextId++, {}, R3MBody().string(bone.name).matrix(bone.matrix).i32(parent).bytes(),
            {}, {} });
    }
    for (size_t m = 0; m < spec.meshes.size(); ++m) {
        const auto& mesh = spec.meshes[m];
        std::vector<R3MSubsetSpec> subsets = mesh.subsets;
        // The default subset uses material 0, so a spec with meshes but no materials makes at()
        // throw below.
        if (subsets.empty())
            subsets.push_back({ 4, 0, uint32_t(mesh.indices.size()), 0 });
        std::vector<R3MNode> subsetNodes;
        for (const auto& subset : subsets) {
            int32_t material = subset.material < 0 ? -1 : materialIds.at(size_t(subset.material));
            subsetNodes.push_back({ "MSub", nextId++, {},
                R3MBody()
                    .i32(subset.primitiveType)
                    .u32(subset.startIndex)
                    .u32(subset.indexCount)
                    .u32(0)
                    .u32(uint32_t(mesh.vertices.size()))
                    .i32(material)
                    .bytes(),
                {}, {} });
        }
        int32_t bone = mesh.bone < 0 ? -1 : boneIds.at(size_t(mesh.bone));
        // A mesh refers to its buffers by the ids collected in the first loop, which follow
        // spec.meshes in order. Its subsets form its one group.
        children.push_back({ "Mesh", nextId++, { subsetNodes },
            R3MBody().string(mesh.name).i32(vertexIds[m]).i32(indexIds[m]).i32(bone).bytes(), {}, {} });
    }
    int32_t rootBone = boneIds.empty() ? -1 : boneIds.front();
    R3MNode model { "Modl", nextId++, { children }, R3MBody().i32(rootBone).bytes(), {}, {} };
    R3MNode version { "RcmV", nextId++, {}, R3MBody().i32(2).i32(0).bytes(), {}, {} };
    // The root's single group lists the version before the model, although the version has the
    // larger id.
    return { "RcmF", nextId++, { { version, model } }, {}, {}, {} };
}

R3MModelSpec texturedCube(const std::string& textureName, float h)
{
    // Each face: its four corners counter-clockwise seen from outside, with (u, v) (0,1) (1,1) (1,0) (0,0),
    // so the texture's top row is at the face's "up" edge.
    struct Face {
        float c[4][3];
    };
    const Face faces[6] = {
        { { { -h, -h, h }, { h, -h, h }, { h, h, h }, { -h, h, h } } },     // +z
        { { { h, -h, -h }, { -h, -h, -h }, { -h, h, -h }, { h, h, -h } } }, // -z
        { { { h, -h, h }, { h, -h, -h }, { h, h, -h }, { h, h, h } } },     // +x
        { { { -h, -h, -h }, { -h, -h, h }, { -h, h, h }, { -h, h, -h } } }, // -x
        { { { -h, h, h }, { h, h, h }, { h, h, -h }, { -h, h, -h } } },     // +y
        { { { -h, -h, -h }, { h, -h, -h }, { h, -h, h }, { -h, -h, h } } }, // -y
    };
    const float uv[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    R3MMeshSpec mesh;
    mesh.name = "cube";
    for (const Face& face : faces) {
        // base shifts each face's two triangles, 0-1-2 and 0-2-3, onto that face's four vertices,
        // giving 24 vertices and 36 indices.
        uint32_t base = uint32_t(mesh.vertices.size());
        for (int i = 0; i < 4; ++i)
            mesh.vertices.push_back({ face.c[i][0], face.c[i][1], face.c[i][2], uv[i][0], uv[i][1] });
        for (uint32_t i : { 0u, 1u, 2u, 0u, 2u, 3u })
            mesh.indices.push_back(base + i);
    }
    R3MModelSpec spec;
    spec.materials.push_back({ "cube", textureName });
    spec.meshes.push_back(mesh);
    return spec;
}

}
