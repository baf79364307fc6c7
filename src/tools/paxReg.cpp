/*
 * Keeps the settings key store on disk: each key path becomes a chain of folders below a root
 * folder, and each key's typed values live in one text file that paxRegValues reads and writes.
 * ResolveKey walks the folders, matching names without regard to case, and can create the missing
 * ones. ReadRegKey reads values without a lock. UpdateRegKey takes the key's flock, reads the
 * values, lets the caller change them and writes them back atomically; the Get, Save and Del
 * functions are thin layers over these two. A per-root scramble key file is read by GetScrambleKey
 * and made once by EnsureScrambleKey.
 */
#include "paxReg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paxAppPath.h"
#include "paxEscape.h"
#include "paxFile.h"
#include "paxText.h"

namespace pax {
namespace {

// Every store file name begins with "."; KeyFolderName escapes a leading "." in key names, so no
// key folder can take one of these names.
constexpr const char* kValuesFile = ".values";
constexpr const char* kLockFile = ".lock";
constexpr const char* kKeyFile = ".scramble-key";
constexpr const char* kHeader = "#tarvik-registry 1";
// Only the length EnsureScrambleKey writes; GetScrambleKey accepts any key of 16 or more
// characters.
constexpr std::size_t kScrambleKeyLen = 128;

// Only the per-user root gets the private modes in RegFolderMode and RegFileMode; every other root
// number gets the machine-wide modes there.
bool IsUserRoot(int32_t hKey) { return hKey == xpRegRoot_HKEY_CURRENT_USER; }

// A key name as a folder name: "/" and "%" are escaped, and so is a leading
// "." (which also turns "." and ".." into ordinary names).
std::string KeyFolderName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Example: "a/b%c" gives "a%2Fb%25c" and ".x" gives "%2Ex", while "a.b" is unchanged
        // because only a first "." is escaped. A NUL byte becomes "%00", so the name still works
        // as a C path.
        if (c == '/') out += "%2F";
        else if (c == '%') out += "%25";
        else if (c == '\0') out += "%00";
        else if (c == '.' && i == 0) out += "%2E";
        else out.push_back(c);
    }
    return out;
}

// Splits on backslashes and drops empty pieces, so leading, trailing or doubled separators are
// ignored: "\A\\B\" gives {"A","B"}. An empty or all-backslash path gives no parts, which stands
// for the root itself. Each piece is escaped with KeyFolderName.
std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.push_back(KeyFolderName(path.substr(i, j - i)));
        i = j + 1;
    }
    return parts;
}

