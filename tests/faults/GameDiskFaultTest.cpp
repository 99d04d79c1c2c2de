// The game played to its result screen with a data folder that is read-only, that vanishes
// after start-up, or that sits on a full disk: every flush fails with a log line naming the
// store and no flush line in the trace, the old store file stays as it was, and the game goes
// on to the result screen.
#include "tests/faults/GameRun.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool canUnshareMounts() {
    static const bool can = std::system("unshare -m true >/dev/null 2>&1") == 0;
    return can;
}

class GameDiskFaultTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cloudstepper-disk-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        work = pattern;
        // A first, healthy game leaves a store behind: the file the faults must not damage.
        const faults::GameRun first =
            faults::runGame(faults::builtResources(), (work / "data").string(),
                            faults::scriptToResult(), (work / "first").string());
        ASSERT_EQ(first.exitCode, 0) << first.log;
        ASSERT_TRUE(first.reached("ClearLayer")) << first.log;
        oldStore = readAll(work / "data" / "UserDefault.store");
        ASSERT_FALSE(oldStore.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(work / "data", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(work, ignored);
    }

    faults::GameRun play(const faults::GameLaunch& launch) const {
        return faults::runGame(faults::builtResources(), (work / "data").string(),
                               faults::scriptToResult(), (work / "faulty").string(), launch);
    }

    static void expectPlayedOnWith(const faults::GameRun& run, const std::string& reason) {
        EXPECT_EQ(run.exitCode, 0) << run.log;
        EXPECT_TRUE(run.reached("ClearLayer")) << run.log;
        EXPECT_NE(run.log.find("flush of "), std::string::npos) << "no failed flush was logged:\n"
                                                                << run.log;
        EXPECT_NE(run.log.find("UserDefault.store"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find(reason), std::string::npos) << "expected '" << reason << "' in:\n"
                                                           << run.log;
        EXPECT_EQ(run.sanitizerReport(), "");
        // Every flush failed (the log line above shows one was tried), and the trace shows only
        // flushes that reached the disk.
        EXPECT_EQ(run.trace.find("\"op\":\"flush\""), std::string::npos)
            << "a failed flush was traced as a flush:\n"
            << run.trace;
    }

    fs::path work;
    std::string oldStore;
};

TEST_F(GameDiskFaultTest, ReadOnlyDataFolder) {
    faults::GameLaunch launch;
    if (canUnshareMounts()) {
        // A read-only bind mount over the folder, in a mount namespace of the run's own.
        launch.prefix = "unshare -m sh -c 'mount --make-rprivate / && "
                        "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && "
                        "exec \"$@\"' '" +
                        (work / "data").string() + "'";
    } else if (::geteuid() != 0) {
        fs::permissions(work / "data", fs::perms::owner_read | fs::perms::owner_exec);
    } else {
        GTEST_SKIP() << "root ignores permissions and mount namespaces are refused here";
    }
    const faults::GameRun run = play(launch);
    expectPlayedOnWith(run, canUnshareMounts() ? "Read-only file system" : "Permission denied");
    EXPECT_EQ(readAll(work / "data" / "UserDefault.store"), oldStore) << "the old store changed";
}

TEST_F(GameDiskFaultTest, FullDisk) {
    if (!canUnshareMounts()) {
        GTEST_SKIP() << "mount namespaces are refused here, so no small disk can be made";
    }
    // A 64 KiB tmpfs over the folder holding the old store, filled up; after the game, the
    // old store is compared inside the namespace (the tmpfs goes with it).
    const std::string data = (work / "data").string();
    faults::GameLaunch launch;
    launch.prefix = "unshare -m sh -c 'cp \"$0/UserDefault.store\" \"$0.old\" && "
                    "mount --make-rprivate / && mount -t tmpfs -o size=64k faults \"$0\" && "
                    "cp \"$0.old\" \"$0/UserDefault.store\" && "
                    "{ dd if=/dev/zero of=\"$0/filler\" bs=4k 2>/dev/null; true; } && "
                    "\"$@\"; code=$?; cmp -s \"$0/UserDefault.store\" \"$0.old\" || "
                    "{ echo \"the old store changed\" >&2; exit 99; }; exit $code' '" +
                    data + "'";
    const faults::GameRun run = play(launch);
    expectPlayedOnWith(run, "No space left on device");
}

TEST_F(GameDiskFaultTest, DataFolderRemovedAfterStartUp) {
    // The runner makes the data folder before it reads its script from standard input; the
    // folder is removed then, and only after that does the script arrive.
    const std::string data = (work / "data").string();
    fs::remove_all(data);
    faults::GameLaunch launch;
    launch.scriptOnStdin = true;
    launch.prefix = "sh -c '{ i=0; while [ ! -d \"$0\" ] && [ $i -lt 1000 ]; do sleep 0.01; "
                    "i=$((i+1)); done; rm -rf \"$0\"; cat \"$FAULT_SCRIPT\"; } | \"$@\"' '" +
                    data + "'";
    const faults::GameRun run = play(launch);
    expectPlayedOnWith(run, "No such file or directory");
    EXPECT_FALSE(fs::exists(data)) << "something made the folder again";
}

} // namespace
