/*
 * Keeps one VM pointer and one cached class loader for the process, and uses them to give the
 * calling thread a JNI environment, classes, static methods and strings. setJavaVM comes first;
 * after that staticMethodInfo takes the environment from env() and the class from findClass, which
 * tries the cached loader before the VM's own lookup. Failed lookups clear the Java exception they
 * raise, because most JNI functions must not be called while one is pending. Built without a JDK,
 * the second half supplies the same functions as stubs.
 */
#include "engine/platform/JniHelper.h"

#include "engine/base/Log.h"
#include "engine/platform/ModifiedUtf8.h"

#include <atomic>
#include <mutex>
#include <string>

namespace engine {

#if CLOUDSTEPPER_HAS_JNI

namespace {

constexpr jint jniVersion = JNI_VERSION_1_6;
constexpr const char* logTag = "NativeInterface";

// Atomic because env() reads it without a lock, and so does the thread-end destructor below.
std::atomic<JavaVM*> currentVm{nullptr};

// The application's class loader, as a global reference, and its loadClass method.
std::mutex loaderMutex;
// Both are guarded by loaderMutex and are set and cleared together, so a non-null loader implies a
// usable method ID.
jobject classLoader = nullptr;
jmethodID loadClassMethod = nullptr;

// Detaches a thread that env() attached, when the thread ends. A thread the VM started, or
// one attached by someone else, is left alone.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        // vm stays null on threads that env() did not attach. The comparison skips the detach when
        // the VM has since been replaced or forgotten, so a stale pointer is not called.
        if (vm != nullptr && vm == currentVm.load()) {
            vm->DetachCurrentThread();
        }
    }
};
thread_local AttachedThread attachedThread;

void clearSilently(JNIEnv* env) {
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
}

void forgetClassLoader(JNIEnv* env) {
    std::lock_guard lock(loaderMutex);
    if (classLoader != nullptr && env != nullptr) {
        env->DeleteGlobalRef(classLoader);
    }
    classLoader = nullptr;
    loadClassMethod = nullptr;
}

// Asks the class at classPath for its loader through Class.getClassLoader. The first FindClass has
// to see the application's classes, so this depends on the thread that calls it. When a step fails
// nothing is cached, and findClass relies on FindClass alone.
void cacheClassLoader(JNIEnv* env, const char* classPath) {
    jclass anchor = env->FindClass(classPath);
    if (anchor == nullptr) {
        clearSilently(env);
        return;
    }
    jclass classClass = env->FindClass("java/lang/Class");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID getClassLoader =
        classClass ? env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;")
                   : nullptr;
    jmethodID loadClass = loaderClass ? env->GetMethodID(loaderClass, "loadClass",
                                                         "(Ljava/lang/String;)Ljava/lang/Class;")
                                      : nullptr;
    // Java returns null here for classes of the bootstrap loader; nothing is cached then.
    jobject loader = getClassLoader ? env->CallObjectMethod(anchor, getClassLoader) : nullptr;
    clearSilently(env);
    if (loader != nullptr && loadClass != nullptr) {
        std::lock_guard lock(loaderMutex);
        // A local reference is valid only in its own thread and ends with the native call, so
        // other threads need a global one.
        classLoader = env->NewGlobalRef(loader);
        loadClassMethod = loadClass;
    }
    // Deleted by hand because on an attached native thread no return to Java would free them.
    for (jobject local : {static_cast<jobject>(anchor), static_cast<jobject>(classClass),
                          static_cast<jobject>(loaderClass), loader}) {
        if (local != nullptr) {
            env->DeleteLocalRef(local);
        }
    }
}

jclass loadThroughCachedLoader(JNIEnv* env, const char* classPath) {
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    {
        std::lock_guard lock(loaderMutex);
        if (classLoader == nullptr) {
            return nullptr;
        }
        // The local reference keeps the loader alive if forgetClassLoader deletes the global one
        // meanwhile. The lock can then be released before loadClass runs Java code, which might
        // call back into this helper.
        loader = env->NewLocalRef(classLoader);
        loadClass = loadClassMethod;
    }
    // loadClass wants dots where JNI paths have slashes: "a/b/C" becomes "a.b.C".
    std::string binaryName(classPath);
    for (char& c : binaryName) {
        if (c == '/') {
            c = '.';
        }
    }
    jstring name = JniHelper::newStringUtf(env, binaryName.c_str());
    auto found =
        static_cast<jclass>(name ? env->CallObjectMethod(loader, loadClass, name) : nullptr);
    // A class that is not found arrives as a pending ClassNotFoundException with a null result.
    // Clearing it lets findClass go on to FindClass.
    clearSilently(env);
    if (name != nullptr) {
        env->DeleteLocalRef(name);
    }
    env->DeleteLocalRef(loader);
    return found;
}

