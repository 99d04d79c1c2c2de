/*
 * Checks the text format of sound recipes and the audio rendered from it. The parsing tests feed
 * short recipes to SoundRecipe::parse and look at either the error text or the notes it produced.
 * The last test goes all the way: it parses a recipe, renders it with SoundSynth and measures the
 * samples. Recipes are kept to a few beats so that expected lengths and positions can be worked
 * out by hand.
 */
#include "tools/assetgen/SoundRecipe.h"

#include "tools/assetgen/SoundSynth.h"

#include <cmath>
#include <gtest/gtest.h>

namespace assetgen {
namespace {

TEST(SoundRecipe, NoteNamesGiveEqualTemperedPitches) {
    // C4 lies nine semitones below A4: 440 * 2^(-9/12) = 261.626. A frequency of 0 marks a refused
    // name: an unknown letter, a missing octave or, with C9, an octave that is not accepted.
    const struct {
        const char* name;
        double hz;
    } cases[] = {{"A4", 440.0},    {"A5", 880.0},    {"C4", 261.626}, {"C#5", 554.365},
                 {"Eb3", 155.563}, {"G#4", 415.305}, {"H4", 0},       {"C", 0},
                 {"C9", 0},        {"A#", 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(SoundRecipe::noteFrequency(c.name), c.hz, 0.01) << c.name;
    }
}

TEST(SoundRecipe, MalformedLinesAreReportedWithTheirNumber) {
    // A fault in one line is reported with that line's number, counted from 1. A missing length
    // belongs to no line, so its message names the absent words instead.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"kind effect\nlength 1\nvoice a\nnotes C4:x\n", "line 4"},
        {"kind effect\nlength 1\nnotes C4:1\n", "line 3"},
        {"kind song\n", "line 1"},
        {"kind effect\nlength 1\nvoice a\nwave sine\nenvelope 0 0 2 1\n", "line 5"},
        {"kind effect\nvoice a\nnotes C4:1\n", "missing 'bars' or 'length'"},
        {"kind music\ntempo 90 fast\n", "line 2"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SoundRecipe::parse(c.text, error).has_value()) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos)
            << "expected '" << c.error << "', got '" << error << "'";
    }
}

TEST(SoundRecipe, RepeatsChordsGlidesAndSharpsParse) {
    std::string error;
    const auto recipe =
        SoundRecipe::parse("kind music # comment\ntempo 120\nbars 1\nloop on\nvoice a\n"
                           "notes x2 C4+E4:0.5 G#4:0.5\nnotes C5~C6:1 r:1\n",
                           error);
    ASSERT_TRUE(recipe) << error;
    // No beats line is given, and the bar comes to four beats: at tempo 120 each lasts 0.5 s, so
    // one bar is 2 s.
    EXPECT_NEAR(recipe->lengthSeconds, 2.0, 1e-9);
    const auto& notes = recipe->voices.at(0).notes;
    // x2 plays its line twice, giving chord, G#4, chord, G#4; the second notes line adds the glide
    // and the rest to the same voice, which makes 6. Asserted, because indexes up to 5 are read
    // below.
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes[0].startHz.size(), 2u);
    EXPECT_EQ(notes[2].startHz.size(), 2u) << "the repeat copies the chord";
    EXPECT_NEAR(notes[4].endHz[0], 2 * notes[4].startHz[0], 1e-9) << "glide up an octave";
    EXPECT_TRUE(notes[5].startHz.empty()) << "rest";
}

// A note whose release runs past the end must come back at the start of a loop, so the
// loop's last sample flows into its first.
TEST(SoundSynth, LoopWrapsTailsOntoTheStart) {
    std::string error;
    const auto recipe =
        SoundRecipe::parse("kind music\ntempo 60\nbeats 1\nbars 1\nloop on\nvoice pad\nwave sine\n"
                           "envelope 0.01 0 1 0.5\nnotes r:0.75 A4:0.25\n",
                           error);
    ASSERT_TRUE(recipe) << error;
    const auto samples = SoundSynth::render(*recipe);
    // One bar of one beat at tempo 60 is one second, or 44100 samples. The note sounds from 0.75 s
    // to 1 s, and its release of 0.5 s would run on to 1.5 s, so the tail has to land in the first
    // half second.
    ASSERT_EQ(samples.size(), 44100u);
    float headPeak = 0;
    for (std::size_t i = 0; i < 4410; ++i) {
        headPeak = std::max(headPeak, std::abs(samples[i]));
    }
    EXPECT_GT(headPeak, 0.2f) << "the released tail is missing from the start";
    // A full-scale sine of 440 Hz moves by at most 2 * pi * 440 / 44100, about 0.063, from one
    // sample to the next, so 0.1 allows an ordinary step but not a jump.
    EXPECT_LT(std::abs(samples.back() - samples.front()), 0.1f);

    // The same notes without the loop: the recipe opens with a rest, so its start must be silent
    // unless the tail has wrapped.
    auto once = *recipe;
    once.loop = false;
    const auto cut = SoundSynth::render(once);
    EXPECT_LT(std::abs(cut[100]), 1e-6f) << "a one-shot does not wrap";
    EXPECT_LT(std::abs(cut.back()), 0.01f) << "a one-shot fades at its end";
}

} // namespace
} // namespace assetgen
