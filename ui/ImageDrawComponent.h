#pragma once

#include "ui/ImageDrawComponentImpl.h"
#include "ui/InputableComponent.h"

namespace ruvo::imagecompo {

// The input-capable component that shows one image through a 4x4 transform, with opacity, blend mode,
// filtering and an optional depth test; hits are decided by the image's alpha under the pointer. Its own
// rectangle follows the drawn image's bounds; it is opaque when it paints every pixel of them.
class ImageDrawComponent : public InputableComponent, public ImageDrawComponentImpl {
public:
    ImageDrawComponent() { setOwner(this); }
    ~ImageDrawComponent() override;

    using Component::paint;
    using ImageDrawComponentImpl::paint;

    bool applyDeferredChanges() override { return ImageDrawComponentImpl::applyDeferredChanges(); }
    // Clears the depth buffer under the component when it is opaque, then draws the image.
    void paintContent(screen2d::Canvas& canvas) override;
    bool hitTest(int32_t x, int32_t y) override { return hitTestAt(x, y); }
};

}
