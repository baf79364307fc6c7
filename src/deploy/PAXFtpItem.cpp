/*
 * Runs FTP commands one at a time over libcurl's multi interface. Each public command runs its
 * work inside RunOpt and resolves paths to absolute ones through Absolute and CurrentFolder, which
 * caches the reply to PWD in cwd_. It then calls Run, which reconfigures the one shared Transfer
 * for the Op, adds it to the multi handle and waits, while Drive advances libcurl, raises the
 * listener's ticks and turns the outcome into status_ and the option result. OnDebug watches the
 * control connection: it records sent lines through NoteSent and captures the last reply, plus the
 * reply to the caller's own commands, which CurrentFolder and Size read. ParseListing turns
 * listing bodies into entries.
 */
#include "PAXFtpItem.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <curl/curl.h>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "CurlShared.h"
#include "KelvoSettings.h"
#include "KelvoText.h"
#include "paxFile.h"
#include "paxText.h"

namespace {

using kelvo::curlshared::GlobalInit;
using kelvo::curlshared::Seconds4;

// How often a running command reports that it still runs.
constexpr auto kTickInterval = std::chrono::seconds(3);
// A listing or a downloaded file larger than this fails.
constexpr int64_t kMaxBody = int64_t(256) << 20;

// Changes only the ASCII letters A to Z; any other byte, including each byte of a UTF-8 name,
// passes unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Filled by ParseServer: scheme is set as soon as the separator is found, hostPort only when the
// whole text is accepted.
struct ServerParts {
    std::string scheme;  // ftp, ftpes or ftps
    std::string hostPort;
};

// "" and the parts, or why the server text cannot be used.
std::string ParseServer(const std::string& server, ServerParts& p) {
    const std::size_t s = server.find("://");
    if (s == std::string::npos) return KelvoText("Main", "__FtpServerEmpty", "没有填写FTP服务器。");
    p.scheme = Lower(server.substr(0, s));
    if (p.scheme != "ftp" && p.scheme != "ftpes" && p.scheme != "ftps")
        return KelvoText("Main", "__FtpBadScheme",
                         "不支持的FTP服务器地址协议，请使用 ftp://、ftpes://（显式TLS）或 ftps://（隐式TLS）。");
    std::string rest = server.substr(s + 3);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return KelvoText("Main", "__FtpServerEmpty", "没有填写FTP服务器。");
    // Control bytes, space, DEL and path, query or fragment characters are refused, so only a host
    // with an optional port remains; bytes from 0x80 up pass.
    for (unsigned char c : rest) {
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#')
            return KelvoText("Main", "__FtpBadHost", "FTP服务器地址只能是主机名或IP地址，可带端口（主机:端口）。");
        // User information gets its own message because user and password belong in their own
        // settings, which Run hands to libcurl as options.
        if (c == '@')
            return KelvoText("Main", "__FtpHostUser",
                             "FTP服务器地址中不能含有用户名或密码，请填写在FTP用户和密码中。");
    }
    p.hostPort = rest;
    return {};
}

// Keeps unreserved characters and '/', and writes every other byte as %XX in upper-case hex. For
// example "a b" becomes "a%20b", and a UTF-8 byte 0xE4 becomes "%E4".
std::string PercentPath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "/a/./b/../c/" -> "/a/c"; never above the root.
std::string Normalize(const std::string& abs) {
    std::vector<std::string> parts;
    std::size_t p = 0;
    while (p <= abs.size()) {
        std::size_t e = abs.find('/', p);
        if (e == std::string::npos) e = abs.size();
        std::string seg = abs.substr(p, e - p);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        p = e + 1;
    }
    std::string out;
    for (const auto& s : parts) out += "/" + s;
    return out.empty() ? "/" : out;
}

// The folder of a "257" reply: the text in double quotes, "" standing for ".
std::string QuotedPath(const std::string& reply) {
    std::size_t a = reply.find('"');
    if (a == std::string::npos) return {};
    std::string out;
    for (std::size_t i = a + 1; i < reply.size(); ++i) {
        if (reply[i] == '"') {
            if (i + 1 < reply.size() && reply[i + 1] == '"') {
                out += '"';
                ++i;
                continue;
            }
            return out;
        }
        out += reply[i];
    }
    return {};
}

// Reads the first three digits as a number, or returns 0. A continuation line such as "550-..."
// also gives 550, so callers check the fourth character themselves.
int32_t ReplyCode(const std::string& reply) {
    if (reply.size() >= 3 && std::isdigit(static_cast<unsigned char>(reply[0])) &&
        std::isdigit(static_cast<unsigned char>(reply[1])) && std::isdigit(static_cast<unsigned char>(reply[2])))
        return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
    return 0;
}

}  // namespace

