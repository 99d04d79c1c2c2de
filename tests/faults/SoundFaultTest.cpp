// Headless runs play silently and never decode a sound, so damaged sounds are tried here on
// the mixer itself, over SDL's dummy audio driver: every sound the game names, cut to half or
// replaced by garbage, is preloaded and played as the game would. Nothing may crash; garbage
// must be refused with a log line naming the file.
#include "engine/backends/sdl/SdlMixerAudio.h"
#include "engine/platform/FileUtils.h"
#include "tests/engine/platform/TemporaryFolder.h"
#include "tests/faults/GameRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using testing_platform::LogCapture;
using testing_platform::readBytes;
using testing_platform::TemporaryFolder;
using testing_platform::writeBytes;

namespace {

struct Sound {
    std::string file;
    bool music;
};

std::vector<Sound> gameSounds() {
    std::vector<Sound> sounds;
    std::ifstream manifest(std::string(CLOUDSTEPPER_SOURCE_DIR) + "/assets/manifest.txt");
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream words(line);
        std::string kind, file, shortest, longest, use;
        if (words >> kind >> file >> shortest >> longest >> use && kind == "sound") {
            sounds.push_back({file, use == "music"});
        }
    }
    return sounds;
}

} // namespace

TEST(SoundFaultTest, DamagedSoundsAreRefusedByNameOrPlayed) {
    const std::vector<Sound> sounds = gameSounds();
    ASSERT_GE(sounds.size(), 9u) << "assets/manifest.txt was not read";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<engine::SdlMixerAudio> mixer = engine::SdlMixerAudio::create();
    if (!mixer) {
        GTEST_SKIP() << "SDL's dummy audio driver does not open here";
    }
    engine::FileUtils& files = engine::FileUtils::instance();
    const std::string oldRoot = files.resourceRoot();
    const std::vector<std::string> oldPaths = files.searchPaths();

    std::ostringstream table;
    table << "| sound | fault | outcome |\n|---|---|---|\n";
    for (const char* fault : {"cut to half", "garbage"}) {
        TemporaryFolder folder;
        for (const Sound& sound : sounds) {
            std::string bytes = readBytes(faults::builtResources() + "/sounds/" + sound.file);
            ASSERT_FALSE(bytes.empty()) << sound.file;
            if (std::string(fault) == "garbage") {
                std::mt19937 random(static_cast<unsigned>(bytes.size()));
                for (char& byte : bytes) {
                    byte = static_cast<char>(random());
                }
            } else {
                bytes.resize(bytes.size() / 2);
            }
            writeBytes(folder.path + "sounds/" + sound.file, bytes);
        }
        files.setResourceRoot(folder.path);
        files.setSearchPaths({"sounds"});
        for (const Sound& sound : sounds) {
            LogCapture log;
            if (sound.music) {
                mixer->preloadBackgroundMusic(sound.file);
                mixer->playBackgroundMusic(sound.file, true);
                mixer->stopBackgroundMusic();
            } else {
                mixer->preloadEffect(sound.file);
                mixer->playEffect(sound.file);
                mixer->stopAllEffects();
            }
            const std::string line = log.find({sound.file});
            table << "| " << sound.file << " | " << fault << " | "
                  << (line.empty() ? "played, nothing logged" : line) << " |\n";
            if (std::string(fault) == "garbage") {
                EXPECT_NE(log.find({sound.file}), "")
                    << sound.file << " " << fault << ": nothing names it in the log:\n"
                    << log.joined();
            }
        }
        // The mixer keeps decoded sounds by path; each folder's paths are new.
    }
    std::ofstream(std::string(CLOUDSTEPPER_FAULT_OUTPUT) + "/sound-fault-table.txt") << table.str();
    files.setResourceRoot(oldRoot);
    files.setSearchPaths(oldPaths);
}
