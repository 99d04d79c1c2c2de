/*
 * Gives tests a folder of their own, whole-file reads and writes, and a record of the warnings the
 * engine logs. TemporaryFolder and LogCapture work by scope: the constructor makes the folder or
 * installs the log sink, and the destructor undoes it.
 */
#pragma once

#include "engine/base/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_platform {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cloudstepper-test-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name once it
        // succeeds.
        path = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    }
    ~TemporaryFolder() {
        std::error_code error;
        // A test may have taken away write permission, without which the entries could not be
        // removed. The error_code overloads keep a failure here from throwing out of the
        // destructor.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Always ends with '/'.
    std::string path;
};

inline void writeBytes(const std::string& file, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects log lines at warn and above while it lives.
class LogCapture {
  public:
    LogCapture() {
        // The sink holds this object's address, which is why a LogCapture cannot be copied.
        engine::Log::setSink(
            [this](engine::LogLevel level, std::string_view tag, std::string_view message) {
                if (level >= engine::LogLevel::Warn) {
                    lines.push_back(std::string(tag) + ": " + std::string(message));
                }
            });
    }
    // This clears the sink instead of bringing back an earlier one, so captures must not be
    // nested: the outer one would collect nothing more.
    ~LogCapture() { engine::Log::setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The first line that contains every one of the fragments, or "".
    std::string find(std::initializer_list<std::string_view> fragments) const {
        for (const auto& line : lines) {
            bool all = true;
            for (auto fragment : fragments) {
                // The fragments may come in any order, but all of them must be in the same line.
                all = all && line.find(fragment) != std::string::npos;
            }
            if (all) {
                return line;
            }
        }
        return {};
    }
    std::string joined() const {
        std::string text;
        for (const auto& line : lines) {
            text += line + "\n";
        }
        return text;
    }

    std::vector<std::string> lines;
};

} // namespace testing_platform
