#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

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

} // namespace desktop_tests
