/*
 * Checks that the store kept by UserDefault survives damaged files, failing file operations and
 * odd things found at its path. The usual course is to flush two generations, so that the store
 * file holds a=2 and its backup a=1, then spoil the store file, call useFolder to drop what is in
 * memory, and read a value, which triggers the load. The value that comes back tells which file
 * was used. Faults are injected through the DurableFile hook, which is process-wide and has to be
 * cleared after each test.
 */
#include "engine/platform/DurableFile.h"
#include "engine/platform/UserDefault.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;
using testing_platform::LogCapture;
using testing_platform::readBytes;
using testing_platform::TemporaryFolder;
using testing_platform::writeBytes;
using Kind = FileOperation::Kind;

namespace {

std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A whole store as StoreFile::serialize writes it. The damaged versions below are derived from it,
// so they follow the format if it changes.
std::string goodFile() {
    return text(StoreFile::serialize({{"a", 1}, {"b", true}, {"cloudstepper_playCount", 12}}));
}

// A whole file with one value changed after the checksum was taken.
std::string badChecksumFile() {
    std::string file = goodFile();
    // Both strings are 12 characters long and 13 is as valid an integer as 12, so only the
    // checksum can give the change away.
    file.replace(file.find("playCount 12"), 12, "playCount 13");
    return file;
}

struct Damage {
    const char* name;
    std::string bytes;
    const char* reason; // what the warning must say was wrong
};

// Each entry is aimed at one check of the loader, and its reason is a fragment that the warning
// must contain.
std::vector<Damage> damages() {
    const std::string good = goodFile();
    // Losing just the final newline already counts as cut off. The garbage needs its length of 17
    // because it contains a zero byte, and its literal is split so that the E of ELF is not read
    // as another hex digit of \x7f. The value 2147483648 is one more than a 32-bit signed integer
    // holds, and the wrong count announces one entry where there are none.
    return {
        {"cut in the middle", good.substr(0, good.size() / 2), "cut off"},
        {"cut before the newline of its end line", good.substr(0, good.size() - 1), "cut off"},
        {"garbage",
         std::string("\x7f"
                     "ELF\x00\x01\xff\xfe garbage\n",
                     17),
         "header"},
        {"empty", "", "empty"},
        {"a bad checksum", badChecksumFile(), "checksum"},
        {"a wrong count", "cloudstepper-store 1\nend 1 00000000\n", "count"},
        {"a value out of range", "cloudstepper-store 1\ni a 2147483648\nend 1 00000000\n",
         "integer"},
        {"a repeated key", "cloudstepper-store 1\nb a 1\nb a 0\nend 2 00000000\n", "repeated"},
        {"data after the end", good + "i z 1\n", "after the end"},
    };
}

class UserDefaultDamageTest : public ::testing::Test {
  protected:
    void SetUp() override { UserDefault::instance().useFolder(folder.path); }
    // This runs even when an ASSERT ends a test early, so an injected fault cannot reach the next
    // test.
    void TearDown() override { DurableFile::setOperationHookForTests({}); }

    std::string storePath() const { return folder.path + UserDefault::fileName; }

