// The FTP server of the deployment tests (ftp_server.py, started by the
// CTest fixture "kelvo_ftp"): its settings, and a folder of its own for
// each test, since the tests run at the same time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace kelvo_ftp {

inline const std::map<std::string, std::string>& Env() {
    static const std::map<std::string, std::string> env = [] {
        std::map<std::string, std::string> m;
        const char* path = std::getenv("KELVO_FTP_ENV");
#ifdef KELVO_FTP_ENV_FILE
        if (!path) path = KELVO_FTP_ENV_FILE;
#endif
        if (!path) return m;
        std::ifstream f(path);
        std::string line;
        while (std::getline(f, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string v = line.substr(eq + 1);
            if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
            m[line.substr(0, eq)] = v;
        }
        return m;
    }();
    return env;
}

inline std::string Value(const std::string& key) {
    auto it = Env().find(key);
    if (it == Env().end()) {
        ADD_FAILURE() << "no " << key << " (is the kelvo_ftp fixture running? KELVO_FTP_ENV)";
        return {};
    }
    return it->second;
}

inline std::string Host(const char* scheme = "ftp") {
    const char* key = std::string(scheme) == "ftpes" ? "KELVO_FTPES_PORT"
                      : std::string(scheme) == "ftps" ? "KELVO_FTPS_PORT"
                                                      : "KELVO_FTP_PORT";
    return std::string(scheme) + "://127.0.0.1:" + Value(key);
}
inline std::string User() { return Value("KELVO_FTP_USER"); }
inline std::string Pwd() { return Value("KELVO_FTP_PWD"); }
inline std::string Root() { return Value("KELVO_FTP_ROOT"); }
inline std::string CA() { return Value("KELVO_FTP_CA"); }

// "/<suite>.<test>-<pid>", a folder of the running test that does not
// exist yet on the server (the test makes what it needs).
inline std::string OwnFolder(const std::string& extra = {}) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return "/" + name + "-" + std::to_string(getpid()) + extra;
}

// The local path of an FTP path.
inline std::filesystem::path Local(const std::string& ftpPath) { return std::filesystem::path(Root() + ftpPath); }

}  // namespace kelvo_ftp
