#pragma once

#include "core/TimerTask.h"
#include "ui/Component.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace tyr {

// The image tip of the user-command button layers: one component near the root of the tree that
// shows a tooltip image a short time after the pointer entered a button. It paints its whole image
// with the image's origin point on its own (0, 0), and takes no input.
class ToolTip final : public ruvo::imagecompo::Component, public ruvo::core::TimerTask {
public:
    static constexpr uint32_t DelayMs = 100;

    ToolTip() = default;
    ~ToolTip() override;

    // Places the image with its origin point at (x, y) of the parent, takes the z order (the parent
    // re-sorts its children when it changes) and makes the tip appear DelayMs from now.
    void showLater(std::shared_ptr<ruvo::image::Image> image, int32_t x, int32_t y, int32_t zOrder);
    // Cancels a pending appearance, makes the tip invisible and drops its image.
    void hide();
    const std::shared_ptr<ruvo::image::Image>& getImage() const { return m_image; }

    void paintContent(ruvo::screen2d::Canvas& canvas) override;
    // The delay is over: the tip becomes visible.
    void run() override;

private:
    std::shared_ptr<ruvo::image::Image> m_image;
};

}