    // Loads the store over a damaged file: it must be moved aside with a warning that names it
    // and the reason, and the backup's value must come back; then a flush writes a good file
    // again. Returns where the damaged file was kept.
    std::string expectSetAsideForTheBackup(const std::string& reason) {
        namespace fs = std::filesystem;
        UserDefault::instance().useFolder(folder.path);
        // The number is 1 because the callers start from a folder without earlier damaged copies.
        std::string aside = storePath() + ".damaged-1";
        {
            // The capture starts after useFolder and still has to see the warning, because the
            // file is loaded by the first read below and not by useFolder.
            LogCapture log;
            EXPECT_EQ(store.getIntegerForKey("a", -1), 1) << "expected the backup's value";
            // symlink_status looks at the name itself. Following it would test the target when the
            // store is a symbolic link.
            EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(storePath())));
            EXPECT_NE(log.find({"engine: ", storePath(), reason, aside}), "")
                << "expected a warning naming the file and '" << reason << "', got:\n"
                << log.joined();
        }
        // Neither generation held 3, so reading it back after a reload proves that this flush
        // wrote a file that loads.
        store.setIntegerForKey("a", 3);
        EXPECT_TRUE(store.flush());
        UserDefault::instance().useFolder(folder.path);
        EXPECT_EQ(store.getIntegerForKey("a", -1), 3);
        return aside;
    }

    // An empty folder and a store not loaded yet, for the next case of a table.
    void startOver() {
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        // Besides choosing the folder, this makes the store forget the values of the previous
        // case.
        UserDefault::instance().useFolder(folder.path);
    }

    // Fails every operation of this kind that writes the store (a rename: the one onto it).
    void failStoreStep(Kind kind, int error) const {
        // The hook outlives this call, so it keeps copies of the kind, the error and the path.
        // Returning an error makes the operation fail with it, and 0 lets it go ahead.
        DurableFile::setOperationHookForTests(
            [kind, error, path = storePath()](const FileOperation& operation) {
                // Only renames are told apart by their target. For other kinds every operation
                // fails, whichever file it is for.
                const bool onStore = operation.kind != Kind::Rename || operation.target == path;
                return operation.kind == kind && onStore ? error : 0;
            });
    }

    // The names in the folder that are temporary files of the store or its backup.
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
            const std::string name = entry.path().string();
            // The temporary names carry a changing suffix, so DurableFile is asked to recognise
            // them instead of comparing with fixed names.
            if (DurableFile::isTemporaryNameOf(name, storePath()) ||
                DurableFile::isTemporaryNameOf(name, storePath() + ".bak")) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Leaves a good backup holding a=1 and the store file holding a=2.
    void writeTwoGenerations() {
        // The second flush is what creates the backup: it keeps the a=1 file as .bak before a=2
        // takes its place.
        store.setIntegerForKey("a", 1);
        ASSERT_TRUE(store.flush());
        store.setIntegerForKey("a", 2);
        ASSERT_TRUE(store.flush());
    }

    // As a member, the folder exists before SetUp uses its path and is removed only after
    // TearDown.
    TemporaryFolder folder;
    // This refers to the one shared instance, so each useFolder call in a test also redirects
    // store.
    UserDefault& store = UserDefault::instance();
};

} // namespace

TEST_F(UserDefaultDamageTest, DamagedFilesAreKeptAsideAndTheBackupIsUsed) {
    for (const auto& damage : damages()) {
        SCOPED_TRACE(damage.name);
        startOver();
        writeTwoGenerations();
        // The damage goes in after both flushes, since another flush would replace it or turn it
        // into the backup.
        writeBytes(storePath(), damage.bytes);
        const std::string aside = expectSetAsideForTheBackup(damage.reason);
        EXPECT_EQ(readBytes(aside), damage.bytes) << "the damaged file must be kept as it was";
    }
}

TEST_F(UserDefaultDamageTest, WithNoGoodBackupTheStoreStartsEmpty) {
    // SetUp has already chosen the folder, but nothing is loaded before the first read, so the
    // files written here are the ones it finds.
    writeBytes(storePath(), goodFile().substr(0, 30));
    writeBytes(storePath() + ".bak", "not a store\n");
    writeBytes(storePath() + ".damaged-1", "an earlier damaged copy");

    LogCapture log;
    EXPECT_EQ(store.getIntegerForKey("a", -1), -1);
    EXPECT_FALSE(store.getBoolForKey("b"));
    // Earlier damaged copies are never overwritten: the next number is used.
    EXPECT_EQ(readBytes(storePath() + ".damaged-1"), "an earlier damaged copy");
    // The store's copy gets number 2 because 1 is taken, while the backup's copies are numbered
    // separately and start at 1.
    EXPECT_EQ(readBytes(storePath() + ".damaged-2"), goodFile().substr(0, 30));
    EXPECT_EQ(readBytes(storePath() + ".bak.damaged-1"), "not a store\n");
    EXPECT_NE(log.find({storePath() + ".bak", "header"}), "") << log.joined();
    EXPECT_NE(log.find({"starting empty"}), "") << log.joined();
}

TEST_F(UserDefaultDamageTest, AnUnreadableFileIsKeptAsideToo) {
    // A folder where the file should be: it opens but cannot be read.
    std::filesystem::create_directories(storePath());
    LogCapture log;
    EXPECT_EQ(store.getIntegerForKey("a", 5), 5);
    EXPECT_TRUE(std::filesystem::is_directory(storePath() + ".damaged-1"));
    EXPECT_NE(log.find({storePath(), "cannot read", std::strerror(EISDIR)}), "") << log.joined();
    // Moving the folder aside freed the name, so a flush can put a regular file there.
    store.setIntegerForKey("a", 6);
    EXPECT_TRUE(store.flush());
}

