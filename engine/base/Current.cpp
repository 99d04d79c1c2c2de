/*
 * Each function prints which service broke a lifetime rule and then aborts, so control never
 * returns to the code that found the fault.
 */
#include "engine/base/Current.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void failNoCurrent(const char* service) {
    std::fprintf(stderr,
                 "engine: %s used with no engine runtime: make an engine::Runtime first (the "
                 "runner, the bench and the test mains do)\n",
                 service);
    // abort runs no destructors, so no service is torn down out of order on the way out.
    std::abort();
}

void failOutOfOrder(const char* service) {
    std::fprintf(stderr,
                 "engine: a %s ended while a later one was current: runtimes end in the reverse "
                 "order of their making\n",
                 service);
    std::abort();
}

void failTwoAtOnce(const char* service) {
    std::fprintf(stderr, "engine: a second %s while one exists: only one may exist at a time\n",
                 service);
    std::abort();
}

} // namespace engine
