/*
 * Checks the parsing of XML plists into typed PropertyList values, the conversions of those
 * values, and the helpers that read geometry strings and base64 text. The parsing tests go through
 * parseText(), which gives an empty result and an error text on failure; wrap() puts the XML
 * header and the plist element around a body. Tables of input and expected result drive the
 * conversion, error, geometry and base64 tests. No files are touched: documents are strings in
 * memory.
 */
#include "engine/media/PropertyList.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::PropertyList;

namespace {

// The parser gets a pointer and a length, so the extent of the text does not rest on a terminating
// zero. The caller owns the error string and reads it after a failed parse.
std::optional<PropertyList> parseText(const std::string& text, std::string& error) {
    return PropertyList::parse(text.data(), text.size(), error);
}

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

} // namespace

TEST(PropertyListTest, ReadsEveryValueKindInFileOrder) {
    // The base64 text is spread over lines and indented on purpose, as the decoder must skip the
    // white space. AAEC gives the bytes 0, 1, 2 and /w== gives 255. The entity in the name must
    // come out as a plain ampersand.
    const std::string text = wrap(R"(<dict>
  <key>name</key><string>hero &amp; friends</string>
  <key>count</key><integer>-42</integer>
  <key>scale</key><real>0.5</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>bytes</key><data>
    AAEC/w==
  </data>
  <key>when</key><date>2026-01-01T00:00:00Z</date>
  <key>list</key><array><integer>1</integer><string>two</string><dict/></array>
  <key>empty</key><string></string>
</dict>)");
    std::string error;
    const auto root = parseText(text, error);
    ASSERT_TRUE(root) << error;
    ASSERT_TRUE(root->isDictionary());

    // Entries keep the order of the file. A container sorted by key would put bytes first and fail
    // here.
    std::vector<std::string> keys;
    for (const auto& entry : root->entries()) {
        keys.push_back(entry.first);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "count", "scale", "on", "off", "bytes",
                                              "when", "list", "empty"}));
    EXPECT_EQ(*root->find("name")->asString(), "hero & friends");
    EXPECT_EQ(root->find("count")->asNumber(), -42.0);
    EXPECT_EQ(root->find("scale")->asNumber(), 0.5);
    EXPECT_EQ(root->find("on")->asBool(), true);
    EXPECT_EQ(root->find("off")->asBool(), false);
    EXPECT_EQ(*root->find("bytes")->asData(), (std::vector<std::uint8_t>{0, 1, 2, 255}));
    // A date keeps a type of its own but is read through asString(), as the text that stood in the
    // file.
    EXPECT_EQ(root->find("when")->type(), PropertyList::Type::Date);
    EXPECT_EQ(*root->find("when")->asString(), "2026-01-01T00:00:00Z");
    const PropertyList& list = *root->find("list");
    // This has to be an ASSERT, since the lines below index into the items and would read past the
    // end of a shorter list.
    ASSERT_EQ(list.items().size(), 3u);
    EXPECT_EQ(list.items()[0].asNumber(), 1.0);
    EXPECT_EQ(*list.items()[1].asString(), "two");
    EXPECT_TRUE(list.items()[2].isDictionary());
    EXPECT_EQ(*root->find("empty")->asString(), "");
    EXPECT_EQ(root->find("missing"), nullptr);
    EXPECT_EQ(list.find("name"), nullptr) << "an array has no keys";
}

TEST(PropertyListTest, NumbersAndBooleansComeFromEveryWayFilesWriteThem) {
    // An empty optional means that the value must not convert. Comparing the optionals directly
    // covers both outcomes, because an empty one equals only another empty one.
    struct Case {
        PropertyList value;
        std::optional<double> number;
        std::optional<bool> flag;
    };
    // Numbers and flags overlap only in part: the integer 7 and the string 1 convert to both, the
    // real 2.25 has no flag, and a boolean has no number. Strings are trimmed before they are read
    // as numbers, so 3.5 with spaces around it counts.
    const Case cases[] = {
        {PropertyList::makeInteger(7), 7.0, true},
        {PropertyList::makeInteger(0), 0.0, false},
        {PropertyList::makeReal(2.25), 2.25, std::nullopt},
        {PropertyList::makeString(" 3.5 "), 3.5, std::nullopt},
        {PropertyList::makeString("1"), 1.0, true},
        {PropertyList::makeString("NO"), std::nullopt, false},
        {PropertyList::makeString("fast"), std::nullopt, std::nullopt},
        {PropertyList::makeBoolean(true), std::nullopt, true},
        {PropertyList::makeDictionary({}), std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].value.asNumber(), cases[i].number) << "case " << i;
        EXPECT_EQ(cases[i].value.asBool(), cases[i].flag) << "case " << i;
    }
}

