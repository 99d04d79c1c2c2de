#pragma once

#include <jni.h>

// The game's native methods, under the names the JVM looks up for the host classes.
extern "C" {

JNIEXPORT jfloat JNICALL Java_tanpelgames_cloudstepper_cloudstepper_windowSizeX(JNIEnv*, jclass);
JNIEXPORT jfloat JNICALL Java_tanpelgames_cloudstepper_cloudstepper_windowSizeY(JNIEnv*, jclass);
JNIEXPORT void JNICALL
Java_tanpelgames_cloudstepper_cloudstepper_requestPermissionsResultExternalStorage(
    JNIEnv*, jclass, jboolean granted);
JNIEXPORT void JNICALL
Java_tanpelgames_ShellKit_Rewards_HintHelper_hintNormCompleted(JNIEnv*, jclass, jboolean achieved);
JNIEXPORT void JNICALL Java_tanpelgames_ShellKit_Rewards_TwitterRewardHelper_tweetCompleted(
    JNIEnv*, jclass, jboolean completed);
}
