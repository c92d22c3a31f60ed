/*
 * Tests FilterSequence, which keeps image filters by key, runs them by order and then by
 * insertion, and numbers their parameters in ranges that span the layer. apply() prepares the
 * output from the source and lays out one frame per stage. updateRegion() then computes only the
 * requested parts of the output, from the last stage back, and keeps a valid rectangle between
 * calls. SpyFilter grows its input by one pixel on each side and records each region and source it
 * was asked for, so the tests can see what each stage computes. Other tests cover replacement
 * images, filters passed over for size or failed allocation, and writing and reading the list with
 * its errors.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageAttributes.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageFilters.h"
#include "scenario/ImageResource.h"
#include "tests/layers/kinds/LayerTestScenario.h"
#include "tests/support/core/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

using namespace tyr::imagefilter;
using tyr::test::LayerTestScenario;
using tyr::test::pixelAt;
using tyr::test::solidImage;
using Rect = ruvo::imagecompo::Rect;

namespace {

// A filter that grows its input by one pixel on each side, fills its output with a colour, and
// records every region it was asked to compute (the destination's clip rectangle, image coordinates).
class SpyFilter : public Filter {
public:
    // The colour's low byte goes into each pixel's first byte. With identity set, the filter
    // claims to change nothing and passes bounds through unchanged.
    explicit SpyFilter(uint32_t color = 0xFF00FF00, bool identity = false) : m_color(color), m_identity(identity) {}
    const char* getTypeName() const override { return "SPY"; }
    const tyr::LayerAttributeDescriptor* getParameterDescriptor(int32_t) const override { return nullptr; }
    // Two parameters are declared, but only index 0 is stored; index 1 always reads 0.
    int32_t getParameterCount() const override { return 2; }
    int32_t getParameter(int32_t index) const override { return index == 0 ? m_value : 0; }
    // Reports a change only when index 0 gets a new value; setting the same value again returns
    // false.
    bool setParameter(int32_t index, int32_t value) override
    {
        if (index != 0 || value == m_value)
            return false;
        m_value = value;
        return true;
    }
    // Grows the frame by one pixel on each side: a 4 x 4 frame with origin (0, 0) becomes 6 x 6
    // with origin (1, 1). An empty input stays empty.
    ImageFrame getOutputBounds(const ImageFrame& in) const override
    {
        if (m_identity)
            return in;
        if (in.isEmpty())
            return {};
        ImageFrame out = in;
        out.originX += 1;
        out.originY += 1;
        out.width += 2;
        out.height += 2;
        return out;
    }
    // The inverse of the growth: output region {0, 0, 4, 4} needs input {-1, -1, 6, 6}.
    Rect getInputBounds(const Rect& out, const ImageFrame&) const override
    {
        if (m_identity)
            return out;
        return { out.x - 1, out.y - 1, out.width + 2, out.height + 2 };
    }
    bool isIdentity() const override { return m_identity; }
    bool apply(ruvo::image::Image* destination, const ruvo::image::Image* source) override
    {
        const auto& clip = destination->clipRect();
        // The clip is converted to image coordinates by subtracting the destination's origin: a
        // clip at buffer x 2 with origin 2 is recorded as x 0.
        regions.push_back({ clip.x - destination->originX(), clip.y - destination->originY(), clip.width, clip.height });
        sources.push_back(source);
        // The region and source are recorded before the throw, so a failed call still shows in
        // them.
        if (failing)
            throw std::bad_alloc();
        for (int32_t y = clip.y; y < clip.y + clip.height; ++y)
            for (int32_t x = clip.x; x < clip.x + clip.width; ++x) {
                uint8_t* p = destination->pixelAddress(x, y);
                for (int c = 0; c < 4; ++c)
                    p[c] = static_cast<uint8_t>(m_color >> (8 * c));
            }
        return true;
    }

    std::vector<Rect> regions;
    std::vector<const ruvo::image::Image*> sources;
    // Fails as a filter does whose memory runs out.
    bool failing { false };

private:
    uint32_t m_color;
    bool m_identity;
    int32_t m_value { 0 };
};

// Keys in drawing order, as the sequence keeps its entries.
std::vector<int32_t> keysOf(const FilterSequence& sequence)
{
    std::vector<int32_t> keys;
    for (const FilterEntry& e : sequence.entries())
        keys.push_back(e.key);
    return keys;
}

std::vector<uint8_t> bytesOf(const ruvo::io::ByteArrayOutputStream& out)
{
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// Reads a filter list from bytes; bad data may throw instead of returning.
std::shared_ptr<FilterSequence> readBack(const std::vector<uint8_t>& bytes, tyr::VyrReader* reader)
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    return readFilterSequence(in, reader);
}

}

TEST(FilterSequence, EntriesRunByOrderThenByInsertion)
{
    FilterSequence sequence;
    EXPECT_FALSE(sequence.isChanged());
    // The arguments are key, order, filter and first parameter index. Keys 3 and 1 share order 5
    // and keep their insertion order behind key 2's order 1, giving 2, 3, 1.
    EXPECT_TRUE(sequence.addFilter(3, 5, std::make_shared<BoxBlurFilter>(), 100));
    EXPECT_TRUE(sequence.addFilter(1, 5, std::make_shared<BoxBlurFilter>(), 103));
    EXPECT_TRUE(sequence.addFilter(2, 1, std::make_shared<BoxBlurFilter>(), 106));
    EXPECT_EQ(keysOf(sequence), (std::vector<int32_t> { 2, 3, 1 }));
    EXPECT_TRUE(sequence.isChanged());

    sequence.clearChanged();
    EXPECT_FALSE(sequence.addFilter(3, 0, nullptr, 100)); // a null filter leaves the entry of the key
    EXPECT_FALSE(sequence.isChanged());
    EXPECT_EQ(keysOf(sequence), (std::vector<int32_t> { 2, 3, 1 }));

    sequence.addFilter(3, 9, std::make_shared<ColorOverlayFilter>(), 100); // same key: replaced, moved last
    EXPECT_EQ(keysOf(sequence), (std::vector<int32_t> { 2, 1, 3 }));
    EXPECT_STREQ(sequence.findEntry(3)->filter->getTypeName(), "COLOR_OVERLAY_FILTER");

    sequence.clearChanged();
    // Removing a key that is not there marks nothing changed.
    sequence.removeFilter(42);
    EXPECT_FALSE(sequence.isChanged());
    sequence.removeFilter(2);
    EXPECT_EQ(keysOf(sequence), (std::vector<int32_t> { 1, 3 }));
    EXPECT_TRUE(sequence.isChanged());

    FilterSequence empty;
    // Clearing marks a change even when the sequence was already empty.
    empty.clearFilters();
    EXPECT_TRUE(empty.isChanged());
}

TEST(FilterSequence, LayerWideParameterIndexes)
{
    FilterSequence sequence;
    // With no entries, parameters start at 100.
    EXPECT_EQ(sequence.nextParameterIndex(), 100);
    sequence.addFilter(0, 0, std::make_shared<BoxBlurFilter>(), sequence.nextParameterIndex());
    // The box blur takes three indexes, 100 to 102.
    EXPECT_EQ(sequence.nextParameterIndex(), 103);
    sequence.addFilter(1, 1, std::make_shared<ColorOverlayFilter>(), 500);
    // The next index follows the highest range: the overlay's four indexes, 500 to 503, give 504.
    EXPECT_EQ(sequence.nextParameterIndex(), 504);
    // An overlapping range: the earlier entry in drawing order wins.
    sequence.addFilter(2, 2, std::make_shared<HorizontalWaveFilter>(), 101);

    // 102 lies in the blur's range and the wave's (101 to 103); the blur, at order 0, comes first
    // in drawing order and wins.
    EXPECT_EQ(sequence.getParameter(102).value, 100); // BBLUR_SCALE
    EXPECT_TRUE(sequence.getParameter(102).found);
    EXPECT_EQ(sequence.getParameter(103).value, 0); // only the wave's range holds 103
    EXPECT_STREQ(sequence.getParameterDescriptor(103)->name, "HWAVE_PHASE");
    EXPECT_STREQ(sequence.getParameterDescriptor(501)->name, "COLOVL_GREEN");
    EXPECT_FALSE(sequence.getParameter(99).found);
    EXPECT_EQ(sequence.getParameterDescriptor(504), nullptr);

    sequence.clearChanged();
    // A found index returns true even when the value is unchanged; only a real change marks the
    // sequence.
    EXPECT_TRUE(sequence.setParameter(100, 0)); // found, value unchanged
    EXPECT_FALSE(sequence.isChanged());
    EXPECT_TRUE(sequence.setParameter(503, 200));
    EXPECT_TRUE(sequence.isChanged());
    EXPECT_EQ(sequence.getParameter(503).value, 200);
    // No range holds 504, so nothing is set.
    EXPECT_FALSE(sequence.setParameter(504, 1));

    sequence.clearChanged();
    // setFilterParameter addresses an entry by key and a parameter by its index within that
    // filter; key 7 does not exist.
    EXPECT_FALSE(sequence.setFilterParameter(7, 0, 1));
    EXPECT_TRUE(sequence.setFilterParameter(2, 0, 4));
    EXPECT_TRUE(sequence.isChanged());
    EXPECT_EQ(sequence.findEntry(2)->filter->getParameter(0), 4);
}

TEST(FilterSequence, PassesTheSourceThroughWhenNothingChangesIt)
{
    auto source = solidImage(4, 4, 0xFF112233);
    FilterSequence sequence;
    // An empty sequence returns the very source object, not a copy.
    EXPECT_EQ(sequence.apply(source), source);
    sequence.updateRegion({ 0, 0, 4, 4 });
    // With no entries there is nothing to lay out, so no frames are made.
    EXPECT_TRUE(sequence.frames().empty());

    sequence.addFilter(0, 0, std::make_shared<BoxBlurFilter>(), 100);
    sequence.addFilter(1, 1, std::make_shared<ColorOverlayFilter>(), 103);
    // A blur and an overlay left at their initial parameters change nothing, so the source passes
    // through.
    EXPECT_EQ(sequence.apply(source), source);
    EXPECT_EQ(sequence.apply(nullptr), nullptr);
}

TEST(FilterSequence, ReplacementImageStandsForEverythingBeforeIt)
{
    LayerTestScenario scenario;
    tyr::clearImageResourceCache();
    auto source = solidImage(4, 4, 0xFF112233);
    FilterSequence sequence;
    sequence.addFilter(0, 0, std::make_shared<SpyFilter>(), 100);
    auto blend = std::make_shared<ImageBlendFilter>(&scenario.reader);
    // At rate 255 the blend image fully replaces the picture, so the spy before it does not count.
    blend->setParameter(ImageBlendFilter::Image, LayerTestScenario::Pic);
    blend->setParameter(ImageBlendFilter::Rate, 255);
    sequence.addFilter(1, 1, blend, 102);
    EXPECT_EQ(sequence.apply(source), blend->getReplacementImage());

    // With image -1 the blend has nothing to show, and the sequence returns null.
    blend->setParameter(ImageBlendFilter::Image, -1); // an empty blend image: nothing to draw
    EXPECT_EQ(sequence.apply(source), nullptr);

    // After the replacement a filtering entry runs on the blend image alone.
    blend->setParameter(ImageBlendFilter::Image, LayerTestScenario::Pic);
    auto spy = std::make_shared<SpyFilter>(0xFF0000FF);
    sequence.addFilter(2, 2, spy, 104);
    auto result = sequence.apply(source);
    ASSERT_NE(result, nullptr);
    // The 8-pixel blend image grows by one pixel on each side in the spy: 8 + 2 = 10.
    EXPECT_EQ(result->width(), 10);
    sequence.updateRegion({ -5, -5, 50, 50 });
    ASSERT_EQ(spy->sources.size(), 1u);
    // The spy after the blend was given the blend image, not the original source.
    EXPECT_EQ(spy->sources[0], blend->getReplacementImage().get());
    // (8, 6) is the bottom-right pixel of the grown output, which spans -1 to 8 across; the spy
    // filled it.
    EXPECT_EQ(pixelAt(*result, 8, 6), 0xFF0000FFu);
}

TEST(FilterSequence, PreparationSizesTheOutputFromTheLastFrame)
{
    // A 10 x 8 source whose origin is (2, 3).
    auto source = solidImage(10, 8, 0xFF112233, 2, 3);
    auto attributes = std::make_unique<ruvo::image::ImageAttributes>();
    // Only the first four attribute values are expected to be reset in the output; the last four
    // carry over.
    attributes->values = { 9, 9, 9, 9, 2, 1, 3, 1 };
    source->setAttributes(std::move(attributes));
    FilterSequence sequence;
    auto wave = std::make_shared<HorizontalWaveFilter>();
    wave->setParameter(HorizontalWaveFilter::Amplitude, 5);
    sequence.addFilter(0, 0, wave, 100);
    sequence.addFilter(1, 1, std::make_shared<BoxBlurFilter>(), 103); // trailing identity
    auto result = sequence.apply(source);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, source);
    // Amplitude 5 widens the picture by 5 on each side, 10 + 2 x 5 = 20, and moves the x origin
    // from 2 to 7; the height and y origin stay.
    EXPECT_EQ(result->width(), 20);
    EXPECT_EQ(result->height(), 8);
    EXPECT_EQ(result->originX(), 7);
    EXPECT_EQ(result->originY(), 3);
    ASSERT_NE(result->attributes(), nullptr);
    EXPECT_EQ(result->attributes()->values, (std::array<int32_t, 8> { 0, 0, 0, 0, 2, 1, 3, 1 }));
    // Frames are the source and one per entry. The identity blur repeats the wave's frame, so the
    // last frame equals the one before it.
    ASSERT_EQ(sequence.frames().size(), 3u);
    EXPECT_EQ(sequence.frames()[2], sequence.frames()[1]);
    // Preparation computes no pixels; the valid rectangle stays empty until updateRegion().
    EXPECT_TRUE(sequence.validRect().isEmpty());
}

TEST(FilterSequence, RegionsAreComputedOnceAndOnlyAsFarAsNeeded)
{
    auto source = solidImage(20, 20, 0xFF112233);
    auto first = std::make_shared<SpyFilter>(0xFF0000FF);
    auto second = std::make_shared<SpyFilter>(0xFFFF0000);
    FilterSequence sequence;
    sequence.addFilter(0, 0, first, 100);
    sequence.addFilter(1, 1, second, 102);
    sequence.addFilter(2, 2, std::make_shared<SpyFilter>(0, true), 104); // trailing identity: never runs
    auto result = sequence.apply(source);
    // Two growing spies give 20 + 2 + 2 = 24 and origin 2; the identity third adds nothing.
    ASSERT_EQ(result->width(), 24);
    EXPECT_EQ(result->originX(), 2);

    sequence.updateRegion({ 0, 0, 4, 4 });
    // The last filter computes the request; the first only what the last needs of it.
    ASSERT_EQ(second->regions.size(), 1u);
    EXPECT_EQ(second->regions[0], (Rect { 0, 0, 4, 4 }));
    ASSERT_EQ(first->regions.size(), 1u);
    EXPECT_EQ(first->regions[0], (Rect { -1, -1, 6, 6 }));
    EXPECT_EQ(first->sources[0], source.get());
    // The second spy reads an intermediate image, not the source.
    EXPECT_EQ(second->sources[0] == source.get(), false);
    EXPECT_EQ(pixelAt(*result, 3, 3), 0xFFFF0000u);

    // An overlapping request computes the bounding rectangle once.
    sequence.updateRegion({ 2, 2, 4, 4 });
    ASSERT_EQ(second->regions.size(), 2u);
    EXPECT_EQ(second->regions[1], (Rect { 0, 0, 6, 6 }));
    EXPECT_EQ(sequence.validRect(), (Rect { 0, 0, 6, 6 }));
    // Requests inside the valid rectangle cost nothing; requests outside the output are clipped away.
    sequence.updateRegion({ 1, 1, 5, 5 });
    sequence.updateRegion({ 100, 100, 5, 5 });
    sequence.updateRegion({ 0, 0, 0, 0 });
    EXPECT_EQ(second->regions.size(), 2u);
    EXPECT_EQ(first->regions.size(), 2u);
    // A request that reaches past the output is clipped to it.
    sequence.updateRegion({ -50, -50, 51, 51 });
    EXPECT_EQ(second->regions.back(), (Rect { -2, -2, 8, 8 }));

    // A new preparation forgets the valid rectangle.
    sequence.apply(source);
    sequence.updateRegion({ 1, 1, 2, 2 });
    EXPECT_EQ(second->regions.back(), (Rect { 1, 1, 2, 2 }));
}

TEST(FilterSequence, BlurThenOverlayMatchesTheFiltersAppliedWhole)
{
    auto source = solidImage(6, 4, 0xFF000000);
    ruvo::image::Image& s = *source;
    // The left three columns are white and the right three black, so the blur has an edge to mix.
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 4; ++y)
            *reinterpret_cast<uint32_t*>(s.pixelAddress(x, y)) = 0xFFFFFFFF;
    auto blur = std::make_shared<BoxBlurFilter>();
    blur->setParameter(BoxBlurFilter::Width, 1);
    blur->setParameter(BoxBlurFilter::Height, 1);
    auto overlay = std::make_shared<ColorOverlayFilter>();
    overlay->setParameter(ColorOverlayFilter::Red, 255);
    overlay->setParameter(ColorOverlayFilter::Opacity, 64);
    FilterSequence sequence;
    sequence.addFilter(0, 0, blur, 100);
    sequence.addFilter(1, 1, overlay, 103);
    auto result = sequence.apply(source);
    // In two pieces.
    sequence.updateRegion({ -1, -1, 4, 6 });
    sequence.updateRegion({ 3, -1, 4, 6 });

    // The reference applies each filter to a whole 8 x 6 buffer with origin (1, 1), the same
    // layout the sequence gives its output.
    auto blurred = ruvo::image::createImageBARGB(8, 6, true);
    blurred->setOrigin(1, 1);
    blur->apply(blurred.get(), source.get());
    auto expected = ruvo::image::createImageBARGB(8, 6, true);
    expected->setOrigin(1, 1);
    overlay->apply(expected.get(), blurred.get());
    // Every output pixel must equal the reference, including the ring the blur added.
    for (int32_t y = -1; y < 5; ++y)
        for (int32_t x = -1; x < 7; ++x)
            ASSERT_EQ(pixelAt(*result, x, y), pixelAt(*expected, x, y)) << x << "," << y;
}

// A wave of any amplitude that would make its image larger than the largest one is passed over:
// the rest of the chain draws exactly as without it. It is reported when it starts to be passed
// over, not again while it stays so (an animation may move it every frame).
TEST(FilterSequence, FilterBeyondTheLargestImageIsPassedOverAndReportedOnce)
{
    // Captures log messages so reports of the wave can be counted.
    tyr::testsupport::LogCapture log;
    auto source = solidImage(6, 4, 0xFF000000);
    ruvo::image::setRect(source.get(), 0, 0, 3, 4, 0xFFFFFFFF);
    auto blur = std::make_shared<BoxBlurFilter>();
    blur->setParameter(BoxBlurFilter::Width, 1);
    blur->setParameter(BoxBlurFilter::Height, 1);
    auto overlay = std::make_shared<ColorOverlayFilter>();
    overlay->setParameter(ColorOverlayFilter::Red, 255);
    overlay->setParameter(ColorOverlayFilter::Opacity, 64);
    // Prepares, then computes the whole output with one request wider than any output here.
    auto picture = [&](FilterSequence& sequence) {
        auto result = sequence.apply(source);
        sequence.updateRegion({ -100, -100, 200, 200 });
        return result;
    };
    // The same chain without the wave, on the same keys and parameter indexes.
    FilterSequence without;
    without.addFilter(0, 0, blur, 100);
    without.addFilter(2, 2, overlay, 106);
    auto expected = picture(without);

    FilterSequence sequence;
    sequence.addFilter(0, 0, blur, 100);
    sequence.addFilter(1, 1, std::make_shared<HorizontalWaveFilter>(), 103);
    sequence.addFilter(2, 2, overlay, 106);
    // Reports name the filter by its type name.
    const std::u16string report = u"HOR_WAVE_FILTER";
    for (int32_t amplitude : { 100000000, INT_MAX, 65533 }) { // 6 + 2 x 65,533 is one column past the edge
        SCOPED_TRACE(amplitude);
        // Index 103 is the wave's first parameter, its amplitude.
        sequence.setParameter(103, amplitude);
        auto result = picture(sequence);
        picture(sequence); // prepared again, as a layer does at every change of its source
        // Across all three oversized amplitudes there is only one report: the wave stays passed
        // over while its value changes.
        EXPECT_EQ(log.count(report), 1u);
        EXPECT_TRUE(sequence.entries()[1].oversized);
        ASSERT_EQ(result->width(), expected->width());
        ASSERT_EQ(result->height(), expected->height());
        for (int32_t y = -1; y < 5; ++y)
            for (int32_t x = -1; x < 7; ++x)
                ASSERT_EQ(pixelAt(*result, x, y), pixelAt(*expected, x, y)) << x << "," << y;
    }
    // Within the limit the wave runs; far negative amplitudes leave nothing, as they do a little
    // below the source's width. Past the limit again, it is reported again.
    sequence.setParameter(103, 2);
    // Amplitude 2 adds 2 columns on each side, 4 in all.
    EXPECT_EQ(picture(sequence)->width(), expected->width() + 4);
    // Negative amplitudes give an empty result, not null, and no report.
    for (int32_t amplitude : { -100, INT_MIN }) {
        sequence.setParameter(103, amplitude);
        auto result = picture(sequence);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->width(), 0);
    }
    EXPECT_EQ(log.count(report), 1u);
    // 6 + 2 x 80,000 columns is past the limit again, so the wave is passed over and reported a
    // second time.
    sequence.setParameter(103, 80000);
    EXPECT_EQ(picture(sequence)->width(), expected->width());
    EXPECT_EQ(log.count(report), 2u);
}

// An entry whose image cannot be allocated is passed over from then on, reported once: what it
// would have drawn is drawn without it, and nothing stale shows around it.
TEST(FilterSequence, FilterWhoseImageCannotBeAllocatedIsPassedOver)
{
    tyr::testsupport::LogCapture log;
    auto source = solidImage(4, 4, 0xFF112233);
    // The first spy throws std::bad_alloc from apply, as a filter whose memory runs out.
    auto failing = std::make_shared<SpyFilter>(0xFF0000FF);
    failing->failing = true;
    auto last = std::make_shared<SpyFilter>(0xFFFF0000);
    FilterSequence sequence;
    sequence.addFilter(0, 0, failing, 100);
    sequence.addFilter(1, 1, last, 102);
    auto result = sequence.apply(source);
    // The output is laid out as if both spies ran: 4 + 2 + 2 = 8.
    ASSERT_EQ(result->width(), 8);
    sequence.updateRegion({ -2, -2, 8, 8 });
    EXPECT_EQ(log.count(u"SPY"), 1u);
    EXPECT_TRUE(sequence.entries()[0].allocationFailed);
    // The failure itself marks the sequence changed.
    EXPECT_TRUE(sequence.isChanged());
    // The last filter ran on the source itself; its outer ring, laid out for the failed one, is clear.
    ASSERT_EQ(last->sources.size(), 1u);
    EXPECT_EQ(last->sources[0], source.get());
    // The last spy grew the 4 x 4 source to span -1 to 4, so (-1, -1) is filled and the ring at -2
    // stays clear.
    EXPECT_EQ(pixelAt(*result, -1, -1), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(*result, -2, -2), 0u);

    // Prepared again, the sequence leaves it out and never tries it until a parameter changes.
    result = sequence.apply(source);
    // Prepared without the failed entry, only the last spy grows the picture: 4 + 2 = 6.
    EXPECT_EQ(result->width(), 6);
    sequence.updateRegion({ -1, -1, 6, 6 });
    EXPECT_EQ(failing->regions.size(), 1u);
    EXPECT_EQ(log.count(u"SPY"), 1u);
    // Index 100 is the failing spy's parameter 0. A new value clears the failure, so the entry is
    // tried again.
    sequence.setParameter(100, 5);
    EXPECT_FALSE(sequence.entries()[0].allocationFailed);

    // When the last filter fails, the output holds what came before it.
    FilterSequence alone;
    alone.addFilter(0, 0, failing, 100);
    // The same spy object, alone in a new sequence, fails again and is reported again.
    result = alone.apply(source);
    alone.updateRegion({ -1, -1, 6, 6 });
    // The output holds the source at (0, 0) and a clear ring where the failed filter would have
    // drawn.
    EXPECT_EQ(pixelAt(*result, 0, 0), 0xFF112233u);
    EXPECT_EQ(pixelAt(*result, -1, -1), 0u);
    EXPECT_EQ(log.count(u"SPY"), 2u);
}

TEST(FilterSequence, ListRoundTrip)
{
    LayerTestScenario scenario;
    FilterSequence sequence;
    auto mask = std::make_shared<MaskFilter>(&scenario.reader);
    mask->setParameter(MaskFilter::Value, 77);
    // The mask is key 4, order 2, with parameters from 100; the blend is key -3, order 1, from
    // 300. The blend is therefore written first.
    sequence.addFilter(4, 2, mask, 100);
    auto blend = std::make_shared<ImageBlendFilter>(&scenario.reader);
    blend->setParameter(ImageBlendFilter::Image, LayerTestScenario::Pic);
    blend->setParameter(ImageBlendFilter::Rate, 90);
    sequence.addFilter(-3, 1, blend, 300);

    ruvo::io::ByteArrayOutputStream out;
    writeFilterSequence(out, sequence.entries(), &scenario.reader);
    std::vector<uint8_t> bytes = bytesOf(out);

    // The mask entry (second in drawing order) starts after the blend entry: 4 + 12 + 4 + 18 + 4
    // + (1 + 4 + 3) + (1 + 4) bytes.
    size_t maskAt = 4 + 12 + 4 + 18 + 4 + 8 + 5;
    // Makes sure the bytes reach past the mask's first parameter before reading them.
    ASSERT_GT(bytes.size(), maskAt + 12 + 4 + 11 + 4 + 5);
    // After the list count and the blend entry come the mask's 12-byte header, a 4-byte name
    // length, 11 name bytes and a 4-byte parameter count.
    const uint8_t* firstParameter = bytes.data() + maskAt + 12 + 4 + 11 + 4;
    EXPECT_EQ(std::vector<uint8_t>(firstParameter, firstParameter + 5), (std::vector<uint8_t> { 1, 0, 0, 0, 0 }))
        << "kind 1 and an empty name for MASK_IMAGE -1";

    auto loaded = readBack(bytes, &scenario.reader);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(keysOf(*loaded), (std::vector<int32_t> { -3, 4 }));
    const FilterEntry& b = loaded->entries()[0];
    EXPECT_EQ(b.order, 1);
    EXPECT_EQ(b.firstParameter, 300);
    EXPECT_EQ(b.filter->getParameter(ImageBlendFilter::Image), LayerTestScenario::Pic);
    EXPECT_EQ(b.filter->getParameter(ImageBlendFilter::Rate), 90);
    // Loading resolves the blend's image through the reader, so its replacement image is ready.
    EXPECT_NE(b.filter->getReplacementImage(), nullptr);
    const FilterEntry& m = loaded->entries()[1];
    EXPECT_STREQ(m.filter->getTypeName(), "MASK_FILTER");
    EXPECT_EQ(m.filter->getParameter(MaskFilter::Image), -1);
    EXPECT_EQ(m.filter->getParameter(MaskFilter::Value), 77);

    ruvo::io::ByteArrayOutputStream again;
    writeFilterSequence(again, loaded->entries(), &scenario.reader);
    // Writing the loaded entries again gives the same bytes.
    EXPECT_EQ(bytesOf(again), bytes);
}

TEST(FilterSequence, ListReadingRejectsBadData)
{
    LayerTestScenario scenario;
    // Appends x as four bytes, low byte first.
    auto u32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    // Builds a one-entry list: count 1, key 7, order 0, first parameter 100, the name with its
    // length, the parameter count, then the raw parameter bytes.
    auto entry = [&](const std::string& name, std::vector<uint8_t> parameters, uint32_t count) {
        std::vector<uint8_t> v;
        u32(v, 1);
        u32(v, 7);
        u32(v, 0);
        u32(v, 100);
        u32(v, static_cast<uint32_t>(name.size()));
        v.insert(v.end(), name.begin(), name.end());
        u32(v, count);
        v.insert(v.end(), parameters.begin(), parameters.end());
        return v;
    };

    // A count of 0 reads as an empty sequence, not null.
    auto empty = readBack({ 0, 0, 0, 0 }, &scenario.reader);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->entries().empty());

    // An unknown filter name gives null rather than a throw.
    EXPECT_EQ(readBack(entry("BLUR", {}, 0), &scenario.reader), nullptr);

    // Extra parameters beyond the kind's count are read and ignored.
    auto extra = readBack(entry("BOX_BLUR_FILTER", { 0, 2, 0, 0, 0, 0, 9, 9, 9, 9 }, 2), &scenario.reader);
    ASSERT_NE(extra, nullptr);
    // The first parameter, kind 0 followed by the bytes 2, 0, 0, 0, reads as 2.
    EXPECT_EQ(extra->entries()[0].filter->getParameter(0), 2);

    // Kind 1 is an image given by name: a 4-byte length, then the characters. The reader finds the
    // name "mask" but not "nope".
    std::vector<uint8_t> unknownName = entry("MASK_FILTER", { 1, 4, 0, 0, 0, 'n', 'o', 'p', 'e' }, 1);
    std::vector<uint8_t> known = entry("MASK_FILTER", { 1, 4, 0, 0, 0, 'm', 'a', 's', 'k' }, 1);
    ASSERT_NE(readBack(known, &scenario.reader), nullptr);
    EXPECT_EQ(readBack(known, &scenario.reader)->entries()[0].filter->getParameter(0), LayerTestScenario::Mask);

    const std::vector<std::vector<uint8_t>> malformed {
        {},
        { 1, 0, 0 },
        { 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0 }, // a count far beyond the data
        unknownName,
        entry("BOX_BLUR_FILTER", {}, 1), // the stream ends at a kind byte
        entry("BOX_BLUR_FILTER", { 0, 1, 2 }, 1),
        entry("MASK_FILTER", { 1, 0xFF, 0xFF, 0xFF, 0x7F }, 1), // a name longer than the limit
    };
    // The failing entry's index in the list is streamed into the message.
    for (const auto& bytes : malformed)
        EXPECT_THROW(readBack(bytes, &scenario.reader), ruvo::io::IOFormatException) << &bytes - malformed.data();
    // Every prefix of a valid record, the empty one included, must throw.
    for (size_t cut = 0; cut < known.size(); ++cut)
        EXPECT_THROW(readBack(std::vector<uint8_t>(known.begin(), known.begin() + cut), &scenario.reader),
            ruvo::io::IOFormatException)
            << cut;
}
