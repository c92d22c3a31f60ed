/*
 * Builds seeded random images and pixel lists for the image-file tests and compares loaded images
 * against them. randomImage writes only the pixel bytes of each row from a TestRandom, pixelRows
 * gathers those bytes without row padding, and samePicture relies on it after checking format,
 * size and origin, plus the palette for indexed images. LogRecorder holds the latest warning text;
 * a test calls take() before a load to drop older messages and again after it to read the reason.
 */
#pragma once

#include "core/Log.h"
#include "core/LogOutput.h"
#include "image/Image.h"
#include "image/ImageBI.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::test {

// A plain image of the format with random pixels and the given origin.
inline std::unique_ptr<image::Image> randomImage(image::PixelFormat format, int32_t width, int32_t height, uint32_t seed,
    int32_t originX = 0, int32_t originY = 0)
{
    std::unique_ptr<image::ImageBitmap> made;
    switch (format) {
    case image::PixelFormat::BRGB:
        made = image::createImageBRGB(width, height, 4);
        break;
    case image::PixelFormat::BARGB:
        made = image::createImageBARGB(width, height, true);
        break;
    case image::PixelFormat::BS:
        made = image::createImageBS(width, height);
        break;
    // Any other format becomes an indexed image with 256 opaque random palette colours, drawn from
    // a separate seed so they do not repeat the pixel stream.
    default: {
        auto indexed = image::createImageBI(width, height);
        TestRandom colours(seed + 1000);
        for (int i = 0; i < 256; ++i)
            indexed->setPaletteEntry(i, 0xFF000000u | (colours.next() & 0xFFFFFF));
        made = std::move(indexed);
    }
    }
    TestRandom random(seed);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = made->pixelAddress(0, y);
        // Only width times bytes per pixel are written, leaving row padding untouched; in BARGB
        // the fourth byte of each pixel is alpha and comes from alpha().
        for (int32_t i = 0; i < width * made->bytesPerPixel(); ++i)
            row[i] = format == image::PixelFormat::BARGB && i % 4 == 3 ? random.alpha() : random.byte();
    }
    made->setOrigin(originX, originY);
    return made;
}

// count ARGB values of random colour and alpha.
inline std::vector<uint32_t> randomArgbPixels(TestRandom& random, size_t count)
{
    std::vector<uint32_t> pixels(count);
    for (auto& p : pixels)
        p = uint32_t { random.alpha() } << 24 | (random.next() & 0xFFFFFF);
    return pixels;
}

// The pixel rows of a plain image, top to bottom, without padding.
inline std::vector<uint8_t> pixelRows(const image::Image& image)
{
    std::vector<uint8_t> out;
    // Widened to size_t before multiplying so the row length is not computed in int32_t.
    size_t rowBytes = static_cast<size_t>(image.width()) * image.bytesPerPixel();
    for (int32_t y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.pixelAddress(0, y);
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

// Format, size, origin and pixels (and palette) of two plain images agree.
inline ::testing::AssertionResult samePicture(const image::Image* actual, const image::Image& expected)
{
    if (!actual)
        return ::testing::AssertionFailure() << "no image";
    if (actual->format() != expected.format() || actual->width() != expected.width() || actual->height() != expected.height()
        || actual->originX() != expected.originX() || actual->originY() != expected.originY())
        return ::testing::AssertionFailure() << "format " << int(actual->format()) << " size " << actual->width() << "x"
                                             << actual->height() << " origin " << actual->originX() << ","
                                             << actual->originY();
    // Rows are compared without padding, so images of different strides can still match.
    if (pixelRows(*actual) != pixelRows(expected))
        return ::testing::AssertionFailure() << "pixels differ";
    // Casting actual is sound because its format already matched BI; the palettes are 256
    // four-byte entries.
    if (expected.format() == image::PixelFormat::BI
        && std::memcmp(static_cast<const image::ImageBI*>(actual)->palette(), static_cast<const image::ImageBI&>(expected).palette(),
               256 * 4)
            != 0)
        return ::testing::AssertionFailure() << "palettes differ";
    return ::testing::AssertionSuccess();
}

// Keeps the last warning logged, so that tests can see why a file was refused.
class LogRecorder : public core::LogOutput {
public:
    static LogRecorder& instance()
    {
        // Created and registered at warning level once, on the first call; the static shared_ptr
        // keeps the recorder alive for the rest of the program.
        static std::shared_ptr<LogRecorder> recorder = [] {
            auto made = std::make_shared<LogRecorder>();
            core::addLogOutput(u"ImageFileTestRecorder", core::LogLevelWarning, made);
            core::setLogOutputLevel(u"DebugString", 0);
            return made;
        }();
        return *recorder;
    }
    // Each message replaces the last; characters outside ASCII become '?' so messages can be
    // searched as plain strings.
    void write(const char16_t*, const char16_t* text) override
    {
        last.clear();
        for (const char16_t* p = text; *p; ++p)
            last.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    }
    std::string take()
    {
        // A moved-from string is valid but not surely empty, hence the clear, so a second take()
        // with no new warning gives an empty string.
        std::string text = std::move(last);
        last.clear();
        return text;
    }
    std::string last;
};

}
