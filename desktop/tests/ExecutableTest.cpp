/*
 * Starts the built executable through a shell and judges it from the outside, by its exit status,
 * its stdout and stderr, and the traces, dumps and captures it leaves. The fixture gives each test
 * a temporary folder that holds its scripts, data folders and output, and removes it afterwards.
 * Most tests write a script, run it against a data folder named for that run, then read the
 * results back. The data folder tests near the end instead keep one game alive on a pipe while
 * others try to use the same folder, so there the order of starting, refusing and finishing
 * matters.
 */
#include "desktop/tests/ExecutableRun.h"

#include <SDL_image.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs the built executable headless on small scripts, as QA does, and reads what it wrote.
namespace {

namespace fs = std::filesystem;

using desktop_tests::readFile;
using desktop_tests::RunResult;

class ExecutableTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running. With an empty folder, a path such as
    // folder / "data" would be relative and land in the working directory.
    void SetUp() override {
        folder = desktop_tests::makeTemporaryFolder("cloudstepper-qa");
        ASSERT_FALSE(folder.empty()) << "cannot make a temporary folder";
    }
    void TearDown() override { desktop_tests::removeFolder(folder); }

    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is handed to a process. An existing file of that name is cut to nothing
    // and rewritten in place, which the test of a trace naming the script relies on.
    fs::path writeScript(const std::string& name, const std::string& text) const {
        fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // prefix goes before the executable (e.g. "xvfb-run -a").
    RunResult run(const std::string& arguments, const std::string& prefix = "") const {
        // The same two paths serve each run of a test, one after the other. A process that lives
        // alongside these runs needs files of its own, as startHolder gives it.
        const fs::path out = folder / "stdout.txt";
        const fs::path err = folder / "stderr.txt";
        // The prefix is pasted in as shell text, so it can be a wrapper command, a variable
        // assignment, statements ending in a semicolon or the left side of a pipe. The quotes keep
        // an executable path with spaces in one piece.
        return desktop_tests::runCommand(prefix + " '" + CLOUDSTEPPER_EXECUTABLE + "' " + arguments,
                                         out, err);
    }

    // A headless run of a script with its own data folder and trace.
    RunResult runScript(const fs::path& script, const std::string& data,
                        const std::string& extra = "--seed 5") const {
        // One name makes both places: "first" gives the data folder first/ and, beside it, the
        // trace first.jsonl. Two runs given the same name therefore share both. Passing extra
        // replaces the default, so a caller that adds options must repeat --seed 5 if it wants
        // that seed.
        return run("--headless " + extra + " --resources '" + CLOUDSTEPPER_RESOURCES +
                   "' --data-dir '" + (folder / data).string() + "' --trace '" +
                   (folder / (data + ".jsonl")).string() + "' --script '" + script.string() + "'");
    }

    fs::path folder;
};

TEST_F(ExecutableTest, HelpDescribesTheOptionsAndExitsZero) {
    const RunResult result = run("--help");
    EXPECT_EQ(result.status, 0) << result.err;
    // The names are looked for on stdout alone, in any order, so the wording around them is free
    // to change.
    for (const char* option : {"--device", "--headless", "--script", "--trace", "--seed"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << "expected " << option;
    }
}

// Two statuses are kept apart: 2 for a command line that is refused as written, 1 for well-formed
// options the run cannot start with, such as a folder that does not exist or a device of the wrong
// shape.
TEST_F(ExecutableTest, BadOptionsNameTheOptionAndExitNonZero) {
    struct Case {
        const char* arguments;
        int status;
        const char* expected;
    };
    // The 800x800 case pins the border: equal sides are refused as well, so the height must be
    // strictly greater than the width.
    const Case cases[] = {
        {"--device 12", 2, "--device takes WIDTHxHEIGHT"},
        {"--frames many", 2, "--frames takes"},
        {"--teleport", 2, "unknown option '--teleport'"},
        {"--headless --resources /nonexistent/cloudstepper", 1, "resource folder"},
        {"--headless --script /nonexistent/cloudstepper.txt", 1, "cannot read the script"},
        {"--headless --autoplay greedy", 2, "--autoplay takes a policy, one of random, lookahead"},
        {"--headless --record /tmp/r.txt --script /tmp/s.txt", 2, "a script is already a replay"},
        // The game lays out its screens for portrait only: there is nothing to tap otherwise.
        {"--headless --autoplay random --device 1920x1080", 1,
         "--autoplay needs a portrait --device, taller than wide; 1920x1080 is not"},
        {"--headless --autoplay lookahead --device 800x800", 1,
         "--autoplay needs a portrait --device, taller than wide; 800x800 is not"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.err;
        EXPECT_NE(result.err.find(c.expected), std::string::npos)
            << c.arguments << ": expected '" << c.expected << "' on stderr, got '" << result.err
            << "'";
    }
}

TEST_F(ExecutableTest, BadScriptLineStopsTheRunWithItsLineNumber) {
    // The comment counts as a line of the script: "# setup" is 1, "frames 2" is 2, the first dump
    // is 3, so "frames two" must be reported as 4.
    const fs::path script = writeScript("bad.txt", "# setup\nframes 2\ndump before.json\n"
                                                   "frames two\ndump after.json\n");
    const RunResult result = runScript(script, "data");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("4: expected a number of frames"), std::string::npos) << result.err;
    // The lines before the bad one ran; none after it did.
    EXPECT_TRUE(fs::exists(folder / "data" / "before.json"));
    EXPECT_FALSE(fs::exists(folder / "data" / "after.json"));
}

TEST_F(ExecutableTest, TapNodeWithoutSuchNodeNamesThePath) {
    const fs::path script = writeScript("node.txt", "frames 1\ntap-node #0/#0/#0/#0/#0/#40\n");
    const RunResult result = runScript(script, "data");
    EXPECT_EQ(result.status, 1);
    // The message must give the script's line, 2, and repeat the path just as it was written, so a
    // script's author can find the step that went wrong.
    EXPECT_NE(result.err.find("2: expected a node at tap-node path '#0/#0/#0/#0/#0/#40'"),
              std::string::npos)
        << result.err;
}

TEST_F(ExecutableTest, DumpIsOneNewlineTerminatedObjectOfTheWindow) {
    // Nothing here makes the tree folder, so the game has to create it inside the data folder
    // before it writes the dump.
    const fs::path script = writeScript("dump.txt", "frames 3\ndump tree/scene.json\n");
    struct Case {
        const char* device;
        const char* world;
    };
    // 320 design units wide; the height follows the device: ceil(1920 / 3.375) = 569.
    const Case cases[] = {{"1080x1920", R"("world":[0,0,320,569])"},
                          {"640x960", R"("world":[0,0,320,480])"}};
    // Each device has a data folder of its own name, so the second dump cannot be mistaken for the
    // first. For 640x960 the scale is 640 / 320 = 2, and 960 / 2 gives the height of 480.
    for (const Case& c : cases) {
        const RunResult result = runScript(script, c.device, std::string("--device ") + c.device);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string dump = readFile(folder / c.device / "tree" / "scene.json");
        // The checks below subtract from the size, which would wrap round to a huge number for an
        // empty dump, so that case has to stop the test here.
        ASSERT_FALSE(dump.empty()) << c.device;
        EXPECT_TRUE(dump.starts_with(R"({"class":")")) << dump.substr(0, 80);
        EXPECT_TRUE(dump.ends_with("]}\n")) << dump.substr(dump.size() - 10);
        // The first newline found must also be the last byte, which rules out both a missing
        // newline and a second line.
        EXPECT_EQ(dump.find('\n'), dump.size() - 1) << "expected one line";
        EXPECT_NE(dump.find(c.world), std::string::npos)
            << c.device << ": expected " << c.world << " in " << dump.substr(0, 300);
    }
}

TEST_F(ExecutableTest, BackgroundStopsTimeUntilForeground) {
    // Time runs at sixty frames a second, so "wait 1" would add 60 frames if the game were awake:
    // 4 + 60 + 2 = 66. In the background they do not count, and the run ends at 4 + 2 = 6 frames,
    // or 0.1 s.
    const fs::path script =
        writeScript("life.txt", "frames 4\nbackground\nwait 1\nforeground\nframes 2\n");
    const RunResult result = runScript(script, "data");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string trace = readFile(folder / "data.jsonl");
    // Flushed on the way to the background (frame 4) and at exit (frame 6, not 66).
    EXPECT_NE(trace.find(R"({"frame":4,"t":0.06666666666666667,"ev":"store","op":"flush"})"),
              std::string::npos)
        << trace;
    // Matching the end of the trace, not just any place in it, also shows that nothing is traced
    // after the flush at exit.
    EXPECT_TRUE(trace.ends_with(R"({"frame":6,"t":0.1,"ev":"store","op":"flush"})"
                                "\n"))
        << trace;
}

TEST_F(ExecutableTest, SameScriptAndSeedGiveTheSameTrace) {
    const fs::path script = writeScript(
        "replay.txt", "seed 11\nframes 30\ntap 80 284\nwait 0.5\ntap 240 284\ntap 100 100\n"
                      "frames 40\nhost windowSizeX\nhost hintNormCompleted true\nframes 5\n"
                      "background\nframes 3\nforeground\ncapture shot.png\nframes 60\n");
    const RunResult first = runScript(script, "first");
    const RunResult second = runScript(script, "second");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    std::string a = readFile(folder / "first.jsonl");
    std::string b = readFile(folder / "second.jsonl");
    // The capture stands near the script's end, so finding it shows that the run got that far
    // before the two traces are compared.
    ASSERT_NE(a.find(R"("ev":"capture")"), std::string::npos) << a;
    // The data folders differ by name only; the traces must agree on everything else.
    for (std::string* trace : {&a, &b}) {
        // Both folder names are replaced in both traces, whichever run wrote them. Each pass takes
        // out one occurrence and searches again from the start; the loop ends because "DATA" does
        // not contain the path.
        for (const char* name : {"first", "second"}) {
            const std::string from = (folder / name).string();
            for (auto at = trace->find(from); at != std::string::npos; at = trace->find(from)) {
                trace->replace(at, from.size(), "DATA");
            }
        }
    }
    std::istringstream linesA(a);
    std::istringstream linesB(b);
    std::string lineA;
    std::string lineB;
    // Going line by line lets a failure name the first line that differs instead of printing two
    // whole traces. Both streams are read before either result is looked at, so they stay in step.
    // If one newline-terminated trace ends early, its line is empty and fails against what the
    // other still holds.
    for (int number = 1;; ++number) {
        const bool moreA = static_cast<bool>(std::getline(linesA, lineA));
        const bool moreB = static_cast<bool>(std::getline(linesB, lineB));
        if (!moreA && !moreB) {
            break;
        }
        ASSERT_EQ(lineA, lineB) << "the traces first differ at line " << number;
    }
}

TEST_F(ExecutableTest, StatsOptionDrawsTheOverlayInTheCaptureOnly) {
    // A small device keeps the captures cheap: 360x640 pixels, 1.125 pixels per design unit.
    const fs::path script =
        writeScript("stats.txt", "frames 40\ncapture shot.png\ndump tree.json\n");
    // The two runs differ only in --stats and the data folder, so a pixel that changes between
    // their captures can be put down to the overlay.
    const RunResult plain = runScript(script, "plain", "--seed 5 --device 360x640");
    const RunResult stats = runScript(script, "stats", "--seed 5 --device 360x640 --stats");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(stats.status, 0) << stats.err;
    // The overlay is no part of the game: the same trace (but for the folder) and the same tree.
    std::string plainTrace = readFile(folder / "plain.jsonl");
    std::string statsTrace = readFile(folder / "stats.jsonl");
    const std::string plainFolder = (folder / "plain").string();
    // Rewriting the plain folder as the stats folder leaves just one trace to edit. The loop ends
    // because the new path, ending in stats, does not contain the one it replaces.
    for (auto at = plainTrace.find(plainFolder); at != std::string::npos;
         at = plainTrace.find(plainFolder)) {
        plainTrace.replace(at, plainFolder.size(), (folder / "stats").string());
    }
    ASSERT_NE(statsTrace.find(R"("ev":"capture")"), std::string::npos) << statsTrace;
    EXPECT_EQ(plainTrace, statsTrace);
    EXPECT_EQ(readFile(folder / "plain" / "tree.json"), readFile(folder / "stats" / "tree.json"));

    // The conversion fixes the layout at four bytes a pixel in the order R, G, B, A on any
    // machine, which the pixel loop below counts on. The loaded surface is freed here whether or
    // not the conversion worked; the returned one belongs to the caller, and null means that one
    // of the two steps failed.
    auto load = [](const fs::path& png) -> SDL_Surface* {
        SDL_Surface* loaded = IMG_Load(png.string().c_str());
        if (!loaded) {
            return nullptr;
        }
        SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return image;
    };
    SDL_Surface* without = load(folder / "plain" / "shot.png");
    SDL_Surface* with = load(folder / "stats" / "shot.png");
    ASSERT_NE(without, nullptr) << IMG_GetError();
    ASSERT_NE(with, nullptr) << IMG_GetError();
    // The loop below walks both images by the width and height of one, so equal sizes must be
    // settled first or it could read past the other's pixels.
    ASSERT_EQ(with->w, 360);
    ASSERT_EQ(with->h, 640);
    ASSERT_EQ(without->w, with->w);
    ASSERT_EQ(without->h, with->h);
    // The text stands at (2, 2) design units, three lines of 10: well inside 80 x 60 units.
    const int cornerWidth = 90;
    // 80 units x 1.125 are 90 pixels and 60 x 1.125 are 67.5, rounded up to 68. Design units count
    // from the bottom but image rows from the top, so the corner is rows 572 to 639 of 640.
    const int cornerTop = with->h - 68;
    int inCorner = 0;
    int elsewhere = 0;
    for (int y = 0; y < with->h; ++y) {
        for (int x = 0; x < with->w; ++x) {
            // Rows are reached by pitch, the length of a row in bytes, because SDL may pad a row
            // beyond its width times four.
            const auto* a = static_cast<const std::uint8_t*>(without->pixels) +
                            static_cast<std::ptrdiff_t>(y) * without->pitch +
                            static_cast<std::ptrdiff_t>(x) * 4;
            const auto* b = static_cast<const std::uint8_t*>(with->pixels) +
                            static_cast<std::ptrdiff_t>(y) * with->pitch +
                            static_cast<std::ptrdiff_t>(x) * 4;
            // Three bytes are compared, so a pixel that differs in alpha alone counts as
            // unchanged.
            if (std::equal(a, a + 3, b)) {
                continue;
            }
            (x < cornerWidth && y >= cornerTop ? inCorner : elsewhere) += 1;
        }
    }
    SDL_FreeSurface(without);
    SDL_FreeSurface(with);
    EXPECT_GT(inCorner, 100) << "expected the statistics' text in the lower-left corner";
    EXPECT_EQ(elsewhere, 0) << "expected the rest of the capture unchanged by --stats";
}

TEST_F(ExecutableTest, WindowUnderXServerDrawsTheScene) {
    // The shell's "command -v" gives a non-zero status when the program is not on the path, and
    // the test is then skipped instead of failing.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    const fs::path script = writeScript("window.txt", "frames 30\ncapture window.png\nquit\n");
    // This goes through run because runScript passes --headless, and here a real window has to be
    // opened.
    const RunResult result =
        run("--zoom 0.3 --resources '" + std::string(CLOUDSTEPPER_RESOURCES) + "' --data-dir '" +
                (folder / "data").string() + "' --script '" + script.string() + "'",
            // The X server's GL drivers are loaded and unloaded at run time; what they keep
            // cannot be told apart from our own leaks, which the headless runs check.
            "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string png = (folder / "data" / "window.png").string();
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << png << ": " << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    // The letterboxed frame of a 1080x1920 device at zoom 0.3.
    EXPECT_EQ(image->w, 324);
    // The sizes are the device's times the zoom: 1080 x 0.3 = 324 and 1920 x 0.3 = 576.
    EXPECT_EQ(image->h, 576);
    const auto* pixels = static_cast<const std::uint32_t*>(image->pixels);
    const std::uint32_t first = pixels[0];
    // Every pixel is compared with the top left one, so a frame left blank counts zero. The pixels
    // are read as 32-bit words while pitch is in bytes, hence the division by 4 to step from row
    // to row.
    int differing = 0;
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            differing += pixels[y * (image->pitch / 4) + x] != first ? 1 : 0;
        }
    }
    SDL_FreeSurface(image);
    EXPECT_GT(differing, 0) << "every pixel of the window's frame is one colour";
}

TEST_F(ExecutableTest, TraceOrRecordThatCannotBeWrittenNamesTheFileAndExitsOne) {
    // Forty trips to the background write a trace of some 13 KB.
    std::string cycles;
    for (int i = 0; i < 40; ++i) {
        cycles += "frames 2\nbackground\nforeground\n";
    }
    const fs::path script = writeScript("cycles.txt", cycles);
    const std::string scripted = "--headless --seed 5 --log-level error --resources '" +
                                 std::string(CLOUDSTEPPER_RESOURCES) + "' --data-dir '" +
                                 (folder / "data").string() + "' --script '" + script.string() +
                                 "' --trace ";
    // This run has no --script, because --record is refused together with one. The file under test
    // is added last in each case, so both strings end with the option that takes it.
    const std::string autoplay = "--headless --seed 3 --log-level error --resources '" +
                                 std::string(CLOUDSTEPPER_RESOURCES) + "' --data-dir '" +
                                 (folder / "auto").string() + "' --autoplay random --games 30 " +
                                 "--record ";
    // A disk that fills up mid-run: writes past a limit of two blocks (1 or 2 KiB, by the
    // shell) fail with EFBIG instead of ending the process.
    const std::string smallDisk = "trap '' XFSZ; ulimit -f 2;";
    struct Case {
        std::string file;
        std::string arguments;
        std::string prefix;
        const char* expected;
    };
    const std::string cutTrace = (folder / "cut.jsonl").string();
    const std::string cutRecord = (folder / "cut.txt").string();
    // Writes fail in two ways here. /dev/full can be opened but reports a full disk on writing,
    // while the cut files take their first blocks and fail only once the limit is reached. The
    // game must notice both and not exit with 0.
    const Case cases[] = {
        {"/dev/full", scripted + "/dev/full", "", "cannot write the trace file '/dev/full'"},
        {"/dev/full", autoplay + "/dev/full", "", "cannot write the record file '/dev/full'"},
        {cutTrace, scripted + "'" + cutTrace + "'", smallDisk, "cannot write the trace file '"},
        {cutRecord, autoplay + "'" + cutRecord + "'", smallDisk, "cannot write the record file '"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments, c.prefix);
        EXPECT_EQ(result.status, 1) << c.arguments << ": " << result.err;
        EXPECT_NE(result.err.find(c.expected), std::string::npos)
            << c.arguments << ": expected '" << c.expected << "', got '" << result.err << "'";
        // The cut cases expect text only up to the opening quote, because their path is known only
        // at run time. This check looks for the path itself.
        EXPECT_NE(result.err.find(c.file), std::string::npos) << result.err;
    }
}

TEST_F(ExecutableTest, ScriptThatIsNoRegularFileOrTooLargeIsRefused) {
    // Just over the 16 MiB a script may hold, in lines that would each do nothing.
    std::string comments;
    // The limit is 16 x 1,048,576 = 16,777,216 bytes and a line here has 54. After 310,689 lines
    // the text is still 10 bytes short, so one more is added and it ends 44 bytes over.
    while (comments.size() <= 16u << 20) {
        comments += "# a comment that does nothing at all, many times over\n";
    }
    const fs::path big = writeScript("big.txt", comments);
    const fs::path scripts = folder / "scripts";
    fs::create_directory(scripts);
    struct Case {
        // The script is pasted into the command as it stands, so a path brings its own quotes
        // while "-" goes without.
        std::string script;
        std::string prefix;
        std::string expected;
    };
    // The same oversized text is tried as a file and through a pipe. A pipe has no size to ask for
    // beforehand, so there the limit has to hold while the script is being read.
    const Case cases[] = {
        {"'" + scripts.string() + "'", "",
         "cannot read the script '" + scripts.string() + "': it is a folder"},
        {"/dev/null", "", "cannot read the script '/dev/null': it is not a regular file"},
        {"'" + big.string() + "'", "",
         "cannot read the script '" + big.string() + "': it holds more than 16 MiB"},
        {"-", "cat '" + big.string() + "' |",
         "cannot read the script from standard input: it holds more than 16 MiB"},
    };
    for (const Case& c : cases) {
        const RunResult result =
            run("--headless --seed 5 --resources '" + std::string(CLOUDSTEPPER_RESOURCES) +
                    "' --data-dir '" + (folder / "data").string() + "' --script " + c.script,
                c.prefix);
        EXPECT_EQ(result.status, 1) << c.script << ": " << result.err;
        EXPECT_NE(result.err.find(c.expected), std::string::npos)
            << c.script << ": expected '" << c.expected << "', got '" << result.err << "'";
    }
}

TEST_F(ExecutableTest, CaptureAndDumpStayInsideTheDataFolder) {
    const fs::path outside = folder / "outside";
    fs::create_directories(outside);
    // Each line names a place outside by another way. In "shots/../../outside/up.png" the first
    // two parts cancel out, which leaves "../outside/up.png", so looking only at how the path
    // begins would not catch it.
    const std::string lines[] = {
        "capture " + (outside / "absolute.png").string(),
        "dump " + (outside / "absolute.json").string(),
        "dump ../outside/up.json",
        "capture shots/../../outside/up.png",
        // A folder inside the data folder that is a link to one outside it.
        "dump link/through.json",
        "capture link/through.png",
        "dump link",
        // A link to a file not made yet: writing through it would make the file outside.
        "dump dangling",
    };
    // This counter hides the fixture's run inside the test, so the game is started through
    // runScript here.
    int run = 0;
    for (const std::string& line : lines) {
        // A data folder for each line, with its own links, keeps the check for after.json from
        // seeing a file an earlier run left.
        const std::string data = "data" + std::to_string(++run);
        fs::create_directories(folder / data);
        fs::create_directory_symlink(outside, folder / data / "link");
        fs::create_symlink(outside / "made.json", folder / data / "dangling");
        const fs::path script =
            writeScript(data + ".txt", "frames 2\n" + line + "\ndump after.json\n");
        const RunResult result = runScript(script, data);
        EXPECT_EQ(result.status, 1) << line << ": " << result.err;
        EXPECT_NE(result.err.find("2: expected a file inside the data folder"), std::string::npos)
            << line << ": " << result.err;
        EXPECT_FALSE(fs::exists(folder / data / "after.json")) << line;
    }
    // One look at the end covers all the lines, since a file written by any of them would still be
    // there.
    EXPECT_TRUE(fs::is_empty(outside)) << "a file was written outside the data folder";

    // Inside is fine, links included.
    fs::create_directories(folder / "inside" / "real");
    // Both paths leave the plain route but end up inside: "a/../top.json" comes down to top.json,
    // though no folder a was made here, and alias leads to real, where deep.json must then be
    // found.
    fs::create_directory_symlink(folder / "inside" / "real", folder / "inside" / "alias");
    const fs::path script =
        writeScript("inside.txt", "frames 2\ndump a/../top.json\ndump alias/deep.json\n");
    const RunResult result = runScript(script, "inside");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(folder / "inside" / "top.json"));
    EXPECT_TRUE(fs::exists(folder / "inside" / "real" / "deep.json"));
}

TEST_F(ExecutableTest, TraceNamingTheScriptIsRefusedAndTheScriptKept) {
    const std::string text = "frames 2\n";
    const fs::path script = writeScript("same.txt", text);
    fs::create_symlink(script, folder / "link.txt");
    fs::create_hard_link(script, folder / "hard.txt");
    // These are different spellings of one file: its own path, one with "." in it, a symbolic link
    // and a hard link. The hard link has no target to follow, so comparing paths would miss it;
    // only the identity of the file gives it away.
    const fs::path traces[] = {script, folder / "." / "same.txt", folder / "link.txt",
                               folder / "hard.txt"};
    for (const fs::path& trace : traces) {
        // The text is put back before each run, so a case that did overwrite the script cannot
        // spoil the ones after it.
        writeScript("same.txt", text);
        const RunResult result =
            run("--headless --resources '" + std::string(CLOUDSTEPPER_RESOURCES) +
                "' --data-dir '" + (folder / "data").string() + "' --script '" + script.string() +
                "' --trace '" + trace.string() + "'");
        EXPECT_EQ(result.status, 2) << trace << ": " << result.err;
        EXPECT_NE(result.err.find("--trace '" + trace.string() + "' is the script file"),
                  std::string::npos)
            << result.err;
        // Opening the script for writing as a trace would already empty it, so the refusal has to
        // come before that.
        EXPECT_EQ(readFile(script), text) << trace;
    }
}

// The first game on a data folder holds it; a second one says who holds it and goes.
class DataFolderInUseTest : public ExecutableTest {
  protected:
    // A game on data/ that has taken the folder and waits for its script on standard input.
    std::unique_ptr<desktop_tests::PipedRun> startHolder(const std::string& name) {
        // With "--script -" the game waits on the pipe and keeps the folder until the test writes
        // or finishes. Its output goes to files named after the holder, because other runs use
        // stdout.txt and stderr.txt meanwhile.
        auto holder = std::make_unique<desktop_tests::PipedRun>(
            "'" + std::string(CLOUDSTEPPER_EXECUTABLE) + "' --headless --seed 5 --resources '" +
            CLOUDSTEPPER_RESOURCES + "' --data-dir '" + (folder / "data").string() +
            "' --script - >'" + (folder / (name + ".out")).string() + "' 2>'" +
            (folder / (name + ".err")).string() + "'");
        // The holder writes its pid into the lock file once the lock is its own.
        const std::string pid = std::to_string(holder->pid());
        // Looks every 10 ms, at most 3000 times, so for about 30 seconds. Comparing the whole
        // content passes over a half-written pid or one left by an earlier game. The holder is
        // returned even when time runs out, so a test has to check the lock file itself before
        // relying on it.
        for (int i = 0; i < 3000 && readFile(folder / "data" / "cloudstepper.lock") != pid + "\n";
             ++i) {
            usleep(10000);
        }
        return holder;
    }
};

TEST_F(DataFolderInUseTest, SecondGameSaysSoAndExitsOneWhileTheFirstPlaysOn) {
    const auto first = startHolder("first");
    const std::string pid = std::to_string(first->pid());
    ASSERT_EQ(readFile(folder / "data" / "cloudstepper.lock"), pid + "\n")
        << "the first game did not take the data folder: " << readFile(folder / "first.err");

    // The second and third runs share this script, so second.json tells them apart: it must not
    // exist after the refusal and must exist once the folder is free.
    const fs::path script = writeScript("second.txt", "frames 2\ndump second.json\n");
    const RunResult second = runScript(script, "data");
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("the data folder '" + (folder / "data").string() +
                              "' is in use by another game (process " + pid + ")"),
              std::string::npos)
        << second.err;
    EXPECT_FALSE(fs::exists(folder / "data" / "second.json"));

