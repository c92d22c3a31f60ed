// The night scene's media and the picture album's files:
//   img/night.iar   0: the garden at night, 1: the same night with a shooting star (800 x 600)
//   img/parts.iar   0: a firefly (40 x 40), 1: a paper lantern hanging from its top centre (96 x 150),
//                   2: the paper of the lantern box (128 x 128, the model's texture)
//   img/thumbs.iar  the album's thumbnails (127 x 95): title, day, dusk, night, shooting star
//   mesh/andon.gar  "/andon.r3m": the lantern box, a cube whose faces show the paper
//   album800.iar    the album screens' 90 interface images, with a starry background of their own
#include "tools/assets/DemoNightAssets.h"

#include "demo/DemoMedia.h"
#include "image/Image.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "image/TextRasterizer.h"
#include "tests/support/album/AlbumInterface.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/scene3d/GarWriter.h"
#include "tests/support/scene3d/R3MWriter.h"
#include "tools/assembler/Assembler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace demo::assets {

namespace {

using ruvo::image::Image;
using ruvo::image::ImageBARGB;

struct Rgb {
    double r, g, b;
};

Rgb lerp(Rgb a, Rgb b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

// A canvas of straight (not premultiplied) ARGB pixels with painting by coverage.
class Painter {
public:
    Painter(int32_t w, int32_t h, bool transparent)
        : m_image(ruvo::image::createImageBARGB(w, h, true))
    {
        if (!transparent)
            fill([](double, double) { return Rgb { 0, 0, 0 }; });
    }

    int32_t w() const { return m_image->width(); }
    int32_t h() const { return m_image->height(); }

    uint32_t get(int32_t x, int32_t y) const
    {
        uint32_t c = 0;
        std::memcpy(&c, m_image->pixelAddress(x, y), 4);
        return c;
    }

    // Lays colour over the pixel with coverage a (0 to 1).
    void blend(int32_t x, int32_t y, Rgb colour, double a)
    {
        if (x < 0 || y < 0 || x >= w() || y >= h() || a <= 0)
            return;
        a = std::min(a, 1.0);
        uint32_t old = get(x, y);
        double da = (old >> 24) / 255.0;
        double oa = a + da * (1 - a);
        auto channel = [&](int shift, double src) {
            double dst = (old >> shift) & 0xFF;
            double v = oa > 0 ? (src * a + dst * da * (1 - a)) / oa : 0;
            return uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
        };
        uint32_t c = uint32_t(std::lround(oa * 255)) << 24 | channel(16, colour.r) | channel(8, colour.g) | channel(0, colour.b);
        std::memcpy(m_image->pixelAddress(x, y), &c, 4);
    }

    // Brightens the pixel by the colour times a (light added, alpha kept).
    void glow(int32_t x, int32_t y, Rgb colour, double a)
    {
        if (x < 0 || y < 0 || x >= w() || y >= h() || a <= 0)
            return;
        uint32_t old = get(x, y);
        auto channel = [&](int shift, double add) {
            double v = ((old >> shift) & 0xFF) + add * a;
            return uint32_t(std::min(255L, std::lround(v))) << shift;
        };
        uint32_t c = (old & 0xFF000000u) | channel(16, colour.r) | channel(8, colour.g) | channel(0, colour.b);
        std::memcpy(m_image->pixelAddress(x, y), &c, 4);
    }

    template<typename F>
    void fill(F colourAt)
    {
        for (int32_t y = 0; y < h(); ++y)
            for (int32_t x = 0; x < w(); ++x) {
                Rgb c = colourAt(x + 0.5, y + 0.5);
                uint32_t v = 0xFF000000u | uint32_t(std::clamp(std::lround(c.r), 0L, 255L)) << 16
                    | uint32_t(std::clamp(std::lround(c.g), 0L, 255L)) << 8 | uint32_t(std::clamp(std::lround(c.b), 0L, 255L));
                std::memcpy(m_image->pixelAddress(x, y), &v, 4);
            }
    }

    // A disc with a soft edge one pixel wide.
    void disc(double cx, double cy, double r, Rgb colour, double a = 1)
    {
        for (int32_t y = int32_t(cy - r - 1); y <= int32_t(cy + r + 1); ++y)
            for (int32_t x = int32_t(cx - r - 1); x <= int32_t(cx + r + 1); ++x) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                blend(x, y, colour, a * std::clamp(r - d + 0.5, 0.0, 1.0));
            }
    }

    // Light falling off from the centre: strength at the centre, none at radius r.
    void halo(double cx, double cy, double r, Rgb colour, double strength)
    {
        for (int32_t y = int32_t(cy - r); y <= int32_t(cy + r); ++y)
            for (int32_t x = int32_t(cx - r); x <= int32_t(cx + r); ++x) {
                double t = 1 - std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
                if (t > 0)
                    glow(x, y, colour, strength * t * t);
            }
    }

    // Everything below the curve top(x) takes the colour.
    template<typename F>
    void ground(F top, Rgb colour)
    {
        for (int32_t x = 0; x < w(); ++x) {
            double t = top(x + 0.5);
            for (int32_t y = std::max(0, int32_t(t)); y < h(); ++y)
                blend(x, y, colour, std::clamp(y + 1 - t, 0.0, 1.0));
        }
    }

    void text(const std::u16string& face, int32_t size, const std::u16string& text, int32_t x, int32_t y, uint32_t body,
        uint32_t decoration)
    {
        ruvo::image::TextRasterizer writer;
        if (!writer.setFontParams(face, size, 0, 400, false, false, false)
            && !writer.setFontParams(u"serif", size, 0, 400, false, false, false))
            throw std::runtime_error("no font for the night scene's pictures");
        writer.setBodyColor(body);
        writer.setDecorColor(decoration);
        int32_t radius = std::max(1, size / 12);
        writer.setDecorBlur(radius, radius, (2 * radius + 1) * (2 * radius + 1) / 3);
        writer.drawText(m_image.get(), x, y, text.c_str(), 1, 1);
    }

    ImageBARGB& image() { return *m_image; }
    std::unique_ptr<ImageBARGB> take() { return std::move(m_image); }

private:
    std::unique_ptr<ImageBARGB> m_image;
};

// A small deterministic generator (the pictures are the same on every build).
struct Dice {
    uint32_t seed;
    double next()
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    }
};

