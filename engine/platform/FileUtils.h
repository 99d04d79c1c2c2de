#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Finds resource files and owns the per-user data folder. One per process.
//
// Lookup: a name ("bg.png", "fonts/x.ttf", "loading/x.plist") is tried under each search path
// in order, then under the resource root itself. Search paths are relative to the root (an
// absolute search path is used as it is). An absolute name is returned as it is when it exists.
// Lookups are silent; callers that need the file use requirePathForFilename, which logs.
// Safe to call from any thread.
class FileUtils {
  public:
    // The engine runtime's files.
    static FileUtils& instance();
    FileUtils() = default;

    void setResourceRoot(std::string path);
    std::string resourceRoot() const;
    void setSearchPaths(std::vector<std::string> paths);
    std::vector<std::string> searchPaths() const;

    // The full path of the first regular file found, or "" (nothing logged).
    std::string fullPathForFilename(std::string_view name) const;
    // The same, but logs a warning naming the file and where it was looked for when missing.
    [[nodiscard]] std::string requirePathForFilename(std::string_view name) const;
    // True when the name (or absolute path) resolves to a regular file.
    bool isFileExist(std::string_view name) const;
    // Reads a whole file by full path; logs the path and the reason and returns nullopt on failure.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>>
    readFile(const std::string& fullPath) const;

    // The per-user data folder, ending with '/', created on first use: $XDG_DATA_HOME/cloudstepper/
    // or ~/.local/share/cloudstepper/ unless setWritablePath chose another (--data-dir).
    std::string writablePath();
    // "" goes back to the default folder.
    void setWritablePath(std::string directory);

  private:
    mutable std::mutex mutex;
    std::string root;
    std::vector<std::string> paths;
    std::string writable;
    bool writableReady = false;
};

} // namespace engine
