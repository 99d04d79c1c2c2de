/*
 * Writes one JSON object per traced event to a file, standard output or a sink. An event method
 * returns at once when tracing is off; otherwise begin starts a line in a local string, field and
 * the json functions extend it, and finish closes and delivers it. The line is built without the
 * lock, and the mutex is taken only to deliver it or to change or read the shared Output, so lines
 * from several threads stay whole. After the first write error the file gets no more lines, and
 * close returns false.
 */
#include "engine/base/Trace.h"

#include "engine/base/Json.h"
#include "engine/base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

// The mutex guards all the other members. At most one of file and sink is set, because closeLocked
// clears both before either is opened.
struct Output {
    std::mutex mutex;
    std::FILE* file = nullptr;
    // False for standard output, which is flushed but left open for the rest of the program.
    bool ownsFile = false;
    // The file's name as given, for the error that names it.
    std::string path;
    // The first write that failed; no line is tried after it.
    std::string failure;
    Trace::Sink sink;
};

Output& output() {
    static Output instance;
    return instance;
}

// The caller must hold the mutex. Only the first error is kept, as it is the one that stopped the
// trace.
void failLocked(Output& out, int error) {
    if (out.failure.empty()) {
        out.failure = "cannot write the trace file '" + out.path + "': " + std::strerror(error);
    }
}

// Buffered bytes reach the file only at the flush or the close: both can find the disk full.
void closeLocked(Output& out) {
    if (out.file) {
        const int result = out.ownsFile ? std::fclose(out.file) : std::fflush(out.file);
        if (result != 0) {
            failLocked(out, errno);
        }
    }
    // With these cleared, a second close finds nothing to do and repeats the first one's answer.
    out.file = nullptr;
    out.ownsFile = false;
    out.sink = nullptr;
}

// Starts a line with the frame, its time and the event kind.
std::string begin(std::string_view kind) {
    // Read once, so the frame and the time worked out from it agree.
    const std::uint64_t frame = Trace::frame();
    std::string line = "{\"frame\":";
    line += std::to_string(frame);
    line += ",\"t\":";
    // Time assumes 60 frames a second: frame 90 gives 1.5.
    json::appendDouble(line, static_cast<double>(frame) / 60.0);
    line += ",\"ev\":";
    json::appendString(line, kind);
    return line;
}

// Puts the comma in front, which is right because begin leaves the object open with members
// already in it.
void field(std::string& line, std::string_view name) {
    line += ',';
    json::appendString(line, name);
    line += ':';
}

void appendArgs(std::string& line, const std::vector<TraceValue>& args) {
    field(line, "args");
    line += '[';
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Commas go only between values, so an empty list gives [].
        if (i > 0) {
            line += ',';
        }
        args[i].appendJson(line);
    }
    line += ']';
}

void finish(std::string& line) {
    line += '}';
    Output& out = output();
    // The caller tested enabled before this lock, so a close may have come in between; then
    // neither branch runs and the line is dropped.
    std::lock_guard lock(out.mutex);
    if (out.sink) {
        // The sink gets the line without a newline. It runs with the mutex held, so it must not
        // trace or call open, close or failure itself.
        out.sink(line);
    } else if (out.file && out.failure.empty()) {
        line += '\n';
        // Flushed per line so a run that crashes still leaves its trace up to the crash.
        if (std::fwrite(line.data(), 1, line.size(), out.file) != line.size() ||
            std::fflush(out.file) != 0) {
            failLocked(out, errno);
        }
    }
}

} // namespace

bool Trace::open(const std::string& path) {
    Output& out = output();
    std::lock_guard lock(out.mutex);
    // Done before path changes, so an error in closing the old file names that file. The clear
    // below then forgets it: call close first to learn whether the old trace was complete.
    closeLocked(out);
    out.path = path == "-" ? "standard output" : path;
    out.failure.clear();
    if (path == "-") {
        out.file = stdout;
        out.ownsFile = false;
    } else {
        // Mode w empties a file that already exists.
        out.file = std::fopen(path.c_str(), "w");
        if (!out.file) {
            LOG_ERROR("engine", "Trace: cannot open %s: %s", path.c_str(), std::strerror(errno));
            // The earlier trace is closed by now, so a failed open leaves tracing off. failure()
            // stays empty in this case; the return value and the log tell of it.
            isOpen.store(false);
            return false;
        }
        out.ownsFile = true;
    }
    isOpen.store(true);
    return true;
}

