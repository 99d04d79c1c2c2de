#pragma once

#include <string>
#include <string_view>

namespace engine {

// Java's strings come and go as "modified UTF-8": NUL as 0xC0 0x80 and characters above U+FFFF
// as two encoded UTF-16 surrogates. Game text and paths are standard UTF-8, so both directions
// are converted here.
class ModifiedUtf8 {
  public:
    // Ill-formed bytes become U+FFFD (one per maximal ill-formed subsequence) instead of
    // reaching the VM, which may abort on them.
    [[nodiscard]] static std::string fromUtf8(std::string_view utf8);
    // Surrogate pairs become one four-byte character; a surrogate without its partner (Java
    // strings may hold one) and ill-formed bytes become U+FFFD.
    [[nodiscard]] static std::string toUtf8(std::string_view modified);
};

} // namespace engine
