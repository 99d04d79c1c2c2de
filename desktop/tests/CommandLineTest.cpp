/*
 * Checks the command line parser directly, without starting the game. Each parse takes a list of
 * words without the program's name and fills an Options and an error text, returning false when a
 * word is refused. The tests cover a line with nearly every option, the defaults of an empty line,
 * the wording of the errors and the help text.
 */
#include "desktop/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace desktop {
namespace {

TEST(CommandLineTest, EveryOptionIsRead) {
    Options options;
    std::string error;
    // Both spellings are mixed on purpose: a value as the next word, as in --device 640x1136, and
    // one joined by an equals sign, as in --games=3. The lone dash after --script has to be taken
    // as its value, not as another option.
    ASSERT_TRUE(CommandLine::parse({"--device",   "640x1136",    "--zoom",   "0.5",
                                    "--headless", "--frames",    "30",       "--resources",
                                    "/r",         "--data-dir",  "/d",       "--seed",
                                    "42",         "--script",    "-",        "--trace=/t.jsonl",
                                    "--stats",    "--log-level", "debug",    "--autoplay",
                                    "lookahead",  "--games=3",   "--record", "/r.txt"},
                                   options, error))
        << error;
    EXPECT_EQ(options.deviceWidth, 640);
    EXPECT_EQ(options.deviceHeight, 1136);
    // 0.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(options.zoom, 0.5f);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 30);
    EXPECT_EQ(options.resources, "/r");
    EXPECT_EQ(options.dataDir, "/d");
    EXPECT_EQ(options.seed, 42u);
    EXPECT_EQ(options.script, "-");
    EXPECT_EQ(options.trace, "/t.jsonl");
    EXPECT_TRUE(options.stats);
    EXPECT_EQ(options.logLevel, engine::LogLevel::Debug);
    EXPECT_EQ(options.autoplay, "lookahead");
    EXPECT_EQ(options.games, 3);
    EXPECT_EQ(options.record, "/r.txt");
    EXPECT_FALSE(options.help);
}

// An empty line is valid and leaves no error. Changing a default means changing it here too.
TEST(CommandLineTest, DefaultsAreAPhoneInAWindow) {
    Options options;
    std::string error;
    ASSERT_TRUE(CommandLine::parse({}, options, error)) << error;
    EXPECT_EQ(options.deviceWidth, 1080);
    EXPECT_EQ(options.deviceHeight, 1920);
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.zoom);
    EXPECT_EQ(options.logLevel, engine::LogLevel::Info);
}

TEST(CommandLineTest, BadValuesNameTheOptionAndWhatItTakes) {
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    // Each text need only occur somewhere in the error, so most cases give just its start. For
    // --device the refused values are one without an x, a zero width, a missing height and
    // letters. A missing value is reported as "got nothing", while a switch such as --headless
    // refuses a value instead of ignoring it.
    const Case cases[] = {
        {{"--device", "1080"}, "--device takes WIDTHxHEIGHT"},
        {{"--device", "0x1920"}, "--device takes WIDTHxHEIGHT"},
        {{"--device", "1080x"}, "--device takes WIDTHxHEIGHT"},
        {{"--device", "axb"}, "got 'axb'"},
        {{"--device"},
         "--device takes WIDTHxHEIGHT in pixels, both whole numbers above 0 (e.g. "
         "1080x1920, 750x1334 or 1536x2048), got nothing"},
        {{"--autoplay", "greedy"},
         "--autoplay takes a policy, one of random, lookahead, got 'greedy'"},
        {{"--autoplay"}, "--autoplay takes a policy, one of random, lookahead, got nothing"},
        {{"--games", "0"}, "--games takes a whole number of games, 1 or more, got '0'"},
        {{"--record", ""}, "--record takes a file"},
        {{"--zoom", "0"}, "--zoom takes a number above 0"},
        {{"--zoom", "-1"}, "--zoom takes a number above 0"},
        {{"--zoom", "big"}, "--zoom takes a number above 0"},
        {{"--frames", "-3"}, "--frames takes a whole number of frames"},
        {{"--frames", "2.5"}, "--frames takes a whole number of frames"},
        {{"--seed", "x"}, "--seed takes a whole number"},
        {{"--seed", "-1"}, "--seed takes a whole number"},
        {{"--log-level", "loud"},
         "--log-level takes one of debug, info, warn, error, off, got "
         "'loud'"},
        {{"--resources", ""}, "--resources takes a folder"},
        {{"--script"}, "--script takes a script file"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--fly"}, "unknown option '--fly'"},
        {{"level1"}, "unknown option 'level1'"},
    };
    for (const Case& c : cases) {
        // Fresh for every case, so a message left by an earlier one cannot satisfy the search
        // below.
        Options options;
        std::string error;
        EXPECT_FALSE(CommandLine::parse(c.args, options, error))
            << "expected a failure for " << c.args[0];
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "expected '" << c.expected << "' in the error, got '" << error << "'";
    }
}

TEST(CommandLineTest, HelpDescribesEveryOption) {
    const std::string help = CommandLine::helpText("/res");
    // The list is kept by hand: a new option is checked only once it is added here.
    for (const char* option : {"--device", "--zoom", "--headless", "--frames", "--resources",
                               "--data-dir", "--seed", "--script", "--trace", "--stats",
                               "--log-level", "--autoplay", "--games", "--record", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << "expected " << option << " in help";
    }
    // The folder handed to helpText must show up in the text.
    EXPECT_NE(help.find("/res"), std::string::npos);
}

} // namespace
} // namespace desktop
