/*
 * Builds the game's asset folder from a manifest: SVG drawings become atlas textures with plists,
 * sound recipes become MP3s, and the particle files and label font are put beside them. run()
 * loads the manifest, notes how new the tool is and creates the output folders, then goes through
 * the build steps, and the first failure ends the run. Each step advances the progress counter,
 * checks its sources and returns early if its outputs are up to date. The manifest, tool time and
 * step total must be set before the first step, because the freshness check and progress lines
 * read them.
 */
#include "tools/assetgen/AssetPipeline.h"

#include "tools/assetgen/AtlasBuilder.h"
#include "tools/assetgen/ContactSheet.h"
#include "tools/assetgen/Mp3Encoder.h"
#include "tools/assetgen/SoundLevels.h"
#include "tools/assetgen/SoundRecipe.h"
#include "tools/assetgen/SoundSynth.h"
#include "tools/assetgen/SvgRasterizer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// The scale handed to the SVG rasterizer. Frame sizes in the manifest are compared with the design
// size, not with the scaled pixels.
constexpr int pixelsPerUnit = 2;
constexpr int maxTextureSide = 4096;
constexpr int musicKbps = 128;
constexpr int effectKbps = 96;

// Returns false if the file cannot be opened; an empty file counts as read and gives empty text.
bool readFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Replaces the whole file. A path that cannot be opened also gives false, because the write then
// fails.
bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

// Returns false in every case, so callers can report and give up in one statement.
bool AssetPipeline::fail(const std::string& message) const {
    std::cerr << "assetgen: error: " << message << "\n";
    return false;
}

// Flushed at once, so the line is on screen while a slow step is still working.
void AssetPipeline::progress(const std::string& what) const {
    std::cout << "[" << step_ << "/" << steps_ << "] " << what << "\n" << std::flush;
}

// Outputs are current only if each one is strictly newer than the tool, the manifest and all the
// sources. With a tool time of 15 and sources at 10 and 20, an output at 20 is rebuilt and one at
// 21 is kept.
bool AssetPipeline::upToDate(const std::vector<fs::path>& sources,
                             const std::vector<fs::path>& outputs) const {
    if (options_.force) {
        return false;
    }
    std::error_code ec;
    auto newest = toolTime_;
    for (const auto& source : sources) {
        newest = std::max(newest, fs::last_write_time(source, ec));
    }
    for (const auto& output : outputs) {
        const auto time = fs::last_write_time(output, ec);
        // A missing output sets ec and so forces a build. Equal times count as stale, since the
        // source may have changed within the same clock tick.
        if (ec || time <= newest) {
            return false;
        }
    }
    return true;
}

bool AssetPipeline::run() {
    std::string error;
    const fs::path manifestPath = options_.assets / "manifest.txt";
    auto manifest = Manifest::load(manifestPath.string(), error);
    if (!manifest) {
        return fail(error);
    }
    manifest_ = std::move(*manifest);
    std::error_code ec;
    // The link /proc/self/exe leads to the running program, so rebuilding the tool, like editing
    // the manifest, makes all outputs stale. A time that cannot be read comes back as the smallest
    // value and loses the comparison.
    toolTime_ = std::max(fs::last_write_time(fs::read_symlink("/proc/self/exe", ec), ec),
                         fs::last_write_time(manifestPath, ec));
    for (const char* folder :
         {"images", "images/patterns", "sounds", "fonts", "particle", "data"}) {
        // Folders that already exist are not an error here.
        fs::create_directories(options_.output / folder, ec);
        if (ec) {
            return fail((options_.output / folder).string() + ": " + ec.message());
        }
    }
    if (!options_.contactSheets.empty()) {
        fs::create_directories(options_.contactSheets, ec);
    }
    // The 2 stands for the particle and font steps: 3 atlases and 10 sounds give 15 steps.
    steps_ = static_cast<int>(manifest_.atlases.size() + manifest_.sounds.size()) + 2;
    for (const auto& atlas : manifest_.atlases) {
        if (!buildAtlas(atlas)) {
            return false;
        }
    }
    for (const auto& sound : manifest_.sounds) {
        if (!buildSound(sound)) {
            return false;
        }
    }
    return buildParticle() && installFont();
}

