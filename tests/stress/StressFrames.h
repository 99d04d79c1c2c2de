#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace stresstest {

// Frames a stress test runs: the environment variable when set (CTest sets shorter runs for
// the sanitizer build), else the full length.
inline std::uint64_t framesFromEnvironment(const char* variable, std::uint64_t full) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') {
        return full;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return end != nullptr && *end == '\0' && value > 0 ? value : full;
}

} // namespace stresstest