// lstat rather than stat, so a symbolic link that points to a folder is not taken as a key folder,
// and a key path cannot leave its root through a link.
bool IsRealDir(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of folder named like name without regard to letter case; the
// exact name first.
std::string FindChildFolder(const std::string& folder, const std::string& name) {
    if (IsRealDir(folder + "/" + name)) return name;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return {};
    std::string want = FoldCase(name), found;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        // Skipping dot entries also skips ".", "..", and the store's own files; escaped key names
        // never begin with ".".
        if (n.empty() || n[0] == '.') continue;
        // The first entry in readdir order whose folded name matches wins. The result is empty
        // when nothing matches or the folder cannot be opened.
        if (FoldCase(n) == want && IsRealDir(folder + "/" + std::string(n))) {
            found = std::string(n);
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Resolves a key path below a root. With create, missing keys are made.
// The empty text when a key is missing (or cannot be made).
std::string ResolveKey(int32_t hKey, std::string_view path, bool create) {
    // An unknown root number gives an empty root, and so the empty text.
    std::string root = RegRootFolder(hKey);
    if (root.empty()) return {};
    if (!IsRealDir(root)) {
        if (!create) return {};
        // Creation counts as done only when ZoMkDir returns "OK" and the result is a real folder,
        // not a link or a file.
        if (ZoMkDir(root, RegFolderMode(hKey)) != "OK" || !IsRealDir(root)) return {};
    }
    std::string cur = root;
    for (const std::string& part : SplitKeyPath(path)) {
        std::string child = FindChildFolder(cur, part);
        if (child.empty()) {
            if (!create) return {};
            // A new key keeps the case it was asked for. EEXIST is accepted because another
            // process may have made the folder between the search and mkdir; the IsRealDir check
            // then rejects anything there that is not a folder.
            child = part;
            std::string p = cur + "/" + child;
            if (::mkdir(p.c_str(), RegFolderMode(hKey)) != 0 && errno != EEXIST) return {};
            if (!IsRealDir(p)) return {};
        }
        cur += "/" + child;
    }
    return cur;
}

// Reads a whole file without following a link. 0, ENOENT or another errno.
int ReadWhole(const std::string& path, std::string& out) {
    // O_NOFOLLOW makes open fail on a final symbolic link instead of reading its target. The
    // return value is the errno of open or the result of ReadAllFd.
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    if (int e = ReadAllFd(fd, out); e != 0) {
        ::close(fd);
        return e;
    }
    ::close(fd);
    return 0;
}

// Reads the values of the key in folder. A missing values file is a key
// without values.
bool ReadValuesIn(const std::string& folder, paxRegValues& out) {
    std::string text, why;
    int r = ReadWhole(folder + "/" + kValuesFile, text);
    // out is reset before any return, so it is empty after a read error; FromFileText also empties
    // it on a parse error. The parse reason in why is dropped.
    out = paxRegValues();
    if (r == ENOENT) return true;
    if (r != 0) return false;
    return out.FromFileText(text, why);
}

// Holds an exclusive flock on a lock file for the object's lifetime. The constructor blocks until
// the lock is free and retries when a signal interrupts flock; any other failure leaves Held
// false. Copying is deleted, so only one object closes the descriptor.
class FileLock {
public:
    FileLock(const std::string& path, mode_t mode) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Needs at least 16 characters, each in 33 to 126 (printable ASCII without space); bytes above 127
// are negative as char and fail too. There is no upper bound on the length.
bool ValidScrambleKey(std::string_view k) {
    if (k.size() < 16) return false;
    for (char c : k)
        if (c < 33 || c > 126) return false;
    return true;
}

// Random printable characters (33-126) from the system's random source.
bool RandomPrintable(std::size_t n, std::string& out) {
    out.clear();
    while (out.size() < n) {
        unsigned char buf[256];
        ssize_t got = ::getrandom(buf, sizeof buf, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Bytes from 188 up are dropped, and more are drawn until n characters are kept; getrandom
        // with flags 0 waits until the system source is ready. Example: byte 100 gives 33 + 100 %
        // 94 = 39.
        for (ssize_t i = 0; i < got && out.size() < n; ++i)
            if (buf[i] < 188) out.push_back(static_cast<char>(33 + buf[i] % 94));  // 188 = 2 * 94: no bias
    }
    return true;
}

}  // namespace

// ---- paxRegValues ----

const paxRegValue* paxRegValues::Find(std::string_view name) const {
    // The pointer points into values_ and stays valid only until values_ next changes, since Slot
    // can reallocate and Remove shifts elements.
    auto it = index_.find(FoldCase(name));
    return it == index_.end() ? nullptr : &values_[it->second];
}

// index_ maps each folded name to its position in values_, and values_ keeps first-written order.
// A name that folds to an existing one returns that entry with its stored Name; otherwise a new
// string entry is appended in the caller's case.
paxRegValue& paxRegValues::Slot(std::string_view name) {
    std::string k = FoldCase(name);
    auto it = index_.find(k);
    if (it != index_.end()) return values_[it->second];
    values_.push_back(paxRegValue{std::string(name), paxRegType_String, {}, 0});
    index_.emplace(std::move(k), values_.size() - 1);
    return values_.back();
}

void paxRegValues::SetString(std::string_view name, std::string_view text) {
    paxRegValue& v = Slot(name);
    // Each setter clears the field of the other type, so a value whose type changes keeps no data
    // of the old type.
    v.Type = paxRegType_String;
    v.Text.assign(text);
    v.DWord = 0;
}

void paxRegValues::SetDWord(std::string_view name, uint32_t value) {
    paxRegValue& v = Slot(name);
    v.Type = paxRegType_DWord;
    v.Text.clear();
    v.DWord = value;
}

bool paxRegValues::Remove(std::string_view name) {
    auto it = index_.find(FoldCase(name));
    if (it == index_.end()) return false;
    // Erasing shifts every later position down by one, so the whole index is rebuilt rather than
    // patched; the cost is linear in the key's value count.
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (std::size_t i = 0; i < values_.size(); ++i) index_.emplace(FoldCase(values_[i].Name), i);
    return true;
}

// Writes the header, then one tab-separated line per value in values_ order: type tag, escaped
// name, then the decimal double word or the escaped text. Any type other than DWord is written as
// "sz".
std::string paxRegValues::ToFileText() const {
    std::string out = std::string(kHeader) + "\n";
    for (const paxRegValue& v : values_) {
        if (v.Type == paxRegType_DWord) {
            out += "dword\t" + EscapeLineField(v.Name) + "\t" + std::to_string(v.DWord) + "\n";
        } else {
            out += "sz\t" + EscapeLineField(v.Name) + "\t" + EscapeLineField(v.Text) + "\n";
        }
    }
    return out;
}

// Reads the format ToFileText writes, one line at a time. A trailing CR is stripped, and blank and
// "#" lines (the header among them) are skipped. The first bad line clears every value and puts
// its line number in why, so a caller never gets part of a file.
bool paxRegValues::FromFileText(std::string_view text, std::string& why) {
    values_.clear();
    index_.clear();
    std::size_t p = 0;
    int lineNo = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string_view::npos) e = text.size();
        std::string_view line = text.substr(p, e - p);
        p = e + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        auto bad = [&](const char* what) {
            why = "line " + std::to_string(lineNo) + ": " + what;
            values_.clear();
            index_.clear();
            return false;
        };
        std::size_t t1 = line.find('\t');
        // The second tab is searched only after a first one; a line with fewer than two tabs is
        // rejected. The type is the text before the first tab, the name the text between the tabs,
        // and the value everything after the second.
        std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) return bad("not type, name and value");
        std::string_view type = line.substr(0, t1);
        std::string name, data;
        if (!UnescapeLineField(line.substr(t1 + 1, t2 - t1 - 1), name)) return bad("bad escape in name");
        std::string_view raw = line.substr(t2 + 1);
        if (Find(name)) return bad("value named twice");
        if (type == "sz") {
            if (!UnescapeLineField(raw, data)) return bad("bad escape in text");
            SetString(name, data);
        } else if (type == "dword") {
            // Allowing at most ten digits keeps the sum inside uint64_t before the range check:
            // "4294967296" passes the length test but fails v > 0xFFFFFFFF. No sign or blank is
            // allowed.
            if (raw.empty() || raw.size() > 10) return bad("bad double word");
            uint64_t v = 0;
            for (char c : raw) {
                if (c < '0' || c > '9') return bad("bad double word");
                v = v * 10 + static_cast<uint64_t>(c - '0');
            }
            if (v > 0xFFFFFFFFull) return bad("bad double word");
            SetDWord(name, static_cast<uint32_t>(v));
        } else {
            return bad("unknown value type");
        }
    }
    return true;
}

// ---- roots ----

std::string UserRegistryRoot() {
    const char* v = std::getenv(kUserRegistryEnv);
    // An environment variable that is set but empty counts as unset.
    if (v && *v) return v;
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/tarvik/registry";
}

std::string MachineRegistryRoot() {
    const char* v = std::getenv(kMachineRegistryEnv);
    if (v && *v) return v;
    std::string prog = ProgramFolder();
    // IsInstalledFolder decides between a copy running from its own folder and an installed one;
    // an empty program folder falls through to the system path.
    if (!prog.empty() && !IsInstalledFolder(prog)) return prog + "/etc/registry";
    return "/etc/tarvik/registry";
}

std::string RegRootFolder(int32_t hKey) {
    switch (hKey) {
    case xpRegRoot_HKEY_CURRENT_USER: return UserRegistryRoot();
    case xpRegRoot_HKEY_LOCAL_MACHINE: return MachineRegistryRoot();
    default: return {};
    }
}

mode_t RegFolderMode(int32_t hKey) { return IsUserRoot(hKey) ? 0700 : 0755; }
mode_t RegFileMode(int32_t hKey) { return IsUserRoot(hKey) ? 0600 : 0644; }

// ---- keys ----

std::string FindRegKeyFolder(int32_t hKey, std::string_view path) { return ResolveKey(hKey, path, false); }

int32_t ReadRegKey(int32_t hKey, std::string_view path, paxRegValues& out, std::string& err) {
    // out is reset first. A missing key and an unreadable or unparsable values file both give
    // kRegOpenKeyFail.
    out = paxRegValues();
    std::string folder = ResolveKey(hKey, path, false);
    if (folder.empty() || !ReadValuesIn(folder, out)) {
        err = kRegOpenKeyFail;
        return -1;
    }
    err = kRegOK;
    return 0;
}

int32_t UpdateRegKey(int32_t hKey, std::string_view path, const std::function<bool(paxRegValues&)>& change,
                     std::string& err) {
    // Key folders are created before the lock is taken, so an update that fails later can still
    // leave the new, empty key folders behind.
    std::string folder = ResolveKey(hKey, path, true);
    if (folder.empty()) {
        err = kRegCreateKeyFail;
        return -1;
    }
    // The lock file lives inside the key folder, so writers of the same key wait for each other
    // here and the read below sees the last complete write.
    FileLock lock(folder + "/" + kLockFile, RegFileMode(hKey));
    if (!lock.Held()) {
        err = kRegSetValueExFail;
        return -1;
    }
    paxRegValues values;
    // A values file that does not parse is left as it is.
    if (!ReadValuesIn(folder, values)) {
        err = kRegSetValueExFail;
        return -1;
    }
    // Nothing is written when change returns false, so the values file stays untouched.
    if (change(values)) {
        std::string why;
        // The reason text from WriteFileAtomic is dropped; the caller only gets
        // kRegSetValueExFail.
        if (WriteFileAtomic(folder + "/" + kValuesFile, values.ToFileText(), why, RegFileMode(hKey)) != 0) {
            err = kRegSetValueExFail;
            return -1;
        }
    }
    err = kRegOK;
    return 0;
}

int32_t CreateRegKey(int32_t hKey, std::string_view path, std::string& err) {
    if (ResolveKey(hKey, path, true).empty()) {
        err = kRegCreateKeyFail;
        return -1;
    }
    err = kRegOK;
    return 0;
}

int32_t DeleteRegKey(int32_t hKey, std::string_view path, std::string& err) {
    // err is set to the failure text up front, so every early return reports it; it becomes kRegOK
    // only after rmdir succeeds.
    err = kRegDeleteKeyFail;
    if (SplitKeyPath(path).empty()) return -1;  // never a root
    std::string folder = ResolveKey(hKey, path, false);
    if (folder.empty()) return -1;
    // Only a key without sub-keys goes, as the registry deletes keys.
    DIR* d = ::opendir(folder.c_str());
    if (!d) return -1;
    bool hasSubKey = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        // The values file, the lock file and temporary names built from the values file name do
        // not count as sub-keys; any other entry does, whether folder or file.
        if (n == kValuesFile || n == kLockFile || n.rfind(std::string(".") + kValuesFile + ".tmp", 0) == 0) continue;
        hasSubKey = true;
        break;
    }
    ::closedir(d);
    if (hasSubKey) return -1;
    {
        // The values file is removed under the lock, so no writer is in the middle of an update.
        // The lock file is unlinked while still held, and its descriptor closes at the end of this
        // block, before rmdir.
        FileLock lock(folder + "/" + kLockFile, RegFileMode(hKey));
        if (!lock.Held()) return -1;
        if (::unlink((folder + "/" + kValuesFile).c_str()) != 0 && errno != ENOENT) return -1;
        ::unlink((folder + "/" + kLockFile).c_str());
    }
    // rmdir fails if the folder is not empty at this point.
    if (::rmdir(folder.c_str()) != 0) return -1;
    err = kRegOK;
    return 0;
}

