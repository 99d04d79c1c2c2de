#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// One line of a QA script, already checked.
struct ScriptCommand {
    enum class Kind {
        Frames, // `frames N` and `wait SECONDS` (converted to frames)
        Tap,
        Down,
        Move,
        Up,
        TapNode,
        Background,
        Foreground,
        Host,
        Capture,
        Dump,
        Quit,
        Seed,
        Build,
    };

    Kind kind = Kind::Quit;
    int line = 0;
    // Frames to step, the finger id, or the seed.
    std::uint64_t count = 0;
    int finger = 0;
    float x = 0;
    float y = 0;
    // The tap-node path, the capture or dump file, the host entry point or the build id.
    std::string text;
    std::vector<bool> hostArgs;
};

struct ScriptError {
    int line = 0;
    // Starts with "expected".
    std::string message;
    // "LINE: expected ...", as the runner prints it.
    [[nodiscard]] std::string describe() const;
};

// The commands of a script up to its first bad line, and that line's error if there is one:
// the runner executes everything before the bad line, then stops.
struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::optional<ScriptError> error;
};

class Script {
  public:
    // The most a script may hold: far more than hours of recorded play, far less than a device
    // or a runaway pipe would feed.
    static constexpr std::size_t maxBytes = std::size_t{16} << 20;
    // Reads the script at path ("-" is standard input). Refuses what is not a regular file and
    // what holds more than maxBytes; error then names the script and the reason.
    [[nodiscard]] static bool read(const std::string& path, std::string& text, std::string& error);
    [[nodiscard]] static ParsedScript parse(std::string_view text);
    // Frames that `wait seconds` steps: floor(seconds * 60 + 0.5).
    [[nodiscard]] static std::uint64_t framesForSeconds(double seconds);
    // One segment of a tap-node path: a child tag, or #K for the K-th child in drawing order.
    struct PathSegment {
        bool byIndex = false;
        std::int64_t value = 0;
    };
    [[nodiscard]] static bool parsePath(std::string_view path, std::vector<PathSegment>& segments);
};

} // namespace desktop
