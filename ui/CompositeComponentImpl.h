#pragma once

#include "core/Rect.h"
#include "core/TimerTask.h"
#include "ui/ComponentCompositor.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace ruvo::imagecompo {

class Component;

// The off-screen composition of a component whose children are hidden from the tree: the owner passes
// every child invalidation here; they are united into one dirty rectangle and composed by this timer
// task on the next pass of the timer queue, so a burst of changes costs one composition. After each
// composition the composed bitmap goes to the owner's handler (the same bitmap object while its size
// and format stay; its pixels changed either way). Destroying the object takes it out of the queue.
class CompositeComponentImpl final : public core::TimerTask {
public:
    using ComposedHandler = std::function<void(const std::shared_ptr<image::Image>& composed)>;

    // The component is not owned and must outlive this object.
    CompositeComponentImpl(Component* component, ComposedHandler handler);
    ~CompositeComponentImpl() override;

    // Unites rect (the component's coordinates) into the dirty rectangle and schedules a composition.
    void childInvalidated(const Rect& rect);
    // Composes the dirty part now and hands the bitmap to the handler.
    void run() override;

    ComponentCompositor& compositor() { return m_compositor; }
    const ComponentCompositor& compositor() const { return m_compositor; }
    // How many compositions have run.
    uint64_t getCompositionCount() const { return m_compositions; }

private:
    ComponentCompositor m_compositor;
    ComposedHandler m_handler;
    uint64_t m_compositions { 0 };
};

}
