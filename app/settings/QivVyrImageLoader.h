#pragma once

#include "ui/ImageLoader.h"

#include <memory>

namespace tyr {

class VyrReader;

// The widget kit's image loader: image ids are the scenario's resource indices, loaded through the
// shared image resource cache. It holds the scenario weakly, so an installed loader never keeps a
// closed scenario alive; once the scenario is gone it gives no images.
class QivVyrImageLoader : public ruvo::qiv::ImageLoader {
public:
    explicit QivVyrImageLoader(std::weak_ptr<VyrReader> reader) : m_reader(std::move(reader)) {}

    // The resource's image, or null for id -1, a resource that is not an image, or no scenario.
    std::shared_ptr<ruvo::image::Image> load(int32_t id) override;

private:
    std::weak_ptr<VyrReader> m_reader;
};

}