// The libcurl side: a multi handle (which keeps the FTP session open between
// commands) and one easy handle.
struct PAXFtpItem::Transfer {
    // Kept across commands so that libcurl's connection cache can reuse the logged-in control
    // connection for the next command.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // Built in Run from the caller's commands. It must outlive the transfer because the easy
    // handle points at it, so it is freed only before the next command or in the destructor.
    curl_slist* quote = nullptr;
    // Cleared before each command so that a message from an earlier command is never reported.
    char errbuf[CURL_ERROR_SIZE] = {0};
    bool added = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    std::string body;
    // Set by OnBody when the size limit is crossed; Drive checks it before the libcurl result,
    // which then reads as a write error.
    bool tooLarge = false;
    int upFd = -1;
    std::vector<std::string> expect;  // our own commands, whose replies we keep
    std::string partial;              // reply lines so far
    std::string lastReply;            // the last complete reply
    std::string commandReply;         // the reply to the last of our commands
    // Set when one of the expected commands goes out and cleared by the next complete reply. With
    // RNFR and RNTO both expected, commandReply ends up as the reply to the last one sent.
    bool awaiting = false;
    PAXFtpItem* owner = nullptr;
    // Steady-clock times: start feeds useTime_, and lastTick spaces the NowRunning calls
    // kTickInterval apart.
    pax::SteadyTime start{};
    pax::SteadyTime lastTick{};

    // GlobalInit runs before any handle is made; if either handle cannot be created, the failure
    // is reported as out of memory.
    Transfer() {
        GlobalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (!multi || !easy) pax::RaiseRunError(pax::paxErr_OutOfMemory, "Out of memory");
    }
    ~Transfer() {
        // Removing a running transfer closes its connection without a QUIT,
        // so a hung server cannot hold up a cancel.
        if (added) curl_multi_remove_handle(multi, easy);
        // The easy handle leaves the multi before cleanup, and the slist and file descriptor are
        // released last, because the easy handle still points at them until it is gone.
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        FreeQuote();
        CloseUp();
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void FreeQuote() {
        if (quote) curl_slist_free_all(quote);
        quote = nullptr;
    }
    void CloseUp() {
        if (upFd >= 0) ::close(upFd);
        upFd = -1;
    }

    // Returning 0 instead of len makes libcurl abort the transfer. For example, a body of
    // 268435000 bytes plus a 1000-byte chunk exceeds the 256 MiB limit, so the chunk is refused
    // and tooLarge tells Drive why the transfer stopped.
    static size_t OnBody(char* p, size_t size, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t len = size * n;
        if (static_cast<int64_t>(t->body.size() + len) > kMaxBody) {
            t->tooLarge = true;
            return 0;
        }
        t->body.append(p, len);
        return len;
    }
    // A return of 0 at end of file tells libcurl that the upload is complete. EINTR retries the
    // read, and any other read error aborts the upload.
    static size_t OnRead(char* buf, size_t size, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        for (;;) {
            ssize_t r = ::read(t->upFd, buf, size * n);
            if (r >= 0) return static_cast<size_t>(r);
            if (errno != EINTR) return CURL_READFUNC_ABORT;
        }
    }
    // Receives libcurl's verbose trace. HEADER_OUT carries command lines sent on the control
    // connection, and HEADER_IN carries server reply lines. A sent line must equal an expected
    // command exactly, after trimming.
    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* t = static_cast<Transfer*>(self);
        if (type == CURLINFO_HEADER_OUT) {
            std::string line = pax::TrimWhite(std::string_view(data, size));
            if (t->owner) t->owner->NoteSent(line);
            for (const auto& e : t->expect)
                if (line == e) {
                    t->awaiting = true;
                    t->commandReply.clear();
                }
        } else if (type == CURLINFO_HEADER_IN) {
            t->partial.append(data, size);
            // Keeps only the last 64 KiB, so the final reply line can still be found in a very
            // long reply.
            if (t->partial.size() > 65536) t->partial.erase(0, t->partial.size() - 65536);
            // A reply ends with the line "ddd text".
            std::size_t end = t->partial.size();
            while (end > 0 && (t->partial[end - 1] == '\n' || t->partial[end - 1] == '\r')) --end;
            // Finds the start of the last line after trailing CR and LF. For example,
            // "250-first\r\n250 done\r\n" ends with "250 done", which is complete, while
            // "250-first" alone is not, because of the '-'.
            std::size_t ls = t->partial.rfind('\n', end ? end - 1 : 0);
            ls = ls == std::string::npos ? 0 : ls + 1;
            const std::string last = t->partial.substr(ls, end - ls);
            if (ReplyCode(last) != 0 && last.size() >= 4 && last[3] == ' ') {
                // The whole reply, multi-line replies included, trimmed.
                t->lastReply = pax::TrimWhite(t->partial);
                if (t->awaiting) {
                    t->commandReply = t->lastReply;
                    t->awaiting = false;
                }
                t->partial.clear();
            }
        }
        // libcurl requires the debug callback to return 0.
        return 0;
    }
};

