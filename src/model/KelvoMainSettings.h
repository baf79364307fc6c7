// Settings of the browser system above the gateway library: the object
// model library's own lists (folders, files and the debug switch machine-
// wide; connection file name, saved passwords and the length of the recent
// script lists per user) and the schema that every settings list of the
// browser and the coordinator is built from. All of them live in the key
// store under "SOFTWARE\Tarvik" / "Tarvik Kelvo Browser", the same keys the
// gateway library reads.
//
// Also the one place where the names of the system's shared files are
// built (connection file, template, exchange files, coordinator lock).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KelvoSettings.h"
#include "paxIni.h"

// The library's own settings: the gateway library's (machine-wide; handed
// on to it after every load) and the items below.
struct KelvoMainLibSettings : KelvoLibSettings {
    // ---- machine-wide list ----
    std::string KelvoConnFile;  // driver templates, inside DataPath

    // ---- per-user list ----
    std::string KelvoFile;  // the connection file, inside DataPath
    // Saved database and proxy passwords: one "<hex name>password</hex name>"
    // element per connection (scrambled in the store).
    std::string Pwd;
    std::string Pwd1;
    int32_t MaxListSQLFile = 0;
};

// ---- the settings schema ----

// The lists a setting belongs to.
enum KelvoSettingsList : uint32_t {
    KelvoSettingsList_Model = 1,        // this library's own lists (KelvoMainLibSettings)
    KelvoSettingsList_Browser = 2,      // the browser program's MachineSettings and UserSettings
    KelvoSettingsList_Coordinator = 4,  // the coordinator's system and user lists
    KelvoSettingsList_Programs = KelvoSettingsList_Browser | KelvoSettingsList_Coordinator,
    KelvoSettingsList_All = KelvoSettingsList_Model | KelvoSettingsList_Programs,
};

// What the defaults are computed from: the gateway library's settings for
// the folder the defaults are meant for (Version: the version to mark), and
// that folder.
struct KelvoSettingsContext {
    KelvoLibSettings Lib;
    std::string ProgramFolder;
};

// One setting: root (machine-wide or per user), the name it is stored
// under, its kind, the text stored beside it, the lists that hold it, where
// this library keeps it (none for the programs' own items) and its default.
struct KelvoSettingDef {
    int32_t Root;
    std::string Name;
    xpIniItemDataType DataType;
    std::string Description;
    uint32_t Lists;
    paxIniMember<KelvoMainLibSettings> Member;
    std::function<paxIniValue(const KelvoSettingsContext&)> Default;
};

// Every setting of the browser system, the gateway library's first. A new
// setting is added here, and the loader, the saver and the defaults of every
// list that holds it know it.
const std::vector<KelvoSettingDef>& KelvoSettingDefs();

// Appends to list the settings of one root that belong to which, with their
// descriptions and their defaults for ctx, in schema order.
void AddKelvoSettings(paxIniItems& list, int32_t Root, KelvoSettingsList which, const KelvoSettingsContext& ctx);

// The context of this library: the gateway library's settings as loaded
// (so a missing item defaults to what the process already uses) and the
// library's folder.
KelvoSettingsContext KelvoMainSettingsContext();
// The context of a program: the gateway library's defaults for its folder,
// with the running version as the version mark.
KelvoSettingsContext KelvoProgramSettingsContext(const std::string& programFolder, const std::string& version);

// ---- this library's settings ----

// The process-wide settings of the library; defaults until the first load.
KelvoMainLibSettings& KelvoMainSettings();

// The defaults: the shared folders and switches as the gateway library
// holds them (it computes them from the same program folder), the rest as
// the schema gives them.
KelvoMainLibSettings KelvoMainDefaultSettings();

// Loads both lists from the store (machine-wide first, then per user) over
// the defaults, and hands the shared folders and switches on to the gateway
// library so that every class of the process logs and works in the same
// places. Returns "OK" or the first load failure (items that could not be
// read keep their defaults).
std::string LoadKelvoMainSettings();

// Stores the two password texts in the per-user list. Writes only what
// changed. 0 and "OK", or the store's error.
int32_t SaveKelvoMainPasswords(const std::string& Pwd, const std::string& Pwd1, std::string& OptString);

// The application name, base path and scramble key the settings are
// stored under (the programs pass the same).
const char* KelvoMainAppName();
const char* KelvoMainRegBasePath();
const std::string& KelvoMainEncKey();

// ---- the files of the system ----

// The user's connection file, inside DataPath: "Kelvo_" + log-on name + ".dat".
std::string KelvoConnFileName();

// Folder of the shipped data (connection-file template, driver templates):
// "Data" beside the library in a build or unpacked copy, share/kelvo/Data
// when installed.
std::string KelvoShippedDataFolder();

// The connection-file template that becomes a new user's connection file:
// "Kelvo.dat" of DataPath when there is one, else the shipped one.
std::string KelvoTemplateFilePath(const std::string& DataPath);

// The four exchange files of the coordinator: TempPath + "/" + log-on name
// + "_" + the fixed names (the library's TempPath when none is given).
struct KelvoExchangePaths {
    std::string WorkFile, ReqWorkFile, WorkFile1, ReqWorkFile1;
};
KelvoExchangePaths KelvoSrvExchangePaths(const std::string& TempPath);
KelvoExchangePaths KelvoSrvExchangePaths();

// The coordinator's single-instance lock file in a folder (the exchange
// folder): folder + "/" + log-on name + "_KelvoSrv.lock".
std::string KelvoSrvLockFilePath(const std::string& folder);
