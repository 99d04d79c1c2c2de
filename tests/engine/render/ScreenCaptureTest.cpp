/*
 * Follows a screen capture from the request to the file on disk and the callback. captureScreen()
 * leaves a request pending until a frame is stepped with a renderer that keeps pixels; the picture
 * is then written, and the answer runs from the main-thread queue. Most tests therefore step once
 * with the offscreen renderer and once with the null one. Where the capture does not wait for its
 * encoder, waitForWorkers() and then runPending() take the place of the second step. Each test
 * writes into a temporary folder of its own, so leftovers can be seen.
 */
#include "engine/render/ScreenCapture.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Trace.h"
#include "engine/media/ImageDecoder.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/render/PngWriter.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/engine/platform/FileOperations.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace engine {
namespace {

// Tests keep this in a std::optional, so that no answer yet differs from an answer of false.
struct Answer {
    bool ok = false;
    std::string path;
};

// While it lives, no file of this process grows past `bytes`: a write beyond fails (as on a
// full disk) instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit drops, so no write can meet the limit while the
    // default action would still end the process. Only the soft limit changes; an unprivileged
    // process could not raise a lowered hard limit again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the old limit returns before the old signal handler does.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// Gives an empty string when the file cannot be opened, so failure messages can use it for a file
// that may not exist.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Linux keeps one entry per thread of the process in this directory. The calling thread is
// included, so only the difference between two counts is meaningful.
int threadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

class ScreenCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array. The
        // slash added to the folder lets tests append file names directly.
        char pattern[] = "/tmp/capture-test-XXXXXX";
        folder = std::string(mkdtemp(pattern)) + "/";
        FileUtils::instance().setWritablePath(folder);
        Director& director = Director::instance();
        director.setView(View::create("capture test", Size{120, 80}));
        // Left half red, right half the black clear colour.
        Scene* scene = Scene::create();
        scene->addChild(ColorLayer::create(Color4B{255, 0, 0, 255}, 60, 80));
        director.runWithScene(scene);
        // Same size as the view, so one design unit is one pixel of the captured picture.
        offscreen = OffscreenRenderer::create(120, 80);
        ASSERT_NE(offscreen, nullptr);
        // Keeps capture events only, cut to start at their "ev" field, so a test can compare the
        // rest exactly whatever comes before it. The sink refers to this fixture, which is why
        // TearDown closes the trace.
        Trace::openSink([this](std::string_view line) {
            if (line.find("\"ev\":\"capture\"") != std::string_view::npos) {
                traced.emplace_back(line.substr(line.find("\"ev\"")));
            }
        });
    }
    void TearDown() override {
        // Nothing may be answered into a test that has ended.
        ScreenCapture::instance().failPendingRequests();
        // Workers must finish before the queue is cleared, since one still running could add
        // another answer. The callbacks refer to locals of a test body that has already returned.
        ScreenCapture::instance().waitForWorkers();
        MainThreadQueue::instance().clear();
        // The capture object is a singleton, so a changed mode or writer would carry over into the
        // next test. A test's writer may also refer to that test's locals, so it is dropped once
        // the workers are done.
        ScreenCapture::instance().setWaitForEncoder(true);
        ScreenCapture::instance().setPngWriter({});
        Trace::close();
        AutoreleasePool::instance().drain();
        std::filesystem::remove_all(folder);
    }

    // The callback holds a reference, so the optional must live until the answer is delivered. A
    // second answer would overwrite the first unnoticed; the flood tests count answers for that
    // reason.
    CaptureCallback recordInto(std::optional<Answer>& answer) {
        return [&answer](bool ok, const std::string& path) { answer = Answer{ok, path}; };
    }

    std::string folder;
    std::unique_ptr<OffscreenRenderer> offscreen;
    // Steps frames, and with them the queued functions, without providing pixels for a capture.
    NullRenderer null;
    std::vector<std::string> traced;
};

// Names of what is in the folder, for messages.
std::string listing(const std::string& folder) {
    // A space goes before every name, so a result of " taken" means exactly that one entry.
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names += " " + entry.path().filename().string();
    }
    return names;
}

