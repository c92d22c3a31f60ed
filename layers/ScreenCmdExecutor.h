#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {

class ExecSpeed;
class ScreenArea;

// The screen fades: 0x90 fades in from a colour, 0x91 fades out to a colour, over the whole screen
// area. Operands (tagged, ended by 255): tag 0 duration in ms (default 1000), tag 1 colour choice.
// 0x90 fades from white when the choice is negative, else from black; 0x91 fades to black when the
// choice is negative, else to white, and to black without the operand. During fast forward a fade
// completes at once. A playing fade keeps the command waiting until it ends.
class ScreenCmdExecutor final : public CodeCmdExecutorImpl<ScreenCmdExecutor> {
public:
    static constexpr int kFadeInCode = 0x90;
    static constexpr int kFadeOutCode = 0x91;

    // The fast-forward state may be null (then never on).
    ScreenCmdExecutor(ScreenArea* screenArea, std::shared_ptr<ExecSpeed> execSpeed);
    ~ScreenCmdExecutor() override;

    static const CodeCmdTableRow<ScreenCmdExecutor>* commandTable();

    void pause() override;
    void resume() override;
    void finishNow() override;
    void abort() override;
    // While a fade is waited on nothing needs saving (the screen area's record holds the fade's end
    // state); otherwise ruvo::io::IOException.
    void saveState(ruvo::io::OutputStream& stream) override;
    // A fade in progress at save time is complete after load: the command finishes at once.
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    bool isWaiting() const { return m_waiting; }

private:
    void fadeIn();
    void fadeOut();
    void fade(bool fadeIn);
    bool isScreenTarget() const;

    ScreenArea* m_screenArea;
    std::shared_ptr<ExecSpeed> m_execSpeed;
    bool m_waiting { false };
};

}
