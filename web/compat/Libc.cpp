#include "web/compat/Libc.h"

#include <unistd.h>

extern "C" {

uint32_t arc4random(void) {
    uint32_t bits = 0;
    // getentropy reads the page's crypto source, which does not fail once the page runs.
    if (getentropy(&bits, sizeof bits) != 0) {
        bits = static_cast<uint32_t>(std::rand());
    }
    return bits;
}

ssize_t getrandom(void* buffer, size_t length, unsigned /*flags*/) {
    // getentropy serves at most 256 bytes a call.
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const size_t chunk = std::min<size_t>(256, length - done);
        if (getentropy(bytes + done, chunk) != 0) {
            return -1;
        }
        done += chunk;
    }
    return static_cast<ssize_t>(length);
}
}
