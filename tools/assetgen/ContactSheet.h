#pragma once

#include "tools/assetgen/AtlasBuilder.h"

#include <string>
#include <vector>

namespace assetgen {

// A picture of every frame of an atlas with its name and size, on a checker, for eyeballing.
class ContactSheet {
  public:
    [[nodiscard]] static bool write(const std::string& title,
                                    const std::vector<AtlasBuilder::Frame>& frames,
                                    const std::string& path);
};

} // namespace assetgen
