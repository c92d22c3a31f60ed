/*
 * Destroying a listener drops its queued messages from the pump.
 */
#include "core/MessageListener.h"

#include "core/MessagePump.h"

namespace ruvo::core {

MessageListener::~MessageListener()
{
    removePendingMessages();
}

void MessageListener::removePendingMessages()
{
    MessagePump::removeMessagesOf(this);
}

}
