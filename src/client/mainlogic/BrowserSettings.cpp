/*
 * Holds two ini item lists, one machine-wide and one per user, and moves them between the
 * registry-style store and typed lookups. AddDefaultSettings empties both lists and rebuilds them
 * from the schema. Load then reads the stored values into those items. The getters and SetUser act
 * only on items the lists already hold: an unknown name reads as empty, 0 or false, and SetUser
 * ignores it. Load failures are collected as text in StartupErrors instead of stopping the start.
 */
#include "BrowserSettings.h"

#include "KelvoMainSettings.h"
#include "KelvoSettings.h"
#include "paxAppPath.h"
#include "paxFile.h"

namespace {

// A name missing from the list reads as an empty string, not as a failure.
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
    // that every part of the process agrees before anything is stored; the
    // items and their defaults are the schema's.
    while (MachineSettings.Count() > 0) MachineSettings.Remove(1);
    while (UserSettings.Count() > 0) UserSettings.Remove(1);
    const KelvoSettingsContext ctx = KelvoProgramSettingsContext(programFolder, runningVersion);
    // Both lists come from the same schema list and context and differ only in the root they are
    // stored under.
    AddKelvoSettings(MachineSettings, xpRegRoot_HKEY_LOCAL_MACHINE, KelvoSettingsList_Browser, ctx);
    AddKelvoSettings(UserSettings, xpRegRoot_HKEY_CURRENT_USER, KelvoSettingsList_Browser, ctx);
}

void BrowserSettings::Load() {
    std::string opt;
    // A nonzero result means the load failed, and opt then holds the store's error text.
    if (pax::LoadIniItems(AppName(), MachineSettings, KelvoMainEncKey(), opt, true, BasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE) != 0)
        AddStartupError(opt, 14);
    // opt is cleared so that the user list's error text never carries the machine list's.
    opt.clear();
    if (pax::LoadIniItems(AppName(), UserSettings, KelvoMainEncKey(), opt, true, BasePath(),
                          xpRegRoot_HKEY_CURRENT_USER) != 0)
        AddStartupError(opt, 16);
}

std::string BrowserSettings::SaveVersionMark(const std::string& runningVersion) {
    // When the version is already current, nothing is written. When a write fails, its text is
    // returned and the in-memory item keeps its old value.
    if (Sys("Version") == runningVersion) return "OK";
    std::string opt;
    // The key is the base path, the application name and "IniItems", joined by backslashes.
    const std::string key = std::string(BasePath()) + "\\" + AppName() + "\\IniItems";
    paxToolsApp tools;
    if (tools.SaveRegKey(xpRegRoot_HKEY_LOCAL_MACHINE, key, opt) != 0) return opt;
    if (tools.SaveRegString(xpRegRoot_HKEY_LOCAL_MACHINE, key, "Version", runningVersion, opt) != 0) return opt;
    // The item takes the running version and its save-to-store flag is cleared, because the store
    // has just been written directly.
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
    // A missing item reads as 0.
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
    // Only items already in the user list are changed; an unknown name is dropped without notice.
    if (auto i = UserSettings.TryItem(name)) i->SetValue(std::move(v));
}

void BrowserSettings::AddStartupError(const std::string& Text, int32_t Code) {
    // Example: AddStartupError("no access", 14) appends "14=no access\r\n".
    StartupErrors += std::to_string(Code) + "=" + Text + "\r\n";
}