TEST_F(UserDefaultDamageTest, AFailedFlushKeepsTheOldFileAndTheValuesInMemory) {
    struct Fault {
        Kind kind;
        int error;
    };
    // These are the steps up to and including the rename onto the store file. A failure at any of
    // them comes before the new file has taken over, so the old bytes must still be there.
    const Fault faults[] = {
        {Kind::Create, EROFS}, {Kind::Create, EACCES}, {Kind::Write, ENOSPC},
        {Kind::SyncFile, EIO}, {Kind::Rename, EACCES},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(std::strerror(fault.error));
        startOver();
        store.setIntegerForKey("a", 1);
        ASSERT_TRUE(store.flush());
        const std::string before = readBytes(storePath());

        // The fault is installed only after a good flush, so that there is an old file to compare
        // with.
        failStoreStep(fault.kind, fault.error);
        store.setIntegerForKey("a", 2);
        LogCapture log;
        EXPECT_FALSE(store.flush());
        EXPECT_NE(log.find({storePath(), std::strerror(fault.error)}), "") << log.joined();
        EXPECT_EQ(readBytes(storePath()), before) << "the old file must be left as it was";
        // A failed flush has to remove its own temporary file, or repeated failures would fill the
        // folder.
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        EXPECT_EQ(store.getIntegerForKey("a"), 2) << "the value must stay in memory";

        // Once the fault is gone the kept value reaches the disk with the next flush.
        DurableFile::setOperationHookForTests({});
        // Nothing is set again before this flush, so it writes a=2 only if the failed one left the
        // value marked as unwritten.
        ASSERT_TRUE(store.flush());
        UserDefault::instance().useFolder(folder.path);
        EXPECT_EQ(store.getIntegerForKey("a"), 2);
    }
}

TEST_F(UserDefaultDamageTest, AFailedFolderSyncIsReported) {
    // This step is not in the table of faults above because the new file may already be in place
    // when the folder is synced. Only the result and the warning are checked, not that the old
    // bytes remain.
    failStoreStep(Kind::SyncFolder, EIO);
    store.setIntegerForKey("a", 1);
    LogCapture log;
    EXPECT_FALSE(store.flush());
    EXPECT_NE(log.find({"sync the folder", std::strerror(EIO)}), "") << log.joined();
}

TEST_F(UserDefaultDamageTest, AStoreTooLargeToBeReadBackIsNotWritten) {
    store.setIntegerForKey("a", 1);
    ASSERT_TRUE(store.flush());
    const std::string before = readBytes(storePath());
    // The key alone is as long as the largest file allowed, so with its value the store is over
    // the limit whatever else it holds.
    store.setIntegerForKey(std::string(UserDefault::maxFileBytes, 'k'), 2);
    LogCapture log;
    EXPECT_FALSE(store.flush());
    EXPECT_NE(log.find({"flush of", storePath(), "more than a store holds"}), "") << log.joined();
    EXPECT_EQ(readBytes(storePath()), before);
}

TEST_F(UserDefaultDamageTest, FlushIntoAMissingFolderFailsUntilItExists) {
    const std::string missing = folder.path + "not-yet/";
    // Choosing a folder that does not exist is accepted without complaint; the error appears only
    // at the flush.
    UserDefault::instance().useFolder(missing);
    store.setBoolForKey("sound_state", true);
    LogCapture log;
    EXPECT_FALSE(store.flush());
    EXPECT_NE(log.find({missing + UserDefault::fileName, std::strerror(ENOENT)}), "")
        << log.joined();
    EXPECT_TRUE(store.getBoolForKey("sound_state"));

    std::filesystem::create_directories(missing);
    // The value was set before the failed flush and not since, so it must have stayed waiting to
    // be written.
    ASSERT_TRUE(store.flush());
    UserDefault::instance().useFolder(missing);
    EXPECT_TRUE(store.getBoolForKey("sound_state"));
}

TEST_F(UserDefaultDamageTest, FlushIntoAReadOnlyFolderFails) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders; the injected EROFS/EACCES cases "
                        "cover the same path";
    }
    store.setIntegerForKey("a", 1);
    ASSERT_TRUE(store.flush());
    const std::string before = readBytes(storePath());
    // Without write permission files can still be opened and read, but no name can be created or
    // renamed in the folder.
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    store.setIntegerForKey("a", 2);
    LogCapture log;
    EXPECT_FALSE(store.flush());
    // The permissions come back before the checks, so the folder is writable again however they
    // turn out.
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all);
    EXPECT_NE(log.find({storePath(), std::strerror(EACCES)}), "") << log.joined();
    EXPECT_EQ(readBytes(storePath()), before);
    EXPECT_EQ(store.getIntegerForKey("a"), 2);
}

