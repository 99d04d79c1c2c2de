/*
 * Drives the process-wide key-value store through set, get, flush and reload, checking both its
 * answers from memory and the file it leaves behind. The fixture points the shared store at its
 * own temporary folder before each test. Calling useFolder again stands in for a relaunch:
 * unflushed values are dropped and the file is read afresh. File contents are parsed apart from
 * the store's getters, so memory and disk can be compared while they differ.
 */
#include "engine/platform/UserDefault.h"

#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "tests/engine/platform/FileOperations.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using namespace engine;
using testing_platform::LogCapture;
using testing_platform::readBytes;
using testing_platform::ScopedOperationHook;
using testing_platform::TemporaryFolder;

namespace {

class UserDefaultTest : public ::testing::Test {
  protected:
    void SetUp() override { UserDefault::instance().useFolder(folder.path); }
    // Sinks opened by the tests hold references to the test's locals, so none may stay open into
    // the next test.
    void TearDown() override { Trace::close(); }

    // The values on disk right now, read the way a fresh launch would.
    StoreFile::Values valuesOnDisk() {
        const std::string bytes = readBytes(folder.path + UserDefault::fileName);
        std::string error;
        auto values = StoreFile::parse(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error);
        EXPECT_TRUE(values.has_value()) << error;
        // A file that does not parse has already failed the test above; the empty map only lets
        // the caller carry on without a throw.
        return values.value_or(StoreFile::Values{});
    }

    TemporaryFolder folder;
    // A reference to the shared instance, so a useFolder call made through instance() also changes
    // what store reads.
    UserDefault& store = UserDefault::instance();
};

} // namespace

TEST_F(UserDefaultTest, ValuesSurviveAReload) {
    struct Case {
        std::string key;
        StoreFile::Value value;
    };
    // Both booleans, the ends of the 32-bit range, and keys with spaces, a percent sign, a tab, a
    // newline and non-ASCII text, which the file must give back unchanged.
    const Case cases[] = {
        {"flag_true", true},
        {"flag_false", false},
        {"min", INT32_MIN},
        {"max", INT32_MAX},
        {"zero", 0},
        {"negative", -5},
        {"cloudstepper_BestScore_Point_1", 1234},
        {"with space and 100%\tand\nnewline", 7},
        {"名前", true},
    };
    for (const auto& item : cases) {
        if (const bool* flag = std::get_if<bool>(&item.value)) {
            store.setBoolForKey(item.key, *flag);
        } else {
            store.setIntegerForKey(item.key, std::get<std::int32_t>(item.value));
        }
    }
    ASSERT_TRUE(store.flush());

    // Without this reload the getters below would answer from memory and prove nothing about the
    // file.
    UserDefault::instance().useFolder(folder.path);
    for (const auto& item : cases) {
        if (const bool* flag = std::get_if<bool>(&item.value)) {
            // The fallback is the opposite of the expected flag, so a key lost in the file cannot
            // pass by luck.
            EXPECT_EQ(store.getBoolForKey(item.key, !*flag), *flag) << "key " << item.key;
        } else {
            const auto expected = std::get<std::int32_t>(item.value);
            // The fallback must differ from the expected value: 1234 is read with fallback 99, and
            // a case of 99 would be read with 98.
            const auto other = expected == 99 ? 98 : 99;
            EXPECT_EQ(store.getIntegerForKey(item.key, other), expected) << "key " << item.key;
        }
    }
    EXPECT_EQ(store.getIntegerForKey("never_written", 42), 42);
    EXPECT_FALSE(store.getBoolForKey("never_written"));
    EXPECT_EQ(store.filePath(), folder.path + UserDefault::fileName);
}

TEST_F(UserDefaultTest, UnflushedWritesStayInMemoryUntilTheNextFlush) {
    store.setIntegerForKey("cloudstepper_playCount", 1);
    ASSERT_TRUE(store.flush());
    store.setIntegerForKey("cloudstepper_playCount", 2);
    store.setBoolForKey("sound_state", true);

    EXPECT_EQ(store.getIntegerForKey("cloudstepper_playCount"), 2);
    EXPECT_TRUE(store.getBoolForKey("sound_state"));
    StoreFile::Values disk = valuesOnDisk();
    // Memory already answers 2 and true, yet the file still holds just the first flush: a play
    // count of 1 and no sound_state.
    EXPECT_EQ(disk, (StoreFile::Values{{"cloudstepper_playCount", 1}}));

    store.setIntegerForKey("cloudstepper_LastViewDateMoreApps", 1767225600);
    // One flush writes all pending changes, including the two made before the disk was last looked
    // at.
    ASSERT_TRUE(store.flush());
    disk = valuesOnDisk();
    EXPECT_EQ(disk, (StoreFile::Values{{"cloudstepper_LastViewDateMoreApps", 1767225600},
                                       {"cloudstepper_playCount", 2},
                                       {"sound_state", true}}));

    // A kill before a flush loses only what was never flushed.
    store.setBoolForKey("music_state", true);
    UserDefault::instance().useFolder(folder.path);
    EXPECT_FALSE(store.getBoolForKey("music_state"));
    EXPECT_TRUE(store.getBoolForKey("sound_state"));
}

