/*
 * Sets up the game for tests without a window, sound device or real font. SetUp makes scratch
 * folders and installs simple replacements for decoder, font, audio and PNG writing before a scene
 * is built; TearDown ends the scenes and then withdraws what would point into the fixture. A test
 * queues touches, steps frames itself and reads the outcome from the trace lines, the audio calls
 * and the captured paths. Time passes just as frames are stepped, at 60 to the second.
 */
#include "tests/game/GameFixture.h"

#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/SoundManager.h"
#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Trace.h"
#include "engine/media/ImageDecoder.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace engine;
namespace fs = std::filesystem;

namespace gametest {

namespace {

// Guards trace_ and captured, which the trace sink and the PNG writer may fill from another thread
// while a test reads them.
std::mutex traceMutex;

// Every picture the game names, with its size in design units.
struct FrameSize {
    const char* name;
    float width;
    float height;
};
// Tests rely on these sizes: the badge's 40 is used for its place on the result screen, and half
// of main_enemy_1.png's 40 for the top of an enemy.
constexpr FrameSize gameFrames[] = {
    {"main_player_0.png", 50, 56},
    {"main_player_1.png", 50, 56},
    {"main_player_2.png", 50, 56},
    {"main_player_3.png", 50, 56},
    {"main_player_4.png", 50, 56},
    {"main_player_5.png", 50, 56},
    {"main_player_die_1.png", 50, 56},
    {"main_player_die_2.png", 50, 56},
    {"main_player_back.png", 56, 64},
    {"main_player_wave.png", 40, 14},
    {"main_enemy_1.png", 40, 40},
    {"main_enemy_2.png", 40, 40},
    {"main_item_1.png", 36, 36},
    {"main_item_2.png", 36, 36},
    {"main_back_ground.png", 320, 72},
    {"main_wall_1.png", 10, 481},
    {"main_wall_2.png", 10, 481},
    {"main_cloud_a_1.png", 96, 40},
    {"main_cloud_a_2.png", 96, 40},
    {"main_back_1.png", 320, 480},
    {"main_back_2.png", 320, 480},
    {"star.png", 320, 480},
    {"main_back_cloud.png", 320, 160},
    {"main_mountain_1.png", 320, 120},
    {"main_mountain_2.png", 320, 160},
    {"main_mountain_3.png", 320, 200},
    {"main_frame_score.png", 120, 36},
    {"main_frame_pause.png", 36, 36},
    {"main_start.png", 220, 40},
    {"help_help.png", 270, 300},
    {"help_back.png", 320, 480},
    {"title_back_1.png", 320, 900},
    {"title_title.png", 260, 100},
    {"title_btn_start.png", 130, 50},
    {"title_btn_worldranking.png", 130, 50},
    {"title_btn_tanpel.png", 200, 40},
    {"title_icon_speaker_on.png", 36, 36},
    {"title_icon_speaker_off.png", 36, 36},
    {"title_icon_share.png", 36, 36},
    {"title_icon_help.png", 36, 36},
    {"main_btn_backgame.png", 130, 50},
    {"main_btn_backtitle.png", 130, 50},
    {"main_btn_tanpel.png", 200, 40},
    {"new/ending_back.png", 320, 480},
    {"new/ending_detailback.png", 290, 118},
    {"new/ending_newrecord.png", 110, 40},
    {"new/ending_btn_title.png", 90, 50},
    {"new/ending_btn_retry.png", 90, 50},
    {"new/ending_btn_share.png", 90, 50},
};

// SetUp creates these as one-byte files, enough for a lookup by name to find them.
constexpr const char* soundFiles[] = {"BGM_InGame.mp3", "BGM_Result.mp3",  "BGM_Title.mp3",
                                      "SE_Enter.mp3",   "SE_Biribiri.mp3", "SE_SpecialJump.mp3",
                                      "SE_Jump.mp3",    "SE_Coin.mp3",     "SE_Fall.mp3"};

// A frame with a capture waiting must be drawn by something that keeps pixels.
// Every image file decodes to an 8 x 8 white square (the particle texture).
class SquareDecoder final : public ImageDecoder {
  public:
    // The input is ignored, so even the one-byte particle_square.png decodes. The buffer must
    // match the size given: 8 * 8 * 4 = 256 bytes.
    bool decode(const std::uint8_t*, std::size_t, const std::string&, DecodedImage& out) override {
        out.width = 8;
        out.height = 8;
        out.rgba.assign(std::size_t{8} * 8 * 4, 255);
        return true;
    }
};
// The texture cache is handed its address and keeps it past TearDown, so the object lives for the
// whole process.
SquareDecoder squareDecoder;

class PixelRenderer final : public Renderer {
  public:
    // Reports a white 2 x 2 picture, 16 bytes of RGBA, whatever was drawn. A capture gets
    // something to write although the drawing calls below do nothing.
    bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override {
        width = 2;
        height = 2;
        rgba.assign(16, 255);
        return true;
    }

