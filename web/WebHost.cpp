// The game's calls into its host, served by the page's host object (pre.js) in place of the
// Java host's static methods. Each is traced exactly as the native bridge traces it.
#include "Classes/platform/HostCalls.h"
#include "Classes/platform/NativeBridge.h"
#include "engine/base/Trace.h"
#include "engine/platform/MainThreadQueue.h"

#include <emscripten/emscripten.h>
#include <thread>

using engine::Trace;

extern "C" {
// host.js: the page's host object, by method name.
void web_host_call(const char* method, const char* text, const char* text2, double number,
                   double number2);
int web_host_ask(const char* method);
}

namespace {

// The page calls in between frames, on the game's thread. Its calls are made as a phone's UI
// thread makes them, so the work they hand to the game waits for the next frame's queue step,
// as in the native build.
template <class Work> auto asHostThread(Work work) {
    engine::MainThreadQueue& queue = engine::MainThreadQueue::instance();
    queue.setEngineThread(std::thread::id());
    struct Restore {
        engine::MainThreadQueue& queue;
        ~Restore() { queue.setEngineThread(std::this_thread::get_id()); }
    } restore{queue};
    return work();
}

void call(const char* method, const char* text = "", const char* text2 = "", double number = 0,
          double number2 = 0) {
    web_host_call(method, text, text2, number, number2);
}

} // namespace

extern "C" {

void setWindowSize(float width, float height) {
    Trace::host("setWindowSize", {width, height});
    call("setWindowSize", "", "", width, height);
}

void onSceneEnter(int sceneId) {
    Trace::host("onSceneEnter", {sceneId});
    call("onSceneEnter", "", "", sceneId);
}

void rankingShowLeaderBoard(int boardId) {
    Trace::host("rankingShowLeaderBoard", {boardId});
    call("rankingShowLeaderBoard", "", "", boardId);
}

void rankingReportScore(long long score, int boardId) {
    Trace::host("rankingReportScore", {score, boardId});
    call("rankingReportScore", "", "", static_cast<double>(score), boardId);
}

void launchWebView(const char* page) {
    Trace::host("launchWebView", {page});
    call("launchWebView", page);
}

void launchTwitterWithMessage(const char* message) {
    Trace::host("launchTwitterWithMessage", {message});
    call("launchTwitterWithMessage", message);
}

void launchTwitterWithImage(const char* message, const char* imagePath) {
    Trace::host("launchTwitterWithImage", {message, imagePath});
    call("launchTwitterWithImage", message, imagePath);
}

void reportFlurryWithGameCount(int playCount) {
    Trace::host("reportFlurryWithGameCount", {playCount});
    call("reportFlurryWithGameCount", "", "", playCount);
}

void reportFlurryWithEvent(const char* eventName) {
    Trace::host("reportFlurryWithEvent", {eventName});
    call("reportFlurryWithEvent", eventName);
}

void showInterstitialAdWithCount(int playCount) {
    Trace::host("showInterstitialAdWithCount", {playCount});
    call("showInterstitialAdWithCount", "", "", playCount);
}

void showInterstitialAdEveryTime() {
    Trace::host("showInterstitialAdEveryTime", {});
    call("showInterstitialAdEveryTime");
}

void showIndicator() {
    Trace::host("showIndicator", {});
    call("showIndicator");
}

void hideIndicator() {
    Trace::host("hideIndicator", {});
    call("hideIndicator");
}

bool permissionCheckExternalStorage() {
    const bool answer = web_host_ask("permissionCheckExternalStorage") != 0;
    Trace::host("permissionCheckExternalStorage", {}, answer);
    return answer;
}

bool requestPermissionExternalStorage() {
    const bool answer = web_host_ask("requestPermissionExternalStorage") != 0;
    Trace::host("requestPermissionExternalStorage", {}, answer);
    return answer;
}

// The host's calls into the game, for the page's JavaScript.
EMSCRIPTEN_KEEPALIVE float web_windowSizeX() {
    return asHostThread([=] { return hostcalls::windowSizeX(); });
}

EMSCRIPTEN_KEEPALIVE float web_windowSizeY() {
    return asHostThread([=] { return hostcalls::windowSizeY(); });
}

EMSCRIPTEN_KEEPALIVE void web_requestPermissionsResultExternalStorage(int granted) {
    asHostThread([=] { return hostcalls::requestPermissionsResultExternalStorage(granted != 0); });
}

EMSCRIPTEN_KEEPALIVE void web_hintNormCompleted(int achieved) {
    asHostThread([=] { return hostcalls::hintNormCompleted(achieved != 0); });
}

EMSCRIPTEN_KEEPALIVE void web_tweetCompleted(int completed) {
    asHostThread([=] { return hostcalls::tweetCompleted(completed != 0); });
}
}
