/*
 * Turns the text of a recipe into a SoundRecipe, one line at a time, and stops at the first error.
 * Each line is cut at its comment and its first word picks the branch that reads the values; voice
 * settings go to the voice added last. Note tokens pass through parseNoteToken, which gets its
 * pitches from noteFrequency. Checks that need the whole text, and the length worked out from
 * bars, come after the last line.
 */
#include "tools/assetgen/SoundRecipe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace assetgen {

namespace {

std::string quoted(const std::string& word) {
    return "'" + word + "'";
}

// Splits a token such as "C5~C6:0.25" at its last colon into pitch and beats. Pitches are
// appended, so the caller must pass a fresh Note; after a false return it may be partly filled.
bool parseNoteToken(const std::string& token, SoundRecipe::Note& note) {
    const auto colon = token.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    try {
        std::size_t used = 0;
        note.beats = std::stod(token.substr(colon + 1), &used);
        // stod stops at the first character it can't use, so comparing the count rejects trailing
        // text such as "1x". Beats must be positive because the synth divides by the note's
        // duration.
        if (used != token.size() - colon - 1 || note.beats <= 0) {
            return false;
        }
    } catch (...) {
        // stod throws when there is no number after the colon or when it is out of range.
        return false;
    }
    const std::string pitch = token.substr(0, colon);
    // A rest keeps its beats but leaves both frequency lists empty, which is how the synth
    // recognises it.
    if (pitch == "r") {
        return true;
    }
    std::string from = pitch;
    std::string to;
    if (const auto tilde = pitch.find('~'); tilde != std::string::npos) {
        from = pitch.substr(0, tilde);
        to = pitch.substr(tilde + 1);
    }
    std::istringstream members(from);
    std::string member;
    while (std::getline(members, member, '+')) {
        const double hz = SoundRecipe::noteFrequency(member);
        if (hz <= 0) {
            return false;
        }
        note.startHz.push_back(hz);
    }
    // A token such as ":1" has no pitch at all; without this check it would pass for a rest.
    if (note.startHz.empty()) {
        return false;
    }
    // Equal start and end lists make the synth's glide ratio 1, so the pitch holds still.
    if (to.empty()) {
        note.endHz = note.startHz;
        return true;
    }
    // A glide moves the whole chord by the interval of its first member.
    const double target = SoundRecipe::noteFrequency(to);
    if (target <= 0) {
        return false;
    }
    // For "C4+E4~C5" the ratio is 2, so E4 glides to E5 while C4 reaches C5.
    for (const double hz : note.startHz) {
        note.endHz.push_back(hz * target / note.startHz.front());
    }
    return true;
}

} // namespace

