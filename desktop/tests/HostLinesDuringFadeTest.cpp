/*
 * Plays one seeded script twice through the executable: first plain, to learn from the trace in
 * which frames the screen fades, then with host lines put in shortly after each fade begins. The
 * second trace is searched for the answers, each due in an exact frame. Frame numbers tie the
 * steps together: the script is expanded to one frame a line, the insertion counts those lines,
 * and the trace reports the same count. This needs both runs to fade at the same points, which is
 * checked again on the second trace.
 */
#include "desktop/tests/ExecutableRun.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// The executable's `host` lines while the screen fades between the game's scenes: every answer
// is traced once, raises its event once after its own delay, and nothing is lost to the fade.
namespace {

namespace fs = std::filesystem;

// The time of a line is left out, so an event can be compared whole with a fixed string.
struct TraceLine {
    std::uint64_t frame = 0;
    std::string event; // from "ev" on
};

std::vector<TraceLine> readTrace(const fs::path& path) {
    std::vector<TraceLine> lines;
    std::istringstream text(desktop_tests::readFile(path));
    std::string line;
    while (std::getline(text, line)) {
        // Lines without the expected start or without an event are passed over. The start is 9
        // characters long, so the number begins at index 9 and stoull stops at the comma after it.
        // The event keeps the line's closing brace, which is why the expected strings below end in
        // one.
        const std::size_t ev = line.find("\"ev\":");
        if (line.rfind("{\"frame\":", 0) != 0 || ev == std::string::npos) {
            continue;
        }
        lines.push_back({std::stoull(line.substr(9)), line.substr(ev)});
    }
    return lines;
}

// A seeded game from the title through a short climb to the result and back, one stepped
// frame a line, so host lines can go in after any frame.
std::vector<std::string> seededRoundTrip() {
    const std::vector<std::string> lines = {
        "seed 5",      "frames 30",   "tap-node 7/14",     "wait 1.2",    "tap 160 100",
        "wait 0.3",    "tap 100 100", "wait 0.5",          "tap 220 100", "wait 0.5",
        "tap 100 100", "wait 6",      "tap-node #0/18/#0", "wait 1.5"};
    std::vector<std::string> expanded;
    for (const std::string& line : lines) {
        int steps = 0;
        if (line.rfind("frames ", 0) == 0) {
            steps = std::stoi(line.substr(7));
        } else if (line.rfind("wait ", 0) == 0) {
            // Sixty frames make a second, so "wait 1.2" becomes 72 lines. Rounding matters because
            // a product just under a whole number would lose a frame if it were simply cut off.
            steps = static_cast<int>(std::lround(std::stod(line.substr(5)) * 60));
        } else {
            expanded.push_back(line);
        }
        for (int i = 0; i < steps; ++i) {
            expanded.push_back("frames 1");
        }
    }
    return expanded;
}

// The script with `inserted` after `frame` frames have been stepped, for each frame given.
std::string withLinesAfter(const std::vector<std::string>& script,
                           const std::vector<std::uint64_t>& frames,
                           const std::vector<std::string>& inserted) {
    std::string text;
    std::uint64_t stepped = 0;
    // Called only after a frame has been stepped, so a frame number of 0 would never match. A
    // script that still has lines such as "frames 30" would be miscounted, since only "frames 1"
    // is counted.
    auto insertHere = [&] {
        for (std::uint64_t frame : frames) {
            if (frame == stepped) {
                for (const std::string& line : inserted) {
                    text += line + "\n";
                }
            }
        }
    };
    for (const std::string& line : script) {
        text += line + "\n";
        if (line == "frames 1") {
            ++stepped;
            insertHere();
        }
    }
    return text;
}

class HostLinesDuringFadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = desktop_tests::makeTemporaryFolder("cloudstepper-fade");
        ASSERT_FALSE(folder.empty()) << "cannot make a temporary folder";
    }
    void TearDown() override { desktop_tests::removeFolder(folder); }

    // The name keeps the script, data folder and trace of the two runs apart. A failed status is
    // only noted, as a fatal assertion cannot be used in a function that returns a value, so the
    // caller must check that the trace holds what it needs.
    std::vector<TraceLine> runScript(const std::string& name, const std::string& text) {
        const fs::path script = folder / (name + ".txt");
        std::ofstream(script, std::ios::binary) << text;
        const fs::path trace = folder / (name + ".jsonl");
        const desktop_tests::RunResult result = desktop_tests::runCommand(
            std::string("'") + CLOUDSTEPPER_EXECUTABLE + "' --headless --resources '" +
                CLOUDSTEPPER_RESOURCES + "' --data-dir '" + (folder / name).string() +
                "' --trace '" + trace.string() + "' --script '" + script.string() + "'",
            folder / "out.txt", folder / "err.txt");
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        return readTrace(trace);
    }

    fs::path folder;
};

