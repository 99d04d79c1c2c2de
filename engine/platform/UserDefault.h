#pragma once

#include "engine/platform/StoreFile.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

// The durable settings store: booleans and 32-bit integers by key, kept in
// "UserDefault.store" in the writable folder (format: StoreFile.h).
//
// Loaded on first use from the writable path of that moment. Sets stay in memory until
// flush(), which keeps the previous file as "UserDefault.store.bak" and replaces the store
// through DurableFile (temporary file, sync, rename, folder sync), so a kill or a power cut at
// any instant leaves the state before or after the flush. A failed flush logs the path and the
// reason, keeps the values in memory and leaves the old file as it was.
// A damaged or unreadable file, or one that is not a regular file of at most maxFileBytes (a
// FIFO, a link, a device), is moved aside unread to "UserDefault.store.damaged-<n>" (never
// overwriting an earlier one), a warning names it and the fault, and the store starts from the
// backup if that is good, else empty. Temporary files a killed flush left are removed at load.
// Reading a bool key as an integer gives 0 or 1; an integer key read as a bool is value != 0.
// Every set is traced, and every flush once it has succeeded.
class UserDefault {
  public:
    static constexpr const char* fileName = "UserDefault.store";
    // Far more than any store holds; a flush that would write more fails.
    static constexpr std::size_t maxFileBytes = 8u << 20;

    // The engine runtime's store.
    static UserDefault& instance();
    UserDefault() = default;

    bool getBoolForKey(std::string_view key, bool defaultValue = false);
    void setBoolForKey(std::string_view key, bool value);
    std::int32_t getIntegerForKey(std::string_view key, std::int32_t defaultValue = 0);
    void setIntegerForKey(std::string_view key, std::int32_t value);
    [[nodiscard]] bool flush();

    // The store file's full path (loads the store if it was not loaded yet).
    std::string filePath();

    // Drops everything in memory; the next use loads again from directory (or, when empty,
    // from the writable path of that moment), as the next process would.
    void useFolder(std::string directory);

  private:
    void loadLocked();
    bool flushLocked();
    bool loadCopy(const std::string& path, bool& existed);
    void moveAside(const std::string& path, const std::string& reason);
    void removeStaleTemporaries() const;

    std::mutex mutex;
    bool loaded = false;
    std::string requestedDirectory;
    std::string path;
    // The file at path is one we read or wrote whole, so it may become the backup.
    bool fileIsGood = false;
    StoreFile::Values values;
};

} // namespace engine
