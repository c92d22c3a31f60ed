#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace tyr {

struct LayerAttributeDescriptor;

// What an image-like layer needs of its filter chain: the filtered form of its source image, brought
// up to date region by region while painting, and the filter parameters, which the layer exposes as
// attribute ids above 71. The filter sequence implements it; a layer without a chain draws its
// source image as it is.
class LayerFilterChain {
public:
    virtual ~LayerFilterChain() = default;

    // The value of a filter parameter id; false when no filter has that parameter.
    virtual bool getParameter(int id, double& value) const = 0;
    // Sets a filter parameter; an id that no filter knows is ignored.
    virtual void setParameter(int id, double value) = 0;
    // The descriptor of a filter parameter id; null when no filter has that parameter.
    virtual const LayerAttributeDescriptor* getParameterDescriptor(int id) const = 0;
    // True when the filtered image must be taken again (filters or parameters changed since the flag
    // was last cleared).
    virtual bool isChanged() const = 0;
    virtual void clearChanged() = 0;
    // The filtered image of source (source itself when nothing filters it).
    virtual std::shared_ptr<ruvo::image::Image> getFilteredImage(const std::shared_ptr<ruvo::image::Image>& source) = 0;
    // Brings a region (image coordinates of the filtered image) up to date before it is drawn.
    virtual void updateRegion(const ruvo::imagecompo::Rect& region) = 0;
    // One more than the largest filter id, 0 when the chain is empty.
    virtual int32_t nextFilterId() const = 0;
};

}
