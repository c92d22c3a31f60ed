#pragma once

#include "raster3d/Matrix4.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ruvo::image {
class Image;
}

namespace ruvo::gl {
struct SpanContext;
}

namespace ruvo::gl::r3m {

// The drawing state of a mesh layer's model. The texture map is filled once after construction; every other
// field is set before each draw. target and the depth fields point into the canvas and are not owned.
struct R3MRenderState {
    explicit R3MRenderState(const Matrix4& matrix);

    Matrix4 matrix;                      // model-to-clip transform
    image::Image* target { nullptr };    // the bitmap drawn into
    int32_t* depthPixels { nullptr };    // cell (0, 0) of the canvas depth buffer, or null
    int32_t depthStride { 0 };           // bytes from one depth row to the next
    int32_t depthWidth { 0 };
    int32_t depthHeight { 0 };
    bool depthTest { false };            // depth testing requested (used only with depthPixels)
    int32_t opacity { 255 };             // below 255 the triangles are drawn translucent
    bool filter { false };               // bilinear texel fetch when true

    // Stores image under name unless the name is already present (the first image stays).
    void addTexture(const std::string& name, const std::shared_ptr<image::Image>& image);
    // The image stored under exactly this name (byte for byte), or null when absent or empty.
    image::Image* findTexture(const std::string& name) const;

private:
    std::map<std::string, std::shared_ptr<image::Image>> m_textures;
};

// The span context of a draw: target and texture from the images (whole images, not their clip rectangles),
// depth fields and opacity from the state, blend mode 0. Both images must be present.
SpanContext makeSpanContext(const R3MRenderState& state, const image::Image& texture);

}