PAXFtpItem::PAXFtpItem() : paxOptResult("PAXFtpItem", xpUseIn_Form) {}

PAXFtpItem::~PAXFtpItem() { t_.reset(); }

void PAXFtpItem::SetFtpServer(const std::string& server) {
    std::string s = pax::TrimWhite(server);
    const std::size_t sep = s.find("://");
    if (sep == std::string::npos) s = "ftp://" + s;
    // Scheme and host compare without letter case; keep them in lower case.
    server_ = Lower(s);
}

std::string PAXFtpItem::ServerError() const {
    ServerParts p;
    return ParseServer(server_, p);
}

// False as well when the server text cannot be used at all.
bool PAXFtpItem::IsClearText() const {
    ServerParts p;
    return ParseServer(server_, p).empty() && p.scheme == "ftp";
}

// MkDir uses this to stop its walk on failures that no further level could get past.
bool PAXFtpItem::IsConnectFailure(int32_t code) noexcept {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return true;
    default:
        return false;
    }
}

// Once 4000 lines are held the oldest 2000 are dropped, so the record never grows beyond 4000. A
// PASS line is recognised without regard to letter case and is stored masked.
void PAXFtpItem::NoteSent(const std::string& line) {
    if (sent_.size() >= 4000) sent_.erase(sent_.begin(), sent_.begin() + 2000);
    if (line.size() >= 5 && pax::IEquals(line.substr(0, 5), "PASS "))
        sent_.push_back("PASS ****");
    else
        sent_.push_back(line);
}

// Destroying the Transfer drops the connection without a QUIT, so no session remains.
void PAXFtpItem::DropTransfer() {
    t_.reset();
    session_ = false;
}

// cwd_ is forgotten because a new login may land in another folder.
void PAXFtpItem::ReNew() {
    t_.reset();
    t_ = std::make_unique<Transfer>();
    status_ = xpStatus_Free;
    cwd_.clear();
    session_ = false;
}

// Can be called from a NowRunning handler. Once t_ is gone, Drive sees no transfer and returns,
// and this status replaces Running.
void PAXFtpItem::Cancel() {
    DropTransfer();
    SetOpt(-1, "Operate Canceled");
    status_ = xpStatus_Error;
}

// Strips one surrounding pair of double quotes, or a lone leading or trailing one, so "\"/a b\""
// gives "/a b". CR, LF and NUL are refused because the path goes whole into a command line on the
// control connection.
std::string PAXFtpItem::CleanPath(const std::string& path) {
    std::string p = path;
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
    else if (!p.empty() && p.front() == '"') p.erase(0, 1);
    else if (!p.empty() && p.back() == '"') p.pop_back();
    for (char c : p)
        if (c == '\r' || c == '\n' || c == '\0')
            Fail(KelvoText("Main", "__FtpPathControl", "FTP路径中不能含有回车、换行或空字符。"),
                 pax::paxErr_InvalidArgument);
    return p;
}

