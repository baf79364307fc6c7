/*
 * Installs a list of script files into a web server's folder, either on a local disk or over FTP,
 * and checks that a URL answers like an installed script. Install reads the list and each file,
 * then passes every file to InstallLocal or InstallFtp. Both ask the listener before touching an
 * existing target, back it up, write under a temporary name in the target folder and then rename
 * it into place. Errors go through Fail inside RunOpt, which leaves the status and text on the
 * object; the code after each Fail relies on it not returning. Exceptions thrown by the listener
 * are swallowed.
 */
#include "KelvoInstApp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "KelvoDeployText.h"
#include "KelvoSettings.h"
#include "KelvoText.h"
#include "PAXHttpItem.h"
#include "paxCodePage.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxText.h"

namespace {

using kelvo::deploy::Format;

// The files of the list, up to the first empty line.
std::vector<std::string> FileList(const std::string& list) {
    // Lines are trimmed before the test, so a line of spaces also ends the list:
    // "a.php\nb.php\n\nc.php" gives only a.php and b.php.
    std::vector<std::string> files;
    std::size_t p = 0;
    while (p < list.size()) {
        std::size_t e = list.find('\n', p);
        if (e == std::string::npos) e = list.size();
        std::string line = pax::TrimWhite(std::string_view(list).substr(p, e - p));
        if (line.empty()) break;
        files.push_back(line);
        p = e + 1;
    }
    return files;
}

// "kelvo_mysql.php" -> "kelvo_mysql.kelvo-tmp-1a2b3c4d.php": the temporary
// name keeps the extension, so the web server runs it rather than show it.
std::string TempName(const std::string& name) {
    // A dot at position 0 marks a hidden name, not an extension: ".htaccess" becomes
    // ".htaccess.kelvo-tmp-" followed by eight hex digits.
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    char rnd[17];
    // Sixteen hex digits of a random 64-bit value are formatted and the first eight kept; for a
    // local install, open with O_EXCL refuses a clashing name rather than reusing the file.
    std::snprintf(rnd, sizeof rnd, "%016llx", static_cast<unsigned long long>(pax::RandomU64()));
    return stem + ".kelvo-tmp-" + std::string(rnd, 8) + ext;
}

std::string ErrnoText(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// Empty when the lookup fails, when the gid has no entry, or when the entry does not fit the
// 16384-byte buffer; an empty name matches no web-server group.
std::string GroupName(gid_t gid) {
    std::vector<char> buf(16384);
    struct group g {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) != 0 || !found) return {};
    return found->gr_name;
}

// The groups that web servers and servlet containers run as on the usual systems.
bool IsWebServerGroup(const std::string& name) {
    for (const char* g : {"www-data", "apache", "nginx", "http", "httpd", "www", "_www", "wwwrun", "lighttpd",
                          "tomcat", "tomcat8", "tomcat9", "tomcat10", "tomcat11"})
        if (name == g) return true;
    return false;
}

// Keeps the permission, set-id and sticky bits only: a mode of 0100644 prints as "0644".
std::string ModeText(mode_t mode) {
    char b[8];
    std::snprintf(b, sizeof b, "%04o", static_cast<unsigned>(mode & 07777));
    return b;
}

// Reads regular files only. A folder reports EISDIR; any other kind, or a failed fstat, reports
// EINVAL. The descriptor is closed on every path.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = ErrnoText(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return false;
    }
    bytes.clear();
    const int rc = pax::ReadAllFd(fd, bytes);
    ::close(fd);
    if (rc != 0) {
        // A nonzero result from ReadAllFd is used as an errno value for the message.
        error = ErrnoText(path, rc);
        return false;
    }
    return true;
}

