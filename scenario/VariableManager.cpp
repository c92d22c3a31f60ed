/*
 * Owns the scenario's system and game variable objects, the stack of auto-variable frames and the
 * ring of live variable references, and saves and loads them as tagged object graphs. A game save
 * adds the game object, then each frame, then each live reference's object as writer roots,
 * followed by the frame ids and the reference paths. Load reads these back in the same order, so
 * object 0 is the game variables and objects 1 to n are the frames. References read from a save
 * wait in a pending list until readReference claims them by index. VM errors during save or load
 * are rethrown as I/O exceptions.
 */
#include "scenario/VariableManager.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "scenario/ObjectReader.h"
#include "scenario/ObjectReaderTYR5Stream.h"
#include "scenario/ObjectWriter.h"
#include "scenario/ObjectWriterTYR5Stream.h"
#include "scenario/PrimitiveType.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <cstring>

namespace tyr {

namespace {

// Four-byte markers open each block, so a load given the other kind of block returns false instead
// of parsing it.
constexpr char kGameTag[4] { 'V', 'a', 'r', 'G' };
constexpr char kSystemTag[4] { 'V', 'a', 'r', 'S' };

using GraphReader = ketvm::ObjectReader<ObjectReaderTYR5Stream>;

// The four tag bytes; false when they differ. A short read raises IOFormatException.
bool readTag(ruvo::io::InputStream& stream, const char (&tag)[4])
{
    char read[4];
    ruvo::io::readFully(stream, read, sizeof read);
    return std::memcmp(read, tag, sizeof read) == 0;
}

void writeTag(ruvo::io::OutputStream& stream, const char (&tag)[4])
{
    stream.write(tag, sizeof tag);
}

// A save fails as IOException, a load of data the VM cannot take as IOFormatException; both keep
// the VM's text for the log.
template<typename Exception, typename Work>
auto translateVmErrors(Work&& work)
{
    try {
        // The lambda's result passes through; only VMException is translated, and any other
        // exception propagates as it is.
        return work();
    } catch (const ketvm::VMException& error) {
        throw Exception(error.what());
    }
}

void report(const char* message)
{
    // The translated text is passed as the argument to %s rather than used as the format.
    ruvo::core::log(ruvo::core::LogLevelError, u"%s", ruvo::core::translate(message));
}

}

VariableManager::VariableManager(VyrReader& reader)
    : m_reader(reader)
    , m_int8Type(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int8))
    , m_int16Type(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int16))
    , m_int32Type(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int32))
{
    // Types and both variable objects are set up from the reader before the manager registers as
    // its listener.
    loaded(reader);
    reader.addListener(this);
}

VariableManager::~VariableManager()
{
    // References held elsewhere stay valid; they just stop being a list.
    detachLiveReferences();
}

void VariableManager::loaded(VyrReader& reader)
{
    // The type manager must be taken first, because both resets create their objects through it.
    m_types = reader.typeManager();
    resetSystemVariables();
    resetGameVariables();
}

ketvm::ObjectRef VariableManager::createVariableObject(int32_t typeIndex) const
{
    // A missing type manager and an out-of-range index raise the same error; the unsigned cast
    // runs only after the negative test.
    if (!m_types || typeIndex < 0 || static_cast<uint32_t>(typeIndex) >= m_types->typeCount())
        throw ketvm::VMException("Invalid type index.");
    return ketvm::ObjectRef::adopt(ketvm::Object::create(m_types->typeAt(static_cast<uint32_t>(typeIndex))));
}

bool VariableManager::resetGameVariables()
{
    // The game object is created first; if creation throws, the frames and references stay as they
    // were.
    m_gameVariables = createVariableObject(m_reader.gameVariableTypeIndex());
    // Frame ids restart at 1, so ids from before the reset can recur.
    m_nextFrameId = 1;
    m_frames.clear();
    m_currentFrame.reset();
    // Outstanding VariableRef handles survive the reset but leave the saved list, and
    // writeReference then saves them as null.
    detachLiveReferences();
    m_loadedReferences.clear();
    return true;
}

bool VariableManager::resetSystemVariables()
{
    m_systemVariables = createVariableObject(m_reader.systemVariableTypeIndex());
    return true;
}

