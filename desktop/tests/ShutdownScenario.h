#pragma once

#include "desktop/tests/ExecutableRun.h"
#include "engine/platform/StoreFile.h"
#include "engine/platform/UserDefault.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// Ending a run from outside (a signal) while it plays, as a logout or a service stop does, and
// checking that it went through the game's orderly shutdown. Shared by the executable's tests
// and the Java host's.
namespace desktop_tests {

struct EndingSignal {
    int number;
    const char* name;
};

inline const EndingSignal endingSignals[] = {
    {SIGTERM, "SIGTERM"},
    {SIGINT, "SIGINT"},
    {SIGHUP, "SIGHUP"},
};

// How the game is started: the executable or the Java host, headless or in a window.
struct GameProgram {
    BackgroundRun::Command command;
    // --headless, or the window's options.
    std::vector<std::string> display;
    std::string resources;
};

inline GameProgram inWindow(GameProgram program) {
    program.command.wrapper = {"xvfb-run", "-a"};
    // The X server's GL drivers keep what the leak checker cannot tell from our own leaks.
    program.command.environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    program.display = {"--zoom", "0.25"};
    return program;
}

inline bool haveVirtualDisplay() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

class ShutdownScenario {
  public:
    ShutdownScenario(GameProgram program, const std::filesystem::path& folder)
        : program_(std::move(program)), folder_(folder) {}

    // Turns the sound off on the title (the game stores the switches without a flush of its
    // own), then the signal ends the run: the switches must be on disk.
    void expectSoundSwitchesKept(const EndingSignal& signal) const {
        const std::filesystem::path data = folder_ / "switches";
        const std::filesystem::path script = folder_ / "switches.txt";
        // The dump marks the moment the switches are set; the run would go on for hours.
        std::ofstream(script, std::ios::binary)
            << "frames 30\ntap-node 11/18\nframes 2\ndump toggled.json\nframes 100000000\n";
        BackgroundRun run(
            launch({"--seed", "5", "--data-dir", data.string(), "--trace",
                    (folder_ / "switches.jsonl").string(), "--script", script.string()}),
            folder_, "switches");
        ASSERT_TRUE(run.started());
        const bool toggled =
            run.waitUntil([&] { return std::filesystem::exists(data / "toggled.json"); });
        const RunResult ended = run.signalAndWait(signal.number);
        ASSERT_TRUE(toggled) << "the sound was never switched off: " << ended.err;
        EXPECT_EQ(ended.status, 0) << signal.name << ": " << ended.err;

        const std::string stored = readFile(data / engine::UserDefault::fileName);
        std::string error;
        const auto values = engine::StoreFile::parse(
            {reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()}, error);
        ASSERT_TRUE(values.has_value()) << signal.name << ": no whole store file (" << error << ")";
        for (const char* key : {"sound_state", "music_state"}) {
            const auto found = values->find(key);
            ASSERT_NE(found, values->end()) << signal.name << ": " << key << " not stored";
            EXPECT_EQ(found->second, engine::StoreFile::Value(true)) << key;
        }
        const std::string trace = readFile(folder_ / "switches.jsonl");
        EXPECT_TRUE(trace.ends_with(R"("ev":"store","op":"flush"})"
                                    "\n"))
            << signal.name << ": expected the exit's flush last in the trace, got ..."
            << trace.substr(trace.size() > 300 ? trace.size() - 300 : 0);
    }

    // The autopilot plays while its input is recorded; the signal ends the session: the
    // recording must end with `quit` and replay, headless, into the session's trace.
    void expectRecordingFinished(const EndingSignal& signal) const {
        const std::filesystem::path record = folder_ / "session.txt";
        std::vector<std::string> options = {"--autoplay", "random",
                                            "--games",    "100000",
                                            "--seed",     "4",
                                            "--data-dir", (folder_ / "session").string(),
                                            "--record",   record.string(),
                                            "--trace",    (folder_ / "session.jsonl").string()};
        if (program_.display.front() == "--headless") {
            // Headless time runs only as far as --frames says.
            options.insert(options.end(), {"--frames", "100000000"});
        }
        BackgroundRun run(launch(options), folder_, "session");
        ASSERT_TRUE(run.started());
        // Once the autopilot's tap has started a climb, the session has input worth keeping.
        const std::string playing = R"("ev":"scene","name":"GameScene")";
        const bool started = run.waitUntil(
            [&] { return readFile(folder_ / "session.jsonl").find(playing) != std::string::npos; });
        const RunResult ended = run.signalAndWait(signal.number);
        ASSERT_TRUE(started) << "the autopilot never started a climb: " << ended.err;
        EXPECT_EQ(ended.status, 0) << signal.name << ": " << ended.err;
        const std::string recorded = readFile(record);
        ASSERT_NE(recorded.find("\ndown "), std::string::npos) << "no touch recorded";
        ASSERT_TRUE(recorded.ends_with("\nquit\n"))
            << signal.name << ": the recording ends ..."
            << recorded.substr(recorded.size() > 80 ? recorded.size() - 80 : 0);

        GameProgram headless = program_;
        headless.command.wrapper.clear();
        headless.display = {"--headless"};
        BackgroundRun replay(
            ShutdownScenario(headless, folder_)
                .launch({"--data-dir", (folder_ / "replay").string(), "--trace",
                         (folder_ / "replay.jsonl").string(), "--script", record.string()}),
            folder_, "replay");
        const RunResult replayed = replay.waitForEnd();
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        const std::string expected = readFile(folder_ / "session.jsonl");
        EXPECT_TRUE(readFile(folder_ / "replay.jsonl") == expected)
            << signal.name << ": the replay's trace differs from the session's";
    }

  private:
    BackgroundRun::Command launch(const std::vector<std::string>& options) const {
        BackgroundRun::Command command = program_.command;
        std::vector<std::string>& words = command.program;
        words.insert(words.end(), program_.display.begin(), program_.display.end());
        words.insert(words.end(), {"--resources", program_.resources});
        words.insert(words.end(), options.begin(), options.end());
        return command;
    }

    GameProgram program_;
    std::filesystem::path folder_;
};

// Every signal, headless and in a window.
struct ShutdownCase {
    EndingSignal signal;
    bool window;
};

inline void PrintTo(const ShutdownCase& c, std::ostream* out) {
    *out << c.signal.name << (c.window ? " in a window" : " headless");
}

inline std::vector<ShutdownCase> shutdownCases() {
    std::vector<ShutdownCase> all;
    for (const bool window : {false, true}) {
        for (const EndingSignal& signal : endingSignals) {
            all.push_back({signal, window});
        }
    }
    return all;
}

inline std::string shutdownCaseName(const ::testing::TestParamInfo<ShutdownCase>& param) {
    return std::string(param.param.window ? "Window" : "Headless") + param.param.signal.name;
}

// A temporary folder per case; program() says how the game starts headless.
class ShutdownTest : public ::testing::TestWithParam<ShutdownCase> {
  protected:
    void SetUp() override {
        if (GetParam().window && !haveVirtualDisplay()) {
            GTEST_SKIP() << "xvfb-run is not installed";
        }
        folder = makeTemporaryFolder("cloudstepper-end");
        ASSERT_FALSE(folder.empty()) << "cannot make a temporary folder";
    }
    void TearDown() override { removeFolder(folder); }

    [[nodiscard]] virtual GameProgram program() const = 0;

    ShutdownScenario scenario() const {
        return {GetParam().window ? inWindow(program()) : program(), folder};
    }

    std::filesystem::path folder;
};

} // namespace desktop_tests