// Gathers and checks the sources before the freshness test, so a missing drawing is reported even
// when the old atlas looks current.
bool AssetPipeline::buildAtlas(const Manifest::Atlas& atlas) {
    ++step_;
    const std::string stem = atlasStem(atlas.plist);
    const fs::path sourceDir = options_.assets / "art" / stem;
    std::vector<std::pair<std::string, fs::path>> sources; // frame name, svg
    std::error_code ec;
    // Without the folder the list stays empty, and the first frame the manifest names is then
    // reported as missing.
    if (fs::is_directory(sourceDir, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(sourceDir)) {
            if (entry.is_regular_file() && entry.path().extension() == ".svg") {
                // The frame name is the path below the source folder with the extension changed,
                // so buttons/play.svg becomes buttons/play.png. The manifest must use the same
                // form.
                std::string name = fs::relative(entry.path(), sourceDir)
                                       .replace_extension(".png")
                                       .generic_string();
                sources.emplace_back(std::move(name), entry.path());
            }
        }
    }
    // Directory order is unspecified; sorting by name hands the frames to the packer in the same
    // order on every run.
    std::sort(sources.begin(), sources.end());
    // Each frame in the manifest needs a drawing, but not the reverse: extra drawings are packed
    // too.
    for (const auto& frame : atlas.frames) {
        const bool found = std::any_of(sources.begin(), sources.end(),
                                       [&](const auto& s) { return s.first == frame.name; });
        if (!found) {
            fs::path expected = sourceDir / frame.name;
            return fail(expected.replace_extension(".svg").string() + ": missing source of frame " +
                        frame.name + " (atlas " + atlas.plist + ")");
        }
    }
    const fs::path plistPath = options_.output / "images" / atlas.plist;
    fs::path texturePath = plistPath;
    texturePath.replace_extension(".png");
    std::vector<fs::path> outputs{plistPath, texturePath};
    fs::path sheetPath;
    // The sheet counts as an output, so asking for one that does not exist yet rebuilds the atlas.
    if (!options_.contactSheets.empty()) {
        // Only the last part of the stem is used, so patterns/sky would give sky.png directly in
        // the sheet folder.
        sheetPath = options_.contactSheets / (fs::path(stem).filename().string() + ".png");
        outputs.push_back(sheetPath);
    }
    std::vector<fs::path> inputs;
    inputs.reserve(sources.size());
    for (const auto& source : sources) {
        inputs.push_back(source.second);
    }
    const std::string label = "atlas " + stem + " (" + std::to_string(sources.size()) + " frames)";
    if (upToDate(inputs, outputs)) {
        progress(label + " up to date");
        return true;
    }
    progress(label);
    std::vector<AtlasBuilder::Frame> frames;
    for (const auto& [name, svg] : sources) {
        auto result = SvgRasterizer::rasterize(svg.string(), pixelsPerUnit);
        if (!result.image.valid()) {
            return fail(result.error);
        }
        // Sizes are compared only for frames the manifest lists; an extra drawing may have any
        // size.
        for (const auto& frame : atlas.frames) {
            if (frame.name == name &&
                (result.designWidth != frame.width || result.designHeight != frame.height)) {
                return fail(svg.string() + ": drawn at " + std::to_string(int(result.designWidth)) +
                            " x " + std::to_string(int(result.designHeight)) +
                            " but the game expects " + std::to_string(frame.width) + " x " +
                            std::to_string(frame.height) + " (assets/manifest.txt)");
            }
        }
        frames.push_back({name, std::move(result.image)});
    }
    std::vector<AtlasBuilder::Placement> placements;
    int width = 0;
    int height = 0;
    // Fills in the placements and the texture size. The texture and the plist are both made from
    // these same values, which keeps the coordinates in step with the pixels.
    if (!AtlasBuilder::pack(frames, maxTextureSide, placements, width, height)) {
        return fail(atlas.plist + ": frames do not fit in " + std::to_string(maxTextureSide) +
                    " x " + std::to_string(maxTextureSide));
    }
    // The plist name may include a subfolder, which must exist before the two files are written.
    fs::create_directories(plistPath.parent_path(), ec);
    const Image texture = AtlasBuilder::compose(frames, placements, width, height);
    if (!texture.writePng(texturePath.string())) {
        return fail(texturePath.string() + ": cannot write");
    }
    const std::string plist =
        AtlasBuilder::plistText(frames, placements, texturePath.filename().string(), width, height);
    if (!writeFile(plistPath, plist)) {
        return fail(plistPath.string() + ": cannot write");
    }
    if (!sheetPath.empty() && !ContactSheet::write(atlas.plist + "  " + std::to_string(width) +
                                                       " x " + std::to_string(height) + " px",
                                                   frames, sheetPath.string())) {
        return fail(sheetPath.string() + ": cannot write");
    }
    return true;
}

