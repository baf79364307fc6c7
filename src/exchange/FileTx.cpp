#include "FileTx.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KelvoSettings.h"
#include "paxCodePage.h"
#include "paxFile.h"
#include "paxText.h"

namespace {

// Data files of the exchange carry this prefix, so that clean-ups can tell
// our files from anyone else's.
const char kDataPrefix[] = "KLtx";
const char kDataSuffix[] = ".tmp";

bool IsDataFileName(const std::string& path) { return IsFileTxDataFileName(pax::GetFilePart(path, xpFilePart_FileTitle)); }

std::string FolderOf(const std::string& path) { return pax::GetFilePart(path, xpFilePart_Path); }

std::string NumText(double v) {
    pax::paxCurrency c{static_cast<int64_t>(std::llround(v * 10000.0))};
    return c.ToString();
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string Errno() { return std::strerror(errno); }

// What a client compares to notice a new version of a work file: size,
// modification time and file identity (each version is a new file).
FileKey StatKey(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return FileKey{static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   static_cast<uint64_t>(st.st_ino)};
}

// Every file of the exchange is text in the system's code page (GB18030),
// as the system's other files are; inside, texts are UTF-8.

// Reads a whole file of the private folder (no links, only our own files).
bool ReadPrivate(const std::string& path, std::string& out, std::string& err) {
    std::string bytes;
    if (!pax::ReadPrivateFile(path, bytes, err)) return false;
    out = pax::Gb18030ToUtf8(bytes);
    return true;
}

// Replaces a whole file at once with bytes already in the code page: a
// reader sees the old or the new version, never half of it.
bool WritePrivateBytes(const std::string& path, const std::string& bytes, std::string& err) {
    return pax::WriteFileAtomic(path, bytes, err, 0600) == 0;
}

// The same for a text. An empty text is written as one blank.
bool WritePrivate(const std::string& path, const std::string& text, std::string& err) {
    return WritePrivateBytes(path, text.empty() ? std::string(" ") : pax::Utf8ToGb18030(text), err);
}

// Appends one record under an exclusive lock, so that it cannot fall
// between the server's read and its emptying of the file.
bool AppendLocked(const std::string& path, const std::string& record, std::string& err) {
    int fd = pax::OpenPrivateFile(path, O_WRONLY | O_APPEND, err);
    if (fd < 0) return false;
    bool ok = ::flock(fd, LOCK_EX) == 0 && pax::WriteAllFd(fd, pax::Utf8ToGb18030(record)) == 0;
    if (!ok) err = Errno();
    ::close(fd);  // releases the lock
    return ok;
}

// Takes every record of a request file: read and empty under the lock.
bool TakeLocked(const std::string& path, std::string& out, std::string& err) {
    int fd = pax::OpenPrivateFile(path, O_RDWR, err);
    if (fd < 0) return false;
    std::string bytes;
    bool ok = ::flock(fd, LOCK_EX) == 0 && pax::ReadAllFd(fd, bytes) == 0 && ::ftruncate(fd, 0) == 0;
    if (!ok) err = Errno();
    ::close(fd);
    out = pax::Gb18030ToUtf8(bytes);
    return ok;
}

bool CreateEmpty(const std::string& path, std::string& err) {
    int fd = pax::OpenPrivateFile(path, O_WRONLY | O_CREAT | O_TRUNC, err, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct Record {
    std::string kind;  // ConnReq, UpTxReq, UpTxRes, CloseReq, DnTxRes
    std::string id;
    int64_t seq = 0;   // transaction number, 0 when the record has none
};

// Splits appended records "<Kind><ID>x</ID></Kind>" in file order; text
// that is not a record is skipped.
std::vector<Record> ParseRecords(const std::string& text) {
    static const char* const kinds[] = {"ConnReq", "UpTxReq", "UpTxRes", "CloseReq", "DnTxRes"};
    std::vector<Record> out;
    std::size_t p = 0;
    while ((p = text.find('<', p)) != std::string::npos) {
        bool matched = false;
        for (const char* k : kinds) {
            std::string open = std::string("<") + k + ">", close = std::string("</") + k + ">";
            if (text.compare(p, open.size(), open) != 0) continue;
            std::size_t e = text.find(close, p + open.size());
            if (e == std::string::npos) break;
            std::string inner = text.substr(p + open.size(), e - p - open.size());
            std::string id = pax::GetStr(inner, "<ID>", "</ID>", false);
            int64_t seq = 0;
            try {
                seq = pax::ZoCLng(pax::GetStr(inner, "<Seq>", "</Seq>", false));
            } catch (...) {
            }
            if (!id.empty()) out.push_back({k, id, seq});
            p = e + close.size();
            matched = true;
            break;
        }
        if (!matched) ++p;
    }
    return out;
}

// Records of transactions carry the transaction's number, so that an
// answer is never taken for another request than its own.
std::string MakeRecord(const char* kind, const std::string& id, int64_t seq = 0) {
    std::string r = std::string("<") + kind + "><ID>" + id + "</ID>";
    if (seq > 0) r += "<Seq>" + std::to_string(seq) + "</Seq>";
    return r + "</" + kind + ">";
}

// An up request file starts with the number of its request.
const char kSeqOpen[] = "<UpSeq>";
const char kSeqClose[] = "</UpSeq>";

std::string WithSeq(int64_t seq, const std::string& text) {
    return kSeqOpen + std::to_string(seq) + kSeqClose + text;
}

// Splits "<UpSeq>n</UpSeq>text"; seq 0 when the text has no number.
std::string SplitSeq(const std::string& file, int64_t& seq) {
    seq = 0;
    if (file.rfind(kSeqOpen, 0) != 0) return file;
    std::size_t e = file.find(kSeqClose);
    if (e == std::string::npos) return file;
    try {
        seq = pax::ZoCLng(file.substr(sizeof kSeqOpen - 1, e - (sizeof kSeqOpen - 1)));
    } catch (...) {
        seq = 0;
    }
    return file.substr(e + sizeof kSeqClose - 1);
}

bool SecondsPassed(pax::SteadyTime since, double seconds) {
    return std::chrono::duration<double>(pax::SteadyNow() - since).count() > seconds;
}

}  // namespace

bool IsFileTxDataFileName(const std::string& name) {
    if (name.size() != 4 + 8 + 4 || name.compare(0, 4, kDataPrefix) != 0 || name.compare(12, 4, kDataSuffix) != 0)
        return false;
    for (std::size_t i = 4; i < 12; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// ---- FileTxWatch ----

class FileTxWatch {
public:
    // Null where the folder cannot be watched (no inotify, too many
    // watches): the caller then polls alone.
    static std::unique_ptr<FileTxWatch> Open(const std::string& folder) {
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) return nullptr;
        if (::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_DELETE) < 0) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<FileTxWatch>(new FileTxWatch(fd));
    }
    ~FileTxWatch() { ::close(fd_); }
    FileTxWatch(const FileTxWatch&) = delete;
    FileTxWatch& operator=(const FileTxWatch&) = delete;

    // True when anything changed in the folder since the last call; takes
    // every pending event.
    bool Changed() {
        alignas(inotify_event) char buf[4096];
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A broken queue: look anyway.
            if (n < 0 && errno != EAGAIN) any = true;
            return any;
        }
    }

    // True when a look at the folder is due: something changed in it, or
    // det seconds passed since the last look that was due (the full poll
    // that catches what the watch missed).
    bool Due(double det) {
        if (!Changed() && !SecondsPassed(last_, det)) return false;
        last_ = pax::SteadyNow();
        return true;
    }

private:
    explicit FileTxWatch(int fd) : fd_(fd) {}
    int fd_;
    pax::SteadyTime last_{};
};

namespace {

// How often a watching end looks at its watch: a change is taken within
// this time; the full poll (DetTime) stays the fallback.
constexpr double kWatchStep = 0.01;

// The step of a wait for the other end: short, since the watch answers fast.
int32_t WaitStep(const FileTxPacing& p) { return std::min<int32_t>(p.Poll, 5); }

// One firing of an end's timer: its tick when one is due. Without a watch
// the timer runs at DetTime and every firing is due. A change seen inside a
// running tick would be lost to it: it stays queued for the next look.
void TimerStep(bool inTick, FileTxWatch* watch, double det, const std::function<void()>& tick) {
    if (inTick || (watch && !watch->Due(det))) return;
    tick();
}

}  // namespace

// ---- FileTxItems ----

std::shared_ptr<FileTxItem> FileTxItems::Add(const std::string& ID, const std::string& UpTxReqFileName,
                                             const std::string& UpTxResFileName, const std::string& DownTxReqFileName,
                                             const std::string& DownTxResFileName, ftConnStatus ConnStatus) {
    auto c = std::make_shared<FileTxItem>();
    c->ID = ID;
    c->UpTxReqFileName = UpTxReqFileName;
    c->UpTxResFileName = UpTxResFileName;
    c->DownTxReqFileName = DownTxReqFileName;
    c->DownTxResFileName = DownTxResFileName;
    c->ConnStatus = ConnStatus;
    c->ConnTime = pax::SteadyNow();
    items_.Add(ID, c);
    return c;
}

// ---- FileTxSrv ----

FileTxSrv::FileTxSrv() : paxOptResult("FileTxSrv") {
    Log.IsDebug = KelvoSettings().IsDebug;
    Log.LogFilePath = KelvoSettings().LogFilePath;
    m_Err.SetLogFileName(Log.LogFilePath);
}

FileTxSrv::~FileTxSrv() = default;

void FileTxSrv::SetDetTime(double s) {
    detTime_ = s;
    if (timer_) timer_->SetInterval(watch_ ? std::min(s, kWatchStep) : s);
}

void FileTxSrv::SetWatchFolder(bool on) {
    if (!on) watch_.reset();
    else if (!watch_ && !folder_.empty()) watch_ = FileTxWatch::Open(folder_);
    SetDetTime(detTime_);
}

void FileTxSrv::OnTimer() {
    TimerStep(inTick_, watch_.get(), detTime_, [this] { Tick(); });
}

void FileTxSrv::LogText(const std::string& text) {
    if (!Log.LogFilePath.empty()) pax::OptLogInf(pax::MaskSecrets(text), Log.LogFilePath, true);
}

bool FileTxSrv::RemoveIfOurs(const std::string& path) {
    if (!pax::IsDirectlyInside(folder_, path) || !IsDataFileName(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

void FileTxSrv::Start(const std::string& WorkFilePath, const std::string& ReqWorkFilePath,
                      const std::string& WorkFile1Path, const std::string& ReqWorkFile1Path, int32_t MaxConnections,
                      double DetTime) {
    RunOpt("Start", [&] {
        if (items_) {
            SetOpt(-1, "FileTxServer(" + workFile_ + ")Started");
            return;
        }
        std::string folder = FolderOf(WorkFilePath);
        for (const std::string* p : {&WorkFilePath, &ReqWorkFilePath, &WorkFile1Path, &ReqWorkFile1Path})
            if (!pax::IsDirectlyInside(folder, *p)) Fail("FileTxServer: " + *p + " is not in the folder " + folder);
        std::string r = pax::EnsurePrivateFolder(folder);
        if (r != "OK") Fail(r);
        workFile_ = WorkFilePath;
        reqWorkFile_ = ReqWorkFilePath;
        workFile1_ = WorkFile1Path;
        reqWorkFile1_ = ReqWorkFile1Path;
        folder_ = folder;

        // Left-overs of an unclean end: the data files the old work files
        // name. Only our own data files in our folder are deleted, whatever
        // the old file says.
        for (const std::string* wf : {&workFile_, &workFile1_}) {
            std::string old, err;
            if (!ReadPrivate(*wf, old, err)) continue;
            for (const char* tag : {"UpReqFile", "UpResFile", "DnReqFile", "DnResFile"}) {
                pax::XmlCursor cur(old);
                bool found = true;
                for (;;) {
                    std::string_view v = cur.Next(tag, &found);
                    if (!found) break;
                    RemoveIfOurs(std::string(v));
                }
            }
        }

        maxConnections_ = MaxConnections;
        items_ = std::make_unique<FileTxItems>();
        std::string err;
        if (!CreateEmpty(reqWorkFile_, err) || !CreateEmpty(reqWorkFile1_, err)) {
            items_.reset();
            Fail(err);
        }
        reqSize_ = reqSize1_ = 0;
        lastSum_ = lastSum1_ = -1;
        refreshedOnce_ = false;
        WriteWorkFile();
        WriteWorkFile1();
        detTime_ = DetTime;
        watch_ = FileTxWatch::Open(folder_);
        timer_ = std::make_unique<paxZoTimer>();
        timer_->OnTimer = [this] { OnTimer(); };
        SetDetTime(DetTime);
        timer_->SetEnabled(true);
        pax::Delay(Pacing.AfterEvent);
    });
}

void FileTxSrv::WriteWorkFile() {
    const std::string S = Log.IsDebug ? "\r\n" : "";
    std::string t;
    t += "<ReqWkFile>" + reqWorkFile_ + "</ReqWkFile>\r\n";
    t += "<ReqFile1>" + workFile1_ + "</ReqFile1>\r\n";
    t += "<ReqWkFile1>" + reqWorkFile1_ + "</ReqWkFile1>\r\n";
    t += "<TxTimeout>" + NumText(txTimeout_) + "</TxTimeout>\r\n";
    t += "<RefreshTime>" + NumText(refreshTime_) + "</RefreshTime>\r\n";
    int32_t n = 0;
    if (items_) {
        for (const auto& c : *items_) {
            t += "<FileTx ID=" + c->ID + ">" + S + "<CnSta>" + std::to_string(c->ConnStatus) + "</CnSta>" + S +
                 "<UpSta>" + std::to_string(c->UpTxStatus) + "</UpSta>" + S + "<UpSeq>" + std::to_string(c->UpTxSeq) +
                 "</UpSeq>" + S + "<UpReqFile>" + c->UpTxReqFileName +
                 "</UpReqFile>" + S + "<UpResFile>" + c->UpTxResFileName + "</UpResFile>" + S + "</FileTx>" + S;
            ++n;
        }
    }
    t += "<TotalFileTx>" + std::to_string(n) + "</TotalFileTx>";
    // Readers notice a change by the size alone: never write the same size
    // twice. The size is that of the file, in code-page bytes.
    std::string bytes = pax::Utf8ToGb18030(t);
    int64_t sum = static_cast<int64_t>(bytes.size());
    if (sum == lastSum_) {
        bytes += " ";
        ++sum;
    }
    lastSum_ = sum;
    std::string err;
    if (!WritePrivateBytes(workFile_, bytes, err)) Fail("Save WorkFile Fail:" + err + "\r\n" + workFile_);
    mustSave_ = false;
    pax::Delay(Pacing.AfterWorkFileWrite);
}

void FileTxSrv::WriteWorkFile1() {
    const std::string S = Log.IsDebug ? "\r\n" : "";
    std::string t;
    int32_t n = 0;
    if (items_) {
        for (const auto& c : *items_) {
            t += "<FileTx ID=" + c->ID + ">" + S + "<DnSta>" + std::to_string(c->DownTxStatus) + "</DnSta>" + S +
                 "<DnSeq>" + std::to_string(c->DownTxSeq) + "</DnSeq>" + S + "<DnReqFile>" + c->DownTxReqFileName +
                 "</DnReqFile>" + S + "<DnResFile>" + c->DownTxResFileName + "</DnResFile>" + S + "</FileTx>" + S;
            ++n;
        }
    }
    t += "<TotalFileTx>" + std::to_string(n) + "</TotalFileTx>";
    std::string bytes = pax::Utf8ToGb18030(t);
    int64_t sum = static_cast<int64_t>(bytes.size());
    if (sum == lastSum1_) {
        bytes += " ";
        ++sum;
    }
    lastSum1_ = sum;
    std::string err;
    if (!WritePrivateBytes(workFile1_, bytes, err)) Fail("Save WorkFile1 Fail:" + err + "\r\n" + workFile1_);
    mustSave1_ = false;
    pax::Delay(Pacing.AfterWorkFileWrite);
}

void FileTxSrv::CloseClient(const std::string& ID) { closeQueue_.push_back(ID); }

std::vector<std::string> FileTxSrv::LeftUpRequests(const std::string& WorkFilePath,
                                                   const std::string& ReqWorkFilePath) {
    std::vector<std::string> out;
    const std::string folder = FolderOf(WorkFilePath);
    std::string work, records, err;
    if (!pax::IsDirectlyInside(folder, ReqWorkFilePath) || !ReadPrivate(WorkFilePath, work, err) ||
        !ReadPrivate(ReqWorkFilePath, records, err))
        return out;
    // A request record still in the request file was never taken: its
    // client's request file holds the request, unless that file already
    // holds a newer one. Only our own data files in our folder are read.
    std::vector<std::string> done;
    for (const Record& r : ParseRecords(records)) {
        if (r.kind != "UpTxReq" || r.id.find_first_of("<>") != std::string::npos) continue;
        const std::string key = r.id + "/" + std::to_string(r.seq);
        if (std::find(done.begin(), done.end(), key) != done.end()) continue;
        done.push_back(key);
        std::string entry = pax::GetStr(work, "<FileTx ID=" + r.id + ">", "</FileTx>", false);
        const std::string file = pax::GetStr(entry, "<UpReqFile>", "</UpReqFile>", false);
        if (file.empty() || !pax::IsDirectlyInside(folder, file) || !IsDataFileName(file)) continue;
        std::string text;
        if (!ReadPrivate(file, text, err)) continue;
        int64_t fileSeq = 0;
        std::string req = SplitSeq(text, fileSeq);
        if (r.seq > 0 && fileSeq > 0 && fileSeq != r.seq) continue;
        out.push_back(req);
    }
    return out;
}

void FileTxSrv::SaveFileTxItems() {
    RunOpt("SaveFileTxItems", [&] { WriteWorkFile(); });
}

void FileTxSrv::SaveFileTxItems1() {
    RunOpt("SaveFileTxItems1", [&] { WriteWorkFile1(); });
}

std::string FileTxSrv::NewDataFile() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder_ + "/" + kDataPrefix + pax::GetRandString(8, xpGetRandString_NumberAndLetter) + kDataSuffix;
        // O_EXCL reserves the name: it is not in use by anyone.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) Fail("Create data file Fail:" + Errno() + "\r\n" + path);
    }
    Fail("Create data file Fail: no free name in " + folder_);
}

void FileTxSrv::DeleteClientFiles(const FileTxItem& c) {
    for (const std::string* f : {&c.UpTxReqFileName, &c.UpTxResFileName, &c.DownTxReqFileName, &c.DownTxResFileName}) {
        RemoveIfOurs(*f);
        pax::DoEvents();
    }
}

void FileTxSrv::StartDown(FileTxItem& c, const std::string& req) {
    c.DownTxStatus = ftTxStatus_Req;
    c.DownTxReqTime = pax::SteadyNow();
    ++c.DownTxSeq;
    std::string err;
    WritePrivate(c.DownTxReqFileName, req, err);  // errors ignored: the client times out
    mustSave1_ = true;
}

void FileTxSrv::SendDownTx(const std::string& ReqString, const std::string& ID, const std::string& NotSendList) {
    RunOpt("SendDownTx", [&] {
        if (!items_) Fail("FileTxServer(" + workFile_ + ") Not Started");
        for (const auto& c : *items_) {
            if (c->ConnStatus != ftConnStatus_Conneted) continue;
            bool target = ID.empty() ? NotSendList.find("<" + c->ID + ">") == std::string::npos : pax::IEquals(c->ID, ID);
            if (!target) continue;
            bool free = c->DownTxStatus == ftTxStatus_Free || c->DownTxStatus == ftTxStatus_ReqTimeout;
            // A client still busy with the previous down request gets this
            // one when that one ends: every window sees every change.
            if (free && c->PendingDown.empty()) StartDown(*c, ReqString);
            else c->PendingDown.push_back(ReqString);
            if (!ID.empty()) break;
        }
        if (mustSave1_) {
            WriteWorkFile1();
            pax::DoEvents();
        }
        pax::Delay(Pacing.AfterEvent);
    });
}

void FileTxSrv::Shutdown() {
    RunOpt("Shutdown", [&] {
        if (timer_) timer_->SetEnabled(false);
        if (!items_) {
            SetOpt(-1, "FileTxServer(" + workFile_ + ") Not Started");
            return;
        }
        for (const std::string* f : {&workFile_, &reqWorkFile_, &workFile1_, &reqWorkFile1_}) ::unlink(f->c_str());
        auto items = std::move(items_);
        for (const auto& c : *items) DeleteClientFiles(*c);
    });
}

void FileTxSrv::HandleUpTxReq(FileTxItem& c, int64_t seq) {
    std::string file, err;
    if (!ReadPrivate(c.UpTxReqFileName, file, err)) {
        c.UpTxStatus = ftTxStatus_Req;
        c.UpTxReqTime = pax::SteadyNow();
        LogText("oGETimer_Timer Open UpTxReqFileName Fail:" + err + "\r\n" + c.UpTxReqFileName);
        mustSave_ = true;
        return;  // stays 1 until the time-out
    }
    int64_t fileSeq = 0;
    std::string req = SplitSeq(file, fileSeq);
    // The client gave up on this request and has written a newer one
    // whose own record follows: the old record is void.
    if (seq > 0 && fileSeq > 0 && fileSeq != seq) return;
    c.UpTxStatus = ftTxStatus_Req;
    c.UpTxReqTime = pax::SteadyNow();
    c.UpTxSeq = seq > 0 ? seq : fileSeq;
    mustSave_ = true;
    pax::DoEvents();
    std::string res, opt = "OK";
    if (events_) events_->UpTxReq(c.ID, req, res, opt);
    pax::Delay(Pacing.AfterEvent);
    if (opt != "OK") {
        res = "RaiseEvent UpTxReq Fail:" + opt;
        LogText(res);
    }
    c.UpTxStatus = ftTxStatus_Res;
    if (!WritePrivate(c.UpTxResFileName, res, err))
        LogText("oGETimer_Timer Save UpTxResFileName Fail:" + err + "\r\n" + c.UpTxResFileName);
    mustSave_ = true;
}

void FileTxSrv::HandlePendingUp(FileTxItem& c) {
    if (c.PendingUpSeq == 0) return;
    int64_t seq = c.PendingUpSeq > 0 ? c.PendingUpSeq : 0;
    c.PendingUpSeq = 0;
    HandleUpTxReq(c, seq);
}

void FileTxSrv::Tick() {
    // A handler that waits runs the loop again: never start a tick inside one.
    if (inTick_ || !items_) return;
    inTick_ = true;
    struct Leave {
        bool& f;
        ~Leave() { f = false; }
    } leave{inTick_};
    m_Err.SetFunctionName("oGETimer_Timer");
    try {
        if (mustSave_) WriteWorkFile();
        if (mustSave1_) WriteWorkFile1();

        std::string text, err;
        if (FileSize(reqWorkFile_) > 0) {
            if (!TakeLocked(reqWorkFile_, text, err)) Fail("Take ReqWorkFile Fail:" + err + "\r\n" + reqWorkFile_);
            reqSize_ = 0;
            // Records are handled in the order they were appended, so a
            // client that registers again is known before its next request.
            for (const Record& r : ParseRecords(text)) {
                if (!items_) return;  // shut down by a handler
                auto c = items_->TryItem(r.id);
                if (r.kind == "ConnReq") {
                    if (c) {
                        if (c->ConnStatus != ftConnStatus_Conneted) {
                            c->ConnStatus = ftConnStatus_Conneted;
                            c->ConnTime = pax::SteadyNow();
                            c->UpTxStatus = c->DownTxStatus = ftTxStatus_Free;
                            mustSave_ = mustSave1_ = true;
                        }
                    } else {
                        std::string a = NewDataFile(), b = NewDataFile(), d = NewDataFile(), e = NewDataFile();
                        items_->Add(r.id, a, b, d, e, ftConnStatus_Conneted);
                        mustSave_ = mustSave1_ = true;
                    }
                } else if (r.kind == "UpTxReq") {
                    if (!c) continue;
                    if (c->UpTxStatus == ftTxStatus_Req || c->UpTxStatus == ftTxStatus_Res) {
                        // The client could not yet see that its previous
                        // request is still open: handle this one when it closes.
                        c->PendingUpSeq = r.seq > 0 ? r.seq : -1;
                        continue;
                    }
                    HandleUpTxReq(*c, r.seq);
                    if (items_ && mustSave_) WriteWorkFile();
                } else if (r.kind == "UpTxRes") {
                    if (c && c->UpTxStatus == ftTxStatus_Res && (r.seq == 0 || r.seq == c->UpTxSeq)) {
                        c->UpTxStatus = ftTxStatus_Free;
                        mustSave_ = true;
                        HandlePendingUp(*c);
                    }
                } else if (r.kind == "CloseReq") {
                    if (!c) continue;
                    DeleteClientFiles(*c);
                    if (!items_) return;
                    if (items_->TryItem(r.id)) items_->Remove(r.id);
                    mustSave_ = mustSave1_ = true;
                }
            }
            if (!items_) return;
            if (mustSave_) WriteWorkFile();
        }
        // Clients the owner closed, as if they had sent their close record.
        while (!closeQueue_.empty() && items_) {
            std::string id = std::move(closeQueue_.front());
            closeQueue_.pop_front();
            auto c = items_->TryItem(id);
            if (!c) continue;
            DeleteClientFiles(*c);
            if (items_ && items_->TryItem(id)) items_->Remove(id);
            mustSave_ = mustSave1_ = true;
        }
        if (!items_) return;

        if (FileSize(reqWorkFile1_) > 0) {
            if (!TakeLocked(reqWorkFile1_, text, err)) Fail("Take ReqWorkFile1 Fail:" + err + "\r\n" + reqWorkFile1_);
            reqSize1_ = 0;
            for (const Record& r : ParseRecords(text)) {
                if (!items_) return;
                if (r.kind != "DnTxRes") continue;
                auto c = items_->TryItem(r.id);
                if (!c || c->DownTxStatus != ftTxStatus_Req || (r.seq > 0 && r.seq != c->DownTxSeq)) continue;
                std::string res;
                if (!ReadPrivate(c->DownTxResFileName, res, err)) {
                    LogText("oGETimer_Timer Open DownTxResFileName Fail:" + err + "\r\n" + c->DownTxResFileName);
                } else {
                    c->DownTxStatus = ftTxStatus_Res;
                    if (res.empty()) res = " ";
                    std::string opt = "OK";
                    if (events_) events_->DownTxRes(c->ID, res, opt);
                    pax::Delay(Pacing.AfterEvent);
                    if (opt != "OK") LogText("RaiseEvent DownTxRes Fail:" + opt);
                    if (!items_) return;
                }
                c->DownTxStatus = ftTxStatus_Free;
                mustSave1_ = true;
                if (!c->PendingDown.empty()) {
                    std::string next = std::move(c->PendingDown.front());
                    c->PendingDown.pop_front();
                    StartDown(*c, next);
                }
            }
            if (mustSave1_) WriteWorkFile1();
        }

        for (const auto& c : *items_) {
            if (c->UpTxStatus == ftTxStatus_Req && c->UpTxReqTime != pax::SteadyTime{} &&
                SecondsPassed(c->UpTxReqTime, std::floor(txTimeout_) + 1)) {
                c->UpTxStatus = ftTxStatus_ReqTimeout;
                mustSave_ = true;
                HandlePendingUp(*c);
                if (!items_) return;
            }
            if (c->DownTxStatus == ftTxStatus_Req && c->DownTxReqTime != pax::SteadyTime{} &&
                SecondsPassed(c->DownTxReqTime, std::floor(txTimeout_) + 1)) {
                c->DownTxStatus = ftTxStatus_ReqTimeout;
                mustSave1_ = true;
                if (!c->PendingDown.empty()) {
                    std::string next = std::move(c->PendingDown.front());
                    c->PendingDown.pop_front();
                    StartDown(*c, next);
                }
            }
        }
        if (mustSave_) WriteWorkFile();
        if (mustSave1_) WriteWorkFile1();
        if (!refreshedOnce_ || SecondsPassed(lastRefresh_, refreshTime_)) {
            WriteWorkFile();
            lastRefresh_ = pax::SteadyNow();
            refreshedOnce_ = true;
        }
        m_Err.Clear();
    } catch (const std::exception& e) {
        // Errors of a tick are logged and never stop the timer.
        const auto* run = dynamic_cast<const pax::paxRunError*>(&e);
        m_Err.RaiseError(run && run->Number() != pax::paxErr_NoNumber ? run : nullptr, run ? run->Line() : 0, e.what(),
                         pax::PIDNow());
        m_Err.SetLogFileName(Log.LogFilePath);
        m_Err.LogToFile();
        m_Err.Clear();
    }
}

// ---- FileTxCli ----

FileTxCli::FileTxCli() : paxOptResult("FileTxCli"), own_(std::make_shared<FileTxItem>()) {
    Log.IsDebug = KelvoSettings().IsDebug;
    Log.LogFilePath = KelvoSettings().LogFilePath;
    m_Err.SetLogFileName(Log.LogFilePath);
}

FileTxCli::~FileTxCli() = default;

void FileTxCli::SetDetTime(double s) {
    detTime_ = s;
    if (timer_) timer_->SetInterval(watch_ ? std::min(s, kWatchStep) : s);
}

void FileTxCli::OnTimer() {
    TimerStep(inTick_, watch_.get(), detTime_, [this] { Tick(); });
}

bool FileTxCli::TimerEnabled() const { return timer_ && timer_->Enabled(); }

bool FileTxCli::Elapsed(pax::SteadyTime since, double seconds) const { return SecondsPassed(since, seconds); }

bool FileTxCli::ReadFile(const std::string& path, std::string& text, std::string& err) {
    if (!pax::IsDirectlyInside(folder_, path)) {
        err = path + ": outside the exchange folder " + folder_;
        return false;
    }
    return ReadPrivate(path, text, err);
}

bool FileTxCli::AppendRecord(const std::string& path, const std::string& record, std::string& err) {
    if (!pax::IsDirectlyInside(folder_, path)) {
        err = path + ": outside the exchange folder " + folder_;
        return false;
    }
    return AppendLocked(path, record, err);
}

void FileTxCli::Connect(const std::string& WorkFilePath) {
    RunOpt("Connect", [&] {
        if (own_->ConnStatus == ftConnStatus_Conneted && TimerEnabled()) return;
        workFile_ = WorkFilePath;
        auto start = pax::SteadyNow();
        auto timeoutText = [&] { return "Connect Timeout(" + NumText(connTimeout_) + ")"; };

        // The exchange folder must be this user's private folder; every path
        // the work file names must lie directly inside it.
        folder_ = FolderOf(workFile_);
        std::string text, err, last;
        for (;;) {
            std::string r = pax::CheckPrivateFolder(folder_);
            if (r == "OK" && ReadPrivate(workFile_, text, err)) break;
            last = (r == "OK" ? err : r) + "\r\nOpen WorkFile:" + workFile_;
            SetOpt(0, last);
            if (Elapsed(start, connTimeout_)) Fail(timeoutText() + last);
            pax::Delay(Pacing.RetryOpen);
        }
        std::string req = pax::GetStr(text, "<ReqWkFile>", "</ReqWkFile>", false);
        std::string wf1 = pax::GetStr(text, "<ReqFile1>", "</ReqFile1>", false);
        std::string req1 = pax::GetStr(text, "<ReqWkFile1>", "</ReqWkFile1>", false);
        for (const std::string* p : {&req, &wf1, &req1})
            if (!pax::IsDirectlyInside(folder_, *p))
                Fail("Refused work file " + workFile_ + ": " + *p + " is not in " + folder_);
        reqWorkFile_ = req;
        workFile1_ = wf1;
        reqWorkFile1_ = req1;
        int32_t to = pax::ZoCLng(pax::GetStr(text, "<TxTimeout>", "</TxTimeout>", false));
        txTimeout_ = to <= 0 ? 30 : to;
        int32_t rf = pax::ZoCLng(pax::GetStr(text, "<RefreshTime>", "</RefreshTime>", false));
        refreshTime_ = rf <= 0 ? 65 : rf + 5;

        // The request file must be there (the server made it): a client never creates it.
        for (;;) {
            int fd = pax::OpenPrivateFile(reqWorkFile_, O_WRONLY | O_APPEND, err);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            last = err + "\r\nOpen ReqWorkFile:" + reqWorkFile_;
            SetOpt(0, last);
            if (Elapsed(start, connTimeout_)) Fail(timeoutText() + last);
            pax::Delay(Pacing.RetryOpen);
        }

        own_->ID = pax::GetRandString(8, xpGetRandString_NumberAndLetter);
        own_->ConnStatus = ftConnStatus_Free;
        own_->UpTxStatus = own_->DownTxStatus = ftTxStatus_Free;
        awaiting_ = false;
        ackedSeq_ = 0;
        lastDownSeq_ = 0;
        seenKey_ = seenKey1_ = FileKey{};
        if (!AppendRecord(reqWorkFile_, MakeRecord("ConnReq", own_->ID), err))
            Fail(err + "\r\nOpen ReqWorkFile:" + reqWorkFile_);
        if (!timer_) {
            timer_ = std::make_unique<paxZoTimer>();
            timer_->OnTimer = [this] { OnTimer(); };
        }
        watch_ = FileTxWatch::Open(folder_);
        SetDetTime(detTime_);
        timer_->SetEnabled(true);
        SetOpt(0, "OK");
        for (;;) {
            pax::Delay(WaitStep(Pacing));
            if (own_->ConnStatus == ftConnStatus_Conneted) break;
            if (Elapsed(start, connTimeout_)) Fail(timeoutText());
        }
    });
}

bool FileTxCli::ServerGone() const {
    // The server's shutdown removes the shared files; nothing else does
    // (they are replaced by rename, never removed, while it runs).
    return !reqWorkFile_.empty() && FileSize(reqWorkFile_) < 0 && errno == ENOENT;
}

void FileTxCli::CloseConnect() {
    RunOpt("CloseConnect", [&] {
        auto start = pax::SteadyNow();
        std::string err, last;
        for (;;) {
            if (AppendRecord(reqWorkFile_, MakeRecord("CloseReq", own_->ID), err)) break;
            // A server that has ended took every registration with it:
            // there is nothing left to close, and nothing to wait for.
            if (reqWorkFile_.empty() || ServerGone()) break;
            last = err + "\r\nOpen ReqWorkFile:" + reqWorkFile_;
            if (Elapsed(start, connTimeout_)) Fail("Close Connect Timeout(" + NumText(connTimeout_) + ")" + last);
            pax::Delay(Pacing.RetryOpen);
        }
        if (timer_) timer_->SetEnabled(false);
        // The old registration is gone: a later Connect must not take the
        // status of the old entry for the new one.
        own_->ConnStatus = ftConnStatus_Free;
        own_->UpTxStatus = own_->DownTxStatus = ftTxStatus_Free;
    });
}

void FileTxCli::SendUpTx(const std::string& ReqString, bool IsWait) {
    RunOpt("SendUpTx", [&] {
        try {
            if (own_->ConnStatus != ftConnStatus_Conneted || !TimerEnabled()) {
                Connect(workFile_);
                if (OptStatus() != 0) Fail("SendUpTx " + OptString());
            }
            // A restarted server knows nothing of this client: check the
            // registration before every request (a small read), not only
            // once the refresh time has passed, so no request goes to a
            // server that would drop it.
            {
                std::string text, err;
                if (!ReadFile(workFile_, text, err)) Fail(err + "\r\nSendUpTx Open WorkFile:" + workFile_);
                std::string tag = "<FileTx ID=" + own_->ID + ">";
                std::size_t p = text.find(tag);
                if (p == std::string::npos || text.find("</FileTx>", p) == std::string::npos) {
                    CloseConnect();
                    Connect(workFile_);
                    if (OptStatus() != 0) Fail("SendUpTx ReConnect " + OptString());
                } else {
                    lastFound_ = pax::SteadyNow();
                }
            }
            const std::string req = ReqString.empty() ? " " : ReqString;
            auto start = pax::SteadyNow();
            // One up request at a time: a request sent without waiting is
            // open until its answer came (or its time ran out). The server
            // itself holds a request that comes while the previous one is
            // still open on its side, so there is no need to wait for that.
            while (awaiting_) {
                if (Elapsed(sentAt_, txTimeout_)) {
                    awaiting_ = false;
                    break;
                }
                if (Elapsed(start, txTimeout_)) Fail("SendUpTx Busy");
                if (ServerGone()) {
                    awaiting_ = false;
                    Fail(ServerGoneText());
                }
                pax::Delay(WaitStep(Pacing));
            }
            std::string err, last;
            for (;;) {
                if (Elapsed(start, txTimeout_)) Fail("SendUpTx Timeout(" + NumText(txTimeout_) + ")" + last);
                if (!pax::IsDirectlyInside(folder_, own_->UpTxReqFileName)) {
                    last = own_->UpTxReqFileName + ": outside the exchange folder\r\nOpen UpReqTxFile:" +
                           own_->UpTxReqFileName;
                } else if (!WritePrivate(own_->UpTxReqFileName, WithSeq(upSeq_ + 1, req), err)) {
                    last = err + "\r\nOpen UpReqTxFile:" + own_->UpTxReqFileName;
                } else {
                    ++upSeq_;
                    answered_ = false;
                    awaiting_ = true;
                    isWait_ = IsWait;
                    if (AppendRecord(reqWorkFile_, MakeRecord("UpTxReq", own_->ID, upSeq_), err)) break;
                    awaiting_ = false;
                    last = err + "\r\nOpen ReqWorkFile:" + reqWorkFile_;
                }
                // No retry can reach a server that has ended.
                if (ServerGone()) Fail(ServerGoneText());
                pax::Delay(Pacing.RetryOpen);
            }
            auto sent = pax::SteadyNow();
            sentAt_ = sent;
            if (IsWait) {
                for (;;) {
                    pax::Delay(WaitStep(Pacing));
                    if (answered_) break;
                    if (Elapsed(sent, txTimeout_)) {
                        awaiting_ = false;  // a late answer to it is acknowledged, not taken
                        Fail("SendUpTx Timeout(" + NumText(txTimeout_) + ")");
                    }
                    // A server that ends meanwhile never answers: a closing
                    // window does not wait out the time-out for it.
                    if (ServerGone()) {
                        awaiting_ = false;
                        Fail(ServerGoneText());
                    }
                }
            }
        } catch (...) {
            if (Log.IsDebug && !Log.LogFilePath.empty())
                pax::OptLogInf(pax::MaskSecrets("SendUpTx.ReqString=" + ReqString), Log.LogFilePath, true);
            throw;
        }
    });
}

std::string FileTxCli::ServerGoneText() const {
    return std::string(std::strerror(ENOENT)) + "\r\nSendUpTx Open WorkFile:" + workFile_;
}

bool FileTxCli::ReadOwnEntry(bool up) {
    const std::string& path = up ? workFile_ : workFile1_;
    auto start = pax::SteadyNow();
    std::string prev = OptString();
    for (;;) {
        std::string text, err;
        if (!ReadFile(path, text, err)) {
            // A server that has ended removed its files: there is nothing to
            // read, and waiting for them would hold up every caller of the
            // tick (a closing window's last request among them).
            if (ServerGone()) return false;
            SetOpt(OptStatus(), err + "\r\n" + (up ? "Open WorkFile:" : "Open WorkFile1:") + path);
        } else {
            std::string entry = pax::GetStr(text, "<FileTx ID=" + own_->ID + ">", "</FileTx>", false);
            if (!entry.empty()) {
                if (up) {
                    std::string rq = pax::GetStr(entry, "<UpReqFile>", "</UpReqFile>", false);
                    std::string rs = pax::GetStr(entry, "<UpResFile>", "</UpResFile>", false);
                    if (!pax::IsDirectlyInside(folder_, rq) || !pax::IsDirectlyInside(folder_, rs)) {
                        own_->ConnStatus = ftConnStatus_Unknow;
                        SetOpt(-1, "Refused work file " + path + ": a data file is not in " + folder_);
                        return false;
                    }
                    own_->ConnStatus = static_cast<ftConnStatus>(pax::ZoCLng(pax::GetStr(entry, "<CnSta>", "</CnSta>", false)));
                    own_->UpTxStatus = static_cast<ftTxStatus>(pax::ZoCLng(pax::GetStr(entry, "<UpSta>", "</UpSta>", false)));
                    own_->UpTxSeq = pax::ZoCLng(pax::GetStr(entry, "<UpSeq>", "</UpSeq>", false));
                    own_->UpTxReqFileName = rq;
                    own_->UpTxResFileName = rs;
                } else {
                    std::string rq = pax::GetStr(entry, "<DnReqFile>", "</DnReqFile>", false);
                    std::string rs = pax::GetStr(entry, "<DnResFile>", "</DnResFile>", false);
                    if (!pax::IsDirectlyInside(folder_, rq) || !pax::IsDirectlyInside(folder_, rs)) {
                        own_->ConnStatus = ftConnStatus_Unknow;
                        SetOpt(-1, "Refused work file " + path + ": a data file is not in " + folder_);
                        return false;
                    }
                    own_->DownTxStatus = static_cast<ftTxStatus>(pax::ZoCLng(pax::GetStr(entry, "<DnSta>", "</DnSta>", false)));
                    own_->DownTxSeq = pax::ZoCLng(pax::GetStr(entry, "<DnSeq>", "</DnSeq>", false));
                    own_->DownTxReqFileName = rq;
                    own_->DownTxResFileName = rs;
                }
                lastFound_ = pax::SteadyNow();
                return true;
            }
            // Not there: a complete file means this client is not (or no
            // longer, after a server restart) registered.
            if (text.find("<TotalFileTx>") != std::string::npos) {
                if (own_->ConnStatus == ftConnStatus_Conneted) own_->ConnStatus = ftConnStatus_Free;
                return false;
            }
        }
        if (Elapsed(start, txTimeout_)) {
            own_->ConnStatus = ftConnStatus_Unknow;
            SetOpt(-1, std::string(up ? "GetFileTxItem Timeout(" : "GetFile1TxItem Timeout(") + NumText(connTimeout_) +
                           ")" + prev);
            return false;
        }
        pax::Delay(Pacing.RetryOpen);
    }
}

void FileTxCli::Tick() {
    if (inTick_) return;
    inTick_ = true;
    struct Leave {
        bool& f;
        ~Leave() { f = false; }
    } leave{inTick_};
    try {
        // A reader that was slow can miss a version of the same size as the
        // one it saw: besides the size, compare time and identity, and look
        // again every few ticks anyway (the entry is read only when due).
        bool look = ++ticks_ % 10 == 0;
        FileKey key = StatKey(workFile_);
        // A missing work file means the server has ended: nothing to read
        // (waiting for it here would stall the window on every tick).
        if (key.size < 0) {
            seenKey_ = key;
            return;
        }
        if (key != seenKey_ || look) {
            seenKey_ = key;
            pax::DoEvents();
            ReadOwnEntry(true);
            if (own_->ConnStatus == ftConnStatus_Conneted && own_->UpTxStatus == ftTxStatus_Res &&
                own_->UpTxSeq != ackedSeq_) {
                // Each answer is acknowledged once, however often the work
                // file changes before the server notes it; only the answer
                // to the request being waited for is taken.
                int64_t seq = own_->UpTxSeq;
                ackedSeq_ = seq;
                std::string err;
                if (awaiting_ && seq == upSeq_) {
                    awaiting_ = false;
                    std::string opt = "OK";
                    if (!ReadFile(own_->UpTxResFileName, upTxResString_, err)) {
                        upTxResString_.clear();
                        opt = err;
                    }
                    answered_ = true;
                    if (!isWait_ && events_) {
                        std::string res = upTxResString_;
                        events_->UpTxRes(res, opt);
                        pax::Delay(Pacing.AfterEvent);
                    }
                }
                AppendRecord(reqWorkFile_, MakeRecord("UpTxRes", own_->ID, seq), err);
            }
        }
        FileKey key1 = StatKey(workFile1_);
        if (key1.size >= 0 && (key1 != seenKey1_ || look)) {
            seenKey1_ = key1;
            pax::DoEvents();
            ReadOwnEntry(false);
            if (own_->ConnStatus == ftConnStatus_Conneted && own_->DownTxStatus == ftTxStatus_Req &&
                own_->DownTxSeq != lastDownSeq_) {
                lastDownSeq_ = own_->DownTxSeq;
                std::string err, opt = "OK";
                if (!ReadFile(own_->DownTxReqFileName, downTxReqString_, err)) {
                    downTxReqString_.clear();
                    opt = err;
                }
                std::string req = downTxReqString_, res;
                if (DownTxSeen) DownTxSeen(downTxReqString_);
                if (events_) events_->DownTxReq(req, res, opt);
                pax::Delay(Pacing.AfterEvent);
                if (pax::IsDirectlyInside(folder_, own_->DownTxResFileName)) WritePrivate(own_->DownTxResFileName, res, err);
                AppendRecord(reqWorkFile1_, MakeRecord("DnTxRes", own_->ID, lastDownSeq_), err);
            }
        }
    } catch (...) {
        // A client tick never fails its caller.
    }
}
