/*
 * Starts the game as a child process and compares what it leaves behind: exit status, summary
 * lines, trace files and recorded scripts. The tests check that a seed fixes the games, that one
 * policy's median height beats the other's, and that a recording, made headless or in a window,
 * replays into an identical trace. Each test works in its own temporary folder. Within it, run()
 * names the data folder and the output files after the run, so two runs in one test need different
 * names.
 */
#include "desktop/tests/ExecutableRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// The autopilot and replays, through the built executable as QA runs them.
namespace {

namespace fs = std::filesystem;

using desktop_tests::readFile;
using desktop_tests::RunResult;

// A number after "key": in a summary line, or -1.
long long field(const std::string& line, const std::string& key) {
    // The quotes and colon are part of the marker, so "game" does not match "games". In
    // {"seed":21,"height":7} the marker for height ends just before the 7, and atoll stops at the
    // brace after it. With several lines in the text, the first match counts.
    const std::string marker = "\"" + key + "\":";
    const auto at = line.find(marker);
    if (at == std::string::npos) {
        return -1;
    }
    return std::atoll(line.c_str() + at + marker.size());
}

// The first line where two traces differ, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream linesA(a);
    std::istringstream linesB(b);
    std::string lineA;
    std::string lineB;
    for (int number = 1;; ++number) {
        // Both sides are read on every pass, even when one has ended, so the line number holds for
        // both.
        const bool moreA = static_cast<bool>(std::getline(linesA, lineA));
        const bool moreB = static_cast<bool>(std::getline(linesB, lineB));
        if (!moreA && !moreB) {
            return "no difference";
        }
        // Comparing the text alone is not enough: at the end of a trace its string may be empty or
        // still hold the last line. Comparing whether each read succeeded catches a trace that is
        // merely the beginning of the other.
        if (lineA != lineB || moreA != moreB) {
            return "line " + std::to_string(number) + ": '" + (moreA ? lineA : "<end>") + "' vs '" +
                   (moreB ? lineB : "<end>") + "'";
        }
    }
}

class AutoplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = desktop_tests::makeTemporaryFolder("cloudstepper-auto");
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_FALSE(folder.empty()) << "cannot make a temporary folder";
    }
    void TearDown() override { desktop_tests::removeFolder(folder); }

    // Each run has its own data folder `name` and its output files named after it.
    RunResult run(const std::string& name, const std::string& arguments,
                  const std::string& prefix = "") const {
        // The prefix stands before the quoted executable, so it can set environment variables or
        // name a wrapper. The arguments reach the shell as they are, which is why file names in
        // them come from path().
        const fs::path out = folder / (name + ".out");
        const fs::path err = folder / (name + ".err");
        return desktop_tests::runCommand(
            prefix + " '" + CLOUDSTEPPER_EXECUTABLE + "' --resources '" + CLOUDSTEPPER_RESOURCES +
                "' --data-dir '" + (folder / name).string() + "' --log-level warn " + arguments,
            out, err);
    }

    // Quoted for the shell command line only; code here that opens the file itself uses folder /
    // name without quotes.
    [[nodiscard]] std::string path(const std::string& name) const {
        return "'" + (folder / name).string() + "'";
    }

    fs::path folder;
};

TEST_F(AutoplayTest, SameSeedPlaysTheSameGames) {
    const std::string arguments = "--headless --autoplay random --games 2 --seed 21 --trace ";
    const RunResult first = run("first", arguments + path("first.jsonl"));
    const RunResult second = run("second", arguments + path("second.jsonl"));
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.out, second.out);
    const std::string traceA = readFile(folder / "first.jsonl");
    // A plain comparison instead of EXPECT_EQ, so a failure prints the first differing line and
    // not two whole traces.
    const std::string traceB = readFile(folder / "second.jsonl");
    EXPECT_TRUE(traceA == traceB) << "the traces differ at " << firstDifference(traceA, traceB);

    // Two summary lines, one per game, each a finished climb.
    std::istringstream lines(first.out);
    std::string line;
    int games = 0;
    while (std::getline(lines, line)) {
        // Counted before the check, so the first line must say "game":1 and the second "game":2,
        // while the seed stays 21 in both.
        ++games;
        EXPECT_TRUE(line.starts_with(
            "{\"seed\":21,\"policy\":\"random\",\"game\":" + std::to_string(games) + ","))
            << line;
        EXPECT_TRUE(line.find("\"cause\":\"enemy\"") != std::string::npos ||
                    line.find("\"cause\":\"fall\"") != std::string::npos)
            << line;
        EXPECT_GE(field(line, "height"), 0) << line;
        EXPECT_GT(field(line, "frames"), 0) << line;
    }
    EXPECT_EQ(games, 2) << first.out;
    // The run went through the retry button: the play scene came twice.
    std::size_t scenes = 0;
    // Each search begins one character after the last hit; beginning at the hit itself would find
    // it again for ever.
    for (auto at = traceA.find(R"("ev":"scene","name":"GameScene")"); at != std::string::npos;
         at = traceA.find(R"("ev":"scene","name":"GameScene")", at + 1)) {
        ++scenes;
    }
    EXPECT_EQ(scenes, 2u);
}

