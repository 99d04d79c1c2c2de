// The host's own thread asks for the window size before the game starts (as an app's start-up
// may) and then sends rewards and permission results while the game builds its title. Each
// run is a fresh process: which thread calls the engine first matters only once.

#include "JniTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Set by the parent test for its child process. It names the run's folder, and its presence tells
// OneGame that it is running as a child.
constexpr const char* runFolderVariable = "CLOUDSTEPPER_JNI_RUN_FOLDER";
// Passed to the host's thread and used for the expected counts: 20 permission events, 20 tweet
// events and at least 40 hints.
constexpr int rounds = 20;

// Reads the whole file without newline translation. A file that cannot be opened gives an empty
// string.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// One game with the host thread calling in; run only as a child of the test below.
TEST(HostThreadFirstRun, OneGame) {
    // Skipped without the variable, so an ordinary run of the whole program does not play this
    // game in a process where other tests may already have used the engine.
    const char* folderText = std::getenv(runFolderVariable);
    if (folderText == nullptr) {
        GTEST_SKIP() << "runs as a child of HostThreadFirst";
    }
    const fs::path folder(folderText);
    JNIEnv* env = jnitest::env();
    // Started before runMain, so that the host's thread is the first to call into the engine.
    jnitest::callHostVoid("startHostThread", "(I)V", static_cast<jint>(rounds));
    // The host asks before anything of the game exists.
    EXPECT_FALSE(env->ExceptionCheck());
    jclass host = env->FindClass("tanpelgames/cloudstepper/cloudstepper");
    ASSERT_NE(host, nullptr);
    jmethodID firstWidth = env->GetStaticMethodID(host, "firstWidth", "()F");
    jmethodID runMain = env->GetStaticMethodID(host, "runMain", "([Ljava/lang/String;)I");
    jmethodID join = env->GetStaticMethodID(host, "joinHostThread", "()Z");
    jmethodID finished = env->GetStaticMethodID(host, "finished", "()Z");
    ASSERT_TRUE(firstWidth && runMain && join && finished);
    // The width the host's thread was given, or a negative number while it has not asked yet; the
    // wait below depends on that.
    auto askedWidth = [&] {
        const float width = env->CallStaticFloatMethod(host, firstWidth);
        EXPECT_FALSE(env->ExceptionCheck());
        return width;
    };
    // Waits up to 10000 times 1 ms, about ten seconds. The game must not start before the answer
    // is there, or the order under test would be left to chance. If the host never asks, the width
    // stays negative and the next check fails.
    for (int i = 0; i < 10000 && askedWidth() < 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(askedWidth(), 0.0f) << "before start-up there is no window";

    const fs::path trace = folder / "trace.jsonl";
    // 600 frames of 1/60 s make ten seconds of game. The trace and the data go into the run's own
    // folder, so runs do not affect each other.
    jobjectArray args = jnitest::stringArray(
        env, {u"--headless", u"--device", u"360x640", u"--frames", u"600", u"--seed", u"3",
              u"--resources", jnitest::utf16FromUtf8(CLOUDSTEPPER_RESOURCES), u"--data-dir",
              jnitest::utf16FromUtf8((folder / "data").string()), u"--trace",
              jnitest::utf16FromUtf8(trace.string())});
    const jint status = env->CallStaticIntMethod(host, runMain, args);
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(status, 0);
    // Ten seconds of game leave the host thread ample time; what it sent later went unheard.
    const bool sentInTime = env->CallStaticBooleanMethod(host, finished) != JNI_FALSE;
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(env->CallStaticBooleanMethod(host, join)) << "the host thread did not finish";
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(args);
    env->DeleteLocalRef(host);

    // Checked after the join and the clean-up, so that a late host thread is still waited for. The
    // counts below mean nothing if it sent part of its calls too late.
    ASSERT_TRUE(sentInTime) << "the game ended before the host thread had sent everything";

    // Every answer was handed to the game's thread: raised in a stepped frame, once each.
    std::map<std::string, int> events;
    int hints = 0;
    int outsideFrames = 0;
    std::string firstOutside;
    std::istringstream lines(readFile(trace));
    std::string line;
    // A trace line is either a hint call, which is counted, or an event, which is counted by name;
    // other lines are passed over.
    while (std::getline(lines, line)) {
        if (line.find(R"("ev":"hostcall","name":"hintNormCompleted","args":[true])") !=
            std::string::npos) {
            ++hints;
        }
        const std::size_t at = line.find(R"("ev":"event","name":")");
        if (at == std::string::npos) {
            continue;
        }
        // The searched text is 21 characters long, so the name starts at at + 21 and ends before
        // the next quote. For "name":"XXXXX" the length comes out as 5.
        const std::string name = line.substr(at + 21, line.find('"', at + 21) - at - 21);
        ++events[name];
        // rfind from position 0 tests the start of the line alone. Frame 0 means that no frame had
        // been stepped when the event was raised.
        if (line.rfind(R"({"frame":0,)", 0) == 0) {
            firstOutside = firstOutside.empty() ? line : firstOutside;
            ++outsideFrames;
        }
    }
    EXPECT_EQ(outsideFrames, 0) << "events raised outside a frame, the first: " << firstOutside;
    EXPECT_GE(hints, 2 * rounds);
    // Compared with the hints found in the trace, not with a fixed number, as the host may send
    // more than two a round. A name that never occurred counts as 0.
    EXPECT_EQ(events["ShareDeHint"], hints);
    EXPECT_EQ(events["PermissionsResultExternalStorage"], rounds);
    EXPECT_EQ(events["XXXXX"], rounds);
}

// Starts this same program again for each run, with a filter that picks OneGame alone, so a child
// does not start children itself. All runs are made even after a failure, because a fault that
// depends on timing may show in just some of them.
TEST(HostThreadFirst, EveryGameStartedAfterTheHostAskedFirstHearsEveryAnswer) {
    // The process id keeps the folders of two test programs running at the same time apart.
    const fs::path root =
        fs::temp_directory_path() / ("jni-host-first-" + std::to_string(getpid()));
    int failed = 0;
    std::string firstFailure;
    for (int run = 0; run < CLOUDSTEPPER_HOST_FIRST_RUNS; ++run) {
        const fs::path folder = root / std::to_string(run);
        fs::create_directories(folder);
        const std::string command = std::string(runFolderVariable) + "='" + folder.string() + "' " +
                                    jnitest::ownCommand() +
                                    " --gtest_filter=HostThreadFirstRun.OneGame >'" +
                                    (folder / "out.txt").string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        // A child ended by a signal has no exit status, so WIFEXITED must be asked before
        // WEXITSTATUS.
        const bool passed = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
        if (!passed) {
            ++failed;
            if (firstFailure.empty()) {
                firstFailure = "run " + std::to_string(run) +
                               (WIFEXITED(raw) ? " exited " + std::to_string(WEXITSTATUS(raw))
                                               : std::string(" was killed")) +
                               ":\n" + readFile(folder / "out.txt");
            }
        }
    }
    // The first failure's output is already in memory, so the folders can go before the result is
    // checked. With an error code remove_all does not throw when a file cannot be deleted.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    EXPECT_EQ(failed, 0) << failed << " of " << CLOUDSTEPPER_HOST_FIRST_RUNS
                         << " runs failed; the first: " << firstFailure;
}

} // namespace
