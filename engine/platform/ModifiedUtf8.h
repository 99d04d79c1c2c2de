#pragma once

#include <string>
#include <string_view>

namespace engine {

// Java's string constructor from bytes takes "modified UTF-8": NUL as 0xC0 0x80 and characters
// above U+FFFF as two encoded UTF-16 surrogates. Game text is standard UTF-8 and may come from
// anywhere, so it is converted here; ill-formed bytes become U+FFFD (one per maximal ill-formed
// subsequence) instead of reaching the VM, which may abort on them.
class ModifiedUtf8 {
  public:
    [[nodiscard]] static std::string fromUtf8(std::string_view utf8);
};

} // namespace engine
