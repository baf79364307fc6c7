// Deploys prepared gateway scripts to a web site (a folder on this computer
// or an FTP server) and tests a gateway URL. What goes into the scripts is
// the caller's (KelvoScriptPrep); this class copies files.
//
// A file already at the target is replaced only when the listener agrees
// (AskOverwrite); the old one is kept first in the private data folder
// (never beside it: a copy in the web root would be served as text,
// handshake included). The new file arrives under a temporary name with
// the script's extension and is then renamed into place, so a web server
// never serves half a script. A script holds the handshake: in a folder
// whose group is a web server's (www-data, apache, nginx ...) it is
// written 0640 with that group, so that no other local user reads it;
// elsewhere 0644 (or the mode of the file it replaces), which ModeNote
// says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "PAXFtpItem.h"
#include "paxErr.h"

enum xpKelvoInstType : int32_t {
    xpKelvoInstType_None = 0,
    xpKelvoInstType_LocalPath = 1,
    xpKelvoInstType_FTP = 2,
};

class KelvoInstEvents {
public:
    virtual ~KelvoInstEvents() = default;
    // After each file; CopiedFiles counts the files done so far, from 1.
    virtual void CopyFileComplete(const std::string& LocalFile, const std::string& RemoteFile, int32_t CopiedFiles) {
        (void)LocalFile;
        (void)RemoteFile;
        (void)CopiedFiles;
    }
    // Twice after a passed URL test: the whole answer, then its version.
    virtual void TestResult(const std::string& ResultInf) { (void)ResultInf; }
    // While an FTP command runs (seconds).
    virtual void NowRunning(double UseTime) { (void)UseTime; }
    // A file exists at the target: true to overwrite (the old one is kept
    // in the data folder first).
    virtual bool AskOverwrite(const std::string& RemoteFile) {
        (void)RemoteFile;
        return false;
    }
};

class KelvoInstApp : public pax::paxOptResult, private PAXFtpItemEvents {
public:
    KelvoInstApp();
    ~KelvoInstApp() override;

    // Not owned; null for none.
    void SetListener(KelvoInstEvents* listener) noexcept { listener_ = listener; }

    // Target folder: a local path (type 1) or an FTP path (type 2).
    std::string FileInstPath;
    // The local files to deploy, one full path a line (CR LF); an empty line ends the list.
    std::string InstLocalFileList;
    // Seconds, for each FTP command.
    int32_t CmdTimeout = 25;

    xpKelvoInstType InstType() const noexcept { return instType_; }
    void SetInstType(xpKelvoInstType type);

    // The FTP server: "ftp://host[:port]", "ftpes://…" (explicit TLS) or
    // "ftps://…" (implicit TLS); a bare host is plain FTP.
    std::string IISFTPHost, IISFTPUser, IISFTPPassword;
    // An extra certificate-authority file to trust for TLS (empty: the system's).
    std::string CAFile;
    // Non-empty for plain FTP with a password: it crosses the network unencrypted.
    std::string ClearTextWarning() const;

    void Install();
    // Posts "Opt=T" to Url: passes on an HTTP 2xx answer that begins with
    // "OK" and names a version.
    void TestUrl(const std::string& Url);

    // Where the old file went after the last overwrite ("" when none).
    const std::string& BackupPath() const noexcept { return backupPath_; }
    // Who may read the files of the last local installation: one line a
    // file, CR LF between them ("" after an FTP installation).
    const std::string& ModeNote() const noexcept { return modeNote_; }
    // The version the last passed URL test read.
    const std::string& TestedVersion() const noexcept { return testedVersion_; }
    // The FTP item (type 2), for its status; null otherwise.
    PAXFtpItem* FtpItem() noexcept { return ftp_.get(); }

private:
    void NowRunning(double UseTime) override;
    void InstallLocal(const std::string& file, const std::string& name, const std::string& bytes,
                      std::string& target);
    void InstallFtp(const std::string& file, const std::string& name, std::string& target, bool& folderMade);
    std::string BackupFileFor(const std::string& name);
    bool Ask(const std::string& target);

    KelvoInstEvents* listener_ = nullptr;
    xpKelvoInstType instType_ = xpKelvoInstType_None;
    std::unique_ptr<PAXFtpItem> ftp_;
    std::string backupPath_;
    std::string modeNote_;
    std::string testedVersion_;
};
