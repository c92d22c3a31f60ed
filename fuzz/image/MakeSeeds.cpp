// Writes the starting corpus of the image fuzz targets: valid archives, sets, LZ blocks and
// run-length data made by the test writers. Usage: fuzz_image_seeds <corpus root>
#include "fuzz/support/Seeds.h"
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

// Fills only the width times bytesPerPixel bytes of each row, starting each row at pixelAddress(0,
// y), so any padding past a row is left untouched. Each byte is one of four levels, random.next()
// % 4 * 60: 0, 60, 120 or 180.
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
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);
    auto rgb = image::createImageBRGB(6, 4);
    randomize(*rgb, 1);
    auto argb = image::createImageBARGB(5, 5, true);
    randomize(*argb, 2);
    auto indexed = image::createImageBI(4, 3);
    randomize(*indexed, 3);
    auto mask = image::createImageBS(3, 3);
    randomize(*mask, 4);
    // Pixels for the run-length encoders, 6 x 4 like the rgb image: random.alpha() goes into the
    // top byte and 24 random bits into the rest.
    std::vector<uint32_t> pixels(6 * 4);
    // This generator is used again for the LZ data below, so adding or moving calls to it changes
    // those bytes too.
    test::TestRandom random(5);
    for (auto& p : pixels)
        p = uint32_t { random.alpha() } << 24 | (random.next() & 0xFFFFFF);

    for (uint16_t major : { 1, 3, 4 }) {
        test::IarArchive archive;
        archive.major = major;
        archive.minor = 2;
        // The fuzz target loads entries 0 to 3: the composed kinds come first.
        if (major == 4) {
            // Indexes 0 to 2 hold the layered, delta and run-length entries, and index 3 is the
            // indexed plain entry, so all four loads of the target reach a different kind.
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
            // Versions 1 and 3 get plain entries only.
            archive.entries = { test::makePlainEntry(*rgb, true), test::makePlainEntry(*argb),
                test::makePlainEntry(*indexed, true), test::makePlainEntry(*mask) };
        }
        seeds.save("image_iar_reader", "v" + std::to_string(major) + ".iar", test::writeIar(archive));
    }

    std::vector<test::ImageSetItem> items { test::makePlainItem(*rgb, true), test::makePlainItem(*argb),
        test::makeRunLengthItem(false, test::encodeRgbPixels(pixels.data(), 6, 4), 6, 4, true) };
    seeds.save("image_set_reader", "set.vgf", test::writeImageSet(items));

    // Six of every seven bytes are i / 40, which gives runs of equal values (i = 40 to 79 gives 1,
    // apart from the multiples of 7). The rest are random, so the compressor meets both runs and
    // noise.
    std::vector<uint8_t> data;
    for (int i = 0; i < 3000; ++i)
        data.push_back(static_cast<uint8_t>(i % 7 == 0 ? random.next() : i / 40));
    // 0xB8 | 0x0B << 8 = 3000. The target multiplies this by 4 to get 12000, well above the 3000
    // bytes that decompress.
    std::vector<uint8_t> block { 0xB8, 0x0B }; // capacity 3000 * 4 bytes
    std::vector<uint8_t> packed = test::compressLz(data);
    block.insert(block.end(), packed.begin(), packed.end());
    seeds.save("image_lz", "block.lz", block);

    // Run-length data after the target's 8-byte header: width, height, kind (bit 0: alpha), source
    // position, opacity, two unused bytes.
    for (bool alpha : { false, true }) {
        // The target reads 0xFE as the signed source x, -2, and 1 as the source y. Width 6 and
        // height 4 are below 64, so the target's % 64 keeps them as they are.
        std::vector<uint8_t> input { 6, 4, static_cast<uint8_t>(alpha), 0xFE, 1, 200, 0, 0 };
        std::vector<uint8_t> runs = alpha ? test::encodeArgbPixels(pixels.data(), 6, 4) : test::encodeRgbPixels(pixels.data(), 6, 4);
        input.insert(input.end(), runs.begin(), runs.end());
        seeds.save("image_run_length", alpha ? "argb" : "rgb", input);
    }
    return seeds.status();
}
