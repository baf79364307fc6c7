// Settings of the gateway client library Kelvo32_. Every class of the
// library reads them; they hold their built-in defaults until the settings
// store loads them at library start (LoadKelvoSettings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paxIni.h"

struct KelvoLibSettings {
    std::string Version;         // not interpreted
    std::string LogFilePath;     // error log of every class of the library
    std::string DataPath;        // data folder
    std::string TempPath;        // temporary files
    std::string DebugFilePath;   // request log and tagged-text error records
    bool IsDebug = false;        // log every request, send "Debug=1"
    std::string MLDictFilePath;  // folder of the dictionary files
    int32_t GetWebStrLvl = 2;    // form-value encoding level (0, 1, 2)

    // The built-in defaults for a library file that lives in programFolder.
    static KelvoLibSettings Defaults(const std::string& programFolder);
};

// The library's settings schema: every setting with the name it is stored
// under (machine-wide, "Tarvik Kelvo Browser" below "SOFTWARE\Tarvik"), its
// kind, the text stored beside it and the member that holds it. The loader
// and the defaults read it, and so do the settings lists of the object
// model and the programs, which store the same items.
struct KelvoLibSettingDef {
    const char* Name;
    xpIniItemDataType DataType;
    const char* Description;
    paxIniMember<KelvoLibSettings> Member;
};
const std::vector<KelvoLibSettingDef>& KelvoLibSettingDefs();

// The application name and base path every settings list of the browser
// system is stored under.
const char* KelvoSettingsAppName();
const char* KelvoSettingsBasePath();

// The process-wide settings of the library. Built with their defaults and
// passed through LoadKelvoSettings on first use.
KelvoLibSettings& KelvoSettings();

// Replaces the defaults by the machine-wide stored settings (application
// "Tarvik Kelvo Browser" below "SOFTWARE\Tarvik"); writes nothing back. A
// failed load (a missing key included) leaves the defaults.
void LoadKelvoSettings(KelvoLibSettings& settings);

// Folder of the library file (the "program folder" of the defaults).
std::string KelvoLibraryFolder();

// The error log path (LogFilePath) with its folder made on first use.
std::string KelvoLogFile();

// Makes sure the folder of a log or debug file exists (0700 for folders
// we create). Returns false when it cannot be made.
bool KelvoEnsureFileFolder(const std::string& filePath);