TEST_F(AutoplayTest, LookaheadClimbsHigherThanRandomOnTheMedian) {
    // Twenty seeds each; the sanitizer build is some ten times slower and plays six unless
    // CLOUDSTEPPER_AUTOPLAY_SEEDS says otherwise.
#if defined(__SANITIZE_ADDRESS__)
    int seeds = 6;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    int seeds = 6;
#else
    int seeds = 20;
#endif
#else
    int seeds = 20;
#endif
    // Overrides whichever default was compiled in. Text that is not a number gives 0, which is
    // raised to 1, so there is at least one height to take the front and the median of.
    if (const char* wanted = std::getenv("CLOUDSTEPPER_AUTOPLAY_SEEDS")) {
        seeds = std::max(1, std::atoi(wanted));
    }
    auto medianHeight = [&](const std::string& policy) {
        std::vector<std::future<long long>> runs;
        for (int seed = 1; seed <= seeds; ++seed) {
            // Every seed gets its own thread and child process, kept apart by names such as
            // random7. The seed is captured by value because the loop goes on changing it while
            // the threads run.
            runs.push_back(std::async(std::launch::async, [this, policy, seed] {
                const std::string name = policy + std::to_string(seed);
                // Capped at 100 s of play: a climb still going counts the height it reached.
                const RunResult result =
                    run(name, "--headless --autoplay " + policy + " --frames 6000 --seed " +
                                  std::to_string(seed));
                // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
                // returning a height cannot do.
                EXPECT_EQ(result.status, 0) << name << ": " << result.err;
                return field(result.out, "height");
            }));
        }
        std::vector<long long> heights;
        heights.reserve(runs.size());
        for (auto& future : runs) {
            heights.push_back(future.get());
        }
        // A run without a summary reads as -1 and sorts to the front, so checking the smallest
        // height covers all the runs.
        std::sort(heights.begin(), heights.end());
        EXPECT_GE(heights.front(), 0) << policy << ": a run printed no summary";
        // With 20 seeds this is index 10, the upper of the two middle heights; with 6 it is index
        // 3.
        return heights[heights.size() / 2];
    };
    const long long random = medianHeight("random");
    // The random runs have all ended by now, since medianHeight waits for its futures, so the
    // policies do not compete for the processor.
    const long long lookahead = medianHeight("lookahead");
    EXPECT_GT(lookahead, random) << "median heights over " << seeds << " seeds: lookahead "
                                 << lookahead << " m, random " << random << " m";
}

TEST_F(AutoplayTest, ARecordedSessionReplaysIntoTheSameTrace) {
    const RunResult recorded =
        run("recorded", "--headless --autoplay lookahead --seed 8 --record " + path("rec.txt") +
                            " --frames 1500 --trace " + path("recorded.jsonl"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string script = readFile(folder / "rec.txt");
    // These checks are fatal because the edit below relies on the build line being there.
    ASSERT_TRUE(script.find("\nseed 8\nbuild ") != std::string::npos) << script.substr(0, 200);
    ASSERT_TRUE(script.find("\ndown ") != std::string::npos) << script.substr(0, 400);
    EXPECT_TRUE(script.ends_with("quit\n")) << script.substr(script.size() - 40);

    // A different --seed and build are named before the replay runs; the script's seed wins.
    std::string otherBuild = script;
    // 7 is the length of the marker, newline and trailing space included, so the insertion lands
    // on the first character of the build's name.
    const auto build = otherBuild.find("\nbuild ") + 7;
    otherBuild.insert(build, "old-");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // replay reads it.
    std::ofstream(folder / "other.txt", std::ios::binary) << otherBuild;
    struct Case {
        const char* name;
        const char* arguments;
        const char* says;
    };
    // A null third field means standard error is not checked, not that it must be empty. All three
    // cases must still give the recorded trace, even the one started with seed 9.
    const Case cases[] = {
        {"replay", "", nullptr},
        {"seeded", "--seed 9 ", "was recorded with seed 8 but --seed says 9"},
        {"other", "", "was written by build old-"},
    };
    const std::string expected = readFile(folder / "recorded.jsonl");
    for (const Case& c : cases) {
        const std::string file = std::string(c.name) == "other" ? "other.txt" : "rec.txt";
        // Neither --autoplay nor --frames is given: the input and the end of the run come from the
        // script, which closes with quit.
        const RunResult replay =
            run(c.name, std::string("--headless ") + c.arguments + "--script " + path(file) +
                            " --trace " + path(std::string(c.name) + ".jsonl"));
        ASSERT_EQ(replay.status, 0) << c.name << ": " << replay.err;
        if (c.says) {
            EXPECT_NE(replay.err.find(c.says), std::string::npos)
                << c.name << ": expected '" << c.says << "' on stderr, got '" << replay.err << "'";
        }
        const std::string trace = readFile(folder / (std::string(c.name) + ".jsonl"));
        EXPECT_TRUE(trace == expected)
            << c.name << ": the traces differ at " << firstDifference(expected, trace);
    }
}

// The same round trip, with the recording made under a virtual X server. Neither run names a
// device size, so both use the default.
TEST_F(AutoplayTest, AWindowSessionReplaysHeadlessIntoTheSameTrace) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    // The autopilot plays one game in the window, which steps 1/60 s at a time as real time
    // passes; the window closes after the result screen.
    const RunResult window = run("window",
                                 "--zoom 0.25 --autoplay random --seed 4 --record " +
                                     path("window.txt") + " --trace " + path("window.jsonl"),
                                 // As in the other window test: the X server's GL drivers keep
                                 // what the leak checker cannot tell from ours.
                                 "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a");
    ASSERT_EQ(window.status, 0) << window.err;
    ASSERT_NE(window.out.find("\"game\":1,"), std::string::npos) << window.out;
    const RunResult replay = run("replay", "--headless --script " + path("window.txt") +
                                               " --trace " + path("replay.jsonl"));
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::string expected = readFile(folder / "window.jsonl");
    const std::string trace = readFile(folder / "replay.jsonl");
    // Shows that the recording reached the result screen; otherwise two traces that both stopped
    // early could match and pass.
    ASSERT_NE(expected.find(R"("ev":"scene","name":"ClearLayer")"), std::string::npos);
    EXPECT_TRUE(trace == expected) << "the traces differ at " << firstDifference(expected, trace);
}

} // namespace
