// Reads arbitrary bytes as the album's two system context records, the check state and then the
// seen state, as the system context file holds them one after the other, over a fixed album tree.
// Nothing may crash or allocate beyond the bytes; every question about a path gets an answer; and
// what loaded must save and read back to the same state.
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "fuzz/album/AlbumScene.h"

#include <cstdlib>

namespace {

using tyr5album::AlbumCheckStateVyr;
using tyr5album::AlbumSeenStateVyr;

// Loads both records from the bytes; false when either refuses them.
bool loadBoth(const uint8_t* data, size_t size, AlbumCheckStateVyr& check, AlbumSeenStateVyr& seen)
{
    ruvo::io::MemoryInputStream in(data, data + size);
    try {
        return check.load(in) && seen.load(in);
    } catch (const ruvo::io::IOException&) {
        return false;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tyr::fuzz::AlbumScene scene;
    AlbumCheckStateVyr check;
    AlbumSeenStateVyr seen(scene.root, scene.readChecks.get());
    check.reset();
    seen.reset();
    if (!loadBoth(data, size, check, seen))
        return 0;
    for (const std::u16string& path : tyr::fuzz::AlbumScene::paths()) {
        seen.isSeen(path);
        check.isChecked(path);
    }
    for (const std::u16string& path : seen.seenPaths())
        seen.isSeen(path);

    ruvo::io::ByteArrayOutputStream out;
    check.save(out);
    seen.save(out);
    AlbumCheckStateVyr checkAgain;
    AlbumSeenStateVyr seenAgain(scene.root, scene.readChecks.get());
    if (!loadBoth(out.data(), out.length(), checkAgain, seenAgain))
        std::abort();
    if (seenAgain.seenPaths() != seen.seenPaths() || seenAgain.isAllSeen() != seen.isAllSeen())
        std::abort();
    for (const auto& [path, checked] : check.marks())
        if (!path.empty() && checkAgain.isChecked(path) != checked)
            std::abort();
    return 0;
}