  protected:
    void beginTarget(float, float, Color4B) override {}
    void drawBatch(const Texture*, BlendMode, const Quad*, std::size_t) override {}
    void endTarget() override {}
};
PixelRenderer pixelRenderer;

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. A kana of three
// bytes has one lead byte and counts once.
int codepoints(const std::string& text) {
    int count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// Makes missing parent folders first, as opening the stream would not, and writes one space so
// that the file is not empty.
void touchFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path).put(' ');
}

} // namespace

// Compares whole entries, so a caller gives the operation and the bare file name, as in "playMusic
// BGM_Result.mp3".
int RecordingAudio::count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) {
        n += c == call ? 1 : 0;
    }
    return n;
}

// Keeps the file name alone, because the folder has a random name that no expectation could
// contain.
void RecordingAudio::record(const char* op, const std::string& path) {
    calls.push_back(path.empty() ? std::string(op)
                                 : std::string(op) + " " + fs::path(path).filename().string());
}

unsigned RecordingAudio::doPlayEffect(const std::string& path, bool, float, float, float) {
    record("playEffect", path);
    return ++lastId;
}

void RecordingAudio::doPlayMusic(const std::string& path, bool) {
    record("playMusic", path);
    // An empty path counts as no music, so a pause that follows leaves paused false.
    hasMusic = !path.empty();
    paused = false;
}

void RecordingAudio::doPauseMusic() {
    record("pauseMusic", "");
    paused = hasMusic;
}

void RecordingAudio::doResumeMusic() {
    record("resumeMusic", "");
    paused = false;
}

void RecordingAudio::doStopMusic() {
    record("stopMusic", "");
    hasMusic = false;
    paused = false;
}

// Takes the size from measure, so drawn and measured text agree, and fills it with opaque white.
bool BoxFont::renderText(const std::string& fontPath, int size, const std::string& text,
                         TextAlignment, DecodedText& out) {
    if (!measure(fontPath, size, text, out.width, out.height)) {
        return false;
    }
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
    return true;
}

// A character is half the font size wide: "BEST" at size 20 gives 4 * 20 / 2 = 40. A line break
// counts as one more character and adds no height.
bool BoxFont::measure(const std::string&, int size, const std::string& text, int& width,
                      int& height) {
    width = codepoints(text) * size / 2;
    height = size;
    return true;
}

