/*
 * Tracks which album pictures count as seen and which carry a check mark, and writes both to and
 * reads them from saved records. The seen state resolves a path against the album tree:
 * directories always count, and a single-image picture also counts when the read-check list
 * reports its resource as read. The check state stores only explicit marks over a checked default.
 * Both records are a tag followed by paths and end with an empty string, which is why empty paths
 * are never written.
 */
#include "album/AlbumState.h"

#include "album/AlbumImageVyr.h"
#include "album/AlbumModel.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

namespace tyr5album {

using namespace album;

namespace {

void writeMagic(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeInt32(stream, static_cast<int32_t>(kAlbumStateMagic));
}

// Reads paths until the empty one that ends the list.
template<typename Store>
void readPaths(ruvo::io::InputStream& stream, Store&& store)
{
    for (;;) {
        std::u16string path = ruvo::io::readWString(stream, kMaxAlbumStatePath);
        if (path.empty())
            return;
        store(std::move(path));
    }
}

}

AlbumSeenStateVyr::AlbumSeenStateVyr(std::shared_ptr<AlbumDirectory> root, const tyr::ResourceReadCheckList* readCheckList)
    : m_root(std::move(root))
    , m_readCheckList(readCheckList)
{
}

bool AlbumSeenStateVyr::isSeen(const std::u16string& path)
{
    if (m_allSeen)
        return true;
    std::shared_ptr<AlbumElement> element = findElement(m_root, path);
    if (!element)
        return false;
    if (dynamic_cast<AlbumDirectory*>(element.get()))
        return true;
    auto* picture = dynamic_cast<AlbumPicture*>(element.get());
    if (!picture || !picture->getImage())
        return false;
    if (auto* single = dynamic_cast<AlbumImageVyr*>(picture->getImage().get()))
        return m_seen.count(path) != 0 || (m_readCheckList && single->isRead(*m_readCheckList));
    // Multiple-image pictures count only through the seen set, never through the read-check list.
    if (dynamic_cast<AlbumMultipleImageVyr*>(picture->getImage().get()))
        return m_seen.count(path) != 0;
    return false;
}

void AlbumSeenStateVyr::markSeen(const std::u16string& path)
{
    // The set stays empty while everything counts as seen.
    if (!m_allSeen)
        m_seen.insert(path);
}

void AlbumSeenStateVyr::markAllSeen()
{
    m_allSeen = true;
    m_seen.clear();
}

bool AlbumSeenStateVyr::reset()
{
    m_allSeen = false;
    m_seen.clear();
    return true;
}

void AlbumSeenStateVyr::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeBool(stream, m_allSeen);
    writeMagic(stream);
    for (const std::u16string& path : m_seen) {
        if (!path.empty())
            ruvo::io::writeWString(stream, path);
    }
    ruvo::io::writeWString(stream, std::u16string());
}

bool AlbumSeenStateVyr::load(ruvo::io::InputStream& stream)
{
    bool allSeen = ruvo::io::readBool(stream);
    // The flag is read into a local and stored only after the tag matches, so a bad tag leaves the
    // state as it was.
    if (static_cast<uint32_t>(ruvo::io::readInt32(stream)) != kAlbumStateMagic)
        throw ruvo::io::IOFormatException("album seen state: wrong record tag");
    m_allSeen = allSeen;
    m_seen.clear();
    readPaths(stream, [this](std::u16string path) { m_seen.insert(std::move(path)); });
    return true;
}

bool AlbumCheckStateVyr::isChecked(const std::u16string& path)
{
    auto it = m_marks.find(path);
    return it == m_marks.end() || it->second;
}

void AlbumCheckStateVyr::setChecked(const std::u16string& path, bool checked)
{
    m_marks[path] = checked;
}

bool AlbumCheckStateVyr::reset()
{
    m_marks.clear();
    return true;
}

void AlbumCheckStateVyr::save(ruvo::io::OutputStream& stream)
{
    writeMagic(stream);
    for (const auto& [path, checked] : m_marks) {
        if (!checked && !path.empty())
            ruvo::io::writeWString(stream, path);
    }
    ruvo::io::writeWString(stream, std::u16string());
}

bool AlbumCheckStateVyr::load(ruvo::io::InputStream& stream)
{
    if (static_cast<uint32_t>(ruvo::io::readInt32(stream)) != kAlbumStateMagic)
        return false;
    // The marks are cleared only after the tag matches, so a wrong tag keeps the old marks.
    m_marks.clear();
    readPaths(stream, [this](std::u16string path) { m_marks[std::move(path)] = false; });
    return true;
}

}
