#include "desktop/tests/ShutdownScenario.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// The executable ended by a signal, headless and in a window: the same orderly shutdown as the
// end of a script or a closed window.
namespace {

class ExecutableShutdown : public desktop_tests::ShutdownTest {
  protected:
    desktop_tests::GameProgram program() const override {
        desktop_tests::GameProgram program;
        program.command.program = {CLOUDSTEPPER_EXECUTABLE};
        program.display = {"--headless"};
        program.resources = CLOUDSTEPPER_RESOURCES;
        return program;
    }
};

TEST_P(ExecutableShutdown, KeepsTheSoundSwitchesWrittenWithoutAFlush) {
    scenario().expectSoundSwitchesKept(GetParam().signal);
}

TEST_P(ExecutableShutdown, FinishesTheRecordingSoItReplays) {
    scenario().expectRecordingFinished(GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, ExecutableShutdown,
                         ::testing::ValuesIn(desktop_tests::shutdownCases()),
                         desktop_tests::shutdownCaseName);

// The script is read before any window opens: headless only.
class ExecutableStart : public ExecutableShutdown {};

// Before the script is read nothing is written yet: a signal while the script still streams in
// ends the process at once, as it always did, instead of waiting for the stream's end.
TEST_P(ExecutableStart, EndsAtOnceWhileTheScriptIsStillBeingRead) {
    const std::filesystem::path stream = folder / "script.fifo";
    ASSERT_EQ(::mkfifo(stream.c_str(), 0600), 0);
    // Held open for writing and never written: the reader waits for more.
    const int writer = ::open(stream.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // The script comes on standard input (a named script must be a regular file); the shell
    // execs, so the signal still reaches the game's own process.
    desktop_tests::BackgroundRun run(
        {{},
         {"/bin/sh", "-c", "exec \"$@\" <\"$0\"", stream.string(), CLOUDSTEPPER_EXECUTABLE,
          "--headless", "--resources", CLOUDSTEPPER_RESOURCES, "--data-dir",
          (folder / "data").string(), "--script", "-"},
         {}},
        folder, "reading");
    ASSERT_TRUE(run.started());
    // The data folder is made just before the script is read.
    ASSERT_TRUE(run.waitUntil([&] { return std::filesystem::exists(folder / "data"); }));
    const desktop_tests::RunResult ended = run.signalAndWait(GetParam().signal.number);
    ::close(writer);
    EXPECT_EQ(ended.signal, GetParam().signal.number) << ended.err;
}

std::vector<desktop_tests::ShutdownCase> headlessCases() {
    std::vector<desktop_tests::ShutdownCase> cases = desktop_tests::shutdownCases();
    std::erase_if(cases, [](const desktop_tests::ShutdownCase& c) { return c.window; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, ExecutableStart, ::testing::ValuesIn(headlessCases()),
                         desktop_tests::shutdownCaseName);

} // namespace
