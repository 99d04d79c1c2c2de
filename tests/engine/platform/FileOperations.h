#pragma once

// Watching the file layer's operations in tests: a hook that fails or records them, and what a
// power cut can leave of a file write. crashStates builds, from the recorded operations, every
// state of the disk that a cut after any number of them could leave, for a test to open and
// check.
//
// The disk is modelled as a page cache over a durable store:
// - file data reaches the disk only through a sync of that file; until then a cut may drop all
//   of the unsynced data, keep all of it, or keep it up to any 4 KiB page boundary (what lies
//   beyond being the old bytes, or zeros where the file grew);
// - creating, renaming, linking and removing names reach the disk only through a sync of their
//   folder; until then a cut may lose any of them (the rest happening in their order).

#include "engine/platform/DurableFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testing_platform {

// Installs a hook for the file layer while it lives.
class ScopedOperationHook {
  public:
    explicit ScopedOperationHook(engine::DurableFile::OperationHook hook) {
        engine::DurableFile::setOperationHookForTests(std::move(hook));
    }
    ~ScopedOperationHook() { engine::DurableFile::setOperationHookForTests({}); }
    ScopedOperationHook(const ScopedOperationHook&) = delete;
    ScopedOperationHook& operator=(const ScopedOperationHook&) = delete;
};

// A FileOperation with its bytes kept.
struct RecordedOperation {
    engine::FileOperation::Kind kind;
    std::string path;
    std::string target;
    std::uint64_t offset = 0;
    std::string data;
};

// Records every operation of the file layer while it lives (from any thread). The operations
// are recorded as they are asked for, so the recording is of a run where they all succeed.
class OperationRecorder {
  public:
    OperationRecorder()
        : hook([this](const engine::FileOperation& operation) {
              std::lock_guard lock(mutex);
              operations.push_back({operation.kind, operation.path, operation.target,
                                    operation.offset,
                                    std::string(operation.data.begin(), operation.data.end())});
              return 0;
          }) {}

    std::vector<RecordedOperation> recorded() const {
        std::lock_guard lock(mutex);
        return operations;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex);
        return operations.size();
    }

  private:
    mutable std::mutex mutex;
    std::vector<RecordedOperation> operations;
    ScopedOperationHook hook;
};

// Files by full path, with their bytes.
using DiskFiles = std::map<std::string, std::string>;

// The regular files in a folder now (full paths; the folder ends with '/').
inline DiskFiles filesIn(const std::string& folder) {
    DiskFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = {std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
        }
    }
    return files;
}

// Empties folder and writes files into it.
inline void putOnDisk(const std::string& folder, const DiskFiles& files) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
    for (const auto& [path, bytes] : files) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

struct CrashState {
    // The cut came after this many of the operations.
    std::size_t operationsDone;
    DiskFiles files;
};

namespace crash_detail {

constexpr std::size_t pageBytes = 4096;

struct Inode {
    std::string durable;
    std::string cached;
};

struct NameChange {
    engine::FileOperation::Kind kind;
    std::string path;
    std::string target;
    int inode;
};

inline std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// Names -> inodes, changed by a create, rename, link or unlink (one that cannot apply to these
// names, because a change it depends on was lost, is skipped).
inline void applyNameChange(std::map<std::string, int>& names, const NameChange& change) {
    using Kind = engine::FileOperation::Kind;
    switch (change.kind) {
    case Kind::Create:
        names[change.path] = change.inode;
        break;
    case Kind::Rename:
    case Kind::Link: {
        const auto found = names.find(change.path);
        if (found == names.end()) {
            return;
        }
        const int inode = found->second;
        if (change.kind == Kind::Rename) {
            names.erase(found);
        }
        names[change.target] = inode;
        break;
    }
    case Kind::Unlink:
        names.erase(change.path);
        break;
    default:
        break;
    }
}

// What a cut can leave of one file's data.
inline std::vector<std::string> survivingData(const Inode& inode) {
    if (inode.cached == inode.durable) {
        return {inode.durable};
    }
    std::vector<std::string> kept = {inode.durable, inode.cached};
    for (std::size_t cut = 0; cut < inode.cached.size(); cut += pageBytes) {
        std::string oldRest = inode.durable.size() > cut ? inode.durable.substr(cut) : "";
        kept.push_back(inode.cached.substr(0, cut) + oldRest);
        std::string zeros = inode.cached.substr(0, cut);
        zeros.resize(std::max(inode.cached.size(), inode.durable.size()), '\0');
        std::copy(oldRest.begin(), oldRest.end(), zeros.begin() + static_cast<long>(cut));
        kept.push_back(zeros);
    }
    return kept;
}

} // namespace crash_detail

