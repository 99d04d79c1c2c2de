/*
 * Reads a line-based text list of atlases, frames, sounds and files into a Manifest and offers
 * lookups on it. load() reads the whole file and hands it to parse(), which stops at the first bad
 * line. Order matters in the text, since a frame belongs to the atlas most recently named above
 * it.
 */
#include "tools/assetgen/Manifest.h"

#include <fstream>
#include <sstream>

namespace assetgen {

std::optional<Manifest> Manifest::parse(const std::string& text, std::string& error) {
    Manifest manifest;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    // Captures by reference, so a message carries the current line number and the full line,
    // comment included.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why + ": '" + line + "'";
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        const auto hash = line.find('#');
        // Without a '#', find() gives npos and substr() takes the whole line. Names therefore
        // cannot contain '#', nor spaces, as words are split on whitespace.
        std::istringstream words(line.substr(0, hash));
        std::string kind;
        // Blank and comment-only lines are skipped but still counted, which keeps reported numbers
        // true to the file.
        if (!(words >> kind)) {
            continue;
        }
        if (kind == "atlas") {
            Atlas atlas;
            if (!(words >> atlas.plist) || !atlas.plist.ends_with(".plist")) {
                return fail("expected 'atlas <name>.plist'");
            }
            manifest.atlases.push_back(std::move(atlas));
        } else if (kind == "frame") {
            Frame frame;
            if (manifest.atlases.empty()) {
                return fail("frame before any atlas");
            }
            if (!(words >> frame.name >> frame.width >> frame.height) || frame.width <= 0 ||
                frame.height <= 0 || !frame.name.ends_with(".png")) {
                return fail("expected 'frame <name>.png <width> <height>'");
            }
            manifest.atlases.back().frames.push_back(std::move(frame));
        } else if (kind == "sound") {
            Sound sound;
            std::string type;
            // Equal bounds are accepted and demand an exact length; a minimum above the maximum is
            // refused.
            if (!(words >> sound.file >> sound.minSeconds >> sound.maxSeconds >> type) ||
                (type != "music" && type != "effect") || sound.minSeconds > sound.maxSeconds) {
                return fail("expected 'sound <file> <min s> <max s> <music|effect>'");
            }
            sound.music = type == "music";
            manifest.sounds.push_back(std::move(sound));
        } else if (kind == "file") {
            std::string path;
            if (!(words >> path)) {
                return fail("expected 'file <path>'");
            }
            manifest.files.push_back(std::move(path));
        } else {
            return fail("unknown entry '" + kind + "'");
        }
        std::string extra;
        // The entry is already stored by now, but failing discards the whole manifest with it.
        if (words >> extra) {
            return fail("unexpected '" + extra + "'");
        }
    }
    return manifest;
}

std::optional<Manifest> Manifest::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto manifest = parse(text.str(), error);
    if (!manifest) {
        error = path + ": " + error;
    }
    return manifest;
}

// Returns the first match, or null. The pointer refers into atlases, so it lasts only while this
// manifest lives and that vector is not changed.
const Manifest::Atlas* Manifest::findAtlas(const std::string& plist) const {
    for (const auto& atlas : atlases) {
        if (atlas.plist == plist) {
            return &atlas;
        }
    }
    return nullptr;
}

// Cuts a fixed six characters without looking at them, so "a.plist" gives "a". The argument must
// end in ".plist", which parse() ensures for the atlases it stores.
std::string atlasStem(const std::string& plist) {
    return plist.substr(0, plist.size() - std::string(".plist").size());
}

} // namespace assetgen
