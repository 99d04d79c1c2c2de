#pragma once

// What the browser toolchain's C and C++ libraries lack of what the engine calls. Every file
// of the web build includes this first (web/CMakeLists.txt); the C functions are defined in
// Libc.cpp beside it.
//
// Floating-point to_chars and from_chars, with the standard's results: to_chars writes the fewest
// significant digits that read back as the value, fixed or scientific, whichever is shorter (fixed
// on a tie); from_chars reads what strtod reads, less leading blanks, a '+' and hexadecimal.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <type_traits>

extern "C" {
// Random bits from the page's crypto source (getentropy).
uint32_t arc4random(void);
ssize_t getrandom(void* buffer, size_t length, unsigned flags);
}

namespace web::charconv {

template <typename Number> Number readBack(const char* text, char** end) {
    if constexpr (std::is_same_v<Number, float>) {
        return std::strtof(text, end);
    } else {
        return std::strtod(text, end);
    }
}

template <typename Number> std::to_chars_result toChars(char* first, char* last, Number value) {
    constexpr int maxDigits = std::is_same_v<Number, float> ? 9 : 17;
    const auto wide = static_cast<double>(value);
    char scientific[64];
    int digits = 1;
    for (; digits < maxDigits; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, wide);
        if (readBack<Number>(scientific, nullptr) == value) {
            break;
        }
    }
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, wide);
    const char* mark = std::strchr(scientific, 'e');
    const int exponent = mark ? std::atoi(mark + 1) : 0;
    // inf and nan have no exponent; they are the same either way.
    char fixed[400];
    std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent), wide);
    const char* text = std::strlen(fixed) <= std::strlen(scientific) ? fixed : scientific;
    const std::size_t length = std::strlen(text);
    if (static_cast<std::size_t>(last - first) < length) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text, length);
    return {first + length, std::errc()};
}

template <typename Number>
std::from_chars_result fromChars(const char* first, const char* last, Number& value) {
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    if (digits == last || std::isspace(static_cast<unsigned char>(*digits)) != 0 ||
        *digits == '+' || *digits == '-') {
        return {first, std::errc::invalid_argument};
    }
    std::string text(first, last);
    // "0x..." reads as the 0 alone.
    const std::size_t zero = static_cast<std::size_t>(digits - first);
    if (text.size() > zero + 1 && text[zero] == '0' && (text[zero + 1] | 0x20) == 'x') {
        text.resize(zero + 1);
    }
    char* end = nullptr;
    errno = 0;
    const Number read = readBack<Number>(text.c_str(), &end);
    if (end == text.c_str()) {
        return {first, std::errc::invalid_argument};
    }
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) {
        return {stop, std::errc::result_out_of_range};
    }
    value = read;
    return {stop, std::errc()};
}

} // namespace web::charconv

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
    return web::charconv::toChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return web::charconv::toChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return web::charconv::fromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return web::charconv::fromChars(first, last, value);
}

} // namespace std
