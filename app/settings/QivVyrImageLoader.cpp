/*
 * Loads an image by the scenario's resource index after locking the weak scenario pointer; id -1
 * and a gone scenario give null.
 */
#include "app/settings/QivVyrImageLoader.h"

#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"

namespace tyr {

std::shared_ptr<ruvo::image::Image> QivVyrImageLoader::load(int32_t id)
{
    if (id == -1)
        return nullptr;
    std::shared_ptr<VyrReader> reader = m_reader.lock();
    return reader ? getImageResource(reader.get(), id) : nullptr;
}

}
