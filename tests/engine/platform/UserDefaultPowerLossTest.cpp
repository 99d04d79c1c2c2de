// Power cuts during the store's flushes: every state of the disk that a cut can leave (built from
// the file operations the flushes made) must open as the state before or after one flush, with
// no warning, and never older than a flush that returned done.
#include "engine/platform/UserDefault.h"
#include "tests/engine/platform/FileOperations.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace engine;
using testing_platform::crashStates;
using testing_platform::LogCapture;
using testing_platform::OperationRecorder;
using testing_platform::putOnDisk;
using testing_platform::TemporaryFolder;

namespace {

// Enough values that the store spans several 4 KiB pages, so cuts can land inside it.
constexpr int keyCount = 300;
constexpr int generations = 3;

std::string keyName(int i) {
    return "cloudstepper_value_" + std::to_string(i);
}

void setGeneration(UserDefault& store, int generation) {
    for (int i = 0; i < keyCount; ++i) {
        store.setIntegerForKey(keyName(i), generation * 1000 + i);
    }
    store.setBoolForKey("odd", generation % 2 == 1);
    store.setIntegerForKey("generation", generation);
}

// The generation the store holds; a value from another generation fails the test.
int generationHeld(UserDefault& store) {
    const int generation = store.getIntegerForKey("generation", 0);
    for (int i = 0; i < keyCount; ++i) {
        const int expected = generation == 0 ? -1 : generation * 1000 + i;
        EXPECT_EQ(store.getIntegerForKey(keyName(i), -1), expected)
            << keyName(i) << " is not from generation " << generation;
    }
    EXPECT_EQ(store.getBoolForKey("odd", false), generation % 2 == 1);
    return generation;
}

} // namespace

TEST(UserDefaultPowerLossTest, EveryCutOfAFlushOpensAsBeforeOrAfterIt) {
    TemporaryFolder folder;
    UserDefault::instance().useFolder(folder.path);
    UserDefault& store = UserDefault::instance();
    ASSERT_EQ(store.getIntegerForKey("generation", 0), 0);

    // The number of operations made when each flush returned done.
    std::vector<std::size_t> doneAt;
    std::vector<testing_platform::RecordedOperation> operations;
    {
        OperationRecorder recorder;
        for (int generation = 1; generation <= generations; ++generation) {
            setGeneration(store, generation);
            ASSERT_TRUE(store.flush());
            doneAt.push_back(recorder.count());
        }
        operations = recorder.recorded();
    }

    std::set<int> generationsSeen;
    for (const auto& state : crashStates({}, operations)) {
        putOnDisk(folder.path, state.files);
        UserDefault::instance().useFolder(folder.path);
        LogCapture log;
        const int flushesDone =
            static_cast<int>(std::count_if(doneAt.begin(), doneAt.end(), [&](std::size_t at) {
                return at <= state.operationsDone;
            }));
        SCOPED_TRACE("a cut after operation " + std::to_string(state.operationsDone) + " of " +
                     std::to_string(operations.size()) + ", " + std::to_string(flushesDone) +
                     " flushes done");
        const int held = generationHeld(store);
        ASSERT_TRUE(log.lines.empty()) << log.joined();
        ASSERT_GE(held, flushesDone) << "a flush that returned done was lost";
        ASSERT_LE(held, flushesDone + 1);
        if (::testing::Test::HasFailure()) {
            return;
        }
        generationsSeen.insert(held);
    }
    // Cuts landed before, between and after the flushes, or the states above checked little.
    EXPECT_EQ(generationsSeen, (std::set<int>{0, 1, 2, 3}));
}
