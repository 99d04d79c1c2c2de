#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Puts a capture's file in place whole or not at all (DurableFile::replace: a side file made
// exclusively next to `path`, never through a link, synced, renamed over `path`, the folder
// synced). False with a log line naming the path and the step that failed. Only a regular
// file, a link or nothing is replaced at `path`.
[[nodiscard]] bool writeCaptureFile(const std::string& path, const std::uint8_t* data,
                                    std::size_t size);

} // namespace engine
