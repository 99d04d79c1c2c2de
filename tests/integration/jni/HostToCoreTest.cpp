// The host's calls into the game, through their JNI entry points: window size, the storage
// permission result and the rewards. Run in the recording host's process.

#include "Classes/platform/HostCalls.h"
#include "JniTestSupport.h"
#include "engine/base/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Director;

// What a listener noted when an event arrived. The value is read out during the callback, so the
// checks need nothing of the event itself later.
struct ReceivedEvent {
    std::string name;
    std::optional<bool> data; // a Bool value's content; nullopt without user data
    bool onEngineThread;
    // The engine's frame count at that moment, which lets a test check a delay exactly.
    std::uint64_t frame;
};

// Runs the engine by hand: the listeners collect events in events_, and frames pass when a test
// calls stepFrames. Delays are therefore counted in frames and do not depend on real time.
class HostToCore : public ::testing::Test {
  protected:
    // Each SetUp makes a fresh runtime and TearDown ends it (runMain's tests in this program
    // make their own), so a test that starts over per case calls both.
    void SetUp() override {
        // emplace ends a runtime that is still there before it makes the new one. A test that
        // calls SetUp in a loop thus replaces the one the framework has already set up.
        runtime_.emplace();
        engineThread_ = std::this_thread::get_id();
        events_.clear();
        for (const char* name : {"PermissionsResultExternalStorage", "ShareDeHint", "XXXXX"}) {
            listen(name);
        }
    }
    // May run twice in a row, at the end of a loop and again from the framework; resetting an
    // empty optional does nothing.
    void TearDown() override { runtime_.reset(); }

    // The name is captured by value because the listener is called long after this function has
    // returned. It must be added after SetUp has made the runtime.
    void listen(const std::string& name) {
        Director::instance().eventDispatcher().addCustomEventListener(
            name, [this, name](engine::EventCustom* event) {
                ReceivedEvent received{name, std::nullopt,
                                       std::this_thread::get_id() == engineThread_,
                                       Director::instance().frameCount()};
                // An event without user data leaves the field empty, which the checks tell apart
                // from false.
                if (auto* value = static_cast<engine::Value*>(event->getUserData())) {
                    received.data = value->asBool();
                }
                events_.push_back(received);
            });
    }

    static void startScene() { Director::instance().runWithScene(engine::Scene::create()); }

    void stepFrames(int count) {
        for (int i = 0; i < count; ++i) {
            Director::instance().stepFrame(renderer_);
        }
    }

    // Calls a static void (Z)V method of a host class from this thread.
    static void callJava(const char* classPath, const char* method, bool flag) {
        // An ASSERT in here ends this helper but not the test that called it, so the test's own
        // checks still run.
        JNIEnv* env = jnitest::env();
        jclass found = env->FindClass(classPath);
        ASSERT_NE(found, nullptr) << classPath;
        jmethodID id = env->GetStaticMethodID(found, method, "(Z)V");
        ASSERT_NE(id, nullptr) << method;
        env->CallStaticVoidMethod(found, id, static_cast<jboolean>(flag));
        ASSERT_FALSE(env->ExceptionCheck()) << method << " threw";
        env->DeleteLocalRef(found);
    }

    // The recording host delivers the results from one Java thread of its own.
    static void deliverFromJavaThread(const std::vector<bool>& results) {
        JNIEnv* env = jnitest::env();
        jbooleanArray array = env->NewBooleanArray(static_cast<jsize>(results.size()));
        // Copied one by one, because std::vector<bool> has no plain array of booleans that JNI
        // could read from.
        for (std::size_t i = 0; i < results.size(); ++i) {
            const jboolean value = results[i] ? JNI_TRUE : JNI_FALSE;
            env->SetBooleanArrayRegion(array, static_cast<jsize>(i), 1, &value);
        }
        // The tests look at the queue right after this, so they rely on the Java method returning
        // once its thread has delivered all the results.
        jnitest::callHostVoid("deliverPermissionResults", "([Z)V", array);
        env->DeleteLocalRef(array);
    }

    std::optional<engine::Runtime> runtime_;
    engine::NullRenderer renderer_;
    std::thread::id engineThread_;
    std::vector<ReceivedEvent> events_;
};

