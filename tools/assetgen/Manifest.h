#pragma once

#include <optional>
#include <string>
#include <vector>

namespace assetgen {

// The list of every asset the game names (assets/manifest.txt): the generator checks its
// sources against it and the tests check the generated folder against it.
struct Manifest {
    struct Frame {
        std::string name; // as the game asks for it, "new/ending_back.png"
        int width = 0;    // design units
        int height = 0;
    };
    struct Atlas {
        std::string plist; // under "images", "loading/main_gameimage_loading.plist"
        std::vector<Frame> frames;
    };
    struct Sound {
        std::string file;
        double minSeconds = 0;
        double maxSeconds = 0;
        bool music = false;
    };

    std::vector<Atlas> atlases;
    std::vector<Sound> sounds;
    std::vector<std::string> files;

    // Nullopt with the line number and the reason in `error` when a line is malformed.
    [[nodiscard]] static std::optional<Manifest> parse(const std::string& text, std::string& error);
    [[nodiscard]] static std::optional<Manifest> load(const std::string& path, std::string& error);

    [[nodiscard]] const Atlas* findAtlas(const std::string& plist) const;
};

// "loading/main_gameimage_loading.plist" -> "loading/main_gameimage_loading"
[[nodiscard]] std::string atlasStem(const std::string& plist);

} // namespace assetgen
