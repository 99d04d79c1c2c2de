// The recording host: every core-to-host function reaches its Java method with its arguments.

#include "Classes/platform/NativeBridge.h"
#include "JniTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using jnitest::takeRecordedCalls;

// For failure messages only. Each code unit outside ASCII becomes one '?', so a surrogate pair
// shows as two.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Sets what the host will answer to the permission check (held) and to the permission request
// (accepted). The jboolean arguments match the Z entries of the signature.
void setAnswers(bool held, bool accepted) {
    jnitest::callHostVoid("setAnswers", "(ZZ)V", static_cast<jboolean>(held),
                          static_cast<jboolean>(accepted));
}

// One call with both of its expected traces: the text the Java host records, and the engine's own
// trace line.
struct CallCase {
    const char* label;
    std::function<void()> call;
    std::u16string recorded;
    // The trace line from "ev" on.
    std::string traced;
};

TEST(RecordingHost, EveryCallReachesItsMethodWithItsArguments) {
    // The host's answers are the opposite of the two starting values below, so the checks after
    // the loop pass only if both results really came back from Java.
    setAnswers(true, false);
    bool permissionHeld = false;
    bool requestAccepted = true;
    // The score 6442450941 doesn't fit in 32 bits; cut to an int it would arrive as 2147483645.
    // The two advert calls have different names in Java, so their recorded text differs from the
    // traced name, which stays the C++ one.
    const std::vector<CallCase> cases = {
        {"setWindowSize", [] { setWindowSize(320.0f, 568.5f); }, u"setWindowSize(320.0,568.5)",
         R"("ev":"host","name":"setWindowSize","args":[320,568.5]})"},
        {"onSceneEnter", [] { onSceneEnter(4); }, u"onSceneEnter(4)",
         R"("ev":"host","name":"onSceneEnter","args":[4]})"},
        {"rankingShowLeaderBoard", [] { rankingShowLeaderBoard(1); }, u"rankingShowLeaderBoard(1)",
         R"("ev":"host","name":"rankingShowLeaderBoard","args":[1]})"},
        {"rankingReportScore", [] { rankingReportScore(6442450941LL, 1); },
         u"rankingReportScore(6442450941,1)",
         R"("ev":"host","name":"rankingReportScore","args":[6442450941,1]})"},
        {"launchWebView", [] { launchWebView("tanpel_appinfo"); }, u"launchWebView(tanpel_appinfo)",
         R"("ev":"host","name":"launchWebView","args":["tanpel_appinfo"]})"},
        {"launchTwitterWithMessage", [] { launchTwitterWithMessage("ベストスコア：12m\n"); },
         u"launchTwitterWithMessage(ベストスコア：12m\n)",
         R"("ev":"host","name":"launchTwitterWithMessage","args":["ベストスコア：12m\n"]})"},
        {"launchTwitterWithImage",
         [] { launchTwitterWithImage("今回のスコア：7m\n", "/tmp/cloud stepper/result.png"); },
         u"launchTwitterWithImage(今回のスコア：7m\n,/tmp/cloud stepper/result.png)",
         R"("ev":"host","name":"launchTwitterWithImage","args":["今回のスコア：7m\n","/tmp/cloud stepper/result.png"]})"},
        {"reportFlurryWithGameCount", [] { reportFlurryWithGameCount(12); },
         u"reportFlurryWithGameCount(12)",
         R"("ev":"host","name":"reportFlurryWithGameCount","args":[12]})"},
        {"reportFlurryWithEvent", [] { reportFlurryWithEvent("T_GAME_START"); },
         u"reportFlurryWithEvent(T_GAME_START)",
         R"("ev":"host","name":"reportFlurryWithEvent","args":["T_GAME_START"]})"},
        {"showInterstitialAdWithCount", [] { showInterstitialAdWithCount(3); },
         u"showOptionalAd(3)", R"("ev":"host","name":"showInterstitialAdWithCount","args":[3]})"},
        {"showInterstitialAdEveryTime", [] { showInterstitialAdEveryTime(); },
         u"showOptionalAdRank()", R"("ev":"host","name":"showInterstitialAdEveryTime","args":[]})"},
        {"showIndicator", [] { showIndicator(); }, u"showIndicator()",
         R"("ev":"host","name":"showIndicator","args":[]})"},
        {"hideIndicator", [] { hideIndicator(); }, u"hideIndicator()",
         R"("ev":"host","name":"hideIndicator","args":[]})"},
        {"permissionCheckExternalStorage",
         [&] { permissionHeld = permissionCheckExternalStorage(); },
         u"permissionCheckExternalStorage()",
         R"("ev":"host","name":"permissionCheckExternalStorage","args":[],"result":true})"},
        {"requestPermissionExternalStorage",
         [&] { requestAccepted = requestPermissionExternalStorage(); },
         u"requestPermissionExternalStorage()",
         R"("ev":"host","name":"requestPermissionExternalStorage","args":[],"result":false})"},
    };
    // Throws away whatever earlier calls recorded, so the first case starts from an empty list.
    takeRecordedCalls();
    for (const CallCase& c : cases) {
        // Made anew for each case, so its lines belong to this call alone.
        jnitest::TraceCapture trace;
        c.call();
        const auto calls = takeRecordedCalls();
        // Fatal, because the next check reads the first element.
        ASSERT_EQ(calls.size(), 1u) << c.label << ": expected one host call";
        EXPECT_EQ(calls[0], c.recorded)
            << c.label << ": expected " << narrow(c.recorded) << ", got " << narrow(calls[0]);
        const auto lines = trace.events("host");
        ASSERT_EQ(lines.size(), 1u) << c.label << ": expected one trace line";
        EXPECT_EQ(lines[0], c.traced) << c.label;
        // An exception left pending would make the next case's JNI calls invalid and put the blame
        // on the wrong call.
        EXPECT_FALSE(jnitest::env()->ExceptionCheck()) << c.label;
    }
    EXPECT_TRUE(permissionHeld);
    EXPECT_FALSE(requestAccepted);
}

