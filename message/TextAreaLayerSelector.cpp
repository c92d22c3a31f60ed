/*
 * Keeps the current message window as a weak reference looked up by layer id through the layer
 * manager, and writes and reads it as a game context by id, so a deleted or forgotten window saves
 * as no selection.
 */
#include "message/TextAreaLayerSelector.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerManager.h"
#include "message/TextAreaLayer.h"

namespace tyr {

TextAreaLayerSelector::TextAreaLayerSelector(LayerManager& layers)
    : m_layers(layers)
{
}

void TextAreaLayerSelector::select(int32_t id)
{
    // The cast yields null for an unknown id or a layer that is not a message window, which
    // empties the selection.
    m_current = std::dynamic_pointer_cast<textarealayer::TextAreaLayer>(m_layers.findLayer(id));
}

std::pair<int32_t, bool> TextAreaLayerSelector::getCurrentId() const
{
    auto current = m_current.lock();
    if (!current)
        return { GlobalTextAreaId, false };
    // A window that still exists but is no longer registered with the manager also counts as no
    // selection.
    LayerManager::FoundId found = m_layers.findLayerIdByLayer(current.get());
    if (!found.found)
        return { GlobalTextAreaId, false };
    return { found.id, true };
}

bool TextAreaLayerSelector::reset()
{
    select(GlobalTextAreaId);
    return true;
}

void TextAreaLayerSelector::save(ruvo::io::OutputStream& stream)
{
    auto [id, found] = getCurrentId();
    // Such a window is saved as byte 0, so loading clears the selection instead of selecting -2.
    stream.writeByte(found ? 1 : 0);
    if (found)
        ruvo::io::writeInt32(stream, id);
}

bool TextAreaLayerSelector::load(ruvo::io::InputStream& stream)
{
    // Byte 0 clears the selection rather than selecting the global window.
    if (ruvo::io::readByte(stream) == 0) {
        m_current.reset();
        return true;
    }
    select(ruvo::io::readInt32(stream));
    return true;
}

}