constexpr double Pi = 3.14159265358979323846;

// A place and a size (a crater, a tree).
struct Spot {
    double x, y, size;
};

// The garden at night: a deep sky with the Milky Way and a full moon, hills, a pond that mirrors the
// moon, and the dark shapes of trees.
std::unique_ptr<ImageBARGB> nightGarden(bool shootingStar)
{
    Painter p(800, 600, false);
    const Rgb top { 6, 8, 30 }, horizon { 38, 40, 96 };
    p.fill([&](double x, double y) {
        Rgb sky = lerp(top, horizon, std::pow(y / 600, 1.4));
        // The Milky Way: a soft band across the sky.
        double d = (y - (60 + 0.42 * x)) / 70;
        double band = std::exp(-d * d);
        return Rgb { sky.r + 34 * band, sky.g + 30 * band, sky.b + 52 * band };
    });
    Dice dice { 2024 };
    for (int i = 0; i < 1400; ++i) { // the band's dust
        double x = dice.next() * 800, along = dice.next() * 2 - 1;
        double y = 60 + 0.42 * x + along * 60;
        p.glow(int32_t(x), int32_t(y), { 210, 210, 255 }, 0.25 * (1 - std::fabs(along)));
    }
    for (int i = 0; i < 420; ++i) {
        double x = dice.next() * 800, y = dice.next() * 380, b = dice.next();
        Rgb tint = lerp({ 255, 240, 210 }, { 200, 220, 255 }, dice.next());
        p.glow(int32_t(x), int32_t(y), tint, 0.3 + 0.7 * b);
        if (b > 0.93) {
            p.halo(x, y, 5, tint, 0.8);
            p.disc(x, y, 1.2, { 255, 255, 255 });
        }
    }
    // The moon.
    p.halo(650, 105, 150, { 120, 130, 190 }, 0.55);
    p.disc(650, 105, 40, { 250, 246, 225 });
    const Spot craters[] = { { -12, -8, 9 }, { 10, 12, 6 }, { 14, -14, 4 }, { -4, 18, 5 } };
    for (const Spot& c : craters)
        p.disc(650 + c.x, 105 + c.y, c.size, { 228, 224, 205 }, 0.7);
    if (shootingStar) {
        // A bright head at the lower right of a long tail, with a little sparkle.
        const double x0 = 170, y0 = 70, x1 = 470, y1 = 220;
        for (int i = 0; i <= 600; ++i) {
            double t = i / 600.0;
            double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
            p.halo(x, y, 2 + 5 * t, { 255, 250, 220 }, 0.08 + 0.5 * t * t);
        }
        p.halo(x1, y1, 28, { 255, 245, 200 }, 0.9);
        p.disc(x1, y1, 3, { 255, 255, 255 });
        for (int k = 0; k < 4; ++k) {
            double a = k * Pi / 2 + Pi / 4;
            for (int s = 0; s < 18; ++s)
                p.glow(int32_t(x1 + std::cos(a) * s), int32_t(y1 + std::sin(a) * s), { 255, 255, 230 }, 0.9 * (1 - s / 18.0));
        }
    }
    // Far hills, near hills with trees, and the pond.
    p.ground([](double x) { return 395 - 30 * std::sin(x / 800 * 2 * Pi * 1.2 + 0.6) - 14 * std::sin(x / 800 * 2 * Pi * 3.3); },
        { 30, 30, 70 });
    p.ground([](double x) { return 440 - 22 * std::sin(x / 800 * 2 * Pi * 0.9 + 2.0) - 8 * std::sin(x / 800 * 2 * Pi * 4.1); },
        { 16, 18, 42 });
    const Spot trees[] = { { 70, 420, 1.0 }, { 140, 432, 0.7 }, { 735, 418, 1.1 }, { 680, 436, 0.6 } };
    for (const auto& [tx, ty, size] : trees) {
        for (int k = 0; k < 7; ++k) {
            double a = k / 7.0 * 2 * Pi;
            p.disc(tx + std::cos(a) * 26 * size, ty - 60 * size + std::sin(a) * 20 * size, 28 * size, { 10, 12, 30 });
        }
        p.disc(tx, ty - 60 * size, 34 * size, { 10, 12, 30 });
        for (int32_t y = int32_t(ty - 40 * size); y < int32_t(ty + 10); ++y)
            for (int32_t x = int32_t(tx - 4 * size); x <= int32_t(tx + 4 * size); ++x)
                p.blend(x, y, { 10, 12, 30 }, 1);
    }
    // The pond: an ellipse of darker water with the moon's broken reflection.
    for (int32_t y = 470; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            double dx = (x - 400) / 330.0, dy = (y - 535) / 58.0;
            double e = dx * dx + dy * dy;
            if (e < 1.02) {
                double edge = std::clamp((1.02 - e) * 30, 0.0, 1.0);
                p.blend(x, y, lerp({ 24, 30, 72 }, { 12, 14, 40 }, (y - 470) / 130.0), edge);
            }
        }
    for (int row = 0; row < 11; ++row) { // the moon's reflection, broken by ripples
        double y = 492 + row * 8, half = 24 - row * 1.6 + (row % 2) * 6, cx = 560 + (row % 3) * 5;
        for (int32_t x = int32_t(cx - half); x <= int32_t(cx + half); ++x) {
            double t = 1 - std::fabs(x - cx) / half;
            double dx = (x - 400) / 330.0, dy = (y - 535) / 58.0;
            if (t > 0 && dx * dx + dy * dy < 0.9)
                for (int32_t dy2 = 0; dy2 < 2; ++dy2)
                    p.glow(x, int32_t(y) + dy2, { 230, 225, 190 }, 0.7 * t * (1 - row / 12.0));
        }
    }
    return p.take();
}

