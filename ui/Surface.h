#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
class ImageBS;
class ImageBI;
class ImageBRGB;
}

namespace ruvo::sdlutil {

// A memory surface behind the screen's back buffer and the scaling buffer: top-down rows of 1 or
// 3 bytes per pixel, each row padded to a multiple of 4 bytes, zeroed, wrapped by an image of the
// image library so that the blitters draw into it and the presentation copies from it.
class Surface {
public:
    // 1 byte per pixel gives a grey image (grey) or an indexed one; 3 bytes an RGB image (B, G, R);
    // any other value leaves the surface empty.
    Surface(int32_t width, int32_t height, int32_t bytesPerPixel, bool grey);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    const std::shared_ptr<image::Image>& getImage() const { return m_image; }
    void setImage(std::shared_ptr<image::ImageBS> image);
    void setImage(std::shared_ptr<image::ImageBI> image);
    void setImage(std::shared_ptr<image::ImageBRGB> image);

private:
    std::shared_ptr<image::Image> m_image;
};

}
