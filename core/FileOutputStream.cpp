/*
 * Implements file writing by forwarding each write to a PosixFile.
 */
#include "core/FileOutputStream.h"

namespace ruvo::io {

FileOutputStream::FileOutputStream(const std::u16string& path, int mode)
{
    m_file.open(path, mode, PosixFile::ShareByMode);
}

FileOutputStream::FileOutputStream(PosixFile file)
    : m_file(std::move(file))
{
}

void FileOutputStream::write(const void* buffer, size_t n)
{
    m_file.write(buffer, n);
}

void FileOutputStream::writeByte(int value)
{
    // Only the low 8 bits of value are written.
    uint8_t byte = uint8_t(value);
    m_file.write(&byte, 1);
}

void FileOutputStream::close()
{
    m_file.close();
}

}
