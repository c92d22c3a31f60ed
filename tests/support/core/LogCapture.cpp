/*
 * Collects engine log texts in one recording output for the whole process, registered on first use
 * and never removed. Each LogCapture clears the shared lines and raises the output's level, then
 * drops the level to 0 and clears the lines again when it goes. Readers copy the lines under the
 * output's mutex, and count and text work on that copy.
 */
#include "tests/support/core/LogCapture.h"

#include "core/Log.h"
#include "core/LogOutput.h"
#include "platform/Utf.h"
#include "tests/support/core/TempDir.h"

#include <memory>
#include <mutex>

namespace tyr::testsupport {

namespace {

constexpr char16_t s_outputName[] = u"TestLogCapture";

class RecordingOutput final : public ruvo::core::LogOutput {
public:
    void write(const char16_t*, const char16_t* text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Appended under the same lock that lines() and clear() take. The first parameter is
        // ignored.
        lines.push_back(ruvo::platform::utf16ToUtf8(text));
    }

    std::mutex mutex;
    std::vector<std::string> lines;
};

RecordingOutput& output()
{
    // A function-local static, so the first caller registers the output at level 0 and every later
    // capture reuses it.
    static std::shared_ptr<RecordingOutput> s_output = [] {
        auto made = std::make_shared<RecordingOutput>();
        ruvo::core::addLogOutput(s_outputName, 0, made);
        return made;
    }();
    return *s_output;
}

}

LogCapture::LogCapture(int threshold)
{
    // Clears before the level opens, so lines left over from an earlier capture are not seen.
    clear();
    ruvo::core::setLogOutputLevel(s_outputName, threshold);
}

LogCapture::~LogCapture()
{
    ruvo::core::setLogOutputLevel(s_outputName, 0);
    clear();
}

std::vector<std::string> LogCapture::lines() const
{
    RecordingOutput& out = output();
    std::lock_guard<std::mutex> lock(out.mutex);
    return out.lines;
}

size_t LogCapture::count(const std::u16string& part) const
{
    const std::string wanted = ruvo::platform::utf16ToUtf8(part);
    size_t n = 0;
    // A line counts once however many times the part occurs in it.
    for (const std::string& line : lines())
        n += line.find(wanted) != std::string::npos;
    return n;
}

std::string LogCapture::text() const
{
    std::string joined;
    for (const std::string& line : lines())
        joined += line + "\n";
    return joined;
}

void LogCapture::clear()
{
    RecordingOutput& out = output();
    std::lock_guard<std::mutex> lock(out.mutex);
    out.lines.clear();
}

std::u16string readLogFile(const std::string& path)
{
    std::string bytes = readWholeFile(path);
    // Skips an FF FE mark when present. Each pair is read low byte first, and the i + 1 bound
    // drops a trailing odd byte.
    size_t start = bytes.starts_with("\xFF\xFE") ? 2 : 0;
    std::u16string text;
    for (size_t i = start; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return text;
}

}
