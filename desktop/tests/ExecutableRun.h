#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// Running the built executable from tests and reading what it wrote.
namespace desktop_tests {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

struct RunResult {
    int status = -1;
    // The signal that ended the process, 0 when it exited.
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs a shell command line with standard output and error sent to the two files, and reads
// them back; status is the exit code, -1 when the process did not exit normally.
inline RunResult runCommand(const std::string& command, const std::filesystem::path& out,
                            const std::filesystem::path& err) {
    const std::string line = command + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(line.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

// A fresh folder under the system's temporary folder, removed with everything in it when the
// fixture ends. Empty when it could not be made.
inline std::filesystem::path makeTemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

inline void removeFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A program started in the background, optionally through a wrapper (xvfb-run), that writes
// its own process id to a file first, so a signal reaches the program and not the wrapper.
// Standard output and error go to the files given. Whatever still runs at the end is killed.
class BackgroundRun {
  public:
    struct Command {
        std::vector<std::string> wrapper;
        std::vector<std::string> program;
        // NAME=VALUE, added to this process's environment.
        std::vector<std::string> environment;
    };

    BackgroundRun(const Command& command, const std::filesystem::path& folder,
                  const std::string& name)
        : pidFile_(folder / (name + ".pid")), out_(folder / (name + ".out")),
          err_(folder / (name + ".err")) {
        std::vector<std::string> words = command.wrapper;
        for (const char* word : {"sh", "-c", "echo $$ >\"$0\" && exec \"$@\""}) {
            words.emplace_back(word);
        }
        words.push_back(pidFile_.string());
        words.insert(words.end(), command.program.begin(), command.program.end());
        std::vector<std::string> environment = command.environment;
        for (char** variable = environ; *variable; ++variable) {
            environment.emplace_back(*variable);
        }
        std::vector<char*> argv = pointers(words);
        std::vector<char*> envp = pointers(environment);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawnp(&child_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) {
            child_ = -1;
        }
        posix_spawn_file_actions_destroy(&files);
    }
    ~BackgroundRun() {
        if (running()) {
            stop();
        }
    }
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    [[nodiscard]] bool started() const { return child_ > 0; }

    // Polls until ready() holds; false when the run ended first or nothing happened for a
    // minute (a hang, not a measure: the runs take seconds).
    bool waitUntil(const std::function<bool()>& ready) {
        const auto giveUp = std::chrono::steady_clock::now() + guard;
        while (running() && std::chrono::steady_clock::now() < giveUp) {
            if (ready() && programPid() > 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Sends the signal to the program (not its wrapper) and waits for the run to end.
    RunResult signalAndWait(int signal) {
        if (running() && programPid() > 0) {
            ::kill(programPid(), signal);
        }
        return waitForEnd();
    }

    // The run's exit code, -1 when it did not exit normally or was still running after a
    // minute (then it is killed).
    RunResult waitForEnd() {
        const auto giveUp = std::chrono::steady_clock::now() + guard;
        while (running() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (running()) {
            stop();
        }
        RunResult result;
        result.status = WIFEXITED(raw_) ? WEXITSTATUS(raw_) : -1;
        result.signal = WIFSIGNALED(raw_) ? WTERMSIG(raw_) : 0;
        result.out = readFile(out_);
        result.err = readFile(err_);
        if (!WIFEXITED(raw_)) {
            result.err += WIFSIGNALED(raw_)
                              ? "\n(ended by signal " + std::to_string(WTERMSIG(raw_)) + ")"
                              : std::string("\n(still running: killed)");
        }
        return result;
    }

  private:
    static constexpr std::chrono::seconds guard{60};

    static std::vector<char*> pointers(std::vector<std::string>& words) {
        std::vector<char*> list;
        list.reserve(words.size() + 1);
        for (std::string& word : words) {
            list.push_back(word.data());
        }
        list.push_back(nullptr);
        return list;
    }

    bool running() {
        if (child_ <= 0 || ended_) {
            return false;
        }
        if (::waitpid(child_, &raw_, WNOHANG) == child_) {
            ended_ = true;
        }
        return !ended_;
    }

    pid_t programPid() const { return static_cast<pid_t>(std::atol(readFile(pidFile_).c_str())); }

    void stop() {
        if (programPid() > 0) {
            ::kill(programPid(), SIGKILL);
        }
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &raw_, 0);
        ended_ = true;
        raw_ = -1;
    }

    std::filesystem::path pidFile_;
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t child_ = -1;
    bool ended_ = false;
    int raw_ = -1;
};

// A shell command line running in the background with its standard input a pipe the test
// writes into. The shell execs the command, so pid() is the command's own process.
class PipedRun {
  public:
    explicit PipedRun(const std::string& command) {
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        const std::string line = "exec " + command;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ends[0], STDIN_FILENO);
            close(ends[0]);
            close(ends[1]);
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[0]);
        if (pid_ < 0) {
            close(ends[1]);
            return;
        }
        input_ = ends[1];
        // A process that ended early makes the write fail, not the test.
        std::signal(SIGPIPE, SIG_IGN);
    }
    PipedRun(const PipedRun&) = delete;
    PipedRun& operator=(const PipedRun&) = delete;
    ~PipedRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            (void)finish();
        }
    }

    [[nodiscard]] pid_t pid() const { return pid_; }

    bool write(const std::string& text) {
        return input_ >= 0 &&
               ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Closes the input and waits: the exit status, or -1 when the process did not exit.
    int finish() {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
        if (pid_ <= 0) {
            return -1;
        }
        int raw = 0;
        const pid_t waited = waitpid(pid_, &raw, 0);
        pid_ = 0;
        return waited > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

} // namespace desktop_tests