TEST_F(HostToCore, EachPermissionResultFromAJavaThreadIsOneEventOnTheEngineThread) {
    // The mixed pair shows that the order is kept. The pair of equal results shows that two of
    // them are not merged into one event.
    const std::vector<std::vector<bool>> deliveries = {
        {true}, {false}, {true, false}, {false, false}};
    for (const auto& results : deliveries) {
        SetUp();
        startScene();
        stepFrames(1);
        jnitest::TraceCapture trace;
        deliverFromJavaThread(results);
        EXPECT_TRUE(events_.empty()) << "an event was raised on the host's thread";
        // The events are still missing at this point, so the count in the queue proves that the
        // results arrived and are waiting for the engine's thread.
        EXPECT_EQ(engine::MainThreadQueue::instance().pendingCount(), results.size())
            << "the host's thread should only hand each result to the engine's";

        // Queued to the engine in the next frame; the 1/60 s delay ends in the one after.
        stepFrames(1);
        EXPECT_TRUE(events_.empty()) << results.size() << " results: raised without the delay";
        // More frames than the delay needs, so that an event raised twice would be caught by the
        // count.
        stepFrames(5);
        ASSERT_EQ(events_.size(), results.size()) << "expected one event per result";
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(events_[i].name, "PermissionsResultExternalStorage");
            EXPECT_EQ(events_[i].data, std::optional<bool>(results[i])) << "result " << i;
            EXPECT_TRUE(events_[i].onEngineThread);
            // One frame ran before the delivery, the second takes the results from the queue and
            // the third ends the delay. Results delivered together share that frame.
            EXPECT_EQ(events_[i].frame, 3u) << "result " << i;
        }
        std::vector<std::string> expectedCalls;
        expectedCalls.reserve(results.size());
        for (bool result : results) {
            expectedCalls.push_back(
                std::string(
                    R"("ev":"hostcall","name":"requestPermissionsResultExternalStorage","args":[)") +
                (result ? "true" : "false") + "]}");
        }
        // The trace must list the calls in the order of delivery, for example with [true] and then
        // [false] for the third case.
        EXPECT_EQ(trace.events("hostcall"), expectedCalls);
        TearDown();
    }
}

// The frame is stepped before the scene starts, so the queued result is handled while no scene is
// running. It must be lost rather than kept for the scene that follows.
TEST_F(HostToCore, PermissionResultWithoutARunningSceneIsDropped) {
    deliverFromJavaThread({true});
    stepFrames(1);
    startScene();
    stepFrames(5);
    EXPECT_TRUE(events_.empty());
}

// Calls each reward with false, which logs but raises nothing, and with true, which also raises an
// event. The hint's event comes within the call, the tweet's after a delay.
TEST_F(HostToCore, RewardsLogAndRaiseTheirEvents) {
    const struct {
        const char* classPath;
        const char* method;
        bool flag;
        const char* logged;
        const char* event; // null: none
        int framesUntilEvent;
    } cases[] = {
        {"tanpelgames/ShellKit/Rewards/HintHelper", "hintNormCompleted", false,
         "ヒントを得るためのノルマをこなしていない", nullptr, 0},
        {"tanpelgames/ShellKit/Rewards/HintHelper", "hintNormCompleted", true,
         "ヒントを得るためのノルマ達成", "ShareDeHint", 0},
        {"tanpelgames/ShellKit/Rewards/TwitterRewardHelper", "tweetCompleted", false,
         "ツイートのノルマをこなしていない", nullptr, 0},
        // 0.1 s is six 1/60 s steps.
        {"tanpelgames/ShellKit/Rewards/TwitterRewardHelper", "tweetCompleted", true, "ツイート完了",
         "XXXXX", 6},
    };
    for (const auto& c : cases) {
        SetUp();
        startScene();
        stepFrames(1);
        jnitest::LogCapture log;
        // Made from the test's own thread, which is the engine's, so a hint does not have to wait
        // for a frame.
        callJava(c.classPath, c.method, c.flag);
        EXPECT_EQ(log.messages("NativeInterface"), std::vector<std::string>{c.logged})
            << c.method << "(" << c.flag << ")";
        // For the tweet five frames pass without an event, and the sixth must raise it.
        if (c.framesUntilEvent > 0) {
            stepFrames(c.framesUntilEvent - 1);
            EXPECT_TRUE(events_.empty()) << c.method << ": raised early";
            stepFrames(1);
        }
        stepFrames(10);
        if (c.event == nullptr) {
            // The message reads the first event only when the check has failed, and the list is
            // not empty then.
            EXPECT_TRUE(events_.empty()) << c.method << "(false) raised " << events_[0].name;
        } else {
            ASSERT_EQ(events_.size(), 1u) << c.method;
            EXPECT_EQ(events_[0].name, c.event);
            EXPECT_EQ(events_[0].data, std::nullopt);
            // One frame ran before the call, so the hint is expected in frame 1 and the tweet in
            // frame 1 + 6 = 7.
            EXPECT_EQ(events_[0].frame, 1u + static_cast<unsigned>(c.framesUntilEvent)) << c.method;
        }
        TearDown();
    }
}

// The same call as in the test above, but from a foreign thread: the event may not be raised there
// and has to wait for the next frame. Joining first means that events_ is not read while the other
// thread could still be writing.
TEST_F(HostToCore, HintFromAnotherThreadWaitsForTheEngineThread) {
    startScene();
    std::thread host([] { hostcalls::hintNormCompleted(true); });
    host.join();
    EXPECT_TRUE(events_.empty());
    stepFrames(1);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].name, "ShareDeHint");
    EXPECT_TRUE(events_[0].onEngineThread);
}

