// The file exchange between the coordinator (server end) and the browser
// windows (client ends) of one user: opaque request and answer texts carried
// through files in the user's private temporary folder, polled every 0.1 s.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "paxCollection.h"
#include "paxErr.h"
#include "paxEventLoop.h"

enum ftConnStatus : int32_t {
    ftConnStatus_Unknow = -1,
    ftConnStatus_Free = 0,
    ftConnStatus_CliConnReq = 1,
    ftConnStatus_Conneted = 2,
    ftConnStatus_MaxConnLimit = 3,
};

enum ftTxStatus : int32_t {
    ftTxStatus_Free = 0,
    ftTxStatus_Req = 1,
    ftTxStatus_Res = 2,
    ftTxStatus_ReqTimeout = 3,
};

// True for the name (without folder) of a data file of the exchange:
// "KLtx" + 8 letters or digits + ".tmp". Clean-ups touch no other file.
bool IsFileTxDataFileName(const std::string& name);

// One registered client.
class FileTxItem {
public:
    std::string ID;
    int32_t LineNo = 0;
    ftConnStatus ConnStatus = ftConnStatus_Free;
    pax::SteadyTime ConnTime{};
    pax::SteadyTime UpTxReqTime{};    // epoch = never
    pax::SteadyTime DownTxReqTime{};  // epoch = never
    ftTxStatus UpTxStatus = ftTxStatus_Free;
    ftTxStatus DownTxStatus = ftTxStatus_Free;
    std::string UpTxReqFileName, UpTxResFileName, DownTxReqFileName, DownTxResFileName;
    int32_t UpTxCnt = 0, UpTxTimeoutCnt = 0, DownTxCnt = 0, DownTxTimeoutCnt = 0;
    double UpTxKB = 0, DownTxKB = 0, AvgSuccTxTime = 0, AvgTxTime = 0;

    // Down requests waiting for this client's open down transaction to end
    // (kept by the server only).
    std::deque<std::string> PendingDown;
    // Number of the current down request, so that a client tells a new
    // request from the one it has just answered.
    int64_t DownTxSeq = 0;
    // Number of the up request handled last (0 = none yet).
    int64_t UpTxSeq = 0;
    // An up request that came while the previous one was open (-1: one
    // without a number); handled when that one closes.
    int64_t PendingUpSeq = 0;
};

class FileTxItems {
public:
    std::shared_ptr<FileTxItem> Add(const std::string& ID, const std::string& UpTxReqFileName,
                                    const std::string& UpTxResFileName, const std::string& DownTxReqFileName,
                                    const std::string& DownTxResFileName, ftConnStatus ConnStatus);
    std::shared_ptr<FileTxItem> Item(int32_t index) const { return items_.Item(index); }
    std::shared_ptr<FileTxItem> Item(const std::string& ID) const { return items_.Item(ID); }
    std::shared_ptr<FileTxItem> TryItem(const std::string& ID) const { return items_.TryItem(ID); }
    int32_t Count() const { return items_.Count(); }
    void Remove(int32_t index) { items_.Remove(index); }
    void Remove(const std::string& ID) { items_.Remove(ID); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    pax::paxCollection<FileTxItem> items_;
};

class FileTxSrvEvents {
public:
    virtual ~FileTxSrvEvents() = default;
    virtual void UpTxReq(const std::string& ID, std::string& ReqString, std::string& ResString,
                         std::string& OptString) = 0;
    virtual void DownTxRes(const std::string& ID, std::string& ResString, std::string& OptString) = 0;
};

class FileTxCliEvents {
public:
    virtual ~FileTxCliEvents() = default;
    virtual void DownTxReq(std::string& ReqString, std::string& ResString, std::string& OptString) = 0;
    virtual void UpTxRes(std::string& ResString, std::string& OptString) = 0;
};

// Identity of one version of a file as a poller sees it.
struct FileKey {
    int64_t size = -1;
    int64_t mtimeNs = 0;
    uint64_t inode = 0;
    bool operator==(const FileKey&) const = default;
};

// Waits of the exchange, in milliseconds; tests shorten them. No pause
// follows a write or an event: every reader tells a new version of a file
// by its size, time and identity (each version is a new file), and the
// folder watch wakes it at once, so a pause would only hold up both ends.
struct FileTxPacing {
    int32_t AfterWorkFileWrite = 0;
    int32_t AfterEvent = 0;
    int32_t RetryOpen = 200;
    int32_t Poll = 100;
};

// Wakes a poller when a file of the exchange folder changes (inotify), so
// that a request or an answer is taken at once instead of at the next poll.
// Where the folder cannot be watched the poll alone goes on as before.
class FileTxWatch;

// Settings both ends share with their library: debug trace and error log.
struct FileTxLogSettings {
    bool IsDebug = false;
    std::string LogFilePath;
};

class FileTxSrv : public pax::paxOptResult {
public:
    FileTxSrv();
    ~FileTxSrv() override;

