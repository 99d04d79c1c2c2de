// The game's own store writes, killed with SIGKILL at 200 random moments. The child reports
// every flush that returned through a pipe before it goes on, so after each kill the parent
// knows the last state that was durably written: the store must read as exactly that state or
// the one flush after it, never damaged, never older.
#include "Classes/Utils/PrivateUserDefault.h"
#include "engine/base/Log.h"
#include "engine/platform/DurableFile.h"
#include "engine/platform/UserDefault.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine::UserDefault;
using testing_platform::LogCapture;
using testing_platform::TemporaryFolder;

namespace {

// Flush n writes best score rank n % 3 + 1 with the value n, so the state after flush n is:
// rank r holds the largest m <= n with m % 3 == r - 1 (0 when there is none yet).
constexpr int ranks = 3;

long long expectedBest(std::int64_t flushes, int rank) {
    for (std::int64_t m = flushes; m >= 1 && m > flushes - ranks; --m) {
        if (m % ranks == rank - 1) {
            return m;
        }
    }
    return 0;
}

std::int64_t storedFlushCount() {
    long long count = 0;
    for (int rank = 1; rank <= ranks; ++rank) {
        count = std::max(count, PrivateUserDefault::getNormalBestScore(rank));
    }
    return count;
}

// Runs in the child: goes on from the stored state, one game write (which flushes) at a time.
[[noreturn]] void writeForever(const std::string& folder, int reportFd) {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    UserDefault::instance().useFolder(folder);
    std::int64_t n = storedFlushCount();
    while (true) {
        ++n;
        PrivateUserDefault::setNormalBestScore(static_cast<int>(n % ranks) + 1, n);
        // setNormalBestScore flushed; a failed flush is only logged, so check it landed.
        if (UserDefault::instance().getIntegerForKey(
                PrivateUserDefault::getKeyName("BestScore_Point_%d",
                                               static_cast<int>(n % ranks) + 1),
                0) != n) {
            ::_exit(3);
        }
        if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
            ::_exit(4);
        }
    }
}

// The last flush count the child reported before it died (-1 when it reported none).
std::int64_t lastReported(int readFd) {
    std::int64_t last = -1;
    std::int64_t value = 0;
    while (::read(readFd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
        last = value;
    }
    return last;
}

} // namespace

TEST(StoreKillTest, TwoHundredKillsNeverLoseAFlushOrDamageTheStore) {
    TemporaryFolder folder;
    std::mt19937 random(20260214);
    // Kills land anywhere from the child's start-up (before its first flush) to deep in a run.
    std::uniform_int_distribution<int> delayMicroseconds(0, 60000);
    std::int64_t durable = 0;
    int killsAfterAFlush = 0;

    for (int round = 0; round < 200; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << "fork failed";
        if (child == 0) {
            ::close(report[0]);
            writeForever(folder.path, report[1]);
        }
        ::close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "round " << round << ": the child stopped by itself with " << WEXITSTATUS(status);
        const std::int64_t reported = lastReported(report[0]);
        ::close(report[0]);
        if (reported >= 0) {
            durable = reported;
            killsAfterAFlush += 1;
        }

        UserDefault::instance().useFolder(folder.path);
        LogCapture log;
        const std::int64_t stored = storedFlushCount();
        ASSERT_TRUE(log.lines.empty()) << "round " << round << ":\n" << log.joined();
        ASSERT_TRUE(stored == durable || stored == durable + 1)
            << "round " << round << ": the child reported flush " << durable
            << " as done, the store holds flush " << stored;
        for (int rank = 1; rank <= ranks; ++rank) {
            ASSERT_EQ(PrivateUserDefault::getNormalBestScore(rank), expectedBest(stored, rank))
                << "round " << round << ": rank " << rank << " is not from flush " << stored;
        }
        durable = stored;
    }

    // Each load removed what the kill before it left half written, so nothing piles up.
    const std::string store = folder.path + UserDefault::fileName;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos)
            << entry.path();
        EXPECT_FALSE(engine::DurableFile::isTemporaryNameOf(entry.path().string(), store) ||
                     engine::DurableFile::isTemporaryNameOf(entry.path().string(), store + ".bak"))
            << entry.path();
    }
    // Most kills must come after real flushes, or the rounds above checked little.
    EXPECT_GE(killsAfterAFlush, 100);
    EXPECT_GE(durable, 200);
}
