#pragma once

#include <string>

namespace faults {

// File-system faults made real: a tiny tmpfs (a full disk) or a read-only bind mount, in a
// mount namespace of this process alone, so nothing outside it sees them and they vanish with
// it. Needs the right to unshare the mount namespace (root in a container usually has it);
// where that is refused, tests fall back to the store's fault seam.
class PrivateMounts {
  public:
    // Enters the private namespace on first use; false (and why, in reason()) when refused.
    static bool available();
    static const std::string& reason();

    static bool mountTmpfs(const std::string& folder, int kilobytes);
    static bool makeReadOnly(const std::string& folder);
    static bool makeWritable(const std::string& folder);
    static bool unmount(const std::string& folder);
};

} // namespace faults