// Asks at three stages, without a view, with a view and with a design resolution, to show that no
// earlier answer is kept.
TEST_F(HostToCore, WindowSizeIsReadAtTheTimeOfTheCall) {
    // Starts at -1, so an answer that never arrived cannot pass for the 0 expected before
    // start-up.
    float size[2] = {-1, -1};
    auto askFromJavaThread = [&] {
        JNIEnv* env = jnitest::env();
        auto answer =
            static_cast<jfloatArray>(jnitest::callHostObject("windowSizeFromThread", "()[F"));
        ASSERT_NE(answer, nullptr);
        env->GetFloatArrayRegion(answer, 0, 2, size);
        env->DeleteLocalRef(answer);
    };
    askFromJavaThread();
    EXPECT_EQ(size[0], 0.0f) << "before start-up there is no view";
    EXPECT_EQ(size[1], 0.0f);

    auto* view = engine::View::create("cloudstepper", engine::Size{1080, 1920});
    Director::instance().setView(view);
    askFromJavaThread();
    EXPECT_EQ(size[0], 1080.0f) << "before the design resolution: the frame size";
    EXPECT_EQ(size[1], 1920.0f);

    // With the width fixed, the scale is 1080 / 320 = 3.375, and the height follows from the
    // frame: 1920 / 3.375 is about 568.9, rounded up to 569. The 480 passed in does not survive.
    view->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::FixedWidth);
    // Captured from here on, so that the lines of the two earlier questions are not among those
    // compared.
    jnitest::LogCapture log;
    jnitest::TraceCapture trace;
    askFromJavaThread();
    EXPECT_EQ(size[0], 320.0f);
    EXPECT_EQ(size[1], 569.0f); // ceil(1920 / 3.375)
    EXPECT_EQ(log.messages("NativeInterface"),
              (std::vector<std::string>{"windowSizeX", "windowSizeX 320.000000", "windowSizeY",
                                        "windowSizeY 569.000000"}));
    EXPECT_EQ(trace.events("hostcall"),
              (std::vector<std::string>{
                  R"("ev":"hostcall","name":"windowSizeX","args":[],"result":320})",
                  R"("ev":"hostcall","name":"windowSizeY","args":[],"result":569})"}));
}

// The host's native methods (its contract: the class and the name are fixed) are the entry
// points of the game's table, each export calling the table's row of its own name.
TEST_F(HostToCore, EachNativeMethodIsTheTableEntryOfItsName) {
    // Listed in the order of the game's table, since the two are compared index by index.
    const struct {
        const char* classPath;
        const char* method;
    } natives[] = {
        {"tanpelgames/cloudstepper/cloudstepper", "windowSizeX"},
        {"tanpelgames/cloudstepper/cloudstepper", "windowSizeY"},
        {"tanpelgames/cloudstepper/cloudstepper", "requestPermissionsResultExternalStorage"},
        {"tanpelgames/ShellKit/Rewards/HintHelper", "hintNormCompleted"},
        {"tanpelgames/ShellKit/Rewards/TwitterRewardHelper", "tweetCompleted"},
    };
    const auto table = hostcalls::entryPoints();
    // An ASSERT, because the loop below uses the table's index for this array as well.
    ASSERT_EQ(table.size(), std::size(natives));
    startScene();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const hostcalls::EntryPoint& entry = table[i];
        EXPECT_EQ(entry.name, natives[i].method);
        JNIEnv* env = jnitest::env();
        jclass found = env->FindClass(natives[i].classPath);
        ASSERT_NE(found, nullptr) << natives[i].classPath;
        // An entry without an argument is a question that returns a float; the others take a
        // boolean and return nothing. The JNI signature has to match, or the method is not found.
        const bool query = entry.argument == hostcalls::Argument::None;
        jmethodID id = env->GetStaticMethodID(found, natives[i].method, query ? "()F" : "(Z)V");
        ASSERT_NE(id, nullptr) << natives[i].method;
        jnitest::TraceCapture trace;
        if (query) {
            (void)env->CallStaticFloatMethod(found, id);
        } else {
            // With false, neither of the two rewards raises an event.
            env->CallStaticVoidMethod(found, id, static_cast<jboolean>(false));
        }
        ASSERT_FALSE(env->ExceptionCheck()) << natives[i].method << " threw";
        env->DeleteLocalRef(found);
        const std::vector<std::string> calls = trace.events("hostcall");
        ASSERT_EQ(calls.size(), 1u) << natives[i].method;
        // Tests the start of the line. The closing quote makes the whole name count, so
        // windowSizeX is not confused with windowSizeY or a longer name.
        EXPECT_EQ(calls[0].rfind(R"("ev":"hostcall","name":")" + std::string(entry.name) + "\"", 0),
                  0u)
            << natives[i].method << " called " << calls[0];
    }
}

} // namespace
