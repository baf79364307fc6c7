// Where a program or library finds itself and its writable folders.
//
// A copy runs either from its build or unpacked folder with the marker
// file kPortableMarker beside it (portable: its writable folders sit
// beside it too), or installed as "<prefix>/bin" with its shipped folders
// under "<prefix>/share/kelvo", or from any other folder (its writable
// folders then follow the XDG base directories of the user).
#pragma once

#include <string>
#include <string_view>

namespace pax {

// Folder of the running program file; the empty text when unknown.
std::string ProgramFolder();
// Folder of the program or shared library file that holds addr (a function
// or object of that file); the empty text when unknown.
std::string ModuleFolder(const void* addr);

// "<prefix>/share/kelvo" when folder is the program or library folder of an
// installed copy: "<prefix>/bin", "<prefix>/lib" or the private library
// folder "<prefix>/lib/kelvo", with "<prefix>/share/kelvo" present; else the
// empty text.
std::string InstalledShareFolder(std::string_view folder);
// The shipped folder name ("Script", "Lang", "Data") of a program or
// library in folder: under InstalledShareFolder(folder) when installed,
// else beside it.
std::string ShippedFolder(std::string_view folder, std::string_view name);
// True when folder is the program or library folder of an installed copy
// (InstalledShareFolder is not empty).
bool IsInstalledFolder(std::string_view folder);
// The file that makes a program folder a portable copy's. A folder that
// is merely writable is no sign: a program started from a shared or
// downloaded folder would write its logs and temporary files (which may
// hold what the user typed) there, where others can read them.
constexpr const char* kPortableMarker = "kelvo-portable";
// True when the copy in folder keeps its writable folders beside itself:
// not installed, the folder writable, and kPortableMarker in it.
bool IsPortableFolder(std::string_view folder);

// The writable folder name ("Log", "Temp", "Data", ...) of a program or
// library in programFolder: programFolder + "/" + name for a portable copy;
// otherwise "Log" is $XDG_STATE_HOME/kelvo/Log, "Temp" a private
// $XDG_RUNTIME_DIR/kelvo/Temp (or $XDG_CACHE_HOME/kelvo/Temp), "Data"
// $XDG_DATA_HOME/kelvo and any other name $XDG_DATA_HOME/kelvo/<name>.
// Nothing is created.
std::string RunTimeFolder(std::string_view programFolder, std::string_view name);

// $HOME, or the home folder of the effective user.
std::string HomeFolder();
// An XDG base folder: the variable when it holds an absolute path, else
// HomeFolder() + "/" + fallback (".config", ".local/state", ...).
std::string XdgFolder(const char* variable, std::string_view fallback);

}  // namespace pax
