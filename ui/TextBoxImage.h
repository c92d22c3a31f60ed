#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::image {
class Image;
class ImageBARGB;
class TextRasterizer;
}

namespace ruvo::imagecompo {

// Space kept free inside a text area, in pixels.
struct TextInsets {
    int32_t left { 0 };
    int32_t top { 0 };
    int32_t right { 0 };
    int32_t bottom { 0 };
};

// A rectangle of a text box, in text-box coordinates.
struct TextBoxRect {
    int32_t x { 0 };
    int32_t y { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
    bool operator==(const TextBoxRect&) const = default;
};

// One string rendered with a text rasterizer into an ARGB image of its own, over an optional background
// image, aligned inside a text area. Rendering is lazy: setters mark the box dirty, and the user calls
// updateGeometry and render before taking the image. The output image's coordinates are text-box
// coordinates (its origin is set so).
class TextBoxImage {
public:
    // Without a rasterizer a new one is made: face "sans-serif", 16 pixels, weight 400, white body,
    // no decoration.
    explicit TextBoxImage(std::shared_ptr<image::TextRasterizer> rasterizer = nullptr);
    virtual ~TextBoxImage();
    TextBoxImage(const TextBoxImage&) = delete;
    TextBoxImage& operator=(const TextBoxImage&) = delete;

    // Told after every render, before the output image's clip is restored. Nothing in the base.
    virtual void contentChanged();

    // Always re-renders, also for the same text.
    void setText(std::u16string text);
    void setTextArea(int32_t x, int32_t y, int32_t width, int32_t height);
    void setBackgroundImage(std::shared_ptr<image::Image> image);
    // 0 start, 1 centre, 2 end: across lines (block) and along lines (text). Re-render only on a change.
    void setBlockAlign(int32_t align);
    void setTextAlign(int32_t align);
    void setFont(const std::u16string& face, int32_t height, int32_t width, int32_t weight, bool italic,
        bool monospace, bool vertical);
    // ARGB of the text body.
    void setTextColor(uint32_t color);
    // Written directly by users; take effect at the next render.
    TextInsets& insets() { return m_insets; }
    // For changes made directly to the rasterizer or the insets: the next render draws the text again.
    void markContentDirty() { m_contentDirty = true; }

    // Resizes the output image to the union of the background's rectangle and the text area when the
    // geometry changed, then renders. True when the geometry was dirty. A union larger than the
    // largest image (ruvo::image::isAllowedImageSize) gives the text area alone, with a warning.
    bool updateGeometry();
    // Renders the text (and background) into the output image when the content is dirty. True then.
    bool render();

    const std::shared_ptr<image::ImageBARGB>& getOutputImage() const { return m_outputImage; }
    const std::shared_ptr<image::TextRasterizer>& getRasterizer() const { return m_rasterizer; }
    const std::u16string& getText() const { return m_text; }
    const TextBoxRect& getTextArea() const { return m_textArea; }
    const TextBoxRect& getBounds() const { return m_bounds; }
    int32_t getBlockAlign() const { return m_blockAlign; }
    int32_t getTextAlign() const { return m_textAlign; }
    bool isContentDirty() const { return m_contentDirty; }
    bool isGeometryDirty() const { return m_geometryDirty; }

private:
    std::shared_ptr<image::Image> m_backgroundImage;
    std::shared_ptr<image::ImageBARGB> m_outputImage;
    TextBoxRect m_bounds;
    std::shared_ptr<image::TextRasterizer> m_rasterizer;
    bool m_contentDirty { false };
    bool m_geometryDirty { false };
    std::u16string m_text;
    TextBoxRect m_textArea;
    int32_t m_blockAlign { 0 };
    int32_t m_textAlign { 0 };
    TextInsets m_insets;
};

}
