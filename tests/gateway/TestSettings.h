// Points the library's log and debug files into a private temporary
// folder for one test and restores the settings afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "KelvoSettings.h"

namespace kelvotest {

class ScopedSettings {
public:
    ScopedSettings() : saved_(KelvoSettings()) {
        char tmpl[] = "/tmp/kelvo_gw_XXXXXX";
        dir_ = mkdtemp(tmpl);
        KelvoSettings().LogFilePath = dir_ + "/Log/Kelvo.log";
        KelvoSettings().TempPath = dir_ + "/Temp";
        KelvoSettings().DebugFilePath = dir_ + "/Temp/KelvoDebug.txt";
        KelvoSettings().IsDebug = false;
        KelvoSettings().GetWebStrLvl = 2;
    }
    ~ScopedSettings() {
        KelvoSettings() = saved_;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }

private:
    KelvoLibSettings saved_;
    std::string dir_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace kelvotest
