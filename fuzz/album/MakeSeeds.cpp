// Writes the starting corpus of the album fuzz target: the check and seen records as the album's
// own writers save them, for an empty state, a state with marks and seen pictures, and the state
// where everything is seen. Usage: fuzz_album_seeds <corpus root>
#include "core/ByteArrayOutputStream.h"
#include "fuzz/album/AlbumScene.h"
#include "fuzz/support/Seeds.h"

namespace {

using tyr5album::AlbumCheckStateVyr;
using tyr5album::AlbumSeenStateVyr;

void keep(tyr::fuzz::Seeds& seeds, const std::string& name, AlbumCheckStateVyr& check, AlbumSeenStateVyr& seen)
{
    ruvo::io::ByteArrayOutputStream out;
    check.save(out);
    seen.save(out);
    seeds.save("album_state_records", name, out.data(), out.length());
}

}

int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);
    tyr::fuzz::AlbumScene scene;
    AlbumCheckStateVyr check;
    AlbumSeenStateVyr seen(scene.root, scene.readChecks.get());
    check.reset();
    seen.reset();
    keep(seeds, "empty", check, seen);
    check.setChecked(u"/d/multi", false);
    check.setChecked(u"/d/e/deep", false);
    check.setChecked(u"/d/single", true);
    seen.markSeen(u"/d/multi");
    seen.markSeen(u"/d/e/deep");
    seen.markSeen(u"/gone");
    keep(seeds, "marks", check, seen);
    seen.markAllSeen();
    keep(seeds, "all-seen", check, seen);
    return seeds.status();
}
