#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {
class VyrReader;
}

namespace tyr5album {

namespace album {
class AlbumDirectory;
}

// The commands that declare the album tree: 0x300 makes a directory, 0x301 a picture, 0x302 stores
// a directory's number of entries into a variable and 0x303 removes an element or empties a
// directory. Malformed requests (a path that is not absolute, a missing parent directory, a taken
// name, no variable) change nothing. Every command completes at once.
class AlbumModelCmdExecutor final : public tyr::NoBlockCodeCmdExecutorImpl<AlbumModelCmdExecutor> {
public:
    enum Code : uint32_t {
        Directory = 0x300,
        Picture = 0x301,
        CountEntries = 0x302,
        Remove = 0x303,
    };

    // The reader gives the picture images their resources; it is not owned (it may be null in tests
    // that only build trees).
    explicit AlbumModelCmdExecutor(tyr::VyrReader* reader);

    static const tyr::CodeCmdTableRow<AlbumModelCmdExecutor>* commandTable();

    const std::shared_ptr<album::AlbumDirectory>& root() const { return m_root; }

private:
    void execDirectory();
    void execPicture();
    void execCountEntries();
    void execRemove();

    tyr::VyrReader* m_reader;
    std::shared_ptr<album::AlbumDirectory> m_root;
};

}