// A firefly: a warm green-yellow light fading out to nothing.
std::unique_ptr<ImageBARGB> firefly()
{
    Painter p(40, 40, true);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            double d = std::hypot(x + 0.5 - 20, y + 0.5 - 20) / 20;
            if (d < 1) {
                double a = std::min(1.0, 1.6 * std::pow(1 - d, 1.8));
                p.blend(x, y, lerp({ 170, 255, 110 }, { 255, 255, 225 }, std::pow(1 - d, 4)), a);
            }
        }
    return p.take();
}

// A paper lantern hanging from its string at the top centre: red paper lit from inside, black rims
// and the character 星.
std::unique_ptr<ImageBARGB> lantern()
{
    Painter p(96, 150, true);
    for (int32_t y = 0; y < 22; ++y)
        for (int32_t x = 47; x < 49; ++x)
            p.blend(x, y, { 30, 20, 16 }, 1);
    const double cx = 48, cy = 84, rx = 44, ry = 56;
    for (int32_t y = 24; y < 144; ++y)
        for (int32_t x = 0; x < 96; ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            double e = dx * dx + dy * dy;
            if (e >= 1)
                continue;
            double light = 1 - e;
            Rgb paper = lerp({ 170, 40, 28 }, { 255, 196, 120 }, std::pow(light, 0.8));
            // The bamboo ribs: darker lines every 9 pixels.
            if ((y - 24) % 9 == 0)
                paper = lerp(paper, { 110, 30, 20 }, 0.45);
            p.blend(x, y, paper, std::clamp((1 - e) * ry, 0.0, 1.0));
        }
    for (int32_t y0 : { 20, 140 }) // the rims
        for (int32_t y = y0; y < y0 + 9; ++y)
            for (int32_t x = 26; x < 70; ++x)
                p.blend(x, y, lerp({ 40, 30, 26 }, { 12, 10, 10 }, (y - y0) / 9.0), 1);
    p.text(u"IPAPMincho", 34, u"星", 48, 96, 0xE0701818u, 0x00000000u);
    return p.take();
}