bool isPlainAscii(const char* text) {
    for (; *text != '\0'; ++text) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass for ASCII without
        // the cast.
        if (static_cast<unsigned char>(*text) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

void JniHelper::setJavaVM(JavaVM* vm, const char* loaderClassPath) {
    // Comes before the store so that env() still answers for the old VM, which owns the global
    // reference to delete.
    forgetClassLoader(env());
    currentVm.store(vm);
    if (vm == nullptr || loaderClassPath == nullptr) {
        return;
    }
    // Now env() answers for the new VM, and attaches this thread if needed.
    if (JNIEnv* current = env()) {
        cacheClassLoader(current, loaderClassPath);
    }
}

JavaVM* JniHelper::javaVM() {
    return currentVm.load();
}

JNIEnv* JniHelper::env() {
    JavaVM* vm = currentVm.load();
    if (vm == nullptr) {
        return nullptr;
    }
    void* found = nullptr;
    const jint status = vm->GetEnv(&found, jniVersion);
    if (status == JNI_OK) {
        return static_cast<JNIEnv*>(found);
    }
    // Attaching helps only a detached thread; another status, such as an unsupported version,
    // gives null.
    if (status != JNI_EDETACHED) {
        return nullptr;
    }
    JNIEnv* attached = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) {
        return nullptr;
    }
    // Arms the destructor that detaches this thread at its end. Later calls on the thread find it
    // attached and return above, so this is reached just for attachments made here.
    attachedThread.vm = vm;
    return attached;
}

jclass JniHelper::findClass(JNIEnv* env, const char* classPath) {
    if (env == nullptr || classPath == nullptr) {
        return nullptr;
    }
    if (jclass found = loadThroughCachedLoader(env, classPath)) {
        return found;
    }
    jclass found = env->FindClass(classPath);
    clearSilently(env);
    return found;
}

bool JniHelper::staticMethodInfo(MethodInfo& out, const char* classPath, const char* method,
                                 const char* signature) {
    out = MethodInfo{};
    if (method == nullptr || signature == nullptr) {
        return false;
    }
    JNIEnv* current = env();
    // findClass accepts a null environment and returns null, so the one check below covers both a
    // missing VM and a missing class.
    jclass found = findClass(current, classPath);
    if (found == nullptr) {
        return false;
    }
    jmethodID methodId = current->GetStaticMethodID(found, method, signature);
    if (methodId == nullptr) {
        clearSilently(current);
        // On this path the caller gets no class reference to delete, so it is released here.
        current->DeleteLocalRef(found);
        return false;
    }
    out = MethodInfo{current, found, methodId};
    return true;
}

jstring JniHelper::newStringUtf(JNIEnv* env, const char* text) {
    if (env == nullptr) {
        return nullptr;
    }
    if (text == nullptr) {
        text = "";
    }
    jstring result = nullptr;
    // ASCII text without NUL has the same bytes in both encodings, so it needs no conversion or
    // copy.
    if (isPlainAscii(text)) {
        result = env->NewStringUTF(text);
    } else {
        const std::string converted = ModifiedUtf8::fromUtf8(text);
        result = env->NewStringUTF(converted.c_str());
    }
    if (result == nullptr) {
        // Only an out-of-memory error gets here; the call goes on without the string.
        clearSilently(env);
    }
    return result;
}

std::string JniHelper::stringUtf8(JNIEnv* env, jstring text) {
    if (env == nullptr || text == nullptr) {
        return {};
    }
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (chars == nullptr) {
        clearSilently(env);
        return {};
    }
    // toUtf8 builds its own string, so the VM's characters can be released straight after.
    std::string converted = ModifiedUtf8::toUtf8(chars);
    env->ReleaseStringUTFChars(text, chars);
    return converted;
}

void JniHelper::checkAndClearException(JNIEnv* env) {
    if (env == nullptr || !env->ExceptionCheck()) {
        return;
    }
    jthrowable thrown = env->ExceptionOccurred();
    // Cleared before the calls below, which are not allowed with an exception pending. The local
    // reference in thrown keeps the object reachable.
    env->ExceptionClear();
    std::string description = "(no description)";
    jclass thrownClass = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(thrownClass, "toString", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(toString ? env->CallObjectMethod(thrown, toString) : nullptr);
    // toString can itself throw; that second exception is dropped and the placeholder text is
    // logged.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (text != nullptr) {
        description = JniHelper::stringUtf8(env, text);
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(thrownClass);
    env->DeleteLocalRef(thrown);
    LOG_WARN(logTag, "host method threw %s", description.c_str());
}

jint onJniLoad(JavaVM* vm, const char* loaderClassPath) {
    JniHelper::setJavaVM(vm, loaderClassPath);
    return jniVersion;
}

#else

// No JDK: there is never a VM, so every lookup fails and every host call is a no-op.

void JniHelper::setJavaVM(JavaVM* /*vm*/, const char* /*loaderClassPath*/) {}

JavaVM* JniHelper::javaVM() {
    return nullptr;
}

JNIEnv* JniHelper::env() {
    return nullptr;
}

jclass JniHelper::findClass(JNIEnv* /*env*/, const char* /*classPath*/) {
    return nullptr;
}

bool JniHelper::staticMethodInfo(MethodInfo& out, const char* /*classPath*/, const char* /*method*/,
                                 const char* /*signature*/) {
    // Reset here as in the JNI build, so a reused MethodInfo keeps no old values after a failure.
    out = MethodInfo{};
    return false;
}

jstring JniHelper::newStringUtf(JNIEnv* /*env*/, const char* /*text*/) {
    return nullptr;
}

std::string JniHelper::stringUtf8(JNIEnv* /*env*/, jstring /*text*/) {
    return {};
}

void JniHelper::checkAndClearException(JNIEnv* /*env*/) {}

jint onJniLoad(JavaVM* /*vm*/, const char* /*loaderClassPath*/) {
    return 0;
}

#endif

} // namespace engine