// Turns one recipe into one MP3. The recipe must exist even when an MP3 is already there.
bool AssetPipeline::buildSound(const Manifest::Sound& sound) {
    ++step_;
    const fs::path mp3 = options_.output / "sounds" / sound.file;
    fs::path recipePath = options_.assets / "sounds" / sound.file;
    recipePath.replace_extension(".recipe");
    std::error_code ec;
    if (!fs::is_regular_file(recipePath, ec)) {
        return fail(sound.file + ": no recipe (expected " + recipePath.string() + ")");
    }
    if (upToDate({recipePath}, {mp3})) {
        progress("sound " + sound.file + " up to date");
        return true;
    }
    progress("sound " + sound.file);
    std::string text;
    std::string error;
    if (!readFile(recipePath, text)) {
        return fail(recipePath.string() + ": cannot read");
    }
    const auto recipe = SoundRecipe::parse(text, error);
    if (!recipe) {
        return fail(recipePath.string() + ": " + error);
    }
    // Both files state whether this is music. They must agree, because the bit rate below follows
    // the manifest while the samples come from the recipe.
    if (recipe->music != sound.music) {
        return fail(recipePath.string() + ": kind disagrees with assets/manifest.txt");
    }
    const auto samples = SoundSynth::render(*recipe);
    if (!Mp3Encoder::write(samples, SoundSynth::sampleRate, sound.music ? musicKbps : effectKbps,
                           mp3.string(), error)) {
        return fail(error);
    }
    // The mix is balanced by these: effects near the music's RMS, peaks with room to overlap.
    std::cout << "      " << sound.file << ": " << SoundLevels::of(samples).describe() << "\n";
    return true;
}

// Copies the particle plist and draws the small texture beside it; if either output is missing or
// stale, both are made again.
bool AssetPipeline::buildParticle() {
    ++step_;
    const fs::path source = options_.assets / "particle" / "ending_particle.plist";
    const fs::path plist = options_.output / "particle" / "ending_particle.plist";
    const fs::path square = options_.output / "particle" / "particle_square.png";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        return fail(source.string() + ": missing");
    }
    if (upToDate({source}, {plist, square})) {
        progress("particle ending_particle.plist up to date");
        return true;
    }
    progress("particle ending_particle.plist");
    // Without overwrite_existing, the copy would fail whenever an older plist is in place.
    fs::copy_file(source, plist, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        return fail(plist.string() + ": " + ec.message());
    }
    // An 8 by 8 image painted opaque white all over. The cairo context is destroyed before the
    // image is written.
    Image white(8, 8);
    cairo_t* cr = cairo_create(white.surface());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (!white.writePng(square.string())) {
        return fail(square.string() + ": cannot write");
    }
    return true;
}

// Installs the font together with its licence. Both sources must exist, and a change to either
// copies both.
bool AssetPipeline::installFont() {
    ++step_;
    const fs::path font = options_.output / "fonts" / "Tanpel_Basic.ttf";
    const fs::path licence = options_.output / "fonts" / "Tanpel_Basic.LICENSE.txt";
    std::error_code ec;
    for (const auto& source : {options_.fontFile, options_.fontLicence}) {
        if (!fs::is_regular_file(source, ec)) {
            return fail(source.string() +
                        ": missing (the label font comes from the fonts-mplus package)");
        }
    }
    if (upToDate({options_.fontFile, options_.fontLicence}, {font, licence})) {
        progress("font Tanpel_Basic.ttf up to date");
        return true;
    }
    progress("font Tanpel_Basic.ttf");
    fs::copy_file(options_.fontFile, font, fs::copy_options::overwrite_existing, ec);
    // The licence is copied only after the font succeeded, so the check below sees the error of
    // whichever copy failed first.
    if (!ec) {
        fs::copy_file(options_.fontLicence, licence, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        return fail(font.parent_path().string() + ": cannot install the font: " + ec.message());
    }
    return true;
}

} // namespace assetgen
