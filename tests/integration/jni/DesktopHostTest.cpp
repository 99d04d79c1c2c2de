// The desktop Java host (host/java): what it prints for each call, its storage-permission
// request answering later from a thread of its own, and the game's shutdown when the VM is
// ended by a signal.

#include "Classes/platform/NativeBridge.h"
#include "JniTestSupport.h"
#include "engine/base/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#ifdef CLOUDSTEPPER_NATIVE_LIBRARY
#include "desktop/tests/ShutdownScenario.h"
#endif

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

namespace {

using engine::Director;

// Points System.out at a buffer while alive.
class JavaOutputCapture {
  public:
    // Builds a PrintStream over a byte buffer and makes it System.out. take reads the buffer
    // through the members set here, and the destructor puts the saved stream back.
    JavaOutputCapture() {
        JNIEnv* env = jnitest::env();
        jclass bufferClass = env->FindClass("java/io/ByteArrayOutputStream");
        jobject buffer =
            env->NewObject(bufferClass, env->GetMethodID(bufferClass, "<init>", "()V"));
        // The local reference to the buffer is deleted at the end of the constructor, so the
        // member holds a global one that later calls can still use.
        buffer_ = env->NewGlobalRef(buffer);
        toString_ =
            env->GetMethodID(bufferClass, "toString", "(Ljava/lang/String;)Ljava/lang/String;");
        reset_ = env->GetMethodID(bufferClass, "reset", "()V");
        jclass printClass = env->FindClass("java/io/PrintStream");
        jstring charset = env->NewStringUTF("UTF-8");
        // JNI_TRUE turns on autoflush, so a println reaches the buffer without a separate flush.
        // Naming the charset keeps the Japanese texts intact whatever the platform's default is;
        // take decodes with the same one.
        jobject stream = env->NewObject(
            printClass,
            env->GetMethodID(printClass, "<init>", "(Ljava/io/OutputStream;ZLjava/lang/String;)V"),
            buffer, JNI_TRUE, charset);
        system_ = static_cast<jclass>(env->NewGlobalRef(env->FindClass("java/lang/System")));
        jfieldID out = env->GetStaticFieldID(system_, "out", "Ljava/io/PrintStream;");
        // Read before setOut below: afterwards the field would hold the capturing stream, and
        // there would be nothing to restore.
        original_ = env->NewGlobalRef(env->GetStaticObjectField(system_, out));
        setOut_ = env->GetStaticMethodID(system_, "setOut", "(Ljava/io/PrintStream;)V");
        env->CallStaticVoidMethod(system_, setOut_, stream);
        EXPECT_FALSE(env->ExceptionCheck());
        // Local references last until control returns to Java or the thread detaches, so they are
        // dropped by hand rather than left to pile up over the tests.
        for (jobject local :
             {static_cast<jobject>(bufferClass), buffer, static_cast<jobject>(printClass),
              static_cast<jobject>(charset), stream}) {
            env->DeleteLocalRef(local);
        }
    }
    // Also runs when an ASSERT leaves a test early, so a later test does not print into this
    // buffer.
    ~JavaOutputCapture() {
        JNIEnv* env = jnitest::env();
        // System.out must be switched back before the references below are released, since this
        // call still uses two of them.
        env->CallStaticVoidMethod(system_, setOut_, original_);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteGlobalRef(original_);
        env->DeleteGlobalRef(system_);
        env->DeleteGlobalRef(buffer_);
    }
    JavaOutputCapture(const JavaOutputCapture&) = delete;
    JavaOutputCapture& operator=(const JavaOutputCapture&) = delete;

    // What was printed since the last take, as UTF-8.
    std::string take() {
        JNIEnv* env = jnitest::env();
        jstring charset = env->NewStringUTF("UTF-8");
        auto text = static_cast<jstring>(env->CallObjectMethod(buffer_, toString_, charset));
        EXPECT_FALSE(env->ExceptionCheck());
        // Emptied once the text has been copied into a Java string, so the next take starts from
        // nothing.
        env->CallVoidMethod(buffer_, reset_);
        EXPECT_FALSE(env->ExceptionCheck());
        std::string out;
        // The string is null when toString threw; the result is then an empty string.
        if (text != nullptr) {
            // Standard UTF-8 through String.getBytes, since GetStringUTFChars gives the
            // modified form.
            jclass stringClass = env->GetObjectClass(text);
            auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(
                text, env->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B"),
                charset));
            EXPECT_FALSE(env->ExceptionCheck());
            // The string gets its final size first, because GetByteArrayRegion writes straight
            // into its storage. With nothing printed the length is 0 and the copy does nothing.
            out.resize(static_cast<std::size_t>(env->GetArrayLength(bytes)));
            env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()),
                                    reinterpret_cast<jbyte*>(out.data()));
            env->DeleteLocalRef(bytes);
            env->DeleteLocalRef(stringClass);
            env->DeleteLocalRef(text);
        }
        env->DeleteLocalRef(charset);
        return out;
    }

  private:
    jobject buffer_ = nullptr;
    jmethodID toString_ = nullptr;
    jmethodID reset_ = nullptr;
    jclass system_ = nullptr;
    // The stream System.out held before the capture. The global reference keeps it alive while
    // System no longer refers to it.
    jobject original_ = nullptr;
    jmethodID setOut_ = nullptr;
};

