#pragma once

// Calls from the game into the Java host, one static method of the host activity each. Every
// call is a silent no-op without a host (no VM, class or method); the boolean calls then
// answer false. Call them on the engine's thread.
extern "C" {

void setWindowSize(float width, float height);
void onSceneEnter(int sceneId);
void rankingShowLeaderBoard(int boardId);
void rankingReportScore(long long score, int boardId);
void launchWebView(const char* page);
void launchTwitterWithMessage(const char* message);
void launchTwitterWithImage(const char* message, const char* imagePath);
void reportFlurryWithGameCount(int playCount);
void reportFlurryWithEvent(const char* eventName);
void showInterstitialAdWithCount(int playCount);
void showInterstitialAdEveryTime();
void showIndicator();
void hideIndicator();
bool permissionCheckExternalStorage();
bool requestPermissionExternalStorage();
}
