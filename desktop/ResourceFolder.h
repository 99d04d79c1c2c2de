#pragma once

#include <string>
#include <vector>

namespace desktop {

// Where the game's resource folder is: the one the command line names, else the one installed
// with the executable (PREFIX/share/cloudstepper for PREFIX/games/cloudstepper), else the build
// folder's, so a build runs without being installed.
class ResourceFolder {
  public:
    // The folders tried, in order: requested alone when it is not empty.
    [[nodiscard]] static std::vector<std::string> candidates(const std::string& requested,
                                                             const std::string& executable,
                                                             const std::string& buildFolder);
    // The first candidate that is a folder; empty when none is, with error naming each one tried.
    [[nodiscard]] static std::string find(const std::vector<std::string>& candidates,
                                          std::string& error);
    // The folders as the help text and the errors name them: 'A', then 'B'.
    [[nodiscard]] static std::string describe(const std::vector<std::string>& candidates);
    // The candidates for this process: its own executable and the build it came from.
    [[nodiscard]] static std::vector<std::string> forThisProgram(const std::string& requested);
};

} // namespace desktop
