#include "layers/kinds/LayerFilters.h"

#include "layers/ImageLayerBase.h"
#include "layers/kinds/FilterSequence.h"

namespace tyr::imagefilter {

FilterSequence* filterSequenceOf(ImageLayerBase& layer)
{
    return dynamic_cast<FilterSequence*>(layer.getFilterChain().get());
}

}
