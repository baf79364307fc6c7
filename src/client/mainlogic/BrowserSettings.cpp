#include "BrowserSettings.h"

#include "KelvoMainSettings.h"
#include "KelvoSettings.h"
#include "paxAppPath.h"
#include "paxFile.h"

namespace {

using T = xpIniItemDataType;
constexpr T kText = xpIniItemDataType_TextValue;
constexpr T kNumber = xpIniItemDataType_NumberValue;
constexpr T kBool = xpIniItemDataType_BooleanValue;

std::string ValueText(const paxIniItems& l, const char* name) {
    auto i = l.TryItem(name);
    return i ? i->ValueText() : std::string();
}

}  // namespace

BrowserSettings::BrowserSettings() = default;

const char* BrowserSettings::AppName() { return KelvoMainAppName(); }
const char* BrowserSettings::BasePath() { return KelvoMainRegBasePath(); }

void BrowserSettings::AddDefaultSettings(const std::string& programFolder, const std::string& runningVersion) {
    // The folders the libraries default to for the same program folder, so
    // that every part of the process agrees before anything is stored.
    const KelvoLibSettings lib = KelvoLibSettings::Defaults(programFolder);
    while (MachineSettings.Count() > 0) MachineSettings.Remove(1);
    while (UserSettings.Count() > 0) UserSettings.Remove(1);

    auto& m = MachineSettings;
    m.Add("Version", runningVersion, "版本标记", kText);
    m.Add("LogFilePath", lib.LogFilePath, "错误日志文件", kText);
    m.Add("DataPath", lib.DataPath, "数据文件目录", kText);
    m.Add("TempPath", lib.TempPath, "临时文件目录", kText);
    m.Add("DebugFilePath", lib.TempPath + "/KelvoDebug.txt", "调试文件", kText);
    m.Add("IsDebug", false, "调试模式", kBool);
    m.Add("KelvoConnFile", std::string("KelvoConn.ini"), "数据库连接参数文件", kText);
    m.Add("MLDictFilePath", lib.MLDictFilePath, "多语言字典、帮助和提示文件目录", kText);
    m.Add("SQLFilePath", pax::RunTimeFolder(programFolder, "SQL"), "脚本文件目录", kText);
    m.Add("GetWebStrLvl", int32_t{2}, "网关文本处理级别", kNumber);

    auto& u = UserSettings;
    u.Add("KelvoFile", "Kelvo_" + pax::GetUserName() + ".dat", "数据库连接定义文件", kText);
    u.Add("LastStatus", std::string("<TB>1</TB><SB>1</SB>"), "窗口状态", kText);
    u.Add("MaxMsgRows", int32_t{100}, "消息窗口最多行数", kNumber);
    u.Add("MaxListSQLFile", int32_t{5}, "最近使用的脚本文件数", kNumber);
    u.Add("MsgOKColor", int32_t{0xFF0000}, "成功消息颜色", kNumber);
    u.Add("MsgFailColor", int32_t{255}, "失败消息颜色", kNumber);
    u.Add("MsgTextColor", static_cast<int32_t>(0x80000001u), "普通消息颜色", kNumber);
    u.Add("MsgTimeColor", int32_t{0x8000}, "时间颜色", kNumber);
    u.Add("IsShowTips", true, "启动时显示每日提示", kBool);
    u.Add("TextFontName", std::string("MS Sans Serif"), "命令窗口字体", kText);
    u.Add("TextFontSize", std::string("9"), "命令窗口字号", kText);
    u.Add("TextFontBold", false, "粗体", kBool);
    u.Add("TextFontItalic", false, "斜体", kBool);
    u.Add("TextFontStrikethru", false, "删除线", kBool);
    u.Add("TextFontUnderline", false, "下划线", kBool);
}

void BrowserSettings::Load() {
    std::string opt;
    if (pax::LoadIniItems(AppName(), MachineSettings, KelvoMainEncKey(), opt, true, BasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE) != 0)
        AddStartupError(opt, 14);
    opt.clear();
    if (pax::LoadIniItems(AppName(), UserSettings, KelvoMainEncKey(), opt, true, BasePath(),
                          xpRegRoot_HKEY_CURRENT_USER) != 0)
        AddStartupError(opt, 16);
}

std::string BrowserSettings::SaveVersionMark(const std::string& runningVersion) {
    if (Sys("Version") == runningVersion) return "OK";
    std::string opt;
    const std::string key = std::string(BasePath()) + "\\" + AppName() + "\\IniItems";
    paxToolsApp tools;
    if (tools.SaveRegKey(xpRegRoot_HKEY_LOCAL_MACHINE, key, opt) != 0) return opt;
    if (tools.SaveRegString(xpRegRoot_HKEY_LOCAL_MACHINE, key, "Version", runningVersion, opt) != 0) return opt;
    if (auto i = MachineSettings.TryItem("Version")) {
        i->SetValue(runningVersion);
        i->SetIsSaveToReg(false);
    }
    return "OK";
}

int32_t BrowserSettings::SaveUser(std::string& OptString) {
    return pax::SaveIniItems(AppName(), UserSettings, KelvoMainEncKey(), OptString, BasePath(),
                             xpRegRoot_HKEY_CURRENT_USER);
}

std::string BrowserSettings::Sys(const char* name) const { return ValueText(MachineSettings, name); }
std::string BrowserSettings::User(const char* name) const { return ValueText(UserSettings, name); }

int32_t BrowserSettings::UserLong(const char* name) const {
    auto i = UserSettings.TryItem(name);
    return i ? i->ValueLong() : 0;
}

int64_t BrowserSettings::UserNumber(const char* name) const {
    auto i = UserSettings.TryItem(name);
    if (!i) return 0;
    // Colours are double words: 0x80000001 must not read as a negative
    // number.
    return static_cast<int64_t>(static_cast<uint32_t>(i->ValueLong()));
}

bool BrowserSettings::SysBool(const char* name) const {
    auto i = MachineSettings.TryItem(name);
    return i && i->ValueBool();
}

bool BrowserSettings::UserBool(const char* name) const {
    auto i = UserSettings.TryItem(name);
    return i && i->ValueBool();
}

void BrowserSettings::SetUser(const char* name, paxIniValue v) {
    if (auto i = UserSettings.TryItem(name)) i->SetValue(std::move(v));
}

void BrowserSettings::AddStartupError(const std::string& Text, int32_t Code) {
    StartupErrors += std::to_string(Code) + "=" + Text + "\r\n";
}
