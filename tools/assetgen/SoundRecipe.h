#pragma once

#include <optional>
#include <string>
#include <vector>

namespace assetgen {

// A sound described as a few voices playing notes (assets/sounds/<name>.recipe).
//
//   kind music|effect        music is encoded at 128 kbps, effects at 96 kbps
//   tempo 90                 beats per minute; note lengths are in beats
//   beats 4                  beats per bar
//   bars 10                  length in bars; or "length <seconds>" for effects
//   loop on|off              on: tails wrap to the start so the seam joins
//   gain 0.8                 peak level after normalising; balance the mix by it (the
//                            pipeline prints each sound's peak and RMS): effects within
//                            about 6 dB of the music's RMS, and room for a few to overlap
//   voice <name>             starts a voice; the lines below belong to it
//     wave sine|triangle|square [duty]|saw|noise
//     envelope <attack> <decay> <sustain level> <release>   seconds
//     volume 0.3
//     filter <cutoff Hz>     one-pole low-pass; noise uses the note's pitch when absent
//     vibrato <Hz> <semitones>
//     tremolo <Hz> <depth 0..1>
//     notes [xN] C4:1 E4+G4:0.5 C5~C6:0.25 r:1      chords with +, glides with ~, rests r
struct SoundRecipe {
    enum class Wave { Sine, Triangle, Square, Saw, Noise };
    struct Note {
        std::vector<double> startHz; // one per chord member; empty for a rest
        std::vector<double> endHz;   // glide target, same size as startHz
        double beats = 0;
    };
    struct Voice {
        std::string name;
        Wave wave = Wave::Sine;
        double duty = 0.5;
        double attack = 0.005, decay = 0.05, sustain = 0.7, release = 0.05;
        double volume = 0.3;
        double filterHz = 0; // 0: none
        double vibratoHz = 0, vibratoSemitones = 0;
        double tremoloHz = 0, tremoloDepth = 0;
        std::vector<Note> notes;
    };

    bool music = false;
    double tempo = 120;
    int beatsPerBar = 4;
    int bars = 0;
    double lengthSeconds = 0; // from "length", or bars x beats x 60 / tempo
    bool loop = false;
    double gain = 0.8;
    std::vector<Voice> voices;

    [[nodiscard]] double secondsPerBeat() const { return 60.0 / tempo; }

    // Nullopt with "line N: why" in `error`.
    [[nodiscard]] static std::optional<SoundRecipe> parse(const std::string& text,
                                                          std::string& error);
    // "A4" -> 440, "C#5", "Eb3"; 0 when malformed.
    [[nodiscard]] static double noteFrequency(const std::string& name);
};

} // namespace assetgen
