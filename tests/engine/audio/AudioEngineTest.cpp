/*
 * Tests the public AudioEngine calls in front of two backends: one that records what reaches it
 * and one that plays nothing. A call is followed along two paths, the trace line it writes and the
 * backend call it causes, and the two are compared with expected lists in order. The remaining
 * tests cover the clamping of arguments, the music state kept without any sound, and the
 * replacement of the process-wide engine.
 */
#include "engine/audio/SilentAudio.h"
#include "engine/base/Trace.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/audio/RecordingAudio.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::RecordingAudio;
using testing::TemporaryResources;

// Trace lines from "ev" on, so frame numbers do not matter.
class TraceCollector {
  public:
    TraceCollector() {
        // The sink captures this object's address, so the collector must stay in place until its
        // destructor closes the trace.
        Trace::openSink([this](std::string_view line) {
            const std::size_t at = line.find("\"ev\"");
            // Copies the text out of the view. A line without "ev" is kept whole, so it shows up
            // as a mismatch and is not lost.
            lines.emplace_back(at == std::string_view::npos ? line : line.substr(at));
        });
    }
    ~TraceCollector() { Trace::close(); }
    std::vector<std::string> lines;
};

TEST(AudioEngineTest, EveryTracedOperationWritesItsLineWhateverTheBackendDoes) {
    TemporaryResources resources;
    // One byte is enough: the file only has to exist for its name to resolve, as the recording
    // backend does not decode it.
    resources.write("SE_Jump.mp3", {1});
    resources.write("BGM_Title.mp3", {1});
    TraceCollector trace;
    RecordingAudio audio;

    audio.preloadEffect("SE_Jump.mp3");
    audio.preloadBackgroundMusic("BGM_Title.mp3");
    // The recorder returns the number of calls so far as the id. This is the third call, hence
    // "pauseEffect 3" in the list below.
    const unsigned id = audio.playEffect("SE_Jump.mp3", false, 1.0f, 0.0f, 1.0f);
    audio.playEffect("missing.mp3");
    // Pausing a single effect reaches the backend but writes no trace line, which is why 12 calls
    // are expected against 11 lines.
    audio.pauseEffect(id);
    audio.playBackgroundMusic("BGM_Title.mp3", true);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    audio.stopBackgroundMusic();
    audio.pauseAllEffects();
    audio.resumeAllEffects();
    audio.stopAllEffects();

    const std::vector<std::string> expected = {
        R"("ev":"audio","op":"preload","file":"SE_Jump.mp3"})",
        R"("ev":"audio","op":"preload","file":"BGM_Title.mp3"})",
        R"("ev":"audio","op":"playEffect","file":"SE_Jump.mp3"})",
        R"("ev":"audio","op":"playEffect","file":"missing.mp3"})",
        R"("ev":"audio","op":"playMusic","file":"BGM_Title.mp3"})",
        R"("ev":"audio","op":"pauseMusic"})",
        R"("ev":"audio","op":"resumeMusic"})",
        R"("ev":"audio","op":"stopMusic"})",
        R"("ev":"audio","op":"pauseEffects"})",
        R"("ev":"audio","op":"resumeEffects"})",
        R"("ev":"audio","op":"stopEffects"})",
    };
    // Fatal, so that the loop below cannot index past the end of the collected lines.
    ASSERT_EQ(trace.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(trace.lines[i], expected[i]) << "trace line " << i;
    }

    // The backend gets resolved paths, an empty one for a missing file, and the arguments.
    const std::string jump = resources.path() + "/SE_Jump.mp3";
    const std::string title = resources.path() + "/BGM_Title.mp3";
    const std::vector<std::string> calls = {
        "preloadEffect " + jump,
        "preloadMusic " + title,
        "playEffect " + jump + " loop=0 pitch=1.000000 pan=0.000000 gain=1.000000",
        "playEffect  loop=0 pitch=1.000000 pan=0.000000 gain=1.000000",
        "pauseEffect 3",
        "playMusic " + title + " loop=1",
        "pauseMusic",
        "resumeMusic",
        "stopMusic",
        "pauseAllEffects",
        "resumeAllEffects",
        "stopAllEffects",
    };
    EXPECT_EQ(audio.calls, calls);
}

// Pan -3 becomes -1 and gain -1 becomes 0, while pitch 2 and the loop flag pass through unchanged.
TEST(AudioEngineTest, OutOfRangePanAndGainAreClampedBeforeTheBackend) {
    TemporaryResources resources;
    resources.write("a.wav", {1});
    RecordingAudio audio;
    audio.playEffect("a.wav", true, 2.0f, -3.0f, -1.0f);
    ASSERT_EQ(audio.calls.size(), 1u);
    EXPECT_NE(audio.calls[0].find("loop=1 pitch=2.000000 pan=-1.000000 gain=0.000000"),
              std::string::npos)
        << audio.calls[0];
}

TEST(AudioEngineTest, SilentBackendKeepsTheMusicStateAPlayerWould) {
    TemporaryResources resources;
    resources.write("m.mp3", {1});
    SilentAudio audio;
    // The steps share one engine and run in order, so each expected state depends on the rows
    // above it. For example, "resume after stop" stays false because the stop ended the music that
    // the earlier resume could still continue.
    struct Step {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*act)(SilentAudio&);
        bool playing;
    } steps[] = {
        {"nothing yet", [](SilentAudio&) {}, false},
        {"pause with no music", [](SilentAudio& a) { a.pauseBackgroundMusic(); }, false},
        {"resume with no music", [](SilentAudio& a) { a.resumeBackgroundMusic(); }, false},
        {"play", [](SilentAudio& a) { a.playBackgroundMusic("m.mp3", true); }, true},
        {"pause", [](SilentAudio& a) { a.pauseBackgroundMusic(); }, false},
        {"resume", [](SilentAudio& a) { a.resumeBackgroundMusic(); }, true},
        {"stop", [](SilentAudio& a) { a.stopBackgroundMusic(); }, false},
        {"resume after stop", [](SilentAudio& a) { a.resumeBackgroundMusic(); }, false},
        {"play a missing file", [](SilentAudio& a) { a.playBackgroundMusic("nope.mp3"); }, false},
    };
    for (const Step& step : steps) {
        step.act(audio);
        EXPECT_EQ(audio.isBackgroundMusicPlaying(), step.playing)
            << step.what << ": expected playing=" << step.playing;
    }
    // Two plays of one file must give different ids, since an id stands for one playing sound and
    // not for the file; 0 means nothing was played.
    const unsigned first = audio.playEffect("m.mp3");
    const unsigned second = audio.playEffect("m.mp3");
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(audio.playEffect("nope.mp3"), 0u) << "a missing effect plays nothing";
}

TEST(AudioEngineTest, TheProcessWideEngineIsSilentUntilReplaced) {
    // Passing null brings the silent engine back, whatever was installed before.
    AudioEngine::setInstance(nullptr);
    EXPECT_NE(dynamic_cast<SilentAudio*>(&AudioEngine::instance()), nullptr);
    auto recording = std::make_unique<RecordingAudio>();
    // Ownership moves to the engine on the next line, so this pointer is for use only while the
    // recorder is installed.
    RecordingAudio* raw = recording.get();
    AudioEngine::setInstance(std::move(recording));
    AudioEngine::instance().stopAllEffects();
    EXPECT_EQ(raw->calls, std::vector<std::string>{"stopAllEffects"});
    AudioEngine::setInstance(nullptr);
}

} // namespace
} // namespace engine
