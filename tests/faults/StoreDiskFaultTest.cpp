// The store's flush against a data folder that is read-only, gone, or on a full disk: the flush
// fails with a log line naming the store, the values stay in memory, the old file is untouched,
// and once the fault clears the next flush writes everything. Real mounts where this process
// may make them; the store's fault seam otherwise.
#include "engine/platform/DurableFile.h"
#include "engine/platform/UserDefault.h"
#include "tests/engine/platform/TemporaryFolder.h"
#include "tests/faults/PrivateMounts.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using engine::UserDefault;
using faults::PrivateMounts;
using testing_platform::LogCapture;
using testing_platform::readBytes;
using testing_platform::TemporaryFolder;

namespace fs = std::filesystem;

namespace {

enum class DiskFault { ReadOnly, Missing, Full };

// The two seam fields matter only without private mounts, and not for Missing, which deletes the
// folder either way.
struct Case {
    DiskFault fault;
    const char* name;
    const char* reason; // what the log line must say
    int seamError;
    engine::FileOperation::Kind seamStep;
};

// Fills the folder's file system until a write fails for lack of space.
void fillUp(const std::string& folder) {
    std::ofstream filler(folder + "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing each 4096-byte block makes a full disk show up as a failed stream, which ends the
    // loop. A 64 KB tmpfs holds at most 16 such blocks; the cap on i bounds the loop should the
    // space not run out.
    for (int i = 0; i < 100000 && filler.write(block.data(), block.size()); ++i) {
        filler.flush();
    }
}

} // namespace

// The score is 1 on disk and 2 in memory when the fault strikes, so the checks can tell which copy
// they are reading.
TEST(StoreDiskFaultTest, AFailedFlushKeepsValuesAndTheOldFile) {
    const Case cases[] = {
        {DiskFault::ReadOnly, "read-only", "Read-only file system", EROFS,
         engine::FileOperation::Kind::Create},
        {DiskFault::Missing, "missing", "No such file or directory", ENOENT,
         engine::FileOperation::Kind::Create},
        {DiskFault::Full, "full", "No space left on device", ENOSPC,
         engine::FileOperation::Kind::Write},
    };
    const bool mounts = PrivateMounts::available();
    if (!mounts) {
        std::printf("no private mounts (%s): using the store's fault seam\n",
                    PrivateMounts::reason().c_str());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder top;
        const std::string folder = top.path + "data/";
        fs::create_directories(folder);
        const bool tmpfs = mounts && c.fault == DiskFault::Full;
        // The tmpfs has to be in place before the first flush, so that the old file lives on the
        // disk that fills up; mounting it later would hide that file.
        if (tmpfs) {
            ASSERT_TRUE(PrivateMounts::mountTmpfs(folder, 64)) << PrivateMounts::reason();
        }

        // The store is a single shared instance, so each case points it at a fresh folder before
        // setting anything.
        UserDefault::instance().useFolder(folder);
        UserDefault& store = UserDefault::instance();
        store.setIntegerForKey("score", 1);
        ASSERT_TRUE(store.flush());
        const std::string path = store.filePath();
        // Taken after the good flush and before the new values are set, so these are the bytes a
        // failed flush must leave alone.
        const std::string before = readBytes(path);
        store.setIntegerForKey("score", 2);
        store.setBoolForKey("sound", true);

        // Without mounts the hook returns the case's errno value for the step that should fail and
        // 0 for the others. Missing needs neither hook nor mount, since deleting the folder is the
        // real fault.
        if (!mounts && c.fault != DiskFault::Missing) {
            engine::DurableFile::setOperationHookForTests(
                [&c](const engine::FileOperation& operation) {
                    return operation.kind == c.seamStep ? c.seamError : 0;
                });
        } else if (c.fault == DiskFault::ReadOnly) {
            // The folder is bound onto itself, so the file just flushed stays visible and can
            // still be compared with before.
            ASSERT_TRUE(PrivateMounts::makeReadOnly(folder)) << PrivateMounts::reason();
        } else if (c.fault == DiskFault::Full) {
            fillUp(folder);
        } else {
            fs::remove_all(folder);
        }

        {
            // The capture lives only in this block, around the one flush that is expected to fail.
            LogCapture log;
            EXPECT_FALSE(store.flush());
            EXPECT_NE(log.find({"flush of", path, c.reason}), "")
                << "expected a line naming " << path << " and '" << c.reason << "', got:\n"
                << log.joined();
        }
        EXPECT_EQ(store.getIntegerForKey("score"), 2) << "the value set before the flush is lost";
        EXPECT_TRUE(store.getBoolForKey("sound"));
        // The Missing case deleted the old file together with its folder, so there is nothing to
        // compare or list.
        if (c.fault != DiskFault::Missing) {
            EXPECT_EQ(readBytes(path), before) << "the old file changed";
            // Both the store file and its .bak copy are checked, as either may be written through
            // a temporary name.
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().string();
                EXPECT_FALSE(engine::DurableFile::isTemporaryNameOf(name, path) ||
                             engine::DurableFile::isTemporaryNameOf(name, path + ".bak"))
                    << "a temporary file was left behind: " << name;
            }
        }

        // The fault clears: the next flush writes what memory kept.
        engine::DurableFile::setOperationHookForTests({});
        if (mounts && c.fault == DiskFault::ReadOnly) {
            ASSERT_TRUE(PrivateMounts::makeWritable(folder)) << PrivateMounts::reason();
        } else if (c.fault == DiskFault::Full) {
            // Deleting the filler frees the tmpfs. When the hook stood in for the full disk there
            // is no filler, and remove just returns false.
            fs::remove(folder + "filler");
        } else if (c.fault == DiskFault::Missing) {
            fs::create_directories(folder);
        }
        EXPECT_TRUE(store.flush());
        // Choosing the folder again makes the store load from disk, so the two checks below see
        // what the flush wrote and not what memory held.
        UserDefault::instance().useFolder(folder);
        EXPECT_EQ(UserDefault::instance().getIntegerForKey("score"), 2);
        EXPECT_TRUE(UserDefault::instance().getBoolForKey("sound"));
        // A folder that is still a mount point can't be deleted, so both kinds of mount are undone
        // before top goes out of scope at the end of the round.
        if (mounts && c.fault == DiskFault::ReadOnly) {
            EXPECT_TRUE(PrivateMounts::unmount(folder)) << PrivateMounts::reason();
        }
        if (tmpfs) {
            EXPECT_TRUE(PrivateMounts::unmount(folder)) << PrivateMounts::reason();
        }
    }
}
