/*
 * Implements both bindings' code address calls by passing their stream and scenario to the code
 * position read and write.
 */
#include "scenario/CodePosition.h"
#include "scenario/ObjectReaderTYR5Stream.h"
#include "scenario/ObjectWriterTYR5Stream.h"

namespace tyr {

int32_t ObjectReaderTYR5Stream::readCodeAddress() const
{
    return readCodePosition(m_stream, m_scenario);
}

void ObjectWriterTYR5Stream::writeCodeAddress(int32_t offset) const
{
    writeCodePosition(m_stream, m_scenario, offset);
}

}