void Trace::openSink(Sink sink) {
    Output& out = output();
    std::lock_guard lock(out.mutex);
    closeLocked(out);
    out.failure.clear();
    out.sink = std::move(sink);
    // An empty sink counts as off, so passing one just ends the current trace.
    isOpen.store(static_cast<bool>(out.sink));
}

bool Trace::close() {
    Output& out = output();
    std::lock_guard lock(out.mutex);
    closeLocked(out);
    isOpen.store(false);
    // The text is kept until the next open or openSink, so failure() can still explain a false
    // result.
    return out.failure.empty();
}

std::string Trace::failure() {
    Output& out = output();
    std::lock_guard lock(out.mutex);
    return out.failure;
}

void Trace::scene(std::string_view name) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("scene");
    field(line, "name");
    json::appendString(line, name);
    finish(line);
}

void Trace::replace(std::string_view name, float seconds) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("replace");
    field(line, "name");
    json::appendString(line, name);
    field(line, "seconds");
    // Kept as a float, so 0.3f is written as 0.3 and not as 0.30000001192092896.
    json::appendFloat(line, seconds);
    finish(line);
}

void Trace::host(std::string_view name, const std::vector<TraceValue>& args,
                 std::optional<bool> result) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("host");
    field(line, "name");
    json::appendString(line, name);
    appendArgs(line, args);
    // Without a result the key is left out altogether, unlike in event, which writes null.
    if (result) {
        field(line, "result");
        json::appendBool(line, *result);
    }
    finish(line);
}

void Trace::hostCall(std::string_view name, const std::vector<TraceValue>& args,
                     std::optional<float> result) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("hostcall");
    field(line, "name");
    json::appendString(line, name);
    appendArgs(line, args);
    // A number here, where host writes true or false under the same key.
    if (result) {
        field(line, "result");
        json::appendFloat(line, *result);
    }
    finish(line);
}

void Trace::audio(std::string_view op, std::optional<std::string_view> file) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("audio");
    field(line, "op");
    json::appendString(line, op);
    // An operation that names no file has no file key.
    if (file) {
        field(line, "file");
        json::appendString(line, *file);
    }
    finish(line);
}

void Trace::storeSet(std::string_view key, bool value) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("store");
    // Fixed text with nothing to escape, so it is appended whole.
    line += ",\"op\":\"set\"";
    field(line, "key");
    json::appendString(line, key);
    field(line, "value");
    json::appendBool(line, value);
    finish(line);
}

// Writes a bare number where the bool overload writes true or false, so a stored 1 and a stored
// true can be told apart in the trace.
void Trace::storeSet(std::string_view key, std::int32_t value) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("store");
    line += ",\"op\":\"set\"";
    field(line, "key");
    json::appendString(line, key);
    field(line, "value");
    json::appendInteger(line, value);
    finish(line);
}

void Trace::storeFlush() {
    if (!enabled()) {
        return;
    }
    std::string line = begin("store");
    // Shares the kind "store" with storeSet; op tells the two apart, and a flush has no key or
    // value.
    line += ",\"op\":\"flush\"";
    finish(line);
}

void Trace::event(std::string_view name, std::optional<bool> data) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("event");
    field(line, "name");
    json::appendString(line, name);
    // Present in every event line, so a reader can tell false from no data, which is null.
    field(line, "data");
    if (data) {
        json::appendBool(line, *data);
    } else {
        line += "null";
    }
    finish(line);
}

void Trace::capture(std::string_view path, bool ok) {
    if (!enabled()) {
        return;
    }
    std::string line = begin("capture");
    field(line, "path");
    json::appendString(line, path);
    // A failed capture is traced as well, with ok false.
    field(line, "ok");
    json::appendBool(line, ok);
    finish(line);
}

} // namespace engine
