#pragma once

#include "ui/StyleObjectParams.h"

#include <memory>

namespace ruvo::qiv {

// The skin of a frame: a shape drawn over the frame's client area.
class FrameView {
public:
    FrameView() = default;
    explicit FrameView(const FrameViewParams& params)
        : clientShape(params.clientShape)
    {
    }

    std::shared_ptr<Shape> clientShape;
};

}
