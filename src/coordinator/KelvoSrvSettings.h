// The coordinator's two settings lists: the machine-wide list (folders,
// files, debug switch, first start) and the per-user list (connection file
// name, saved passwords, the window state and command font the windows
// share, message colours). They are the same keys the browser and its
// libraries read ("SOFTWARE\Tarvik" / "Tarvik Kelvo Browser"), so a value
// saved here is what the windows read; the items and their defaults are the
// settings schema's (KelvoMainSettings.h).
#pragma once

#include <cstdint>
#include <string>

#include "paxIni.h"

class KelvoSrvSettings {
public:
    // Builds both lists with their defaults (nothing is read yet).
    KelvoSrvSettings();

    // Loads the machine-wide list, then the per-user list, writing the
    // defaults of items that are missing. A failed load is noted (14 / 16)
    // and the list saved (a failed save noted as 15 / 17): only items that
    // the store does not hold yet are written then, never an item whose
    // stored value could not be read. KelvoFile is set to its default after
    // the load. Returns the notes ("14=text" CR LF ...), empty when all went
    // well.
    std::string Load();

    // Writes the per-user items that changed. 0, or -1 with the error text.
    int32_t SaveUser(std::string& OptString);

    paxIniItems& Sys() noexcept { return sys_; }
    paxIniItems& User() noexcept { return user_; }

    std::string SysText(const char* name) const;
    bool SysBool(const char* name) const;
    std::string UserText(const char* name) const;
    bool UserBool(const char* name) const;
    int32_t UserLong(const char* name) const;
    void SetUser(const char* name, paxIniValue value);

    // The user's connection file name (KelvoConnFileName).
    static std::string DefaultKelvoFile();
    // The program's version, major.minor.revision.
    static std::string ProgramVersion();

private:
    paxIniItems sys_, user_;
};
