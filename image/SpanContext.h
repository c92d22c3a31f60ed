#pragma once

#include <cstdint>

namespace ruvo::gl {

// What one triangle span needs of its draw call: the target, the texture, the depth buffer (all
// null or zero when unused), the opacity (0 to 255) and the blend mode. Strides are signed bytes
// from one row to the next. The record owns nothing and the span functions only read it.
struct SpanContext {
    uint8_t* targetPixels { nullptr };
    int32_t targetStride { 0 };
    int32_t targetWidth { 0 };
    int32_t targetHeight { 0 };
    uint8_t* texturePixels { nullptr };
    int32_t textureStride { 0 };
    int32_t textureWidth { 0 };
    int32_t textureHeight { 0 };
    uint8_t* depthPixels { nullptr };
    int32_t depthStride { 0 };
    int32_t depthWidth { 0 };
    int32_t depthHeight { 0 };
    int32_t opacity { 0 };
    int32_t blendMode { 0 };

    SpanContext() = default;
    SpanContext(uint8_t* targetPixels, int32_t targetStride, int32_t targetWidth, int32_t targetHeight,
        uint8_t* texturePixels, int32_t textureStride, int32_t textureWidth, int32_t textureHeight, uint8_t* depthPixels,
        int32_t depthStride, int32_t depthWidth, int32_t depthHeight, int32_t opacity, int32_t blendMode)
        : targetPixels(targetPixels)
        , targetStride(targetStride)
        , targetWidth(targetWidth)
        , targetHeight(targetHeight)
        , texturePixels(texturePixels)
        , textureStride(textureStride)
        , textureWidth(textureWidth)
        , textureHeight(textureHeight)
        , depthPixels(depthPixels)
        , depthStride(depthStride)
        , depthWidth(depthWidth)
        , depthHeight(depthHeight)
        , opacity(opacity)
        , blendMode(blendMode)
    {
    }
};

}
