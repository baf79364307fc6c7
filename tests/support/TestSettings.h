// Points the gateway library's log, temporary and debug files into a
// private temporary folder for one test and restores the settings
// afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "KelvoSettings.h"
#include "TestFiles.h"
#include "TestHome.h"

namespace kelvotest {

class ScopedSettings {
public:
    ScopedSettings() : saved_(KelvoSettings()), dir_(MakeTempDir("kelvo_test")) {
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
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
    const std::string& Dir() const { return dir_; }

private:
    KelvoLibSettings saved_;
    std::string dir_;
};

}  // namespace kelvotest
