/*
 * Routes every message allocation and release through MessagePool, so its slots are reused.
 */
#include "core/Message.h"

#include "core/MessagePool.h"

namespace ruvo::core {

void* Message::operator new(size_t size)
{
    return MessagePool::allocate(size);
}

void Message::operator delete(void* p)
{
    MessagePool::release(p);
}

}
