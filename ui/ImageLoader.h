#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

// Turns image ids into images for shapes, button icons and image labels. The application installs one.
class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    // The image of that id, or null when it cannot be had.
    virtual std::shared_ptr<image::Image> load(int32_t id) = 0;
};

// The one installed loader, empty until the application installs it.
class ImageLoaderHolder {
public:
    static ImageLoaderHolder& instance();

    const std::shared_ptr<ImageLoader>& loader() const { return m_loader; }
    void setLoader(std::shared_ptr<ImageLoader> loader) { m_loader = std::move(loader); }

private:
    std::shared_ptr<ImageLoader> m_loader;
};

// Installs loader, replacing any earlier one (null removes it).
void setImageLoader(std::shared_ptr<ImageLoader> loader);
// Null for id -1 or when no loader is installed; otherwise what the loader gives.
std::shared_ptr<image::Image> loadImage(int32_t id);

}