int32_t DeleteRegValue(int32_t hKey, std::string_view path, std::string_view name, std::string& err) {
    // The existence check comes first because UpdateRegKey would create a missing key. A missing
    // key and a missing value both give kRegDeleteValueFail, and the file is rewritten only when
    // Remove found the name.
    if (FindRegKeyFolder(hKey, path).empty()) {
        err = kRegDeleteValueFail;
        return -1;
    }
    bool found = false;
    std::string e;
    int32_t r = UpdateRegKey(hKey, path, [&](paxRegValues& v) { return found = v.Remove(name); }, e);
    if (r != 0 || !found) {
        err = kRegDeleteValueFail;
        return -1;
    }
    err = kRegOK;
    return 0;
}

// ---- single values ----

namespace {

// The value ValueName of the key at Path when it has the type; otherwise
// nothing, with the text of a missing key or value or of the other type.
std::optional<paxRegValue> ReadTypedValue(int32_t hKey, std::string_view Path, std::string_view ValueName,
                                          paxRegType type, const char* otherType, std::string& OptString) {
    paxRegValues vals;
    if (ReadRegKey(hKey, Path, vals, OptString) != 0) return std::nullopt;
    const paxRegValue* v = vals.Find(ValueName);
    if (!v) {
        OptString = kRegQueryValueExFail;
        return std::nullopt;
    }
    // Example: GetRegDWord on a value stored as "sz" gives -1 with kRegNotDWord in OptString.
    if (v->Type != type) {
        OptString = otherType;
        return std::nullopt;
    }
    OptString = kRegOK;
    return *v;
}

}  // namespace

