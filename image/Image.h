#pragma once

#include "core/Rect.h"
#include "image/ImageMemory.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {

struct ImageAttributes;
enum class PixelFormat : int32_t;
enum class RasterFormat : int32_t;

// The root of every picture the engine holds. Coordinates given to operations are image
// coordinates: buffer column and row are x + originX() and y + originY(). The clip rectangle,
// width, height and crop work in buffer coordinates.
class Image {
public:
    using Rect = imagecompo::Rect;

    // Takes the buffer out of holder (which may be empty when the memory belongs to someone else).
    Image(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX, int32_t originY);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    virtual PixelFormat format() const;
    virtual RasterFormat rasterFormat() const;
    virtual bool isBitmap() const;
    // Address of buffer pixel (x, y); no origin is added and nothing is checked.
    virtual uint8_t* pixelAddress(int32_t x, int32_t y) const;
    virtual int32_t stride() const;
    virtual int32_t bytesPerPixel() const;
    // A copy of the pixels, origin and clip rectangle; null for the formats that cannot be cloned.
    virtual std::unique_ptr<Image> clone() const;
    // Narrows the pixel array to r (buffer coordinates); origin, clip rectangle and stride stay.
    virtual void crop(const Rect& r);

    uint8_t* firstRow() const { return m_firstRow; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t originX() const { return m_originX; }
    int32_t originY() const { return m_originY; }
    void setOrigin(int32_t x, int32_t y);
    // No operation writes a destination pixel outside the clip rectangle nor outside the array.
    const Rect& clipRect() const { return m_clipRect; }
    void setClipRect(const Rect& r) { m_clipRect = r; }
    // The whole pixel array, {0, 0, width, height}.
    Rect bounds() const { return Rect { 0, 0, m_width, m_height }; }

    const ImageAttributes* attributes() const { return m_attributes.get(); }
    void setAttributes(std::unique_ptr<ImageAttributes> attributes);

protected:
    void setArray(uint8_t* firstRow, int32_t width, int32_t height);

private:
    ImageMemoryPtr m_buffer;
    uint8_t* m_firstRow { nullptr };
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    int32_t m_originX { 0 };
    int32_t m_originY { 0 };
    Rect m_clipRect;
    std::unique_ptr<ImageAttributes> m_attributes;
};

}