TEST_F(UserDefaultDamageTest, AStoreThatIsNotARegularFileIsKeptAsideUnread) {
    struct Odd {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Odd odds[] = {
        // Reading a FIFO would wait for a writer that never comes.
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         "not a regular file"},
        // Reading /dev/zero never ends.
        {"a link to /dev/zero",
         [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         "symbolic link"},
        {"a file far larger than a store",
         [](const std::string& path) {
             // The size is set without writing the contents: 64 << 20 is 67,108,864 bytes, or 64
             // MiB.
             writeBytes(path, "");
             std::filesystem::resize_file(path, std::uintmax_t{64} << 20);
         },
         "too large"},
    };
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.name);
        startOver();
        writeTwoGenerations();
        // mkfifo and symlink fail if the name already exists, so the good store file has to go
        // first.
        std::filesystem::remove(storePath());
        odd.make(storePath());
        // The returned path is not read back here as it is for damaged files: reading the FIFO or
        // /dev/zero would hang the test itself.
        expectSetAsideForTheBackup(odd.reason);
    }
}

TEST_F(UserDefaultDamageTest, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
    TemporaryFolder elsewhere;
    const std::string victim = elsewhere.path + "victim";
    // The links sit at plain .tmp names beside the store and its backup, and lead to a file in
    // another folder. Opening either one for writing without care for links would change that
    // file.
    const std::string planted[] = {storePath() + ".tmp", storePath() + ".bak.tmp"};
    writeBytes(victim, "not the store's to write");
    for (const std::string& name : planted) {
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0) << name;
    }
    writeTwoGenerations();
    store.setIntegerForKey("a", 3);
    EXPECT_TRUE(store.flush());

    EXPECT_EQ(readBytes(victim), "not the store's to write");
    // A count of 2 would mean that a link had been followed while making a hard link, giving the
    // victim a second name.
    EXPECT_EQ(std::filesystem::hard_link_count(victim), 1u);
    UserDefault::instance().useFolder(folder.path);
    EXPECT_EQ(store.getIntegerForKey("a", -1), 3);
}

TEST_F(UserDefaultDamageTest, WithoutHardLinksTheBackupIsASyncedCopy) {
    // Only hard links fail, with EPERM, as on a file system that has none. The hook stays in place
    // for the whole test.
    DurableFile::setOperationHookForTests(
        [](const FileOperation& operation) { return operation.kind == Kind::Link ? EPERM : 0; });
    LogCapture log;
    writeTwoGenerations();
    EXPECT_TRUE(log.lines.empty()) << log.joined();
    // A count of 1 shows that the backup is a file of its own and not a second name for the same
    // data.
    EXPECT_EQ(std::filesystem::hard_link_count(storePath() + ".bak"), 1u);

    // writeBytes truncates the file in place, so a backup that shared its data would be damaged
    // along with it.
    writeBytes(storePath(), "damaged");
    UserDefault::instance().useFolder(folder.path);
    EXPECT_EQ(store.getIntegerForKey("a", -1), 1) << "expected the backup's value";
}

TEST_F(UserDefaultDamageTest, TemporaryFilesOfAKilledFlushAreRemovedAtLoad) {
    writeTwoGenerations();
    // Both names end in 16 hex digits, the form that is recognised as a temporary file of the
    // store or its backup.
    const std::string stale[] = {storePath() + ".tmp-0123456789abcdef",
                                 storePath() + ".bak.tmp-fedcba9876543210"};
    // Each of these misses that form in one way: a suffix that is not hex digits, another file's
    // name in front, and 17 digits instead of 16.
    const std::string others[] = {storePath() + ".tmp-mine", folder.path + "x.tmp-0123456789abcdef",
                                  storePath() + ".tmp-0123456789abcdef0"};
    for (const std::string& name : stale) {
        writeBytes(name, "left by a kill");
    }
    for (const std::string& name : others) {
        writeBytes(name, "not the store's");
    }
    UserDefault::instance().useFolder(folder.path);
    // This read triggers the load that does the cleaning, so it has to come before the checks on
    // the files.
    EXPECT_EQ(store.getIntegerForKey("a", -1), 2);
    for (const std::string& name : stale) {
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
    for (const std::string& name : others) {
        EXPECT_EQ(readBytes(name), "not the store's") << name;
    }
}
