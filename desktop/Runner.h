#pragma once

#include <string>
#include <vector>

namespace desktop {

// The whole program: parses the command line, starts the engine and the application, runs
// the window loop or the headless QA runner, and shuts down. Returns the exit status.
class Runner {
  public:
    static int run(const std::vector<std::string>& args);
};

} // namespace desktop