// Sets a system property in the VM of this process, where the host's Java code can read it. A
// value set earlier under the same key is replaced.
void setJavaProperty(const char* key, const char* value) {
    JNIEnv* env = jnitest::env();
    jclass system = env->FindClass("java/lang/System");
    jmethodID setProperty = env->GetStaticMethodID(
        system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    jstring k = env->NewStringUTF(key);
    jstring v = env->NewStringUTF(value);
    jobject previous = env->CallStaticObjectMethod(system, setProperty, k, v);
    EXPECT_FALSE(env->ExceptionCheck());
    for (jobject local : {previous, static_cast<jobject>(k), static_cast<jobject>(v),
                          static_cast<jobject>(system)}) {
        // setProperty returns null when the key had no value before, so the first entry of the
        // list may be null.
        if (local != nullptr) {
            env->DeleteLocalRef(local);
        }
    }
}

// Each row makes one bridge call and compares the whole output with the expected line. The score
// 3000000000 is above the 32-bit limit of 2147483647, so it shows that scores cross as 64-bit
// numbers. A newline inside a text must come out as a backslash and an n, or the call would print
// two lines. The two interstitial calls print the host's own method names, which differ from the
// native ones.
TEST(DesktopHost, EveryCallPrintsOneLine) {
    const struct {
        std::function<void()> call;
        std::string printed;
    } cases[] = {
        {[] { setWindowSize(320, 569); }, "host: setWindowSize(320.0, 569.0)\n"},
        {[] { onSceneEnter(2); }, "host: onSceneEnter(2)\n"},
        {[] { rankingShowLeaderBoard(1); }, "host: rankingShowLeaderBoard(1)\n"},
        {[] { rankingReportScore(3000000000LL, 1); }, "host: rankingReportScore(3000000000, 1)\n"},
        {[] { launchWebView("tanpel_appinfo"); }, "host: launchWebView(\"tanpel_appinfo\")\n"},
        {[] { launchTwitterWithMessage("ベストスコア：12m\n"); },
         "host: launchTwitterWithMessage(\"ベストスコア：12m\\n\")\n"},
        {[] { launchTwitterWithImage("今回のスコア：7m\n", "/data/result.png"); },
         "host: launchTwitterWithImage(\"今回のスコア：7m\\n\", \"/data/result.png\")\n"},
        {[] { reportFlurryWithGameCount(5); }, "host: reportFlurryWithGameCount(5)\n"},
        {[] { reportFlurryWithEvent("T_HELP"); }, "host: reportFlurryWithEvent(\"T_HELP\")\n"},
        {[] { showInterstitialAdWithCount(5); }, "host: showOptionalAd(5)\n"},
        {[] { showInterstitialAdEveryTime(); }, "host: showOptionalAdRank()\n"},
        {[] { showIndicator(); }, "host: showIndicator()\n"},
        {[] { hideIndicator(); }, "host: hideIndicator()\n"},
        {[] { EXPECT_FALSE(permissionCheckExternalStorage()) << "held by default"; },
         "host: permissionCheckExternalStorage()\n"},
    };
    JavaOutputCapture output;
    for (const auto& c : cases) {
        c.call();
        // Taking after each call empties the buffer, so a row sees just its own output and one
        // failure does not spill into the next row.
        const std::string printed = output.take();
        EXPECT_EQ(printed, c.printed) << "expected " << c.printed << "got " << printed;
    }
}

// Runs the request once with a refusal and once with a grant. The answer has to arrive as an event
// on the engine's thread, although the host gives it from another one.
TEST(DesktopHost, PermissionRequestIsAnsweredLaterFromAThreadOfItsOwn) {
    for (const char* answer : {"false", "true"}) {
        // Each answer in a runtime of its own (runMain's tests in this program make theirs).
        engine::Runtime runtime;
        Director& director = Director::instance();
        // An empty optional stands for an event without user data, so a missing value is not
        // mistaken for a refusal.
        std::vector<std::optional<bool>> received;
        const std::thread::id engineThread = std::this_thread::get_id();
        director.eventDispatcher().addCustomEventListener(
            "PermissionsResultExternalStorage", [&](engine::EventCustom* event) {
                EXPECT_EQ(std::this_thread::get_id(), engineThread);
                auto* value = static_cast<engine::Value*>(event->getUserData());
                received.push_back(value ? std::optional<bool>(value->asBool()) : std::nullopt);
            });
        // The scene has to be running before the request, because a permission result that finds
        // no running scene is dropped.
        director.runWithScene(engine::Scene::create());
        engine::NullRenderer renderer;
        director.stepFrame(renderer);
        // Set before the request, so the answer is in place whenever the host's thread looks it
        // up.
        setJavaProperty("cloudstepper.storagePermissionAnswer", answer);
        // The capture starts after the set-up, so the text compared at the end begins with the
        // request's line.
        JavaOutputCapture output;

        EXPECT_TRUE(requestPermissionExternalStorage()) << "the request is always accepted";
        EXPECT_TRUE(received.empty()) << "answered before the request returned";
        // The host's dialog thread answers after about 50 ms; give it plenty.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The frames must keep running while waiting, since the event is raised in a stepped
        // frame. If no answer comes, the loop ends after ten seconds and the size check below
        // fails instead of the test hanging.
        while (received.empty() && std::chrono::steady_clock::now() < giveUp) {
            director.stepFrame(renderer);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Ten more frames give a wrongly repeated event the chance to show up before the count is
        // checked.
        for (int i = 0; i < 10; ++i) {
            director.stepFrame(renderer);
        }
        const bool granted = std::string(answer) == "true";
        // An ASSERT, because the next check reads the first element.
        ASSERT_EQ(received.size(), 1u) << "answer " << answer;
        EXPECT_EQ(received[0], std::optional<bool>(granted));
        // This call prints a line too, which is the last of the three lines expected below.
        EXPECT_EQ(permissionCheckExternalStorage(), granted)
            << "the answer is what the host holds afterwards";
        EXPECT_EQ(output.take(), std::string("host: requestPermissionExternalStorage()\n") +
                                     "host: requestPermissionsResultExternalStorage(" + answer +
                                     ")\nhost: permissionCheckExternalStorage()\n");
    }
}

#ifdef CLOUDSTEPPER_NATIVE_LIBRARY

// The Java host as a player starts it: a VM of its own running main, which runs the game.
class DesktopHostShutdown : public desktop_tests::ShutdownTest {
  protected:
    // The VM's options have to stand before the main class, because java passes whatever follows
    // the class name to main as arguments. The library's path reaches the host as a system
    // property.
    desktop_tests::GameProgram program() const override {
        desktop_tests::GameProgram program;
        program.command.program = {
            CLOUDSTEPPER_JAVA_EXECUTABLE, "-cp", CLOUDSTEPPER_HOST_CLASS_DIR,
            std::string("-Dcloudstepper.library=") + CLOUDSTEPPER_NATIVE_LIBRARY,
            // A crash report, if any, stays with the run's files.
            "-XX:ErrorFile=" + crashReport().string(), "tanpelgames.cloudstepper.cloudstepper"};
        program.display = {"--headless"};
        program.resources = CLOUDSTEPPER_RESOURCES;
        return program;
    }
    // One path shared by the command line, which tells the VM where to write, and the tests, which
    // look there. The VM writes such a file when it crashes, so its absence after a run means that
    // no crash was reported.
    std::filesystem::path crashReport() const { return folder / "hs_err.log"; }
};

// Besides the scenario's own checks, the run must leave no crash report, which catches a VM that
// broke down while ending. If there is one, its first 2000 characters go into the failure message.
TEST_P(DesktopHostShutdown, KeepsTheSoundSwitchesWrittenWithoutAFlush) {
    scenario().expectSoundSwitchesKept(GetParam().signal);
    EXPECT_FALSE(std::filesystem::exists(crashReport()))
        << desktop_tests::readFile(crashReport()).substr(0, 2000);
}

// The same signals as in the test above, this time for the recording. The crash check is repeated
// because this scenario has a run of its own.
TEST_P(DesktopHostShutdown, FinishesTheRecordingSoItReplays) {
    scenario().expectRecordingFinished(GetParam().signal);
    EXPECT_FALSE(std::filesystem::exists(crashReport()))
        << desktop_tests::readFile(crashReport()).substr(0, 2000);
}

// Both tests above run once for each entry of shutdownCases, with the test name made by
// shutdownCaseName.
INSTANTIATE_TEST_SUITE_P(Signals, DesktopHostShutdown,
                         ::testing::ValuesIn(desktop_tests::shutdownCases()),
                         desktop_tests::shutdownCaseName);

#endif

} // namespace
