/*
 * Reads a script and turns its text into checked commands. The text comes from a file or standard
 * input under a size limit, is cut into lines and words, and loses its comments; a LineParser then
 * converts each remaining line into one command. Parsing stops at the first bad line, and the
 * result then holds the commands before it along with the error. Words are views into the script's
 * text until a command copies what it keeps, so that text must outlive the parsing.
 */
#include "desktop/Script.h"

#include "Classes/platform/HostCalls.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace desktop {

namespace {

using Kind = ScriptCommand::Kind;

// Runs of blanks yield no empty words, and a blank line yields no words at all. Counting '\r' as a
// blank lets files with CRLF line ends parse like the others.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Succeeds only if the number takes up the whole text: for 12x, from_chars stops at the x, ptr
// differs from end and the word is refused. A value that does not fit T fails through ec.
template <class T> bool parseNumber(std::string_view text, T& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// from_chars also reads inf and nan as floating-point numbers, so the finite check is what keeps
// them out of the coordinates.
bool parseCoordinate(std::string_view text, float& value) {
    return parseNumber(text, value) && std::isfinite(value);
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Reads a whole script from fd, refusing (with reason) more than Script::maxBytes, and with
// checkFile anything but a regular file.
bool readScriptFrom(int fd, bool checkFile, std::string& text, std::string& reason) {
    // The shift by 20 turns bytes into MiB.
    const std::string tooLarge = "it holds more than " + std::to_string(Script::maxBytes >> 20) +
                                 " MiB, the most a script may";
    if (checkFile) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            reason = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
            return false;
        }
        if (static_cast<std::uint64_t>(info.st_size) > Script::maxBytes) {
            reason = tooLarge;
            return false;
        }
    }
    // One byte past the most tells a file that grew after the check, or a pipe, from one that
    // fits.
    text.clear();
    char buffer[65536];
    // A text of exactly maxBytes gets one more read, which returns 0 at the end of input and
    // accepts it. One byte more ends the loop, and the script is refused.
    while (text.size() <= Script::maxBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; that is no failure, so it is tried
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // The caller is not left with the first part of a script that was refused for its size.
    text.clear();
    reason = tooLarge;
    return false;
}

// A capture or dump file stays inside the data folder: a relative path whose `..` parts never
// climb above its start, and which names something below it.
bool staysInside(std::string_view path) {
    if (path.starts_with('/')) {
        return false;
    }
    // Counts how far below the start the path has come. For a/../b.png it goes 1, 0, 1 and the
    // path is accepted; a/../../b.png reaches -1 and is refused at once; a/.. ends at 0 and names
    // nothing below the start.
    int depth = 0;
    std::size_t start = 0;
    // With <= an empty last part, as in a/, gets its own harmless turn. After the last part start
    // becomes size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = slash + 1;
    }
    return depth > 0;
}

// Checks and converts one line; fills error with "expected ..." on failure.
class LineParser {
  public:
    // There must be at least one word, since parse reads words[0] and arity subtracts one from the
    // count; Script::parse skips lines without words.
    LineParser(std::vector<std::string_view> words, int line) : words(std::move(words)) {
        command.line = line;
    }