void VariableManager::detachLiveReferences()
{
    // Taking the sentinel out leaves the other references in a ring of their own.
    m_liveReferences.unlink();
}

void VariableManager::saveGameVariables(ruvo::io::OutputStream& stream)
{
    translateVmErrors<ruvo::io::IOException>([&] {
        writeTag(stream, kGameTag);
        ObjectWriterTYR5Stream binding(stream, m_reader);
        ketvm::ObjectWriter writer(binding, m_types);
        // Root order is the contract with loadGameVariables: the game object first, then the
        // frames in stack order, then one root per live reference.
        writer.addObject(m_gameVariables.get());
        for (const AutoVariableFrame& frame : m_frames)
            writer.addObject(frame.object.get());
        uint32_t referenceCount = 0;
        for (VariableRef* at = m_liveReferences.m_next; at != &m_liveReferences; at = at->m_next) {
            writer.addObject(at->m_reference.object().get());
            ++referenceCount;
        }
        writer.collectObjects();
        writer.collectTypes();
        writer.writeTypes();
        writer.writeObjects();

        // The frame ids and the reference paths follow the graph, and the paths point into objects
        // that the graph already contains.
        ruvo::io::writeUInt64(stream, m_nextFrameId);
        ruvo::io::writeSize32(stream, m_frames.size());
        for (const AutoVariableFrame& frame : m_frames)
            ruvo::io::writeUInt64(stream, frame.id);
        ruvo::io::writeUInt32(stream, referenceCount);
        for (VariableRef* at = m_liveReferences.m_next; at != &m_liveReferences; at = at->m_next)
            writer.writeReferencePath(at->m_reference);
        // References still pending from a load are dropped once a save has succeeded, so
        // readReference can no longer claim them.
        m_loadedReferences.clear();
    });
}

// Everything is read before anything is replaced, so a load that fails leaves the variables,
// frames and references as they were.
bool VariableManager::loadGameVariables(ruvo::io::InputStream& stream)
{
    // A wrong tag returns false after consuming only the four tag bytes, with no variables
    // changed.
    if (!readTag(stream, kGameTag))
        return false;
    translateVmErrors<ruvo::io::IOFormatException>([&] {
        ObjectReaderTYR5Stream binding(stream, m_reader);
        GraphReader reader(binding, m_types);
        reader.readTypes();
        reader.readObjects();
        reader.resolveForwardReferences();

        // From here on the block may hold cycles; a failure cuts them so that they die with the reader.
        uint64_t nextFrameId = 0;
        std::vector<AutoVariableFrame> frames;
        std::vector<ketvm::Reference> references;
        ketvm::ObjectRef game;
        try {
            nextFrameId = ruvo::io::readUInt64(stream);
            uint32_t frameCount = ruvo::io::readUInt32(stream);
            // Object k, counting from 1, pairs with the k-th frame id, matching the order in which
            // saveGameVariables added the frame roots after the game object.
            for (uint32_t k = 1; k <= frameCount; ++k)
                frames.push_back({ ruvo::io::readUInt64(stream), reader.objectAt(k) });
            uint32_t referenceCount = ruvo::io::readUInt32(stream);
            for (uint32_t k = 0; k < referenceCount; ++k)
                references.push_back(reader.readStorageReference());
        } catch (...) {
            frames.clear();
            references.clear();
            // An empty root list makes every object read unreachable.
            reader.releaseUnreachableObjects({});
            throw;
        }
        game = reader.objectAt(0);
        std::vector<const ketvm::Object*> roots { game.get() };
        for (const AutoVariableFrame& frame : frames)
            roots.push_back(frame.object.get());
        for (const ketvm::Reference& reference : references)
            roots.push_back(reference.object().get());
        // Objects reachable from none of the game object, the frames or the references are
        // released before anything is installed.
        reader.releaseUnreachableObjects(roots);

        m_gameVariables = std::move(game);
        m_nextFrameId = nextFrameId;
        for (AutoVariableFrame& frame : frames)
            m_frames.push_back(std::move(frame));
        // The newest frame becomes current; an empty stack leaves no frame selected.
        if (m_frames.empty())
            m_currentFrame.reset();
        else
            m_currentFrame = m_frames.size() - 1;
        // Pending references wait here until readReference claims them by index; any left over are
        // dropped by the next save or game reset.
        m_loadedReferences = std::move(references);
    });
    return true;
}