std::string PAXFtpItem::FolderUrl(const std::string& absPath, bool isDir) const {
    ServerParts p;
    ParseServer(server_, p);
    const std::string base = (p.scheme == "ftps" ? "ftps://" : "ftp://") + p.hostPort;
    std::string url = base + "/%2F" + PercentPath(absPath.substr(1));
    if (isDir && absPath != "/") url += "/";
    return url;
}

// The handler may destroy this object. The weak copy of alive_ expires when that happens, and the
// false result tells Drive to touch no member. Exceptions from the handler are swallowed.
bool PAXFtpItem::RaiseNowRunning() {
    if (!listener_) return true;
    std::weak_ptr<int> alive = alive_;
    try {
        listener_->NowRunning(useTime_);
    } catch (...) {
    }
    return !alive.expired();
}

void PAXFtpItem::Run(Op op, const std::string& absPath, const std::vector<std::string>& quote,
                     const std::string& localFile) {
    // Refuses a command started while another one is waiting, for example from a NowRunning
    // handler.
    if (inWait_) Fail(KelvoText("Main", "__FtpBusy", "FTP命令正在执行，请稍候。"));
    const std::string why = ServerError();
    if (!why.empty()) Fail(why, pax::paxErr_InvalidArgument);
    // A timed-out or cancelled command never leaves a busy session behind;
    // after a refused command libcurl keeps or drops the session as it sees fit.
    if (status_ == xpStatus_Timeout || status_ == xpStatus_Runing || !t_) {
        t_.reset();
        t_ = std::make_unique<Transfer>();
        status_ = xpStatus_Free;
    }
    Transfer& t = *t_;
    // The handle must be out of the multi before it is reset and added again, because adding an
    // already-added handle fails.
    if (t.added) {
        curl_multi_remove_handle(t.multi, t.easy);
        t.added = false;
    }
    // Clears every option, so each command sets its full set again; the connection cache in the
    // multi handle is kept.
    curl_easy_reset(t.easy);
    t.FreeQuote();
    t.CloseUp();
    t.body.clear();
    t.tooLarge = false;
    t.done = false;
    t.result = CURLE_OK;
    t.errbuf[0] = 0;
    t.expect = quote;
    t.partial.clear();
    t.lastReply.clear();
    t.commandReply.clear();
    t.awaiting = false;
    t.owner = this;
    responseText_.clear();
    useTime_ = 0;

    ServerParts sp;
    ParseServer(server_, sp);
    CURL* e = t.easy;
    std::string url;
    // Quote and Quit use the root folder URL with NOBODY, so libcurl only logs in, or reuses the
    // session, and runs the commands without a data transfer.
    if (op == Op::Quote || op == Op::Quit) url = FolderUrl("/", true);
    else url = FolderUrl(absPath, op == Op::List);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Limits the URL to FTP and FTPS, whatever scheme the text might carry.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    // Needed for the debug callback to receive the command and reply lines that OnDebug captures.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &t);
    // Every path is absolute and goes whole into its command: no CWD walk
    // that a CD of ours could put out of step.
    curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // libcurl's own limits lie beyond the wait's, which decides.
    const long secs = (cmdTimeout_ > 0 ? cmdTimeout_ : 1) + 5;
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, secs);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, secs);
    // User and password as options: no character of theirs can change the
    // server a URL points at.
    if (!user_.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, password_.c_str());
    }
    if (sp.scheme != "ftp") {
        curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Replaces the bundle file; the system's folder of authorities stays.
        if (!caFile_.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.c_str());
    }
    for (const auto& q : quote) t.quote = curl_slist_append(t.quote, q.c_str());
    switch (op) {
    case Op::Quote:
        curl_easy_setopt(e, CURLOPT_QUOTE, t.quote);
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
    case Op::Quit:
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        break;
    case Op::List:
        // The caller chooses MLSD or LIST; the command also sits in expect, so its reply is
        // captured.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, quote.empty() ? "MLSD" : quote[0].c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        break;
    case Op::Get:
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        break;
    case Op::Put: {
        // Only a regular file is accepted, so that its size can be passed as the upload size.
        // errno is saved before CloseUp, and when it is 0 the text for EINVAL is used.
        t.upFd = ::open(localFile.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (t.upFd < 0 || ::fstat(t.upFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int err = errno;
            t.CloseUp();
            Fail(localFile + ": " + std::strerror(err ? err : EINVAL), pax::paxErr_FileNotFound);
        }
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::OnRead);
        curl_easy_setopt(e, CURLOPT_READDATA, &t);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
        break;
    }
    }
    // Times start here, so useTime_ counts from the moment the handle is added.
    t.start = t.lastTick = pax::SteadyNow();
    status_ = xpStatus_Runing;
    if (curl_multi_add_handle(t.multi, e) != CURLM_OK) {
        status_ = xpStatus_Error;
        Fail("Operate Error");
    }
    t.added = true;
    Wait();
}