TEST_F(ScreenCaptureTest, HeadlessCaptureAnswersOneFrameLaterWithTheDrawnPicture) {
    Director& director = Director::instance();
    director.stepFrame(null);
    std::optional<Answer> answer;
    captureScreen(recordInto(answer), "result.png");
    EXPECT_TRUE(ScreenCapture::instance().hasPendingRequest());
    // This step takes the picture and uses up the request, but the answer is only queued. The null
    // step after it delivers the answer, although that frame has no pixels of its own.
    director.stepFrame(*offscreen);
    EXPECT_FALSE(answer) << "the answer must wait for the next frame's queued functions";
    EXPECT_FALSE(ScreenCapture::instance().hasPendingRequest());
    director.stepFrame(null);
    ASSERT_TRUE(answer) << "no answer in the frame after the capture";
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->path, folder + "result.png");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0], R"("ev":"capture","path":")" + folder + R"(result.png","ok":true})");

    std::ifstream in(answer->path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    DecodedImage image;
    ASSERT_TRUE(defaultImageDecoder().decode(bytes.data(), bytes.size(), answer->path, image));
    ASSERT_EQ(image.width, 120);
    ASSERT_EQ(image.height, 80);
    // Pixels are stored row by row, four bytes each. The halves meet at x = 60, so x = 30 and x =
    // 90 probe their middles.
    auto pixel = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y * image.width + x) * 4;
        return Color4B{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
    };
    EXPECT_TRUE(testing::near(pixel(30, 40), {255, 0, 0, 255}))
        << "left half: got " << testing::describe(pixel(30, 40));
    EXPECT_TRUE(testing::near(pixel(90, 40), {0, 0, 0, 255}))
        << "right half: got " << testing::describe(pixel(90, 40));
}

TEST_F(ScreenCaptureTest, CapturesThatCannotBeWrittenAnswerFalse) {
    std::filesystem::create_directory(folder + "taken");
    struct Case {
        const char* what;
        std::string fileName;
    } cases[] = {
        {"a folder that does not exist", "no/such/folder/x.png"},
        {"an empty name", ""},
        {"a device that takes no bytes", "/dev/full"},
        {"a folder where the file goes", "taken"},
    };
    Director& director = Director::instance();
    for (const Case& c : cases) {
        // Events pile up over the whole test, so they are cleared to check that each failure is
        // traced exactly once.
        traced.clear();
        std::optional<Answer> answer;
        captureScreen(recordInto(answer), c.fileName);
        director.stepFrame(*offscreen);
        director.stepFrame(null);
        ASSERT_TRUE(answer) << c.what << ": no answer";
        EXPECT_FALSE(answer->ok) << c.what << ": expected failure";
        EXPECT_EQ(traced.size(), 1u) << c.what;
        EXPECT_EQ(listing(folder), " taken") << c.what << ": left a file behind";
    }
    // The device node must still be there: a writer that renames a finished file over its target,
    // or deletes the target on failure, could have replaced or removed it.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(ScreenCaptureTest, ACaptureWaitsThroughFramesWithoutPixels) {
    Director& director = Director::instance();
    std::optional<Answer> answer;
    captureScreen(recordInto(answer), "late.png");
    for (int frame = 0; frame < 3; ++frame) {
        director.stepFrame(null);
    }
    EXPECT_FALSE(answer) << "answered from frames that kept no pixels";
    EXPECT_TRUE(ScreenCapture::instance().hasPendingRequest());
    director.stepFrame(*offscreen);
    director.stepFrame(null);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    // A PNG file starts with one non-text byte followed by the letters PNG, hence three characters
    // from index 1.
    EXPECT_EQ(readBytes(folder + "late.png").substr(1, 3), "PNG");
}

TEST_F(ScreenCaptureTest, WindowedCaptureAnswersOnceTheEncoderIsDone) {
    ScreenCapture::instance().setWaitForEncoder(false);
    std::optional<Answer> answer;
    captureScreen(recordInto(answer), "window.png");
    Director::instance().stepFrame(*offscreen);
    // Holds however quickly the worker finishes, because the answer waits in the main-thread queue
    // until runPending() empties it.
    EXPECT_FALSE(answer);
    ScreenCapture::instance().waitForWorkers();
    MainThreadQueue::instance().runPending();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    EXPECT_TRUE(std::filesystem::exists(folder + "window.png"));
}

