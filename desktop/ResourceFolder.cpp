/*
 * Chooses the folder the game's resources are read from. The candidate list is built in order of
 * preference, and the first entry that exists as a folder wins; the same list is put into words
 * when none does.
 */
#include "desktop/ResourceFolder.h"

#include <filesystem>
#include <system_error>

namespace desktop {

std::vector<std::string> ResourceFolder::candidates(const std::string& requested,
                                                    const std::string& executable,
                                                    const std::string& buildFolder) {
    if (!requested.empty()) {
        // No fallback is added here, so a mistyped folder ends in an error instead of quietly
        // loading other resources.
        return {requested};
    }
    std::vector<std::string> folders;
    if (!executable.empty()) {
        // The first parent_path drops the file name, the second its folder:
        // /usr/games/cloudstepper gives /usr, hence /usr/share/cloudstepper.
        const std::filesystem::path prefix =
            std::filesystem::path(executable).parent_path().parent_path();
        folders.push_back((prefix / "share" / "cloudstepper").string());
    }
    folders.push_back(buildFolder);
    return folders;
}

std::string ResourceFolder::find(const std::vector<std::string>& candidates, std::string& error) {
    for (const std::string& folder : candidates) {
        std::error_code ignored;
        if (std::filesystem::is_directory(folder, ignored)) {
            return folder;
        }
    }
    error = "no resource folder found (tried " + describe(candidates) +
            "); build the resources first, or pass --resources DIR";
    return {};
}

std::string ResourceFolder::describe(const std::vector<std::string>& candidates) {
    std::string text;
    for (const std::string& folder : candidates) {
        text += (text.empty() ? "'" : ", then '") + folder + "'";
    }
    return text;
}

std::vector<std::string> ResourceFolder::forThisProgram(const std::string& requested) {
    // The link names the executable itself, wherever it was started from and whatever the
    // current folder is.
    std::error_code ignored;
    // If the link cannot be read the path comes back empty, and candidates then leaves out the
    // installed folder.
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/self/exe", ignored);
    return candidates(requested, executable.string(), CLOUDSTEPPER_RESOURCES);
}

} // namespace desktop
