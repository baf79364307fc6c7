// File, URL and system functions of the tools object, and the small text
// file helper that reads and writes whole files in GB18030 or UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

enum xpFilePart : int32_t {
    xpFilePart_Path = 1,
    xpFilePart_FileTitle = 2,
    xpFilePart_ExtName = 3,
    xpFilePart_DriveNo = 4,
};

enum xpURLPart : int32_t {
    xpURLPart_WebSite = 1,
    xpURLPart_Path = 2,
    xpURLPart_Document = 3,
    xpURLPart_CgiPara = 4,
    xpURLPart_Protocol = 5,
};

enum xpGetRandString : int32_t {
    xpGetRandString_NumberOnly = 1,
    xpGetRandString_NumberAndLetter = 2,
    xpGetRandString_DisplayChar = 3,
    xpGetRandString_AllAsciiChar = 4,
};

// Encoding of a text file on disk.
enum paxCodePage : int32_t {
    paxCodePage_Auto = 0,  // reading only: UTF-8 when the bytes are UTF-8 (or carry its BOM), else GB18030
    paxCodePage_GB18030 = 1,  // the system's code page; reads GBK files as they always read
    paxCodePage_UTF8 = 2,
};

namespace pax {

// Paths: both "\" (server paths of Windows web sites, as gateways report
// them) and "/" separate folders.
std::string GetFilePart(std::string_view FileName, int32_t FilePart);
// Joins a base folder and a path and resolves every "." and ".." segment.
// A ".." above the root gives the empty text. A base with a drive letter or
// a "\" is a Windows path; otherwise the result is a POSIX path.
std::string GetAbsoluteFilePath(std::string_view BaseFilePath, std::string_view CurrentFilePath);
// Creates every missing folder of Path: "OK" or the error text.
std::string ZoMkDir(const std::string& Path, mode_t mode = 0777);

// 0 and the whole file as UTF-8 text, or an error number with its text.
int32_t LoadFile1(const std::string& FilePath, std::string& strData, std::string& OptString,
                  paxCodePage cp = paxCodePage_Auto);
// Writes the file through a temporary file in the same folder and a rename,
// so a crash or a full disk leaves the old file whole. 0, or -1 with
// "BackupFile Fail:", "Save File Fail:" or "Save Mirror File Fail:" + text.
int32_t SaveFile1(const std::string& FilePath, std::string_view sData, const std::string& MirrorFile,
                  const std::string& BackupFile, std::string& OptString, paxCodePage cp = paxCodePage_GB18030);

// The text file helper under LoadFile1/SaveFile1. Each returns 0 or an error
// number (53 file not found, 70 permission denied, 75 other) with errText.
int32_t ReadTextFile(const std::string& path, std::string& out, std::string& errText,
                     paxCodePage cp = paxCodePage_Auto);
// Atomic replace (temporary file, fsync, rename). A new file gets `mode`;
// an existing one keeps its mode.
int32_t WriteTextFile(const std::string& path, std::string_view text, std::string& errText,
                      paxCodePage cp = paxCodePage_GB18030, mode_t mode = 0666);
int32_t AppendTextFile(const std::string& path, std::string_view text, std::string& errText,
                       paxCodePage cp = paxCodePage_GB18030);
// Byte-exact atomic write used by the text helpers.
int32_t WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& errText, mode_t mode = 0666);

// The user's private folder: created 0700 when missing; refused when it is
// a link, not a folder, or owned by someone else; tightened to 0700 when it
// is ours but open to others. Returns "OK" or the reason.
std::string EnsurePrivateFolder(const std::string& path);
// The same checks without creating or changing anything: for a folder
// that another process of this user made.
std::string CheckPrivateFolder(const std::string& path);
// True when path names an entry directly inside folder (after resolving
// "." and ".." segments of both).
bool IsDirectlyInside(const std::string& folder, const std::string& path);
// Opens a file of a private folder without following a link and checks
// that it is a regular file owned by this user. -1 with errText otherwise.
int OpenPrivateFile(const std::string& path, int flags, std::string& errText, mode_t mode = 0600);
// The whole of such a file (false with errText when it cannot be read).
bool ReadPrivateFile(const std::string& path, std::string& out, std::string& errText);

// Everything from fd to its end, appended to out / all of data to fd,
// retrying interrupted calls. 0, or the errno of the failure.
int ReadAllFd(int fd, std::string& out) noexcept;
int WriteAllFd(int fd, std::string_view data) noexcept;

std::string GetURLPart(std::string_view Url, int32_t URLPart);

std::string GetUserName();
std::string GetComputerName();
// Language identifiers (2052 Chinese (PRC), 1033 English (United States) ...)
// from the POSIX locale: LC_ALL, LC_MESSAGES, LANG for the user; the
// system's default locale file for the system; 1033 when nothing is set.
int32_t GetUserLangID();
int32_t GetSysLangID();
// "zh_CN.UTF-8" -> 2052; 0 when unknown. A language without its region
// maps to its main locale ("de" -> 1031).
int32_t LangIDFromLocale(std::string_view posixLocale);
// The language's name in its own language ("中文(简体)", "English (United States)").
std::string GetLangInf(int32_t LangID);
// The language group of LangID as "<id><id>...", empty when in no group.
std::string GetAboutLangIDList(int32_t LangID);
// The help of a language in the dictionary folder: for LangID and then each
// language of its group, the compiled help folder + "/" + title + "_" + id +
// ".chm" when it exists, else the HTML user guide folder + "/Help/" + title
// + "_" + id + ".html". The empty text when there is neither. A LangID of 0
// (no language chosen) is the user's (GetUserLangID).
std::string FindHelpFile(const std::string& folder, const std::string& title, int32_t LangID);

// Random numbers from one generator seeded once per process.
int32_t GetRandNum(int32_t BeginNum, int32_t EndNum);
std::string GetRandString(int32_t StrLen, int32_t MemberType);
uint64_t RandomU64();

}  // namespace pax
