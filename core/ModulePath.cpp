/*
 * Reads the running program's path as UTF-8 into UTF-16; the directory is cut just after its last
 * "/", or is empty without one.
 */
#include "core/ModulePath.h"

#include "core/TextEncoding.h"
#include "platform/ExecutablePath.h"

namespace ruvo::core {

std::u16string getModuleFilePath()
{
    return util::decodeString(platform::executablePath(), util::CodePageUtf8);
}

std::u16string getModuleDirectory()
{
    std::u16string path = getModuleFilePath();
    size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}
