// Draws and composes the demo game's media, so that the demo needs no file from elsewhere:
//   img/title.iar   0: the title picture (800 x 600)
//   img/scene.iar   0: the garden by day, 1: the garden at dusk (800 x 600)
//   img/mark.iar    0-7: the click-wait mark's frames (24 x 24)
//   img/frame.iar   0: the message window's frame (720 x 150)
//   sound/music.war 0: a short tune (Ogg Vorbis) that loops endlessly without a seam
//   sound/voice.war 0-3: the voiced lines; sound/chime.war 0: a chime (DemoVoices.cpp)
//   and the night scene's and the album's files (DemoNightAssets.cpp)
// Usage: demo_assets <output folder>

#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "image/TextRasterizer.h"
#include "tests/support/audio/AudioWriters.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/image/PngWriter.h"
#include "tools/assembler/Assembler.h"
#include "tools/assets/DemoVoices.h"
#include "tools/assets/DemoNightAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ruvo::image::ImageBARGB;

constexpr int32_t Width = 800;
constexpr int32_t Height = 600;
constexpr double Pi = 3.14159265358979323846;

uint32_t argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

uint32_t mix(uint32_t from, uint32_t to, double t)
{
    auto channel = [&](int shift) {
        double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        return uint32_t(std::lround(a + (b - a) * t)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

std::unique_ptr<ImageBARGB> verticalGradient(uint32_t top, uint32_t bottom)
{
    auto image = ruvo::image::createImageBARGB(Width, Height, false);
    for (int32_t y = 0; y < Height; ++y)
        ruvo::image::setRect(image.get(), 0, y, Width, 1, mix(top, bottom, double(y) / (Height - 1)));
    return image;
}

// A soft disc: full colour inside r, fading out over the next `glow` pixels.
void softDisc(ImageBARGB* image, int32_t cx, int32_t cy, int32_t r, int32_t glow, uint32_t color)
{
    for (int32_t ring = glow; ring > 0; --ring) {
        int alpha = int(((color >> 24) & 0xFF) * (1.0 - double(ring) / (glow + 1)) * 0.35);
        ruvo::image::fillCircle(image, cx, cy, r + ring, (color & 0xFFFFFF) | uint32_t(alpha) << 24);
    }
    ruvo::image::fillCircle(image, cx, cy, r, color);
}

// A deterministic scatter of stars in the upper part of the picture.
void stars(ImageBARGB* image, int count, int32_t maxY)
{
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < count; ++i) {
        int32_t x = int32_t(next() >> 8) % Width;
        int32_t y = int32_t(next() >> 8) % maxY;
        int bright = 120 + int(next() >> 8) % 136;
        ruvo::image::drawPixel(image, x, y, argb(bright, 255, 255, 240));
        if (bright > 230)
            softDisc(image, x, y, 1, 2, argb(255, 255, 255, 230));
    }
}

// Rolling hills: everything below a sum of sines gets the colour.
void hills(ImageBARGB* image, int32_t base, int32_t amplitude, double phase, uint32_t color)
{
    for (int32_t x = 0; x < Width; ++x) {
        double t = double(x) / Width;
        int32_t top = base - int32_t(amplitude * (0.6 * std::sin(2 * Pi * (t * 1.3 + phase)) + 0.4 * std::sin(2 * Pi * (t * 3.1 + phase * 2))));
        top = std::clamp(top, 0, Height);
        ruvo::image::setRect(image, x, top, 1, Height - top, color);
    }
}

void letter(ImageBARGB* image, const std::u16string& face, int32_t size, int32_t weight, const std::u16string& text, int32_t y,
    uint32_t body, uint32_t glow)
{
    ruvo::image::TextRasterizer text_;
    if (!text_.setFontParams(face, size, 0, weight, false, false, false)
        && !text_.setFontParams(u"serif", size, 0, weight, false, false, false))
        throw std::runtime_error("no font for the title");
    text_.setBodyColor(body);
    text_.setDecorColor(glow);
    // The blur divides the window's sum by the strength: a third of the window's area gives a glow.
    int32_t radius = std::max(1, size / 10);
    text_.setDecorBlur(radius, radius, (2 * radius + 1) * (2 * radius + 1) / 3);
    text_.drawText(image, Width / 2, y, text.c_str(), 1, 1);
}

// Three box blurs of the given radius, across then down: close to a Gaussian.
std::vector<double> blurred(std::vector<double> values, int32_t w, int32_t h, int32_t radius)
{
    std::vector<double> line;
    auto pass = [&](int32_t count, int32_t length, auto at) {
        for (int32_t i = 0; i < count; ++i) {
            line.assign(size_t(length), 0.0);
            for (int32_t j = 0; j < length; ++j)
                line[size_t(j)] = at(i, j);
            // The window [j - radius, j + radius], the pixels outside the line counting as 0.
            double sum = 0;
            for (int32_t j = 0; j < radius && j < length; ++j)
                sum += line[size_t(j)];
            for (int32_t j = 0; j < length; ++j) {
                if (j + radius < length)
                    sum += line[size_t(j + radius)];
                at(i, j) = sum / (2 * radius + 1);
                if (j - radius >= 0)
                    sum -= line[size_t(j - radius)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(h, w, [&](int32_t y, int32_t x) -> double& { return values[size_t(y * w + x)]; });
        pass(w, h, [&](int32_t x, int32_t y) -> double& { return values[size_t(y * w + x)]; });
    }
    return values;
}

// A crescent moon on an opaque sky: the lit part of the disc round (cx, cy) with radius r that lies
// outside the shadow disc round (sx, sy) with radius sr. Its outer rim is smooth, its inner edge (the
// terminator) fades over a few pixels, and a glow spreads from the lit part only; over the dark part
// the sky (the vertical gradient from skyTop to skyBottom) shows without the stars behind the moon.
void crescent(ImageBARGB* image, double cx, double cy, double r, double sx, double sy, double sr, uint32_t color,
    uint32_t skyTop, uint32_t skyBottom)
{
    const int32_t margin = 40;
    const int32_t x0 = int32_t(cx - r) - margin, y0 = int32_t(cy - r) - margin;
    const int32_t w = int32_t(2 * r) + 2 * margin, h = w;
    std::vector<double> disc(size_t(w * h)), light(size_t(w * h));
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            const double px = x0 + i + 0.5, py = y0 + j + 0.5;
            const double outside = std::hypot(px - cx, py - cy) - r; // > 0 outside the moon's disc
            const double lit = std::hypot(px - sx, py - sy) - sr;    // > 0 outside the shadow
            const size_t k = size_t(j * w + i);
            disc[k] = std::clamp(0.5 - outside / 1.2, 0.0, 1.0);
            light[k] = disc[k] * std::clamp(0.5 + lit / 4.0, 0.0, 1.0);
        }
    }
    const std::vector<double> glow = blurred(light, w, h, 7);
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y = y0 + j;
        if (y < 0 || y >= Height)
            continue;
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = x0 + i;
            if (x < 0 || x >= Width)
                continue;
            const size_t k = size_t(j * w + i);
            uint32_t pixel = ruvo::image::getPixel(image, x, y) | 0xFF000000u;
            pixel = mix(pixel, mix(skyTop, skyBottom, double(y) / (Height - 1)), disc[k]);
            pixel = mix(pixel, color, std::min(1.0, 0.9 * glow[k]));
            pixel = mix(pixel, color, light[k]);
            ruvo::image::setPixel(image, x, y, pixel | 0xFF000000u);
        }
    }
}

std::unique_ptr<ImageBARGB> titlePicture()
{
    const uint32_t skyTop = argb(255, 10, 14, 48), skyBottom = argb(255, 84, 52, 120);
    auto image = verticalGradient(skyTop, skyBottom);
    stars(image.get(), 260, 380);
    crescent(image.get(), 620, 130, 46, 640, 118, 40, argb(255, 250, 244, 214), skyTop, skyBottom);
    hills(image.get(), 470, 30, 0.15, argb(255, 36, 28, 70));
    hills(image.get(), 520, 22, 0.55, argb(255, 22, 16, 44));
    letter(image.get(), u"IPAPMincho", 96, 400, u"星の庭", 250, argb(255, 255, 250, 235), argb(200, 120, 150, 255));
    letter(image.get(), u"IPAPGothic", 26, 400, u"A Tyr5 demo", 310, argb(255, 220, 220, 250), argb(160, 40, 40, 120));
    return image;
}

std::unique_ptr<ImageBARGB> gardenPicture(bool dusk)
{
    auto image = dusk ? verticalGradient(argb(255, 70, 60, 140), argb(255, 250, 150, 90))
                      : verticalGradient(argb(255, 90, 160, 235), argb(255, 215, 235, 250));
    if (dusk)
        softDisc(image.get(), 200, 380, 60, 40, argb(255, 255, 190, 110));
    else
        softDisc(image.get(), 640, 110, 50, 36, argb(255, 255, 248, 200));
    for (int i = 0; i < 3; ++i) // clouds
        for (int k = 0; k < 4; ++k)
            ruvo::image::fillCircle(image.get(), 120 + i * 240 + k * 28, 90 + (i % 2) * 50 + (k % 2) * 8, 26,
                dusk ? argb(255, 205, 150, 170) : argb(255, 240, 246, 252));
    hills(image.get(), 400, 40, 0.3, dusk ? argb(255, 90, 70, 110) : argb(255, 110, 170, 90));
    hills(image.get(), 460, 28, 0.7, dusk ? argb(255, 60, 50, 80) : argb(255, 70, 140, 60));
    for (int i = 0; i < 24; ++i) { // flowers along the path
        int32_t x = 30 + i * 33, y = 500 + (i * 37) % 70;
        uint32_t petal = (i % 3 == 0) ? argb(255, 250, 120, 160) : (i % 3 == 1) ? argb(255, 250, 230, 110) : argb(255, 200, 160, 250);
        if (dusk)
            petal = mix(petal, argb(255, 90, 60, 110), 0.4);
        ruvo::image::fillCircle(image.get(), x, y, 6, petal);
        ruvo::image::fillCircle(image.get(), x, y, 2, argb(255, 255, 250, 220));
    }
    return image;
}

// The message window's frame: a dark panel with a light rim and rounded corners. The panel lets
// little of the picture through, so that text on it (and a lit choice) stands out over any picture.
std::unique_ptr<ImageBARGB> messageFrame()
{
    auto image = ruvo::image::createImageBARGB(720, 150, true);
    ruvo::image::fillRoundRect(image.get(), 0, 0, 720, 150, 14, argb(150, 200, 210, 255));
    ruvo::image::fillRoundRect(image.get(), 2, 2, 716, 146, 12, argb(240, 8, 10, 24));
    return image;
}

// The click-wait mark: a small downward triangle that bobs up and down over eight frames.
std::vector<std::unique_ptr<ImageBARGB>> markFrames()
{
    std::vector<std::unique_ptr<ImageBARGB>> frames;
    for (int f = 0; f < 8; ++f) {
        auto image = ruvo::image::createImageBARGB(24, 24, true);
        int32_t lift = int32_t(std::lround(3 * std::sin(2 * Pi * f / 8)));
        for (int32_t row = 0; row < 10; ++row) {
            int32_t half = 9 - row;
            ruvo::image::fillRect(image.get(), 12 - half - 1, 6 + row + lift, 2 * half + 2, 1, argb(255, 30, 30, 60));
            ruvo::image::fillRect(image.get(), 12 - half, 6 + row + lift, 2 * half, 1, argb(255, 255, 240, 200));
        }
        frames.push_back(std::move(image));
    }
    return frames;
}

// Eight bars of a pentatonic tune over a soft bass, 16 beats at 120 per minute; the notes' envelopes
// end before the loop point, so the loop has no click.
std::vector<int16_t> tune(uint32_t rate)
{
    const double beat = 0.5;
    const int melody[] = { 0, 2, 4, 7, 9, 7, 4, 2, 4, 7, 9, 12, 9, 7, 4, 0 };
    const int bass[] = { -12, -12, -5, -5, -15, -15, -8, -8 };
    size_t total = size_t(16 * beat * rate);
    std::vector<double> mixBuffer(total, 0.0);
    auto note = [&](double start, double length, int semitone, double volume, bool soft) {
        double frequency = 440.0 * std::pow(2.0, (semitone - 9) / 12.0); // 0 = C5
        size_t first = size_t(start * rate), count = size_t(length * rate);
        for (size_t i = 0; i < count && first + i < total; ++i) {
            double t = double(i) / rate;
            double attack = std::min(1.0, t / 0.01);
            double release = std::min(1.0, (length - t) / 0.05);
            double envelope = attack * release * std::exp(-t * (soft ? 1.5 : 3.0));
            double phase = std::fmod(t * frequency, 1.0);
            double triangle = 4 * std::fabs(phase - 0.5) - 1;
            double sine = std::sin(2 * Pi * t * frequency);
            mixBuffer[first + i] += volume * envelope * (soft ? sine : 0.7 * triangle + 0.3 * sine);
        }
    };
    for (int i = 0; i < 16; ++i)
        note(i * beat, beat * 0.95, melody[i], 0.30, false);
    for (int i = 0; i < 8; ++i)
        note(i * 2 * beat, 2 * beat * 0.97, bass[i], 0.25, true);
    std::vector<int16_t> samples(total);
    for (size_t i = 0; i < total; ++i)
        samples[i] = int16_t(std::lround(std::clamp(mixBuffer[i], -1.0, 1.0) * 30000));
    return samples;
}

void writeIar(const std::filesystem::path& path, const std::vector<const ImageBARGB*>& images)
{
    demo::assets::writeIar(path, std::vector<const ruvo::image::Image*>(images.begin(), images.end()));
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argc > 0 ? argv[0] : "demo_assets");
        return 2;
    }
    std::filesystem::path out(argv[1]);
    try {
        auto title = titlePicture();
        auto day = gardenPicture(false);
        auto dusk = gardenPicture(true);
        auto frames = markFrames();
        auto frame = messageFrame();
        writeIar(out / "img" / "frame.iar", { frame.get() });
        writeIar(out / "img" / "title.iar", { title.get() });
        writeIar(out / "img" / "scene.iar", { day.get(), dusk.get() });
        std::vector<const ImageBARGB*> markImages;
        for (auto& frame : frames)
            markImages.push_back(frame.get());
        writeIar(out / "img" / "mark.iar", markImages);
        demo::assets::writeNightAndAlbumMedia(out, { title.get(), day.get(), dusk.get() });
        std::vector<int16_t> samples = tune(22050);
        tyr::testsupport::WarWriterEntry music;
        music.codec = 2; // Ogg Vorbis
        music.loopStart = 0;
        music.loopEnd = uint32_t(samples.size());
        music.loopCount = -1;
        music.payload = tyr::testsupport::encodeOggVorbis(samples, 1, 22050, 0.2f);
        std::string war = tyr::testsupport::makeWar({ music });
        tyr::tools::writeFileReplacing(out / "sound" / "music.war", war.data(), war.size());
        demo::assets::writeVoices(out);

        ruvo::test::savePictureIfAsked(*title, "demo-title");
        ruvo::test::savePictureIfAsked(*day, "demo-day");
        ruvo::test::savePictureIfAsked(*dusk, "demo-dusk");
        ruvo::test::savePictureIfAsked(*frames[0], "demo-mark");
        ruvo::test::savePictureIfAsked(*frame, "demo-frame");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
