#pragma once

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {
class ImageLayerBase;
}

namespace tyr::imagefilter {

class FilterSequence;

// The filter sequence of an image-like layer; null when the layer's chain is not one.
FilterSequence* filterSequenceOf(ImageLayerBase& layer);

// The end of the records of the image-like kinds: the values of ids 0 to count - 1, then the
// layer's filter list (an empty one when its chain is no filter sequence).
void writeValuesAndFilters(ruvo::io::OutputStream& stream, ImageLayerBase& layer, int count);
// Reads them back into the layer and sets its filter chain; the caller applies the values. A list
// that names an unknown filter throws ruvo::io::IOFormatException with the message.
void readValuesAndFilters(ruvo::io::InputStream& stream, ImageLayerBase& layer, int count, const char* unknownFilter);

}
