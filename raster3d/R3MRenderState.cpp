/*
 * Keeps a model's per-draw state and its textures by name, and turns state plus a texture into the
 * span context read by the span functions.
 */
#include "raster3d/R3MRenderState.h"

#include "image/Image.h"
#include "image/SpanContext.h"

namespace ruvo::gl::r3m {

R3MRenderState::R3MRenderState(const Matrix4& matrix)
    : matrix(matrix)
{
}

void R3MRenderState::addTexture(const std::string& name, const std::shared_ptr<image::Image>& image)
{
    m_textures.emplace(name, image);
}

image::Image* R3MRenderState::findTexture(const std::string& name) const
{
    auto it = m_textures.find(name);
    return it == m_textures.end() ? nullptr : it->second.get();
}

SpanContext makeSpanContext(const R3MRenderState& state, const image::Image& texture)
{
    // Dereferences target, so it must be set first.
    const image::Image& target = *state.target;
    // Depth cells go over as bytes; a null depthPixels stays null.
    return SpanContext(target.pixelAddress(0, 0), target.stride(), target.width(), target.height(),
        texture.pixelAddress(0, 0), texture.stride(), texture.width(), texture.height(),
        reinterpret_cast<uint8_t*>(state.depthPixels), state.depthStride, state.depthWidth, state.depthHeight,
        state.opacity, 0);
}

}