TEST(PropertyListTest, MalformedDocumentsNameWhatAndWhere) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> fragments;
    };
    // Errors carry the path to the fault, with keys after slashes and array positions in brackets:
    // /frames/a.png is the key a.png inside frames, and [0] is the first array item. A repeated
    // key is an error here, so neither value quietly wins. Rows without wrap() test the outer
    // structure itself.
    const std::vector<Case> cases = {
        {"not XML", "this is not xml <", {"not XML"}},
        {"cut in the middle", "<plist><dict><key>a</key><string>x</str", {"not XML", "line 1"}},
        {"wrong root", "<dict/>", {"root element is <dict>"}},
        {"empty plist", "<plist></plist>", {"holds no value"}},
        {"key without value",
         wrap("<dict>\n<key>frames</key>\n</dict>"),
         {"/frames", "key has no value", "line 5"}},
        {"value without key", wrap("<dict><string>x</string></dict>"), {"expected <key>"}},
        {"bad integer",
         wrap(
             "<dict><key>frames</key><dict>\n<key>a.png</key><integer>12x</integer></dict></dict>"),
         {"/frames/a.png", "<integer> \"12x\"", "line 5"}},
        {"bad real", wrap("<array><real>one</real></array>"), {"[0]", "<real> \"one\""}},
        {"unknown element",
         wrap("<dict><key>k</key><color>red</color></dict>"),
         {"/k", "unknown element <color>"}},
        {"bad base64", wrap("<dict><key>d</key><data>A*B=</data></dict>"), {"/d", "base64"}},
        {"duplicate key",
         wrap("<dict><key>a</key><true/><key>a</key><false/></dict>"),
         {"/a", "duplicate key"}},
        {"text only", wrap("just text"), {"holds no value"}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto root = parseText(c.text, error);
        EXPECT_FALSE(root) << c.name << ": expected an error, got a value";
        // A document yields one error string, and each fragment must occur in it; their order does
        // not matter.
        for (const std::string& fragment : c.fragments) {
            EXPECT_NE(error.find(fragment), std::string::npos)
                << c.name << ": expected \"" << fragment << "\" in the error, got \"" << error
                << "\"";
        }
    }
}

// The 10000 opening and closing elements balance, so the document is well formed and depth is the
// only reason to refuse it. A parser that recursed without a limit would use stack for each level.
TEST(PropertyListTest, DeepNestingIsAnErrorNotAStackOverflow) {
    std::string body;
    for (int i = 0; i < 10000; ++i) {
        body += "<array>";
    }
    for (int i = 0; i < 10000; ++i) {
        body += "</array>";
    }
    std::string error;
    EXPECT_FALSE(parseText(wrap(body), error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

TEST(PropertyListTest, GeometryStringsAcceptOnlyTheirOwnShape) {
    struct Case {
        const char* text;
        std::optional<engine::Rect> rect;
        std::optional<engine::Vec2> point;
    };
    // Both parsers run on each text, and a rect must not pass as a point or the reverse. Spaces
    // between the parts are accepted, but a missing brace, a trailing character or an extra number
    // is not. 1e30 is refused although a float can hold it, so the accepted range is narrower than
    // that of the type.
    const Case cases[] = {
        {"{{1,2},{3,4}}", engine::Rect{1, 2, 3, 4}, std::nullopt},
        {" { { 1.5 , -2 } , { 30 , 40.25 } } ", engine::Rect{1.5f, -2, 30, 40.25f}, std::nullopt},
        {"{5,6}", std::nullopt, engine::Vec2{5, 6}},
        {"{-0.5,+7}", std::nullopt, engine::Vec2{-0.5f, 7}},
        {"{{1,2},{3}}", std::nullopt, std::nullopt},
        {"{{1,2},{3,4}", std::nullopt, std::nullopt},
        {"{{1,2},{3,4}}x", std::nullopt, std::nullopt},
        {"{{1,2},{3,4},{5,6}}", std::nullopt, std::nullopt},
        {"{1,2,3}", std::nullopt, std::nullopt},
        {"{1;2}", std::nullopt, std::nullopt},
        {"{a,2}", std::nullopt, std::nullopt},
        {"{nan,2}", std::nullopt, std::nullopt},
        {"{inf,2}", std::nullopt, std::nullopt},
        {"{1e30,2}", std::nullopt, std::nullopt},
        {"{,}", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1,2", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto rect = PropertyList::parseRect(c.text);
        const auto point = PropertyList::parsePoint(c.text);
        EXPECT_EQ(rect.has_value(), c.rect.has_value()) << "rect \"" << c.text << "\"";
        // The check above does not stop the test when it fails, so both optionals are tested
        // before they are dereferenced.
        if (rect && c.rect) {
            EXPECT_EQ(*rect, *c.rect) << "\"" << c.text << "\"";
        }
        EXPECT_EQ(point.has_value(), c.point.has_value()) << "point \"" << c.text << "\"";
        if (point && c.point) {
            EXPECT_EQ(*point, *c.point) << "\"" << c.text << "\"";
        }
    }
    // The parentheses around the Size are needed: the preprocessor does not treat braces as
    // grouping and would split the macro's argument at the comma.
    EXPECT_EQ(PropertyList::parseSize("{20,30}"), (engine::Size{20, 30}));
}

TEST(PropertyListTest, Base64DecodesStandardTextAndRejectsTheRest) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::uint8_t> bytes;
    };
    // Padding may be left out, so TWE gives the same two bytes as TWE=: three characters carry 18
    // bits, of which 16 form M and a. A single character carries 6 bits, too few for a byte, and
    // fails. Once padding has ended the data, more text or a third equals sign is an error.
    const Case cases[] = {
        {"", true, {}},
        {"TWFu", true, {'M', 'a', 'n'}},
        {"TWE=", true, {'M', 'a'}},
        {"TWE", true, {'M', 'a'}},
        {"TQ==", true, {'M'}},
        {"T W\nF\tu", true, {'M', 'a', 'n'}},
        {"T", false, {}},
        {"TWFu!", false, {}},
        {"TQ==TQ==", false, {}},
        {"TQ===", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        const bool ok = PropertyList::decodeBase64(c.text, out);
        EXPECT_EQ(ok, c.ok) << "\"" << c.text << "\"";
        // Bytes are compared only after a success, so the test leaves open what the output holds
        // when decoding fails.
        if (ok && c.ok) {
            EXPECT_EQ(out, c.bytes) << "\"" << c.text << "\"";
        }
    }
}
