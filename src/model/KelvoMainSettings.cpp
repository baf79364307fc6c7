/*
 * Keeps one settings schema for the whole system and builds defaults, loading and saving from it.
 * The schema is made once: the gateway library's machine-wide items first, then this library's and
 * the programs' own items. KelvoMainDefaultSettings fills the Model-list items from their
 * defaults. LoadKelvoMainSettings reads the machine-wide list and then the per-user list over
 * those defaults, and copies the result into both process-wide structs. SaveKelvoMainPasswords
 * writes only the two password items. The names of the shared files (connection file, template,
 * exchange files, lock) are built here too.
 */
#include "KelvoMainSettings.h"

#include <ctime>
#include <sys/stat.h>

#include "paxAppPath.h"
#include "paxFile.h"

namespace {

// Scramble key of the settings' enciphered items. The store mixes it with
// its random per-install key, so this table alone opens nothing.
const std::string kEncKey = "kV7#qP2m!Zr8$Lw4^Nx6&Tb1*Hc9(Gd3)Jf5_Ys0+Ue7-Ia2=Ok4[Ql6]Rm8{Sn";

using S = KelvoMainLibSettings;
using Member = paxIniMember<KelvoMainLibSettings>;
using Ctx = KelvoSettingsContext;
// Store roots: items under kMachine are shared by all users, items under kUser are kept per user.
constexpr int32_t kMachine = xpRegRoot_HKEY_LOCAL_MACHINE;
constexpr int32_t kUser = xpRegRoot_HKEY_CURRENT_USER;

// tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. localtime_r gives local time
// without touching shared static storage.
pax::paxDate Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    pax::paxDate d;
    d.Year = tm.tm_year + 1900;
    d.Month = tm.tm_mon + 1;
    d.Day = tm.tm_mday;
    d.Hour = tm.tm_hour;
    d.Minute = tm.tm_min;
    d.Second = tm.tm_sec;
    return d;
}

// The gateway library's member as the same member of this library's struct.
Member AsMainMember(const paxIniMember<KelvoLibSettings>& m) {
    // A pointer to a member of the base struct converts to the same member of the derived struct
    // with static_cast, because S derives from KelvoLibSettings. Any other kind of member gives a
    // value-initialised result.
    if (auto p = std::get_if<std::string KelvoLibSettings::*>(&m)) return static_cast<std::string S::*>(*p);
    if (auto b = std::get_if<bool KelvoLibSettings::*>(&m)) return static_cast<bool S::*>(*b);
    if (auto n = std::get_if<int32_t KelvoLibSettings::*>(&m)) return static_cast<int32_t S::*>(*n);
    return {};
}

// A default that ignores the context; the value is copied into the closure.
template <class V>
std::function<paxIniValue(const Ctx&)> Fixed(V v) {
    return [v](const Ctx&) { return paxIniValue(v); };
}

