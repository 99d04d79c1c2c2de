/*
 * Parses XML property lists into a tree of typed values and converts those values for callers.
 * parse checks the <plist> root and hands its first element to PropertyListReader, which recurses
 * through arrays and dictionaries. The first failure writes a message with line and path into the
 * caller's error string, and the partly built tree is dropped. The accessors test the stored type
 * and answer null or nullopt when a value does not fit. The number and base64 parsers serve both
 * the XML reader and later conversions from strings.
 */
#include "engine/media/PropertyList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>

namespace engine {

namespace {

// Deeper nesting than this is not an atlas or a particle file; it only exhausts the stack.
constexpr int maxDepth = 64;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The result is a view into the caller's characters, so it is valid only as long as they are.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// from_chars does not accept a leading plus, so it is removed first. The whole text must be used
// up: " +42 " gives 42, while "42px", an empty text and a number beyond 64 bits fail.
bool parseInteger(std::string_view text, std::int64_t& value) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Works like parseInteger, but from_chars also reads "inf" and "nan". Callers that need finite
// numbers have to check for that themselves.
bool parseDouble(std::string_view text, double& value) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads "{a,b}" or "{{a,b},{c,d}}" into `numbers`; false on anything else.
bool parseBraced(std::string_view text, int groups, float* numbers) {
    text = trim(text);
    // The helpers below share `text` and cut what they accept off its front, so the order of calls
    // spells out the grammar.
    auto expect = [&text](char c) {
        text = trim(text);
        if (text.empty() || text.front() != c) {
            return false;
        }
        text.remove_prefix(1);
        return true;
    };
    auto number = [&text](float& out) {
        text = trim(text);
        std::size_t length = 0;
        // A number reaches up to the next comma or brace; parseDouble then trims and checks that
        // piece.
        while (length < text.size() && text[length] != ',' && text[length] != '}' &&
               text[length] != '{') {
            ++length;
        }
        double value = 0;
        // Refuses infinities, NaN and magnitudes past 1e9 before narrowing to float.
        if (!parseDouble(text.substr(0, length), value) || !std::isfinite(value) ||
            std::fabs(value) > 1e9) {
            return false;
        }
        out = static_cast<float>(value);
        text.remove_prefix(length);
        return true;
    };
    auto pair = [&](float* out) {
        // && runs left to right, so "{3, 4}" is taken as brace, 3, comma, 4, brace. A failure
        // midway can leave out[0] written, and the callers discard the array then.
        return expect('{') && number(out[0]) && expect(',') && number(out[1]) && expect('}');
    };
    if (groups == 1) {
        if (!pair(numbers)) {
            return false;
        }
    } else if (!(expect('{') && pair(numbers) && expect(',') && pair(numbers + 2) && expect('}'))) {
        return false;
    }
    // Text left after the closing brace makes the whole value invalid.
    return trim(text).empty();
}

// Gives the 6-bit value of a base64 character, such as 27 for 'b', or -1. '=' also gives -1, so
// decodeBase64 handles padding before it calls this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

// Walks the XML tree into values, keeping the path for error messages.
class PropertyListReader {
  public:
    // `bytes` must be the buffer the document was parsed from, because lineOf counts newlines in
    // it. The buffer and the error string are borrowed.
    PropertyListReader(const char* bytes, std::size_t size, std::string& error)
        : bytes_(bytes), size_(size), error_(error) {}

