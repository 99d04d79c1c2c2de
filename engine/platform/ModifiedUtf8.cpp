/*
 * Converts text between standard UTF-8 and the modified form by decoding one unit at a time and
 * encoding it again. fromUtf8 pairs decodeOne with appendCodePoint; toUtf8 pairs
 * decodeModifiedUnit with appendUtf8 and joins surrogates in between. Both decoders read the lead
 * byte unchecked, so `at` must be inside the text. They move it forward by at least one byte even
 * on bad input, which is what makes the loops end.
 */
#include "engine/platform/ModifiedUtf8.h"

#include <cstdint>

namespace engine {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Takes values below 0x10000: U+FFFD becomes EF BF BD. Surrogates are not refused, because
// appendCodePoint writes them through here.
void appendThreeBytes(std::string& out, char32_t unit) {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
}

// Picks the shortest form, one to four bytes: U+00E9 becomes C3 A9. Callers replace lone
// surrogates first.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        appendThreeBytes(out, codePoint);
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Modified UTF-8 differs from the standard form in NUL and above U+FFFF only.
void appendCodePoint(std::string& out, char32_t codePoint) {
    // The two-byte form keeps zero bytes out of the output, so code reading it as a C string does
    // not stop early.
    if (codePoint == 0) {
        out += static_cast<char>(0xC0);
        out += static_cast<char>(0x80);
    } else if (codePoint < 0x10000) {
        appendUtf8(out, codePoint);
    } else {
        // U+1F600 leaves the offset 0xF600, whose upper and lower ten bits give D83D and DE00,
        // written as ED A0 BD ED B8 80.
        const char32_t offset = codePoint - 0x10000;
        appendThreeBytes(out, 0xD800 + (offset >> 10));
        appendThreeBytes(out, 0xDC00 + (offset & 0x3FF));
    }
}

// Decodes one well-formed UTF-8 sequence at `at` (Unicode table 3-7). On an ill-formed
// sequence it yields U+FFFD and consumes the longest prefix that could have started a valid
// one, so a truncated character costs one replacement and the next character survives.
char32_t decodeOne(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(text[index]); };
    const std::uint8_t lead = byte(at++);
    if (lead < 0x80) {
        return lead;
    }
    int length = 0;
    std::uint8_t secondLow = 0x80;
    std::uint8_t secondHigh = 0xBF;
    char32_t codePoint = 0;
    // C0 and C1 are left out because they could only spell values below 0x80, which fit in one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // The second byte's range is narrowed for certain leads: E0 9F BF would spell 0x7FF, which
        // fits in two bytes.
        if (lead == 0xE0) {
            secondLow = 0xA0; // overlong
        } else if (lead == 0xED) {
            secondHigh = 0x9F; // encoded surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) {
            secondLow = 0x90; // overlong
        } else if (lead == 0xF4) {
            secondHigh = 0x8F; // above U+10FFFF
        }
    } else {
        return replacementCharacter;
    }
    for (int index = 1; index < length; ++index) {
        const std::uint8_t low = index == 1 ? secondLow : 0x80;
        const std::uint8_t high = index == 1 ? secondHigh : 0xBF;
        // The offending byte is not consumed, so E2 82 41 gives one U+FFFD and then 'A'.
        if (at >= text.size() || byte(at) < low || byte(at) > high) {
            return replacementCharacter;
        }
        codePoint = (codePoint << 6) | (byte(at++) & 0x3F);
    }
    return codePoint;
}

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes one UTF-16 unit written as one to three bytes (surrogates included), or yields U+FFFD
// having consumed only the bad lead byte.
char32_t decodeModifiedUnit(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(text[index]); };
    const std::uint8_t lead = byte(at);
    // Length 0 marks a stray continuation byte or a lead of F0 and above, since this encoding has
    // no four-byte form.
    const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return replacementCharacter;
    }
    char32_t unit = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (int index = 1; index < length; ++index) {
        const std::uint8_t next = byte(at + static_cast<std::size_t>(index));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return replacementCharacter;
        }
        unit = (unit << 6) | (next & 0x3F);
    }
    // Overlong forms are ill-formed, except the two-byte NUL that this encoding uses.
    const bool overlong =
        (length == 2 && unit < 0x80 && unit != 0) || (length == 3 && unit < 0x800);
    // C0 80 stays a NUL. C1 81 would spell 'A' in two bytes, so C1 is replaced and 81, read next
    // as a lead, is replaced too.
    at += overlong ? 1 : static_cast<std::size_t>(length);
    return overlong ? replacementCharacter : unit;
}

} // namespace

std::string ModifiedUtf8::toUtf8(std::string_view modified) {
    std::string out;
    out.reserve(modified.size());
    std::size_t at = 0;
    while (at < modified.size()) {
        char32_t unit = decodeModifiedUnit(modified, at);
        if (isHighSurrogate(unit)) {
            // A trial position: if the next unit is not a low surrogate, `at` stays put and the
            // main loop decodes that unit again in its own right.
            std::size_t after = at;
            const char32_t low = after < modified.size() ? decodeModifiedUnit(modified, after) : 0;
            if (isLowSurrogate(low)) {
                // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at = after;
            } else {
                unit = replacementCharacter;
            }
        } else if (isLowSurrogate(unit)) {
            unit = replacementCharacter;
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::string ModifiedUtf8::fromUtf8(std::string_view utf8) {
    std::string out;
    // Room for four-byte characters, which grow to six. Text full of NULs or ill-formed bytes can
    // need more, and the string then grows.
    out.reserve(utf8.size() + utf8.size() / 2);
    std::size_t at = 0;
    while (at < utf8.size()) {
        appendCodePoint(out, decodeOne(utf8, at));
    }
    return out;
}

} // namespace engine