void GameFixture::SetUp() {
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal. A folder
    // of its own keeps tests that run side by side apart.
    char pattern[] = "/tmp/game_tests_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dataDir = root_ + "/data/";
    resourceDir = root_ + "/resources";
    fs::create_directories(dataDir);
    touchFile(fs::path(resourceDir) / "fonts/Tanpel_Basic.ttf");
    for (const char* sound : soundFiles) {
        touchFile(fs::path(resourceDir) / "sounds" / sound);
    }
    fs::create_directories(fs::path(resourceDir) / "particle");
    // The particle file is copied from the source tree because its content counts, unlike that of
    // the files made by touchFile.
    fs::copy_file(fs::path(CLOUDSTEPPER_SOURCE_DIR) / "assets/particle/ending_particle.plist",
                  fs::path(resourceDir) / "particle/ending_particle.plist");
    touchFile(fs::path(resourceDir) / "particle/particle_square.png");
    TextureCache::instance().setDecoder(&squareDecoder);
    Log::setLevel(LogLevel::Error);

    FileUtils& files = FileUtils::instance();
    files.setResourceRoot(resourceDir);
    files.setSearchPaths({"particle", "images", "data", "fonts", "sounds", "images/patterns"});
    files.setWritablePath(dataDir);

    auto recording = std::make_unique<RecordingAudio>();
    // The pointer is taken before ownership moves to the audio engine and is for tests to read;
    // TearDown clears it.
    audio = recording.get();
    AudioEngine::setInstance(std::move(recording));
    Label::setFontRasterizer(&font_);
    // The sink captures this fixture, so it must be closed before the fixture goes. The line is a
    // view, and emplace_back copies it into a string of its own.
    Trace::openSink([this](std::string_view line) {
        std::lock_guard lock(traceMutex);
        trace_.emplace_back(line);
    });
    ScreenCapture::instance().setPngWriter(
        [this](const std::string& path, const std::vector<std::uint8_t>&, int, int) {
            // The capture renames what is written here into place.
            touchFile(path);
            std::lock_guard lock(traceMutex);
            captured.push_back(path);
            return true;
        });
    // A fixed seed makes the random choices the same in each run, so a failure can be repeated.
    seedRandom(12345);
    SoundManager::resetForTests();
    GameViewHelper::resetForTests();
    // Scenes look their pictures up by name, so the frames have to be in the cache before a test
    // builds one.
    addFrames();
    useDevice({1080, 1920});
}

