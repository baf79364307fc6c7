#include "KelvoSettings.h"

#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paxFile.h"

namespace {

std::string HomeDir() {
    const char* h = std::getenv("HOME");
    if (h && *h == '/') return h;
    if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string Xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    if (v && *v == '/') return v;
    return HomeDir() + "/" + fallback;
}

bool IsWritableDir(const std::string& dir) { return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0; }

bool IsInstalled(const std::string& folder) {
    struct stat st {};
    return ::stat((pax::GetFilePart(folder, xpFilePart_Path) + "/share/kelvo").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

KelvoLibSettings KelvoLibSettings::Defaults(const std::string& programFolder) {
    KelvoLibSettings s;
    const bool portable = !programFolder.empty() && !IsInstalled(programFolder) && IsWritableDir(programFolder);
    if (portable) {
        s.LogFilePath = programFolder + "/Log/Kelvo.log";
        s.DataPath = programFolder + "/Data";
        s.TempPath = programFolder + "/Temp";
    } else {
        s.LogFilePath = Xdg("XDG_STATE_HOME", ".local/state") + "/kelvo/Log/Kelvo.log";
        s.DataPath = Xdg("XDG_DATA_HOME", ".local/share") + "/kelvo";
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        s.TempPath = (rt && *rt == '/') ? std::string(rt) + "/kelvo/Temp"
                                        : Xdg("XDG_CACHE_HOME", ".cache") + "/kelvo/Temp";
    }
    s.DebugFilePath = s.TempPath + "/KelvoDebug.txt";
    // Dictionaries are shipped: beside the library in a build or unpacked
    // folder, under share/kelvo when installed.
    if (!programFolder.empty() && IsInstalled(programFolder))
        s.MLDictFilePath = pax::GetFilePart(programFolder, xpFilePart_Path) + "/share/kelvo/Lang";
    else
        s.MLDictFilePath = programFolder + "/Lang";
    return s;
}

void LoadKelvoSettings(KelvoLibSettings& settings) {
    // Stored settings are not read yet: the defaults stand.
    (void)settings;
}

std::string KelvoLibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&KelvoLibraryFolder), &info) == 0 || !info.dli_fname) return {};
    char buf[4096];
    if (!realpath(info.dli_fname, buf)) return {};
    return pax::GetFilePart(buf, xpFilePart_Path);
}

KelvoLibSettings& KelvoSettings() {
    static KelvoLibSettings settings = [] {
        KelvoLibSettings s = KelvoLibSettings::Defaults(KelvoLibraryFolder());
        LoadKelvoSettings(s);
        return s;
    }();
    return settings;
}

bool KelvoEnsureFileFolder(const std::string& filePath) {
    if (filePath.empty()) return false;
    std::string folder = pax::GetFilePart(filePath, xpFilePart_Path);
    if (folder.empty()) return true;
    return pax::ZoMkDir(folder, 0700) == "OK";
}

std::string KelvoLogFile() {
    static std::string ensured;
    const std::string& path = KelvoSettings().LogFilePath;
    if (path != ensured && KelvoEnsureFileFolder(path)) ensured = path;
    return path;
}
