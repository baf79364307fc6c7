#include "KelvoSettings.h"

#include "paxAppPath.h"
#include "paxFile.h"
#include "paxIni.h"

namespace {

// Scramble key of the library's enciphered settings. The store mixes it
// with its random per-install key, so this table alone opens nothing.
const char kLibEncKey[] = "Gq4!vT8#mW2$zR6%kY9^pL3&xN7*cB1(hJ5)sD0_fU4+aE8-oI2=iQ6[nZ1]tK3{";

}  // namespace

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
    // Machine-wide settings below "SOFTWARE\Tarvik"; nothing is written back,
    // and an item that cannot be read keeps its default.
    paxIniItems items;
    items.Add("Version", settings.Version, "", xpIniItemDataType_TextValue);
    items.Add("LogFilePath", settings.LogFilePath, "", xpIniItemDataType_TextValue);
    items.Add("DataPath", settings.DataPath, "", xpIniItemDataType_TextValue);
    items.Add("TempPath", settings.TempPath, "", xpIniItemDataType_TextValue);
    items.Add("DebugFilePath", settings.DebugFilePath, "", xpIniItemDataType_TextValue);
    items.Add("IsDebug", settings.IsDebug, "", xpIniItemDataType_BooleanValue);
    items.Add("MLDictFilePath", settings.MLDictFilePath, "", xpIniItemDataType_TextValue);
    items.Add("GetWebStrLvl", settings.GetWebStrLvl, "", xpIniItemDataType_NumberValue);
    std::string opt;
    pax::LoadIniItems("Tarvik Kelvo Browser", items, kLibEncKey, opt, false, "SOFTWARE\\Tarvik",
                      xpRegRoot_HKEY_LOCAL_MACHINE);
    auto text = [&](const char* n) { return items.Item(std::string_view(n))->ValueText(); };
    settings.Version = text("Version");
    settings.LogFilePath = text("LogFilePath");
    settings.DataPath = text("DataPath");
    settings.TempPath = text("TempPath");
    settings.DebugFilePath = text("DebugFilePath");
    settings.IsDebug = items.Item(std::string_view("IsDebug"))->ValueBool();
    settings.MLDictFilePath = text("MLDictFilePath");
    settings.GetWebStrLvl = items.Item(std::string_view("GetWebStrLvl"))->ValueLong();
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
