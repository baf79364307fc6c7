// A gateway copy served by the stack's web front from a folder of its own
// under the front's web root.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"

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

#ifdef KELVO_SCRIPT_DIR
// A copy of the shipped gateway `file` (from KELVO_SCRIPT_DIR) served from
// a folder of its own under webRoot, so that it has its own failure counts
// and kept results: its handshake handkey, its failure limit limit, and the
// constants named in `set` with the given values (as source text). The
// calling test fails when a constant is not in the script.
inline std::string GatewayCopy(const std::string& name, int limit, const std::string& handkey,
                               const std::vector<std::pair<std::string, std::string>>& set, const std::string& file,
                               const std::string& webRoot, const std::string& url) {
    const bool jsp = file.size() > 4 && file.compare(file.size() - 4, 4, ".jsp") == 0;
    std::string text = kelvotest::ReadBytes((std::filesystem::path(KELVO_SCRIPT_DIR) / file).string());
    auto replace = [&](const std::string& from, const std::string& to) {
        auto p = text.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        if (p != std::string::npos) text.replace(p, from.size(), to);
    };
    if (jsp) {
        replace("final String HAND_KEY = \"\";", "final String HAND_KEY = \"" + handkey + "\";");
        replace("final int MAX_CONN_ERR = 30;", "final int MAX_CONN_ERR = " + std::to_string(limit) + ";");
    } else {
        replace("define (\"HAND_KEY\",\"\")", "define (\"HAND_KEY\",\"" + handkey + "\")");
        replace("define (\"MAX_CONN_ERR\",30)", "define (\"MAX_CONN_ERR\"," + std::to_string(limit) + ")");
    }
    for (const auto& [constant, value] : set) {
        // The JSP core's constants: "static final <type> NAME = value;".
        const std::regex re(jsp ? "final (\\w+) " + constant + " = [^;]*;" : "define\\(\"" + constant + "\", [^;]*\\);");
        std::smatch m;
        EXPECT_TRUE(std::regex_search(text, m, re)) << constant;
        text = std::regex_replace(text, re,
                                  jsp ? "final $1 " + constant + " = " + value + ";"
                                      : "define(\"" + constant + "\", " + value + ");");
    }
    static int serial = 0;
    const std::string folder = "t-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    return ServeCopy(webRoot, url, folder, file, text);
}
#endif

}  // namespace kelvo_it