// The callback covers a wait that ends before libcurl has reported the transfer done, recording
// that as an error.
void PAXFtpItem::Wait() {
    kelvo::curlshared::Waiter::Run(*this, [this] {
        // Ended without libcurl saying it is done: that is no success.
        status_ = xpStatus_Error;
        SetOpt(-1, "Operate Error");
    });
}

// Returns false only when the object was destroyed during the tick; in every other case it returns
// true. Perform fills done and result from libcurl's messages.
bool PAXFtpItem::Drive() {
    if (!t_ || !t_->added || status_ != xpStatus_Runing) return true;
    Transfer& t = *t_;
    const int running = kelvo::curlshared::Perform(t.multi, t.done, t.result);
    useTime_ = Seconds4(t.start);
    const pax::SteadyTime now = pax::SteadyNow();
    if (now - t.lastTick >= kTickInterval) {
        t.lastTick = now;
        if (!RaiseNowRunning()) return false;
        if (!t_ || status_ != xpStatus_Runing) return true;
    }
    // Taken again after the tick because a handler may have cancelled the command or replaced t_.
    Transfer& u = *t_;
    if (!u.done) {
        // With no transfer left running and nothing reported done, the handle is taken out so that
        // later calls return at once; status_ stays Running, and the next Run therefore replaces
        // the session.
        if (running == 0) {
            curl_multi_remove_handle(u.multi, u.easy);
            u.added = false;
        }
        return true;
    }
    curl_multi_remove_handle(u.multi, u.easy);
    u.added = false;
    u.CloseUp();
    // Checked first because OnBody's refusal shows up as a write error in the result.
    if (u.tooLarge) {
        SetOpt(-1, KelvoText("Main", "__AnswerTooLarge", "The answer of the web server is too large."));
        status_ = xpStatus_Error;
    } else if (u.result == CURLE_QUOTE_ERROR && ReplyCode(u.lastReply) != 0) {
        // A refused command: the server's own code and words.
        SetOpt(ReplyCode(u.lastReply), u.lastReply);
        status_ = xpStatus_Error;
    } else if (u.result != CURLE_OK) {
        std::string text = u.errbuf[0] ? std::string(u.errbuf) : std::string(curl_easy_strerror(u.result));
        const std::string reply = u.lastReply;
        // Appends the server's refusal unless libcurl's text already holds it, for example "Login
        // denied (530 Login incorrect.)".
        if (!reply.empty() && ReplyCode(reply) >= 400 && text.find(reply) == std::string::npos)
            text += " (" + reply + ")";
        SetOpt(static_cast<int32_t>(u.result), text);
        status_ = xpStatus_Error;
    } else {
        status_ = xpStatus_RunOK;
    }
    // libcurl keeps the session for the next command unless it had to close it.
    session_ = u.result == CURLE_OK || u.result == CURLE_QUOTE_ERROR;
    return true;
}

// ---- commands ----

std::string PAXFtpItem::CurrentFolder() {
    // Cached until ReNew or a successful Bye clears it; CD and GetPaths set it directly.
    if (!cwd_.empty()) return cwd_;
    Run(Op::Quote, "/", {"PWD"});
    if (OptStatus() != 0) Fail(OptString(), OptStatus());
    // For example, 257 "/home/u" is current gives "/home/u". The folder must be absolute and on a
    // single line.
    const std::string dir = t_ ? QuotedPath(t_->commandReply) : std::string();
    if (dir.empty() || dir[0] != '/' || dir.find_first_of("\r\n") != std::string::npos)
        Fail(KelvoText("Main", "__FtpNoPwd", "FTP服务器没有告知当前目录。"));
    cwd_ = Normalize(dir);
    return cwd_;
}

