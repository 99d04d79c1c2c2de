#pragma once

#include <string>

#if CLOUDSTEPPER_HAS_JNI
#include <jni.h>
#else
// Built without a JDK: the JNI names this interface uses, with no VM ever behind them.
#include <cstdint>
struct JavaVM;
struct JNIEnv;
struct NoJavaObject;
struct NoJavaMethod;
using jobject = NoJavaObject*;
using jclass = jobject;
using jstring = jobject;
using jmethodID = NoJavaMethod*;
using jint = std::int32_t;
using jlong = std::int64_t;
using jfloat = float;
using jboolean = std::uint8_t;
#endif

namespace engine {

// The engine's side of the Java host: the VM, the calling thread's environment, class and
// static method lookup, and strings. Without a VM every lookup fails, so callers degrade to
// no-ops. Safe to use from any thread.
class JniHelper {
  public:
    struct MethodInfo {
        JNIEnv* env = nullptr;
        jclass classId = nullptr; // local reference: the caller deletes it
        jmethodID methodId = nullptr;
    };

    // Keeps the VM (null forgets it). With a class path, that class's loader is cached so the
    // application's classes also resolve on threads the VM did not start, where FindClass only
    // sees the system loader. Call it at load time, before other threads use the helper.
    static void setJavaVM(JavaVM* vm, const char* loaderClassPath = nullptr);
    [[nodiscard]] static JavaVM* javaVM();

    // The calling thread's environment, attaching the thread when needed; a thread attached
    // here is detached when it ends. Null without a VM.
    [[nodiscard]] static JNIEnv* env();

    // A local reference to the class at a JNI path ("a/b/C"), or null with no exception left
    // pending.
    [[nodiscard]] static jclass findClass(JNIEnv* env, const char* classPath);

    // Fills `out` for a static method. On failure (no VM, class or method) returns false,
    // leaves no exception pending and logs nothing: a missing host method is not an error.
    [[nodiscard]] static bool staticMethodInfo(MethodInfo& out, const char* classPath,
                                               const char* method, const char* signature);

    // A local Java string from UTF-8 text. Null text gives an empty string, so host methods
    // never see null; ill-formed bytes become U+FFFD. Null only without an env or on VM
    // allocation failure.
    [[nodiscard]] static jstring newStringUtf(JNIEnv* env, const char* text);

    // A Java string's characters as standard UTF-8 (the VM hands out modified UTF-8). Null or
    // unreadable strings give empty text.
    [[nodiscard]] static std::string stringUtf8(JNIEnv* env, jstring text);

    // Logs a pending exception's toString() under "NativeInterface" and clears it.
    static void checkAndClearException(JNIEnv* env);
};

// For the JNI library's JNI_OnLoad: keeps the VM and returns the JNI version the engine needs.
jint onJniLoad(JavaVM* vm, const char* loaderClassPath = nullptr);

} // namespace engine
