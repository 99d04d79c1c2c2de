// Every resource file the game loads, made missing, cut to half its size or replaced by garbage
// in a copy of the built resource folder: the game must still start, play to the result screen
// headless and name the damaged file in its log. Each file is one test (its three faults run
// side by side); each writes its rows, and the whole table is rebuilt in
// asset-fault-table.txt in the build folder after every test.
#include "tests/faults/GameRun.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Fault { Missing, Half, Garbage };

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::Missing:
        return "missing";
    case Fault::Half:
        return "cut to half";
    case Fault::Garbage:
        return "garbage";
    }
    return "?";
}

// Paths relative to the resource folder: every file assets/manifest.txt names that the game
// loads, and the texture each atlas plist names.
std::vector<std::string> loadedResourceFiles() {
    std::vector<std::string> files;
    std::ifstream manifest(std::string(CLOUDSTEPPER_SOURCE_DIR) + "/assets/manifest.txt");
    std::string kind;
    std::string name;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream words(line);
        if (!(words >> kind >> name) || kind[0] == '#') {
            continue;
        }
        if (kind == "atlas") {
            files.push_back("images/" + name);
            const fs::path texture = fs::path(name).replace_extension(".png");
            files.push_back("images/" + texture.string());
        } else if (kind == "sound") {
            files.push_back("sounds/" + name);
        } else if (kind == "file" && name.find("LICENSE") == std::string::npos) {
            files.push_back(name);
        }
    }
    return files;
}

// The texture file an atlas plist names, so the list above can be checked against it.
std::string textureNamedBy(const std::string& plistPath) {
    std::ifstream in(plistPath);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string key = "<key>textureFileName</key>";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = text.find("<string>", at) + 8;
    return text.substr(start, text.find("</string>", start) - start);
}

