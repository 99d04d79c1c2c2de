#include "Classes/platform/JniEntryPoints.h"

#include "Classes/platform/HostCalls.h"

extern "C" {

JNIEXPORT jfloat JNICALL Java_tanpelgames_cloudstepper_cloudstepper_windowSizeX(JNIEnv*, jclass) {
    return hostcalls::windowSizeX();
}

JNIEXPORT jfloat JNICALL Java_tanpelgames_cloudstepper_cloudstepper_windowSizeY(JNIEnv*, jclass) {
    return hostcalls::windowSizeY();
}

JNIEXPORT void JNICALL
Java_tanpelgames_cloudstepper_cloudstepper_requestPermissionsResultExternalStorage(
    JNIEnv*, jclass, jboolean granted) {
    hostcalls::requestPermissionsResultExternalStorage(granted != JNI_FALSE);
}

JNIEXPORT void JNICALL
Java_tanpelgames_ShellKit_Rewards_HintHelper_hintNormCompleted(JNIEnv*, jclass, jboolean achieved) {
    hostcalls::hintNormCompleted(achieved != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_tanpelgames_ShellKit_Rewards_TwitterRewardHelper_tweetCompleted(
    JNIEnv*, jclass, jboolean completed) {
    hostcalls::tweetCompleted(completed != JNI_FALSE);
}
}
