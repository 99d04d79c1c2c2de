// The Java host's runMain: its arguments arrive as the characters Java holds, and one game runs
// at a time.

#include "JniTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a folder that carries the process id, so test programs running at the same time
// don't share files.
class RunMain : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("jni-run-main-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(folder, ignored);
    }

    // The game's options for a small headless run with its data in `data`.
    static std::vector<std::u16string> options(const fs::path& data) {
        // The paths are converted from UTF-8 to UTF-16 because stringArray takes the code units
        // Java will hold. Callers append their own options after these.
        return {u"--headless",
                u"--device",
                u"360x640",
                u"--resources",
                jnitest::utf16FromUtf8(CLOUDSTEPPER_RESOURCES),
                u"--data-dir",
                jnitest::utf16FromUtf8(data.string())};
    }

    fs::path folder;
};

TEST_F(RunMain, PathsBeyondTheBasicPlaneNameTheirOwnFiles) {
    // A cloud with sun (U+1F324) and a climber (U+1F9D7): Java holds each as a surrogate pair.
    const fs::path data = folder / "雲-\xF0\x9F\x8C\xA4-data";
    const fs::path script = folder / "手順-\xF0\x9F\xA7\x97.txt";
    // The unnamed stream closes at the end of the statement, so the script is complete on disk
    // before the game opens it. The dump has a relative name and is expected in the data folder.
    std::ofstream(script, std::ios::binary) << "frames 2\ndump tree.json\n";
    std::vector<std::u16string> args = options(data);
    args.push_back(u"--script");
    args.push_back(jnitest::utf16FromUtf8(script.string()));
    JNIEnv* env = jnitest::env();
    // Checks the test's own converter first, so a wrong pair there isn't mistaken for a fault in
    // runMain.
    ASSERT_EQ(jnitest::utf16FromUtf8("\xF0\x9F\x8C\xA4"), u"\U0001F324");
    jclass host = env->FindClass("tanpelgames/cloudstepper/cloudstepper");
    jmethodID runMain = env->GetStaticMethodID(host, "runMain", "([Ljava/lang/String;)I");
    ASSERT_NE(runMain, nullptr);
    jobjectArray array = jnitest::stringArray(env, args);
    const jint status = env->CallStaticIntMethod(host, runMain, array);
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(host);
    EXPECT_EQ(status, 0) << "the script was not found under its own name";
    EXPECT_TRUE(fs::exists(data / "tree.json")) << "the dump went elsewhere";
    std::vector<std::string> entries;
    // If the names were converted wrongly, for instance with each surrogate encoded separately,
    // the game would make a folder beside the intended one. Listing the parent shows such an extra
    // entry, which the two checks above might miss.
    for (const auto& entry : fs::directory_iterator(folder)) {
        entries.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> expected = {data.filename().string(), script.filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected) << "a file was made under another name";
}

TEST_F(RunMain, SecondCallWhileOneRunsIsRefused) {
    std::vector<std::u16string> args = options(folder / "data");
    // The frame count makes the first game end by itself, so the call returns.
    args.insert(args.end(), {u"--frames", u"3", u"--log-level", u"debug"});
    JNIEnv* env = jnitest::env();
    jnitest::LogCapture log;
    jobjectArray array = jnitest::stringArray(env, args);
    testing::internal::CaptureStderr();
    auto codes = static_cast<jintArray>(
        jnitest::callHostObject("runTwiceAtOnce", "([Ljava/lang/String;)[I", array));
    // The capture ends before the first fatal check, so a failing test can't leave stderr
    // redirected.
    const std::string err = testing::internal::GetCapturedStderr();
    env->DeleteLocalRef(array);
    ASSERT_NE(codes, nullptr);
    // Starting at -1 keeps a failed copy from looking like a successful first game.
    jint answer[2] = {-1, -1};
    env->GetIntArrayRegion(codes, 0, 2, answer);
    env->DeleteLocalRef(codes);
    EXPECT_EQ(answer[0], 0) << "the first game should run to its end";
    EXPECT_NE(answer[1], 0) << "a second game started beside the first";
    EXPECT_NE(err.find("a game is already running in this process"), std::string::npos) << err;
    // The game that ran started through the native start-up hook; the refused one made nothing.
    const std::vector<std::string> main = log.messages("main");
    // Counted rather than searched for: two matches would mean that the refused call had got as
    // far as creating an application.
    EXPECT_EQ(std::count(main.begin(), main.end(), "native start-up: creating the application"), 1);
}

} // namespace
