/*
 * Gives the JNI tests their link to the Java side and to the engine's output. Calls to the host
 * class go through one lookup that turns a missing class or method into a test failure, then
 * through a check that turns a Java exception into one, so tests get a null or empty result
 * instead of a pending exception. Text crosses as UTF-16 code units, which keeps surrogates
 * visible. The two capture classes install a sink for their lifetime and store lines under a
 * mutex. The command line has to be remembered before ownCommand can repeat it.
 */
#include "JniTestSupport.h"

#include "engine/base/Trace.h"
#include "engine/platform/JniHelper.h"

#include <cstdarg>
#include <gtest/gtest.h>

namespace jnitest {

namespace {

constexpr const char* hostClass = "tanpelgames/cloudstepper/cloudstepper";

// The class reference goes out through hostClassOut even when the method is missing, so the caller
// must delete it whenever it is not null. A failed lookup clears the Java exception, records a
// non-fatal test failure and returns null.
jmethodID hostMethod(JNIEnv* current, jclass& hostClassOut, const char* method,
                     const char* signature) {
    hostClassOut = current->FindClass(hostClass);
    if (hostClassOut == nullptr) {
        current->ExceptionClear();
        ADD_FAILURE() << "no host class " << hostClass;
        return nullptr;
    }
    jmethodID id = current->GetStaticMethodID(hostClassOut, method, signature);
    if (id == nullptr) {
        current->ExceptionClear();
        ADD_FAILURE() << "the host has no " << method << signature;
    }
    return id;
}

// The exception is cleared after printing, so that one throwing call doesn't upset the JNI calls
// that follow it.
void failOnException(JNIEnv* current, const char* method) {
    if (current->ExceptionCheck()) {
        current->ExceptionDescribe();
        current->ExceptionClear();
        ADD_FAILURE() << method << " threw";
    }
}

} // namespace

namespace {
std::string program;
std::string classesOption;

// Inside single quotes a shell takes every character literally except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}
} // namespace

void rememberCommandLine(int argc, char** argv) {
    program = argc > 0 ? argv[0] : "";
    for (int i = 1; i < argc; ++i) {
        // rfind with position 0 matches at the start of the argument only. If the option is
        // repeated, the last one is kept.
        if (std::string(argv[i]).rfind("--classes=", 0) == 0) {
            classesOption = argv[i];
        }
    }
}

std::string ownCommand() {
    return shellQuoted(program) + " " + shellQuoted(classesOption);
}

jobjectArray stringArray(JNIEnv* current, const std::vector<std::u16string>& texts) {
    jclass stringClass = current->FindClass("java/lang/String");
    jobjectArray array =
        current->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        jstring text = current->NewString(reinterpret_cast<const jchar*>(texts[i].data()),
                                          static_cast<jsize>(texts[i].size()));
        current->SetObjectArrayElement(array, static_cast<jsize>(i), text);
        // The array holds the string from here on; dropping the local reference keeps long lists
        // from filling the local reference table.
        current->DeleteLocalRef(text);
    }
    current->DeleteLocalRef(stringClass);
    return array;
}

