#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Writes RGBA8 pixels (rows top to bottom) as a PNG file; false with a log line naming the
// path on failure. The backend's writer is safe to call from any thread.
[[nodiscard]] bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba,
                            int width, int height);

} // namespace engine
