/*
 * Turns the argument list into Options, stopping at the first bad argument with a message for the
 * user. parse splits "--name=value", handles the plain switches itself and looks other names up in
 * valueOptions; applyValue then checks the text and stores it. Numbers are accepted only when the
 * whole text was read. After a failure the options from earlier arguments are already set, so the
 * result is partly filled and only the error is of use.
 */
#include "desktop/CommandLine.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace desktop {

namespace {

// from_chars skips no spaces and takes no plus sign, and for an unsigned type no minus either, so
// "-1" fails for --seed. "12a" fails because reading stops before the end, yet value already holds
// 12. A number too large for the type fails through ec.
template <class T> bool parseWhole(std::string_view text, T& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Splits at the first x: "1080x1920" gives 1080 and 1920, while "1080x1920x2" fails because
// "1920x2" is not a whole number. The width may be written even when the height is refused.
bool parseDevice(std::string_view text, int& width, int& height) {
    const auto cross = text.find('x');
    if (cross == std::string_view::npos) {
        return false;
    }
    return parseWhole(text.substr(0, cross), width) && parseWhole(text.substr(cross + 1), height) &&
           width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

bool parseZoom(std::string_view text, float& zoom) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, zoom);
    // from_chars also reads "inf" and "nan", which isfinite turns away.
    return ec == std::errc() && ptr == end && std::isfinite(zoom) && zoom > 0 && zoom <= 16;
}

// Options that take a value, with what the value must be (for the error line).
struct ValueOption {
    std::string_view name;
    std::string_view takes;
};

// The second text completes the error line after "takes". A new entry also needs a branch in
// applyValue, which would otherwise accept the value and drop it.
constexpr ValueOption valueOptions[] = {
    {"--device", "WIDTHxHEIGHT in pixels, both whole numbers above 0 (e.g. 1080x1920, 750x1334 "
                 "or 1536x2048)"},
    {"--zoom", "a number above 0 (window pixels per device pixel, e.g. 0.5)"},
    {"--frames", "a whole number of frames, 0 or more"},
    {"--resources", "a folder"},
    {"--data-dir", "a folder"},
    {"--seed", "a whole number, 0 or more"},
    {"--script", "a script file, or - for standard input"},
    {"--trace", "a file to write the trace to, or - for standard output"},
    {"--log-level", "one of debug, info, warn, error, off"},
    {"--autoplay", "a policy, one of random, lookahead"},
    {"--games", "a whole number of games, 1 or more"},
    {"--record", "a file to write the session's script to"},
};

const ValueOption* findValueOption(std::string_view name) {
    for (const ValueOption& option : valueOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

bool applyValue(std::string_view name, const std::string& value, Options& options) {
    if (name == "--device") {
        return parseDevice(value, options.deviceWidth, options.deviceHeight);
    }
    if (name == "--zoom") {
        float zoom = 0;
        if (!parseZoom(value, zoom)) {
            return false;
        }
        options.zoom = zoom;
        return true;
    }
    if (name == "--frames") {
        // Read into a local first, so a refused value leaves options.frames as it was.
        std::int64_t frames = 0;
        if (!parseWhole(std::string_view(value), frames) || frames < 0) {
            return false;
        }
        options.frames = frames;
        return true;
    }
    if (name == "--seed") {
        std::uint64_t seed = 0;
        if (!parseWhole(std::string_view(value), seed)) {
            return false;
        }
        options.seed = seed;
        return true;
    }
    if (name == "--autoplay") {
        // This list must agree with the names AutopilotPolicy::create knows, since that returns
        // null for any other.
        for (const char* policy : autoplayPolicies) {
            if (value == policy) {
                options.autoplay = value;
                return true;
            }
        }
        return false;
    }
    if (name == "--games") {
        if (!parseWhole(std::string_view(value), options.games) || options.games < 1) {
            return false;
        }
        return true;
    }
    if (name == "--log-level") {
        return engine::Log::parseLevel(value, options.logLevel);
    }
    // The options handled from here on take a file or folder name, so "--trace=" is refused for
    // all of them at once.
    if (value.empty()) {
        return false;
    }
    if (name == "--resources") {
        options.resources = value;
    } else if (name == "--data-dir") {
        options.dataDir = value;
    } else if (name == "--script") {
        options.script = value;
    } else if (name == "--trace") {
        options.trace = value;
    } else if (name == "--record") {
        options.record = value;
    }
    return true;
}

} // namespace

bool CommandLine::parse(const std::vector<std::string>& args, Options& options,
                        std::string& error) {
    // Goes by index because an option may use up the next argument as well. An option given twice
    // keeps its last value: "--frames 5 --frames 9" leaves 9.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string inlineValue;
        bool hasInlineValue = false;
        if (arg.starts_with("--")) {
            // Only the first equals sign splits, so "--trace=a=b" gives the value "a=b".
            if (const auto equals = arg.find('='); equals != std::string_view::npos) {
                inlineValue = std::string(arg.substr(equals + 1));
                hasInlineValue = true;
                arg = arg.substr(0, equals);
            }
        }
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad option after --help still fails.
            options.help = true;
            continue;
        }
        if (arg == "--headless" || arg == "--stats") {
            // Without this check "--stats=no" would turn the switch on.
            if (hasInlineValue) {
                error = std::string(arg) + " takes no value, got '" + inlineValue + "'";
                return false;
            }
            (arg == "--headless" ? options.headless : options.stats) = true;
            continue;
        }
        const ValueOption* option = findValueOption(arg);
        if (!option) {
            // Uses args[i] because arg has lost the part after any equals sign.
            error = "unknown option '" + std::string(args[i]) + "' (see --help)";
            return false;
        }
        std::string value;
        if (hasInlineValue) {
            value = inlineValue;
        } else if (i + 1 < args.size()) {
            // Taken whatever it looks like, so "-" reaches --script and "-5" reaches the range
            // check of --frames. Moving i on keeps the value from being read as an option itself.
            value = args[++i];
        } else {
            error = std::string(option->name) + " takes " + std::string(option->takes) +
                    ", got nothing";
            return false;
        }
        if (!applyValue(option->name, value, options)) {
            error = std::string(option->name) + " takes " + std::string(option->takes) + ", got '" +
                    value + "'";
            return false;
        }
    }
    return true;
}

