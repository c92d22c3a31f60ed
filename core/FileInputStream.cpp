/*
 * Implements file reading over a PosixFile, with a seek-based skip for larger counts.
 */
#include "core/FileInputStream.h"

#include <algorithm>

namespace ruvo::io {

FileInputStream::FileInputStream(const std::u16string& path)
{
    m_file.open(path, PosixFile::ModeRead, PosixFile::ShareByMode);
}

FileInputStream::FileInputStream(PosixFile file)
    : m_file(std::move(file))
{
}

size_t FileInputStream::read(void* buffer, size_t n)
{
    return m_file.readSome(buffer, n);
}

int FileInputStream::readByte()
{
    uint8_t byte;
    // Any count other than 1 is reported as the end, -1.
    return m_file.readSome(&byte, 1) == 1 ? byte : -1;
}

int64_t FileInputStream::skip(int64_t n)
{
    // Small skips read and discard through the base class.
    if (n < 4)
        return InputStream::skip(n);
    int64_t size = m_file.size();
    int64_t position = m_file.tell();
    // At or past the end nothing moves, and 0 is returned.
    if (position >= size)
        return 0;
    int64_t count = std::min(n, size - position);
    // Moves forward by count from the current position.
    m_file.seek(count, 1);
    return count;
}

void FileInputStream::close()
{
    m_file.close();
}

}
