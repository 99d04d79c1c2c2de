// Creates the one JVM this process may have, with the host variant named by --classes=DIR on
// its classpath, registers the game's native methods on the host classes and runs the tests.

#include "Classes/platform/JniEntryPoints.h"
#include "JniTestSupport.h"
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/platform/JniHelper.h"
#include "tests/support/TestVm.h"

#include <cstdio>
#include <gtest/gtest.h>

// The desktop runner's entry point (desktop/JniMain.cpp), linked into this program.
extern "C" JNIEXPORT jint JNICALL Java_tanpelgames_cloudstepper_cloudstepper_runMain(JNIEnv*,
                                                                                     jclass,
                                                                                     jobjectArray);

namespace {

// A class that can't be found is a normal case: the pending exception is cleared, because most JNI
// calls are not allowed while one is pending, and nothing is registered. A failed registration is
// printed and cleared, and the program goes on to the tests.
void registerNatives(JNIEnv* env, const char* classPath, const JNINativeMethod* methods,
                     jint count) {
    jclass found = env->FindClass(classPath);
    if (found == nullptr) {
        env->ExceptionClear();
        return; // this variant has no such class
    }
    if (env->RegisterNatives(found, methods, count) != JNI_OK) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        std::fprintf(stderr, "could not register the natives of %s\n", classPath);
    }
    env->DeleteLocalRef(found);
}

void registerGameNatives(JNIEnv* env) {
    // JNINativeMethod declares its name and signature as char*, hence the casts on literals. The
    // signatures must match the Java declarations exactly, or RegisterNatives fails.
    const JNINativeMethod host[] = {
        {const_cast<char*>("windowSizeX"), const_cast<char*>("()F"),
         reinterpret_cast<void*>(&Java_tanpelgames_cloudstepper_cloudstepper_windowSizeX)},
        {const_cast<char*>("windowSizeY"), const_cast<char*>("()F"),
         reinterpret_cast<void*>(&Java_tanpelgames_cloudstepper_cloudstepper_windowSizeY)},
        {const_cast<char*>("requestPermissionsResultExternalStorage"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(
             &Java_tanpelgames_cloudstepper_cloudstepper_requestPermissionsResultExternalStorage)},
    };
    // The count is written by hand and must follow the table's length.
    registerNatives(env, "tanpelgames/cloudstepper/cloudstepper", host, 3);
    // Only the host that runs the game declares runMain.
    if (jclass found = env->FindClass("tanpelgames/cloudstepper/cloudstepper")) {
        // Looked up first because registering a method that the class doesn't declare raises an
        // error, which registerNatives would report as a failure.
        if (env->GetStaticMethodID(found, "runMain", "([Ljava/lang/String;)I") != nullptr) {
            const JNINativeMethod runMain[] = {
                {const_cast<char*>("runMain"), const_cast<char*>("([Ljava/lang/String;)I"),
                 reinterpret_cast<void*>(&Java_tanpelgames_cloudstepper_cloudstepper_runMain)},
            };
            registerNatives(env, "tanpelgames/cloudstepper/cloudstepper", runMain, 1);
        }
        // A failed lookup leaves NoSuchMethodError pending; it must be gone before the next JNI
        // call.
        env->ExceptionClear();
        env->DeleteLocalRef(found);
    }
    // Covers the other branch, where FindClass itself failed and left its exception pending.
    env->ExceptionClear();
    const JNINativeMethod hint[] = {
        {const_cast<char*>("hintNormCompleted"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(&Java_tanpelgames_ShellKit_Rewards_HintHelper_hintNormCompleted)},
    };
    registerNatives(env, "tanpelgames/ShellKit/Rewards/HintHelper", hint, 1);
    const JNINativeMethod tweet[] = {
        {const_cast<char*>("tweetCompleted"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(
             &Java_tanpelgames_ShellKit_Rewards_TwitterRewardHelper_tweetCompleted)},
    };
    registerNatives(env, "tanpelgames/ShellKit/Rewards/TwitterRewardHelper", tweet, 1);
}

} // namespace

int main(int argc, char** argv) {
    // GoogleTest takes its own flags out of argv first, so the code below sees what remains.
    testing::InitGoogleTest(&argc, argv);
    engine::registerSdlBackends();
    jnitest::rememberCommandLine(argc, argv);
    // Small, so strings pinned by leaked local references run it out (RecordingHost).
    JavaVMOption heap{};
    heap.optionString = const_cast<char*>("-Xmx256m");
    JNIEnv* env = nullptr;
    JavaVM* vm = testing_support::createTestVm(argc, argv, "jni_tests", {heap}, env);
    // Without a VM no test can run, so the program ends with status 2 before reaching GoogleTest's
    // own result.
    if (!vm) {
        return 2;
    }
    // The natives are bound before any test runs, since a Java method that calls an unbound native
    // throws UnsatisfiedLinkError.
    registerGameNatives(env);
    engine::onJniLoad(vm, "tanpelgames/cloudstepper/cloudstepper");
    return RUN_ALL_TESTS();
}
