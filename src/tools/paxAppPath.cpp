/*
 * Finds the folder of the running program or of a library, and from it the shipped folders and the
 * writable folders. ProgramFolder reads /proc/self/exe, and ModuleFolder asks dladdr, falling back
 * to ProgramFolder. InstalledShareFolder looks for "share/kelvo" under the folder's parent, and
 * ShippedFolder, IsInstalledFolder and IsPortableFolder build on it. RunTimeFolder chooses between
 * the portable folder and the XDG folders that HomeFolder and XdgFolder give. Nothing here creates
 * a folder: the checks only stat or access paths.
 */
#include "paxAppPath.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pax {
namespace {

// No slash gives the empty text, a single leading slash gives "/", and "/a/b" gives "/a".
std::string ParentOf(std::string_view path) {
    std::size_t p = path.find_last_of('/');
    if (p == std::string_view::npos) return {};
    if (p == 0) return "/";
    return std::string(path.substr(0, p));
}

// realpath resolves links so the folder is the file's real one; when it fails, the parent of the
// path as given.
std::string RealFolderOf(const char* file) {
    if (!file || !*file) return {};
    char buf[PATH_MAX];
    if (::realpath(file, buf)) return ParentOf(buf);
    return ParentOf(file);
}

bool IsDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProgramFolder() {
    std::vector<char> buf(PATH_MAX + 1);
    // readlink writes no terminator, so only its n bytes are used.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return ParentOf(std::string_view(buf.data(), static_cast<std::size_t>(n)));
}

std::string ModuleFolder(const void* addr) {
    Dl_info info{};
    if (::dladdr(addr, &info) == 0 || !info.dli_fname) return ProgramFolder();
    // The main program reports its name as given on its command line.
    std::string_view name(info.dli_fname);
    if (name.find('/') == std::string_view::npos) return ProgramFolder();
    return RealFolderOf(info.dli_fname);
}

std::string InstalledShareFolder(std::string_view folder) {
    if (folder.empty()) return {};
    auto shareOf = [](const std::string& prefix) {
        // A prefix of "/" yields "/share/kelvo" rather than "//share/kelvo".
        const std::string share = (prefix == "/" ? std::string() : prefix) + "/share/kelvo";
        return IsDir(share) ? share : std::string();
    };
    std::string parent = ParentOf(folder);
    if (parent.empty()) return {};
    std::string share = shareOf(parent);
    // The private libraries of a packaged copy sit one level deeper.
    if (share.empty() && folder.substr(folder.find_last_of('/') + 1) == "kelvo") {
        const std::string prefix = ParentOf(parent);
        if (!prefix.empty()) share = shareOf(prefix);
    }
    return share;
}

std::string ShippedFolder(std::string_view folder, std::string_view name) {
    std::string share = InstalledShareFolder(folder);
    // Not installed: the name goes beside the folder, so "/opt/x" and "Lang" give "/opt/x/Lang".
    if (share.empty()) share = folder;
    return share + "/" + std::string(name);
}

bool IsInstalledFolder(std::string_view folder) { return !InstalledShareFolder(folder).empty(); }

bool IsPortableFolder(std::string_view folder) {
    if (folder.empty() || IsInstalledFolder(folder)) return false;
    const std::string f(folder);
    struct stat st {};
    // The marker must be a regular file; a folder of that name does not count.
    return ::access(f.c_str(), W_OK) == 0 && ::stat((f + "/" + kPortableMarker).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

std::string HomeFolder() {
    const char* h = std::getenv("HOME");
    // HOME counts only when it is absolute; "/tmp" is the last resort.
    if (h && *h == '/') return h;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string XdgFolder(const char* variable, std::string_view fallback) {
    const char* v = std::getenv(variable);
    if (v && *v == '/') return v;
    return HomeFolder() + "/" + std::string(fallback);
}

std::string RunTimeFolder(std::string_view programFolder, std::string_view name) {
    if (IsPortableFolder(programFolder)) return std::string(programFolder) + "/" + std::string(name);
    // With no XDG_STATE_HOME and HOME "/home/u", this gives "/home/u/.local/state/kelvo/Log".
    if (name == "Log") return XdgFolder("XDG_STATE_HOME", ".local/state") + "/kelvo/Log";
    if (name == "Temp") {
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        if (rt && *rt == '/') return std::string(rt) + "/kelvo/Temp";
        return XdgFolder("XDG_CACHE_HOME", ".cache") + "/kelvo/Temp";
    }
    std::string data = XdgFolder("XDG_DATA_HOME", ".local/share") + "/kelvo";
    if (name == "Data") return data;
    // "Data" is the kelvo folder itself; any other name is a subfolder of it.
    return data + "/" + std::string(name);
}

}  // namespace pax
