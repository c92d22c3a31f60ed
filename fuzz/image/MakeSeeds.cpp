// Writes a starting corpus for the image fuzz targets: valid archives, sets and LZ blocks made by
// the test writers. Usage: fuzz_image_seeds <iar folder> <set folder> <lz folder>
#include "image/ImageFactories.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/ImageSetWriter.h"
#include "tests/support/image/LzCompressor.h"
#include "tests/support/image/RunLengthWriter.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace ruvo;

namespace {

void save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

template<typename ImageType>
void randomize(ImageType& image, uint32_t seed)
{
    test::TestRandom random(seed);
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t i = 0; i < image.width() * image.bytesPerPixel(); ++i)
            image.pixelAddress(0, y)[i] = static_cast<uint8_t>(random.next() % 4 * 60);
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <iar folder> <set folder> <lz folder>\n", argv[0]);
        return 2;
    }
    auto rgb = image::createImageBRGB(6, 4);
    randomize(*rgb, 1);
    auto argb = image::createImageBARGB(5, 5, true);
    randomize(*argb, 2);
    auto indexed = image::createImageBI(4, 3);
    randomize(*indexed, 3);
    auto mask = image::createImageBS(3, 3);
    randomize(*mask, 4);
    std::vector<uint32_t> pixels(6 * 4);
    test::TestRandom random(5);
    for (auto& p : pixels)
        p = uint32_t { random.alpha() } << 24 | (random.next() & 0xFFFFFF);

    for (uint16_t major : { 1, 3, 4 }) {
        test::IarArchive archive;
        archive.major = major;
        archive.minor = 2;
        // The fuzz target loads entries 0 to 3: the composed kinds come first.
        if (major == 4) {
            archive.entries = {
                test::makeLayeredEntry(true, 8, 8, test::LayerCommands().move(2, 1).draw(5).mask(6).draw(2)),
                test::makeDeltaEntry(false, 6, 4, 4, 1, { { { 1, { 1, 2, 3, 4, 5, 6 } } } }),
                test::makeRunLengthEntry(true, test::encodeArgbPixels(pixels.data(), 6, 4), 6, 4, true),
                test::makePlainEntry(*indexed, true),
                test::makePlainEntry(*rgb, true),
                test::makePlainEntry(*argb),
                test::makePlainEntry(*mask),
            };
        } else {
            archive.entries = { test::makePlainEntry(*rgb, true), test::makePlainEntry(*argb),
                test::makePlainEntry(*indexed, true), test::makePlainEntry(*mask) };
        }
        save(std::string(argv[1]) + "/v" + std::to_string(major) + ".iar", test::writeIar(archive));
    }

    std::vector<test::ImageSetItem> items { test::makePlainItem(*rgb, true), test::makePlainItem(*argb),
        test::makeRunLengthItem(false, test::encodeRgbPixels(pixels.data(), 6, 4), 6, 4, true) };
    save(std::string(argv[2]) + "/set.vgf", test::writeImageSet(items));

    std::vector<uint8_t> data;
    for (int i = 0; i < 3000; ++i)
        data.push_back(static_cast<uint8_t>(i % 7 == 0 ? random.next() : i / 40));
    std::vector<uint8_t> block { 0xB8, 0x0B }; // capacity 3000 * 4 bytes
    std::vector<uint8_t> packed = test::compressLz(data);
    block.insert(block.end(), packed.begin(), packed.end());
    save(std::string(argv[3]) + "/block.lz", block);
    return 0;
}