    // Converts one element and, through recursion, its children. The type is set before the
    // content is parsed, so `out` is meaningful only when this returns true.
    bool read(const pugi::xml_node& element, const std::string& path, int depth,
              PropertyList& out) {
        // Checked on entry, before going further down. The root has depth 0, so depth 64 is still
        // read and 65 fails.
        if (depth > maxDepth) {
            return fail(element, path, "nested deeper than " + std::to_string(maxDepth));
        }
        const std::string_view name = element.name();
        const std::string_view text = element.child_value();
        if (name == "dict") {
            return readDictionary(element, path, depth, out);
        }
        if (name == "array") {
            out.type_ = PropertyList::Type::Array;
            int index = 0;
            for (pugi::xml_node child = firstElement(element); child; child = nextElement(child)) {
                PropertyList item;
                // Array items extend the path by their index, so the third item under the key
                // frames is reported as "/frames[2]".
                if (!read(child, path + "[" + std::to_string(index) + "]", depth + 1, item)) {
                    return false;
                }
                out.items_.push_back(std::move(item));
                ++index;
            }
            return true;
        }
        if (name == "string") {
            out.type_ = PropertyList::Type::String;
            // Strings keep their surrounding whitespace, unlike dates, which are trimmed.
            out.text_ = text;
            return true;
        }
        if (name == "date") {
            out.type_ = PropertyList::Type::Date;
            out.text_ = trim(text);
            return true;
        }
        if (name == "integer") {
            out.type_ = PropertyList::Type::Integer;
            if (!parseInteger(text, out.integer_)) {
                return fail(element, path,
                            "<integer> \"" + std::string(text) + "\" is not a 64-bit integer");
            }
            return true;
        }
        if (name == "real") {
            out.type_ = PropertyList::Type::Real;
            if (!parseDouble(text, out.real_)) {
                return fail(element, path, "<real> \"" + std::string(text) + "\" is not a number");
            }
            return true;
        }
        if (name == "true" || name == "false") {
            out.type_ = PropertyList::Type::Boolean;
            out.boolean_ = name == "true";
            return true;
        }
        if (name == "data") {
            out.type_ = PropertyList::Type::Data;
            // decodeBase64 skips whitespace, so data wrapped over several indented lines is
            // accepted.
            if (!PropertyList::decodeBase64(text, out.data_)) {
                return fail(element, path, "<data> is not valid base64");
            }
            return true;
        }
        return fail(element, path, "unknown element <" + std::string(name) + ">");
    }

    // Returns false every time, so callers can fail in one statement. An empty path stands for the
    // root and is shown as "/".
    bool fail(const pugi::xml_node& element, const std::string& path, const std::string& what) {
        error_ = "line " + std::to_string(lineOf(element)) + ", at " +
                 (path.empty() ? std::string("/") : path) + ": " + what;
        return false;
    }

  private:
    bool readDictionary(const pugi::xml_node& element, const std::string& path, int depth,
                        PropertyList& out) {
        out.type_ = PropertyList::Type::Dictionary;
        // Keys and values are siblings in the XML, so the loop takes two elements per pass.
        for (pugi::xml_node key = firstElement(element); key; key = nextElement(key)) {
            if (std::string_view(key.name()) != "key") {
                return fail(key, path, "expected <key>, found <" + std::string(key.name()) + ">");
            }
            const std::string keyText = key.child_value();
            const std::string childPath = std::string(path).append("/").append(keyText);
            // A last key without a value is caught here. A key followed directly by another key
            // fails inside read instead, as unknown element <key>.
            const pugi::xml_node value = nextElement(key);
            if (!value) {
                return fail(key, childPath, "key has no value");
            }
            PropertyList item;
            if (!read(value, childPath, depth + 1, item)) {
                return false;
            }
            // Entries are kept in file order and searched linearly. A repeated key is an error, so
            // one value cannot silently hide another.
            auto existing =
                std::find_if(out.entries_.begin(), out.entries_.end(),
                             [&keyText](const auto& entry) { return entry.first == keyText; });
            if (existing != out.entries_.end()) {
                return fail(key, childPath, "duplicate key");
            }
            out.entries_.emplace_back(keyText, std::move(item));
            // Moves onto the value, so the loop's own step lands on the next key.
            key = value;
        }
        return true;
    }

