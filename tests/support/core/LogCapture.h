#pragma once

#include "core/Log.h"
#include "core/LogOutput.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tyr::testsupport {

// Records the warnings and errors (levels 2 and 3) logged, from any thread, while it lives. The log
// keeps its outputs for the life of the process, so one recorder joins the list once and is
// switched on and off; captures do not nest.
class LogCapture {
public:
    LogCapture() { recorder().start(); }
    ~LogCapture() { recorder().stop(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::u16string> lines() const { return recorder().lines(); }
    // The lines that contain the text.
    size_t count(const std::u16string& part) const
    {
        size_t n = 0;
        for (const std::u16string& line : lines())
            n += line.find(part) != std::u16string::npos;
        return n;
    }

private:
    class Recorder final : public ruvo::core::LogOutput {
    public:
        void write(const char16_t*, const char16_t* text) override
        {
            std::lock_guard lock(m_mutex);
            if (m_on)
                m_lines.emplace_back(text);
        }
        void start()
        {
            std::lock_guard lock(m_mutex);
            m_on = true;
            m_lines.clear();
        }
        void stop()
        {
            std::lock_guard lock(m_mutex);
            m_on = false;
        }
        std::vector<std::u16string> lines()
        {
            std::lock_guard lock(m_mutex);
            return m_lines;
        }

    private:
        std::mutex m_mutex;
        bool m_on { false };
        std::vector<std::u16string> m_lines;
    };

    static Recorder& recorder()
    {
        static const std::shared_ptr<Recorder> made = [] {
            auto r = std::make_shared<Recorder>();
            ruvo::core::addLogOutput(u"TestLogCapture", ruvo::core::LogLevelWarning, r);
            return r;
        }();
        return *made;
    }
};

}
