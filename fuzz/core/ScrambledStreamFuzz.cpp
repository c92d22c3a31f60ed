// The scrambled stream of save data: the first byte is the key, the second sets the sizes of the
// reads, the rest is the data. Unscrambling what the scrambling stream wrote gives the data back
// whatever the read sizes; reading the data itself as scrambled values ends with an
// IOFormatException at worst.
#include "core/ByteArrayOutputStream.h"
#include "core/EasyEncryptStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t key = data[0];
    const size_t step = 1 + data[1] % 8 * 300;
    const uint8_t* body = data + 2;
    const size_t length = size - 2;

    ruvo::io::ByteArrayOutputStream scrambled;
    {
        ruvo::io::EasyEncryptStream out(scrambled, key);
        // Mixed write sizes, so that the chunking of the writer is crossed.
        for (size_t done = 0; done < length;) {
            size_t n = std::min(length - done, step);
            if (n == 1)
                out.writeByte(body[done]);
            else
                out.write(body + done, n);
            done += n;
        }
        out.flush();
    }
    if (scrambled.length() != length)
        std::abort();

    ruvo::io::MemoryInputStream in(scrambled.data(), scrambled.data() + scrambled.length());
    ruvo::io::EasyDecryptStream plain(in, key);
    std::vector<uint8_t> back(length);
    for (size_t done = 0; done < length;) {
        size_t n = std::min(length - done, step + 1);
        size_t got = plain.read(back.data() + done, n);
        if (got != n)
            std::abort();
        done += got;
    }
    if (plain.readByte() != -1 || (length > 0 && std::memcmp(back.data(), body, length) != 0))
        std::abort();

    ruvo::io::MemoryInputStream raw(body, body + length);
    ruvo::io::EasyDecryptStream values(raw, key);
    try {
        while (true) {
            ruvo::io::readInt32(values);
            ruvo::io::readString(values, 4096);
            ruvo::io::readWString(values, 4096);
            ruvo::io::readDouble(values);
        }
    } catch (const ruvo::io::IOException&) {
    }
    return 0;
}
