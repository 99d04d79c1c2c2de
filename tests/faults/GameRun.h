#pragma once

#include <string>
#include <vector>

namespace faults {

// One headless run of the built game executable on a script, with its own data folder and
// trace, as QA runs it.
struct GameRun {
    int exitCode = -1;
    std::string log; // standard error: the engine's and the game's log lines
    std::string trace;

    // The names in the trace's "scene" events, in order.
    std::vector<std::string> scenes() const;
    bool reached(const std::string& sceneName) const;
    // The first AddressSanitizer / UndefinedBehaviorSanitizer / LeakSanitizer line, or "".
    std::string sanitizerReport() const;
};

// How a run starts. prefix goes in front of the command (a shell that mounts a folder first,
// say) and runs it from "$@"; with scriptOnStdin the game reads its script from standard
// input, which the prefix must feed (the script's path is in $FAULT_SCRIPT).
struct GameLaunch {
    std::string prefix;
    bool scriptOnStdin = false;
};

// Every path must be absolute. Returns a run with exitCode -1 when the process died by a signal.
GameRun runGame(const std::string& resources, const std::string& dataDir,
                const std::string& scriptText, const std::string& workDir,
                const GameLaunch& launch = {});

// A script that plays title, start, a pause and its resume, and a climb into an enemy, to the
// result screen.
const std::string& scriptToResult();

// The resource folder the build wrote.
std::string builtResources();

} // namespace faults