// Gateway items take their default from the context's Lib through the same member. Their default
// is therefore what the gateway library holds for that folder, and each one belongs to every list.
std::vector<KelvoSettingDef> BuildDefs() {
    std::vector<KelvoSettingDef> d;
    // The gateway library's machine-wide items: every list holds them, and
    // their defaults are what the gateway library uses for the context.
    for (const KelvoLibSettingDef& g : KelvoLibSettingDefs()) {
        const paxIniMember<KelvoLibSettings> m = g.Member;
        d.push_back({kMachine, g.Name, g.DataType, g.Description, KelvoSettingsList_All, AsMainMember(m),
                     [m](const Ctx& c) { return paxIniMemberValue(c.Lib, m); }});
    }
    using L = KelvoSettingsList;
    constexpr L All = KelvoSettingsList_All, Programs = KelvoSettingsList_Programs;
    constexpr L Model = KelvoSettingsList_Model, Coordinator = KelvoSettingsList_Coordinator;
    constexpr auto Text = xpIniItemDataType_TextValue, Number = xpIniItemDataType_NumberValue;
    constexpr auto Bool = xpIniItemDataType_BooleanValue, EncText = xpIniItemDataType_EncTextValue;
    // Entries with {} as Member are the programs' own items. The library does not keep them, so
    // InModel leaves them out.
    const std::vector<KelvoSettingDef> own = {
        // ---- machine-wide ----
        {kMachine, "KelvoConnFile", Text, "数据库连接参数文件", All, &S::KelvoConnFile, Fixed(std::string("KelvoConn.ini"))},
        {kMachine, "SQLFilePath", Text, "脚本文件目录", Programs, {},
         [](const Ctx& c) { return paxIniValue(pax::RunTimeFolder(c.ProgramFolder, "SQL")); }},
        // The first start, kept (scrambled) and not interpreted.
        {kMachine, "InitDate", xpIniItemDataType_EncDateValue, "首次启动时间", Coordinator, {},
         [](const Ctx&) { return paxIniValue(Now()); }},
        // ---- per user ----
        {kUser, "KelvoFile", Text, "数据库连接定义文件", All, &S::KelvoFile,
         [](const Ctx&) { return paxIniValue(KelvoConnFileName()); }},
        {kUser, "Pwd", EncText, "保存的数据库密码", L(Model | Coordinator), &S::Pwd, Fixed(std::string(16, ' '))},
        {kUser, "Pwd1", EncText, "保存的代理服务器密码", L(Model | Coordinator), &S::Pwd1, Fixed(std::string(16, ' '))},
        {kUser, "LastStatus", Text, "窗口状态", Programs, {}, Fixed(std::string("<TB>1</TB><SB>1</SB>"))},
        {kUser, "MaxMsgRows", Number, "消息窗口最多行数", Programs, {}, Fixed(int32_t{100})},
        {kUser, "MaxListSQLFile", Number, "最近使用的脚本文件数", All, &S::MaxListSQLFile, Fixed(int32_t{5})},
        // Colours are 0xBBGGRR; the plain text's is the platform's system
        // colour number 1 (0x80000001).
        {kUser, "MsgOKColor", Number, "成功消息颜色", Programs, {}, Fixed(int32_t{0xFF0000})},
        {kUser, "MsgFailColor", Number, "失败消息颜色", Programs, {}, Fixed(int32_t{255})},
        {kUser, "MsgTextColor", Number, "普通消息颜色", Programs, {}, Fixed(static_cast<int32_t>(0x80000001u))},
        {kUser, "MsgTimeColor", Number, "时间颜色", Programs, {}, Fixed(int32_t{0x8000})},
        {kUser, "IsShowTips", Bool, "启动时显示每日提示", Programs, {}, Fixed(true)},
        {kUser, "TextFontName", Text, "命令窗口字体", Programs, {}, Fixed(std::string("MS Sans Serif"))},
        {kUser, "TextFontSize", Text, "命令窗口字号", Programs, {}, Fixed(std::string("9"))},
        {kUser, "TextFontBold", Bool, "粗体", Programs, {}, Fixed(false)},
        {kUser, "TextFontItalic", Bool, "斜体", Programs, {}, Fixed(false)},
        {kUser, "TextFontStrikethru", Bool, "删除线", Programs, {}, Fixed(false)},
        {kUser, "TextFontUnderline", Bool, "下划线", Programs, {}, Fixed(false)},
    };
    // Own items follow the gateway items, and this vector order is the schema order every list is
    // built in.
    d.insert(d.end(), own.begin(), own.end());
    return d;
}

// Sets a member of s from a settings value, converted as a loaded item's.
void SetMember(S& s, const KelvoSettingDef& d, paxIniValue v) {
    // The value goes through paxIniItem so that it is converted exactly as an item read from the
    // store would be.
    paxIniSetMember(s, d.Member, paxIniItem(d.Name, std::move(v), "", d.DataType));
}

// An item is in this library's list only if it has the root asked for, carries the Model bit and
// has a member to land in.
bool InModel(const KelvoSettingDef& d, int32_t root) {
    return d.Root == root && (d.Lists & KelvoSettingsList_Model) != 0 &&
           !std::holds_alternative<std::monostate>(d.Member);
}

}  // namespace

const std::vector<KelvoSettingDef>& KelvoSettingDefs() {
    // A function-local static, so the schema is built on first use and shared afterwards.
    static const std::vector<KelvoSettingDef> defs = BuildDefs();
    return defs;
}

void AddKelvoSettings(paxIniItems& list, int32_t Root, KelvoSettingsList which, const KelvoSettingsContext& ctx) {
    for (const KelvoSettingDef& d : KelvoSettingDefs())
        if (d.Root == Root && (d.Lists & which) != 0) list.Add(d.Name, d.Default(ctx), d.Description, d.DataType);
}

KelvoSettingsContext KelvoMainSettingsContext() {
    // Uses the gateway settings as they stand, so a default for a gateway item is the value the
    // process already uses.
    return {KelvoSettings(), KelvoLibraryFolder()};
}

KelvoSettingsContext KelvoProgramSettingsContext(const std::string& programFolder, const std::string& version) {
    // Version is overwritten after the defaults are computed, so the running version marks the
    // program's lists.
    KelvoSettingsContext c{KelvoLibSettings::Defaults(programFolder), programFolder};
    c.Lib.Version = version;
    return c;
}

const char* KelvoMainAppName() { return KelvoSettingsAppName(); }
const char* KelvoMainRegBasePath() { return KelvoSettingsBasePath(); }
const std::string& KelvoMainEncKey() { return kEncKey; }

KelvoMainLibSettings& KelvoMainSettings() {
    // Initialised from the defaults on first call; LoadKelvoMainSettings later replaces the whole
    // value.
    static KelvoMainLibSettings s = KelvoMainDefaultSettings();
    return s;
}

