#include "desktop/QuitRequest.h"
#include "desktop/Runner.h"
#include "engine/platform/JniHelper.h"

#include <atomic>
#include <cstdio>
#include <jni.h>
#include <string>
#include <vector>

namespace {
// Each game's runner makes the engine runtime it runs in, and its services are reachable from
// the whole process: a second game beside a running one would take them over.
std::atomic<bool> gameRunning{false};
} // namespace

// The Java host's main hands its arguments here and the game runs on the calling thread, with
// the same options as the executable.
extern "C" JNIEXPORT jint JNICALL
Java_tanpelgames_cloudstepper_cloudstepper_runMain(JNIEnv* env, jclass, jobjectArray args) {
    bool idle = false;
    if (!gameRunning.compare_exchange_strong(idle, true)) {
        std::fprintf(stderr, "cloudstepper: runMain: a game is already running in this process; "
                             "call it again once that one has returned\n");
        return 1;
    }
    std::vector<std::string> arguments;
    const jsize count = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto* text = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        if (!text) {
            continue;
        }
        // The VM hands out modified UTF-8, which differs from UTF-8 in NUL and in characters
        // above U+FFFF (an emoji in a folder's name); paths must be the bytes the files have.
        arguments.push_back(engine::JniHelper::stringUtf8(env, text));
        env->DeleteLocalRef(text);
    }
    const int status = desktop::Runner::run(arguments);
    gameRunning = false;
    return status;
}

// The Java host's shutdown hook: the running game leaves its loop through the same shutdown as
// the executable's on a signal, and runMain returns. Any thread; returns at once.
extern "C" JNIEXPORT void JNICALL Java_tanpelgames_cloudstepper_cloudstepper_requestQuit(JNIEnv*,
                                                                                         jclass) {
    desktop::QuitRequest::request();
}