// "/www/" or "/www" with "a.php" both give "/www/a.php"; an empty folder gives just the name.
std::string JoinFtp(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

KelvoInstApp::KelvoInstApp() : paxOptResult("KelvoInstApp") {}

KelvoInstApp::~KelvoInstApp() = default;

// The FTP item is made once and kept while the type stays FTP, with this object as its listener.
// Any other type drops it, so ftp_ is set only while instType_ is FTP.
void KelvoInstApp::SetInstType(xpKelvoInstType type) {
    instType_ = type;
    if (type == xpKelvoInstType_FTP) {
        if (!ftp_) {
            ftp_ = std::make_unique<PAXFtpItem>();
            ftp_->SetListener(this);
        }
    } else {
        ftp_.reset();
    }
}

// Warns only for FTP with a password set. A throw-away item parses IISFTPHost and tells whether
// that server address sends the login in clear text.
std::string KelvoInstApp::ClearTextWarning() const {
    if (instType_ != xpKelvoInstType_FTP || IISFTPPassword.empty()) return {};
    PAXFtpItem probe;
    probe.SetFtpServer(IISFTPHost);
    if (!probe.IsClearText()) return {};
    return KelvoText("Main", "__FtpClearText",
                     "FTP 以明文传送用户名和密码，网络上的其他人可能截获它们。如服务器支持，请使用 ftpes:// 或 ftps://。");
}

void KelvoInstApp::NowRunning(double UseTime) {
    if (!listener_) return;
    try {
        listener_->NowRunning(UseTime);
    } catch (...) {
    }
}

// Without a listener, or with one that throws, the answer is no, so the existing target is not
// replaced.
bool KelvoInstApp::Ask(const std::string& target) {
    if (!listener_) return false;
    try {
        return listener_->AskOverwrite(target);
    } catch (...) {
        return false;
    }
}

// A fresh file in the private data folder for the old copy of name.
std::string KelvoInstApp::BackupFileFor(const std::string& name) {
    // The data folder is made with mode 0700 and DeployBackup is kept private, so the copies of
    // old scripts are not left readable by others.
    const std::string data = KelvoSettings().DataPath;
    std::string why = pax::ZoMkDir(data, 0700);
    if (why != "OK") Fail(why, pax::paxErr_PathNotFound);
    const std::string folder = data + "/DeployBackup";
    why = pax::EnsurePrivateFolder(folder);
    if (why != "OK") Fail(why, pax::paxErr_PathFileAccess);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Names run NAME.STAMP.bak, then NAME.STAMP-1.bak up to -999 for the same second. lstat
    // failing with ENOENT shows a name is free without following links. Only the name is chosen
    // here; the caller writes the file.
    for (int n = 0; n < 1000; ++n) {
        std::string path = folder + "/" + name + "." + stamp + (n ? "-" + std::to_string(n) : std::string()) + ".bak";
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
    }
    // Reached when all 1000 names are taken or lstat fails another way; the install stops before
    // anything is overwritten.
    Fail(Format(KelvoText("Main", "__InstBackupFail", "无法保存原有文件的备份：%1"), folder),
         pax::paxErr_PathFileAccess);
}

void KelvoInstApp::InstallLocal(const std::string& file, const std::string& name, const std::string& bytes,
                                std::string& target) {
    const std::string folder = FileInstPath;
    struct stat ds {};
    // The folder must already exist, since nothing here creates it; an empty FileInstPath fails
    // the same way.
    if (folder.empty() || ::stat(folder.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode))
        Fail(Format(KelvoText("Main", "__InstPathMissing", "安装路径不存在或不是文件夹：%1"), folder),
             pax::paxErr_PathNotFound);
    target = folder.back() == '/' ? folder + name : folder + "/" + name;
    // A new file gets 0644; an existing one passes its own permission bits on to the replacement.
    mode_t mode = 0644;
    struct stat ts {};
    if (::lstat(target.c_str(), &ts) == 0) {
        // lstat does not follow links, so a link or folder in the way is refused rather than
        // written through.
        if (!S_ISREG(ts.st_mode))
            Fail(Format(KelvoText("Main", "__InstTargetNotFile", "目标位置已有同名的文件夹或链接，未覆盖：%1"),
                        target),
                 pax::paxErr_PathFileAccess);
        if (!Ask(target))
            Fail(Format(KelvoText("Main", "__InstNotOverwritten", "目标位置已有文件，未覆盖：%1"), target),
                 pax::paxErr_PathFileAccess);
        std::string old, err;
        // The old file is copied to the backup before any write, and backupPath_ is set only once
        // that copy has succeeded.
        if (!ReadWhole(target, old, err)) Fail(err, pax::paxErr_PathFileAccess);
        const std::string backup = BackupFileFor(name);
        if (pax::WriteFileAtomic(backup, old, err, 0600) != 0) Fail(err, pax::paxErr_PathFileAccess);
        backupPath_ = backup;
        mode = ts.st_mode & 07777;
    }

    const std::string temp = (folder.back() == '/' ? folder : folder + "/") + TempName(name);
    // The temporary file sits in the target folder so the later rename stays on one file system.
    // O_EXCL and O_NOFOLLOW refuse an existing name or link, and 0600 keeps the file private until
    // fchmod.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail(ErrnoText(temp, errno), pax::paxErr_PathFileAccess);
    // In the web server's group, the script is its and its owner's only;
    // a group this user may not give it leaves the file readable by all,
    // or the web server could not read it.
    const std::string group = GroupName(ds.st_gid);
    // fchown with -1 as the user changes only the group. If this user may not give that group,
    // webGroup stays false and the mode chosen above is kept.
    const bool webGroup = IsWebServerGroup(group) && ::fchown(fd, static_cast<uid_t>(-1), ds.st_gid) == 0;
    if (webGroup) mode = 0640;
    // Permissions are set and the data forced to disk before the rename, so the target name points
    // either at the old file or at the complete new one. The first error is kept and the later
    // steps are skipped.
    int rc = pax::WriteAllFd(fd, bytes);
    if (rc == 0 && ::fchmod(fd, mode) != 0) rc = errno;
    if (rc == 0 && ::fsync(fd) != 0) rc = errno;
    if (::close(fd) != 0 && rc == 0) rc = errno;
    if (rc == 0 && ::rename(temp.c_str(), target.c_str()) != 0) rc = errno;
    // On any failure the temporary file is removed and the target is left as it was.
    if (rc != 0) {
        ::unlink(temp.c_str());
        Fail(ErrnoText(target, rc), pax::paxErr_PathFileAccess);
    }
    std::string back, err;
    // Reading the file back catches a write that reported success but left different bytes.
    if (!ReadWhole(target, back, err) || back != bytes)
        Fail(Format(KelvoText("Main", "__InstVerifyFail", "复制后的文件与原文件不一致：%1"), target),
             pax::paxErr_PathFileAccess);
    std::string note;
    if (webGroup) {
        note = Format(KelvoText("Main", "__InstModeGroup", "%1：权限 0640，只有文件主人和网站服务器的组（%2）可以读取。"),
                      target, group);
    } else if (mode & 0004) {
        note = Format(KelvoText("Main", "__InstModeAll",
                                "%1：权限 %2，本机的每个用户都能读取它（包括其中的握手串）。把目标文件夹的组设为网站服务器的组"
                                "（如 www-data），脚本就会以 0640 写入。"),
                      target, ModeText(mode));
    } else {
        note = Format(KelvoText("Main", "__InstModeKept", "%1：权限 %2（原有文件的权限）。"), target, ModeText(mode));
    }
    // Notes for several files are joined with CR LF, in install order.
    modeNote_ += (modeNote_.empty() ? "" : "\r\n") + note;
    (void)file;
}

void KelvoInstApp::InstallFtp(const std::string& file, const std::string& name, std::string& target,
                              bool& folderMade) {
    PAXFtpItem& f = *ftp_;
    std::string folder = FileInstPath;
    // Backslashes become slashes, and an empty path means the FTP root.
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (folder.empty()) folder = "/";
    // An existing folder makes MkDir succeed too; a failure is tried again
    // before the next file, and the upload says what is wrong.
    if (!folderMade) {
        // folderMade is the caller's flag, shared across files, so MkDir is sent until it succeeds
        // once; only a connection failure stops the install here.
        f.MkDir(folder);
        folderMade = f.OptStatus() == 0;
        if (!folderMade && PAXFtpItem::IsConnectFailure(f.OptStatus())) Fail(f.OptString(), f.OptStatus());
    }
    target = JoinFtp(folder, name);

    // The folder listing decides whether the target exists; an entry with that name that is a
    // folder stops the install.
    f.LS(folder);
    if (f.OptStatus() != 0) Fail(f.OptString(), f.OptStatus());
    bool exists = false;
    for (const auto& e : f.Entries())
        if (e.Name == name) {
            if (e.IsDir)
                Fail(Format(KelvoText("Main", "__InstTargetNotFile", "目标位置已有同名的文件夹或链接，未覆盖：%1"),
                            target),
                     pax::paxErr_PathFileAccess);
            exists = true;
        }
    if (exists) {
        if (!Ask(target))
            Fail(Format(KelvoText("Main", "__InstNotOverwritten", "目标位置已有文件，未覆盖：%1"), target),
                 pax::paxErr_PathFileAccess);
        const std::string backup = BackupFileFor(name);
        // The existing remote file is downloaded into the local backup before anything is
        // uploaded.
        f.GetFile(target, backup);
        if (f.OptStatus() != 0) Fail(f.OptString(), f.OptStatus());
        backupPath_ = backup;
    }

    // Uploading under a temporary name leaves the old file in place if the transfer breaks.
    const std::string temp = JoinFtp(folder, TempName(name));
    f.PutFile(file, temp);
    if (f.OptStatus() != 0) {
        const int32_t code = f.OptStatus();
        const std::string text = f.OptString();
        // The temporary file is deleted only when the session reports xpStatus_Free; the upload's
        // own status and text are kept for Fail.
        if (f.Status() == xpStatus_Free) f.DELETE(temp);
        Fail(text, code);
    }
    f.RENAME(temp, target);
    if (f.OptStatus() != 0 && exists) {
        // Some servers will not rename onto an existing file; the old one is kept already.
        f.DELETE(target);
        if (f.OptStatus() == 0) f.RENAME(temp, target);
    }
    if (f.OptStatus() != 0) {
        const int32_t code = f.OptStatus();
        const std::string text = f.OptString();
        if (f.Status() == xpStatus_Free) f.DELETE(temp);
        Fail(text, code);
    }
}

void KelvoInstApp::Install() {
    // Both notes are cleared first, so after a run they describe that run only; backupPath_ ends
    // up as the last backup made.
    m_Err.SetLogFileName(KelvoLogFile());
    backupPath_.clear();
    modeNote_.clear();
    RunOpt("Install", [&] {
        if (instType_ != xpKelvoInstType_LocalPath && instType_ != xpKelvoInstType_FTP)
            Fail(KelvoText("Main", "__InstNoType", "没有选择安装方式（本地磁盘或FTP）。"), pax::paxErr_InvalidArgument);
        const std::vector<std::string> files = FileList(InstLocalFileList);
        if (files.empty())
            Fail(KelvoText("Main", "__InstNoFiles", "没有要安装的文件。"), pax::paxErr_InvalidArgument);
        // Server, user, password, timeout and CA file are applied on every run; a non-empty
        // ServerError stops the run before any file is read.
        if (instType_ == xpKelvoInstType_FTP) {
            ftp_->SetFtpServer(IISFTPHost);
            ftp_->SetFtpUser(IISFTPUser);
            ftp_->SetFtpPassword(IISFTPPassword);
            ftp_->SetCmdTimeout(CmdTimeout);
            ftp_->SetCAFile(CAFile);
            const std::string why = ftp_->ServerError();
            if (!why.empty()) Fail(why, pax::paxErr_InvalidArgument);
        }
        bool folderMade = false;
        int32_t done = 0;
        for (const std::string& file : files) {
            // The file title from GetFilePart is the name the file gets in the target folder.
            const std::string name = pax::GetFilePart(file, xpFilePart_FileTitle);
            std::string bytes, err;
            // Each source is read whole first, and an unreadable file stops the run. For FTP,
            // PutFile uploads from the path, so here the bytes serve only as that check.
            if (!ReadWhole(file, bytes, err)) Fail(err, pax::paxErr_FileNotFound);
            std::string target;
            if (instType_ == xpKelvoInstType_FTP)
                InstallFtp(file, name, target, folderMade);
            else
                InstallLocal(file, name, bytes, target);
            // DoEvents between files lets the window update; done counts the files installed so
            // far, starting at 1 after the first.
            pax::DoEvents();
            ++done;
            if (listener_) {
                try {
                    listener_->CopyFileComplete(file, target, done);
                } catch (...) {
                }
            }
        }
        if (instType_ == xpKelvoInstType_FTP) {
            // A session that is not free after Bye is renewed, so the next Install starts clean.
            ftp_->Bye();
            if (ftp_->Status() != xpStatus_Free) ftp_->ReNew();
        }
    });
    // After an FTP failure, a connection error gets the hint about the FTP settings appended, and
    // the session is always renewed.
    if (OptStatus() != 0 && instType_ == xpKelvoInstType_FTP && ftp_) {
        if (PAXFtpItem::IsConnectFailure(OptStatus()))
            SetOpt(OptStatus(), OptString() + "\r\n" +
                                    KelvoText("Main", "__ChkFtpSet", "请检查FTP连接设置是否正确?"));
        // The next call starts from a fresh session.
        ftp_->ReNew();
    }
}

void KelvoInstApp::TestUrl(const std::string& Url) {
    m_Err.SetLogFileName(KelvoLogFile());
    testedVersion_.clear();
    RunOpt("TestUrl", [&] {
        // A fresh HTTP item for each test, with a command timeout of 10 and the CA file only when
        // one is set.
        PAXHttpItem http;
        http.SetCmdTimeout(10);
        if (!CAFile.empty()) http.SetCAFile(CAFile);
        // The request carries Opt=T, the settings' debug switch as 1 or 0, and Driver=Unknow.
        const std::string data =
            std::string("Opt=T&Debug=") + (KelvoSettings().IsDebug ? "1" : "0") + "&Driver=Unknow";
        http.GetText(Url, data, true, false);
        if (http.OptStatus() != 0) Fail(http.OptString(), http.OptStatus());
        const int32_t code = http.LastHTTPCode();
        std::string answer = http.ResponseText();
        // Any status outside 200–299 fails with the HTTP code itself as the status: a 404 gives
        // status 404.
        if (code < 200 || code > 299)
            Fail(Format(KelvoText("Main", "__TestUrlHttpCode", "网站返回 HTTP 状态 %1，URL 处没有可用的脚本。"),
                        std::to_string(code)),
                 code);
        if (answer.compare(0, 2, "OK") != 0) {
            // The window shows the answer as it came (its own rule shortens
            // a long one), then the test fails.
            if (listener_) {
                try {
                    listener_->TestResult(answer);
                } catch (...) {
                }
            }
            // What the page says, short: a whole HTML page helps no one.
            std::string shown = pax::TrimWhite(answer);
            // Counts characters, not bytes. The cut advances by each character's length, and by at
            // least 1 so a bad byte cannot stall the loop: a 500-character answer becomes its
            // first 200 characters plus "...".
            if (pax::Utf8CharCount(shown) > 200) {
                std::size_t cut = 0;
                for (int n = 0; n < 200 && cut < shown.size(); ++n) cut += std::max<std::size_t>(1, pax::Utf8CharLen(shown, cut));
                shown = shown.substr(0, cut) + "...";
            }
            Fail(Format(KelvoText("Main", "__TestUrlNotOK", "URL 的应答不是 Kelvo 脚本的应答：%1"), shown));
        }
        // The version is read from a copy, so the listener below receives the answer as it came.
        std::string copy = answer;
        const std::string version = pax::XmlGetStr(copy, "Version");
        // A Version that is empty after trimming fails the test, and testedVersion_ stays empty.
        if (pax::TrimWhite(version).empty())
            Fail(KelvoText("Main", "__TestUrlNoVersion", "URL 的应答中没有脚本版本（Version）。"));
        testedVersion_ = version;
        // On success the listener gets the whole answer first, then the version alone.
        if (listener_) {
            try {
                listener_->TestResult(answer);
                listener_->TestResult(version);
            } catch (...) {
            }
        }
    });
}
