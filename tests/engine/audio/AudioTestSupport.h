/*
 * Gives audio tests a private resource folder for the lifetime of one object. The constructor
 * redirects the process-wide FileUtils to it, and the destructor puts the former settings back.
 * Nested instances must therefore be destroyed in reverse order of creation, as locals are.
 */
#pragma once

#include "engine/platform/FileUtils.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine::testing {

// A fresh folder under the system's temporary folder, removed on destruction, that serves as
// the resource root meanwhile.
class TemporaryResources {
  public:
    TemporaryResources() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/audio-test-XXXXXX";
        path_ = mkdtemp(pattern);
        FileUtils& files = FileUtils::instance();
        savedRoot_ = files.resourceRoot();
        savedPaths_ = files.searchPaths();
        files.setResourceRoot(path_);
        // With no search paths, names resolve against the folder itself.
        files.setSearchPaths({});
    }
    ~TemporaryResources() {
        FileUtils::instance().setResourceRoot(savedRoot_);
        FileUtils::instance().setSearchPaths(savedPaths_);
        std::filesystem::remove_all(path_);
    }
    // A copy would restore the settings and delete the folder a second time.
    TemporaryResources(const TemporaryResources&) = delete;
    TemporaryResources& operator=(const TemporaryResources&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::string full = path_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the path is returned.
        std::ofstream(full, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return full;
    }

  private:
    std::string path_;
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

} // namespace engine::testing