int32_t GetRegString(int32_t hKey, std::string_view Path, std::string_view ValueName, std::string& Value,
                     std::string& OptString) {
    Value.clear();
    const auto v = ReadTypedValue(hKey, Path, ValueName, paxRegType_String, kRegNotString, OptString);
    if (!v) return -1;
    // A stored "ab\0cd" reads as "ab"; without a NUL, find gives npos and substr keeps the whole
    // text.
    Value = v->Text.substr(0, v->Text.find('\0'));
    return 0;
}

int32_t GetRegDWord(int32_t hKey, std::string_view Path, std::string_view ValueName, int32_t& Value,
                    std::string& OptString) {
    Value = 0;
    const auto v = ReadTypedValue(hKey, Path, ValueName, paxRegType_DWord, kRegNotDWord, OptString);
    if (!v) return -1;
    // The unsigned value is reinterpreted as signed: 4294967295 reads as -1, matching the cast in
    // SaveRegDWord the other way round.
    Value = static_cast<int32_t>(v->DWord);
    return 0;
}

int32_t SaveRegString(int32_t hKey, std::string_view Path, std::string_view ValueName, std::string_view sData,
                      std::string& OptString) {
    // The change always returns true, so the values file is rewritten even when the value is
    // unchanged.
    return UpdateRegKey(
        hKey, Path,
        [&](paxRegValues& v) {
            v.SetString(ValueName, sData);
            return true;
        },
        OptString);
}