TEST_F(UserDefaultTest, LoadsFromTheWritablePathOfTheMomentOfFirstUse) {
    TemporaryFolder dataFolder;
    FileUtils::instance().setWritablePath(dataFolder.path + "data");
    store.useFolder({});
    store.setBoolForKey("sound_state", true);
    ASSERT_TRUE(store.flush());
    // Cleared before filePath is read: the store must keep the path it settled on at its first
    // use, not look it up again.
    FileUtils::instance().setWritablePath("");
    EXPECT_EQ(store.filePath(), dataFolder.path + "data/" + UserDefault::fileName);
    EXPECT_TRUE(std::filesystem::is_regular_file(dataFolder.path + "data/UserDefault.store"));
}

TEST_F(UserDefaultTest, SetsAndFlushesAreTraced) {
    std::vector<std::string> lines;
    Trace::openSink([&lines](std::string_view line) { lines.emplace_back(line); });
    Trace::setFrame(12);
    store.setBoolForKey("sound_state", false);
    store.setIntegerForKey("cloudstepper_BestScore_Point_1", 57);
    store.setIntegerForKey("cloudstepper_BestScore_Point_1", 57); // every set, even unchanged
    ASSERT_TRUE(store.flush());
    Trace::setFrame(0);
    // The time field follows from the frame number set above: 12 / 60 = 0.2.
    const std::string prefix = R"({"frame":12,"t":0.2,"ev":"store",)";
    const std::vector<std::string> expected = {
        prefix + R"("op":"set","key":"sound_state","value":false})",
        prefix + R"("op":"set","key":"cloudstepper_BestScore_Point_1","value":57})",
        prefix + R"("op":"set","key":"cloudstepper_BestScore_Point_1","value":57})",
        prefix + R"("op":"flush"})",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(UserDefaultTest, AFlushIsTracedOnlyOnceItIsOnDisk) {
    // What the disk held at the moment each flush line was written.
    std::vector<StoreFile::Values> diskAtFlushLine;
    // The sink reads the file while the line is being traced, so a flush line sent ahead of the
    // write would record the old contents.
    Trace::openSink([&](std::string_view line) {
        if (line.find(R"("op":"flush")") != std::string_view::npos) {
            diskAtFlushLine.push_back(valuesOnDisk());
        }
    });
    store.setIntegerForKey("a", 1);
    ASSERT_TRUE(store.flush());
    ASSERT_EQ(diskAtFlushLine.size(), 1u);
    EXPECT_EQ(diskAtFlushLine[0], (StoreFile::Values{{"a", 1}}));

    // A flush that fails is not traced as a flush: the log says what failed.
    {
        // The hook's result is the error to inject: writes fail with ENOSPC, while 0 lets other
        // operations through.
        ScopedOperationHook full([](const FileOperation& operation) {
            return operation.kind == FileOperation::Kind::Write ? ENOSPC : 0;
        });
        store.setIntegerForKey("a", 2);
        LogCapture log;
        EXPECT_FALSE(store.flush());
        EXPECT_NE(log.find({"flush of", std::strerror(ENOSPC)}), "") << log.joined();
    }
    EXPECT_EQ(diskAtFlushLine.size(), 1u) << "a failed flush wrote a flush line";
}

TEST_F(UserDefaultTest, BooleansAndIntegersReadAcrossTypes) {
    store.setBoolForKey("flag", true);
    store.setIntegerForKey("count", 3);
    store.setIntegerForKey("none", 0);
    // True reads as 1, a nonzero integer as true and 0 as false. The fallbacks differ from these
    // results, or are false for count, so a missing key would show.
    EXPECT_EQ(store.getIntegerForKey("flag", -1), 1);
    EXPECT_TRUE(store.getBoolForKey("count"));
    EXPECT_FALSE(store.getBoolForKey("none", true));

    LogCapture log;
    store.setBoolForKey("", true);
    EXPECT_NE(log.find({"empty key"}), "") << log.joined();
    EXPECT_TRUE(store.getBoolForKey("", true));
}
