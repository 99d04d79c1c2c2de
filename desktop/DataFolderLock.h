#pragma once

#include <string>

namespace desktop {

// One game per data folder: an exclusive lock on a file in it, held while the object lives.
// The kernel drops the lock with the process, so a killed game leaves nothing that blocks the
// next one; the holder's pid in the file is only there to be named.
class DataFolderLock {
  public:
    // The lock file's name inside the data folder.
    static constexpr const char* fileName = "cloudstepper.lock";

    DataFolderLock() = default;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    // folder ends with '/'. False when another game holds the folder or the lock file cannot
    // be had; error then says which and why.
    [[nodiscard]] bool take(const std::string& folder, std::string& error);

  private:
    int fd_ = -1;
};

} // namespace desktop
