#include "desktop/QuitRequest.h"

#include <atomic>
#include <csignal>
#include <signal.h>

namespace desktop {

namespace {

// Read and written from signal handlers: only a lock-free atomic is safe there.
std::atomic<bool> quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onQuitSignal(int number) {
    if (quitRequested.exchange(true)) {
        // Already ending (a shutdown that hangs, an impatient user): the signal's own way.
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

void QuitRequest::clear() {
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
