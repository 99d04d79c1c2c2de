#include "desktop/QuitRequest.h"

#include <atomic>
#include <csignal>
#include <signal.h>

namespace desktop {

namespace {

// Read and written from signal handlers: only lock-free atomics are safe there.
std::atomic<bool> quitRequested{false};
std::atomic<bool> served{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onQuitSignal(int number) {
    // Not started (a script still being read from a pipe), or already ending (a shutdown
    // that hangs, an impatient user): the signal's own way.
    if (!served.load() || quitRequested.exchange(true)) {
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}

} // namespace

void QuitRequest::request() {
    quitRequested.store(true);
}

bool QuitRequest::requested() {
    return quitRequested.load();
}

void QuitRequest::serve() {
    served.store(true);
}

void QuitRequest::clear() {
    served.store(false);
    quitRequested.store(false);
}

void QuitRequest::handleSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Reads and waits go on after the handler: the loop notices the request between frames.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous {};
        // Started to ignore it (nohup): it stays ignored.
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(number, &action, nullptr);
    }
}

} // namespace desktop