std::string PAXFtpItem::Absolute(const std::string& path) {
    // An absolute path needs no PWD. A relative one asks the server once: with current folder
    // "/home/u", "../x" gives "/home/x".
    const std::string p = CleanPath(path);
    if (!p.empty() && p[0] == '/') return Normalize(p);
    return Normalize(CurrentFolder() + "/" + p);
}

void PAXFtpItem::ListInto(const std::string& absFolder, std::vector<Entry>& out) {
    Run(Op::List, absFolder, {"MLSD"});
    if (OptStatus() != 0) {
        // A server without MLSD (RFC 3659) says so; ask for the plain list.
        const int32_t code = t_ ? ReplyCode(t_->lastReply) : 0;
        // These codes say that MLSD is unknown or not implemented. Resetting the result to OK lets
        // the LIST attempt decide.
        if (code == 500 || code == 501 || code == 502 || code == 504) {
            SetOpt(0, "OK");
            Run(Op::List, absFolder, {"LIST"});
        }
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
    }
    out = ParseListing(t_ ? t_->body : std::string());
}

void PAXFtpItem::LS(const std::string& Path) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("LS", [&] {
        // Cleared first so that a failed listing leaves no stale entries.
        entries_.clear();
        std::vector<Entry> list;
        ListInto(Absolute(Path.empty() ? "." : Path), list);
        std::string text;
        // For example, a file a and a folder b give "a\r\nb/\r\n".
        for (const auto& e : list) text += e.Name + (e.IsDir ? "/" : "") + "\r\n";
        entries_ = std::move(list);
        responseText_ = text;
    });
}

void PAXFtpItem::CD(const std::string& Path) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("CD", [&] {
        if (CleanPath(Path).empty()) {
            responseText_ = CurrentFolder();
            return;
        }
        const std::string abs = Absolute(Path);
        // The CWD only confirms that the folder exists. With NOCWD, every later command carries
        // its own absolute path, so cwd_ alone decides how relative paths resolve.
        Run(Op::Quote, "/", {"CWD " + abs});
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
        cwd_ = abs;
        responseText_ = abs;
    });
}

void PAXFtpItem::DELETE(const std::string& FilePath) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("DELETE", [&] {
        Run(Op::Quote, "/", {"DELE " + Absolute(FilePath)});
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
    });
}

void PAXFtpItem::Size(const std::string& FilePath) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("SIZE", [&] {
        Run(Op::Quote, "/", {"SIZE " + Absolute(FilePath)});
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
        const std::string reply = t_ ? t_->commandReply : std::string();
        // For example, "213 1024" gives "1024"; the code and the space are skipped.
        responseText_ = reply.size() > 4 ? pax::TrimWhite(reply.substr(4)) : std::string();
    });
}

void PAXFtpItem::RmDir(const std::string& Path) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("RmDir", [&] {
        Run(Op::Quote, "/", {"RMD " + Absolute(Path)});
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
    });
}

void PAXFtpItem::RENAME(const std::string& File1, const std::string& File2) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("RENAME", [&] {
        const std::string from = Absolute(File1), to = Absolute(File2);
        // Both commands go in one list, so RNFR and RNTO are sent in order on the same connection.
        Run(Op::Quote, "/", {"RNFR " + from, "RNTO " + to});
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
    });
}

void PAXFtpItem::Bye() {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("Bye", [&] {
        // The time-out stays at 5 seconds after Bye as well.
        cmdTimeout_ = 5;
        // Only an open session has something to end.
        if (!t_ || status_ == xpStatus_Timeout || !session_) return;
        // Quit sets FORBID_REUSE, so libcurl closes the connection once the command is done, and
        // session_ is false whatever the result.
        Run(Op::Quit, "/", {});
        session_ = false;
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
        cwd_.clear();
    });
}