TEST(RecordingHost, BooleanCallsAnswerWhatTheHostSays) {
    // All four combinations are tried, so a function that returned a constant or the other
    // function's answer would fail in at least one.
    for (const bool held : {false, true}) {
        for (const bool accepted : {false, true}) {
            setAnswers(held, accepted);
            EXPECT_EQ(permissionCheckExternalStorage(), held) << "held " << held;
            EXPECT_EQ(requestPermissionExternalStorage(), accepted) << "accepted " << accepted;
        }
    }
    // Leaves the host's list empty for whichever test comes next.
    takeRecordedCalls();
}

TEST(RecordingHost, ThreadTheVmDidNotStartIsServedAndDetachedWhenItEnds) {
    takeRecordedCalls();
    // The new thread has no JNI environment of its own, so the call can reach Java only if the
    // bridge attaches the thread first.
    std::thread caller([] { onSceneEnter(9); });
    // join returns after the thread has fully ended, including its thread-local clean-up, so a
    // detach done at thread exit has happened before the checks below.
    caller.join();
    const auto calls = takeRecordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], u"onSceneEnter(9)");

    JNIEnv* env = jnitest::env();
    // The host kept the Java Thread object of its last caller. An attached thread counts as alive,
    // so isAlive turns false only once the native thread has been detached.
    jobject thread = jnitest::callHostObject("lastCaller", "()Ljava/lang/Thread;");
    ASSERT_NE(thread, nullptr);
    jclass threadClass = env->GetObjectClass(thread);
    jmethodID isAlive = env->GetMethodID(threadClass, "isAlive", "()Z");
    const bool alive = env->CallBooleanMethod(thread, isAlive) != JNI_FALSE;
    // Fatal and checked before the answer is used, since the value returned by a call that threw
    // means nothing.
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_FALSE(alive)
        << "the native thread that called the host is still attached after it ended";
    env->DeleteLocalRef(threadClass);
    env->DeleteLocalRef(thread);
}

// This thread never returns to Java, so a call that kept a local reference would pin its
// string; forty rounds of 4 MB texts would then exhaust the test VM's 256 MB heap.
TEST(RecordingHost, CallsReleaseTheirStringsAndClass) {
    // Each text is 4 << 20 = 4194304 ASCII characters. A round passes three of them, at least 12
    // MB, so forty rounds would pin about 480 MB if the references were kept, even at one byte a
    // character.
    const std::string page(4 << 20, 'p');
    const std::string path(4 << 20, 'q');
    for (int i = 0; i < 40; ++i) {
        launchWebView(page.c_str());
        launchTwitterWithImage(page.c_str(), path.c_str());
        // Empties the host's list every round, so the recorder's own memory can't be what fills
        // the heap.
        takeRecordedCalls();
    }
    launchTwitterWithImage(page.c_str(), path.c_str());
    const auto calls = takeRecordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The host records texts this long by their length, which shows that both arrived whole
    // without copying 4 MB back.
    EXPECT_EQ(calls[0], u"launchTwitterWithImage(<4194304 chars>,<4194304 chars>)");
}

TEST(RecordingHost, NullAndIllFormedTextArriveAsSafeStrings) {
    takeRecordedCalls();
    // Null arrives as an empty string. The lone FF costs one replacement, and the E3 81 cut off by
    // the end of the text costs one for both bytes. The literal is split so that the b isn't read
    // as part of the hex escape.
    launchTwitterWithImage(nullptr, "a\xFF"
                                    "b\xE3\x81");
    launchWebView("\xF0\x9D\x84\x9E");
    reportFlurryWithEvent(nullptr);
    const auto calls = takeRecordedCalls();
    const std::vector<std::u16string> expected = {
        u"launchTwitterWithImage(,a\uFFFDb\uFFFD)",
        u"launchWebView(\U0001D11E)",
        u"reportFlurryWithEvent()",
    };
    // Fatal, so the loop can't index past a shorter list.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls[i], expected[i])
            << "expected " << narrow(expected[i]) << ", got " << narrow(calls[i]);
    }
}

} // namespace
