// Settings of the object model library KelvoMain3: the machine-wide list
// (folders, files, debug switch) and the per-user list (connection file
// name, saved passwords, length of the recent script lists). Both live in
// the key store under "SOFTWARE\Tarvik" / "Tarvik Kelvo Browser", the
// same keys the programs and the gateway library read.
#pragma once

#include <cstdint>
#include <string>

struct KelvoMainLibSettings {
    // ---- machine-wide list ----
    std::string Version;
    std::string LogFilePath;
    std::string DataPath;
    std::string TempPath;
    std::string DebugFilePath;
    bool IsDebug = false;
    std::string KelvoConnFile = "KelvoConn.ini";  // driver templates
    std::string MLDictFilePath;
    int32_t GetWebStrLvl = 2;

    // ---- per-user list ----
    std::string KelvoFile;  // the connection file, inside DataPath
    // Saved database and proxy passwords: one "<hex name>password</hex name>"
    // element per connection (scrambled in the store).
    std::string Pwd = std::string(16, ' ');
    std::string Pwd1 = std::string(16, ' ');
    int32_t MaxListSQLFile = 5;
};

// The process-wide settings of the library; defaults until the first load.
KelvoMainLibSettings& KelvoMainSettings();

// The defaults: the shared folders and switches as the gateway library
// holds them (it computes them from the same program folder), the rest as
// built in.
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

// Folder of the shipped data (connection-file template, driver templates):
// "Data" beside the library in a build or unpacked copy, share/kelvo/Data
// when installed.
std::string KelvoShippedDataFolder();

// The four exchange files of the coordinator: TempPath + "/" + log-on name
// + "_" + the fixed names.
struct KelvoExchangePaths {
    std::string WorkFile, ReqWorkFile, WorkFile1, ReqWorkFile1;
};
KelvoExchangePaths KelvoSrvExchangePaths();
