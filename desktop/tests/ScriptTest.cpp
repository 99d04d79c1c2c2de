/*
 * Feeds short script texts to Script::parse and checks both parts of the result: the list of
 * commands and the optional error. Two table tests go through one-command scripts and failing
 * scripts row by row. The smaller tests cover what takes several lines to show: line numbering,
 * commands kept ahead of an error, and where a seed may stand. The tests share no state, since
 * each parse starts from its own text, and no command is carried out here.
 */
#include "desktop/Script.h"

#include <gtest/gtest.h>
#include <string>

namespace desktop {
namespace {

using Kind = ScriptCommand::Kind;

// One row per spelling, each a script of a single line. The rows also fix the edges of the syntax:
// blanks before a command, a trailing comment and a carriage return at the end are dropped, and a
// seed may fill all 64 bits.
TEST(ScriptTest, GoodLinesBecomeTheirCommands) {
    struct Case {
        const char* line;
        Kind kind;
        std::uint64_t count;
        float x, y;
        const char* text;
    };
    // A wait is turned into whole frames at 60 a second, rounded to the nearest: 0.8 gives
    // floor(48 + 0.5) = 48. A file path may go up with ".." as long as it stays inside the data
    // folder, so shots/../title.json passes, and ..png is just a name that begins with dots.
    const Case cases[] = {
        {"frames 12", Kind::Frames, 12, 0, 0, ""},
        {"frames 0", Kind::Frames, 0, 0, 0, ""},
        {"wait 1", Kind::Frames, 60, 0, 0, ""},
        {"wait 0.8", Kind::Frames, 48, 0, 0, ""},
        // floor(0.0083 * 60 + 0.5) = floor(0.998) = 0 and floor(0.0084 * 60 + 0.5) = 1.
        {"wait 0.0083", Kind::Frames, 0, 0, 0, ""},
        {"wait 0.0084", Kind::Frames, 1, 0, 0, ""},
        {"wait 2.5", Kind::Frames, 150, 0, 0, ""},
        {"tap 80 284.5", Kind::Tap, 0, 80, 284.5f, ""},
        {"tap -3 1e2", Kind::Tap, 0, -3, 100, ""},
        {"tap-node 3/#0/-7", Kind::TapNode, 0, 0, 0, "3/#0/-7"},
        {"tap-node #2", Kind::TapNode, 0, 0, 0, "#2"},
        {"background", Kind::Background, 0, 0, 0, ""},
        {"foreground", Kind::Foreground, 0, 0, 0, ""},
        {"capture shots/a.png", Kind::Capture, 0, 0, 0, "shots/a.png"},
        {"dump title.json", Kind::Dump, 0, 0, 0, "title.json"},
        {"dump shots/../title.json", Kind::Dump, 0, 0, 0, "shots/../title.json"},
        {"capture ..png", Kind::Capture, 0, 0, 0, "..png"},
        {"quit", Kind::Quit, 0, 0, 0, ""},
        {"seed 18446744073709551615", Kind::Seed, 18446744073709551615ull, 0, 0, ""},
        {"build 0.1-abc123", Kind::Build, 0, 0, 0, "0.1-abc123"},
        {"host windowSizeX", Kind::Host, 0, 0, 0, "windowSizeX"},
        {"  \tframes 3   # trailing comment", Kind::Frames, 3, 0, 0, ""},
        {"frames 3\r", Kind::Frames, 3, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const ParsedScript parsed = Script::parse(c.line);
        // These two checks must stop the test, because commands[0] below does not exist when the
        // line failed to parse.
        ASSERT_FALSE(parsed.error) << c.line << ": " << parsed.error->describe();
        ASSERT_EQ(parsed.commands.size(), 1u) << c.line;
        const ScriptCommand& command = parsed.commands[0];
        EXPECT_EQ(command.kind, c.kind) << c.line;
        EXPECT_EQ(command.line, 1) << c.line;
        // Only these two kinds have their count compared; the 0 in the other rows is filler and
        // checks nothing.
        if (c.kind == Kind::Frames || c.kind == Kind::Seed) {
            EXPECT_EQ(command.count, c.count) << c.line;
        }
        // Exact comparison works because the table's coordinates, such as 284.5 and 100, have
        // exact float values.
        EXPECT_EQ(command.x, c.x) << c.line;
        EXPECT_EQ(command.y, c.y) << c.line;
        EXPECT_EQ(command.text, c.text) << c.line;
    }
}

TEST(ScriptTest, FingersAndHostArgumentsAreKept) {
    const ParsedScript parsed = Script::parse("down 4 10 20\nmove 4 11 21\nup 4 12 22\n"
                                              "host requestPermissionsResultExternalStorage true\n"
                                              "host tweetCompleted false\n");
    ASSERT_FALSE(parsed.error) << parsed.error->describe();
    ASSERT_EQ(parsed.commands.size(), 5u);
    const Kind kinds[] = {Kind::Down, Kind::Move, Kind::Up};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parsed.commands[i].kind, kinds[i]);
        EXPECT_EQ(parsed.commands[i].finger, 4);
        EXPECT_EQ(parsed.commands[i].x, 10.0f + i);
        EXPECT_EQ(parsed.commands[i].y, 20.0f + i);
        EXPECT_EQ(parsed.commands[i].line, i + 1);
    }
    // The argument arrives as a one-element list, so the comparison checks the number of arguments
    // as well as the value.
    EXPECT_EQ(parsed.commands[3].hostArgs, std::vector<bool>{true});
    EXPECT_EQ(parsed.commands[4].hostArgs, std::vector<bool>{false});
}

TEST(ScriptTest, CommentsAndBlankLinesCountAsLinesButDoNothing) {
    const ParsedScript parsed = Script::parse("# a replay\n\n   \n\t# indented\nframes 2\n");
    ASSERT_FALSE(parsed.error) << parsed.error->describe();
    ASSERT_EQ(parsed.commands.size(), 1u);
    EXPECT_EQ(parsed.commands[0].line, 5);
}

TEST(ScriptTest, BadLinesNameTheirLineAndWhatWasExpected) {
    struct Case {
        const char* script;
        int line;
        const char* expected; // a piece of the message
    };
    const Case cases[] = {
        {"jump 3", 1, "expected a command"},
        {"frames", 1, "expected frames N"},
        {"frames -1", 1, "expected a number of frames"},
        {"frames 1.5", 1, "expected a number of frames"},
        {"frames 2 3", 1, "got extra '3'"},
        {"wait soon", 1, "expected a number of seconds"},
        {"wait -0.5", 1, "expected a number of seconds"},
        {"wait inf", 1, "expected a number of seconds"},
        {"tap 10", 1, "expected tap X Y"},
        {"tap x 10", 1, "expected an X coordinate"},
        {"tap 10 nan", 1, "expected a Y coordinate"},
        {"down -1 10 10", 1, "expected a finger ID"},
        {"move one 10 10", 1, "expected a finger ID"},
        {"up 1 10", 1, "expected up ID X Y"},
        {"tap-node", 1, "expected tap-node PATH"},
        {"tap-node 3//4", 1, "expected a node path"},
        {"tap-node #x", 1, "expected a node path"},
        {"tap-node #-1", 1, "expected a node path"},
        {"tap-node 3/", 1, "expected a node path"},
        {"background now", 1, "expected background"},
        {"host", 1, "expected host NAME"},
        {"host launchMissiles", 1, "expected a host entry point"},
        {"host tweetCompleted", 1, "expected host tweetCompleted true|false"},
        {"host windowSizeY true", 1, "expected no arguments"},
        {"host hintNormCompleted yes", 1, "expected true or false, got 'yes'"},
        {"capture", 1, "expected capture FILE"},
        {"dump a b", 1, "got extra 'b'"},
        {"capture /tmp/shot.png", 1, "expected a file inside the data folder"},
        {"dump /etc/passwd", 1, "expected a file inside the data folder"},
        {"dump ../trace.jsonl", 1, "expected a file inside the data folder"},
        {"capture shots/../../x.png", 1, "expected a file inside the data folder"},
        {"dump ./a/./../..", 1, "expected a file inside the data folder"},
        {"seed -4", 1, "expected a seed"},
        {"build", 1, "expected build ID"},
        {"# fine\nframes 1\n\nquit please", 4, "expected quit"},
        {"frames 1\nseed 3", 2, "expected seed before the first frame"},
    };
    for (const Case& c : cases) {
        const ParsedScript parsed = Script::parse(c.script);
        ASSERT_TRUE(parsed.error) << "expected an error for '" << c.script << "', got none";
        EXPECT_EQ(parsed.error->line, c.line) << c.script;
        // Only a piece of the message is looked for, so the wording around it can change without
        // touching the table.
        EXPECT_NE(parsed.error->message.find(c.expected), std::string::npos)
            << "'" << c.script << "': expected a message with '" << c.expected << "', got '"
            << parsed.error->message << "'";
        // The printable form puts the line number in front, as in "4: " followed by the message.
        EXPECT_EQ(parsed.error->describe(), std::to_string(c.line) + ": " + parsed.error->message);
    }
}

TEST(ScriptTest, CommandsBeforeTheBadLineAreKeptToRun) {
    const ParsedScript parsed = Script::parse("frames 2\ntap 1 2\nfly\nframes 9\n");
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->line, 3);
    ASSERT_EQ(parsed.commands.size(), 2u);
    EXPECT_EQ(parsed.commands[1].kind, Kind::Tap);
}

TEST(ScriptTest, SeedMayFollowLinesThatStepNothing) {
    const ParsedScript parsed = Script::parse("build x\nframes 0\nwait 0\nseed 7\nframes 1\n");
    ASSERT_FALSE(parsed.error) << parsed.error->describe();
    EXPECT_EQ(parsed.commands[3].kind, Kind::Seed);
    EXPECT_EQ(parsed.commands[3].count, 7u);
}

} // namespace
} // namespace desktop