// The paper of the lantern box: warm washi in a dark wooden frame with a cross bar, over a round
// moon crest (symmetric, so it reads the same on every face however the face is mapped).
std::unique_ptr<ImageBARGB> andonPaper()
{
    Painter p(128, 128, false);
    Dice dice { 77 };
    p.fill([&](double x, double y) {
        double d = std::hypot(x - 64, y - 64) / 90;
        Rgb paper = lerp({ 255, 236, 180 }, { 226, 150, 70 }, std::min(1.0, d));
        double fibre = (dice.next() - 0.5) * 10;
        double ring = std::fabs(std::hypot(x - 64, y - 64) - 34);
        if (ring < 3)
            paper = lerp(paper, { 190, 100, 40 }, 0.5 * std::clamp(3 - ring, 0.0, 1.0));
        return Rgb { paper.r + fibre, paper.g + fibre, paper.b + fibre * 0.5 };
    });
    const Rgb wood { 58, 34, 22 };
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            bool frame = x < 9 || y < 9 || x >= 119 || y >= 119;
            bool bar = std::abs(y - 64) < 3 || std::abs(x - 64) < 2;
            if (frame || bar)
                p.blend(x, y, frame && (x == 0 || y == 0 || x == 127 || y == 127) ? Rgb { 30, 16, 10 } : wood, 1);
        }
    return p.take();
}

// An area-averaged reduction to the album's cell size.
std::unique_ptr<ImageBARGB> thumbnail(const ImageBARGB& picture)
{
    const int32_t tw = 127, th = 95;
    auto thumb = ruvo::image::createImageBARGB(tw, th, true);
    const int32_t sw = picture.width(), sh = picture.height();
    for (int32_t y = 0; y < th; ++y)
        for (int32_t x = 0; x < tw; ++x) {
            int32_t x0 = x * sw / tw, x1 = std::max(x0 + 1, (x + 1) * sw / tw);
            int32_t y0 = y * sh / th, y1 = std::max(y0 + 1, (y + 1) * sh / th);
            double sum[3] = { 0, 0, 0 };
            for (int32_t sy = y0; sy < y1; ++sy)
                for (int32_t sx = x0; sx < x1; ++sx) {
                    uint32_t c = 0;
                    std::memcpy(&c, picture.pixelAddress(sx, sy), 4);
                    sum[0] += (c >> 16) & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += c & 0xFF;
                }
            double n = double((x1 - x0) * (y1 - y0));
            uint32_t v = 0xFF000000u | uint32_t(std::lround(sum[0] / n)) << 16 | uint32_t(std::lround(sum[1] / n)) << 8
                | uint32_t(std::lround(sum[2] / n));
            std::memcpy(thumb->pixelAddress(x, y), &v, 4);
        }
    return thumb;
}

