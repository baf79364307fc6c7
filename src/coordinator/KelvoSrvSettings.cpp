#include "KelvoSrvSettings.h"

#include "KelvoMainSettings.h"
#include "paxAppPath.h"
#include "paxFile.h"
#include "paxReg.h"

#ifndef KELVO_VERSION
#define KELVO_VERSION "3.0.0"
#endif

namespace {

std::string ValuesKey() { return std::string(KelvoMainRegBasePath()) + "\\" + KelvoMainAppName() + "\\IniItems"; }

// After a load that failed, no item may keep its default marked as a
// change unless the store holds no value for it at all: a later save would
// write that default over the stored value that could not be read. When
// the store cannot be read, nothing is known and nothing is marked.
void KeepStoredValues(paxIniItems& list, int32_t root) {
    pax::paxRegValues stored;
    std::string err;
    const bool readable = pax::ReadRegKey(root, ValuesKey(), stored, err) == 0;
    for (const auto& item : list)
        if (!readable || stored.Find(item->Name())) item->SetIsSaveToReg(false);
}

void AddNote(std::string& notes, int number, const std::string& text) {
    notes += std::to_string(number) + "=" + text + "\r\n";
}

}  // namespace

std::string KelvoSrvSettings::DefaultKelvoFile() { return KelvoConnFileName(); }

std::string KelvoSrvSettings::ProgramVersion() { return KELVO_VERSION; }

KelvoSrvSettings::KelvoSrvSettings() {
    // The shared folders and files default to what the libraries of this
    // process use, so every process agrees on them; the items and their
    // defaults are the schema's.
    KelvoSettingsContext ctx = KelvoMainSettingsContext();
    ctx.Lib.Version = ProgramVersion();
    ctx.ProgramFolder = pax::ProgramFolder();
    AddKelvoSettings(sys_, xpRegRoot_HKEY_LOCAL_MACHINE, KelvoSettingsList_Coordinator, ctx);
    AddKelvoSettings(user_, xpRegRoot_HKEY_CURRENT_USER, KelvoSettingsList_Coordinator, ctx);
}

std::string KelvoSrvSettings::Load() {
    std::string notes;
    paxToolsApp tools;
    std::string opt;
    const std::string app = KelvoMainAppName();
    const std::string base = KelvoMainRegBasePath();
    const std::string& key = KelvoMainEncKey();

    if (tools.LoadIniItems(app, sys_, key, opt, true, base, xpRegRoot_HKEY_LOCAL_MACHINE) != 0) {
        AddNote(notes, 14, tools.OptString());
        KeepStoredValues(sys_, xpRegRoot_HKEY_LOCAL_MACHINE);
        if (tools.SaveIniItems(app, sys_, key, opt, base, xpRegRoot_HKEY_LOCAL_MACHINE) != 0)
            AddNote(notes, 15, tools.OptString());
    }

    const int32_t r = tools.LoadIniItems(app, user_, key, opt, true, base, xpRegRoot_HKEY_CURRENT_USER);
    const std::string loadText = tools.OptString();
    if (r != 0) KeepStoredValues(user_, xpRegRoot_HKEY_CURRENT_USER);
    // The connection file is always the one named after the log-on name.
    // A stored value of the wrong kind is left alone (the libraries then use
    // the same default); a different stored name is replaced.
    auto kf = user_.Item(std::string_view("KelvoFile"));
    pax::paxRegValues stored;
    std::string err;
    const bool readable = pax::ReadRegKey(xpRegRoot_HKEY_CURRENT_USER, ValuesKey(), stored, err) == 0;
    const pax::paxRegValue* v = readable ? stored.Find("KelvoFile") : nullptr;
    if (readable && (!v || v->Type == pax::paxRegType_String) && kf->ValueText() != DefaultKelvoFile())
        kf->SetValue(DefaultKelvoFile());
    else if (kf->ValueText() != DefaultKelvoFile())
        kf->SetValue(DefaultKelvoFile()), kf->SetIsSaveToReg(false);

    if (r != 0) AddNote(notes, 16, loadText);
    bool anyChanged = false;
    for (const auto& item : user_) anyChanged = anyChanged || item->IsSaveToReg();
    if ((r != 0 || anyChanged) &&
        tools.SaveIniItems(app, user_, key, opt, base, xpRegRoot_HKEY_CURRENT_USER) != 0)
        AddNote(notes, 17, tools.OptString());
    return notes;
}

int32_t KelvoSrvSettings::SaveUser(std::string& OptString) {
    paxToolsApp tools;
    return tools.SaveIniItems(KelvoMainAppName(), user_, KelvoMainEncKey(), OptString, KelvoMainRegBasePath(),
                              xpRegRoot_HKEY_CURRENT_USER);
}

std::string KelvoSrvSettings::SysText(const char* name) const {
    auto i = sys_.TryItem(name);
    return i ? i->ValueText() : std::string();
}

bool KelvoSrvSettings::SysBool(const char* name) const {
    auto i = sys_.TryItem(name);
    return i && i->ValueBool();
}

std::string KelvoSrvSettings::UserText(const char* name) const {
    auto i = user_.TryItem(name);
    return i ? i->ValueText() : std::string();
}

bool KelvoSrvSettings::UserBool(const char* name) const {
    auto i = user_.TryItem(name);
    return i && i->ValueBool();
}

int32_t KelvoSrvSettings::UserLong(const char* name) const {
    auto i = user_.TryItem(name);
    return i ? i->ValueLong() : 0;
}

void KelvoSrvSettings::SetUser(const char* name, paxIniValue value) {
    if (auto i = user_.TryItem(name)) i->SetValue(std::move(value));
}
