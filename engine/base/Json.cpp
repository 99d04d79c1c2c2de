/*
 * Appends JSON tokens to the end of a caller's string; the commas and braces between them are the
 * caller's job. Numbers go through std::to_chars, which ignores the locale, so the decimal sign is
 * a point everywhere. Text is walked from the front, and validSequenceLength decides whether a
 * non-ASCII byte begins a character to copy or gets replaced.
 */
#include "engine/base/Json.h"

#include <charconv>
#include <cmath>

namespace engine::json {

namespace {

// The type decides the digits: 0.1f gives 0.1, but the same value widened to double would give
// 0.10000000149011612.
template <typename Number> void appendShortest(std::string& out, Number value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Ample room: the longest shortest form of a double, such as -2.2250738585072014e-308, has 24
    // characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t validSequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            // E0 80 to E0 9F would spell code points below U+0800, which fit in two bytes.
            low = 0xA0;
        } else if (lead == 0xED) {
            // ED A0 and up would be the surrogates, from U+D800.
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            // F0 80 to F0 8F would spell code points below U+10000, which fit in three bytes.
            low = 0x90;
        } else if (lead == 0xF4) {
            // F4 90 would already be U+110000.
            high = 0x8F;
        }
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a cut-off
    // sequence.
    if (i + length > text.size()) {
        return 0;
    }
    // Only the second byte has the narrowed range; the rest are plain continuation bytes.
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

void appendFloat(std::string& out, float value) {
    appendShortest(out, value);
}

void appendDouble(std::string& out, double value) {
    appendShortest(out, value);
}

void appendInteger(std::string& out, std::int64_t value) {
    // The longest value, the lowest int64, takes 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

namespace {

char shortEscape(unsigned char c) {
    switch (c) {
    case '\n':
        return 'n';
    case '\t':
        return 't';
    case '\r':
        return 'r';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    default:
        return 0;
    }
}

} // namespace

void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (const char shortForm = shortEscape(c)) {
            // The two-character escapes every JSON writer uses, so traces diff cleanly.
            out += '\\';
            out += shortForm;
            ++i;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = validSequenceLength(text, i); length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // These are the UTF-8 bytes of U+FFFD. Moving on by a single byte keeps a valid
            // character that follows: FF 41 gives U+FFFD and then A.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

} // namespace engine::json
