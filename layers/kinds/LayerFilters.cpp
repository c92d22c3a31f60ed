/*
 * Connects image-like layers to their filter sequence for the records. The writer puts the
 * attribute values first and the filter list second, and the reader takes them back in that order,
 * so the two functions must change together.
 */
#include "layers/kinds/LayerFilters.h"

#include "core/IOException.h"
#include "layers/ImageLayerBase.h"
#include "layers/kinds/FilterSequence.h"

namespace tyr::imagefilter {

FilterSequence* filterSequenceOf(ImageLayerBase& layer)
{
    // Null when the layer's chain is not a FilterSequence.
    return dynamic_cast<FilterSequence*>(layer.getFilterChain().get());
}

void writeValuesAndFilters(ruvo::io::OutputStream& stream, ImageLayerBase& layer, int count)
{
    layer.saveValues(stream, count);
    FilterSequence* sequence = filterSequenceOf(layer);
    writeFilterSequence(stream, sequence ? sequence->entries() : std::vector<FilterEntry> {}, layer.getScenarioReader());
}

void readValuesAndFilters(ruvo::io::InputStream& stream, ImageLayerBase& layer, int count, const char* unknownFilter)
{
    layer.loadValues(stream, count);
    std::shared_ptr<FilterSequence> sequence = readFilterSequence(stream, layer.getScenarioReader());
    // The values are already loaded into the layer when an unreadable list throws; the layer's old
    // chain stays in place.
    if (!sequence)
        throw ruvo::io::IOFormatException(unknownFilter);
    layer.setFilterChain(sequence);
}

}