// finished stays 0 until a scene line has followed the replace line.
struct FadeWindow {
    std::uint64_t asked;    // the replace line's frame
    std::uint64_t finished; // the frame its scene became the running one
};

// A replace line opens a window and the next scene line closes it. Scene lines before the first
// replace, or after a window is closed, change nothing.
std::vector<FadeWindow> fadesOf(const std::vector<TraceLine>& trace) {
    std::vector<FadeWindow> fades;
    for (const TraceLine& line : trace) {
        if (line.event.rfind("\"ev\":\"replace\"", 0) == 0) {
            fades.push_back({line.frame, 0});
        } else if (line.event.rfind("\"ev\":\"scene\"", 0) == 0 && !fades.empty() &&
                   fades.back().finished == 0) {
            fades.back().finished = line.frame;
        }
    }
    return fades;
}

TEST_F(HostLinesDuringFadeTest, EveryHostLineDuringEachFadeRaisesItsEventOnce) {
    const std::vector<std::string> script = seededRoundTrip();
    const std::vector<FadeWindow> plain =
        fadesOf(runScript("plain", withLinesAfter(script, {}, {})));
    // Title to play (0.8 s), play to result (0.3 s), result to title (0.8 s).
    ASSERT_EQ(plain.size(), 3u) << "the seeded round trip should fade three times";

    std::vector<std::uint64_t> callFrames;
    callFrames.reserve(plain.size());
    for (const FadeWindow& fade : plain) {
        // Three frames in is well inside even the shortest fade, which takes 0.3 s or 18 frames.
        callFrames.push_back(fade.asked + 3);
    }
    const std::vector<TraceLine> trace = runScript(
        "answers", withLinesAfter(script, callFrames,
                                  {"host requestPermissionsResultExternalStorage true",
                                   "host hintNormCompleted true", "host tweetCompleted true",
                                   "host windowSizeX", "host windowSizeY",
                                   "host requestPermissionsResultExternalStorage false"}));
    const std::vector<FadeWindow> fades = fadesOf(trace);
    ASSERT_EQ(fades.size(), 3u);

    struct Expected {
        const char* event;
        std::uint64_t framesLater;
    };
    // Handed to the engine's thread in the next frame; the permission's one-step delay and
    // the tweet's 0.1 s (six steps) start there.
    const Expected expected[] = {
        {R"("ev":"event","name":"PermissionsResultExternalStorage","data":true})", 2},
        {R"("ev":"event","name":"ShareDeHint","data":null})", 1},
        {R"("ev":"event","name":"XXXXX","data":null})", 7},
        {R"("ev":"event","name":"PermissionsResultExternalStorage","data":false})", 2},
    };
    for (std::size_t i = 0; i < fades.size(); ++i) {
        const std::uint64_t called = callFrames[i];
        // The search for a fade's answers stops where the next fade begins, so the events of the
        // next round of host lines are not counted here. The last fade has no such end.
        const std::uint64_t until = i + 1 < fades.size() ? fades[i + 1].asked : UINT64_MAX;
        // The frames were chosen from the plain run, so this makes sure that they also fall inside
        // the fades of the run with the host lines.
        ASSERT_TRUE(fades[i].asked < called && called < fades[i].finished)
            << "fade " << i << " ran from frame " << fades[i].asked << " to " << fades[i].finished
            << "; the host lines came after frame " << called;
        int windowAnswers = 0;
        for (const TraceLine& line : trace) {
            // The window sizes are answered in the frame of the call itself, and this prefix
            // matches both the X and the Y line.
            if (line.frame == called &&
                line.event.find(R"("ev":"hostcall","name":"windowSize)") == 0) {
                ++windowAnswers;
                EXPECT_NE(line.event.find(R"("result":)"), std::string::npos) << line.event;
            }
        }
        EXPECT_EQ(windowAnswers, 2) << "fade " << i;
        for (const Expected& answer : expected) {
            std::vector<std::uint64_t> raised;
            for (const TraceLine& line : trace) {
                if (line.frame > called && line.frame < until && line.event == answer.event) {
                    raised.push_back(line.frame);
                }
            }
            // For host lines after frame 100, the hint is due in 101, both permission answers in
            // 102 and the tweet in 107. Comparing the full list with a single frame catches an
            // event that is lost, raised twice or raised in the wrong frame.
            EXPECT_EQ(raised, std::vector<std::uint64_t>{called + answer.framesLater})
                << answer.event << " after the host lines at frame " << called << " (fade " << i
                << ")";
        }
    }
}

} // namespace
