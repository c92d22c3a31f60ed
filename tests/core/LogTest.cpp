#include "core/Log.h"
#include "core/LogOutput.h"
#include "platform/MessageBox.h"
#include "tests/support/core/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <vector>

using namespace ruvo::core;
using tyr::testsupport::readWholeFile;
using tyr::testsupport::TempDir;

namespace {

class RecordingOutput : public LogOutput {
public:
    void write(const char16_t* timeStamp, const char16_t* text) override
    {
        stamps.push_back(timeStamp);
        texts.push_back(text);
    }
    std::vector<std::u16string> stamps;
    std::vector<std::u16string> texts;
};

// Records message boxes instead of showing them, for the life of the fixture.
class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ruvo::platform::setMessageBoxHandler([this](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + ":" + text);
        });
    }
    void TearDown() override { ruvo::platform::setMessageBoxHandler({}); }

    std::vector<std::string> boxes;
};

// True for "YY-MM-DD hh:mm:ss".
bool isTimeStamp(std::u16string_view text)
{
    std::u16string_view pattern = u"00-00-00 00:00:00";
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (pattern[i] == u'0' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

std::u16string fromUtf16LE(const std::string& bytes)
{
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return out;
}

}

TEST_F(LogTest, MessagesReachTheOutputsWhoseThresholdIsAtLeastTheirLevel)
{
    auto recorder = std::make_shared<RecordingOutput>();
    ASSERT_TRUE(addLogOutput(u"Recorder", 3, recorder));
    EXPECT_FALSE(addLogOutput(u"Recorder", 3, recorder));

    log(2, u"error %d", 2);
    log(3, u"warning %s", u"three");
    log(4, u"info");
    EXPECT_EQ(recorder->texts, (std::vector<std::u16string> { u"error 2", u"warning three" }));
    EXPECT_EQ(boxes, (std::vector<std::string> { "Report:error 2" }));

    EXPECT_TRUE(setLogOutputLevel(u"MessageBox", 3));
    EXPECT_EQ(getLogOutputLevel(u"MessageBox"), 3);
    log(3, u"now boxed");
    EXPECT_EQ(boxes.back(), "Report:now boxed");
    EXPECT_FALSE(setLogOutputLevel(u"messagebox", 4)); // names are case-sensitive
    EXPECT_EQ(getLogOutputLevel(u"Missing"), -1);

    EXPECT_TRUE(setLogOutputLevel(u"Recorder", 6));
    log(6, u"%s", std::u16string(3000, u'x'));
    EXPECT_EQ(recorder->texts.back().size(), 2047u);
    // A stamp has the form YY-MM-DD hh:mm:ss.
    EXPECT_TRUE(isTimeStamp(recorder->stamps.back()));
}

TEST_F(LogTest, FileOutputWritesUtf16LinesAndAppendsAcrossRuns)
{
    TempDir dir;
    std::u16string path = dir.wideFile("user.log");
    ASSERT_TRUE(addLogFileOutput(u"UserLog", 3, path, true));
    EXPECT_FALSE(addLogFileOutput(u"DebugString", 3, dir.wideFile("second.log"), true));
    EXPECT_TRUE(readWholeFile(dir.file("second.log")).empty());
    log(3, u"\x30BB\x30FC\x30D6 %d", 1);

    std::u16string text = fromUtf16LE(readWholeFile(dir.file("user.log")));
    ASSERT_EQ(text.size(), 17u + 8u);
    EXPECT_TRUE(isTimeStamp(std::u16string_view(text).substr(0, 17)));
    EXPECT_EQ(text.substr(17), u" \x30BB\x30FC\x30D6 1\r\n");

    // A second run appending, then a run that starts afresh.
    LogOutputToFile(path, true).write(u"13-12-05 09:07:03", u"second run");
    EXPECT_EQ(fromUtf16LE(readWholeFile(dir.file("user.log"))), text + u"13-12-05 09:07:03 second run\r\n");
    LogOutputToFile(path, false).write(u"", u"fresh");
    EXPECT_EQ(fromUtf16LE(readWholeFile(dir.file("user.log"))), u" fresh\r\n");

    LogOutputToFile unopenable(dir.wideFile("no/such/folder/x.log"), true);
    EXPECT_FALSE(unopenable.isOpen());
    unopenable.write(u"", u"ignored");
}

TEST(Log, TimeStampsAreLocalTwoDigitFields)
{
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(makeLogTimeStamp(1386234423), u"13-12-05 09:07:03");
    EXPECT_EQ(makeLogTimeStamp(INT64_MAX), u"");
}

TEST(Log, LogLevelOptionHasNameColonLevel)
{
    struct Case { std::u16string argument; bool ok; std::u16string name; int level; } cases[] = {
        { u"UserLog:4", true, u"UserLog", 4 },
        { u"MessageBox:1", true, u"MessageBox", 1 },
        { u"UserLog:7", false, u"", 0 },
        { u"UserLog:0", false, u"", 0 },
        { u"UserLog", false, u"", 0 },
        { u":3", false, u"", 0 },
        { u"UserLog:34", false, u"", 0 },
    };
    for (const auto& c : cases) {
        std::u16string name;
        int level = 0;
        EXPECT_EQ(parseLogLevelOption(c.argument, name, level), c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(level, c.level);
        }
    }
}
