#include "engine/platform/JniHelper.h"

// Runs while the host's loadLibrary call is on the stack, so the host activity class (and with
// it the application's class loader) is reachable here even though it may not be later from
// threads the engine starts.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return engine::onJniLoad(vm, "tanpelgames/cloudstepper/cloudstepper");
}
