// A gateway copy served by the stack's web front from a folder of its own
// under the front's web root.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kelvo_it {

// Writes text as <webRoot>/<folder>/<file> and returns its URL: gatewayUrl
// (a URL of that front) with its last part replaced by "<folder>/<file>".
// The FPM pool and Tomcat run as another user: they must read the copy
// whatever the umask.
inline std::string ServeCopy(const std::string& webRoot, const std::string& gatewayUrl, const std::string& folder,
                             const std::string& file, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(webRoot) / folder;
    fs::create_directories(dir);
    std::ofstream(dir / file, std::ios::binary) << text;
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
    return gatewayUrl.substr(0, gatewayUrl.rfind('/') + 1) + folder + "/" + file;
}

}  // namespace kelvo_it
