// Hosts that cannot serve the game: methods missing or mismatched, methods that throw, no host
// class, no VM. The game's calls always return; boolean calls answer false.

#include "Classes/platform/NativeBridge.h"
#include "JniTestSupport.h"
#include "engine/platform/JniHelper.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// One row of the table that the tests in this file loop over: a native call, the Java method
// behind it and a way to make the call.
struct BridgeCall {
    const char* function;
    // Differs from the native name for the two interstitial calls. ThrowingHost needs it, as the
    // exception's text names the Java method.
    const char* hostMethod;
    std::function<bool()> call; // the boolean answer, false for void calls
};

// The table is built on the first use and then shared. A void call is followed by the comma
// operator and false, so it gives the same answer as a boolean call that failed, and one
// EXPECT_FALSE fits all rows. The score 1LL << 40 does not fit in 32 bits.
const std::vector<BridgeCall>& everyCall() {
    static const std::vector<BridgeCall> calls = {
        {"setWindowSize", "setWindowSize", [] { return setWindowSize(320, 480), false; }},
        {"onSceneEnter", "onSceneEnter", [] { return onSceneEnter(0), false; }},
        {"rankingShowLeaderBoard", "rankingShowLeaderBoard",
         [] { return rankingShowLeaderBoard(1), false; }},
        {"rankingReportScore", "rankingReportScore",
         [] { return rankingReportScore(1LL << 40, 1), false; }},
        {"launchWebView", "launchWebView", [] { return launchWebView("appinfo"), false; }},
        {"launchTwitterWithMessage", "launchTwitterWithMessage",
         [] { return launchTwitterWithMessage("text\n"), false; }},
        {"launchTwitterWithImage", "launchTwitterWithImage",
         [] { return launchTwitterWithImage("text\n", "/tmp/result.png"), false; }},
        {"reportFlurryWithGameCount", "reportFlurryWithGameCount",
         [] { return reportFlurryWithGameCount(2), false; }},
        {"reportFlurryWithEvent", "reportFlurryWithEvent",
         [] { return reportFlurryWithEvent("E_RETRY_BUTTON"), false; }},
        {"showInterstitialAdWithCount", "showOptionalAd",
         [] { return showInterstitialAdWithCount(2), false; }},
        {"showInterstitialAdEveryTime", "showOptionalAdRank",
         [] { return showInterstitialAdEveryTime(), false; }},
        {"showIndicator", "showIndicator", [] { return showIndicator(), false; }},
        {"hideIndicator", "hideIndicator", [] { return hideIndicator(), false; }},
        {"permissionCheckExternalStorage", "permissionCheckExternalStorage",
         [] { return permissionCheckExternalStorage(); }},
        {"requestPermissionExternalStorage", "requestPermissionExternalStorage",
         [] { return requestPermissionExternalStorage(); }},
    };
    return calls;
}

// Every call returns with nothing pending, answers false, writes nothing to the log and still
// writes its trace line.
void expectSilentNoOps() {
    for (const BridgeCall& c : everyCall()) {
        // Fresh captures for each call, so that a log or trace line can be blamed on the function
        // that wrote it.
        jnitest::LogCapture log;
        jnitest::TraceCapture trace;
        EXPECT_FALSE(c.call()) << c.function;
        // Without a VM there is no environment, and so no exception that could be pending.
        if (JNIEnv* env = jnitest::env()) {
            EXPECT_FALSE(env->ExceptionCheck()) << c.function << " left an exception pending";
        }
        // The message is built only when the check fails. The list then has a line, so front() is
        // valid.
        EXPECT_TRUE(log.lines().empty())
            << c.function << " logged: " << log.lines().front().message;
        const auto lines = trace.events("host");
        ASSERT_EQ(lines.size(), 1u) << c.function;
        // The trace carries the native name, not the Java one. The quotes on both sides make it
        // match as a whole, so a longer name with the same beginning does not pass.
        EXPECT_NE(lines[0].find(std::string("\"name\":\"") + c.function + "\""), std::string::npos)
            << lines[0];
    }
}

// Here the host class exists but has no method that fits the calls. Its static counter must still
// be 0 after the whole table has run.
TEST(MissingHost, EveryCallIsASilentNoOp) {
    expectSilentNoOps();
    // None of the look-alike methods was called instead.
    JNIEnv* env = jnitest::env();
    jclass host = env->FindClass("tanpelgames/cloudstepper/cloudstepper");
    ASSERT_NE(host, nullptr);
    jfieldID calls = env->GetStaticFieldID(host, "calls", "I");
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(env->GetStaticIntField(host, calls), 0);
    env->DeleteLocalRef(host);
}

// A boolean call that reached no Java method still records its answer, so the trace shows the
// false that the game was given.
TEST(MissingHost, BooleanCallsTraceFalse) {
    jnitest::TraceCapture trace;
    (void)permissionCheckExternalStorage();
    (void)requestPermissionExternalStorage();
    const auto lines = trace.events("host");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              R"("ev":"host","name":"permissionCheckExternalStorage","args":[],"result":false})");
    EXPECT_EQ(lines[1],
              R"("ev":"host","name":"requestPermissionExternalStorage","args":[],"result":false})");
}

// Checks its own precondition first: with a host class on the classpath the test would prove
// nothing about a missing one.
TEST(AbsentHost, EveryCallIsASilentNoOp) {
    JNIEnv* env = jnitest::env();
    jclass host = env->FindClass("tanpelgames/cloudstepper/cloudstepper");
    // A failed FindClass leaves an exception pending. Left there, it would be blamed on the first
    // bridge call, and most JNI functions must not be called while one is pending.
    env->ExceptionClear();
    ASSERT_EQ(host, nullptr) << "this run's classpath should hold no host class";
    expectSilentNoOps();
}

// Takes the VM away from JniHelper for the length of the test. An ASSERT that fails in
// expectSilentNoOps returns from that function alone, so the line that puts the VM back is still
// reached.
TEST(AbsentHost, WithoutAVmEveryCallIsASilentNoOp) {
    JavaVM* vm = engine::JniHelper::javaVM();
    engine::JniHelper::setJavaVM(nullptr);
    EXPECT_EQ(engine::JniHelper::env(), nullptr);
    expectSilentNoOps();
    // Later tests in the same process need the VM again, together with the class path of the host.
    engine::JniHelper::setJavaVM(vm, "tanpelgames/cloudstepper/cloudstepper");
}

// Each host method throws. The bridge has to clear the exception, log it once and answer false, so
// the game carries on as if the host had done nothing.
TEST(ThrowingHost, ExceptionsAreLoggedAndClearedAndCallsReturn) {
    for (const BridgeCall& c : everyCall()) {
        jnitest::LogCapture log;
        EXPECT_FALSE(c.call()) << c.function;
        EXPECT_FALSE(jnitest::env()->ExceptionCheck()) << c.function << " left it pending";
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.function << ": expected one log line";
        EXPECT_EQ(lines[0].tag, "NativeInterface") << c.function;
        // For showInterstitialAdWithCount this is "java.lang.IllegalStateException: host broke in
        // showOptionalAd". It is searched for within the message, which may hold more text around
        // it.
        const std::string expected =
            std::string("java.lang.IllegalStateException: host broke in ") + c.hostMethod;
        EXPECT_NE(lines[0].message.find(expected), std::string::npos)
            << c.function << ": expected the log to name \"" << expected << "\", got \""
            << lines[0].message << "\"";
    }
}

} // namespace
