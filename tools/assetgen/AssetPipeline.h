#pragma once

#include "tools/assetgen/Manifest.h"

#include <filesystem>
#include <string>

namespace assetgen {

// Builds the resource folder from assets/: atlases, sounds, the particle file and the label
// font. Each step is skipped when its outputs are newer than its sources (and than the tool
// itself), so a rebuild after one edit redoes one step.
class AssetPipeline {
  public:
    struct Options {
        std::filesystem::path assets;        // the repository's assets/ folder
        std::filesystem::path output;        // the resource folder
        std::filesystem::path contactSheets; // empty: none
        // Heavy like the buttons' lettering, with room around the ink in its line box: the
        // result screen's label boxes overlap and only that room keeps their text apart.
        std::filesystem::path fontFile = "/usr/share/fonts/opentype/mplus/Mplus1-ExtraBold.otf";
        std::filesystem::path fontLicence = "/usr/share/doc/fonts-mplus/copyright";
        bool force = false;
    };

    explicit AssetPipeline(Options options) : options_(std::move(options)) {}

    // False after printing the failing file and the reason to stderr.
    [[nodiscard]] bool run();

  private:
    bool buildAtlas(const Manifest::Atlas& atlas);
    bool buildSound(const Manifest::Sound& sound);
    bool buildParticle();
    bool installFont();
    bool upToDate(const std::vector<std::filesystem::path>& sources,
                  const std::vector<std::filesystem::path>& outputs) const;
    void progress(const std::string& what) const;
    bool fail(const std::string& message) const;

    Options options_;
    Manifest manifest_;
    std::filesystem::file_time_type toolTime_{};
    int step_ = 0;
    int steps_ = 0;
};

} // namespace assetgen