// The test's runtime goes after this; the scenes go first, as the runner ends them, while the
// recording audio, the box font and the folders still exist.
void GameFixture::TearDown() {
    Director::instance().end();
    // A worker may still be inside the PNG writer, which uses this fixture and its folder, so both
    // must stay until it is done.
    ScreenCapture::instance().waitForWorkers();
    Log::setLevel(LogLevel::Info);
    SoundManager::resetForTests();
    GameViewHelper::resetForTests();
    Trace::close();
    audio = nullptr;
    Label::setFontRasterizer(nullptr);
    unseedRandom();
    // With an error code remove_all reports a failure there instead of throwing, so leftovers in
    // the folder do not fail a test.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// The names share one white 4 x 4 texture of 64 bytes; the layout takes its sizes from the frames.
void GameFixture::addFrames() {
    auto* texture = new Texture("test_atlas.png", 4, 4, std::vector<std::uint8_t>(64, 255));
    for (const FrameSize& frame : gameFrames) {
        // Doubling matches the content scale factor of 2 set in useDevice: 50 units become 100
        // pixels here and 50 units again on screen.
        const Size pixels{frame.width * 2, frame.height * 2};
        auto* made = new SpriteFrame(frame.name, texture, Rect{0, 0, pixels.width, pixels.height},
                                     false, Vec2{}, pixels);
        SpriteFrameCache::instance().addSpriteFrame(made, frame.name);
        // Gives up the reference that came with new and leaves the frame to the cache.
        made->release();
    }
    texture->release();
}

// The design width is fixed and the height follows the device: 1080 x 1920 gives 320 x 569, and
// 768 x 1024 gives 320 x 427. A square frame counts as landscape. Call it before building a scene,
// so that the layout sees the new size.
void GameFixture::useDevice(Size framePixels) {
    Director& director = Director::instance();
    director.setView(View::create("Game", framePixels));
    const bool portrait = framePixels.width < framePixels.height;
    director.view()->setDesignResolutionSize(portrait ? 320 : 480, portrait ? 480 : 320,
                                             ResolutionPolicy::FixedWidth);
    director.setContentScaleFactor(2);
    GameViewHelper::resetForTests();
    // As the headless runner does: a capture asked for during a frame drawn without pixels
    // reads that frame from a renderer that keeps them.
    director.addPostDrawHook([](Renderer& drawn) {
        // A frame already drawn by pixelRenderer is left out, so the hook steps in just for
        // requests made while the null renderer was drawing.
        if (&drawn != &pixelRenderer && ScreenCapture::instance().hasPendingRequest()) {
            ScreenCapture::instance().afterDraw(pixelRenderer);
        }
    });
}

Size GameFixture::window() {
    return Director::instance().windowSize();
}

void GameFixture::runScene(Scene* scene) {
    ASSERT_NE(scene, nullptr);
    Director::instance().runWithScene(scene);
}

void GameFixture::frames(int count) {
    static NullRenderer nullRenderer;
    for (int i = 0; i < count; ++i) {
        // Chosen anew for each frame, since an earlier frame in the same call may have asked for a
        // capture.
        Renderer& renderer = ScreenCapture::instance().hasPendingRequest()
                                 ? static_cast<Renderer&>(pixelRenderer)
                                 : static_cast<Renderer&>(nullRenderer);
        Director::instance().stepFrame(renderer);
    }
}

void GameFixture::seconds(float duration) {
    // Rounds to the nearest frame, so that a product just under a whole number does not lose one:
    // 0.3 s gives 18 frames.
    frames(static_cast<int>(std::floor(duration * 60 + 0.5f)));
}

void GameFixture::touch(TouchPhase phase, int id, Vec2 location) {
    // The touch is queued, so it has no effect until the next frame is stepped.
    Director::instance().queueTouch(phase, id, location);
}

// Press and release fall in separate frames, so a tap takes two. A fresh id keeps it apart from
// earlier taps.
void GameFixture::tap(Vec2 location) {
    const int id = nextTouchId_++;
    touch(TouchPhase::Began, id, location);
    frames();
    touch(TouchPhase::Ended, id, location);
    frames();
}

// A bounding box is in the parent's space, so the parent's transform is applied and not the node's
// own, which the box already includes. A node without a parent needs none.
Rect GameFixture::worldBox(const Node* node) {
    const Node* parent = node->getParent();
    return parent ? parent->nodeToWorldTransform().apply(node->boundingBox()) : node->boundingBox();
}

void GameFixture::tapNode(const Node* node) {
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_NE(node, nullptr);
    const Rect box = worldBox(node);
    tap({box.midX(), box.midY()});
}

// Builds a copy under the lock, so callers can go through the result while further lines arrive.
std::vector<std::string> GameFixture::traceLines(const std::string& fragment) const {
    std::lock_guard lock(traceMutex);
    std::vector<std::string> found;
    for (const std::string& line : trace_) {
        if (line.find(fragment) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<std::string> GameFixture::hostArgs(const std::string& name) const {
    std::vector<std::string> args;
    for (const std::string& line : traceLines("\"ev\":\"host\",\"name\":\"" + name + "\",")) {
        // The 8 skips the characters of "args":[ itself. The text ends at the first closing
        // bracket, so arguments read this way must not contain one.
        const std::size_t start = line.find("\"args\":[") + 8;
        const std::size_t end = line.find(']', start);
        args.push_back(line.substr(start, end - start));
    }
    return args;
}

int GameFixture::hostCount(const std::string& name) const {
    return static_cast<int>(hostArgs(name).size());
}

int GameFixture::storeFlushes() const {
    return static_cast<int>(traceLines("\"ev\":\"store\",\"op\":\"flush\"").size());
}

// Drops the trace lines alone; recorded audio calls and captured paths stay.
void GameFixture::clearTrace() {
    std::lock_guard lock(traceMutex);
    trace_.clear();
}

} // namespace gametest
