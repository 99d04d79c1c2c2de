#include "desktop/QuitRequest.h"
#include "desktop/Runner.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // This process is the game's alone: a signal ends it through the game's shutdown.
    desktop::QuitRequest::handleSignals();
    return desktop::Runner::run(args);
}
