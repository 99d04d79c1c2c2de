// 10,000 storage-permission results from 8 Java threads at once reach one running scene as
// exactly 10,000 events on the engine thread, under -Xcheck:jni, with nothing said by the VM.
// Runs in a process of its own: it creates the one VM a process may have.

#include "Classes/platform/JniEntryPoints.h"
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/base/Trace.h"
#include "engine/base/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/platform/JniHelper.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/TestVm.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <jni.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Director;

// Written with slashes, as FindClass wants it; the tests, the native registration in main and the
// JNI helper share this name.
constexpr const char* hostClass = "tanpelgames/cloudstepper/cloudstepper";
// 8 threads times 1,250 results make the 10,000 events the test waits for.
constexpr int javaThreads = 8;
constexpr int resultsPerThread = 1250;

// Set by main before the tests run, and only read after that.
JavaVM* javaVm = nullptr;

// Everything the VM prints (-Xcheck:jni warnings included) comes here instead of stdout.
std::mutex vmOutputMutex;
// Guarded by vmOutputMutex, since the VM may print from whichever thread is making a JNI call.
std::string vmOutput;

// Stands in for the VM's vfprintf, so it returns the full formatted length as vfprintf does, even
// if a message longer than 4,095 characters was cut to fit the buffer.
jint JNICALL keepVmOutput(FILE* stream, const char* format, va_list args) {
    char line[4096];
    const int length = std::vsnprintf(line, sizeof line, format, args);
    {
        std::lock_guard lock(vmOutputMutex);
        vmOutput += line;
    }
    std::fputs(line, stream); // still shown, so a failing run says what the VM said
    return length;
}

// Empties the buffer under the same lock that reads it, so no message is lost or returned twice.
// Tests call it once to drop earlier output and again to read what their own calls caused.
std::string takeVmOutput() {
    std::lock_guard lock(vmOutputMutex);
    std::string taken;
    taken.swap(vmOutput);
    return taken;
}

// A JNIEnv belongs to one thread, so it is asked for on the calling thread; the result is null if
// that thread is not attached to the VM. The tests run on the thread that created it.
JNIEnv* engineEnv() {
    void* found = nullptr;
    return javaVm->GetEnv(&found, JNI_VERSION_1_6) == JNI_OK ? static_cast<JNIEnv*>(found)
                                                             : nullptr;
}

// A scene that counts the permission events it hears, and where they were heard.
class CountingScene final : public engine::Scene {
  public:
    // Returns null if init fails. Otherwise the scene is autoreleased, so the caller must not
    // delete it.
    static CountingScene* create() {
        auto* scene = new CountingScene();
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        Scene::onEnter();
        auto* listener = engine::EventListenerCustom::create(
            "PermissionsResultExternalStorage", [this](engine::EventCustom* event) {
                // A missing value is counted apart, so an event that lost its data cannot pass for
                // a refusal.
                auto* value = static_cast<engine::Value*>(event->getUserData());
                if (value == nullptr) {
                    ++withoutData;
                } else if (value->asBool()) {
                    ++granted;
                } else {
                    ++refused;
                }
                offEngineThread += std::this_thread::get_id() == engineThread ? 0 : 1;
            });
        // Registered under this scene, which is the target onExit uses to remove it.
        Director::instance().eventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                      this);
    }
    // The listener captures a plain pointer to this scene, so it is removed before the scene
    // leaves.
    void onExit() override {
        Director::instance().eventDispatcher().removeEventListenersForTarget(this, false);
        Scene::onExit();
    }
    [[nodiscard]] int total() const { return granted + refused + withoutData; }

    // Taken when the scene is constructed, so the scene must be created on the thread that steps
    // the frames.
    std::thread::id engineThread = std::this_thread::get_id();
    // Plain integers are enough as long as events arrive on the engine thread, which
    // offEngineThread verifies.
    int granted = 0;
    int refused = 0;
    int withoutData = 0;
    int offEngineThread = 0;
};

// Googletest makes a new fixture object for each test, so each test gets a new runtime that lasts
// until its body is over.
class JniStress : public ::testing::Test {
  protected:
    // A runtime of the test's own: this program's main makes none.
    engine::Runtime runtime_;

    // Returns a local reference the caller deletes, or null. On failure the exception is printed
    // and then cleared, because few JNI calls are allowed while one is pending.
    static jclass host(JNIEnv* env) {
        jclass found = env->FindClass(hostClass);
        if (found == nullptr) {
            env->ExceptionDescribe();
            env->ExceptionClear();
        }
        return found;
    }
};

