#include "desktop/tests/ExecutableRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// The executable in a real window under an X server, driven by real X input (xdotool): mouse
// clicks and arrow keys become taps, minimising and restoring send the game to the background
// and back. A script would own the input (the window ignores it while one runs), so the game
// plays interactively and is ended by SIGTERM, which SDL turns into a quit.
namespace {

namespace fs = std::filesystem;

// 1080x1920 at zoom 0.25: a 270x480 window over a 320x569 design window.
constexpr int windowWidth = 270;
constexpr int windowHeight = 480;
constexpr float designWidth = 320;
constexpr float designHeight = 569;

using desktop_tests::readFile;

bool installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A design point (origin bottom-left) in window pixels (origin top-left).
std::string windowPoint(float x, float y) {
    const long px = std::lround(x * windowWidth / designWidth);
    const long py = std::lround((1.0f - y / designHeight) * windowHeight);
    return std::to_string(px) + " " + std::to_string(py);
}

class WindowInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!installed("xvfb-run") || !installed("xdotool")) {
            GTEST_SKIP() << "xvfb-run or xdotool is not installed";
        }
        std::string pattern = (fs::temp_directory_path() / "cloudstepper-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) {
            fs::remove_all(folder, ignored);
        }
    }

    // The title's START button centre in design units, from a headless dump of the same device.
    bool startButtonCentre(float& x, float& y) const {
        const fs::path script = folder / "dump.txt";
        std::ofstream(script) << "frames 30\ndump title.json\n";
        const std::string command = std::string("'") + CLOUDSTEPPER_EXECUTABLE +
                                    "' --headless --seed 7 --resources '" + CLOUDSTEPPER_RESOURCES +
                                    "' --data-dir '" + (folder / "dump").string() + "' --script '" +
                                    script.string() + "' >/dev/null 2>&1";
        if (shell(command) != 0) {
            return false;
        }
        const std::string dump = readFile(folder / "dump" / "title.json");
        // The start button is the only node tagged 14.
        const auto button = dump.find("\"tag\":14,");
        const auto world = dump.find("\"world\":[", button);
        float box[4] = {};
        if (button == std::string::npos || world == std::string::npos ||
            std::sscanf(dump.c_str() + world, "\"world\":[%f,%f,%f,%f]", &box[0], &box[1], &box[2],
                        &box[3]) != 4) {
            return false;
        }
        x = box[0] + box[2] / 2;
        y = box[1] + box[3] / 2;
        return true;
    }

    // Shell functions for a driver that started the game as $pid with its trace in $T: fail,
    // count (lines of the trace holding a text), await (a count reached, within 20 s).
    static std::string driverFunctions() {
        return "fail() { echo \"window input: $*\"; kill -TERM $pid 2>/dev/null; wait $pid; "
               "exit 1; }\n"
               "count() { c=$(grep -c -F -- \"$1\" \"$T\" 2>/dev/null); echo ${c:-0}; }\n"
               "await() {\n"
               "  for i in $(seq 400); do\n"
               "    [ \"$(count \"$1\")\" -ge \"$2\" ] && return 0\n"
               "    kill -0 $pid 2>/dev/null || fail \"the game exited before $3\"\n"
               "    sleep 0.05\n"
               "  done\n"
               "  fail \"no $3 within 20 s\"\n"
               "}\n";
    }
    // Runs the driver under a virtual X server; its exit status.
    int runDriver(const std::string& driver) const {
        const fs::path script = folder / "driver.sh";
        std::ofstream(script) << driver;
        // The X server's GL drivers are loaded and unloaded at run time; what they keep cannot
        // be told apart from our own leaks, which the headless runs check.
        return shell("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24' "
                     "bash '" +
                     script.string() + "' >'" + (folder / "driver.log").string() + "' 2>&1");
    }

    // What the driver and the game said, and the trace.
    std::string report(const std::string& trace) const {
        return readFile(folder / "driver.log") + "\ngame:\n" + readFile(folder / "game.log") +
               "\ntrace:\n" + trace;
    }
    static void expectInOrder(const std::string& text, const std::vector<std::string>& inOrder) {
        std::size_t at = 0;
        for (const std::string& expected : inOrder) {
            const auto found = text.find(expected, at);
            ASSERT_NE(found, std::string::npos)
                << "expected " << expected << " after offset " << at << " in:\n"
                << text;
            at = found + expected.size();
        }
    }

    fs::path folder;
};