void VariableManager::saveSystemVariables(ruvo::io::OutputStream& stream)
{
    translateVmErrors<ruvo::io::IOException>([&] {
        writeTag(stream, kSystemTag);
        ObjectWriterTYR5Stream binding(stream, m_reader);
        ketvm::ObjectWriter writer(binding, m_types);
        writer.addObject(m_systemVariables.get());
        writer.collectObjects();
        writer.collectTypes();
        writer.writeTypes();
        writer.writeObjects();
    });
}

bool VariableManager::loadSystemVariables(ruvo::io::InputStream& stream)
{
    if (!readTag(stream, kSystemTag))
        return false;
    translateVmErrors<ruvo::io::IOFormatException>([&] {
        ObjectReaderTYR5Stream binding(stream, m_reader);
        GraphReader reader(binding, m_types);
        reader.readTypes();
        reader.readObjects();
        reader.resolveForwardReferences();
        ketvm::ObjectRef system = reader.objectAt(0);
        // Only what the system object reaches is kept.
        reader.releaseUnreachableObjects({ system.get() });
        m_systemVariables = std::move(system);
    });
    return true;
}

void VariableManager::enterAutoVariableFrame(uint32_t typeIndex)
{
    if (!m_types || typeIndex >= m_types->typeCount())
        throw ketvm::VMException("Invalid type index.");
    ketvm::ObjectRef object = ketvm::ObjectRef::adopt(ketvm::Object::create(m_types->typeAt(typeIndex)));
    pushAutoVariableFrame(object.get());
}

void VariableManager::pushAutoVariableFrame(ketvm::Object* object)
{
    // The frame takes the id before the counter advances: a counter of 5 gives the frame 5 and
    // leaves 6.
    uint64_t id = m_nextFrameId;
    // An id of 0 is sticky; otherwise ids count up and skip 0 when they wrap.
    if (m_nextFrameId != 0 && ++m_nextFrameId == 0)
        m_nextFrameId = 1;
    // Built from the raw pointer rather than adopted, so the frame takes its own count, while
    // enterAutoVariableFrame's adopted count ends with its local.
    m_frames.push_back({ id, ketvm::ObjectRef(object) });
    m_currentFrame = m_frames.size() - 1;
}

void VariableManager::leaveAutoVariableFrame(uint32_t typeIndex)
{
    // An empty stack is a scenario error that is logged, not thrown, and the call then does
    // nothing.
    if (m_frames.empty()) {
        report(ruvo::messageId("Auto variable stack is empty. Failed to leave frame.\nPlease check the scenario files.\n"
                               "The scenario file may have lost saved game data compatibility."));
        return;
    }
    if (!m_types || typeIndex >= m_types->typeCount())
        throw ketvm::VMException("Invalid type index.");
    const ketvm::ObjectRef& newest = m_frames.back().object;
    // The newest frame must have exactly the requested type object, not merely an equal type; a
    // mismatch leaves the stack untouched.
    if (!newest || newest->type().get() != m_types->typeAt(typeIndex).get()) {
        report(ruvo::messageId("Auto variable stack has lost consistency. Failed to leave frame.\nPlease check the "
                               "scenario files.\nThe scenario file may have lost saved game data compatibility."));
        return;
    }
    // Released after the list is consistent again.
    ketvm::ObjectRef leaving = std::move(m_frames.back().object);
    m_frames.pop_back();
    if (m_frames.empty())
        m_currentFrame.reset();
    else
        m_currentFrame = m_frames.size() - 1;
}

void VariableManager::selectAutoVariableFrame(uint32_t idLow, uint32_t idHigh)
{
    // The halves form the 64-bit id: idHigh 1 and idLow 2 give 0x100000002.
    uint64_t id = (static_cast<uint64_t>(idHigh) << 32) | idLow;
    m_currentFrame.reset();
    // The search runs from the newest frame down, so a repeated id selects the most recent frame;
    // no match leaves no frame current.
    for (size_t i = m_frames.size(); i-- > 0;) {
        if (m_frames[i].id == id) {
            m_currentFrame = i;
            return;
        }
    }
}

