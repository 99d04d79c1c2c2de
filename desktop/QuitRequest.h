#pragma once

namespace desktop {

// A request, from outside the game's loop, to end the run through its orderly shutdown (the
// same one the window's close and a script's end take). Every loop checks it between frames.
// Set by SIGTERM, SIGINT and SIGHUP in the executable, and by the Java host as its VM exits.
class QuitRequest {
  public:
    // Safe from any thread and from a signal handler.
    static void request();
    [[nodiscard]] static bool requested();
    // From here on a run is there to serve the request (before, a signal has nothing to keep
    // and ends the process at once). A request made earlier waits for it.
    static void serve();
    // Once the run has shut down: no longer served, and a later run starts afresh.
    static void clear();

    // Points the three signals at request(). A second one while the run is already ending
    // ends the process at once, as the signal would without a handler.
    static void handleSignals();
};

} // namespace desktop
