/*
 * Produces album pictures from the scenario's image resources through the reader. A single
 * resource is returned as loaded. A layered picture clones its first drawn layer and blits the
 * other drawn layers onto that copy. Both return null when there is no reader.
 */
#include "album/AlbumImageVyr.h"

#include "image/Blit.h"
#include "image/Image.h"
#include "scenario/ImageResource.h"
#include "scenario/ResourceReadCheckList.h"

namespace tyr5album {

std::shared_ptr<ruvo::image::Image> AlbumImageVyr::loadImage()
{
    if (!m_reader)
        return nullptr;
    return tyr::getImageResource(m_reader, m_index);
}

bool AlbumImageVyr::isRead(const tyr::ResourceReadCheckList& readCheckList) const
{
    return readCheckList.isRead(m_index);
}

std::shared_ptr<ruvo::image::Image> AlbumMultipleImageVyr::loadImage()
{
    if (!m_reader)
        return nullptr;
    std::shared_ptr<ruvo::image::Image> canvas;
    for (const Entry& entry : m_entries) {
        if (!isDrawn(entry.mode))
            continue;
        std::shared_ptr<ruvo::image::Image> layer = tyr::getImageResource(m_reader, entry.index);
        if (!layer)
            continue;
        if (!canvas) {
            // The cached image is shared: draw into a copy.
            canvas = layer->clone();
            if (!canvas)
                return nullptr;
            continue;
        }
        int32_t x = -layer->originX();
        int32_t y = -layer->originY();
        ruvo::image::blit(canvas.get(), layer.get(), x, y, x, y, layer->width(), layer->height());
    }
    // With no drawn entry, or none that loads, the canvas is still null here.
    return canvas;
}

}