TEST_F(ScreenCaptureTest, AFileCutShortIsFalseAndLeavesNothing) {
    std::optional<Answer> answer;
    {
        // Less than a PNG's header and first chunk.
        const FileSizeLimit limit(16);
        // Request and both steps stay inside the block so that the whole write meets the limit,
        // which applies to every thread of the process. It is lifted before the checks run. A
        // PNG's signature and header chunk take 8 + 25 = 33 bytes, so 16 cuts the file within
        // them.
        captureScreen(recordInto(answer), "result.png");
        Director::instance().stepFrame(*offscreen);
        Director::instance().stepFrame(null);
    }
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok) << "a truncated file of " << readBytes(folder + "result.png").size()
                             << " bytes was reported written";
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find(R"("ok":false)"), std::string::npos) << traced[0];
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "left behind:" << listing(folder);
}

TEST_F(ScreenCaptureTest, PlantedLinksAreNeitherFollowedNorRemoved) {
    const std::string victim = folder + "victim.txt";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before any link points to it.
    std::ofstream(victim) << "not a picture";
    std::vector<std::string> links;
    for (int serial = 1; serial <= 64; ++serial) {
        // Occupies 64 names next to the result that a partly written file could use. Opening one
        // for writing would change the victim through the link, and cleaning up by name would
        // delete the link.
        links.push_back(folder + "result.png.partial" + std::to_string(serial));
        std::filesystem::create_symlink(victim, links.back());
    }
    // A link where the picture goes is replaced, not written through.
    std::filesystem::create_symlink(victim, folder + "result.png");
    std::optional<Answer> answer;
    captureScreen(recordInto(answer), "result.png");
    Director::instance().stepFrame(*offscreen);
    Director::instance().stepFrame(null);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    EXPECT_TRUE(readBytes(victim) == "not a picture") << "the capture wrote through a planted link";
    // symlink_status looks at the entry itself. Following it would also report a regular file if
    // the link to the victim were still in place.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(answer->path)));
    EXPECT_EQ(readBytes(answer->path).substr(1, 3), "PNG");
    for (const std::string& link : links) {
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link << " was moved or removed";
    }
}

// Two limits are checked while no writer can finish: how many threads are started and how many
// requests stay unanswered. Once the gate opens, each request must have had exactly one answer,
// whether it succeeded or not.
TEST_F(ScreenCaptureTest, AFloodInOneFrameRunsFewWritersAndAnswersEveryRequestOnce) {
    constexpr int requests = 2000;
    ScreenCapture& capture = ScreenCapture::instance();
    capture.setWaitForEncoder(false);
    // Writers wait at a gate until the requests are counted, so what runs at once shows.
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool open = false;
    capture.setPngWriter(
        [&](const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
            std::unique_lock lock(gateMutex);
            gateOpened.wait(lock, [&] { return open; });
            // Unlocked before writing, so the gate's mutex does not force the writers to run one
            // after another.
            lock.unlock();
            return writePng(path, rgba, width, height);
        });
    // One counter per request shows both a missing and a doubled answer, which a single total
    // could hide. The callbacks change plain ints without a lock, which relies on answers running
    // on this thread.
    std::vector<int> answers(requests, 0);
    int succeeded = 0;
    const int threadsBefore = threadCount();
    for (int i = 0; i < requests; ++i) {
        captureScreen(
            [&answers, &succeeded, i](bool ok, const std::string&) {
                ++answers[static_cast<std::size_t>(i)];
                succeeded += ok ? 1 : 0;
            },
            "flood.png");
    }
    Director::instance().stepFrame(*offscreen);
    // This check and the next on the count of waiting requests must not leave the function on
    // failure: the gate is still shut, and the waiting writers refer to its locals.
    EXPECT_LE(threadCount() - threadsBefore, 4) << "a thread for every capture";
    Director::instance().stepFrame(null);
    // Requests still at 0 are those held back by the gate. At most 64 may be, so at least 1936 of
    // the 2000 must already have been answered.
    const auto waiting = std::count(answers.begin(), answers.end(), 0);
    EXPECT_LE(waiting, 64) << "requests that cannot be taken must be answered at once";
    {
        std::lock_guard lock(gateMutex);
        // Set under the mutex, so a writer that has just found the gate shut cannot miss the
        // notification.
        open = true;
    }
    gateOpened.notify_all();
    capture.waitForWorkers();
    MainThreadQueue::instance().runPending();

    for (int i = 0; i < requests; ++i) {
        ASSERT_EQ(answers[static_cast<std::size_t>(i)], 1) << "request " << i;
    }
    // Requests that were turned down must be traced too, not only the pictures that were written.
    EXPECT_EQ(traced.size(), static_cast<std::size_t>(requests));
    EXPECT_GE(succeeded, 1);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "flood.png") << "left behind";
    }
    EXPECT_EQ(readBytes(folder + "flood.png").substr(1, 3), "PNG");
}

