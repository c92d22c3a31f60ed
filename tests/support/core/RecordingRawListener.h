#pragma once

#include "platform/WindowMessage.h"
#include "platform/WindowSdlRawListener.h"

#include <string>
#include <vector>

namespace ruvo::test {

// A raw window listener that records the messages it is offered, under a name, into a shared log.
// It lets the messages pass on unless told to consume them.
class RecordingRawListener : public core::WindowSdlRawListener {
public:
    struct Entry {
        std::string name;
        core::WindowMessage message;
    };

    RecordingRawListener(std::string name, std::vector<Entry>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    bool consume { false };     // leave the consumed flag set
    bool untouched { false };   // do not touch the flag at all
    intptr_t result { 0 };
    int destroyedCalls { 0 };

    void windowDestroyed() override { ++destroyedCalls; }
    intptr_t onMessage(core::WindowSdlRaw&, const core::WindowMessage& message, bool& consumed) override
    {
        m_log.push_back({ m_name, message });
        if (!untouched)
            consumed = consume;
        return result;
    }

private:
    std::string m_name;
    std::vector<Entry>& m_log;
};

}
