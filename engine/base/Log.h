#pragma once

#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

// The engine's log. Every line carries a tag ("main", "NativeInterface", "engine", ...).
// The sink is replaceable so tests can read what was written.
class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;

    static void setLevel(LogLevel level);
    static LogLevel level() { return currentLevel; }
    static bool enabled(LogLevel level) { return level >= currentLevel; }
    // Replaces the sink; an empty sink restores the default (standard error).
    static void setSink(Sink sink);
    // printf-style; call through the ENGINE_LOG macros so a disabled level formats nothing.
    static void write(LogLevel level, const char* tag, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    static const char* levelName(LogLevel level);
    // "debug", "info", "warn", "error", "off"; false on anything else.
    [[nodiscard]] static bool parseLevel(std::string_view name, LogLevel& level);

  private:
    static inline LogLevel currentLevel = LogLevel::Info;
};

} // namespace engine

#define ENGINE_LOG(level, tag, ...)                                                                \
    do {                                                                                           \
        if (::engine::Log::enabled(level)) {                                                       \
            ::engine::Log::write(level, tag, __VA_ARGS__);                                         \
        }                                                                                          \
    } while (0)
#define LOG_DEBUG(tag, ...) ENGINE_LOG(::engine::LogLevel::Debug, tag, __VA_ARGS__)
#define LOG_INFO(tag, ...) ENGINE_LOG(::engine::LogLevel::Info, tag, __VA_ARGS__)
#define LOG_WARN(tag, ...) ENGINE_LOG(::engine::LogLevel::Warn, tag, __VA_ARGS__)
#define LOG_ERROR(tag, ...) ENGINE_LOG(::engine::LogLevel::Error, tag, __VA_ARGS__)