void PAXFtpItem::MkDir(const std::string& Path) {
    m_Err.SetLogFileName(KelvoLogFile());
    // The caller's time-out is put back after the walk, which uses 10 seconds per level.
    const int32_t saved = cmdTimeout_;
    RunOpt("MkDir", [&] {
        cmdTimeout_ = 10;
        const std::string abs = Absolute(Path);
        if (abs == "/") return;  // the root always exists
        int32_t lastStatus = 0;
        std::string lastText;
        // Makes each prefix in turn: "/a/b/c" sends MKD /a, MKD /a/b, then MKD /a/b/c. A refusal
        // is cleared so the walk goes on, and only the last level's result is kept.
        std::size_t p = 1;
        while (p <= abs.size()) {
            std::size_t e = abs.find('/', p);
            if (e == std::string::npos) e = abs.size();
            Run(Op::Quote, "/", {"MKD " + abs.substr(0, e)});
            lastStatus = OptStatus();
            lastText = OptString();
            // A connection or login failure ends the walk: no level can follow.
            if (lastStatus != 0 && (IsConnectFailure(lastStatus) || status_ == xpStatus_Timeout)) break;
            SetOpt(0, "OK");
            p = e + 1;
        }
        if (lastStatus == 0) return;
        // When the last MKD was refused, a successful CWD to the folder shows that it already
        // exists.
        if (!IsConnectFailure(lastStatus) && status_ != xpStatus_Timeout) {
            // The last level exists already: the folder is there.
            Run(Op::Quote, "/", {"CWD " + abs});
            if (OptStatus() == 0) return;
        }
        Fail(lastText, lastStatus);
    });
    cmdTimeout_ = saved;
}

void PAXFtpItem::GetPaths(const std::string& Path) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("GetPaths", [&] {
        std::string p = CleanPath(Path);
        std::string result;
        std::string start;
        // Only a relative start is listed first in the result itself. Folders carry a trailing
        // slash so that child paths are built by appending: "/a/" plus "b" gives "/a/b/".
        if (!p.empty() && p[0] == '/') {
            start = Normalize(p);
        } else {
            start = Absolute(p);
            result = start + (start == "/" ? "" : "/") + "\r\n";
        }
        if (start != "/") start += "/";
        std::deque<std::pair<std::string, int>> queue{{start, 0}};
        int count = 0;
        while (!queue.empty()) {
            auto [folder, depth] = queue.front();
            queue.pop_front();
            std::vector<Entry> list;
            // The trailing slash is removed because FolderUrl adds its own for a listing.
            ListInto(folder == "/" ? folder : folder.substr(0, folder.size() - 1), list);
            for (const auto& e : list) {
                if (!e.IsDir) continue;
                // The depth of 32 and the 5000-folder limit end the walk with an error instead of
                // a partial result.
                if (depth + 1 > kMaxPathDepth)
                    Fail(KelvoText("Main", "__FtpTooDeep", "FTP目录的层次太深，已停止查找。"));
                if (++count > kMaxPaths)
                    Fail(KelvoText("Main", "__FtpTooMany", "FTP目录太多，已停止查找。"));
                const std::string child = folder + e.Name + "/";
                queue.emplace_back(child, depth + 1);
                result += child + "\r\n";
            }
        }
        const std::string back = start == "/" ? start : start.substr(0, start.size() - 1);
        // The walk ends with the start folder as the current folder.
        Run(Op::Quote, "/", {"CWD " + back});
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
        cwd_ = back;
        responseText_ = result;
    });
    // A failure whose text is still the OK left by a reset gets a text that names the command.
    if (OptStatus() != 0 && OptString() == "OK") SetOpt(OptStatus(), "Get FTP Paths Error");
}

void PAXFtpItem::PutFile(const std::string& LocalFile, const std::string& RemoteFile) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("PutFile", [&] {
        const std::string abs = Absolute(RemoteFile);
        // The root names no file, so it is refused before any connection is made.
        if (abs == "/") Fail(KelvoText("Main", "__FtpNoFileName", "没有指定FTP文件名。"), pax::paxErr_InvalidArgument);
        Run(Op::Put, abs, {}, LocalFile);
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
    });
}

