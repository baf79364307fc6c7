// The browser program's own settings: the machine-wide list (folders,
// files, the debug switch, the version mark) and the per-user list (window
// state, message pane, editor font, tips), both under "Tarvik Kelvo
// Browser" below "SOFTWARE\Tarvik", loaded with missing items written with
// their defaults. The items, their kinds and defaults are the settings
// schema's (KelvoMainSettings.h). The object model reads the shared items
// itself from the same keys when it starts.
#pragma once

#include <cstdint>
#include <string>

#include "paxIni.h"

class BrowserSettings {
public:
    BrowserSettings();

    paxIniItems MachineSettings;
    paxIniItems UserSettings;
    // One "code=text\r\n" line per failure of the start: 14 the machine
    // list, 16 the user list.
    std::string StartupErrors;

    // Builds both lists with their defaults: folders beside the program in
    // a build or unpacked copy, the XDG folders of the user otherwise.
    void AddDefaultSettings(const std::string& programFolder, const std::string& runningVersion);
    // Loads the machine list, then the user list (missing items written
    // with their defaults); failures go to StartupErrors.
    void Load();
    // When the stored version differs from runningVersion, writes the
    // running one. Returns the store's result text ("OK" when nothing had
    // to be written).
    std::string SaveVersionMark(const std::string& runningVersion);
    // Writes the user list's changed items.
    int32_t SaveUser(std::string& OptString);

    std::string Sys(const char* name) const;
    std::string User(const char* name) const;
    int32_t UserLong(const char* name) const;
    int64_t UserNumber(const char* name) const;
    bool SysBool(const char* name) const;
    bool UserBool(const char* name) const;
    void SetUser(const char* name, paxIniValue v);

    void AddStartupError(const std::string& Text, int32_t Code);

    static const char* AppName();
    static const char* BasePath();
};
