#include "desktop/tests/ExecutableRun.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// What the executable's captures leave in the data folder when the file cannot be written
// whole, and when links are planted where the capture writes: a share from the title (the
// game's own capture) and the script's `capture`, headless.
namespace {

namespace fs = std::filesystem;

using desktop_tests::readFile;
using desktop_tests::RunResult;

// Grants the permission on the title, so the title captures "result.png" for its tweet, then
// captures "shot.png" from the script.
constexpr const char* shareScript = "frames 30\n"
                                    "host requestPermissionsResultExternalStorage true\n"
                                    "frames 10\n"
                                    "capture shot.png\n"
                                    "quit\n";

class CaptureFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = desktop_tests::makeTemporaryFolder("cloudstepper-capture");
        ASSERT_FALSE(folder.empty()) << "cannot make a temporary folder";
        data = folder / "data";
        fs::create_directories(data);
        std::ofstream(folder / "share.txt") << shareScript;
    }
    void TearDown() override { desktop_tests::removeFolder(folder); }

    // The share script headless on a small device; `limit` goes before the executable.
    RunResult runShare(const std::string& limit = "") const {
        const std::string game = std::string("exec '") + CLOUDSTEPPER_EXECUTABLE +
                                 "' --headless --seed 5 --device 360x640 --resources '" +
                                 CLOUDSTEPPER_RESOURCES + "' --data-dir '" + data.string() +
                                 "' --trace '" + (folder / "trace.jsonl").string() +
                                 "' --script '" + (folder / "share.txt").string() + "'";
        return desktop_tests::runCommand("sh -c \"" + limit + game + "\"", folder / "out.txt",
                                         folder / "err.txt");
    }

    std::vector<std::string> traceLines(const std::string& part) const {
        std::vector<std::string> found;
        std::istringstream lines(readFile(folder / "trace.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            if (line.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    std::vector<std::string> dataFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder;
    fs::path data;
};

TEST_F(CaptureFileTest, CapturesCutShortAreFalseLeaveNothingAndTheTweetIsTextOnly) {
    // Files of this process stop at 16 KiB (the pictures need more; the trace and the store
    // do not), and a write past it fails instead of ending the process.
    const RunResult result = runShare("trap '' XFSZ; ulimit -f 32; ");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> captures = traceLines(R"("ev":"capture")");
    ASSERT_EQ(captures.size(), 2u) << readFile(folder / "trace.jsonl");
    for (const std::string& capture : captures) {
        EXPECT_NE(capture.find(R"("ok":false)"), std::string::npos) << capture;
    }
    EXPECT_EQ(traceLines(R"("name":"launchTwitterWithImage")").size(), 0u);
    EXPECT_EQ(traceLines(R"("name":"launchTwitterWithMessage")").size(), 1u);
    for (const std::string& name : dataFiles()) {
        EXPECT_EQ(name.find(".png"), std::string::npos) << "left behind: " << name;
    }
}

TEST_F(CaptureFileTest, PlantedLinksAreNeitherFollowedNorRemoved) {
    const fs::path victim = folder / "victim.txt";
    std::ofstream(victim) << "not a picture";
    // The game's own capture name (a script's capture of a link that leads out of the data
    // folder is refused as a bad line before any capture runs).
    std::vector<fs::path> links{data / "result.png"};
    for (int serial = 1; serial <= 9; ++serial) {
        links.push_back(data / ("result.png.partial" + std::to_string(serial)));
        links.push_back(data / ("shot.png.partial" + std::to_string(serial)));
    }
    for (const fs::path& link : links) {
        fs::create_symlink(victim, link);
    }
    const RunResult result = runShare();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readFile(victim) == "not a picture") << "a capture wrote through a planted link";
    for (const char* name : {"result.png", "shot.png"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / name))) << name;
        EXPECT_EQ(readFile(data / name).substr(1, 3), "PNG") << name;
    }
    for (const std::string& capture : traceLines(R"("ev":"capture")")) {
        EXPECT_NE(capture.find(R"("ok":true)"), std::string::npos) << capture;
    }
    // The links at the side names are someone else's: left as they were.
    for (const fs::path& link : links) {
        if (link.filename() != "result.png") {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
        }
    }
}

} // namespace
