/*
 * Tests the random source in its two modes, seeded and system-driven, against known pcg32 output.
 * The seed is process-wide state, so the fixture removes it after each test to keep later ones
 * from drawing a repeatable sequence.
 */
#include "engine/base/Random.h"

#include "engine/base/Arc4random.h"
#include "engine/base/Pcg32.h"

#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

// The published output of the reference pcg32 demo for pcg32_srandom_r(&rng, 42u, 54u).
constexpr std::uint32_t referenceSeed42[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                             0x83d2f293, 0xbfa4784b, 0xcbed606e};

class RandomTest : public ::testing::Test {
  protected:
    void TearDown() override { unseedRandom(); }
};

} // namespace

TEST_F(RandomTest, Pcg32MatchesTheReferenceOutput) {
    Pcg32 generator(42, 54);
    for (std::size_t i = 0; i < std::size(referenceSeed42); ++i) {
        const std::uint32_t got = generator.next();
        EXPECT_EQ(got, referenceSeed42[i]) << "output " << i << ": expected 0x" << std::hex
                                           << referenceSeed42[i] << ", got 0x" << got;
    }
}

TEST_F(RandomTest, SeedingMakesTheGameSourceRepeatable) {
    // Seed 42 must give the same numbers as Pcg32(42, 54) above, which also fixes the stream the
    // game source uses.
    seedRandom(42);
    EXPECT_TRUE(isRandomSeeded());
    for (std::size_t i = 0; i < std::size(referenceSeed42); ++i) {
        // Qualified because some C libraries declare a global arc4random too, which would make the
        // plain name ambiguous.
        EXPECT_EQ(engine::arc4random(), referenceSeed42[i]) << "output " << i;
    }

    std::vector<std::uint32_t> first;
    first.reserve(100);
    seedRandom(7);
    for (int i = 0; i < 100; ++i) {
        first.push_back(random32());
    }
    // Seeding again must restart the sequence from its first number, not carry on from the 100
    // already drawn.
    seedRandom(7);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(random32(), first[static_cast<std::size_t>(i)]) << "output " << i;
    }
    seedRandom(8);
    std::vector<std::uint32_t> other;
    other.reserve(100);
    for (int i = 0; i < 100; ++i) {
        other.push_back(random32());
    }
    EXPECT_NE(first, other) << "seeds 7 and 8 gave the same numbers";
}

TEST_F(RandomTest, UnseededFollowsTheSystemGenerator) {
    seedRandom(42);
    // Seeded first so that the test shows unseeding really leaves the repeatable sequence.
    unseedRandom();
    EXPECT_FALSE(isRandomSeeded());
    // The system generator is not the seed-42 sequence (the chance it is: 2^-192).
    std::vector<std::uint32_t> drawn;
    for (std::size_t i = 0; i < std::size(referenceSeed42); ++i) {
        drawn.push_back(random32());
    }
    EXPECT_NE(drawn,
              std::vector<std::uint32_t>(std::begin(referenceSeed42), std::end(referenceSeed42)));
}