// Expects well-formed UTF-8, as it doesn't check lead or continuation bytes. F0 9F 8C A4 decodes
// to 0x1F324; less 0x10000 that is 0xF324, whose top ten bits give 0xD83C and low ten bits 0xDF24.
std::u16string utf16FromUtf8(const std::string& utf8) {
    std::u16string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second condition keeps a sequence cut off by the end of the text from reading past
        // it.
        for (int i = 1; i < length && at + i < utf8.size(); ++i) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        at += static_cast<std::size_t>(length);
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

JavaVM* vm() {
    return engine::JniHelper::javaVM();
}

// GetEnv doesn't attach anything: on a thread the VM doesn't know, the result is null.
JNIEnv* env() {
    void* found = nullptr;
    if (vm() == nullptr || vm()->GetEnv(&found, JNI_VERSION_1_6) != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(found);
}

// A null reference becomes a visible marker, so a comparison fails with readable text instead of
// passing null to JNI.
std::u16string utf16(JNIEnv* current, jstring text) {
    if (text == nullptr) {
        return u"<null>";
    }
    const jsize length = current->GetStringLength(text);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    current->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(out.data()));
    return out;
}

// Widens byte by byte, which is right for ASCII only; utf16FromUtf8 handles the rest.
std::u16string utf16(const std::string& utf8Ascii) {
    return std::u16string(utf8Ascii.begin(), utf8Ascii.end());
}

// The variable arguments must match the JNI signature, since nothing checks them. The result is a
// local reference that the caller deletes; it is null when the method is missing.
jobject callHostObject(const char* method, const char* signature, ...) {
    JNIEnv* current = env();
    jclass found = nullptr;
    jmethodID id = hostMethod(current, found, method, signature);
    jobject result = nullptr;
    if (id != nullptr) {
        va_list args;
        va_start(args, signature);
        result = current->CallStaticObjectMethodV(found, id, args);
        va_end(args);
        failOnException(current, method);
    }
    if (found != nullptr) {
        current->DeleteLocalRef(found);
    }
    return result;
}

void callHostVoid(const char* method, const char* signature, ...) {
    JNIEnv* current = env();
    jclass found = nullptr;
    jmethodID id = hostMethod(current, found, method, signature);
    if (id != nullptr) {
        va_list args;
        va_start(args, signature);
        current->CallStaticVoidMethodV(found, id, args);
        va_end(args);
        failOnException(current, method);
    }
    if (found != nullptr) {
        current->DeleteLocalRef(found);
    }
}

// Taking also empties the host's list. A null array, as after a failed call, gives an empty
// result.
std::vector<std::u16string> takeRecordedCalls() {
    JNIEnv* current = env();
    auto calls = static_cast<jobjectArray>(callHostObject("takeCalls", "()[Ljava/lang/String;"));
    std::vector<std::u16string> out;
    if (calls == nullptr) {
        return out;
    }
    for (jsize i = 0; i < current->GetArrayLength(calls); ++i) {
        auto call = static_cast<jstring>(current->GetObjectArrayElement(calls, i));
        out.push_back(utf16(current, call));
        current->DeleteLocalRef(call);
    }
    current->DeleteLocalRef(calls);
    return out;
}

// The old level is saved by the initializer, before the body changes it. The sink holds this
// object's address, which is why the class can't be copied.
LogCapture::LogCapture() : previousLevel_(engine::Log::level()) {
    engine::Log::setLevel(engine::LogLevel::Debug);
    engine::Log::setSink(
        [this](engine::LogLevel level, std::string_view tag, std::string_view message) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(tag), std::string(message)});
        });
}

// The sink goes before the mutex and the list it writes to are destroyed. It is replaced by an
// empty one; only the level is restored.
LogCapture::~LogCapture() {
    engine::Log::setSink({});
    engine::Log::setLevel(previousLevel_);
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Works on the copy that lines() returns, so the mutex isn't held during the search.
std::vector<std::string> LogCapture::messages(const std::string& tag) const {
    std::vector<std::string> out;
    for (const Line& line : lines()) {
        if (line.tag == tag) {
            out.push_back(line.message);
        }
    }
    return out;
}

TraceCapture::TraceCapture() {
    engine::Trace::openSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

TraceCapture::~TraceCapture() {
    engine::Trace::close();
}

std::vector<std::string> TraceCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// The kind is matched with its closing quote, so "host" doesn't match a longer kind that starts
// the same way. Cutting from the marker on leaves text without the varying start of the line,
// which tests can compare whole.
std::vector<std::string> TraceCapture::events(const std::string& kind) const {
    const std::string marker = "\"ev\":\"" + kind + "\"";
    std::vector<std::string> out;
    for (const std::string& line : lines()) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) {
            out.push_back(line.substr(at));
        }
    }
    return out;
}

} // namespace jnitest
