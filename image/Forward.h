/*
 * Forward declarations of the image, blending, text and geometry types, so that headers can name
 * them by pointer or reference without including their definitions. BlendMode is a plain int32_t.
 */
#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;
class ImageBitmap;
class ImageBS;
class ImageBI;
class ImageBRGB;
class ImageBARGB;
class ImageCRGB;
class ImageCARGB;
class ImageMemoryPtr;
class ImageClipScope;
struct ImageAttributes;
struct CpuFeatures;
struct BlitParams;
struct FillRequest;
struct StretchParams;
struct SubpixelStretchParams;
class SubpixelCoordTable;
struct TransformBlitParams;
struct TransformSetup;
/* An opaque enum declaration must repeat the underlying type given in the enum's definition. */
enum class PixelFormat : int32_t;
enum class RasterFormat : int32_t;

using BlendMode = int32_t;

class BlendOpRgbToRgb;
class BlendOpArgbToRgb;
class BlendOpRgbToArgb;
class BlendOpArgbToArgb;
class BlendOpRgbToRgbAlpha;
class BlendOpArgbToRgbAlpha;
class BlendOpRgbToArgbAlpha;
class BlendOpArgbToArgbAlpha;
struct BlendArgbIntoRgbAlpha;

class Font;
class FontContext;
class GlyphCache;
class TextRasterizer;
struct FontDescription;
struct GlyphKey;
struct GlyphRecord;

}

namespace ruvo::gl {
struct SpanContext;
}

namespace ruvo::imagecompo {
struct Rect;
struct Matrix3;
struct Matrix3i;
struct Matrix3Inverse;
}
