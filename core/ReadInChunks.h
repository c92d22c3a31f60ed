#pragma once

#include "core/InputStream.h"

#include <cstddef>

namespace ruvo::io {

// The piece size of readFullyInChunks.
inline constexpr size_t ReadChunkSize = 64 * 1024;

// Reads exactly n bytes in pieces of at most ReadChunkSize bytes: place(done, size) gives where
// the piece of `size` bytes that starts `done` bytes in goes (and may grow the buffer to hold it).
// So a count taken from damaged data never makes the caller allocate much more than the stream
// really holds. Fewer bytes than n throws IOFormatException.
template<typename Place>
void readFullyInChunks(InputStream& in, size_t n, Place&& place)
{
    for (size_t done = 0; done < n;) {
        size_t size = n - done < ReadChunkSize ? n - done : ReadChunkSize;
        readFully(in, place(done, size), size);
        done += size;
    }
}

}
