#pragma once

#include "engine/base/Log.h"

#include <jni.h>
#include <mutex>
#include <string>
#include <vector>

namespace jnitest {

// The VM that main() created for this process; its classpath holds one host variant.
JavaVM* vm();
JNIEnv* env();

// This program's own command line, so a test can run it again in a process of its own.
void rememberCommandLine(int argc, char** argv);
// The program and its --classes option, quoted for a shell.
std::string ownCommand();

// A Java String[] of UTF-16 texts (local reference).
jobjectArray stringArray(JNIEnv* env, const std::vector<std::u16string>& texts);
// Standard UTF-8 as UTF-16 (for arguments built from paths).
std::u16string utf16FromUtf8(const std::string& utf8);

// A Java string as UTF-16, the form Java code sees.
std::u16string utf16(JNIEnv* env, jstring text);
std::u16string utf16(const std::string& utf8Ascii);

// Calls a static method of the host class; fails the test when it is missing or throws.
jobject callHostObject(const char* method, const char* signature, ...);
void callHostVoid(const char* method, const char* signature, ...);

// The recording host's calls since the last take, oldest first.
std::vector<std::u16string> takeRecordedCalls();

// Collects log lines (all levels) while alive.
class LogCapture {
  public:
    struct Line {
        engine::LogLevel level;
        std::string tag;
        std::string message;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<Line> lines() const;
    // Messages under one tag, in order.
    std::vector<std::string> messages(const std::string& tag) const;

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    engine::LogLevel previousLevel_;
};

// Collects trace lines while alive.
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::vector<std::string> lines() const;
    // The lines with "ev" set to the given kind, from the "ev" key on (frame and time cut off).
    std::vector<std::string> events(const std::string& kind) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace jnitest
