// A home of its own for a benchmark of the window: HOME, the XDG folders
// and both settings roots in a fresh folder, with the machine settings that
// put the data, temporary and log files there too.
#pragma once

#include <string>

#include "../../tests/support/TestHome.h"
#include "BrowserSettings.h"
#include "paxIni.h"

// The folder made; remove it when the benchmark ends.
inline std::string MakeBenchHome(const std::string& prefix) {
    const std::string dir = kelvotest::MakeTempDir(prefix);
    kelvotest::PointHomeAt(dir);
    paxIniItems m;
    m.Add("DataPath", dir + "/data");
    m.Add("TempPath", dir + "/temp");
    m.Add("LogFilePath", dir + "/log/Kelvo.log");
    m.Add("DebugFilePath", dir + "/temp/KelvoDebug.txt");
    std::string opt;
    pax::SaveIniItems(BrowserSettings::AppName(), m, "k", opt, BrowserSettings::BasePath(),
                      xpRegRoot_HKEY_LOCAL_MACHINE);
    return dir;
}
