/*
 * Forwards child invalidations to a ComponentCompositor and composes from the timer queue. Each
 * composition is counted and its bitmap handed to the handler.
 */
#include "ui/CompositeComponentImpl.h"

#include "image/Image.h"

namespace ruvo::imagecompo {

CompositeComponentImpl::CompositeComponentImpl(Component* component, ComposedHandler handler)
    : m_handler(std::move(handler))
{
    m_compositor.setComponent(component);
}

CompositeComponentImpl::~CompositeComponentImpl() = default;

void CompositeComponentImpl::childInvalidated(const Rect& rect)
{
    // An empty rectangle neither grows the dirty area nor schedules a run.
    if (rect.isEmpty())
        return;
    m_compositor.addDirtyRect(rect);
    if (!isScheduled())
        scheduleAfter(this, 0);
}

void CompositeComponentImpl::run()
{
    m_compositor.compose();
    ++m_compositions;
    if (m_handler)
        m_handler(m_compositor.getImage());
}

}
