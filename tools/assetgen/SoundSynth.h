#pragma once

#include "tools/assetgen/SoundRecipe.h"

#include <vector>

namespace assetgen {

// Renders a recipe to mono samples in [-1, 1].
class SoundSynth {
  public:
    static constexpr int sampleRate = 44100;

    // Exactly round(length x rate) samples. A looping recipe wraps every tail that runs past
    // the end onto the start, so sample N-1 flows into sample 0 as the loop plays on; a
    // one-shot is cut at its length with a short fade.
    [[nodiscard]] static std::vector<float> render(const SoundRecipe& recipe);
};

} // namespace assetgen
