// assetgen: builds the game's resource folder from assets/.
//   assetgen --assets <dir> --output <dir> [--contact-sheets <dir>] [--force]
//            [--font <ttf>] [--font-licence <file>]
#include "tools/assetgen/AssetPipeline.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    assetgen::AssetPipeline::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--force") {
            options.force = true;
        } else if ((arg == "--assets" || arg == "--output" || arg == "--contact-sheets" ||
                    arg == "--font" || arg == "--font-licence") &&
                   (v = value()) != nullptr) {
            if (arg == "--assets") {
                options.assets = v;
            } else if (arg == "--output") {
                options.output = v;
            } else if (arg == "--contact-sheets") {
                options.contactSheets = v;
            } else if (arg == "--font") {
                options.fontFile = v;
            } else {
                options.fontLicence = v;
            }
        } else {
            std::cerr << "usage: assetgen --assets <dir> --output <dir> [--contact-sheets <dir>]"
                         " [--force] [--font <ttf>] [--font-licence <file>]\n";
            return 2;
        }
    }
    if (options.assets.empty() || options.output.empty()) {
        std::cerr << "assetgen: --assets and --output are required\n";
        return 2;
    }
    return assetgen::AssetPipeline(options).run() ? 0 : 1;
}
