/*
 * Moves this process into a mount namespace of its own and makes tmpfs and bind mounts there. The
 * functions that create mounts enter the namespace first through available(), while those that
 * change or remove one rely on an earlier call having done so. A failed system call leaves its
 * text in one shared string, which stays until the next failure replaces it.
 */
#include "tests/faults/PrivateMounts.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace faults {

namespace {

std::string& failure() {
    static std::string text;
    return text;
}

// Returns false so that a check can end in "|| fail(...)"; call it straight after the failed call,
// while errno is still its own.
bool fail(const char* what) {
    failure() = std::string(what) + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool PrivateMounts::available() {
    // The first answer is kept, a refusal included, so the namespace is entered at most once.
    static const bool entered = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return fail("unshare(CLONE_NEWNS)");
        }
        // Mounts made from here on must not propagate back to the machine's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return fail("making / private");
        }
        return true;
    }();
    return entered;
}

const std::string& PrivateMounts::reason() {
    return failure();
}

bool PrivateMounts::mountTmpfs(const std::string& folder, int kilobytes) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    return available() && (::mount("faults", folder.c_str(), "tmpfs", 0, options.c_str()) == 0 ||
                           fail("mounting a tmpfs"));
}

bool PrivateMounts::makeReadOnly(const std::string& folder) {
    // The first bind mount call does not apply a read-only flag, so a second call remounts it with
    // one.
    return available() &&
           (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 ||
            fail("bind-mounting the folder")) &&
           (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
                0 ||
            fail("remounting it read-only"));
}

bool PrivateMounts::makeWritable(const std::string& folder) {
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) == 0 ||
           fail("remounting it writable");
}

bool PrivateMounts::unmount(const std::string& folder) {
    return ::umount2(folder.c_str(), MNT_DETACH) == 0 || fail("unmounting");
}

} // namespace faults
