/*
 * Keeps the single installed image loader in a function-local static holder and routes every load
 * through it. loadImage reads the holder on each call, so a loader installed later serves all
 * later loads.
 */
#include "ui/ImageLoader.h"

namespace ruvo::qiv {

ImageLoaderHolder& ImageLoaderHolder::instance()
{
    static ImageLoaderHolder s_holder;
    return s_holder;
}

void setImageLoader(std::shared_ptr<ImageLoader> loader)
{
    ImageLoaderHolder::instance().setLoader(std::move(loader));
}

std::shared_ptr<image::Image> loadImage(int32_t id)
{
    const std::shared_ptr<ImageLoader>& loader = ImageLoaderHolder::instance().loader();
    if (id == -1 || !loader)
        return nullptr;
    return loader->load(id);
}

}