TEST_F(WindowInputTest, ClicksKeysAndMinimisingReachTheGame) {
    float startX = 0;
    float startY = 0;
    ASSERT_TRUE(startButtonCentre(startX, startY)) << "no START button in the title's dump";
    const fs::path trace = folder / "trace.jsonl";
    const std::string jump = R"("op":"playEffect","file":"SE_Jump.mp3")";
    // With seed 7 the climb of a start tap and three jumps (right, left, right) meets no
    // electric puff whatever the spacing of the taps, so real-time jitter cannot end the game
    // before the last key. Every step waits for its effect in the trace (flushed per line), so
    // timing only has to be within the generous limit of each wait.
    std::ostringstream driver;
    driver << "set -u\n"
           << "T='" << trace.string() << "'\n"
           << "'" << CLOUDSTEPPER_EXECUTABLE << "' --zoom 0.25 --seed 7 --resources '"
           << CLOUDSTEPPER_RESOURCES << "' --data-dir '" << (folder / "data").string()
           << "' --trace \"$T\" >'" << (folder / "game.log").string() << "' 2>&1 &\n"
           << "pid=$!\n"
           << driverFunctions()
           << "press() { xdotool mousemove --window $win $1 $2; xdotool mousedown 1; sleep 0.1; "
              "xdotool mouseup 1; }\n"
           << "await '\"name\":\"TitleLayer\"' 1 'title scene'\n"
           << "win=$(xdotool search --sync --pid $pid --name 'Cloud Stepper' | head -1)\n"
           << "[ -n \"$win\" ] || fail 'no window found'\n"
           << "xdotool windowfocus --sync $win\n"
           // A window manager iconifies by unmapping; xvfb-run starts none, so the unmap
           // it would make follows.
           << "flushes=$(count '\"op\":\"flush\"')\n"
           << "xdotool windowminimize $win\n"
           << "xdotool windowunmap --sync $win\n"
           << "await '\"op\":\"pauseMusic\"' 1 'pauseMusic after minimising'\n"
           << "await '\"op\":\"flush\"' $((flushes + 1)) 'store flush after minimising'\n"
           << "xdotool windowmap --sync $win\n"
           << "xdotool windowfocus --sync $win\n"
           << "await '\"op\":\"resumeMusic\"' 1 'resumeMusic after restoring'\n"
           // On a loaded machine the minimise and restore can all land in the game's first
           // frames, and a click straight after the window is mapped again was seen to get
           // lost; START is clicked again every 2 s until the game answers.
           << "for try in 1 2 3 4 5 6 7 8 9 10; do\n"
           << "  press " << windowPoint(startX, startY) << "\n"
           << "  for i in $(seq 40); do\n"
           << "    [ \"$(count '\"ev\":\"replace\"')\" -ge 1 ] && break 2\n"
           << "    sleep 0.05\n"
           << "  done\n"
           << "  echo \"window input: START clicked again ($try)\"\n"
           << "done\n"
           << "await '\"ev\":\"replace\",\"name\":\"GameScene\"' 1 'replace after clicking START'\n"
           << "await '\"ev\":\"scene\",\"name\":\"GameScene\"' 1 'the game scene'\n"
           << "jumps=$(count '" << jump << "')\n"
           << "press " << windowPoint(designWidth * 0.25f, designHeight / 2) << "\n"
           << "sleep 0.3\n"
           << "press " << windowPoint(designWidth * 0.75f, designHeight / 2) << "\n"
           << "await '" << jump << "' $((jumps + 1)) 'jump after the clicks'\n"
           << "for key in Left Right; do\n"
           << "  sleep 0.3\n"
           << "  jumps=$(count '" << jump << "')\n"
           << "  xdotool keydown $key; sleep 0.1; xdotool keyup $key\n"
           << "  await '" << jump << "' $((jumps + 1)) \"jump after the $key arrow key\"\n"
           << "done\n"
           << "kill -TERM $pid\n"
           << "wait $pid\n";
    const int status = runDriver(driver.str());
    const std::string text = readFile(trace);
    ASSERT_EQ(status, 0) << report(text);

    // The driver saw each effect; here their order: background, foreground, start, jumps.
    const std::vector<std::string> inOrder = {R"("ev":"scene","name":"TitleLayer")",
                                              R"("op":"pauseMusic")",
                                              R"("op":"flush")",
                                              R"("op":"resumeMusic")",
                                              R"("ev":"replace","name":"GameScene")",
                                              R"("ev":"scene","name":"GameScene")",
                                              jump,
                                              jump,
                                              jump};
    expectInOrder(text, inOrder);
}

