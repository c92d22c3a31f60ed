/*
 * Out-of-line parts of the table-driven executor base: save and restore refuse by throwing,
 * finishing clears the stored state before telling the decoder, and an unknown code's operands are
 * skipped before the command completes.
 */
#include "scenario/CodeCmdExecutorImpl.h"

#include "core/IOException.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"

namespace tyr {

void CodeCmdExecutorBase::saveState(ruvo::io::OutputStream&)
{
    throw ruvo::io::IOException();
}

void CodeCmdExecutorBase::restoreState(ruvo::io::InputStream&, int, CodeReader*, Decoder*, bool)
{
    throw ruvo::io::IOException();
}

void CodeCmdExecutorBase::finishCommand()
{
    finishCommand(true);
}

void CodeCmdExecutorBase::finishCommand(bool ok)
{
    // The decoder is copied first because clear() nulls the stored pointer before the decoder is
    // told.
    Decoder* decoder = m_decoder;
    clear();
    if (decoder)
        decoder->finishCommand(ok);
}

void CodeCmdExecutorBase::skipAndFinish(CodeReader* reader, Decoder* decoder)
{
    skipArguments(reader);
    begin(reader, decoder);
    finishCommand(true);
}

void CodeCmdExecutorBase::skipArguments(CodeReader* reader)
{
    if (reader)
        reader->skipArguments();
}

}
