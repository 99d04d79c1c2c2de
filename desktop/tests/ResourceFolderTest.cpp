// The resource folder: the command line's wins, an installed one beside the executable comes
// before the build's, and a failure names every folder tried.
#include "desktop/ResourceFolder.h"

#include "desktop/tests/ExecutableRun.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using desktop::ResourceFolder;

TEST(ResourceFolderTest, CandidatesFollowTheExecutablesPrefix) {
    struct Case {
        const char* requested;
        const char* executable;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", "/usr/games/cloudstepper", {"/usr/share/cloudstepper", "/build/Resources"}},
        {"", "/opt/x/games/cloudstepper", {"/opt/x/share/cloudstepper", "/build/Resources"}},
        {"",
         "/tmp/root/usr/bin/cloudstepper",
         {"/tmp/root/usr/share/cloudstepper", "/build/Resources"}},
        // Without /proc the executable is unknown: only the build's folder is left.
        {"", "", {"/build/Resources"}},
        {"/mine", "/usr/games/cloudstepper", {"/mine"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourceFolder::candidates(c.requested, c.executable, "/build/Resources"),
                  c.expected)
            << c.requested << " " << c.executable;
    }
}

TEST(ResourceFolderTest, FindsTheFirstFolderAndNamesAllWhenNoneIs) {
    const fs::path root = desktop_tests::makeTemporaryFolder("resource-folder");
    ASSERT_FALSE(root.empty());
    const std::string installed = (root / "usr/share/cloudstepper").string();
    const std::string build = (root / "build/Resources").string();
    const std::string executable = (root / "usr/games/cloudstepper").string();
    const std::vector<std::string> folders = ResourceFolder::candidates("", executable, build);

    std::string error;
    EXPECT_EQ(ResourceFolder::find(folders, error), "");
    EXPECT_NE(error.find("tried '" + installed + "', then '" + build + "'"), std::string::npos)
        << error;
    EXPECT_NE(error.find("--resources DIR"), std::string::npos) << error;

    fs::create_directories(build);
    EXPECT_EQ(ResourceFolder::find(folders, error), build);
    fs::create_directories(installed);
    EXPECT_EQ(ResourceFolder::find(folders, error), installed);
    // A file of that name is not a resource folder.
    const std::string file = (root / "file").string();
    std::ofstream(file) << "not a folder";
    error.clear();
    EXPECT_EQ(ResourceFolder::find({file}, error), "");
    EXPECT_NE(error.find("tried '" + file + "')"), std::string::npos) << error;
    desktop_tests::removeFolder(root);
}

} // namespace
