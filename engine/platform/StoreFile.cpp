/*
 * Writes a set of named booleans and 32-bit integers as lines of text and reads it back. The text
 * is a header, one entry per line, and an end line with the entry count and a CRC-32 of everything
 * before it. parse accepts just the spelling that serialize produces: its helpers refuse other
 * ways to write a key or number, and the end line is rebuilt and compared. The first failure stops
 * the parse with a line number in the error, and no partial values are returned.
 */
#include "engine/platform/StoreFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <zlib.h>

namespace engine {

namespace {

constexpr std::string_view header = "cloudstepper-store 1";

// Spaces and newlines separate fields and lines, so they must not appear raw in a key, and '%'
// starts an escape. Bytes from 0x80 up pass through unchanged.
bool needsEscape(unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '%';
}

// The key "a b%" is written as "a%20b%25". The unsigned cast keeps the table index within 0 to 15
// for bytes above 0x7F.
void appendKey(std::string& out, std::string_view key) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
}

// Lowercase digits give -1, as appendKey writes uppercase ones.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Only the canonical form is accepted (escapes exactly where serialize puts them), so a file
// that parses always writes back byte for byte.
bool decodeKey(std::string_view text, std::string& key) {
    key.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must be present: in "a%2" the '%' is at index 1, and 1 + 2 reaches the
            // size 3.
            if (i + 2 >= text.size()) {
                return false;
            }
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            const auto decoded = static_cast<unsigned char>(high * 16 + low);
            // "%41" is refused because 'A' is written raw.
            if (!needsEscape(decoded)) {
                return false;
            }
            key += static_cast<char>(decoded);
            // Skips the two digits; the loop's own step skips the '%'.
            i += 2;
        } else if (needsEscape(c)) {
            return false;
        } else {
            key += static_cast<char>(c);
        }
    }
    return !key.empty();
}

template <typename Number> bool parseNumber(std::string_view text, Number& value, int base = 10) {
    if (text.empty() || text.front() == '+') {
        return false;
    }
    // Leading zeros ("007", "-0") are not what serialize writes. (Hex is the fixed-width
    // checksum, which the caller compares with its canonical form.)
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    // "0" passes and "-07" does not: after its sign there is more than one digit and the first is
    // '0'.
    if (base == 10 && (text == "-0" || (text.size() > sign + 1 && text[sign] == '0'))) {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The error code catches overflow, such as 2147483648 for a 32-bit value. The pointer check
    // catches trailing text, such as the x in "12x".
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::uint32_t checksum(const std::uint8_t* data, std::size_t size) {
    // With a null buffer zlib returns the starting value for a new checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as uInt; feed it in pieces so any size works.
    while (size > 0) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, data, piece);
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

// Two entries with the checksum 0xBEEF give "end 2 0000beef" and a newline. parse calls this as
// well, so a change to the format affects writing and reading together.
std::string endLine(std::size_t count, std::uint32_t crc) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "end %zu %08x\n", count, crc);
    return buffer;
}

} // namespace

std::vector<std::uint8_t> StoreFile::serialize(const Values& values) {
    std::string text(header);
    text += '\n';
    for (const auto& [key, value] : values) {
        if (const bool* flag = std::get_if<bool>(&value)) {
            text += "b ";
            appendKey(text, key);
            text += *flag ? " 1\n" : " 0\n";
        } else {
            text += "i ";
            appendKey(text, key);
            text += ' ';
            text += std::to_string(std::get<std::int32_t>(value));
            text += '\n';
        }
    }
    // Taken before the end line is added, so it covers the header and the entries but not itself.
    const auto crc = checksum(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    text += endLine(values.size(), crc);
    return {text.begin(), text.end()};
}

std::optional<StoreFile::Values> StoreFile::parse(std::span<const std::uint8_t> bytes,
                                                  std::string& error) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.empty()) {
        error = "empty file";
        return std::nullopt;
    }
    Values values;
    std::size_t position = 0;
    std::size_t lineNumber = 0;
    std::string key;
    while (true) {
        ++lineNumber;
        const std::size_t lineStart = position;
        // The end line needs its newline too; a file that stops just short of it counts as cut
        // off.
        const std::size_t newline = text.find('\n', position);
        if (newline == std::string_view::npos) {
            error = "line " + std::to_string(lineNumber) + ": cut off (no end line)";
            return std::nullopt;
        }
        const std::string_view line = text.substr(position, newline - position);
        position = newline + 1;
        const auto fail = [&](const char* what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return std::nullopt;
        };
        if (lineNumber == 1) {
            // The number is part of the compared text, so a header with a different one is
            // refused.
            if (line != header) {
                return fail("not a store file header");
            }
            continue;
        }
        if (line.starts_with("end ")) {
            const std::string_view rest = line.substr(4);
            const std::size_t space = rest.find(' ');
            std::size_t count = 0;
            std::uint32_t crc = 0;
            // For "2 0000beef" the space is at 1 and 10 - 1 - 1 leaves the eight digits. The npos
            // test has to come first, since the later parts use the position.
            if (space == std::string_view::npos || !parseNumber(rest.substr(0, space), count) ||
                rest.size() - space - 1 != 8 || !parseNumber(rest.substr(space + 1), crc, 16)) {
                return fail("bad end line");
            }
            // Repeated keys are refused below, so the map's size equals the number of entry lines
            // read.
            if (count != values.size()) {
                return fail("entry count does not match");
            }
            // The bytes before lineStart are the ones serialize summed. Rebuilding the line also
            // refuses spellings that parse to the same number, such as "0000BEEF".
            if (crc != checksum(bytes.data(), lineStart) ||
                endLine(count, crc) != text.substr(lineStart, position - lineStart)) {
                return fail("checksum does not match");
            }
            if (position != text.size()) {
                return fail("data after the end line");
            }
            return values;
        }
        // The shortest entry is "b k 1", five characters. Testing the size first also makes the
        // two index reads valid.
        if (line.size() < 5 || (line[0] != 'b' && line[0] != 'i') || line[1] != ' ') {
            return fail("not an entry");
        }
        const std::string_view rest = line.substr(2);
        const std::size_t space = rest.find(' ');
        // A key holds no raw space, so the first one ends it. decodeKey refuses an empty key, as
        // in "b  10".
        if (space == std::string_view::npos || !decodeKey(rest.substr(0, space), key)) {
            return fail("bad key");
        }
        const std::string_view valueText = rest.substr(space + 1);
        Value value;
        if (line[0] == 'b') {
            if (valueText != "0" && valueText != "1") {
                return fail("bad boolean");
            }
            value = valueText == "1";
        } else {
            std::int32_t number = 0;
            if (!parseNumber(valueText, number)) {
                return fail("bad integer");
            }
            value = number;
        }
        // Strictly rising keys rule out repeats, and comparing with the last one is enough because
        // the earlier ones passed the same test. It also makes end() the right insertion hint
        // below.
        if (!values.empty() && !(values.rbegin()->first < key)) {
            return fail("keys out of order or repeated");
        }
        values.emplace_hint(values.end(), key, value);
    }
}

} // namespace engine
