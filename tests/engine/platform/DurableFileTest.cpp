/*
 * Checks that replacing a file leaves either the old bytes or the new ones, and that keeping a
 * copy works with and without hard links. Most tests hook the file operations underneath: the hook
 * is called before an operation, and returns 0 to let it run or an errno value to make it fail.
 * For power cuts, the operations of a successful replace are recorded and then replayed up to each
 * possible cut. Each case has its own folder, so a listing reveals any temporary file left behind.
 */
#include "engine/platform/DurableFile.h"

#include "tests/engine/platform/FileOperations.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using engine::DurableFile;
using engine::FileOperation;
using testing_platform::crashStates;
using testing_platform::DiskFiles;
using testing_platform::filesIn;
using testing_platform::OperationRecorder;
using testing_platform::readBytes;
using testing_platform::ScopedOperationHook;
using testing_platform::TemporaryFolder;
using testing_platform::writeBytes;
using Kind = FileOperation::Kind;

namespace fs = std::filesystem;

namespace {

// The span points into text and owns nothing. Passing a temporary string works because it lives
// until the end of the full expression, and so for the whole call that reads it.
std::span<const std::uint8_t> asBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bytes that differ from page to page, so a page from elsewhere shows.
std::string pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // With seed 'a', the first byte of page 0 is 'a', and that of page 1 is 'a' + 7 = 'h',
        // since 4096 wraps to 0 as a char.
        bytes[i] = static_cast<char>(seed + static_cast<char>(i / 4096) * 7 + static_cast<char>(i));
    }
    return bytes;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so the names are sorted before they are compared with
    // a list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DurableFileTest, ReplaceLeavesExactlyTheNewBytesAndNothingElse) {
    // Chosen around the 4096 byte page: nothing, one byte, one short of a page, exactly a page,
    // three pages with a tail of 17 bytes, and a full mebibyte.
    const std::size_t sizes[] = {0, 1, 4095, 4096, 3 * 4096 + 17, 1u << 20};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        TemporaryFolder folder;
        const std::string path = folder.path + "result.png";
        std::string error;
        for (const char seed : {'a', 'b'}) { // a new file, then one replaced
            const std::string bytes = pattern(size, seed);
            ASSERT_TRUE(DurableFile::replace(path, asBytes(bytes), error)) << error;
            EXPECT_EQ(readBytes(path), bytes);
            EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"result.png"});
        }
    }
}

TEST(DurableFileTest, ALinkPlantedAtATemporaryNameOrTheTargetIsNeverFollowed) {
    TemporaryFolder folder;
    TemporaryFolder elsewhere;
    const std::string victim = elsewhere.path + "victim";
    writeBytes(victim, "not ours to write");
    const std::string path = folder.path + "shot.png";
    // The target itself a link: it is replaced, not written through.
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    // And a link planted at the first temporary name chosen, as a racing process would.
    std::vector<std::string> planted;
    ScopedOperationHook race([&](const FileOperation& operation) {
        // Only the first create is raced. The hook returns 0, so that create goes ahead and meets
        // the link. As the replace still succeeds and the link is still there afterwards, the
        // bytes must have been written under another name.
        if (operation.kind == Kind::Create && planted.empty()) {
            planted.push_back(operation.path);
            EXPECT_EQ(::symlink(victim.c_str(), operation.path.c_str()), 0);
        }
        return 0;
    });
    std::string error;
    EXPECT_TRUE(DurableFile::replace(path, asBytes("new bytes"), error)) << error;
    ASSERT_EQ(planted.size(), 1u);
    EXPECT_EQ(readBytes(victim), "not ours to write");
    // symlink_status looks at the entry itself. Plain status would follow a leftover link to the
    // victim and report a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(readBytes(path), "new bytes");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted[0]))) << "the planted link was touched";
}

TEST(DurableFileTest, AFailedStepNamesTheFileLeavesTheOldBytesAndNoTemporaryFile) {
    struct Fault {
        Kind kind;
        int error;
        const char* what;
    };
    const Fault faults[] = {
        {Kind::Create, EACCES, "cannot create"}, {Kind::Write, ENOSPC, "cannot write"},
        {Kind::Write, EIO, "cannot write"},      {Kind::SyncFile, EIO, "cannot sync"},
        {Kind::Rename, EXDEV, "cannot rename"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string(fault.what) + " " + std::strerror(fault.error));
        TemporaryFolder folder;
        const std::string path = folder.path + "file";
        writeBytes(path, "old");
        std::string temporary;
        // The temporary name is chosen inside replace(), so it is picked up at the create, before
        // any fault is returned. That way it is known even when the create is the step that fails,
        // and the exact error text can be built from it.
        ScopedOperationHook failing([&](const FileOperation& operation) {
            if (operation.kind == Kind::Create) {
                temporary = operation.path;
            }
            return operation.kind == fault.kind ? fault.error : 0;
        });
        std::string error;
        // 10000 bytes reach into a third page, so the file being replaced is much shorter than the
        // new one.
        EXPECT_FALSE(DurableFile::replace(path, asBytes(pattern(10000, 'x')), error));
        EXPECT_EQ(error,
                  std::string(fault.what) + " " + temporary + ": " + std::strerror(fault.error));
        EXPECT_TRUE(DurableFile::isTemporaryNameOf(temporary, path)) << temporary;
        EXPECT_TRUE(readBytes(path) == "old") << "the old bytes were replaced";
        // After each fault the temporary file must be gone and the target must be the only entry.
        EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"file"});
    }
}

