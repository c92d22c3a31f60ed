#pragma once

namespace tyr {
class ImageLayerBase;
}

namespace tyr::imagefilter {

class FilterSequence;

// The filter sequence of an image-like layer; null when the layer's chain is not one.
FilterSequence* filterSequenceOf(ImageLayerBase& layer);

}