ketvm::Object* VariableManager::currentFrameObject() const
{
    const AutoVariableFrame* frame = currentFrame();
    return frame ? frame->object.get() : nullptr;
}

const AutoVariableFrame* VariableManager::currentFrame() const
{
    // Every change to m_frames also updates m_currentFrame, so a set index is always within the
    // stack.
    return m_currentFrame ? &m_frames[*m_currentFrame] : nullptr;
}

size_t VariableManager::liveReferenceCount() const
{
    size_t count = 0;
    for (const VariableRef* at = m_liveReferences.m_next; at != &m_liveReferences; at = at->m_next)
        ++count;
    return count;
}

VariableRef VariableManager::registerReference(const ketvm::Reference& reference)
{
    VariableRef registered;
    registered.m_reference = reference;
    // Linking after the sentinel's previous node appends at the end of the ring, so registration
    // order is the index order that writeReference saves.
    registered.linkAfter(*m_liveReferences.m_previous);
    return registered;
}

void VariableManager::writeReference(ruvo::io::OutputStream& stream, const VariableRef& reference)
{
    // Byte 1 means no reference. Byte 0 is followed by the reference's position in the live ring,
    // which is the index that readReference looks up in the pending list.
    if (reference.isNull()) {
        stream.writeByte(1);
        return;
    }
    uint32_t index = 0;
    for (const VariableRef* at = m_liveReferences.m_next; at != &m_liveReferences; at = at->m_next, ++index) {
        if (at == &reference) {
            stream.writeByte(0);
            ruvo::io::writeUInt32(stream, index);
            return;
        }
    }
    // A reference detached by a game reset has no place in the saved list. Its index would make
    // the save unloadable, so it is saved as no reference.
    ruvo::core::log(ruvo::core::LogLevelWarning,
        ruvo::core::translate("A variable reference that is no longer registered is saved as null."));
    stream.writeByte(1);
}

VariableRef VariableManager::readReference(ruvo::io::InputStream& stream)
{
    if (ruvo::io::readByte(stream) != 0)
        return VariableRef();
    uint32_t index = ruvo::io::readUInt32(stream);
    if (index >= m_loadedReferences.size())
        ruvo::io::throwIOFormatException("variable reference index out of range");
    // Each pending slot is emptied when claimed, so a second read of the same index registers an
    // empty Reference.
    ketvm::Reference place = std::move(m_loadedReferences[index]);
    m_loadedReferences[index] = ketvm::Reference();
    return registerReference(place);
}

ketvm::ObjectRef VariableManager::createStringObject(const std::u16string& text) const
{
    // String objects use the VM string code page and the three integer types built in the
    // constructor.
    return ketvm::ObjectRef::adopt(createStringObjectForCodePage(text, m_reader.vmStringCodePage(), m_int8Type, m_int16Type, m_int32Type));
}

void VariableManager::setString(const ketvm::Reference& reference, const std::u16string& text) const
{
    if (reference.isNull())
        return;
    // A VMException from the place is swallowed, so the variable is simply left unchanged.
    try {
        ketvm::ObjectSlot slot = reference.asObject();
        slot.set(createStringObject(text).get());
    } catch (const ketvm::VMException&) {
    }
}

// As with the other setters here, a null reference or a VMException leaves the variable as it was.
void setVariableInt(const ketvm::Reference& reference, int32_t value)
{
    if (reference.isNull())
        return;
    try {
        reference.asInt32().set(value);
    } catch (const ketvm::VMException&) {
    }
}

void setVariableBool(const ketvm::Reference& reference, bool value)
{
    if (reference.isNull())
        return;
    try {
        // A bool is stored as an int8 holding 0 or 1.
        reference.asInt8().set(value ? 1 : 0);
    } catch (const ketvm::VMException&) {
    }
}

void setVariableReal(const ketvm::Reference& reference, double value)
{
    if (reference.isNull())
        return;
    try {
        reference.asDouble().set(value);
    } catch (const ketvm::VMException&) {
    }
}

}
