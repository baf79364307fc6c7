#include "KelvoMainSettings.h"

#include "KelvoSettings.h"
#include "paxAppPath.h"
#include "paxFile.h"
#include "paxIni.h"

namespace {

// Scramble key of the settings' enciphered items. The store mixes it with
// its random per-install key, so this table alone opens nothing.
const std::string kEncKey = "kV7#qP2m!Zr8$Lw4^Nx6&Tb1*Hc9(Gd3)Jf5_Ys0+Ue7-Ia2=Ok4[Ql6]Rm8{Sn";

void SystemList(paxIniItems& l, const KelvoMainLibSettings& s) {
    l.Add("Version", s.Version, "", xpIniItemDataType_TextValue);
    l.Add("LogFilePath", s.LogFilePath, "", xpIniItemDataType_TextValue);
    l.Add("DataPath", s.DataPath, "", xpIniItemDataType_TextValue);
    l.Add("TempPath", s.TempPath, "", xpIniItemDataType_TextValue);
    l.Add("DebugFilePath", s.DebugFilePath, "", xpIniItemDataType_TextValue);
    l.Add("IsDebug", s.IsDebug, "", xpIniItemDataType_BooleanValue);
    l.Add("KelvoConnFile", s.KelvoConnFile, "", xpIniItemDataType_TextValue);
    l.Add("MLDictFilePath", s.MLDictFilePath, "", xpIniItemDataType_TextValue);
    l.Add("GetWebStrLvl", s.GetWebStrLvl, "", xpIniItemDataType_NumberValue);
}

void UserList(paxIniItems& l, const KelvoMainLibSettings& s) {
    l.Add("KelvoFile", s.KelvoFile, "", xpIniItemDataType_TextValue);
    l.Add("Pwd", s.Pwd, "", xpIniItemDataType_EncTextValue);
    l.Add("Pwd1", s.Pwd1, "", xpIniItemDataType_EncTextValue);
    l.Add("MaxListSQLFile", s.MaxListSQLFile, "", xpIniItemDataType_NumberValue);
}

std::string Text(paxIniItems& l, const char* name) { return l.Item(std::string_view(name))->ValueText(); }

}  // namespace

const char* KelvoMainAppName() { return "Tarvik Kelvo Browser"; }
const char* KelvoMainRegBasePath() { return "SOFTWARE\\Tarvik"; }
const std::string& KelvoMainEncKey() { return kEncKey; }

KelvoMainLibSettings& KelvoMainSettings() {
    static KelvoMainLibSettings s = KelvoMainDefaultSettings();
    return s;
}

KelvoMainLibSettings KelvoMainDefaultSettings() {
    const KelvoLibSettings& g = KelvoSettings();
    KelvoMainLibSettings s;
    s.Version = g.Version;
    s.LogFilePath = g.LogFilePath;
    s.DataPath = g.DataPath;
    s.TempPath = g.TempPath;
    s.DebugFilePath = g.DebugFilePath;
    s.IsDebug = g.IsDebug;
    s.MLDictFilePath = g.MLDictFilePath;
    s.GetWebStrLvl = g.GetWebStrLvl;
    s.KelvoFile = "Kelvo_" + pax::GetUserName() + ".dat";
    return s;
}

std::string LoadKelvoMainSettings() {
    KelvoMainLibSettings s = KelvoMainDefaultSettings();
    std::string first;
    std::string opt;

    paxIniItems sys;
    SystemList(sys, s);
    if (pax::LoadIniItems(KelvoMainAppName(), sys, kEncKey, opt, false, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE) != 0 &&
        first.empty())
        first = "System settings: " + opt;
    s.Version = Text(sys, "Version");
    s.LogFilePath = Text(sys, "LogFilePath");
    s.DataPath = Text(sys, "DataPath");
    s.TempPath = Text(sys, "TempPath");
    s.DebugFilePath = Text(sys, "DebugFilePath");
    s.IsDebug = sys.Item(std::string_view("IsDebug"))->ValueBool();
    s.KelvoConnFile = Text(sys, "KelvoConnFile");
    s.MLDictFilePath = Text(sys, "MLDictFilePath");
    s.GetWebStrLvl = sys.Item(std::string_view("GetWebStrLvl"))->ValueLong();

    paxIniItems user;
    UserList(user, s);
    if (pax::LoadIniItems(KelvoMainAppName(), user, kEncKey, opt, false, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_CURRENT_USER) != 0 &&
        first.empty())
        first = "User settings: " + opt;
    s.KelvoFile = Text(user, "KelvoFile");
    s.Pwd = Text(user, "Pwd");
    s.Pwd1 = Text(user, "Pwd1");
    s.MaxListSQLFile = user.Item(std::string_view("MaxListSQLFile"))->ValueLong();
    if (s.KelvoFile.empty()) s.KelvoFile = KelvoMainDefaultSettings().KelvoFile;

    KelvoMainSettings() = s;
    // The gateway library reads the same machine-wide items.
    KelvoLibSettings& g = KelvoSettings();
    g.Version = s.Version;
    g.LogFilePath = s.LogFilePath;
    g.DataPath = s.DataPath;
    g.TempPath = s.TempPath;
    g.DebugFilePath = s.DebugFilePath;
    g.IsDebug = s.IsDebug;
    g.MLDictFilePath = s.MLDictFilePath;
    g.GetWebStrLvl = s.GetWebStrLvl;
    return first.empty() ? "OK" : first;
}

int32_t SaveKelvoMainPasswords(const std::string& Pwd, const std::string& Pwd1, std::string& OptString) {
    KelvoMainLibSettings& s = KelvoMainSettings();
    paxIniItems l;
    l.Add("Pwd", Pwd, "", xpIniItemDataType_EncTextValue);
    l.Add("Pwd1", Pwd1, "", xpIniItemDataType_EncTextValue);
    // Only what changed is written; a value equal to the loaded one stays.
    l.Item(std::string_view("Pwd"))->SetIsSaveToReg(Pwd != s.Pwd);
    l.Item(std::string_view("Pwd1"))->SetIsSaveToReg(Pwd1 != s.Pwd1);
    int32_t r = pax::SaveIniItems(KelvoMainAppName(), l, kEncKey, OptString, KelvoMainRegBasePath(),
                                  xpRegRoot_HKEY_CURRENT_USER);
    if (r == 0) {
        s.Pwd = Pwd;
        s.Pwd1 = Pwd1;
    }
    return r;
}

std::string KelvoShippedDataFolder() {
    const std::string lib = pax::ModuleFolder(reinterpret_cast<const void*>(&KelvoShippedDataFolder));
    if (pax::IsInstalledFolder(lib)) return pax::GetFilePart(lib, xpFilePart_Path) + "/share/kelvo/Data";
    return lib + "/Data";
}

KelvoExchangePaths KelvoSrvExchangePaths() {
    const std::string head = KelvoMainSettings().TempPath + "/" + pax::GetUserName() + "_";
    return {head + "KL_Y4DL456b.ayz", head + "FSR_J5EQ377g.dat", head + "FS1_J5EQ377g.dat",
            head + "FSR1_J5EQ377g.dat"};
}
