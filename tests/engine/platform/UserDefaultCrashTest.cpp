#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace engine;
using testing_platform::LogCapture;
using testing_platform::TemporaryFolder;

namespace {

constexpr int keyCount = 20;

std::string keyName(int i) {
    return "key_" + std::to_string(i);
}

// Runs in the child: counts up from what is stored, writing every key and flushing each time.
[[noreturn]] void countForever(const std::string& folder) {
    Log::setSink([](LogLevel, std::string_view, std::string_view) {});
    UserDefault::instance().useFolder(folder);
    UserDefault& store = UserDefault::instance();
    std::int32_t k = store.getIntegerForKey("counter", 0);
    while (true) {
        ++k;
        for (int i = 0; i < keyCount; ++i) {
            store.setIntegerForKey(keyName(i), k * 100 + i);
        }
        store.setBoolForKey("odd", k % 2 == 1);
        store.setIntegerForKey("counter", k);
        if (!store.flush()) {
            ::_exit(2);
        }
    }
}

} // namespace

TEST(UserDefaultCrashTest, AKillAtAnyMomentLeavesAWholeState) {
    TemporaryFolder folder;
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> delayMicroseconds(1000, 12000);
    std::int32_t lastSeen = 0;
    int killsMidRun = 0;

    // A loaded machine gets fewer flushes a round: go on past 50 rounds until the children
    // have really counted, so the rounds check something (bounded, so a stuck store fails).
    for (int round = 0; round < 50 || (lastSeen <= 10 && round < 1000); ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << "fork failed";
        if (child == 0) {
            countForever(folder.path);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself (a flush failed?)";
        killsMidRun += 1;

        UserDefault::instance().useFolder(folder.path);
        LogCapture log;
        UserDefault& store = UserDefault::instance();
        const std::int32_t k = store.getIntegerForKey("counter", 0);
        ASSERT_TRUE(log.lines.empty()) << "round " << round << ":\n" << log.joined();
        ASSERT_GE(k, lastSeen) << "round " << round << ": the store went back in time";
        for (int i = 0; i < keyCount; ++i) {
            const std::int32_t expected = k == 0 ? -1 : k * 100 + i;
            ASSERT_EQ(store.getIntegerForKey(keyName(i), -1), expected)
                << "round " << round << ": key " << i << " does not belong to counter " << k;
        }
        ASSERT_EQ(store.getBoolForKey("odd", false), k % 2 == 1) << "round " << round;
        lastSeen = k;
    }

    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos)
            << entry.path();
    }
    // The children really flushed (a loaded machine gets fewer flushes a round, not none):
    // otherwise the rounds above checked nothing.
    EXPECT_GT(lastSeen, 10) << "after " << killsMidRun << " kills";
}
