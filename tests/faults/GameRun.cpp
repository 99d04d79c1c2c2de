/*
 * Runs the game executable through a shell on a script, waits for it to end, and reads the trace
 * and log it left in the work folder back into a GameRun. The GameRun queries are then plain text
 * searches over those two strings, with no JSON parsing. The script is written to disk even when
 * the game reads standard input, because a launch prefix finds it there by path.
 */
#include "tests/faults/GameRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace faults {

namespace {

// A file that can't be opened gives an empty string, so a run that wrote no trace simply has no
// scenes.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Inside single quotes the shell expands nothing, so only a quote itself needs care: it closes the
// string, adds an escaped quote and reopens it, turning a'b into 'a'\''b'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

std::vector<std::string> GameRun::scenes() const {
    std::vector<std::string> names;
    const std::string marker = "\"ev\":\"scene\",\"name\":\"";
    // The marker is matched byte for byte, so the trace must keep this key order and have no
    // spaces between the keys.
    for (std::size_t at = trace.find(marker); at != std::string::npos;
         at = trace.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        // With no closing quote the count is still huge, and substr clamps it to the rest of the
        // trace.
        names.push_back(trace.substr(start, trace.find('"', start) - start));
    }
    return names;
}

bool GameRun::reached(const std::string& sceneName) const {
    for (const std::string& name : scenes()) {
        if (name == sceneName) {
            return true;
        }
    }
    return false;
}

std::string GameRun::sanitizerReport() const {
    for (const char* marker :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        const std::size_t at = log.find(marker);
        if (at != std::string::npos) {
            const std::size_t lineStart = log.rfind('\n', at);
            // A match on the log's first line has no newline before it, so its line begins at 0.
            const std::size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
            return log.substr(begin, log.find('\n', at) - begin);
        }
    }
    return {};
}

GameRun runGame(const std::string& resources, const std::string& dataDir,
                const std::string& scriptText, const std::string& workDir,
                const GameLaunch& launch) {
    std::filesystem::create_directories(workDir);
    const std::string script = workDir + "/script.txt";
    const std::string tracePath = workDir + "/trace.jsonl";
    const std::string logPath = workDir + "/stderr.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the script before the shell starts.
    std::ofstream(script, std::ios::binary) << scriptText;
    std::string command = quoted(CLOUDSTEPPER_EXECUTABLE) + " --headless --resources " +
                          quoted(resources) + " --data-dir " + quoted(dataDir) + " --trace " +
                          quoted(tracePath) + " --script " +
                          (launch.scriptOnStdin ? std::string("-") : quoted(script));
    if (!launch.prefix.empty()) {
        command = "FAULT_SCRIPT=" + quoted(script) + " " + launch.prefix + " " + command;
    }
    // The braces make the redirections cover the whole command, prefix included. Standard input is
    // empty here, so a prefix used with scriptOnStdin has to redirect it again for the game.
    command = "{ " + command + "; } >/dev/null 2>" + quoted(logPath) + " </dev/null";
    const int status = std::system(command.c_str());
    GameRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.log = slurp(logPath);
    run.trace = slurp(tracePath);
    return run;
}

const std::string& scriptToResult() {
    // Pausing loads the pause screen's atlas; climbing long enough runs into an enemy, whose
    // shock and fall sounds are the only ones not preloaded.
    static const std::string text = [] {
        std::string script = "seed 7\n"
                             "frames 30\n"
                             "tap-node 7/14\n"
                             "wait 1.2\n"
                             "tap 100 100\n"
                             "wait 0.5\n"
                             "tap-node 14/#0\n"
                             "wait 0.5\n"
                             "tap-node 303/7/4\n"
                             "wait 0.5\n";
        // Each round is two taps and two waits of 0.5, so the 15 rounds add 30 taps and 15 of
        // waiting.
        for (int i = 0; i < 15; ++i) {
            script += "tap 220 100\nwait 0.5\ntap 100 100\nwait 0.5\n";
        }
        return script + "wait 6\n";
    }();
    return text;
}

std::string builtResources() {
    return CLOUDSTEPPER_RESOURCES;
}

} // namespace faults
