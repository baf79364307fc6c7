// The key store that holds the settings: keys below two roots (per user and
// machine-wide), each key a folder, each key's typed values in one file.
//
// On disk, below a root folder:
//   <root>/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems/.values
//   <root>/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems/.lock
// Key paths use "\" between names; key and value names compare without
// regard to letter case and keep the case they were created with. A key
// name that would not be a plain folder name is escaped ("%2F" for "/",
// "%25" for "%", "%2E" for a leading "."), so no key path leaves its root
// and no key collides with the store's own files (all beginning with ".").
//
// A values file is UTF-8 text, one value a line:
//   #tarvik-registry 1
//   sz<TAB>LogFilePath<TAB>/home/u/kelvo/Log/Kelvo.log
//   dword<TAB>IsDebug<TAB>0
// with "\\", "\t", "\n", "\r" and "\0" escaped in names and texts, and a
// double word as unsigned decimal. A file that does not parse is reported
// and never overwritten.
//
// Every change of a key runs under an exclusive flock of the key's ".lock"
// file: read the values, change them, write a temporary file and rename it
// over ".values". Two processes changing one key therefore both keep their
// values, and a cut write leaves the old file whole. Readers need no lock.
//
// Roots: the per-user root is $KELVO_USER_REGISTRY, else
// $XDG_CONFIG_HOME/tarvik/registry (folders 0700, files 0600). The
// machine-wide root is $KELVO_MACHINE_REGISTRY, else
// <program folder>/etc/registry for a copy running from its build or
// unpacked folder, else /etc/tarvik/registry (folders 0755, files 0644).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// The predefined roots, numbered as the settings callers pass them.
enum xpRegRoot : int32_t {
    xpRegRoot_HKEY_CLASSES_ROOT = -2147483647 - 1,
    xpRegRoot_HKEY_CURRENT_USER = -2147483647,
    xpRegRoot_HKEY_LOCAL_MACHINE = -2147483646,
    xpRegRoot_HKEY_USERS = -2147483645,
    xpRegRoot_HKEY_PERFORMANCE_DATA = -2147483644,
};

namespace pax {

// Error texts of the key store.
inline constexpr const char* kRegOK = "OK";
inline constexpr const char* kRegOpenKeyFail = "RegOpenKey Fail";
inline constexpr const char* kRegQueryValueExFail = "RegQueryValueEx Fail";
inline constexpr const char* kRegCreateKeyFail = "RegCreateKey Fail";
inline constexpr const char* kRegSetValueExFail = "RegSetValueEx Fail";
inline constexpr const char* kRegDeleteKeyFail = "RegDeleteKey Fail";
inline constexpr const char* kRegDeleteValueFail = "RegDeleteValue Fail";
// A text was asked for and another type is stored.
inline constexpr const char* kRegNotString = " Read from registry value error ";
// A double word was asked for and another type is stored.
inline constexpr const char* kRegNotDWord = "从注册表中读取的值类型不匹配";

// Environment variables that move the roots (tests, portable set-ups).
inline constexpr const char* kUserRegistryEnv = "KELVO_USER_REGISTRY";
inline constexpr const char* kMachineRegistryEnv = "KELVO_MACHINE_REGISTRY";

// Value types, numbered as the registry numbers them.
enum paxRegType : int32_t {
    paxRegType_String = 1,
    paxRegType_DWord = 4,
};

struct paxRegValue {
    std::string Name;
    paxRegType Type = paxRegType_String;
    std::string Text;    // paxRegType_String
    uint32_t DWord = 0;  // paxRegType_DWord
};

// The values of one key, in the order they were first written; names
// compared without regard to letter case.
class paxRegValues {
public:
    const paxRegValue* Find(std::string_view name) const;
    // A value written under a name that differs only in case replaces the
    // old value and keeps the old name.
    void SetString(std::string_view name, std::string_view text);
    void SetDWord(std::string_view name, uint32_t value);
    bool Remove(std::string_view name);
    const std::vector<paxRegValue>& Values() const noexcept { return values_; }
    bool Empty() const noexcept { return values_.empty(); }

    // The values file text, and back (false with a reason when it does not parse).
    std::string ToFileText() const;
    bool FromFileText(std::string_view text, std::string& why);

private:
    paxRegValue& Slot(std::string_view name);
    std::vector<paxRegValue> values_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Root folders (see above); the empty text for a root this store does not keep.
std::string UserRegistryRoot();
std::string MachineRegistryRoot();
std::string RegRootFolder(int32_t hKey);
// Modes of folders and files below a root.
mode_t RegFolderMode(int32_t hKey);
mode_t RegFileMode(int32_t hKey);

// The folder of a key, or the empty text when it does not exist. Names are
// matched without regard to letter case.
std::string FindRegKeyFolder(int32_t hKey, std::string_view path);

// Each returns 0, or -1 with one of the error texts above in err.
// Reads every value of a key ("RegOpenKey Fail" when the key is missing or
// its values file does not parse).
int32_t ReadRegKey(int32_t hKey, std::string_view path, paxRegValues& out, std::string& err);
// Creates the key (and every missing key above it) when missing, then runs
// change on its values under the key's lock and writes them back when change
// returns true. "RegCreateKey Fail" or "RegSetValueEx Fail".
int32_t UpdateRegKey(int32_t hKey, std::string_view path, const std::function<bool(paxRegValues&)>& change,
                     std::string& err);
int32_t CreateRegKey(int32_t hKey, std::string_view path, std::string& err);
// Deletes a key that has no sub-keys ("RegDeleteKey Fail" otherwise).
int32_t DeleteRegKey(int32_t hKey, std::string_view path, std::string& err);
int32_t DeleteRegValue(int32_t hKey, std::string_view path, std::string_view name, std::string& err);

// The single-value functions of the tools object. OptString is "OK" or the
// error text; a text read ends at its first NUL character.
int32_t GetRegString(int32_t hKey, std::string_view Path, std::string_view ValueName, std::string& Value,
                     std::string& OptString);
int32_t GetRegDWord(int32_t hKey, std::string_view Path, std::string_view ValueName, int32_t& Value,
                    std::string& OptString);
int32_t SaveRegString(int32_t hKey, std::string_view Path, std::string_view ValueName, std::string_view sData,
                      std::string& OptString);
int32_t SaveRegDWord(int32_t hKey, std::string_view Path, std::string_view ValueName, int32_t lData,
                     std::string& OptString);
int32_t SaveRegKey(int32_t hKey, std::string_view Path, std::string& OptString);
int32_t DelRegKey(int32_t hKey, std::string_view Key, std::string& OptString);
int32_t DelRegValue(int32_t hKey, std::string_view Path, std::string_view ValueName, std::string& OptString);

// The per-root random key that scrambles the enciphered settings: 128
// printable characters in "<root>/.scramble-key" (0600), made once by the
// first write that needs it. GetScrambleKey gives 0 and the key, or -1 with
// a reason (a missing file is not created); EnsureScrambleKey creates it
// when missing.
int32_t GetScrambleKey(int32_t hKey, std::string& key, std::string& err);
int32_t EnsureScrambleKey(int32_t hKey, std::string& key, std::string& err);
std::string ScrambleKeyPath(int32_t hKey);

}  // namespace pax