// Here the capture waits for its encoder, so two steps must deliver all 2000 answers without
// waitForWorkers() or runPending(). Whether each one succeeded is not checked.
TEST_F(ScreenCaptureTest, AHeadlessFloodIsAllAnsweredInTheNextFrame) {
    constexpr int requests = 2000;
    std::vector<int> answers(requests, 0);
    for (int i = 0; i < requests; ++i) {
        captureScreen(
            [&answers, i](bool, const std::string&) { ++answers[static_cast<std::size_t>(i)]; },
            "flood.png");
    }
    Director::instance().stepFrame(*offscreen);
    Director::instance().stepFrame(null);
    for (int i = 0; i < requests; ++i) {
        ASSERT_EQ(answers[static_cast<std::size_t>(i)], 1) << "request " << i;
    }
    EXPECT_EQ(traced.size(), static_cast<std::size_t>(requests));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "flood.png") << "left behind";
    }
}

// The capture's write as the store's flush is tested: every state a power cut can leave while
// the picture is written shows no picture or the whole one, and an answer of ok is never lost.
TEST_F(ScreenCaptureTest, APowerCutWhileAPictureIsWrittenLeavesNoneOrTheWholeOne) {
    // The folder's contents before the capture are the starting point from which crashStates
    // builds its states.
    const testing_platform::DiskFiles before = testing_platform::filesIn(folder);
    std::vector<testing_platform::RecordedOperation> operations;
    std::optional<Answer> answer;
    {
        testing_platform::OperationRecorder recorder;
        captureScreen(recordInto(answer), "result.png");
        Director::instance().stepFrame(*offscreen);
        Director::instance().stepFrame(null);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(answer->ok);
        // Taken after the answer has arrived and while the recorder still exists, so the list
        // covers the complete write.
        operations = recorder.recorded();
    }
    ASSERT_FALSE(operations.empty()) << "the capture's write went around the file layer";
    // The file really written serves as the reference for the whole picture in every simulated
    // state.
    const std::string picture = readBytes(answer->path);
    ASSERT_EQ(picture.substr(1, 3), "PNG");
    int cutsWithout = 0;
    int cutsWith = 0;
    for (const auto& state : testing_platform::crashStates(before, operations)) {
        SCOPED_TRACE("a cut after operation " + std::to_string(state.operationsDone));
        const auto found = state.files.find(answer->path);
        // With all operations done the caller has been told ok, so a missing picture is no longer
        // acceptable. In earlier states it may be missing, but if present it must be complete.
        if (state.operationsDone == operations.size()) {
            ASSERT_TRUE(found != state.files.end() && found->second == picture)
                << "the capture was answered ok, and the picture was lost";
        }
        if (found == state.files.end()) {
            ++cutsWithout;
        } else {
            ASSERT_TRUE(found->second == picture) << "a cut picture of " << found->second.size()
                                                  << " bytes instead of " << picture.size();
            ++cutsWith;
        }
    }
    // Both outcomes must occur. Otherwise the loop could pass without having seen a cut before the
    // picture appeared and one after.
    EXPECT_GT(cutsWithout, 0);
    EXPECT_GT(cutsWith, 0);
}

} // namespace
} // namespace engine
