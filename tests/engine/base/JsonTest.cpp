/*
 * Checks the exact text that the JSON helpers write for numbers, strings and booleans. The helpers
 * append to a string owned by the caller, so each table row starts with an empty one.
 */
#include "engine/base/Json.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace engine;

// The shortest form has just enough digits to read back as the same value, so 0.8f gives 0.8 and
// not its longer exact expansion. JSON has no infinity or NaN, so both become null.
TEST(JsonTest, FloatsAndDoublesUseTheShortestRoundTripForm) {
    struct Case {
        float value;
        const char* expected;
    };
    const Case floats[] = {
        {0.8f, "0.8"},
        {320.0f, "320"},
        {1.0f / 3.0f, "0.33333334"},
        {-0.5f, "-0.5"},
        {0.0f, "0"},
        {0.016666668f, "0.016666668"},
        {1e-7f, "1e-07"},
        {std::numeric_limits<float>::infinity(), "null"},
        {std::nanf(""), "null"},
    };
    for (const auto& item : floats) {
        std::string out;
        json::appendFloat(out, item.value);
        EXPECT_EQ(out, item.expected) << "float " << item.value;
    }

    // Doubles need their own table because their precision differs: 1/60 takes 17 significant
    // digits here, against 8 for the float above.
    struct DoubleCase {
        double value;
        const char* expected;
    };
    const DoubleCase doubles[] = {
        {1.0 / 60.0, "0.016666666666666666"},
        {60.0 / 60.0, "1"},
        {90.0 / 60.0, "1.5"},
        {0.0, "0"},
    };
    for (const auto& item : doubles) {
        std::string out;
        json::appendDouble(out, item.value);
        EXPECT_EQ(out, item.expected) << "double " << item.value;
    }
}

// Valid UTF-8 passes through unescaped, while quotes, backslashes and control characters are
// escaped. In these rows each invalid byte gets its own U+FFFD: a character cut after two bytes
// gives two, and the four bytes above U+10FFFF give four.
TEST(JsonTest, StringsAreEscapedAndInvalidUtf8IsReplaced) {
    struct Case {
        // A view with a length, so that the text with a zero byte in it is not cut short at that
        // byte.
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\nbreak\ttab", R"("line\nbreak\ttab")"},
        {std::string_view("nul\0byte", 8), R"("nul\u0000byte")"},
        {"\x1f", R"("\u001f")"},
        {"差分:ジャンプ", "\"差分:ジャンプ\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                 // a four-byte character
        {"bad\xFFtail", "\"bad\xEF\xBF\xBDtail\""},                   // a byte that starts nothing
        {"cut\xE3\x81", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},           // a character cut at the end
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                 // an overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // > U+10FFFF
    };
    for (const auto& item : cases) {
        std::string out;
        json::appendString(out, item.text);
        EXPECT_EQ(out, item.expected) << "for input of " << item.text.size() << " bytes";
    }
}

TEST(JsonTest, IntegersKeepTheirFullRange) {
    std::string out;
    // The smallest 64-bit value has no positive counterpart, so code that negates before printing
    // would overflow on it.
    json::appendInteger(out, std::numeric_limits<std::int64_t>::min());
    out += ',';
    json::appendInteger(out, -1);
    out += ',';
    json::appendBool(out, false);
    EXPECT_EQ(out, "-9223372036854775808,-1,false");
}