    bool IsCntTx() const noexcept { return isCntTx_; }
    void SetIsCntTx(bool v) noexcept { isCntTx_ = v; }
    double TxTimeout() const noexcept { return txTimeout_; }
    void SetTxTimeout(double s) noexcept { txTimeout_ = s; }
    double RefreshTime() const noexcept { return refreshTime_; }
    void SetRefreshTime(double s) noexcept { refreshTime_ = s; }
    int32_t MaxConnections() const noexcept { return maxConnections_; }
    double DetTime() const noexcept { return detTime_; }
    void SetDetTime(double s);
    const std::string& WorkFilePath() const noexcept { return workFile_; }
    // Whether a change in the folder wakes the server before its next poll
    // (on by default while running; off, only the poll takes requests).
    void SetWatchFolder(bool on);

    // The four shared files must lie directly in one private folder of
    // this user (created 0700 when missing).
    void Start(const std::string& WorkFilePath, const std::string& ReqWorkFilePath, const std::string& WorkFile1Path,
               const std::string& ReqWorkFile1Path, int32_t MaxConnections, double DetTime);
    // Sends to client ID, or with an empty ID to every connected client whose
    // "<" + ID + ">" is not in NotSendList. A client whose previous down
    // transaction is still open gets the request once that one has ended.
    void SendDownTx(const std::string& ReqString, const std::string& ID, const std::string& NotSendList);
    void SaveFileTxItems();
    void SaveFileTxItems1();
    void Shutdown();
    // Ends a client's registration from this side (a window whose process
    // has gone never says goodbye): done at the next tick, as if the client
    // had sent its close record.
    void CloseClient(const std::string& ID);
    // The up requests an earlier server left untaken in these files (it
    // ended before handling them), oldest first; a request its client has
    // since replaced is left out. Read before Start, which clears them.
    static std::vector<std::string> LeftUpRequests(const std::string& WorkFilePath,
                                                   const std::string& ReqWorkFilePath);
    // The registered clients; null while stopped.
    FileTxItems* GetFileTxItems() const noexcept { return items_.get(); }
    bool IsRunning() const noexcept { return items_ != nullptr; }

    void SetEvents(FileTxSrvEvents* e) noexcept { events_ = e; }
    FileTxPacing Pacing;
    FileTxLogSettings Log;

    // One polling tick (normally run by the timer).
    void Tick();

private:
    void WriteWorkFile();
    void WriteWorkFile1();
    std::string NewDataFile();
    void TakeRecords(const std::string& path, std::string& out);
    void HandleUpTxReq(FileTxItem& c, int64_t seq);
    void HandlePendingUp(FileTxItem& c);
    void StartDown(FileTxItem& c, const std::string& req);
    void LogText(const std::string& text);
    void DeleteClientFiles(const FileTxItem& c);
    bool RemoveIfOurs(const std::string& path);

