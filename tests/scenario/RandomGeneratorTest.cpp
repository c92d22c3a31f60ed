/*
 * Checks RandomGenerator against Boost's mt19937: raw draws after default construction, after seed
 * and after reset; bounded draws against uniform_int_distribution; and a save/load round trip. The
 * saved block is kSavedSize bytes, and its last word is the little-endian index. Malformed blocks
 * must throw IOFormatException and leave the generator's sequence as it was.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/RandomGenerator.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <gtest/gtest.h>

using tyr::RandomGenerator;

namespace {

// Copies the bytes that save writes into a vector, so tests can index and patch single bytes.
std::vector<uint8_t> saveOf(RandomGenerator& generator)
{
    ruvo::io::ByteArrayOutputStream out;
    generator.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

}

TEST(RandomGenerator, FollowsTheReferenceSequence)
{
    RandomGenerator generator;
    // A default-constructed generator must give the same stream as mt19937 seeded with 4357. 2000
    // draws cross several refills of the 624-word state.
    boost::random::mt19937 reference(4357u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(generator.next(), reference()) << i;

    generator.seed(12345);
    reference.seed(12345u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(generator.next(), reference()) << i;

    // reset returns true and goes back to the default seed, so the next draw equals the first draw
    // of a fresh reference engine.
    EXPECT_TRUE(generator.reset());
    EXPECT_EQ(generator.next(), boost::random::mt19937(4357u)());
}

TEST(RandomGenerator, UniformMatchesTheReferenceDistribution)
{
    RandomGenerator generator;
    boost::random::mt19937 reference(4357u);
    const std::pair<int32_t, int32_t> ranges[] = { { 0, 100 }, { -5, 5 }, { 1, 6 }, { INT32_MIN, INT32_MAX },
        { 0, 0x7FFFFFFF }, { -1000000, 1000000000 } };
    // One reference engine serves every range, so a later range only matches if uniform used raw
    // words exactly as Boost's distribution did for every range before it. The full int32 range is
    // included.
    for (auto [low, high] : ranges) {
        boost::random::uniform_int_distribution<int32_t> distribution(low, high);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(generator.uniform(low, high), distribution(reference)) << low << ".." << high;
    }
}

TEST(RandomGenerator, UniformEdgeRanges)
{
    RandomGenerator generator;
    RandomGenerator untouched;
    EXPECT_EQ(generator.uniform(5, 5), 5); // draws nothing
    // Confirms that the one-value range used no raw word.
    EXPECT_EQ(generator.next(), untouched.next());

    // Minimum above maximum: the range wraps to 0xFFFFFFFE (bucket 1), so the result is the
    // minimum plus a draw, redrawn only for 0xFFFFFFFF.
    RandomGenerator wrapped;
    RandomGenerator raw;
    for (int i = 0; i < 50; ++i) {
        // The raw sequence is filtered as uniform(1, 0) filters it, so each rejected draw costs
        // one word on both sides and the two stay in step.
        uint32_t draw = raw.next();
        while (draw == 0xFFFFFFFFu)
            draw = raw.next();
        EXPECT_EQ(wrapped.uniform(1, 0), static_cast<int32_t>(1u + draw));
    }
}

TEST(RandomGenerator, SaveAndLoadContinueTheSequence)
{
    RandomGenerator generator;
    for (int i = 0; i < 620; ++i)
        generator.next(); // the saved index sits near the end of the words
    // The save is taken after 620 draws, so the index 620 is stored as 0x6C, 0x02 after the 624
    // state words that fill bytes 0 to 2495.
    std::vector<uint8_t> saved = saveOf(generator);
    ASSERT_EQ(saved.size(), RandomGenerator::kSavedSize);
    std::vector<uint32_t> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(generator.next());

    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    // load rewinds to the saved point, so the next ten draws repeat those recorded right after the
    // save.
    EXPECT_TRUE(generator.load(in));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(generator.next(), first[i]);
    // The index is the last little-endian word.
    EXPECT_EQ(saved[2496], 620 & 0xFF);
    EXPECT_EQ(saved[2497], 620 >> 8);
}

TEST(RandomGenerator, MalformedStatesAreRefusedAndChangeNothing)
{
    RandomGenerator generator;
    std::vector<uint8_t> saved = saveOf(generator);
    RandomGenerator expected;
    uint32_t firstDraw = expected.next();

    // 2499 bytes stop inside the final index word.
    ruvo::io::MemoryInputStream shortBlock(saved.data(), saved.data() + 2499);
    EXPECT_THROW(generator.load(shortBlock), ruvo::io::IOFormatException);

    // 625 lies outside the range that load accepts.
    saved[2496] = 0x71; // index 625
    saved[2497] = 0x02;
    ruvo::io::MemoryInputStream badIndex(saved.data(), saved.data() + saved.size());
    EXPECT_THROW(generator.load(badIndex), ruvo::io::IOFormatException);
    // Both refused loads left the state as it was built, so the first draw still matches a fresh
    // generator.
    EXPECT_EQ(generator.next(), firstDraw);
}
