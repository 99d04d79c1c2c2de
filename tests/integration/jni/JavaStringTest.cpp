// Text from the game reaches Java as the characters it stands for, whatever the bytes are.

#include "JniTestSupport.h"
#include "engine/platform/JniHelper.h"
#include "engine/platform/ModifiedUtf8.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

using engine::JniHelper;

// Reads the bytes as unsigned so that the shift and mask give indexes from 0 to 15 even above
// 0x7F: 0xC3 becomes "c3 ". With a signed char, 0xC3 would be negative and index before the table.
// The result ends in a space.
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Lists UTF-16 code units in decimal, so a surrogate pair shows as two numbers and an unpaired
// half can still be printed: U+1D11E gives "55348 56606 ".
std::string units(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += std::to_string(static_cast<unsigned>(c)) + ' ';
    }
    return out;
}

struct TextCase {
    std::string_view utf8;
    std::u16string java;
};

TEST(JavaString, Utf8BecomesTheSameCharactersOrReplacements) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length, so a zero byte inside a literal counts as text. The
    // replacement counts follow one rule: a valid but unfinished prefix costs one U+FFFD, while a
    // byte that can't continue the sequence is judged on its own. F0 9F 98 is such a prefix and
    // gives one; in E0 80 AF the 80 can't follow E0, so all three bytes are refused singly.
    const TextCase cases[] = {
        {"plain"sv, u"plain"},
        {"ベストスコア：12m\n"sv, u"ベストスコア：12m\n"},
        {"\xC3\xA9\xE2\x82\xAC"sv, u"\u00E9\u20AC"},
        // Above U+FFFF: a surrogate pair in Java.
        {"\xF0\x9D\x84\x9E!"sv, u"\U0001D11E!"},
        {"a\0b"sv, std::u16string(u"a\0b", 3)},
        {"a\xFF"
         "b"sv,
         u"a\uFFFDb"},
        // A character cut short costs one replacement and spares what follows.
        {"\xE3\x81"
         "A"sv,
         u"\uFFFDA"},
        {"\xF0\x9F\x98"sv, u"\uFFFD"},
        {"\x80\xBF"sv, u"\uFFFD\uFFFD"},
        // Overlong forms, encoded surrogates and code points past U+10FFFF are refused.
        {"\xC0\x80"sv, u"\uFFFD\uFFFD"},
        {"\xE0\x80\xAF"sv, u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80"sv, u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x8F\xBF\xBF"sv, u"\U0010FFFF"},
    };
    JNIEnv* env = jnitest::env();
    for (const TextCase& c : cases) {
        const std::string modified = engine::ModifiedUtf8::fromUtf8(c.utf8);
        // NewStringUTF stops at the first zero byte, so a zero in the text has to be encoded some
        // other way or "a\0b" would reach Java as "a".
        EXPECT_EQ(modified.find('\0'), std::string::npos) << hex(c.utf8);
        jstring made = env->NewStringUTF(modified.c_str());
        ASSERT_NE(made, nullptr) << hex(c.utf8);
        const std::u16string got = jnitest::utf16(env, made);
        EXPECT_EQ(got, c.java) << "bytes " << hex(c.utf8) << ": expected " << units(c.java)
                               << ", got " << units(got);
        // A native thread that doesn't return to Java keeps its local references until it
        // detaches, so each round drops its own.
        env->DeleteLocalRef(made);
    }
}

TEST(JavaString, JavaCharactersComeBackAsTheirUtf8) {
    using namespace std::string_view_literals;
    const struct {
        std::u16string java;
        std::string_view utf8;
    } cases[] = {
        {u"plain/path", "plain/path"sv},
        {u"雲/ベスト", "雲/ベスト"sv},
        // A surrogate pair is one character of four bytes, not two of three.
        {u"data-\U0001F324/\U0001F9D7.txt", "data-\xF0\x9F\x8C\xA4/\xF0\x9F\xA7\x97.txt"sv},
        {u"\U0010FFFF\U00010000", "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"sv},
        {std::u16string(u"a\0b", 3), "a\0b"sv},
        // Java strings may hold a surrogate without its partner.
        {std::u16string{u'a', char16_t(0xD83C), u'b'}, "a\xEF\xBF\xBD"
                                                       "b"sv},
        {std::u16string{char16_t(0xDF24), u'c'}, "\xEF\xBF\xBD"
                                                 "c"sv},
        {std::u16string{char16_t(0xD83C)}, "\xEF\xBF\xBD"sv},
        {std::u16string{char16_t(0xD83C), char16_t(0xD83C), char16_t(0xDF24)},
         "\xEF\xBF\xBD\xF0\x9F\x8C\xA4"sv},
    };
    JNIEnv* env = jnitest::env();
    for (const auto& c : cases) {
        // NewString takes raw code units and a length, so zeros and unpaired surrogates get into
        // the Java string unchanged.
        jstring made = env->NewString(reinterpret_cast<const jchar*>(c.java.data()),
                                      static_cast<jsize>(c.java.size()));
        ASSERT_NE(made, nullptr);
        const std::string got = JniHelper::stringUtf8(env, made);
        // Compared as hex so that a mismatch in unprintable bytes can be read from the failure
        // message.
        EXPECT_EQ(hex(got), hex(c.utf8)) << units(c.java);
        env->DeleteLocalRef(made);
    }
    // A null string gives empty text, and so does a null environment.
    EXPECT_EQ(JniHelper::stringUtf8(env, nullptr), "");
    EXPECT_EQ(JniHelper::stringUtf8(nullptr, nullptr), "");
}

TEST(JavaString, HelperTakesNullAndIllFormedText) {
    JNIEnv* env = jnitest::env();
    const struct {
        const char* text;
        std::u16string java;
    } cases[] = {
        {nullptr, u""},
        {"", u""},
        {"path/result.png", u"path/result.png"},
        {"\xFE\xFF\xE3\x81\x82", u"\uFFFD\uFFFD\u3042"},
    };
    for (const auto& c : cases) {
        jstring made = JniHelper::newStringUtf(env, c.text);
        // Null text still has to give a real, empty Java string, not a null reference.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(jnitest::utf16(env, made), c.java) << (c.text ? hex(c.text) : "null");
        env->DeleteLocalRef(made);
    }
    // With no environment there is nothing to make a string with, so null is the answer here.
    EXPECT_EQ(JniHelper::newStringUtf(nullptr, "x"), nullptr);
}

} // namespace