// Only the resource folder is filled in. The other defaults are plain text, so a changed default
// or a new option must be written here by hand as well.
std::string CommandLine::helpText(const std::string& defaultResources) {
    return "Usage: cloudstepper [options]\n"
           "\n"
           "Plays the game in a window, or runs it headless for QA scripts.\n"
           "\n"
           "  --device WxH       device frame in pixels (default 1080x1920)\n"
           "  --zoom F           window pixels per device pixel (default: fit the screen)\n"
           "  --headless         no window, no audio device; the script or --frames drives time\n"
           "  --frames N         without a script, step N frames and exit\n"
           "  --resources DIR    resource folder (default " +
           defaultResources +
           ")\n"
           "  --data-dir DIR     data folder for the settings store, captures and dumps\n"
           "                     (default ~/.local/share/cloudstepper)\n"
           "  --seed N           seed the random numbers and the clock (same seed, same game)\n"
           "  --script FILE      run a QA script (- reads standard input); see docs/QA.md\n"
           "  --trace FILE       write the JSON-lines trace to FILE (- for standard output)\n"
           "  --stats            show frames per second, draw calls and nodes\n"
           "  --autoplay POLICY  let the autopilot play through touches: random or lookahead;\n"
           "                     headless without a script, the run ends after the games\n"
           "  --games N          games the autopilot plays (default 1); one JSON line each\n"
           "  --record FILE      write the session's input as a script (seed and build first)\n"
           "                     that --headless --script FILE replays into the same trace\n"
           "  --log-level LEVEL  debug, info, warn, error or off (default info)\n"
           "  --help             this text\n"
           "\n"
           "In a window: mouse and touch are touches, the left/right arrow keys and the\n"
           "gamepad tap the left/right half, F11 toggles fullscreen, F12 saves a screenshot\n"
           "into the data folder; minimising or leaving the window pauses the game.\n"
           "\n"
           "Exit status: 0 on success, 1 when a script or start-up fails, 2 for a bad option.\n";
}

} // namespace desktop