// Counts semitones from A4, which is number 69 and 440 Hz. C4 is 12 * 5 + 0 = 60, nine semitones
// lower, or about 261.6 Hz. Accidentals may cross the octave: "Cb4" gives 59, the same as B3.
double SoundRecipe::noteFrequency(const std::string& name) {
    static const int semitoneOf[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
        return 0;
    }
    int semitone = semitoneOf[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#') {
        ++semitone;
        ++at;
    } else if (name[at] == 'b') {
        --semitone;
        ++at;
    }
    // Exactly one octave digit must be left after the letter and accidental. The length is tested
    // first, so "C#" is refused before its missing digit is read.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') {
        return 0;
    }
    const int octave = name[at] - '0';
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::optional<SoundRecipe> SoundRecipe::parse(const std::string& text, std::string& error) {
    SoundRecipe recipe;
    bool sawKind = false;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    // Captures by reference, so the message carries the number of the line being read; checks made
    // after the loop report the last line.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        // '#' starts a comment only at the start of a word: "G#4" is a note.
        std::size_t comment = line.find('#');
        while (comment != std::string::npos && comment > 0 && line[comment - 1] != ' ' &&
               line[comment - 1] != '\t') {
            comment = line.find('#', comment + 1);
        }
        // With no comment the position is npos, and substr then keeps the whole line.
        std::istringstream words(line.substr(0, comment));
        std::string key;
        // Blank and comment-only lines are skipped but have already been counted, so error
        // messages match the text.
        if (!(words >> key)) {
            continue;
        }
        // Looked up afresh for each line, because adding a voice can move the vector's elements
        // and leave an older pointer dangling.
        Voice* voice = recipe.voices.empty() ? nullptr : &recipe.voices.back();
        const bool voiceKey = key == "wave" || key == "envelope" || key == "volume" ||
                              key == "filter" || key == "vibrato" || key == "tremolo" ||
                              key == "notes";
        if (voiceKey && !voice) {
            return fail("'" + key + "' before any voice");
        }
        bool ok = true;
        if (key == "kind") {
            std::string kind;
            ok = static_cast<bool>(words >> kind) && (kind == "music" || kind == "effect");
            recipe.music = kind == "music";
            sawKind = true;
        } else if (key == "tempo") {
            ok = static_cast<bool>(words >> recipe.tempo) && recipe.tempo > 0;
        } else if (key == "beats") {
            ok = static_cast<bool>(words >> recipe.beatsPerBar) && recipe.beatsPerBar > 0;
        } else if (key == "bars") {
            ok = static_cast<bool>(words >> recipe.bars) && recipe.bars > 0;
        } else if (key == "length") {
            ok = static_cast<bool>(words >> recipe.lengthSeconds) && recipe.lengthSeconds > 0;
        } else if (key == "loop") {
            std::string value;
            ok = static_cast<bool>(words >> value) && (value == "on" || value == "off");
            recipe.loop = value == "on";
        } else if (key == "gain") {
            ok = static_cast<bool>(words >> recipe.gain) && recipe.gain > 0 && recipe.gain <= 1;
        } else if (key == "voice") {
            Voice added;
            ok = static_cast<bool>(words >> added.name);
            recipe.voices.push_back(std::move(added));
        } else if (key == "wave") {
            std::string wave;
            ok = static_cast<bool>(words >> wave);
            if (wave == "sine") {
                voice->wave = Wave::Sine;
            } else if (wave == "triangle") {
                voice->wave = Wave::Triangle;
            } else if (wave == "square") {
                voice->wave = Wave::Square;
                // The duty is optional. A failed read has already overwritten the field, so the
                // default is put back, and the stream is cleared so that the check for extra words
                // below can still read from it.
                if (!(words >> voice->duty)) {
                    voice->duty = 0.5;
                    words.clear();
                }
                ok = voice->duty > 0 && voice->duty < 1;
            } else if (wave == "saw") {
                voice->wave = Wave::Saw;
            } else if (wave == "noise") {
                voice->wave = Wave::Noise;
            } else {
                return fail("unknown wave '" + wave + "'");
            }
        } else if (key == "envelope") {
            // Attack and decay may be zero because the envelope skips an empty stage, but release
            // must be positive because the envelope divides by it.
            ok = static_cast<bool>(words >> voice->attack >> voice->decay >> voice->sustain >>
                                   voice->release) &&
                 voice->attack >= 0 && voice->decay >= 0 && voice->sustain >= 0 &&
                 voice->sustain <= 1 && voice->release > 0;
        } else if (key == "volume") {
            ok = static_cast<bool>(words >> voice->volume) && voice->volume >= 0;
        } else if (key == "filter") {
            ok = static_cast<bool>(words >> voice->filterHz) && voice->filterHz > 0;
        } else if (key == "vibrato") {
            ok = static_cast<bool>(words >> voice->vibratoHz >> voice->vibratoSemitones);
        } else if (key == "tremolo") {
            // A depth within 0 to 1 keeps the tremolo factor from going negative, which would flip
            // the signal.
            ok = static_cast<bool>(words >> voice->tremoloHz >> voice->tremoloDepth) &&
                 voice->tremoloDepth >= 0 && voice->tremoloDepth <= 1;
        } else if (key == "notes") {
            std::vector<std::string> tokens;
            std::string token;
            int repeat = 1;
            while (words >> token) {
                // A repeat count is accepted only before the first note, and the colon test keeps
                // it apart from note tokens. atoi yields 0 for text that is not a number, so that
                // is refused along with zero and negative counts.
                if (tokens.empty() && token.size() > 1 && token[0] == 'x' &&
                    token.find(':') == std::string::npos) {
                    repeat = std::atoi(token.c_str() + 1);
                    if (repeat <= 0) {
                        return fail("bad repeat '" + token + "'");
                    }
                    continue;
                }
                tokens.push_back(token);
            }
            std::vector<Note> parsed;
            for (const auto& t : tokens) {
                Note note;
                if (!parseNoteToken(t, note)) {
                    return fail("bad note '" + t +
                                "' (expected e.g. C4:1, C4+E4:0.5, C5~C6:1, r:1)");
                }
                parsed.push_back(std::move(note));
            }
            // Notes are appended, so several "notes" lines in one voice play one after another,
            // and a repeat covers only its own line.
            for (int i = 0; i < repeat; ++i) {
                voice->notes.insert(voice->notes.end(), parsed.begin(), parsed.end());
            }
            // The loop above has consumed every word, so the checks below have nothing left to do.
            continue;
        } else {
            return fail("unknown key '" + key + "'");
        }
        if (!ok) {
            return fail("bad value for '" + key + "'");
        }
        std::string extra;
        if (words >> extra) {
            return fail("unexpected " + quoted(extra) + " after " + quoted(key));
        }
    }
    if (!sawKind) {
        return fail("missing 'kind music|effect'");
    }
    // An explicit length wins over bars. Waiting until here lets tempo, beats and bars come in any
    // order: 10 bars of 4 beats at tempo 90 last 40 * 60 / 90 = 26.7 seconds.
    if (recipe.lengthSeconds <= 0) {
        if (recipe.bars <= 0) {
            return fail("missing 'bars' or 'length'");
        }
        recipe.lengthSeconds = recipe.bars * recipe.beatsPerBar * recipe.secondsPerBeat();
    }
    if (recipe.voices.empty()) {
        return fail("no voice");
    }
    return recipe;
}

} // namespace assetgen
