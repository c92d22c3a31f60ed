/*
 * Loads r3m model files, where each object is a 20-byte header (tag, id, group count, children
 * size, body size), then groups of child objects, then a body whose layout depends on the kind.
 * Reader walks this tree depth first. It attaches each known child to its parent through addChild,
 * reads the parent's body, checks it in validate, and only then registers it by id with the object
 * manager, so a body can refer only to objects already finished. Source sits under every read and
 * compares each size taken from the file with the bytes still left before anything is allocated.
 * loadR3M uses a fresh manager for each load and requires the root to be a file object.
 */
#include "scene3d/R3MReader.h"

#include "core/FileInputStream.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/LimitedSizeInputStream.h"
#include "core/LittleEndian.h"
#include "core/MemoryInputStream.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace ruvo::gl::r3m {

namespace {

// Packs four characters little-endian, first character in the low byte, so a tag compares equal to
// the u32 read from the header: "Modl" gives 'M' | 'o' << 8 | 'd' << 16 | 'l' << 24.
constexpr uint32_t makeTag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16
        | uint32_t(uint8_t(t[3])) << 24;
}

// Sentinel for a stream of unknown length: consume never lowers it, and require never fails
// against it because no uint64_t exceeds it.
constexpr uint64_t kUnknownLength = std::numeric_limits<uint64_t>::max();
// 1 MiB, the step by which bytes() grows its buffer.
constexpr size_t kChunk = 1 << 20;
// Five 4-byte header fields; readObject requires at least this many bytes for every announced
// child.
constexpr uint32_t kHeaderSize = 20;

[[noreturn]] void formatError(const char* reason)
{
    io::throwIOFormatException(reason);
}

// How many bytes the stream can still deliver, when that is known.
uint64_t bytesLeft(io::InputStream& in)
{
    if (auto* limited = dynamic_cast<io::LimitedSizeInputStream*>(&in))
        return limited->remaining();
    if (auto* memory = dynamic_cast<io::MemoryInputStream*>(&in))
        return memory->remaining();
    // A file's remainder is its size minus its position, or 0 when the position lies past the end;
    // an IOException from either call falls through to an unknown length.
    if (auto* file = dynamic_cast<io::FileInputStream*>(&in)) {
        try {
            int64_t size = file->size(), here = file->tell();
            return size >= here ? uint64_t(size - here) : 0;
        } catch (const io::IOException&) {
        }
    }
    return kUnknownLength;
}

// The stream of one load, counting what is left of it. Every size taken from the file is compared with
// that count before memory is reserved; when the length is unknown, large reads grow their buffer chunk by
// chunk so that a false size fails at the end of the data, not at the allocation.
class Source {
public:
    explicit Source(io::InputStream& in) : m_in(in), m_left(bytesLeft(in)) {}

    io::InputStream& stream() { return m_in; }
    uint64_t left() const { return m_left; }

