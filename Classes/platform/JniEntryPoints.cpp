/*
 * Forwards the JVM's calls to the matching entries of the hostcalls table, with no logic here
 * beyond converting arguments. A jboolean becomes a bool by comparison with JNI_FALSE, so any
 * nonzero value counts as true; the float result is returned for the window sizes and dropped for
 * the rest.
 */
#include "Classes/platform/JniEntryPoints.h"

#include "Classes/platform/HostCalls.h"

using hostcalls::Entry;
using hostcalls::entryPoint;

extern "C" {

JNIEXPORT jfloat JNICALL Java_tanpelgames_cloudstepper_cloudstepper_windowSizeX(JNIEnv*, jclass) {
    // The flag is only a filler: this entry takes no argument.
    return entryPoint(Entry::WindowSizeX).call(false);
}

JNIEXPORT jfloat JNICALL Java_tanpelgames_cloudstepper_cloudstepper_windowSizeY(JNIEnv*, jclass) {
    return entryPoint(Entry::WindowSizeY).call(false);
}

JNIEXPORT void JNICALL
Java_tanpelgames_cloudstepper_cloudstepper_requestPermissionsResultExternalStorage(
    JNIEnv*, jclass, jboolean granted) {
    (void)entryPoint(Entry::RequestPermissionsResultExternalStorage).call(granted != JNI_FALSE);
}

JNIEXPORT void JNICALL
Java_tanpelgames_ShellKit_Rewards_HintHelper_hintNormCompleted(JNIEnv*, jclass, jboolean achieved) {
    (void)entryPoint(Entry::HintNormCompleted).call(achieved != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_tanpelgames_ShellKit_Rewards_TwitterRewardHelper_tweetCompleted(
    JNIEnv*, jclass, jboolean completed) {
    (void)entryPoint(Entry::TweetCompleted).call(completed != JNI_FALSE);
}
}