TEST(DurableFileTest, AFailedFolderSyncIsReportedWithTheFolder) {
    TemporaryFolder folder;
    // Only the folder sync fails, yet the whole replace reports false, and the message names the
    // folder and not a file.
    ScopedOperationHook failing([](const FileOperation& operation) {
        return operation.kind == Kind::SyncFolder ? EIO : 0;
    });
    std::string error;
    EXPECT_FALSE(DurableFile::replace(folder.path + "file", asBytes("x"), error));
    EXPECT_EQ(error, "cannot sync the folder " + folder.path + ": " + std::strerror(EIO));
}

TEST(DurableFileTest, APowerCutDuringAReplaceLeavesTheOldBytesOrTheNew) {
    // 8492 bytes, which lies between the two old files of 12293 and 3 bytes, so both growing and
    // shrinking are covered. The seeds differ, so a mixture of old and new pages equals neither.
    const std::string newBytes = pattern(2 * 4096 + 300, 'n');
    struct Case {
        const char* name;
        std::optional<std::string> oldBytes;
    };
    const Case cases[] = {{"a new file", std::nullopt},
                          {"a longer file replaced", pattern(3 * 4096 + 5, 'o')},
                          {"a shorter file replaced", std::string("old")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.path + "result.png";
        if (c.oldBytes) {
            writeBytes(path, *c.oldBytes);
        }
        // Taken before the replace starts, since every crash state is built from these files plus
        // the operations done up to the cut.
        const DiskFiles before = filesIn(folder.path);
        std::vector<testing_platform::RecordedOperation> operations;
        {
            OperationRecorder recorder;
            std::string error;
            ASSERT_TRUE(DurableFile::replace(path, asBytes(newBytes), error)) << error;
            // Copied out because the recorder ends with this block, before the states are worked
            // out.
            operations = recorder.recorded();
        }
        int cutsWithOld = 0;
        int cutsWithNew = 0;
        for (const auto& state : crashStates(before, operations)) {
            SCOPED_TRACE("a cut after operation " + std::to_string(state.operationsDone));
            // A missing file becomes an empty optional. For the new file case that equals
            // oldBytes, so finding nothing there counts as the old state.
            const auto found = state.files.find(path);
            const std::optional<std::string> held =
                found == state.files.end() ? std::nullopt : std::optional(found->second);
            // Once every operation is done the old bytes are no longer acceptable: a replace that
            // has returned true must survive the cut.
            if (state.operationsDone == operations.size()) {
                ASSERT_EQ(held, newBytes) << "the replacement returned done, and was lost";
            }
            ASSERT_TRUE(held == c.oldBytes || held == newBytes) << "a mixed or cut file";
            cutsWithOld += held == c.oldBytes;
            cutsWithNew += held == newBytes;
        }
        // Both counts must be above zero, which shows that the cuts fell on either side of the
        // switch. Otherwise the loop could pass without having tested one of the outcomes.
        EXPECT_GT(cutsWithOld, 0);
        EXPECT_GT(cutsWithNew, 0);
    }
}

TEST(DurableFileTest, KeepCopyGivesTheFileASecondNameOrACopy) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "with hard links" : "without");
        TemporaryFolder folder;
        const std::string path = folder.path + "store";
        const std::string copy = folder.path + "store.bak";
        writeBytes(path, "current");
        // The copy's name is already taken. A hard link cannot be made over an existing name, so
        // keepCopy() has to deal with the older file in both cases.
        writeBytes(copy, "older");
        // Refusing the link with EPERM acts like a file system without hard links and forces a
        // copy of the bytes.
        ScopedOperationHook links([hardLinks](const FileOperation& operation) {
            return operation.kind == Kind::Link && !hardLinks ? EPERM : 0;
        });
        std::string error;
        ASSERT_TRUE(DurableFile::keepCopy(path, copy, error)) << error;
        EXPECT_EQ(readBytes(copy), "current");
        // Two names for one file give a count of 2, while a separate copy leaves the original at
        // 1. This tells which way was taken, as the bytes read the same in both.
        EXPECT_EQ(fs::hard_link_count(path), hardLinks ? 2u : 1u);
        EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"store", "store.bak"}));
    }
}