    // Throws when n exceeds what is left. With an unknown length it always passes, so a false size
    // then surfaces only when the data runs out.
    void require(uint64_t n) const
    {
        if (n > m_left)
            formatError("r3m: size beyond the end of the data");
    }
    // Checks first, then reads, then counts, so a failed read never lowers the remaining count.
    void read(void* buffer, size_t n)
    {
        require(n);
        io::readFully(m_in, buffer, n);
        consume(n);
    }
    uint32_t u32()
    {
        uint8_t b[4];
        read(b, 4);
        return core::loadLe32(b);
    }
    int32_t i32() { return int32_t(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    // Skips in steps of at most 2^30 bytes per skipFully call, counting each step as consumed.
    void skip(uint64_t n)
    {
        require(n);
        while (n > 0) {
            int64_t step = int64_t(std::min<uint64_t>(n, uint64_t(1) << 30));
            io::skipFully(m_in, step);
            consume(uint64_t(step));
            n -= uint64_t(step);
        }
    }
    // With a known length a false n fails at require before any allocation. With an unknown length
    // the buffer grows by kChunk per read: n = 2.5 MiB grows 1 MiB, 1 MiB, then 0.5 MiB. A claimed
    // 4 GiB therefore fails once the real data ends instead of allocating it all up front.
    void bytes(std::vector<uint8_t>& out, uint64_t n)
    {
        require(n);
        out.clear();
        while (out.size() < n) {
            size_t at = out.size();
            size_t step = size_t(std::min<uint64_t>(n - at, kChunk));
            out.resize(at + step);
            read(out.data() + at, step);
        }
    }
    // A u32 byte count precedes the bytes, and it is capped at MaxStringLength before anything is
    // read. The bytes go unchanged into the std::string.
    std::string string()
    {
        uint32_t length = u32();
        if (length > MaxStringLength)
            formatError("r3m: string too long");
        std::vector<uint8_t> b;
        bytes(b, length);
        return std::string(b.begin(), b.end());
    }

private:
    // Leaves the unknown-length sentinel untouched so it never counts down into a real-looking
    // value.
    void consume(uint64_t n)
    {
        if (m_left != kUnknownLength)
            m_left -= n;
    }

    io::InputStream& m_in;
    uint64_t m_left;
};

// Unknown tags give nullptr, which readObject treats as an object to skip.
std::shared_ptr<R3MObject> createObject(uint32_t tag)
{
    switch (tag) {
    case makeTag("RcmF"): return std::make_shared<R3MFile>();
    case makeTag("RcmV"): return std::make_shared<R3MFileVersion>();
    case makeTag("Modl"): return std::make_shared<R3MModel>();
    case makeTag("Mesh"): return std::make_shared<R3MMesh>();
    case makeTag("MSub"): return std::make_shared<R3MSubset>();
    case makeTag("Mtrl"): return std::make_shared<R3MMaterial>();
    case makeTag("Bone"): return std::make_shared<R3MBone>();
    case makeTag("VtxB"): return std::make_shared<R3MVertexBuffer>();
    case makeTag("IdxB"): return std::make_shared<R3MIndexBuffer>();
    case makeTag("BytA"): return std::make_shared<R3MByteArray>();
    default: return nullptr;
    }
}

// Null when the object is null or of another kind; the static cast relies on each kind value
// belonging to one class.
template <class T>
std::shared_ptr<T> as(const std::shared_ptr<R3MObject>& object, R3MKind kind)
{
    return object && object->kind == kind ? std::static_pointer_cast<T>(object) : nullptr;
}

// Keeps the children the object's kind holds; the others were registered and are dropped here.
void addChild(R3MObject& parent, const std::shared_ptr<R3MObject>& child)
{
    switch (parent.kind) {
    case R3MKind::File: {
        auto& file = static_cast<R3MFile&>(parent);
        // A second version or model child replaces the earlier one.
        if (auto version = as<R3MFileVersion>(child, R3MKind::FileVersion))
            file.version = version;
        else if (auto model = as<R3MModel>(child, R3MKind::Model))
            file.model = model;
        break;
    }
    case R3MKind::Model: {
        auto& model = static_cast<R3MModel&>(parent);
        // The outer switch already matched the child's kind, so as<> cannot return null in these
        // pushes.
        switch (child->kind) {
        case R3MKind::VertexBuffer: model.vertexBuffers.push_back(as<R3MVertexBuffer>(child, child->kind)); break;
        case R3MKind::IndexBuffer: model.indexBuffers.push_back(as<R3MIndexBuffer>(child, child->kind)); break;
        case R3MKind::Material: model.materials.push_back(as<R3MMaterial>(child, child->kind)); break;
        case R3MKind::Bone: model.bones.push_back(as<R3MBone>(child, child->kind)); break;
        case R3MKind::Mesh: model.meshes.push_back(as<R3MMesh>(child, child->kind)); break;
        default: break;
        }
        break;
    }
    case R3MKind::Mesh:
        if (auto subset = as<R3MSubset>(child, R3MKind::Subset))
            static_cast<R3MMesh&>(parent).subsets.push_back(subset);
        break;
    case R3MKind::VertexBuffer:
        if (auto data = as<R3MByteArray>(child, R3MKind::ByteArray))
            static_cast<R3MVertexBuffer&>(parent).data = data;
        break;
    case R3MKind::IndexBuffer:
        if (auto data = as<R3MByteArray>(child, R3MKind::ByteArray))
            static_cast<R3MIndexBuffer&>(parent).data = data;
        break;
    default:
        break;
    }
}

// One load's tree walk, sharing the manager and the Source with every nested call.
class Reader {
public:
    Reader(R3MObjectManagerConcrete& manager, Source& source) : m_manager(manager), m_in(source) {}

    std::shared_ptr<R3MObject> readObject(int depth);

private:
    // Id -1 means no reference. Any other id must already be registered with the requested kind,
    // or the load fails. Registration follows validate, so an object may refer to its own
    // descendants and to earlier finished trees, but never to itself or an ancestor.
    template <class T>
    std::shared_ptr<T> reference(R3MKind kind)
    {
        int32_t id = m_in.i32();
        if (id == -1)
            return nullptr;
        auto target = as<T>(m_manager.findObject(id), kind);
        if (!target)
            formatError("r3m: reference to a missing object or one of another kind");
        return target;
    }
    // Fills the elements in storage order from consecutive floats.
    Matrix4 matrix()
    {
        Matrix4 m;
        for (float& e : m.e)
            e = m_in.f32();
        return m;
    }
    R3MColor color()
    {
        R3MColor c;
        c.r = m_in.f32();
        c.g = m_in.f32();
        c.b = m_in.f32();
        c.a = m_in.f32();
        return c;
    }
    void readBody(R3MObject& object);
    void validate(const R3MObject& object);

    R3MObjectManagerConcrete& m_manager;
    Source& m_in;
};

// The root is read at depth 0. With MaxGroupDepth 64, a child at depth 65 fails.
std::shared_ptr<R3MObject> Reader::readObject(int depth)
{
    if (depth > MaxGroupDepth)
        formatError("r3m: objects nested too deep");
    R3MObjectHeader header;
    header.tag = m_in.u32();
    header.id = m_in.i32();
    header.groupCount = m_in.u32();
    header.childrenSize = m_in.u32();
    header.bodySize = m_in.u32();

    // An object of unknown kind is passed over by its two size fields and is never registered.
    std::shared_ptr<R3MObject> object = createObject(header.tag);
    if (!object) {
        m_in.skip(header.childrenSize);
        m_in.skip(header.bodySize);
        return nullptr;
    }
    object->header = header;

    // Each group needs at least its 4-byte count, so a header announcing 1,000,000 groups needs
    // 4,000,000 bytes left before the loop starts.
    m_in.require(uint64_t(header.groupCount) * 4);
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        uint32_t count = m_in.u32();
        // Each child needs at least a header, so a count of 50,000 requires 1,000,000 bytes.
        // Children of unknown kind return null and are dropped.
        m_in.require(uint64_t(count) * kHeaderSize);
        for (uint32_t i = 0; i < count; ++i)
            if (std::shared_ptr<R3MObject> child = readObject(depth + 1))
                addChild(*object, child);
    }
    // Children come first so validate sees attached byte arrays. Registering last keeps half-read
    // objects out of reach; on a duplicate id the first object stays.
    readBody(*object);
    validate(*object);
    m_manager.registerObject(header.id, object);
    return object;
}

// Fields are read in a fixed order per kind; bodySize is consulted only for byte arrays and the
// file object.
void Reader::readBody(R3MObject& object)
{
    switch (object.kind) {
    case R3MKind::FileVersion: {
        auto& version = static_cast<R3MFileVersion&>(object);
        version.major = m_in.i32();
        version.minor = m_in.i32();
        break;
    }
    case R3MKind::Model:
        static_cast<R3MModel&>(object).rootBone = reference<R3MBone>(R3MKind::Bone);
        break;
    case R3MKind::Mesh: {
        auto& mesh = static_cast<R3MMesh&>(object);
        mesh.name = m_in.string();
        mesh.vertexBuffer = reference<R3MVertexBuffer>(R3MKind::VertexBuffer);
        mesh.indexBuffer = reference<R3MIndexBuffer>(R3MKind::IndexBuffer);
        mesh.bone = reference<R3MBone>(R3MKind::Bone);
        break;
    }
    case R3MKind::Subset: {
        auto& subset = static_cast<R3MSubset&>(object);
        subset.primitiveType = m_in.i32();
        subset.startIndex = m_in.u32();
        subset.indexCount = m_in.u32();
        subset.startVertex = m_in.u32();
        subset.vertexCount = m_in.u32();
        subset.material = reference<R3MMaterial>(R3MKind::Material);
        break;
    }
    case R3MKind::Material: {
        auto& material = static_cast<R3MMaterial&>(object);
        material.name = m_in.string();
        material.diffuse = color();
        material.ambient = color();
        material.specular = color();
        material.emissive = color();
        material.power = m_in.f32();
        material.textureFileName = m_in.string();
        break;
    }
    case R3MKind::Bone: {
        auto& bone = static_cast<R3MBone&>(object);
        bone.name = m_in.string();
        bone.matrix = matrix();
        bone.parent = reference<R3MBone>(R3MKind::Bone);
        break;
    }
    case R3MKind::VertexBuffer: {
        auto& buffer = static_cast<R3MVertexBuffer&>(object);
        buffer.fvf = m_in.i32();
        buffer.stride = m_in.i32();
        buffer.vertexCount = m_in.u32();
        // Positions are read at offset 0, and texture coordinates at an offset derived from the
        // format bits.
        buffer.positionOffset = 0;
        buffer.textureOffset = getTextureCoordinateOffset(buffer.fvf);
        break;
    }
    case R3MKind::IndexBuffer: {
        auto& buffer = static_cast<R3MIndexBuffer&>(object);
        buffer.indexSize = m_in.i32();
        buffer.indexCount = m_in.u32();
        break;
    }
    // A byte array's body is exactly its bodySize bytes.
    case R3MKind::ByteArray:
        m_in.bytes(static_cast<R3MByteArray&>(object).bytes, object.header.bodySize);
        break;
    case R3MKind::File:
        m_in.skip(object.header.bodySize);
        break;
    }
}

// Runs after children are attached and references resolved; a mesh's buffers were validated when
// they were registered.
void Reader::validate(const R3MObject& object)
{
    switch (object.kind) {
    case R3MKind::File:
        if (!static_cast<const R3MFile&>(object).model)
            formatError("r3m: file without a model");
        break;
    case R3MKind::Mesh: {
        const auto& mesh = static_cast<const R3MMesh&>(object);
        if (!mesh.vertexBuffer || !mesh.indexBuffer)
            formatError("r3m: mesh without vertex or index buffer");
        uint32_t vertexTotal = mesh.vertexBuffer->vertexCount;
        uint32_t indexTotal = mesh.indexBuffer->indexCount;
        for (const auto& subset : mesh.subsets) {
            // The start is checked first, and the count is checked by subtraction, so no sum can
            // overflow. With indexTotal 30 and startIndex 24, indexCount may be at most 6, and 7
            // fails. A buffer with zero indices rejects every subset.
            if (subset->primitiveType < R3MPointList || subset->primitiveType > R3MTriangleStrip
                || subset->startIndex >= indexTotal || subset->indexCount > indexTotal - subset->startIndex
                || subset->startVertex >= vertexTotal || subset->vertexCount > vertexTotal - subset->startVertex)
                formatError("r3m: subset outside its buffers");
        }
        break;
    }
    case R3MKind::VertexBuffer: {
        const auto& buffer = static_cast<const R3MVertexBuffer&>(object);
        // Drawing reads the position at 0 and (u, v) at the texture offset of every vertex.
        int32_t minimumStride = std::max(12, buffer.textureOffset + 8);
        // Example: fvf 0x112 gives a texture offset of 24, so the minimum stride is 32 and a
        // stride of 28 fails. The stride is also capped at 128, and at least one of the bits 0xF00
        // must be set.
        if (buffer.stride > 128 || buffer.stride < minimumStride || (buffer.fvf & 0xF00) == 0)
            formatError("r3m: vertex layout that cannot be drawn");
        // The product is formed in 64 bits, so a large stride times a large vertex count cannot
        // wrap to match a small array.
        if (!buffer.data || uint64_t(buffer.stride) * buffer.vertexCount != buffer.data->bytes.size())
            formatError("r3m: vertex data of the wrong size");
        break;
    }
    case R3MKind::IndexBuffer: {
        const auto& buffer = static_cast<const R3MIndexBuffer&>(object);
        if (buffer.indexSize != 2 && buffer.indexSize != 4)
            formatError("r3m: index size neither 2 nor 4");
        if (!buffer.data || uint64_t(buffer.indexSize) * buffer.indexCount != buffer.data->bytes.size())
            formatError("r3m: index data of the wrong size");
        break;
    }
    default:
        break;
    }
}

}

