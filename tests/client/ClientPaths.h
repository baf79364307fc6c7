// The machine settings of a main-window test: the store, temporary files,
// logs and (with a SQL folder) the SQL files live in the test's own folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "BrowserSettings.h"
#include "paxIni.h"

namespace kelvotest {

// Saves the settings for dir (making dir/sql first when sqlFolder); 0 when
// they are stored, else opt says why not.
inline int32_t SaveClientPaths(const std::string& dir, bool sqlFolder, std::string& opt) {
    paxIniItems m;
    m.Add("DataPath", dir + "/data");
    m.Add("TempPath", dir + "/temp");
    m.Add("LogFilePath", dir + "/log/Kelvo.log");
    m.Add("DebugFilePath", dir + "/temp/KelvoDebug.txt");
    if (sqlFolder) {
        m.Add("SQLFilePath", dir + "/sql");
        std::filesystem::create_directories(dir + "/sql");
    }
    return pax::SaveIniItems(BrowserSettings::AppName(), m, "k", opt, BrowserSettings::BasePath(),
                             xpRegRoot_HKEY_LOCAL_MACHINE);
}

}  // namespace kelvotest
