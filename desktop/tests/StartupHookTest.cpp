/*
 * Runs the built executable headless for two frames at each of two log levels and searches its
 * error output for the start-up line, expecting it once at debug and not at all at info.
 */
#include "desktop/tests/ExecutableRun.h"

#include <gtest/gtest.h>
#include <string>

// The executable starts the game through the platform's native start-up hook, which says so
// once under "main" at debug level.
namespace {

TEST(StartupHookTest, ExecutableStartsThroughTheHookOnce) {
    const std::filesystem::path folder = desktop_tests::makeTemporaryFolder("cloudstepper-hook");
    ASSERT_FALSE(folder.empty());
    // The closing newline is part of the search, so the message must end right there.
    const std::string line = "D/main: native start-up: creating the application\n";
    for (const char* level : {"debug", "info"}) {
        const desktop_tests::RunResult result = desktop_tests::runCommand(
            std::string("'") + CLOUDSTEPPER_EXECUTABLE + "' --headless --frames 2 --log-level " +
                level + " --resources '" + CLOUDSTEPPER_RESOURCES + "' --data-dir '" +
                (folder / "data").string() + "'",
            folder / "out.txt", folder / "err.txt");
        EXPECT_EQ(result.status, 0) << result.err;
        const std::size_t first = result.err.find(line);
        // The first check has to stop the test: with nothing found, first + 1 would wrap round to
        // 0 and the second search would start from the beginning again.
        if (std::string(level) == "debug") {
            ASSERT_NE(first, std::string::npos) << result.err;
            EXPECT_EQ(result.err.find(line, first + 1), std::string::npos) << "written twice";
        } else {
            EXPECT_EQ(first, std::string::npos) << "a debug line at level info";
        }
    }
    desktop_tests::removeFolder(folder);
}

} // namespace
