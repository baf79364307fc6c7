#include "KelvoSettings.h"

#include "paxAppPath.h"
#include "paxFile.h"

KelvoLibSettings KelvoLibSettings::Defaults(const std::string& programFolder) {
    // Writable folders beside the library in a build or unpacked copy,
    // under the user's XDG folders when installed; dictionaries are shipped
    // beside it, or under share/kelvo when installed.
    KelvoLibSettings s;
    s.LogFilePath = pax::RunTimeFolder(programFolder, "Log") + "/Kelvo.log";
    s.DataPath = pax::RunTimeFolder(programFolder, "Data");
    s.TempPath = pax::RunTimeFolder(programFolder, "Temp");
    s.DebugFilePath = s.TempPath + "/KelvoDebug.txt";
    if (!programFolder.empty() && pax::IsInstalledFolder(programFolder))
        s.MLDictFilePath = pax::GetFilePart(programFolder, xpFilePart_Path) + "/share/kelvo/Lang";
    else
        s.MLDictFilePath = programFolder + "/Lang";
    return s;
}

void LoadKelvoSettings(KelvoLibSettings& settings) {
    // Stored settings are not read yet: the defaults stand.
    (void)settings;
}

std::string KelvoLibraryFolder() { return pax::ModuleFolder(reinterpret_cast<const void*>(&KelvoLibraryFolder)); }

KelvoLibSettings& KelvoSettings() {
    static KelvoLibSettings settings = [] {
        KelvoLibSettings s = KelvoLibSettings::Defaults(KelvoLibraryFolder());
        LoadKelvoSettings(s);
        return s;
    }();
    return settings;
}

bool KelvoEnsureFileFolder(const std::string& filePath) {
    if (filePath.empty()) return false;
    std::string folder = pax::GetFilePart(filePath, xpFilePart_Path);
    if (folder.empty()) return true;
    return pax::ZoMkDir(folder, 0700) == "OK";
}

std::string KelvoLogFile() {
    static std::string ensured;
    const std::string& path = KelvoSettings().LogFilePath;
    if (path != ensured && KelvoEnsureFileFolder(path)) ensured = path;
    return path;
}