int32_t SaveRegDWord(int32_t hKey, std::string_view Path, std::string_view ValueName, int32_t lData,
                     std::string& OptString) {
    return UpdateRegKey(
        hKey, Path,
        [&](paxRegValues& v) {
            v.SetDWord(ValueName, static_cast<uint32_t>(lData));
            return true;
        },
        OptString);
}

int32_t SaveRegKey(int32_t hKey, std::string_view Path, std::string& OptString) {
    return CreateRegKey(hKey, Path, OptString);
}

int32_t DelRegKey(int32_t hKey, std::string_view Key, std::string& OptString) {
    return DeleteRegKey(hKey, Key, OptString);
}

int32_t DelRegValue(int32_t hKey, std::string_view Path, std::string_view ValueName, std::string& OptString) {
    return DeleteRegValue(hKey, Path, ValueName, OptString);
}

// ---- scramble key ----

std::string ScrambleKeyPath(int32_t hKey) {
    // The key file sits directly in the root folder, beside the top-level key folders; an unknown
    // root gives the empty text.
    std::string root = RegRootFolder(hKey);
    return root.empty() ? std::string() : root + "/" + kKeyFile;
}

int32_t GetScrambleKey(int32_t hKey, std::string& key, std::string& err) {
    key.clear();
    std::string path = ScrambleKeyPath(hKey);
    if (path.empty()) {
        err = kRegOpenKeyFail;
        return -1;
    }
    std::string text;
    int r = ReadWhole(path, text);
    if (r != 0) {
        // A missing file reports the strerror text of ENOENT. Unlike the key functions, err here
        // carries the path and the reason.
        err = "Scramble key " + path + ": " + std::strerror(r);
        return -1;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!ValidScrambleKey(text)) {
        err = "Scramble key " + path + ": not a key";
        return -1;
    }
    key = std::move(text);
    err = kRegOK;
    return 0;
}

int32_t EnsureScrambleKey(int32_t hKey, std::string& key, std::string& err) {
    if (GetScrambleKey(hKey, key, err) == 0) return 0;
    std::string path = ScrambleKeyPath(hKey);
    if (path.empty()) return -1;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return -1;  // there but unreadable or damaged: never replaced
    std::string root = RegRootFolder(hKey);
    // The root may not exist yet the first time a key is needed.
    if (ZoMkDir(root, RegFolderMode(hKey)) != "OK") {
        err = kRegCreateKeyFail;
        return -1;
    }
    std::string fresh;
    if (!RandomPrintable(kScrambleKeyLen, fresh)) {
        err = "Scramble key " + path + ": no random source";
        return -1;
    }
    // Written whole under a temporary name, then linked into place: of two
    // processes starting at once, the first link wins and the other reads it.
    std::string tmp = path + ".tmpXXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        err = "Scramble key " + path + ": " + std::strerror(errno);
        return -1;
    }
    std::string body = fresh + "\n";
    // The file is made 0600 whatever the root, and it is fully written and synced before it gets
    // the real name, so that name only ever refers to a complete key.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // link fails with EEXIST instead of replacing a key another process has already linked. The
    // temporary name is removed in every case.
    int linkErr = ok ? (::link(tmp.c_str(), path.c_str()) == 0 ? 0 : errno) : EIO;
    ::unlink(tmp.c_str());
    if (linkErr != 0 && linkErr != EEXIST) {
        err = "Scramble key " + path + ": " + std::strerror(linkErr);
        return -1;
    }
    // Reads back whichever key now sits at the path, its own or the one linked first, so both
    // racing processes return the same key.
    return GetScrambleKey(hKey, key, err);
}

}  // namespace pax