    // The first game gets its script only now, after the second was refused, which shows that the
    // attempt did not disturb it.
    ASSERT_TRUE(first->write("frames 2\ndump first.json\n"));
    EXPECT_EQ(first->finish(), 0) << readFile(folder / "first.err");
    EXPECT_TRUE(fs::exists(folder / "data" / "first.json"));

    // The lock file stays behind with the pid in it; it stops nobody once its game is over.
    const RunResult third = runScript(script, "data");
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_TRUE(fs::exists(folder / "data" / "second.json"));
}

TEST_F(DataFolderInUseTest, KilledGameLeavesNoLockBehind) {
    const auto killed = startHolder("killed");
    ASSERT_EQ(readFile(folder / "data" / "cloudstepper.lock"),
              std::to_string(killed->pid()) + "\n");
    // SIGKILL cannot be caught, so the game has no chance to tidy up, and its hold on the folder
    // must end with the process itself.
    ASSERT_EQ(kill(killed->pid(), SIGKILL), 0);
    // A game ended by the signal gives -1 here instead of an exit status. Finishing it comes
    // before the next run, which needs the folder free.
    EXPECT_EQ(killed->finish(), -1);

    const fs::path script = writeScript("after.txt", "frames 2\ndump after.json\n");
    const RunResult after = runScript(script, "data");
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_TRUE(fs::exists(folder / "data" / "after.json"));
}

} // namespace