// The album's own look over the plain interface set: a starry night background with the album's
// name, and soft plates for pictures not seen yet and for entries without a thumbnail.
void restyleAlbumInterface(std::vector<std::unique_ptr<Image>>& images)
{
    Painter background(800, 600, false);
    background.fill([](double, double y) { return lerp({ 10, 12, 40 }, { 46, 34, 86 }, y / 600); });
    Dice dice { 99 };
    for (int i = 0; i < 260; ++i) {
        double x = dice.next() * 800, y = dice.next() * 600;
        background.glow(int32_t(x), int32_t(y), { 220, 220, 255 }, 0.2 + 0.6 * dice.next());
    }
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c)
            for (int32_t y = 56 + 96 * r; y <= 56 + 96 * r + 96; ++y)
                for (int32_t x = 64 + 128 * c; x <= 64 + 128 * c + 128; ++x) {
                    bool rim = y == 56 + 96 * r || y == 56 + 96 * r + 96 || x == 64 + 128 * c || x == 64 + 128 * c + 128;
                    background.blend(x, y, rim ? Rgb { 150, 160, 220 } : Rgb { 8, 8, 28 }, rim ? 0.8 : 0.5);
                }
    for (int32_t y = 82; y < 511; ++y)
        for (int32_t x = 722; x < 743; ++x)
            background.blend(x, y, { 6, 8, 24 }, 0.8);
    background.text(u"IPAPMincho", 30, u"アルバム", 400, 28, 0xFFFFF6E0u, 0xC08090FFu);
    background.image().setOrigin(0, 0);
    images[0] = background.take();

    auto plate = [](const std::u16string& mark) {
        Painter p(127, 95, false);
        p.fill([](double x, double y) { return lerp({ 30, 32, 70 }, { 20, 20, 48 }, (x + y) / 222); });
        p.text(u"IPAPMincho", 40, mark, 64, 48, 0xFFB0B8E8u, 0x803040A0u);
        return p.take();
    };
    images[30] = plate(u"？");
    images[32] = plate(u"☆");
    Painter label(127, 22, true);
    label.text(u"IPAPGothic", 13, u"まだ見ていません", 64, 11, 0xFFC8C8F0u, 0x00000000u);
    label.image().setOrigin(-1, -72);
    images[14] = label.take();
}

}

void writeIar(const std::filesystem::path& path, const std::vector<const Image*>& images)
{
    ruvo::test::IarArchive archive;
    for (const Image* image : images)
        archive.entries.push_back(ruvo::test::makePlainEntry(*image, true));
    std::vector<uint8_t> bytes = ruvo::test::writeIar(archive);
    tyr::tools::writeFileReplacing(path, bytes.data(), bytes.size());
}

void writeNightAndAlbumMedia(const std::filesystem::path& out, const std::vector<const ImageBARGB*>& earlierPictures)
{
    using namespace demo::media;
    auto night = nightGarden(false);
    auto star = nightGarden(true);
    writeIar(out / "img" / "night.iar", { night.get(), star.get() });

    auto fly = firefly();
    auto hanging = lantern();
    auto paper = andonPaper();
    writeIar(out / "img" / "parts.iar", { fly.get(), hanging.get(), paper.get() });

    std::vector<const ImageBARGB*> pictures = earlierPictures;
    pictures.push_back(night.get());
    pictures.push_back(star.get());
    if (pictures.size() != size_t(AlbumPictureCount))
        throw std::runtime_error("the album needs every picture");
    std::vector<std::unique_ptr<ImageBARGB>> thumbs;
    std::vector<const Image*> thumbImages;
    for (const ImageBARGB* picture : pictures) {
        thumbs.push_back(thumbnail(*picture));
        thumbImages.push_back(thumbs.back().get());
    }
    writeIar(out / "img" / "thumbs.iar", thumbImages);

    tyr::testsupport::GarWriter gar;
    gar.addFile(gar.root(), std::string(MeshEntry).substr(1), tyr::testsupport::writeR3M(tyr::testsupport::texturedCube(AndonTexture, 0.5f)));
    std::string garBytes = gar.build().bytes;
    tyr::tools::writeFileReplacing(out / "mesh" / "andon.gar", garBytes.data(), garBytes.size());

    std::vector<std::unique_ptr<Image>> album = tyr5album::test::albumInterfaceImages();
    restyleAlbumInterface(album);
    std::vector<const Image*> albumImages;
    for (auto& image : album)
        albumImages.push_back(image.get());
    writeIar(out / "album800.iar", albumImages);

    ruvo::test::savePictureIfAsked(*night, "demo-night");
    ruvo::test::savePictureIfAsked(*star, "demo-shooting-star");
    ruvo::test::savePictureIfAsked(*hanging, "demo-lantern");
    ruvo::test::savePictureIfAsked(*fly, "demo-firefly");
    ruvo::test::savePictureIfAsked(*paper, "demo-andon-paper");
    ruvo::test::savePictureIfAsked(*album[0], "demo-album-background");
    ruvo::test::savePictureIfAsked(*thumbs[AlbumNight], "demo-thumb-night");
}

}
