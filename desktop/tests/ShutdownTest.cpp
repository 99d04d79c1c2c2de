#include "desktop/tests/ShutdownScenario.h"

#include <gtest/gtest.h>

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

} // namespace
