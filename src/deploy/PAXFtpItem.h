// FTP commands one at a time over libcurl's multi interface, the FTP twin of
// PAXHttpItem: each command waits on the event loop (pumping it), ends after
// CmdTimeout seconds on the steady clock, and can be cancelled from an
// event handler.
//
// The server is "ftp://host[:port]" (plain: the password travels in the
// clear), "ftpes://host[:port]" (FTP with TLS required from the start of the
// session, AUTH TLS) or "ftps://host[:port]" (implicit TLS). Certificates
// are always checked. User and password go to libcurl as options, never
// into a URL, and never into a log.
//
// Paths are FTP paths; a path may come in double quotes. A path that does
// not begin with "/" is taken from the current folder (CD), which starts as
// the folder the login lands in. No path may hold CR, LF or NUL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PAXHttpItem.h"  // xpStatus
#include "paxErr.h"
#include "paxEventLoop.h"

class PAXFtpItemEvents {
public:
    virtual ~PAXFtpItemEvents() = default;
    // Every few seconds while a command runs (seconds, four decimals).
    virtual void NowRunning(double UseTime) { (void)UseTime; }
};

class PAXFtpItem : public pax::paxOptResult {
public:
    PAXFtpItem();
    ~PAXFtpItem() override;

    void SetListener(PAXFtpItemEvents* listener) noexcept { listener_ = listener; }

    // Stored with its scheme: a text without one gets "ftp://" in front.
    // A scheme other than ftp, ftpes or ftps is kept, and every command
    // then fails saying so.
    const std::string& FtpServer() const noexcept { return server_; }
    void SetFtpServer(const std::string& server);
    const std::string& FtpUser() const noexcept { return user_; }
    void SetFtpUser(const std::string& user) { user_ = user; }
    const std::string& FtpPassword() const noexcept { return password_; }
    void SetFtpPassword(const std::string& password) { password_ = password; }
    int32_t CmdTimeout() const noexcept { return cmdTimeout_; }
    void SetCmdTimeout(int32_t seconds) noexcept { cmdTimeout_ = seconds; }
    // A file of certificate authorities to trust besides the system's.
    const std::string& CAFile() const noexcept { return caFile_; }
    void SetCAFile(const std::string& path) { caFile_ = path; }

    xpStatus Status() const noexcept { return status_; }
    double UseTime() const noexcept { return useTime_; }
    const std::string& ResponseText() const noexcept { return responseText_; }

    // "" when the server text is usable, else why not.
    std::string ServerError() const;
    // True for plain FTP, where user name and password cross the network
    // unencrypted.
    bool IsClearText() const;
    // True for the failures that mean the server could not be reached or
    // refused the login (the caller adds a hint to check the settings).
    static bool IsConnectFailure(int32_t code) noexcept;

    // The folder's entries, one a line (CR LF), folders ending in "/".
    void LS(const std::string& Path);
    // Changes the current folder; an empty path asks for it. ResponseText
    // is the current folder afterwards.
    void CD(const std::string& Path);
    void DELETE(const std::string& FilePath);
    // ResponseText: the size in bytes.
    void Size(const std::string& FilePath);
    // Ends the session (QUIT); the time-out becomes 5 seconds.
    void Bye();
    // Makes every missing level of the folder. A level that exists fails
    // alone; the walk goes on.
    void MkDir(const std::string& Path);
    // Every folder below Path, breadth first, one a line (CR LF), each
    // ending in "/"; a relative Path is listed first itself. "." and ".."
    // are skipped; the depth and the number of folders are bounded.
    void GetPaths(const std::string& Path);
    void PutFile(const std::string& LocalFile, const std::string& RemoteFile);
    // The local file is replaced whole (0600) only after a complete download.
    void GetFile(const std::string& RemoteFile, const std::string& LocalFile);
    void RENAME(const std::string& File1, const std::string& File2);
    void RmDir(const std::string& Path);
    // Discards the session and starts afresh (Status Free).
    void ReNew();
    // Ends the running command: OptStatus -1, "Operate Canceled", Status Error.
    void Cancel();

    // One entry of a listing.
    struct Entry {
        std::string Name;
        bool IsDir = false;
    };
    // Entries of the last LS.
    const std::vector<Entry>& Entries() const noexcept { return entries_; }
    // Reads a listing: MLSD lines, Unix or DOS "LIST" lines, or names with
    // folders marked by a trailing "/". "." and ".." are left out.
    static std::vector<Entry> ParseListing(const std::string& text);

    // The commands of the FTP session as sent, password masked, most
    // recent last (a bounded record, for the log and the tests).
    const std::vector<std::string>& SentCommands() const noexcept { return sent_; }
    void ClearSentCommands() { sent_.clear(); }

    static constexpr int kMaxPathDepth = 32;
    static constexpr int kMaxPaths = 5000;

private:
    friend struct kelvo::curlshared::Waiter;  // the shared synchronous wait
    struct Transfer;
    enum class Op { Quote, List, Put, Get, Quit };

    void Run(Op op, const std::string& absPath, const std::vector<std::string>& quote,
             const std::string& localFile = {});
    void Wait();
    bool Drive();
    void DropTransfer();
    std::string Absolute(const std::string& path);
    std::string CurrentFolder();
    void ListInto(const std::string& absFolder, std::vector<Entry>& out);
    static std::string CleanPath(const std::string& path);
    std::string FolderUrl(const std::string& absPath, bool isDir) const;
    void NoteSent(const std::string& line);
    bool RaiseNowRunning();

    std::unique_ptr<Transfer> t_;
    PAXFtpItemEvents* listener_ = nullptr;
    std::string server_;
    std::string user_;
    std::string password_;
    std::string caFile_;
    int32_t cmdTimeout_ = 180;
    xpStatus status_ = xpStatus_Free;
    double useTime_ = 0;
    std::string responseText_;
    std::string cwd_;  // current folder, "" until known
    std::vector<Entry> entries_;
    std::vector<std::string> sent_;
    bool session_ = false;  // a logged-in session is open
    bool inWait_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
