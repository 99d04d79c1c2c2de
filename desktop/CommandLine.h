#pragma once

#include "engine/base/Log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// What the command line asks for. Defaults are a 1080 x 1920 phone in a window.
struct Options {
    int deviceWidth = 1080;
    int deviceHeight = 1920;
    // Window pixels per device pixel; unset means "fit the screen".
    std::optional<float> zoom;
    bool headless = false;
    std::optional<std::int64_t> frames;
    std::string resources;
    std::string dataDir;
    std::optional<std::uint64_t> seed;
    // "-" reads the script from standard input.
    std::string script;
    std::string trace;
    bool stats = false;
    // Empty: no autopilot. Otherwise one of Options::autoplayPolicies.
    std::string autoplay;
    // Games the autopilot plays before it stops (headless: before the run ends).
    int games = 1;
    // Writes the session's input as a replayable script.
    std::string record;
    engine::LogLevel logLevel = engine::LogLevel::Info;
    bool help = false;
};

// The policies `--autoplay` takes.
inline constexpr const char* autoplayPolicies[] = {"random", "lookahead"};

class CommandLine {
  public:
    // args without the program name. On failure, error names the option and what it takes.
    [[nodiscard]] static bool parse(const std::vector<std::string>& args, Options& options,
                                    std::string& error);
    static std::string helpText(const std::string& defaultResources);
};

} // namespace desktop