    bool isCntTx_ = false;
    double txTimeout_ = 30;
    double refreshTime_ = 60;
    int32_t maxConnections_ = 0;
    double detTime_ = 0.1;
    std::string workFile_, reqWorkFile_, workFile1_, reqWorkFile1_, folder_;
    int64_t lastSum_ = -1, lastSum1_ = -1;
    bool mustSave_ = false, mustSave1_ = false;
    int64_t reqSize_ = 0, reqSize1_ = 0;
    pax::SteadyTime lastRefresh_{};
    bool refreshedOnce_ = false;
    bool inTick_ = false;
    std::unique_ptr<FileTxItems> items_;
    std::deque<std::string> closeQueue_;
    std::unique_ptr<paxZoTimer> timer_;
    std::unique_ptr<FileTxWatch> watch_;
    void OnTimer();
    FileTxSrvEvents* events_ = nullptr;
};

class FileTxCli : public pax::paxOptResult {
public:
    FileTxCli();
    ~FileTxCli() override;

    FileTxItem& moFileTxItem() noexcept { return *own_; }
    const std::string& UpTxResString() const noexcept { return upTxResString_; }
    void SetUpTxResString(const std::string& s) { upTxResString_ = s; }
    const std::string& DownTxReqString() const noexcept { return downTxReqString_; }
    void SetDownTxReqString(const std::string& s) { downTxReqString_ = s; }
    double TxTimeout() const noexcept { return txTimeout_; }
    void SetTxTimeout(double s) noexcept { txTimeout_ = s; }
    double RefreshTime() const noexcept { return refreshTime_; }
    void SetRefreshTime(double s) noexcept { refreshTime_ = s; }
    double ConnTimeout() const noexcept { return connTimeout_; }
    void SetConnTimeout(double s) noexcept { connTimeout_ = s; }
    double DetTime() const noexcept { return detTime_; }
    void SetDetTime(double s);
    const std::string& WorkFilePath() const noexcept { return workFile_; }
    void SetWorkFilePath(const std::string& p) { workFile_ = p; }

    void Connect(const std::string& WorkFilePath);
    void CloseConnect();
    void SendUpTx(const std::string& ReqString, bool IsWait);
    bool TimerEnabled() const;
    // True from a sent up request until its answer came (or its time ran
    // out at the next send).
    bool IsAwaitingUpTx() const noexcept { return awaiting_; }

    void SetEvents(FileTxCliEvents* e) noexcept { events_ = e; }
    FileTxPacing Pacing;
    FileTxLogSettings Log;
    // Called with each down request as it is taken, before the events see
    // it (a watcher that only samples could miss one of two quick ones).
    std::function<void(const std::string&)> DownTxSeen;

    void Tick();

private:
    bool ReadFile(const std::string& path, std::string& text, std::string& err);
    bool AppendRecord(const std::string& path, const std::string& record, std::string& err);
    bool ReadOwnEntry(bool up);
    // True when the server has ended: its shutdown removed the request work
    // file (only a running server keeps it).
    bool ServerGone() const;
    // What a request fails with then: the work file is gone.
    std::string ServerGoneText() const;
    bool Elapsed(pax::SteadyTime since, double seconds) const;

    std::shared_ptr<FileTxItem> own_;
    std::string upTxResString_, downTxReqString_;
    double txTimeout_ = 30, refreshTime_ = 0, connTimeout_ = 5, detTime_ = 0.1;
    std::string workFile_, reqWorkFile_, workFile1_, reqWorkFile1_, folder_;
    FileKey seenKey_, seenKey1_;
    uint64_t ticks_ = 0;
    pax::SteadyTime lastFound_{};
    bool isWait_ = false;
    int64_t upSeq_ = 0;      // number of the last up request sent
    int64_t ackedSeq_ = 0;   // number of the last answer acknowledged
    bool awaiting_ = false;  // waiting for the answer to upSeq_
    bool answered_ = false;
    pax::SteadyTime sentAt_{};
    int64_t lastDownSeq_ = 0;
    bool inTick_ = false;
    std::unique_ptr<paxZoTimer> timer_;
    std::unique_ptr<FileTxWatch> watch_;
    void OnTimer();
    FileTxCliEvents* events_ = nullptr;
};
