#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// The text format of the user-default store file:
//
//   cloudstepper-store 1
//   b sound_state 1
//   i cloudstepper_playCount -5
//   end 2 1a2b3c4d
//
// One entry per line, sorted by key: 'b' (0 or 1) or 'i' (a signed 32-bit decimal), the key with
// bytes <= 0x20, 0x7f and '%' written as %XX, and the value. The last line gives the number of
// entries and the CRC-32 (zlib, 8 lower-case hex digits) of every byte before it. Anything else
// (a cut file, garbage, a wrong count or checksum, a duplicate key) is rejected with a reason.
class StoreFile {
  public:
    using Value = std::variant<bool, std::int32_t>;
    using Values = std::map<std::string, Value, std::less<>>;

    static std::vector<std::uint8_t> serialize(const Values& values);
    // nullopt and a reason ("line 3: bad integer") when the bytes are not a whole store file.
    [[nodiscard]] static std::optional<Values> parse(std::span<const std::uint8_t> bytes,
                                                     std::string& error);
};

} // namespace engine
