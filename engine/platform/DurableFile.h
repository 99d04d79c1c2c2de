#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// One call the file layer makes on the file system, as a test sees it through the hook below.
struct FileOperation {
    enum class Kind { Create, Write, SyncFile, Rename, Link, Unlink, SyncFolder };
    Kind kind;
    // The file (for SyncFolder, the folder, ending with '/').
    std::string path;
    // Rename and Link: the new name.
    std::string target;
    // Write: where the bytes go in the file; the bytes are valid during the hook call only.
    std::uint64_t offset = 0;
    std::span<const std::uint8_t> data;
};

// Files replaced so that a crash or a power cut at any instant leaves either the old content
// or the new, whole. Temporary files live beside the target under a fresh random name, created
// exclusively without following links, so a name or link planted there is never written
// through. Errors name the file and the call that failed ("cannot sync /d/x.tmp-1f2e: ...").
class DurableFile {
  public:
    // Makes path hold exactly bytes: a temporary file is written whole, synced, renamed over
    // path, and the folder is synced. When a step before the rename fails, path is left as it
    // was and the temporary file is removed; when the folder sync fails, path holds the new
    // bytes but they may not survive a power cut.
    [[nodiscard]] static bool replace(const std::string& path, std::span<const std::uint8_t> bytes,
                                      std::string& error);

    // Makes copy another name of the file at path (replacing what copy named, never following
    // it), or a synced copy of its bytes where the file system has no hard links. The new name
    // becomes durable with the next sync of the folder.
    [[nodiscard]] static bool keepCopy(const std::string& path, const std::string& copy,
                                       std::string& error);

    enum class ReadOutcome { Read, Missing, Refused };
    // Reads the regular file at path whole, refusing before any read what could hang or never
    // end: a link is not followed, a FIFO is not waited on, a device or a file of more than
    // maxBytes is not read. Refused says why in reason ("not a regular file (a FIFO)").
    [[nodiscard]] static ReadOutcome readRegularFile(const std::string& path, std::size_t maxBytes,
                                                     std::vector<std::uint8_t>& bytes,
                                                     std::string& reason);

    // Whether candidate is a temporary name that replace or keepCopy would use for path (one
    // left by a process killed mid-write can then be removed).
    static bool isTemporaryNameOf(const std::string& candidate, const std::string& path);

    // Called before each operation with what it is about to do. Returning an errno value fails
    // that operation with it, unperformed; 0 lets it run. An empty hook removes it.
    using OperationHook = std::function<int(const FileOperation&)>;
    static void setOperationHookForTests(OperationHook hook);
};

} // namespace engine