// Every distinct state the disk can be in after a cut that follows 0, 1, ... all of the
// operations, starting from before (files whose data and names were already durable).
// Operations on names outside before and the operations' own files are not expected.
inline std::vector<CrashState> crashStates(const DiskFiles& before,
                                           const std::vector<RecordedOperation>& operations) {
    using Kind = engine::FileOperation::Kind;
    using namespace crash_detail;
    std::vector<Inode> inodes;
    std::map<std::string, int> durableNames;
    std::map<std::string, int> cachedNames;
    for (const auto& [path, bytes] : before) {
        durableNames[path] = static_cast<int>(inodes.size());
        inodes.push_back({bytes, bytes});
    }
    cachedNames = durableNames;
    std::vector<NameChange> pending; // name changes no folder sync has made durable yet

    std::vector<CrashState> states;
    std::set<DiskFiles> seen;
    const auto addCutsAfter = [&](std::size_t done) {
        // Every subset of the pending name changes, in their order.
        const std::size_t subsets = std::size_t{1} << pending.size();
        for (std::size_t mask = 0; mask < subsets; ++mask) {
            std::map<std::string, int> names = durableNames;
            for (std::size_t i = 0; i < pending.size(); ++i) {
                if (mask & (std::size_t{1} << i)) {
                    applyNameChange(names, pending[i]);
                }
            }
            // Every combination of what each named file's data keeps.
            std::vector<DiskFiles> partial = {DiskFiles{}};
            for (const auto& [path, inode] : names) {
                std::vector<DiskFiles> grown;
                for (const std::string& data : survivingData(inodes[inode])) {
                    for (DiskFiles files : partial) {
                        files[path] = data;
                        grown.push_back(std::move(files));
                    }
                }
                partial = std::move(grown);
            }
            for (DiskFiles& files : partial) {
                if (seen.insert(files).second) {
                    states.push_back({done, std::move(files)});
                }
            }
        }
    };

    addCutsAfter(0);
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const RecordedOperation& operation = operations[i];
        const auto inodeOf = [&](const std::string& path) {
            const auto found = cachedNames.find(path);
            return found == cachedNames.end() ? -1 : found->second;
        };
        switch (operation.kind) {
        case Kind::Create: {
            const int inode = static_cast<int>(inodes.size());
            inodes.push_back({});
            pending.push_back({operation.kind, operation.path, {}, inode});
            applyNameChange(cachedNames, pending.back());
            break;
        }
        case Kind::Write: {
            const int inode = inodeOf(operation.path);
            if (inode >= 0) {
                std::string& data = inodes[inode].cached;
                const std::size_t end = operation.offset + operation.data.size();
                data.resize(std::max(data.size(), end), '\0');
                std::copy(operation.data.begin(), operation.data.end(),
                          data.begin() + static_cast<long>(operation.offset));
            }
            break;
        }
        case Kind::SyncFile: {
            const int inode = inodeOf(operation.path);
            if (inode >= 0) {
                inodes[inode].durable = inodes[inode].cached;
            }
            break;
        }
        case Kind::Rename:
        case Kind::Link:
        case Kind::Unlink:
            pending.push_back({operation.kind, operation.path, operation.target, -1});
            applyNameChange(cachedNames, pending.back());
            break;
        case Kind::SyncFolder: {
            std::vector<NameChange> stillPending;
            for (const NameChange& change : pending) {
                if (folderOf(change.path) == operation.path) {
                    applyNameChange(durableNames, change);
                } else {
                    stillPending.push_back(change);
                }
            }
            pending = std::move(stillPending);
            break;
        }
        }
        addCutsAfter(i + 1);
    }
    return states;
}

} // namespace testing_platform