// A fresh Source for each call, so the remaining count covers this read only.
std::shared_ptr<R3MObject> R3MObjectManagerConcrete::readObject(io::InputStream& stream)
{
    Source source(stream);
    Reader reader(*this, source);
    return reader.readObject(0);
}

std::shared_ptr<R3MObject> R3MObjectManagerConcrete::findObject(int32_t id) const
{
    auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : it->second;
}

// emplace leaves an existing entry in place, which is what keeps the first object under a
// duplicate id.
void R3MObjectManagerConcrete::registerObject(int32_t id, const std::shared_ptr<R3MObject>& object)
{
    m_objects.emplace(id, object);
}

// The manager lives only for this load; objects stay alive through the shared pointers held by the
// returned file.
std::shared_ptr<R3MFile> loadR3M(io::InputStream& stream)
{
    R3MObjectManagerConcrete manager;
    auto file = as<R3MFile>(manager.readObject(stream), R3MKind::File);
    if (!file)
        formatError("r3m: the root object is not a file object");
    return file;
}

// The masked bits choose a base offset, and four further bits each add to it. For 0x112, the mask
// leaves 0x002, giving 12, and bit 0x010 adds 12, giving 24. 0x4002 gives 16, and any unlisted
// masked value gives a base of 0.
int32_t getTextureCoordinateOffset(int32_t fvf)
{
    int32_t offset = 0;
    switch (fvf & 0x400E) {
    case 0x002: offset = 12; break;
    case 0x004: offset = 16; break;
    case 0x006: offset = 16; break;
    case 0x008: offset = 20; break;
    case 0x00A: offset = 24; break;
    case 0x00C: offset = 28; break;
    case 0x00E: offset = 32; break;
    case 0x4002: offset = 16; break;
    default: break;
    }
    if (fvf & 0x010)
        offset += 12;
    if (fvf & 0x020)
        offset += 4;
    if (fvf & 0x040)
        offset += 4;
    if (fvf & 0x080)
        offset += 4;
    return offset;
}

}
