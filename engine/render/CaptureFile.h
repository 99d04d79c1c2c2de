#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Puts a capture's file in place whole or not at all: the bytes go into a side file made
// next to `path` (exclusively, never through a link, under a name no one else holds), are
// synced, renamed over `path`, and the folder is synced so the rename survives a power cut.
// False with a log line naming the path and the step that failed; the side file is then
// removed. Only a regular file, a link or nothing is replaced at `path`.
[[nodiscard]] bool writeCaptureFile(const std::string& path, const std::uint8_t* data,
                                    std::size_t size);

} // namespace engine
