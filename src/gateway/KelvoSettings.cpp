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
    s.MLDictFilePath = pax::ShippedFolder(programFolder, "Lang");
    return s;
}

const char* KelvoSettingsAppName() { return "Tarvik Kelvo Browser"; }
const char* KelvoSettingsBasePath() { return "SOFTWARE\\Tarvik"; }

const std::vector<KelvoLibSettingDef>& KelvoLibSettingDefs() {
    using S = KelvoLibSettings;
    static const std::vector<KelvoLibSettingDef> defs = {
        {"Version", xpIniItemDataType_TextValue, "版本标记", &S::Version},
        {"LogFilePath", xpIniItemDataType_TextValue, "错误日志文件", &S::LogFilePath},
        {"DataPath", xpIniItemDataType_TextValue, "数据文件目录", &S::DataPath},
        {"TempPath", xpIniItemDataType_TextValue, "临时文件目录", &S::TempPath},
        {"DebugFilePath", xpIniItemDataType_TextValue, "调试文件", &S::DebugFilePath},
        {"IsDebug", xpIniItemDataType_BooleanValue, "调试模式", &S::IsDebug},
        {"MLDictFilePath", xpIniItemDataType_TextValue, "多语言字典、帮助和提示文件目录", &S::MLDictFilePath},
        {"GetWebStrLvl", xpIniItemDataType_NumberValue, "网关文本处理级别", &S::GetWebStrLvl},
    };
    return defs;
}

void LoadKelvoSettings(KelvoLibSettings& settings) {
    // Machine-wide settings below "SOFTWARE\Tarvik"; nothing is written back,
    // and an item that cannot be read keeps its default.
    paxIniItems items;
    for (const KelvoLibSettingDef& d : KelvoLibSettingDefs())
        items.Add(d.Name, paxIniMemberValue(settings, d.Member), "", d.DataType);
    std::string opt;
    pax::LoadIniItems(KelvoSettingsAppName(), items, kLibEncKey, opt, false, KelvoSettingsBasePath(),
                      xpRegRoot_HKEY_LOCAL_MACHINE);
    for (const KelvoLibSettingDef& d : KelvoLibSettingDefs())
        paxIniSetMember(settings, d.Member, *items.Item(std::string_view(d.Name)));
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
