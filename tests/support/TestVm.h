#pragma once

// The one Java VM a JNI test program may have: its classes come from --classes=DIR on the
// command line, and every JNI call the game makes is checked (-Xcheck:jni).

#include <cstdio>
#include <cstring>
#include <jni.h>
#include <string>
#include <vector>

namespace testing_support {

// Null with the reason on stderr (usage or VM failure). `extra` adds options of the caller's.
inline JavaVM* createTestVm(int argc, char** argv, const char* program,
                            std::vector<JavaVMOption> extra, JNIEnv*& env) {
    std::string classes;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--classes=", 10) == 0) {
            classes = argv[i] + 10;
        }
    }
    if (classes.empty()) {
        std::fprintf(stderr, "usage: %s --classes=DIR [gtest options]\n", program);
        return nullptr;
    }
    std::string classPath = "-Djava.class.path=" + classes;
    std::vector<JavaVMOption> options(2);
    options[0].optionString = classPath.data();
    options[1].optionString = const_cast<char*>("-Xcheck:jni");
    options.insert(options.end(), extra.begin(), extra.end());
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "could not create a Java VM\n");
        return nullptr;
    }
    return vm;
}

} // namespace testing_support
