#include "Classes/platform/NativeBridge.h"

#include "engine/base/Trace.h"
#include "engine/platform/JniHelper.h"

#include <vector>

using engine::JniHelper;
using engine::Trace;
using engine::TraceValue;

namespace {

constexpr const char* hostClass = "tanpelgames/cloudstepper/cloudstepper";

#if CLOUDSTEPPER_HAS_JNI

// One host call: its method, plus the local references it made, released on every path.
class HostCall {
  public:
    HostCall(const char* method, const char* signature)
        : found_(JniHelper::staticMethodInfo(info_, hostClass, method, signature)) {}
    // A copy would release the same local references a second time.
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;
    ~HostCall() {
        // Without a found method there is no call to clean up after, and info_ is left alone.
        if (!found_) {
            return;
        }
        // Local references otherwise last until the thread returns to Java, so on a long-running
        // native thread they would pile up call after call.
        for (jobject local : locals_) {
            if (local != nullptr) {
                info_.env->DeleteLocalRef(local);
            }
        }
        info_.env->DeleteLocalRef(info_.classId);
    }

    [[nodiscard]] bool found() const { return found_; }

    // Lives until the call object goes.
    jstring string(const char* text) {
        jstring made = JniHelper::newStringUtf(info_.env, text);
        // A null string is recorded too; the destructor skips it.
        locals_.push_back(made);
        return made;
    }

    template <class... Args> void callVoid(Args... args) {
        // The arguments travel as C varargs, unchecked against the signature, so callers cast each
        // one to the JNI type the signature names.
        info_.env->CallStaticVoidMethod(info_.classId, info_.methodId, args...);
        // A pending Java exception has to be cleared before the thread makes further ordinary JNI
        // calls.
        JniHelper::checkAndClearException(info_.env);
    }

    bool callBoolean() {
        const jboolean answer = info_.env->CallStaticBooleanMethod(info_.classId, info_.methodId);
        // A thrown exception leaves the answer undefined; treat it as a refusal.
        const bool threw = info_.env->ExceptionCheck();
        // Clearing comes after the check above, which would otherwise find no exception and let an
        // undefined answer through.
        JniHelper::checkAndClearException(info_.env);
        return !threw && answer != JNI_FALSE;
    }

  private:
    // Declared before found_ because members are built in this order and found_'s initialiser
    // fills info_.
    JniHelper::MethodInfo info_;
    bool found_;
    std::vector<jobject> locals_;
};

#else

// Built without a JDK: the lookup always fails, so nothing below it is ever reached.
class HostCall {
  public:
    HostCall(const char* method, const char* signature)
        : found_(JniHelper::staticMethodInfo(info_, hostClass, method, signature)) {}

    [[nodiscard]] bool found() const { return found_; }
    jstring string(const char* /*text*/) { return nullptr; }
    // These members only let the shared helpers below compile unchanged.
    template <class... Args> void callVoid(Args... /*args*/) {}
    bool callBoolean() { return false; }

  private:
    JniHelper::MethodInfo info_;
    bool found_;
};

#endif

// Takes the trace name and the Java method name separately, since they can differ. The trace line
// is written before the lookup, so the request is recorded even when the host lacks the method.
template <class... Args>
void callVoid(const char* function, const char* method, const char* signature,
              const std::vector<TraceValue>& traced, Args... args) {
    Trace::host(function, traced);
    HostCall call(method, signature);
    if (call.found()) {
        call.callVoid(args...);
    }
}

void callWithText(const char* function, const char* method, const char* text) {
    Trace::host(function, {text});
    HostCall call(method, "(Ljava/lang/String;)V");
    if (call.found()) {
        // The string belongs to the HostCall and is released when it goes out of scope, after the
        // Java method has returned.
        call.callVoid(call.string(text));
    }
}

bool callBoolean(const char* function, const char* method) {
    // Unlike the void calls, this one is traced afterwards, so that the line can carry the answer.
    // False covers a missing method, a thrown exception and a plain refusal alike.
    HostCall call(method, "()Z");
    const bool answer = call.found() && call.callBoolean();
    Trace::host(function, {}, answer);
    return answer;
}

} // namespace

extern "C" {

void setWindowSize(float width, float height) {
    callVoid("setWindowSize", "setWindowSize", "(FF)V", {width, height}, static_cast<jfloat>(width),
             static_cast<jfloat>(height));
}

void onSceneEnter(int sceneId) {
    callVoid("onSceneEnter", "onSceneEnter", "(I)V", {sceneId}, static_cast<jint>(sceneId));
}

void rankingShowLeaderBoard(int boardId) {
    callVoid("rankingShowLeaderBoard", "rankingShowLeaderBoard", "(I)V", {boardId},
             static_cast<jint>(boardId));
}

void rankingReportScore(long long score, int boardId) {
    callVoid("rankingReportScore", "rankingReportScore", "(JI)V", {score, boardId},
             static_cast<jlong>(score), static_cast<jint>(boardId));
}

void launchWebView(const char* page) {
    callWithText("launchWebView", "launchWebView", page);
}

void launchTwitterWithMessage(const char* message) {
    callWithText("launchTwitterWithMessage", "launchTwitterWithMessage", message);
}

void launchTwitterWithImage(const char* message, const char* imagePath) {
    Trace::host("launchTwitterWithImage", {message, imagePath});
    HostCall call("launchTwitterWithImage", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (call.found()) {
        // Both strings are made through the same call object and stay valid until the block's
        // HostCall is destroyed.
        jstring messageString = call.string(message);
        call.callVoid(messageString, call.string(imagePath));
    }
}

void reportFlurryWithGameCount(int playCount) {
    callVoid("reportFlurryWithGameCount", "reportFlurryWithGameCount", "(I)V", {playCount},
             static_cast<jint>(playCount));
}

void reportFlurryWithEvent(const char* eventName) {
    callWithText("reportFlurryWithEvent", "reportFlurryWithEvent", eventName);
}

void showInterstitialAdWithCount(int playCount) {
    // The trace keeps this function's name while the Java method is called showOptionalAd;
    // renaming either side means changing only its own string.
    callVoid("showInterstitialAdWithCount", "showOptionalAd", "(I)V", {playCount},
             static_cast<jint>(playCount));
}

void showInterstitialAdEveryTime() {
    // The host method here is showOptionalAdRank, which takes no arguments, so the trace list is
    // empty.
    callVoid("showInterstitialAdEveryTime", "showOptionalAdRank", "()V", {});
}

void showIndicator() {
    callVoid("showIndicator", "showIndicator", "()V", {});
}

void hideIndicator() {
    callVoid("hideIndicator", "hideIndicator", "()V", {});
}

bool permissionCheckExternalStorage() {
    return callBoolean("permissionCheckExternalStorage", "permissionCheckExternalStorage");
}

bool requestPermissionExternalStorage() {
    return callBoolean("requestPermissionExternalStorage", "requestPermissionExternalStorage");
}
}
