#pragma once

#include <cstddef>
#include <cstdint>

namespace ruvo::image {

// The engine's LZ block format, shared by IAR entries and image sets: literal bytes and
// back-references into the last 8192 bytes of output, steered by flag bits. Flag bits come from
// 16-bit little-endian words, lowest bit first; a word is read from the byte stream at the moment
// its first bit is needed, so words and bytes are interleaved in decoding order.
//
// Tokens (F = a flag bit, B = a byte):
//   F=1 B=c                      literal c
//   F=0 F=0 F=0 B=255            end of block
//   F=0 F=0 F=0 B=c              copy 2 bytes from distance c + 1
//   F=0 F=0 F=1 F=s1 F=s2 F=s3 B=c
//                                copy 2 bytes from distance 256 + (s1 s2 s3 c as an 11-bit number)
//   F=0 F=1 <distance> <length>  copy length bytes (3..272) from distance (1..8192)
// The long form's distance is a flag A, a prefix naming the base, more extra bits, then a byte c:
//   F=1 -> 1 + (A c); F=0 F=1 -> 513 + (A c); F=0 F=0 F=D F=1 -> 1025 + (A D c);
//   F=0 F=0 F=D F=0 F=E F=1 -> 2049 + (A D E c); F=0 F=0 F=D F=0 F=E F=0 F=G -> 4097 + (A D E G c).
// Its length: 1 -> 3, 01 -> 4, 001 -> 5, 0001 -> 6, 00001x -> 7 + x, 000001 B=n -> 17 + n,
// 000000xyz -> 9 + xyz.

struct LzResult {
    bool success { false };
    size_t produced { 0 };
    size_t consumed { 0 };
};

// Decodes one block. Fails when the input ends before the end marker, when a literal or copy would
// pass outputCapacity, or when a copy reaches before the start of the output; the output's content
// is then unspecified. Never reads or writes outside the two buffers; allocates nothing.
LzResult decompressLz(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputCapacity);

// The most output inputSize bytes of a valid block can describe (every token producing the most
// bytes per bit). Containers refuse sizes above it before allocating.
size_t maxLzOutputSize(size_t inputSize);

// Decodes a block of a container into exactly outputSize bytes. A block that ends early leaves the
// rest of the output zero. Throws io::IOFormatException on a damaged block.
void decompressLzBlock(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize);

}