void damage(const fs::path& file, Fault fault) {
    if (fault == Fault::Missing) {
        fs::remove(file);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    if (fault == Fault::Half) {
        bytes.resize(bytes.size() / 2);
    } else {
        std::mt19937 random(static_cast<unsigned>(bytes.size()));
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct Outcome {
    Fault fault = Fault::Missing;
    int exitCode = -1;
    bool reachedResult = false;
    bool reachedPlay = false;
    bool named = false;
    std::string sanitizer;
    std::string log;
    std::string scenes;
};

Outcome runCase(const std::string& file, Fault fault, const fs::path& work) {
    const fs::path resources = work / "Resources";
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(faults::builtResources(), resources, fs::copy_options::recursive);
    damage(resources / file, fault);
    const faults::GameRun run = faults::runGame(resources.string(), (work / "data").string(),
                                                faults::scriptToResult(), work.string());
    Outcome outcome;
    outcome.fault = fault;
    outcome.exitCode = run.exitCode;
    outcome.reachedResult = run.reached("ClearLayer");
    outcome.reachedPlay = run.reached("GameScene");
    outcome.named = run.log.find(fs::path(file).filename().string()) != std::string::npos;
    outcome.sanitizer = run.sanitizerReport();
    outcome.log = run.log;
    for (const std::string& scene : run.scenes()) {
        outcome.scenes += scene + " ";
    }
    return outcome;
}

std::string caseName(const std::string& file) {
    std::string name;
    for (const char c : file) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// Rewrites the table from every row file written so far, under a lock, since the tests run as
// separate processes at once.
void writeTable(const fs::path& rowsFolder) {
    const fs::path table = fs::path(CLOUDSTEPPER_FAULT_OUTPUT) / "asset-fault-table.txt";
    const int lock = ::open((table.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    ::flock(lock, LOCK_EX);
    std::vector<fs::path> rows;
    for (const auto& entry : fs::directory_iterator(rowsFolder)) {
        rows.push_back(entry.path());
    }
    std::sort(rows.begin(), rows.end());
    std::ofstream out(table, std::ios::trunc);
    out << "| file | fault | exit | reached result | logged by name | sanitizer clean |\n"
           "|---|---|---|---|---|---|\n";
    for (const fs::path& row : rows) {
        std::ifstream in(row);
        out << in.rdbuf();
    }
    out << "\nSounds are not decoded headless; SoundFaultTest decodes the damaged ones with the "
           "mixer (sound-fault-table.txt).\n";
    ::flock(lock, LOCK_UN);
    ::close(lock);
}

class AssetFaultTest : public testing::TestWithParam<std::string> {};

TEST(AssetFaultList, CoversEveryAtlasTexture) {
    const std::vector<std::string> files = loadedResourceFiles();
    ASSERT_GE(files.size(), 20u) << "assets/manifest.txt was not read";
    for (const std::string& file : files) {
        if (fs::path(file).extension() != ".plist" || file.rfind("images/", 0) != 0) {
            continue;
        }
        const fs::path plist = fs::path(faults::builtResources()) / file;
        const std::string texture = textureNamedBy(plist.string());
        ASSERT_FALSE(texture.empty()) << plist << " names no texture";
        const std::string expected = (fs::path(file).parent_path() / texture).string();
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end())
            << "the table does not cover " << expected;
    }
    for (const std::string& file : files) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(faults::builtResources()) / file)) << file;
    }
}

TEST_P(AssetFaultTest, GamePlaysToTheResultAndNamesTheFile) {
    const std::string file = GetParam();
    const fs::path work = fs::temp_directory_path() /
                          ("cloudstepper-asset-" + caseName(file) + "-" + std::to_string(getpid()));
    std::vector<std::future<Outcome>> runs;
    for (const Fault fault : {Fault::Missing, Fault::Half, Fault::Garbage}) {
        runs.push_back(std::async(std::launch::async, runCase, file, fault,
                                  work / caseName(faultName(fault))));
    }
    std::ostringstream rows;
    for (auto& pending : runs) {
        const Outcome outcome = pending.get();
        const bool isSound = fs::path(file).parent_path() == "sounds";
        // Headless runs play silently and never decode a sound: only a missing one shows.
        const bool mustName = !isSound || outcome.fault == Fault::Missing;
        const std::string what = file + " " + faultName(outcome.fault);
        EXPECT_EQ(outcome.exitCode, 0) << what << ":\n" << outcome.log;
        // The player and the enemies are made only from their own pictures (a player without
        // its frame is not made at all), so without the play atlas a climb cannot end: the
        // play scene still runs and the pause overlay leads back to the title.
        const bool playAtlas = fs::path(file).stem() == "main_gameimage1";
        if (playAtlas) {
            EXPECT_TRUE(outcome.reachedPlay) << what << ": scenes " << outcome.scenes;
        } else {
            EXPECT_TRUE(outcome.reachedResult) << what << ": scenes " << outcome.scenes << "\n"
                                               << outcome.log;
        }
        if (mustName) {
            EXPECT_TRUE(outcome.named) << what << ": the log does not name the file:\n"
                                       << outcome.log;
        }
        EXPECT_EQ(outcome.sanitizer, "") << what;
        rows << "| " << file << " | " << faultName(outcome.fault) << " | " << outcome.exitCode
             << " | "
             << (outcome.reachedResult ? "yes"
                 : outcome.reachedPlay ? "no: play scene without a player"
                                       : "NO")
             << " | " << (outcome.named ? "yes" : (mustName ? "NO" : "no (not decoded headless)"))
             << " | " << (outcome.sanitizer.empty() ? "yes" : outcome.sanitizer) << " |\n";
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);

    const fs::path rowsFolder = fs::path(CLOUDSTEPPER_FAULT_OUTPUT) / "asset-fault-rows";
    fs::create_directories(rowsFolder);
    std::ofstream(rowsFolder / (caseName(file) + ".md"), std::ios::trunc) << rows.str();
    writeTable(rowsFolder);
}

INSTANTIATE_TEST_SUITE_P(EveryLoadedFile, AssetFaultTest, testing::ValuesIn(loadedResourceFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             return caseName(param.param);
                         });

} // namespace
