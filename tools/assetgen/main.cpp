// assetgen: builds the game's resource folder from assets/.
//   assetgen --assets <dir> --output <dir> [--contact-sheets <dir>] [--force]
//            [--font <ttf>] [--font-licence <file>]
//   assetgen --icon <svg> --output <dir>   (the application icon, in an icon theme's layout)
#include "tools/assetgen/AssetPipeline.h"
#include "tools/assetgen/IconRenderer.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace {

// The sizes desktops ask an application's icon for most.
const std::vector<int> iconSizes{64, 128, 256};

} // namespace

int main(int argc, char** argv) {
    assetgen::AssetPipeline::Options options;
    std::string icon;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--force") {
            options.force = true;
        } else if ((arg == "--assets" || arg == "--output" || arg == "--contact-sheets" ||
                    arg == "--font" || arg == "--font-licence" || arg == "--icon") &&
                   (v = value()) != nullptr) {
            if (arg == "--assets") {
                options.assets = v;
            } else if (arg == "--output") {
                options.output = v;
            } else if (arg == "--contact-sheets") {
                options.contactSheets = v;
            } else if (arg == "--icon") {
                icon = v;
            } else if (arg == "--font") {
                options.fontFile = v;
            } else {
                options.fontLicence = v;
            }
        } else {
            std::cerr << "usage: assetgen --assets <dir> --output <dir> [--contact-sheets <dir>]"
                         " [--force] [--font <ttf>] [--font-licence <file>]\n"
                         "       assetgen --icon <svg> --output <dir>\n";
            return 2;
        }
    }
    if (!icon.empty() && !options.output.empty()) {
        std::string error;
        if (!assetgen::IconRenderer::render(icon, iconSizes, options.output, error)) {
            std::cerr << "assetgen: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (options.assets.empty() || options.output.empty()) {
        std::cerr << "assetgen: --assets and --output are required\n";
        return 2;
    }
    return assetgen::AssetPipeline(options).run() ? 0 : 1;
}
