#include "core/ReplacingFileOutputStream.h"

#include "core/IOException.h"
#include "platform/NativePath.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo::io {

namespace {

// Makes a finished rename durable by syncing the folder that holds it.
void syncFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

}

ReplacingFileOutputStream::ReplacingFileOutputStream(const std::u16string& path)
    : m_target(platform::toNativePath(path))
{
    if (m_target.empty())
        return;
    std::string pattern = m_target + ".tmp-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    m_temporary = pattern;
    m_file.adopt(fd);
}

ReplacingFileOutputStream::~ReplacingFileOutputStream()
{
    if (!m_temporary.empty()) {
        m_file.close();
        unlink(m_temporary.c_str());
    }
}

void ReplacingFileOutputStream::write(const void* buffer, size_t n)
{
    m_file.write(buffer, n);
}

void ReplacingFileOutputStream::writeByte(int value)
{
    uint8_t byte = uint8_t(value);
    m_file.write(&byte, 1);
}

void ReplacingFileOutputStream::commit()
{
    m_file.sync();
    m_file.close();
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw IOException("cannot replace the file");
    m_temporary.clear();
    syncFolderOf(m_target);
}

}