void PAXFtpItem::GetFile(const std::string& RemoteFile, const std::string& LocalFile) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("GetFile", [&] {
        const std::string abs = Absolute(RemoteFile);
        if (abs == "/") Fail(KelvoText("Main", "__FtpNoFileName", "没有指定FTP文件名。"), pax::paxErr_InvalidArgument);
        Run(Op::Get, abs, {});
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
        std::string err;
        // The body leaves the transfer before it is written out, and the local file is replaced
        // only after a complete, successful download. Files over 256 MiB fail in OnBody.
        const std::string body = std::move(t_->body);
        t_->body.clear();
        if (pax::WriteFileAtomic(LocalFile, body, err, 0600) != 0) Fail(err, pax::paxErr_PathFileAccess);
    });
}

// ---- listings ----

std::vector<PAXFtpItem::Entry> PAXFtpItem::ParseListing(const std::string& text) {
    std::vector<Entry> out;
    std::size_t p = 0;
    // Reads one line at a time; a trailing CR is stripped and empty lines are skipped.
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(p, e - p);
        p = e + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        Entry en;
        const std::size_t sp = line.find(' ');
        const std::string facts = sp == std::string::npos ? std::string() : Lower(line.substr(0, sp));
        // An MLSD line has facts with '=' and ';' before the first space. The facts are
        // lower-cased, but the name is not.
        if (!facts.empty() && facts.find('=') != std::string::npos && facts.find(';') != std::string::npos) {
            // MLSD: "type=dir;size=0;modify=...; name"
            en.Name = line.substr(sp + 1);
            // The ';' in front lets a type fact at the very start be found, and positions in facts
            // equal positions in the prefixed text. For example, "size=0;type=dir;" gives tp 7,
            // and facts.substr(12) reads "dir;", cut to "dir". cdir and pdir are the listed folder
            // and its parent.
            const std::size_t tp = (";" + facts).find(";type=");
            std::string type;
            if (tp != std::string::npos) {
                type = facts.substr(tp + 5);
                type = type.substr(0, type.find(';'));
            }
            if (type == "cdir" || type == "pdir") continue;
            en.IsDir = type == "dir";
        } else if (std::strchr("-dlcbps", line[0]) && line.size() > 10 &&
                   std::strchr("r-", line[1])) {
            // Unix "ls -l": the name follows eight fields.
            std::size_t q = 0;
            // Skips the eight fields before the name: permissions, links, owner, group, size,
            // month, day, and time or year. The rest is taken whole, so a name may contain spaces.
            // A link's target after " -> " is cut off, and a link counts as a file.
            for (int field = 0; field < 8 && q != std::string::npos; ++field) {
                q = line.find_first_not_of(' ', q);
                if (q != std::string::npos) q = line.find(' ', q);
            }
            if (q == std::string::npos) continue;
            q = line.find_first_not_of(' ', q);
            if (q == std::string::npos) continue;
            en.Name = line.substr(q);
            if (line[0] == 'l') {
                const std::size_t arrow = en.Name.find(" -> ");
                if (arrow != std::string::npos) en.Name.erase(arrow);
            }
            en.IsDir = line[0] == 'd';
        } else if (line.size() > 17 && std::isdigit(static_cast<unsigned char>(line[0])) && line[2] == '-' &&
                   line[5] == '-') {
            // DOS: "01-02-24  10:00AM       <DIR>          name"; the name follows three fields.
            std::size_t q = 0;
            // Skips the date, the time and the size or <DIR> field. The entry is a folder only
            // when <DIR> appears before the name starts.
            for (int field = 0; field < 3 && q != std::string::npos; ++field) {
                q = line.find_first_not_of(' ', q);
                if (q != std::string::npos) q = line.find(' ', q);
            }
            if (q == std::string::npos || (q = line.find_first_not_of(' ', q)) == std::string::npos) continue;
            en.Name = line.substr(q);
            en.IsDir = line.find("<DIR>") < q;
        } else {
            // A bare name; a folder ends in "/".
            en.Name = line;
            if (en.Name.back() == '/') {
                en.IsDir = true;
                while (!en.Name.empty() && en.Name.back() == '/') en.Name.pop_back();
            }
        }
        // Also drops names that contain '/', CR, LF or NUL, because GetPaths joins each name into
        // a path.
        if (en.Name.empty() || en.Name == "." || en.Name == ".." ||
            en.Name.find_first_of(std::string("/\r\n\0", 4)) != std::string::npos)
            continue;
        out.push_back(std::move(en));
    }
    return out;
}