// Keys alone: Tab and Return press RANKING, Shift+Tab and Space START; in play the arrows
// jump and Escape pauses and resumes; on the result screen Return presses RETRY, which is
// focused first. The session's recording replays headless into the window's trace.
TEST_F(WindowInputTest, TheKeyboardAlonePlaysAGameAndARetryThatReplayExactly) {
    const fs::path trace = folder / "trace.jsonl";
    const fs::path recording = folder / "keys.txt";
    const std::string jump = R"("op":"playEffect","file":"SE_Jump.mp3")";
    const std::string pause = R"("name":"onSceneEnter","args":[4])";
    std::ostringstream driver;
    driver
        << "set -u\n"
        << "T='" << trace.string() << "'\n"
        << "'" << CLOUDSTEPPER_EXECUTABLE << "' --zoom 0.25 --seed 7 --resources '"
        << CLOUDSTEPPER_RESOURCES << "' --data-dir '" << (folder / "data").string()
        << "' --record '" << recording.string() << "' --trace \"$T\" >'"
        << (folder / "game.log").string() << "' 2>&1 &\n"
        << "pid=$!\n"
        << driverFunctions()
        << "key() { xdotool keydown $1; sleep 0.1; xdotool keyup $1; sleep 0.1; }\n"
        << "await '\"name\":\"TitleLayer\"' 1 'title scene'\n"
        << "win=$(xdotool search --sync --pid $pid --name 'Cloud Stepper' | head -1)\n"
        << "[ -n \"$win\" ] || fail 'no window found'\n"
        << "xdotool windowfocus --sync $win\n"
        << "key Tab; key Return\n"
        << "await '\"name\":\"rankingShowLeaderBoard\"' 1 'leader board after Tab, Return'\n"
        << "key shift+Tab; key space\n"
        << "await '\"ev\":\"replace\",\"name\":\"GameScene\"' 1 'game after Shift+Tab, Space'\n"
        << "await '\"ev\":\"scene\",\"name\":\"GameScene\"' 1 'the game scene'\n"
        // The first tap starts the climb; the ones after it jump.
        << "key Right\n"
        << "jumps=$(count '" << jump << "'); key Left\n"
        << "await '" << jump << "' $((jumps + 1)) 'jump after Left'\n"
        << "pauses=$(count '" << pause << "'); key Escape\n"
        << "await '" << pause << "' $((pauses + 1)) 'pause after Escape'\n"
        << "resumes=$(count resumeMusic); key Escape\n"
        << "await resumeMusic $((resumes + 1)) 'resumed game after Escape'\n"
        << "jumps=$(count '" << jump << "'); key Right\n"
        << "await '" << jump
        << "' $((jumps + 1)) 'jump after the pause'\n"
        // A few jumps up and the hero falls off the screen, or meets a puff; if it landed
        // again instead, a few more. No key once the game is over (the music stops), so
        // none can move the result screen's focus off RETRY.
        << "over() { [ \"$(count stopMusic)\" -ge 2 ]; }\n"
        << "for round in 1 2 3 4 5; do\n"
        << "  for side in Left Right Left Right; do over && break 2; key $side; sleep 0.1; done\n"
        << "  for i in $(seq 160); do over && break 2; sleep 0.05; done\n"
        << "done\n"
        << "await '\"ev\":\"scene\",\"name\":\"ClearLayer\"' 1 'the result screen'\n"
        << "key Return\n"
        << "await '\"ev\":\"replace\",\"name\":\"GameScene\"' 2 'retry after Return'\n"
        << "await '\"ev\":\"scene\",\"name\":\"GameScene\"' 2 'second game'\n"
        << "kill -TERM $pid\n"
        << "wait $pid\n";
    const int status = runDriver(driver.str());
    const std::string text = readFile(trace);
    ASSERT_EQ(status, 0) << report(text);

    const std::vector<std::string> inOrder = {
        R"("name":"rankingShowLeaderBoard")",
        R"("ev":"scene","name":"GameScene")",
        jump,
        pause,
        R"("op":"resumeMusic")",
        jump,
        R"("ev":"scene","name":"ClearLayer")",
        R"("ev":"host","name":"reportFlurryWithEvent","args":["E_RETRY_BUTTON"])",
        R"("ev":"scene","name":"GameScene")"};
    expectInOrder(text, inOrder);

    const fs::path replay = folder / "replay.jsonl";
    const std::string command =
        std::string("'") + CLOUDSTEPPER_EXECUTABLE + "' --headless --resources '" +
        CLOUDSTEPPER_RESOURCES + "' --data-dir '" + (folder / "replay").string() + "' --script '" +
        recording.string() + "' --trace '" + replay.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(shell(command), 0) << readFile(recording);
    EXPECT_TRUE(readFile(replay) == text) << "the replay's trace differs; recording:\n"
                                          << readFile(recording);
}

} // namespace