KelvoMainLibSettings KelvoMainDefaultSettings() {
    const KelvoSettingsContext ctx = KelvoMainSettingsContext();
    KelvoMainLibSettings s;
    for (const KelvoSettingDef& d : KelvoSettingDefs())
        if (InModel(d, d.Root)) SetMember(s, d, d.Default(ctx));
    return s;
}

std::string LoadKelvoMainSettings() {
    KelvoMainLibSettings s = KelvoMainDefaultSettings();
    std::string first;
    // The machine-wide root is handled before the per-user one. Each list starts from the values
    // in s, so an item that fails to load keeps them.
    for (const auto& [root, what] : {std::pair{kMachine, "System settings: "}, std::pair{kUser, "User settings: "}}) {
        paxIniItems list;
        for (const KelvoSettingDef& d : KelvoSettingDefs())
            if (InModel(d, root)) list.Add(d.Name, paxIniMemberValue(s, d.Member), "", d.DataType);
        std::string opt;
        // A nonzero result marks a failure; only the first one is kept, prefixed with which list
        // it was.
        if (pax::LoadIniItems(KelvoMainAppName(), list, kEncKey, opt, false, KelvoMainRegBasePath(), root) != 0 &&
            first.empty())
            first = what + opt;
        for (const KelvoSettingDef& d : KelvoSettingDefs())
            if (InModel(d, root)) paxIniSetMember(s, d.Member, *list.Item(std::string_view(d.Name)));
    }
    // An empty stored name falls back to the per-user default, so KelvoFile is never left empty
    // after a load.
    if (s.KelvoFile.empty()) s.KelvoFile = KelvoConnFileName();

    // Both globals are assigned only after both roots are read. The gateway copy keeps just the
    // base part of s.
    KelvoMainSettings() = s;
    // The gateway library reads the same machine-wide items.
    KelvoSettings() = static_cast<const KelvoLibSettings&>(s);
    return first.empty() ? "OK" : first;
}

// The Pwd and Pwd1 items are found by comparing members, so their names come from the schema
// alone.
int32_t SaveKelvoMainPasswords(const std::string& Pwd, const std::string& Pwd1, std::string& OptString) {
    KelvoMainLibSettings& s = KelvoMainSettings();
    paxIniItems l;
    for (const KelvoSettingDef& d : KelvoSettingDefs()) {
        const bool isPwd = d.Member == Member(&S::Pwd), isPwd1 = d.Member == Member(&S::Pwd1);
        if (!isPwd && !isPwd1) continue;
        const std::string& value = isPwd ? Pwd : Pwd1;
        // Only what changed is written; a value equal to the loaded one stays.
        l.Add(d.Name, value, "", d.DataType)->SetIsSaveToReg(value != (isPwd ? s.Pwd : s.Pwd1));
    }
    int32_t r = pax::SaveIniItems(KelvoMainAppName(), l, kEncKey, OptString, KelvoMainRegBasePath(), kUser);
    // The stored values change only when the save succeeds, so after a failure the next save still
    // compares against what was loaded.
    if (r == 0) {
        s.Pwd = Pwd;
        s.Pwd1 = Pwd1;
    }
    return r;
}

// ---- the files of the system ----

std::string KelvoConnFileName() { return "Kelvo_" + pax::GetUserName() + ".dat"; }

std::string KelvoShippedDataFolder() {
    // The address of this function locates the module that contains it, and "Data" is looked up
    // relative to that module.
    return pax::ShippedFolder(pax::ModuleFolder(reinterpret_cast<const void*>(&KelvoShippedDataFolder)), "Data");
}

std::string KelvoTemplateFilePath(const std::string& DataPath) {
    // A Kelvo.dat that exists in DataPath takes precedence over the shipped one; only existence is
    // checked.
    const std::string own = DataPath + "/Kelvo.dat";
    struct stat st {};
    if (::stat(own.c_str(), &st) == 0) return own;
    return KelvoShippedDataFolder() + "/Kelvo.dat";
}

KelvoExchangePaths KelvoSrvExchangePaths(const std::string& TempPath) {
    // All four names share the prefix TempPath + "/" + log-on name + "_", which keeps different
    // users' files apart in a shared folder.
    const std::string head = TempPath + "/" + pax::GetUserName() + "_";
    return {head + "KL_Y4DL456b.ayz", head + "FSR_J5EQ377g.dat", head + "FS1_J5EQ377g.dat",
            head + "FSR1_J5EQ377g.dat"};
}

// Reads TempPath from the settings at call time, so the result follows the latest load.
KelvoExchangePaths KelvoSrvExchangePaths() { return KelvoSrvExchangePaths(KelvoMainSettings().TempPath); }

std::string KelvoSrvLockFilePath(const std::string& folder) {
    return folder + "/" + pax::GetUserName() + "_KelvoSrv.lock";
}