    // The first word picks the command. After true, command is complete; after false it may be
    // half filled, and only error is meaningful.
    bool parse(std::string& error) {
        const std::string_view name = words[0];
        if (name == "frames") {
            return parseFrames(error);
        }
        if (name == "wait") {
            return parseWait(error);
        }
        if (name == "tap") {
            command.kind = Kind::Tap;
            // arity has to come first: coordinates reads words[1] and words[2] without checking
            // that they exist. The other commands keep the same order.
            return arity(2, "tap X Y", error) && coordinates(1, error);
        }
        if (name == "down" || name == "move" || name == "up") {
            command.kind = name == "down" ? Kind::Down : name == "move" ? Kind::Move : Kind::Up;
            const std::string usage = std::string(name) + " ID X Y";
            if (!arity(3, usage, error)) {
                return false;
            }
            if (!parseNumber(words[1], command.finger) || command.finger < 0) {
                error = "expected a finger ID (a whole number, 0 or more) after " +
                        std::string(name) + ", got " + quoted(words[1]);
                return false;
            }
            return coordinates(2, error);
        }
        if (name == "tap-node") {
            command.kind = Kind::TapNode;
            if (!arity(1, "tap-node PATH", error)) {
                return false;
            }
            // The segments serve only to check the path here; the command keeps its text.
            std::vector<Script::PathSegment> segments;
            if (!Script::parsePath(words[1], segments)) {
                error = "expected a node path of child tags and #K indexes separated by /"
                        " (e.g. 3/#0/12), got " +
                        quoted(words[1]);
                return false;
            }
            command.text = std::string(words[1]);
            return true;
        }
        if (name == "background" || name == "foreground" || name == "quit") {
            command.kind = name == "background"   ? Kind::Background
                           : name == "foreground" ? Kind::Foreground
                                                  : Kind::Quit;
            return arity(0, std::string(name), error);
        }
        if (name == "host") {
            return parseHost(error);
        }
        if (name == "capture" || name == "dump") {
            command.kind = name == "capture" ? Kind::Capture : Kind::Dump;
            if (!arity(1, std::string(name) + " FILE", error)) {
                return false;
            }
            if (!staysInside(words[1])) {
                error = "expected a file inside the data folder (a relative path that stays in "
                        "it), got " +
                        quoted(words[1]);
                return false;
            }
            command.text = std::string(words[1]);
            return true;
        }
        if (name == "seed") {
            command.kind = Kind::Seed;
            if (!arity(1, "seed N", error)) {
                return false;
            }
            if (!parseNumber(words[1], command.count)) {
                error = "expected a seed (a whole number, 0 or more), got " + quoted(words[1]);
                return false;
            }
            return true;
        }
        if (name == "build") {
            command.kind = Kind::Build;
            if (!arity(1, "build ID", error)) {
                return false;
            }
            command.text = std::string(words[1]);
            return true;
        }
        error = "expected a command (frames, wait, tap, down, move, up, tap-node, background, "
                "foreground, host, capture, dump, quit, seed, build), got " +
                quoted(name);
        return false;
    }

    // Script::parse reads this once parse has returned true, and moves it into the result.
    ScriptCommand command;

  private:
    // The command's name is not counted. For tap, which wants 2 arguments, "tap 10" has 1 and is
    // too short, while "tap 10 20 30" has 3 and the message quotes words[3], the 30.
    bool arity(std::size_t arguments, const std::string& usage, std::string& error) const {
        if (words.size() - 1 == arguments) {
            return true;
        }
        if (words.size() - 1 < arguments) {
            error = "expected " + usage + ", got too few arguments";
        } else {
            error = "expected " + usage + ", got extra " + quoted(words[arguments + 1]);
        }
        return false;
    }

    // first is the index of X in words: 1 for tap, 2 for down, move and up, where the finger ID
    // comes before it.
    bool coordinates(std::size_t first, std::string& error) {
        if (!parseCoordinate(words[first], command.x)) {
            error =
                "expected an X coordinate (a number in design units), got " + quoted(words[first]);
            return false;
        }
        if (!parseCoordinate(words[first + 1], command.y)) {
            error = "expected a Y coordinate (a number in design units), got " +
                    quoted(words[first + 1]);
            return false;
        }
        return true;
    }

    bool parseFrames(std::string& error) {
        command.kind = Kind::Frames;
        if (!arity(1, "frames N", error)) {
            return false;
        }
        if (!parseNumber(words[1], command.count)) {
            error =
                "expected a number of frames (a whole number, 0 or more), got " + quoted(words[1]);
            return false;
        }
        return true;
    }

    bool parseWait(std::string& error) {
        // A wait becomes a plain Frames command, so "wait 0.5" gives the same command as "frames
        // 30".
        command.kind = Kind::Frames;
        if (!arity(1, "wait SECONDS", error)) {
            return false;
        }
        double seconds = 0;
        // Caps at a day so the frame count stays exact.
        if (!parseNumber(words[1], seconds) || !std::isfinite(seconds) || seconds < 0 ||
            seconds > 86400) {
            error = "expected a number of seconds (0 or more), got " + quoted(words[1]);
            return false;
        }
        command.count = Script::framesForSeconds(seconds);
        return true;
    }

    bool parseHost(std::string& error) {
        command.kind = Kind::Host;
        // The names come from the table of entry points, so the messages list exactly what that
        // table offers.
        std::string names;
        for (const hostcalls::EntryPoint& entry : hostcalls::entryPoints()) {
            names += names.empty() ? "" : ", ";
            names += entry.name;
        }
        if (words.size() < 2) {
            error = "expected host NAME ARGS... with NAME one of " + names;
            return false;
        }
        const hostcalls::EntryPoint* found = hostcalls::findEntryPoint(words[1]);
        if (!found) {
            error = "expected a host entry point (one of " + names + "), got " + quoted(words[1]);
            return false;
        }
        command.text = std::string(words[1]);
        // Leaves out both host and the entry point's name; the size check above keeps this from
        // wrapping below zero.
        const std::size_t given = words.size() - 2;
        const std::size_t wanted = found->argument == hostcalls::Argument::Boolean ? 1 : 0;
        if (given != wanted) {
            error = wanted == 0 ? "expected no arguments after host " + command.text
                                : "expected host " + command.text + " true|false";
            return false;
        }
        // Runs at most once, because the count has just been matched against 0 or 1.
        for (std::size_t i = 2; i < words.size(); ++i) {
            if (words[i] != "true" && words[i] != "false") {
                error = "expected true or false, got " + quoted(words[i]);
                return false;
            }
            command.hostArgs.push_back(words[i] == "true");
        }
        return true;
    }