TEST_F(JniStress, EveryPermissionResultFromEightJavaThreadsIsOneEventOnTheEngineThread) {
    JNIEnv* env = engineEnv();
    ASSERT_NE(env, nullptr);
    jclass found = host(env);
    ASSERT_NE(found, nullptr);
    // The signatures must match the Java class: (II)V takes two ints and returns nothing, (J)Z
    // takes a long and returns a boolean.
    jmethodID start = env->GetStaticMethodID(found, "startStorm", "(II)V");
    jmethodID join = env->GetStaticMethodID(found, "joinStorm", "(J)Z");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(join, nullptr);

    CountingScene* scene = CountingScene::create();
    Director::instance().runWithScene(scene);
    engine::NullRenderer renderer;
    // One frame is stepped before the Java threads start, so the scene can enter and be listening
    // when the first result comes.
    Director::instance().stepFrame(renderer);
    std::atomic<int> traced{0};
    // The counter is atomic because host calls come in on the Java threads. Each matching line
    // adds 1, any other adds 0.
    engine::Trace::openSink([&traced](std::string_view line) {
        traced += line.find("requestPermissionsResultExternalStorage") != std::string_view::npos;
    });
    takeVmOutput();

    env->CallStaticVoidMethod(found, start, javaThreads, resultsPerThread);
    ASSERT_FALSE(env->ExceptionCheck());
    const int expected = javaThreads * resultsPerThread;
    // A lost result would keep the total below 10,000 for good; the deadline turns that into a
    // failed check instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int frames = 0;
    while (scene->total() < expected && std::chrono::steady_clock::now() < deadline) {
        Director::instance().stepFrame(renderer);
        ++frames;
    }
    // The argument goes through C varargs, so it must really be a 64-bit jlong; a plain int would
    // not match the J in the signature.
    const jboolean joined = env->CallStaticBooleanMethod(found, join, jlong{10000});
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(joined) << "a Java thread was still delivering";
    // A doubled result would show up in the frames after the last one.
    for (int i = 0; i < 10; ++i) {
        Director::instance().stepFrame(renderer);
    }
    // The sink holds a reference to the local counter, so it is closed before the test returns.
    engine::Trace::close();

    // Rebuilds the mix the Java side must send: result i of thread t is refused when t * 7 + i
    // divides by 3. Thread 0 refuses results 0, 3, 6 and so on, 417 in all. Over the 8 threads
    // that makes 3,333 refused and 6,667 granted.
    int expectedGranted = 0;
    for (int t = 0; t < javaThreads; ++t) {
        for (int i = 0; i < resultsPerThread; ++i) {
            expectedGranted += (t * 7 + i) % 3 != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(scene->total(), expected) << "after " << frames << " frames";
    EXPECT_EQ(scene->granted, expectedGranted);
    EXPECT_EQ(scene->refused, expected - expectedGranted);
    EXPECT_EQ(scene->withoutData, 0);
    EXPECT_EQ(scene->offEngineThread, 0) << "events raised off the engine thread";
    EXPECT_EQ(traced.load(), expected) << "host calls traced";
    EXPECT_EQ(engine::MainThreadQueue::instance().pendingCount(), 0u);
    EXPECT_EQ(scene->numberOfRunningActions(), 0u) << "delays still waiting";
    env->DeleteLocalRef(found);
    std::printf("%d results in %d frames\n", scene->total(), frames);

    const std::string said = takeVmOutput();
    EXPECT_EQ(said.find("WARNING"), std::string::npos) << "the VM said:\n" << said;
    EXPECT_EQ(said.find("FATAL"), std::string::npos) << "the VM said:\n" << said;
}

// The check above can fail: a JNI call made with an exception pending is what -Xcheck:jni
// warns about, and the warning reaches the captured output.
TEST_F(JniStress, CapturedVmOutputHoldsCheckJniWarnings) {
    JNIEnv* env = engineEnv();
    ASSERT_NE(env, nullptr);
    jclass found = host(env);
    ASSERT_NE(found, nullptr);
    // Drops earlier output, so a warning found below comes from this test's own calls.
    takeVmOutput();
    // Thrown on purpose and left pending across the next JNI call.
    jclass error = env->FindClass("java/lang/IllegalStateException");
    ASSERT_NE(error, nullptr);
    env->ThrowNew(error, "left pending on purpose");
    // The call is made for the warning it provokes, not for its result, which may be null or a
    // reference to delete.
    jclass again = env->FindClass(hostClass);
    env->ExceptionClear();
    if (again != nullptr) {
        env->DeleteLocalRef(again);
    }
    env->DeleteLocalRef(error);
    env->DeleteLocalRef(found);
    const std::string said = takeVmOutput();
    EXPECT_NE(said.find("WARNING"), std::string::npos) << "the VM said:\n" << said;
}

} // namespace

// The order matters: googletest takes its own flags first, the VM is then created from what is
// left, and the native method and the JNI helper are set up before any test runs. A failed setup
// returns 2.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::registerSdlBackends();
    // With the vfprintf option the VM takes its print function from extraInfo.
    JavaVMOption output{};
    output.optionString = const_cast<char*>("vfprintf");
    output.extraInfo = reinterpret_cast<void*>(&keepVmOutput);
    JNIEnv* env = nullptr;
    javaVm = testing_support::createTestVm(argc, argv, "jni_stress_tests", {output}, env);
    if (!javaVm) {
        return 2;
    }
    jclass found = env->FindClass(hostClass);
    if (found == nullptr) {
        env->ExceptionDescribe();
        return 2;
    }
    // Binds the Java native method to the function linked into this program, so the VM need not
    // look for it in a loaded library. (Z)V means one boolean in, nothing out.
    const JNINativeMethod natives[] = {
        {const_cast<char*>("requestPermissionsResultExternalStorage"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(
             &Java_tanpelgames_cloudstepper_cloudstepper_requestPermissionsResultExternalStorage)},
    };
    if (env->RegisterNatives(found, natives, 1) != JNI_OK) {
        env->ExceptionDescribe();
        return 2;
    }
    env->DeleteLocalRef(found);
    engine::onJniLoad(javaVm, hostClass);
    return RUN_ALL_TESTS();
}
