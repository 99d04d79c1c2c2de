/*
 * Formats a line and hands it to the installed sink, or to standard error when there is none. The
 * level test sits in the header's macros, so write itself puts out whatever it is given. One mutex
 * covers both replacing the sink and calling it, so a sink is never swapped while it runs.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace engine {

namespace {

// Not recursive and held during the sink's call, so a sink must not log or call setSink itself.
std::mutex sinkMutex;

Log::Sink& sink() {
    // Built on first use, so it is ready even for a line logged during static initialisation.
    static Log::Sink current;
    return current;
}

} // namespace

void Log::setLevel(LogLevel level) {
    currentLevel = level;
}

void Log::setSink(Sink newSink) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(newSink);
}

void Log::write(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf uses up its va_list, so the measuring pass gets a copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error gives a negative length; the line is then written with an empty message.
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        // The extra one is for the terminator: a 5-character message passes 6, and the last byte
        // lands on the string's own closing null.
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    }
    va_end(args);

    // Lines may come from the host's threads as well as the engine's.
    std::lock_guard lock(sinkMutex);
    if (sink()) {
        sink()(level, tag ? tag : "", message);
    } else {
        std::fprintf(stderr, "%s/%s: %s\n", levelName(level), tag ? tag : "", message.c_str());
    }
}

const char* Log::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "D";
    case LogLevel::Info:
        return "I";
    case LogLevel::Warn:
        return "W";
    case LogLevel::Error:
        return "E";
    case LogLevel::Off:
        return "-";
    }
    return "?";
}

bool Log::parseLevel(std::string_view name, LogLevel& level) {
    static constexpr std::pair<std::string_view, LogLevel> names[] = {{"debug", LogLevel::Debug},
                                                                      {"info", LogLevel::Info},
                                                                      {"warn", LogLevel::Warn},
                                                                      {"error", LogLevel::Error},
                                                                      {"off", LogLevel::Off}};
    for (const auto& [text, value] : names) {
        if (text == name) {
            // Written only on a match, so the caller's value survives an unknown name.
            level = value;
            return true;
        }
    }
    return false;
}

} // namespace engine
