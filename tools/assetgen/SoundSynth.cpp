/*
 * Renders a recipe by adding every note of every voice into one buffer of doubles, then scales the
 * result so its highest peak equals the recipe's gain. For each sample of a chord member, the
 * pitch drives the oscillator or the noise filter, and the envelope, volume and tremolo set the
 * level. The fade of a one-shot comes before the peak is measured, so the scaling allows for it.
 */
#include "tools/assetgen/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace assetgen {

namespace {

// Small deterministic noise so every build makes the same file.
class NoiseSource {
  public:
    // An xorshift step: a state that isn't zero never becomes zero, so the seed must not be 0 or
    // the noise would stick at -1. Dividing by 2^31 and subtracting 1 maps the state onto -1 to 1.
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

  private:
    std::uint32_t state_ = 0x9E3779B9u;
};

// Expects a phase in [0, 1), where 1 is a full cycle. The triangle runs from -1 at phase 0 to 1 at
// 0.5 and back. Noise has no phase, so render draws it from NoiseSource instead.
double oscillator(SoundRecipe::Wave wave, double phase, double duty) {
    switch (wave) {
    case SoundRecipe::Wave::Sine:
        return std::sin(2 * std::numbers::pi * phase);
    case SoundRecipe::Wave::Triangle:
        return 1 - 4 * std::abs(phase - 0.5);
    case SoundRecipe::Wave::Square:
        return phase < duty ? 1.0 : -1.0;
    case SoundRecipe::Wave::Saw:
        return 2 * phase - 1;
    case SoundRecipe::Wave::Noise:
        return 0;
    }
    return 0;
}

// Level from 0 to 1 at t seconds into a note whose release begins at gate. The release starts from
// the level actually reached: with an attack of 0.1 s and a gate of 0.05 s it fades from 0.5, so a
// short note does not jump.
double envelopeAt(const SoundRecipe::Voice& voice, double t, double gate) {
    auto held = [&](double at) {
        if (at < voice.attack) {
            return at / voice.attack;
        }
        if (at < voice.attack + voice.decay) {
            return 1 - (1 - voice.sustain) * (at - voice.attack) / voice.decay;
        }
        return voice.sustain;
    };
    if (t < gate) {
        return held(t);
    }
    const double released = (t - gate) / voice.release;
    return released >= 1 ? 0 : held(gate) * (1 - released);
}

} // namespace

std::vector<float> SoundSynth::render(const SoundRecipe& recipe) {
    const auto total = static_cast<std::size_t>(std::lround(recipe.lengthSeconds * sampleRate));
    std::vector<double> mix(total, 0.0);
    // All voices draw from this one sequence, so adding or lengthening a noise note changes the
    // noise of those rendered after it.
    NoiseSource noise;
    const double dt = 1.0 / sampleRate;
    for (const auto& voice : recipe.voices) {
        double start = 0;
        for (const auto& note : voice.notes) {
            const double gate = note.beats * recipe.secondsPerBeat();
            // The start is kept in unrounded seconds and rounded for each note, so rounding errors
            // don't add up over a long voice.
            const auto first = static_cast<std::size_t>(std::lround(start * sampleRate));
            // Advances by the gate alone, so the release overlaps the next note; it comes before
            // the rest check because rests take up time too.
            start += gate;
            if (note.startHz.empty()) {
                continue;
            }
            const auto length = static_cast<std::size_t>((gate + voice.release) * sampleRate);
            for (std::size_t member = 0; member < note.startHz.size(); ++member) {
                double phase = 0;
                double filtered = 0;
                for (std::size_t i = 0; i < length; ++i) {
                    const double t = static_cast<double>(i) * dt;
                    const double progress = std::min(1.0, t / gate);
                    // Interpolates by ratio, which moves evenly in semitones: halfway through
                    // C5~C6 the factor is the square root of 2, or F#5. Progress stops at 1, so
                    // the release holds the target pitch.
                    double hz = note.startHz[member] *
                                std::pow(note.endHz[member] / note.startHz[member], progress);
                    if (voice.vibratoSemitones != 0) {
                        hz *= std::pow(
                            2.0, voice.vibratoSemitones *
                                     std::sin(2 * std::numbers::pi * voice.vibratoHz * t) / 12.0);
                    }
                    double sample = voice.wave == SoundRecipe::Wave::Noise
                                        ? noise.next()
                                        : oscillator(voice.wave, phase, voice.duty);
                    // Adding up the phase step by step keeps the waveform continuous while glide
                    // or vibrato changes the pitch; the wrap keeps it in the range oscillator
                    // expects.
                    phase += hz * dt;
                    phase -= std::floor(phase);
                    // Noise without a filter of its own is coloured by the note's pitch.
                    const double cutoff = voice.filterHz > 0                       ? voice.filterHz
                                          : voice.wave == SoundRecipe::Wave::Noise ? hz
                                                                                   : 0;
                    if (cutoff > 0) {
                        // The share of the gap to the input closed per sample: about 0.13 for a
                        // 1000 Hz cutoff, nearer 1 for higher ones.
                        const double alpha = 1 - std::exp(-2 * std::numbers::pi * cutoff * dt);
                        filtered += alpha * (sample - filtered);
                        sample = filtered;
                    }
                    double level = envelopeAt(voice, t, gate) * voice.volume;
                    if (voice.tremoloDepth > 0) {
                        level *=
                            1 - voice.tremoloDepth * (0.5 + 0.5 * std::sin(2 * std::numbers::pi *
                                                                           voice.tremoloHz * t));
                    }
                    const std::size_t at = first + i;
                    if (at < total) {
                        // The modulo lets a tail longer than the whole loop wrap more than once;
                        // in a one-shot, samples past the end are dropped.
                        mix[at] += sample * level;
                    } else if (recipe.loop) {
                        mix[at % total] += sample * level;
                    }
                }
            }
        }
    }
    if (!recipe.loop) {
        const auto fade = std::min<std::size_t>(total, sampleRate / 200); // 5 ms
        for (std::size_t i = 0; i < fade; ++i) {
            // Counts back from the end, so the very last sample is multiplied by 0 and the cut
            // makes no click.
            mix[total - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
        }
    }
    double peak = 0;
    for (const double s : mix) {
        peak = std::max(peak, std::abs(s));
    }
    std::vector<float> out(total);
    // A silent mix has no peak to divide by and stays silent.
    const double scale = peak > 0 ? recipe.gain / peak : 0;
    for (std::size_t i = 0; i < total; ++i) {
        out[i] = static_cast<float>(mix[i] * scale);
    }
    return out;
}

} // namespace assetgen
