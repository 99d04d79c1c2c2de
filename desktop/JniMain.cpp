#include "desktop/QuitRequest.h"
#include "desktop/Runner.h"

#include <jni.h>
#include <string>
#include <vector>

// The Java host's main hands its arguments here and the game runs on the calling thread, with
// the same options as the executable.
extern "C" JNIEXPORT jint JNICALL
Java_tanpelgames_cloudstepper_cloudstepper_runMain(JNIEnv* env, jclass, jobjectArray args) {
    std::vector<std::string> arguments;
    const jsize count = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto* text = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        if (!text) {
            continue;
        }
        // GetStringUTFChars gives modified UTF-8, which equals UTF-8 for every option we take.
        const char* chars = env->GetStringUTFChars(text, nullptr);
        if (chars) {
            arguments.emplace_back(chars);
            env->ReleaseStringUTFChars(text, chars);
        }
        env->DeleteLocalRef(text);
    }
    return desktop::Runner::run(arguments);
}

// The Java host's shutdown hook: the running game leaves its loop through the same shutdown as
// the executable's on a signal, and runMain returns. Any thread; returns at once.
extern "C" JNIEXPORT void JNICALL Java_tanpelgames_cloudstepper_cloudstepper_requestQuit(JNIEnv*,
                                                                                         jclass) {
    desktop::QuitRequest::request();
}
