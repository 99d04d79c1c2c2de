#pragma once

#include "engine/math/Rect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One value of an XML property list: a dictionary, an array, a string, an integer, a real,
// a boolean, data (decoded from base64) or a date (kept as its text). Parsing returns the root
// value or an error naming the element path ("/dict/frames/a.png/frame") and what was wrong.
class PropertyList {
  public:
    enum class Type : std::uint8_t {
        String,
        Integer,
        Real,
        Boolean,
        Data,
        Date,
        Array,
        Dictionary
    };
    using Array = std::vector<PropertyList>;
    // Entries keep the file's order; lookups are linear, which suits the small dictionaries
    // of atlases and particle files.
    using Dictionary = std::vector<std::pair<std::string, PropertyList>>;

    PropertyList() = default;

    // Reads a whole document from memory; nullopt with `error` filled on malformed input.
    [[nodiscard]] static std::optional<PropertyList> parse(const char* bytes, std::size_t size,
                                                           std::string& error);
    // Reads and parses a file at a full path.
    [[nodiscard]] static std::optional<PropertyList> parseFile(const std::string& fullPath,
                                                               std::string& error);

    [[nodiscard]] Type type() const { return type_; }
    [[nodiscard]] bool isDictionary() const { return type_ == Type::Dictionary; }
    [[nodiscard]] bool isArray() const { return type_ == Type::Array; }

    // Null when this is not a dictionary or has no such key.
    [[nodiscard]] const PropertyList* find(std::string_view key) const;
    // Empty unless this is a dictionary / an array.
    [[nodiscard]] const Dictionary& entries() const;
    [[nodiscard]] const Array& items() const;

    // Null unless this is a string or a date.
    [[nodiscard]] const std::string* asString() const;
    // Integers, reals and strings that hold a number (particle files use all three).
    [[nodiscard]] std::optional<double> asNumber() const;
    // true/false, integers (non-zero is true) and the strings "true"/"false"/"1"/"0"/"YES"/"NO".
    [[nodiscard]] std::optional<bool> asBool() const;
    // Null unless this is data.
    [[nodiscard]] const std::vector<std::uint8_t>* asData() const;

    // Atlas geometry strings. Whitespace around numbers is allowed; anything else (missing
    // braces, extra numbers, trailing text, non-finite values) is rejected.
    [[nodiscard]] static std::optional<Vec2> parsePoint(std::string_view text); // "{x,y}"
    [[nodiscard]] static std::optional<Size> parseSize(std::string_view text);  // "{w,h}"
    [[nodiscard]] static std::optional<Rect> parseRect(std::string_view text);  // "{{x,y},{w,h}}"
    // Standard base64; whitespace is skipped, padding optional; false on any other character.
    [[nodiscard]] static bool decodeBase64(std::string_view text, std::vector<std::uint8_t>& out);

    // Builders, for code that makes values (tests, writers).
    static PropertyList makeString(std::string text);
    static PropertyList makeInteger(std::int64_t value);
    static PropertyList makeReal(double value);
    static PropertyList makeBoolean(bool value);
    static PropertyList makeData(std::vector<std::uint8_t> bytes);
    static PropertyList makeDate(std::string text);
    static PropertyList makeArray(Array items);
    static PropertyList makeDictionary(Dictionary entries);

  private:
    friend class PropertyListReader;

    Type type_ = Type::String;
    std::string text_;
    std::int64_t integer_ = 0;
    double real_ = 0;
    bool boolean_ = false;
    std::vector<std::uint8_t> data_;
    Array items_;
    Dictionary entries_;
};

} // namespace engine