    std::vector<std::string_view> words;
};

} // namespace

std::string ScriptError::describe() const {
    return std::to_string(line) + ": " + message;
}

bool Script::read(const std::string& path, std::string& text, std::string& error) {
    std::string reason;
    // Standard input may be a pipe, so it skips the check for a regular file. It was not opened
    // here and is not closed here either.
    if (path == "-") {
        if (!readScriptFrom(STDIN_FILENO, false, text, reason)) {
            error = "cannot read the script from standard input: " + reason;
            return false;
        }
        return true;
    }
    // Without O_NONBLOCK a FIFO would hold the start until something writes into it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the script " + quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    // On failure reason already holds the message as text, so closing the descriptor cannot change
    // what is reported.
    const bool read = readScriptFrom(fd, true, text, reason);
    ::close(fd);
    if (!read) {
        error = "cannot read the script " + quoted(path) + ": " + reason;
    }
    return read;
}

// Rounds to the nearest frame at 60 a second, halves upwards: 0.51 s is 30.6 frames and gives 31,
// while 0.005 s is 0.3 and gives 0. seconds must not be negative, as the result is unsigned;
// parseWait checks that.
std::uint64_t Script::framesForSeconds(double seconds) {
    return static_cast<std::uint64_t>(std::floor(seconds * 60.0 + 0.5));
}

// Splits at each slash: 3/#0/12 gives the tag 3, the index 0 and the tag 12. An empty part, as in
// 3//1 or 3/, fails because parseNumber refuses empty text. After false, segments may still hold
// the parts read so far.
bool Script::parsePath(std::string_view path, std::vector<PathSegment>& segments) {
    segments.clear();
    if (path.empty()) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view text = path.substr(
            start, slash == std::string_view::npos ? path.size() - start : slash - start);
        PathSegment segment;
        // An index counts children and cannot be negative. A tag can, but it has to fit in 32
        // bits.
        if (text.starts_with('#')) {
            segment.byIndex = true;
            if (!parseNumber(text.substr(1), segment.value) || segment.value < 0) {
                return false;
            }
        } else if (!parseNumber(text, segment.value) || segment.value < INT32_MIN ||
                   segment.value > INT32_MAX) {
            return false;
        }
        segments.push_back(segment);
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

ParsedScript Script::parse(std::string_view text) {
    ParsedScript result;
    bool stepped = false;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line end.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines count too, so the number in an error matches the line in the
        // file.
        ++lineNumber;

        std::vector<std::string_view> words = splitWords(line);
        // A word starting with # begins a comment, except the path of tap-node, where #K
        // counts children.
        for (std::size_t i = 0; i < words.size(); ++i) {
            // "tap-node #2 #note" keeps #2 as the path and drops #note, whereas "tap 10 20 #jump"
            // is cut to its first three words.
            const bool isPath = i == 1 && words[0] == "tap-node";
            if (words[i].starts_with('#') && !isPath) {
                words.resize(i);
                break;
            }
        }
        if (words.empty()) {
            continue;
        }
        LineParser parser(std::move(words), lineNumber);
        std::string message;
        if (!parser.parse(message)) {
            result.error = ScriptError{lineNumber, message};
            return result;
        }
        ScriptCommand& command = parser.command;
        // The run is seeded once, before any command is played, so a seed after stepped frames
        // could not take effect at its place in the script.
        if (command.kind == Kind::Seed && stepped) {
            result.error =
                ScriptError{lineNumber, "expected seed before the first frame is stepped"};
            return result;
        }
        // "frames 0" and a wait that rounds to 0 step nothing, so a seed may still follow them.
        if (command.kind == Kind::Frames && command.count > 0) {
            stepped = true;
        }
        // command refers into parser, which ends with this turn of the loop, so its contents are
        // moved out now.
        result.commands.push_back(std::move(command));
    }
    return result;
}

} // namespace desktop