    // Skips text and other non-element nodes between tags. Returns an empty node, which tests as
    // false, when there is no element.
    static pugi::xml_node firstElement(const pugi::xml_node& parent) {
        pugi::xml_node child = parent.first_child();
        while (child && child.type() != pugi::node_element) {
            child = child.next_sibling();
        }
        return child;
    }

    static pugi::xml_node nextElement(const pugi::xml_node& node) {
        pugi::xml_node child = node.next_sibling();
        while (child && child.type() != pugi::node_element) {
            child = child.next_sibling();
        }
        return child;
    }

    int lineOf(const pugi::xml_node& element) const {
        const std::ptrdiff_t offset = element.offset_debug();
        if (offset < 0 || static_cast<std::size_t>(offset) > size_) {
            return 0;
        }
        return 1 + static_cast<int>(std::count(bytes_, bytes_ + offset, '\n'));
    }

    const char* bytes_;
    std::size_t size_;
    std::string& error_;
};

std::optional<PropertyList> PropertyList::parse(const char* bytes, std::size_t size,
                                                std::string& error) {
    pugi::xml_document document;
    // parse_ws_pcdata_single keeps whitespace that is an element's sole content, so <string>
    // </string> yields a space rather than an empty string.
    const pugi::xml_parse_result result = document.load_buffer(
        bytes, size, pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (!result) {
        // Clamped so that the newline count below stays inside the buffer.
        const std::ptrdiff_t offset = std::clamp<std::ptrdiff_t>(result.offset, 0, size);
        error = "not XML: " + std::string(result.description()) + " at line " +
                std::to_string(1 + std::count(bytes, bytes + offset, '\n'));
        return std::nullopt;
    }
    const pugi::xml_node plist = document.document_element();
    PropertyListReader reader(bytes, size, error);
    if (std::string_view(plist.name()) != "plist") {
        reader.fail(plist, "", "root element is <" + std::string(plist.name()) + ">, not <plist>");
        return std::nullopt;
    }
    // The first element is the root value; further siblings are not looked at.
    pugi::xml_node value = plist.first_child();
    while (value && value.type() != pugi::node_element) {
        value = value.next_sibling();
    }
    if (!value) {
        reader.fail(plist, "", "<plist> holds no value");
        return std::nullopt;
    }
    PropertyList root;
    if (!reader.read(value, "", 0, root)) {
        return std::nullopt;
    }
    return root;
}

std::optional<PropertyList> PropertyList::parseFile(const std::string& fullPath,
                                                    std::string& error) {
    // Binary mode keeps the bytes as stored, so offsets in error messages match the file.
    std::ifstream file(fullPath, std::ios::binary);
    if (!file) {
        error = "cannot open the file";
        return std::nullopt;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return parse(bytes.data(), bytes.size(), error);
}

// Returns a pointer into this value, usable while the value lives and its entries do not change.
// Values that are not dictionaries hold no entries, so the lookup gives null for them.
const PropertyList* PropertyList::find(std::string_view key) const {
    for (const auto& [name, value] : entries_) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

const PropertyList::Dictionary& PropertyList::entries() const {
    return entries_;
}

const PropertyList::Array& PropertyList::items() const {
    return items_;
}

const std::string* PropertyList::asString() const {
    // Dates share the text field, so they are readable as strings too.
    return type_ == Type::String || type_ == Type::Date ? &text_ : nullptr;
}

// Strings are parsed as numbers too, while booleans and dates are not. Integers beyond 2^53 may
// lose their lowest digits in a double, and a real may be infinite or NaN.
std::optional<double> PropertyList::asNumber() const {
    switch (type_) {
    case Type::Integer:
        return static_cast<double>(integer_);
    case Type::Real:
        return real_;
    case Type::String: {
        double value = 0;
        if (parseDouble(text_, value)) {
            return value;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Nonzero integers are true. Strings must match one of the listed spellings, case included: " YES
// " works after trimming, but "Yes" gives nullopt.
std::optional<bool> PropertyList::asBool() const {
    switch (type_) {
    case Type::Boolean:
        return boolean_;
    case Type::Integer:
        return integer_ != 0;
    case Type::String: {
        const std::string_view text = trim(text_);
        if (text == "true" || text == "YES" || text == "1") {
            return true;
        }
        if (text == "false" || text == "NO" || text == "0") {
            return false;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

const std::vector<std::uint8_t>* PropertyList::asData() const {
    return type_ == Type::Data ? &data_ : nullptr;
}

std::optional<Vec2> PropertyList::parsePoint(std::string_view text) {
    // Left uninitialised on purpose of use: it is read only after parseBraced has succeeded and
    // filled both places.
    float n[2];
    if (!parseBraced(text, 1, n)) {
        return std::nullopt;
    }
    return Vec2{n[0], n[1]};
}

std::optional<Size> PropertyList::parseSize(std::string_view text) {
    float n[2];
    if (!parseBraced(text, 1, n)) {
        return std::nullopt;
    }
    return Size{n[0], n[1]};
}

std::optional<Rect> PropertyList::parseRect(std::string_view text) {
    // The two pairs are flattened in order, so "{{1,2},{30,40}}" becomes Rect{1, 2, 30, 40}.
    float n[4];
    if (!parseBraced(text, 2, n)) {
        return std::nullopt;
    }
    return Rect{n[0], n[1], n[2], n[3]};
}

// Collects six bits per character and emits a byte whenever eight are waiting. "TQ==" brings 19
// and 16, so bits is 1232; shifting right by 4 gives 77, the letter M, and the four spare bits are
// dropped. Missing padding is accepted, so "TQ" decodes the same. Empty text succeeds with no
// bytes. On false, `out` may hold the bytes decoded so far.
bool PropertyList::decodeBase64(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    int sextets = 0;
    int padding = 0;
    for (const char c : text) {
        if (isSpace(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding > 0) {
            return false; // a stray character, or data after the padding
        }
        // Old bits may shift out at the top without harm, because only the lowest bitCount bits
        // are still needed.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        ++sextets;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> bitCount) & 0xFF));
        }
    }
    // One leftover sextet cannot hold a byte; padding never exceeds two.
    return sextets % 4 != 1 && padding <= 2;
}

// This and the factories below build values without XML. They set the type together with the one
// field its accessors read; the other fields keep their defaults.
PropertyList PropertyList::makeString(std::string text) {
    PropertyList value;
    value.type_ = Type::String;
    value.text_ = std::move(text);
    return value;
}

PropertyList PropertyList::makeInteger(std::int64_t number) {
    PropertyList value;
    value.type_ = Type::Integer;
    value.integer_ = number;
    return value;
}

PropertyList PropertyList::makeReal(double number) {
    PropertyList value;
    value.type_ = Type::Real;
    value.real_ = number;
    return value;
}

PropertyList PropertyList::makeBoolean(bool flag) {
    PropertyList value;
    value.type_ = Type::Boolean;
    value.boolean_ = flag;
    return value;
}

PropertyList PropertyList::makeData(std::vector<std::uint8_t> bytes) {
    PropertyList value;
    value.type_ = Type::Data;
    value.data_ = std::move(bytes);
    return value;
}

// The text is stored as given, while dates read from XML are trimmed first.
PropertyList PropertyList::makeDate(std::string text) {
    PropertyList value;
    value.type_ = Type::Date;
    value.text_ = std::move(text);
    return value;
}

PropertyList PropertyList::makeArray(Array items) {
    PropertyList value;
    value.type_ = Type::Array;
    value.items_ = std::move(items);
    return value;
}

// Duplicate keys are not checked here, unlike when reading XML; find returns the first match.
PropertyList PropertyList::makeDictionary(Dictionary entries) {
    PropertyList value;
    value.type_ = Type::Dictionary;
    value.entries_ = std::move(entries);
    return value;
}

} // namespace engine
