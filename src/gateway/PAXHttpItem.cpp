/*
 * Runs one HTTP exchange at a time through libcurl's multi interface. An exchange is either waited
 * for (sync) or driven by an event-loop timer (async) that reports progress, timeouts and
 * completion to a listener. Start resets the easy handle and the per-exchange state, sets the
 * options and adds the handle. Drive performs the transfer and raises progress, and Complete turns
 * the finished transfer into responseText_, a saved file or an error state. Listener callbacks may
 * destroy the item, so every caller checks a weak alive_ token after calling one.
 */
#include "PAXHttpItem.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <zlib.h>

#include "CurlShared.h"
#include "KelvoSettings.h"
#include "KelvoText.h"
#include "paxCodePage.h"
#include "paxFile.h"

namespace {

using kelvo::curlshared::GlobalInit;
using kelvo::curlshared::Seconds4;

// Counts the exchanges started by every item in the process. Relaxed ordering is enough because
// the value is only a tally read by AllRequests.
std::atomic<int64_t> g_allRequests{0};

std::size_t FindHeader(const std::string& text, const char* name);

// A header's value in a block of response headers ("" when absent).
std::string HeaderIn(const std::string& head, const char* name) {
    // The value runs from just after the name to the end of its line and is not trimmed. For
    // example, "\r\nServer: nginx\r\n" searched for "Server:" gives " nginx".
    std::size_t p = FindHeader(head, name);
    if (p == std::string::npos) return {};
    std::size_t e = head.find("\r\n", p);
    return head.substr(p, (e == std::string::npos ? head.size() : e) - p);
}

// Decodes a compressed body while it arrives, so that the decoding overlaps
// the transfer instead of following it.
class StreamInflater {
public:
    // coding is the Content-Encoding value. gzip, x-gzip and deflate start a decoder; any other
    // value makes the first Feed mark the stream failed.
    explicit StreamInflater(std::string coding) : coding_(std::move(coding)) {}
    ~StreamInflater() {
        if (started_) inflateEnd(&z_);
    }
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    // Appends what data decodes to; false when out would pass limit.
    bool Feed(const char* data, std::size_t len, int64_t limit, std::string& out) {
        // Decode failures also return true. They are kept in failed_ and show only through Whole,
        // so the transfer itself continues; false is kept for the size limit.
        if (failed_) return true;
        if (ended_) {
            failed_ = len > 0;  // bytes after the end: not one whole stream
            return true;
        }
        if (!started_) {
            // "deflate" may come as zlib or raw: its first two bytes tell.
            pending_.append(data, len);
            // deflate bytes are held back until at least two have arrived, so Start can inspect
            // the header.
            if (coding_ == "deflate" && pending_.size() < 2) return true;
            if (!Start()) {
                failed_ = true;
                return true;
            }
            std::string first;
            first.swap(pending_);
            return Run(first.data(), first.size(), limit, out);
        }
        return Run(data, len, limit, out);
    }
    bool Whole() const noexcept { return ended_ && !failed_; }

private:
    bool Start() {
        int bits;
        if (coding_ == "gzip" || coding_ == "x-gzip") {
            // 16 + MAX_WBITS tells zlib to expect a gzip wrapper.
            bits = 16 + MAX_WBITS;
        } else if (coding_ == "deflate") {
            const auto b0 = static_cast<unsigned char>(pending_[0]), b1 = static_cast<unsigned char>(pending_[1]);
            // A zlib header has method 8 in the low nibble of the first byte, and its two bytes
            // read as a big-endian number are divisible by 31. For example, 0x78 0x9C gives 30876
            // = 31 × 996, so zlib framing is used; otherwise negative bits select raw deflate.
            bits = ((b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0) ? MAX_WBITS : -MAX_WBITS;
        } else {
            return false;
        }
        // When init fails, started_ stays false, so the destructor skips inflateEnd.
        started_ = inflateInit2(&z_, bits) == Z_OK;
        return started_;
    }
    bool Run(const char* data, std::size_t len, int64_t limit, std::string& out) {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = static_cast<uInt>(len);
        // Each inflate round fills at most this 64 KiB buffer. The loop repeats until the input is
        // used up or the stream ends.
        char buf[64 * 1024];
        while (z_.avail_in > 0 && !ended_) {
            z_.next_out = reinterpret_cast<Bytef*>(buf);
            z_.avail_out = sizeof buf;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                failed_ = true;
                return true;
            }
            const std::size_t n = sizeof buf - z_.avail_out;
            // The limit is checked before each chunk is appended. For example, with limit 100, 90
            // bytes out and a 20-byte chunk, Feed returns false and keeps nothing of that chunk.
            if (static_cast<int64_t>(out.size() + n) > limit) return false;
            out.append(buf, n);
            if (rc == Z_STREAM_END) ended_ = true;
        }
        // Input left after the end marker means trailing bytes, so the stream is not one whole
        // stream.
        if (ended_ && z_.avail_in > 0) failed_ = true;
        return true;
    }

    std::string coding_;
    std::string pending_;
    // Zero-initialised, so the null allocator fields make zlib use its default allocator.
    z_stream z_{};
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

// How often a waiting request reports that it still runs, also without new
// bytes: the owner's chance to cancel it, so a Cancel lands within this.
constexpr auto kTickInterval = std::chrono::milliseconds(100);

// Finds name at the start of a header line, without regard to letter case
// (HTTP/2 sends header names in lower case).
std::size_t FindHeader(const std::string& text, const char* name) {
    // Only text after a "\r\n" is compared, so the first line (the status line) never matches. The
    // result is the position just after the name.
    const std::size_t n = std::strlen(name);
    std::size_t p = 0;
    while ((p = text.find("\r\n", p)) != std::string::npos) {
        p += 2;
        // The length check keeps strncasecmp from reading past the end of text.
        if (text.size() - p >= n && strncasecmp(text.data() + p, name, n) == 0) return p + n;
    }
    return std::string::npos;
}

// "Wed, 21 Oct 2015 07:28:00 GMT": the part between "," and "GMT".
std::optional<pax::paxDate> HttpDate(const std::string& v) {
    std::size_t c = v.find(',');
    std::size_t g = v.find("GMT");
    if (c == std::string::npos || g == std::string::npos || g <= c) return std::nullopt;
    std::string s = pax::Trim(v.substr(c + 1, g - c - 1));
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int d = 0, y = 0, h = 0, mi = 0, se = 0;
    char mon[8] = {0};
    // "%3s" reads at most three letters into mon, which has room for its terminator.
    if (std::sscanf(s.c_str(), "%d %3s %d %d:%d:%d", &d, mon, &y, &h, &mi, &se) != 6) {
        // RFC 850 form "21-Oct-15 07:28:00"
        if (std::sscanf(s.c_str(), "%d-%3s-%d %d:%d:%d", &d, mon, &y, &h, &mi, &se) != 6) return std::nullopt;
        // Two-digit years below 70 go to the 2000s and the rest to the 1900s: "21-Oct-15" gives
        // 2015, and "21-Oct-95" gives 1995.
        if (y < 100) y += y < 70 ? 2000 : 1900;
    }
    int m = 0;
    // Letter case is ignored. An unknown month leaves m at 0, and the date is refused.
    for (int i = 0; i < 12; ++i)
        if (strcasecmp(mon, months[i]) == 0) m = i + 1;
    if (m == 0 || !pax::paxDate::IsValid(y, m, d, h, mi, se)) return std::nullopt;
    return pax::paxDate{y, m, d, h, mi, se};
}

}  // namespace

// The libcurl side of the item: a multi handle (which keeps the connection
// cache between exchanges) and one easy handle.
struct PAXHttpItem::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // libcurl writes its error text here. Start clears it for each exchange.
    char errbuf[CURL_ERROR_SIZE] = {0};
    // Tracks whether easy is attached to multi, so it is removed exactly once.
    bool added = false;

    Kind kind = Kind::Text;
    bool sync = true;
    std::string post;       // request body in GB18030
    std::string body;       // response body bytes
    std::string head;       // the last block of response headers
    std::string savePath;
    // Copied from maxBodyBytes_ at each Start.
    int64_t maxBody = 0;
    bool tooLarge = false;
    bool decoding = false;  // the body is decoded by inflater as it comes
    std::unique_ptr<StreamInflater> inflater;
    bool done = false;
    CURLcode result = CURLE_OK;
    // The body size already reported to the listener, so progress is raised only when the body has
    // grown.
    std::size_t reported = 0;
    pax::SteadyTime start{};
    pax::SteadyTime lastTick{};

    Transfer() {
        GlobalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
        // A missing handle of either kind is reported as out of memory.
        if (!multi || !easy) pax::RaiseRunError(pax::paxErr_OutOfMemory, "Out of memory");
    }
    ~Transfer() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // libcurl's write callback. Returning less than len makes libcurl stop the transfer with a
    // write error. tooLarge marks that stop as deliberate, so Complete reports a too-large answer.
    static size_t OnBody(char* p, size_t size, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t len = size * n;
        if (t->decoding) {
            // The decoder is chosen at the first body call, from the Content-Encoding of the last
            // header block. An absent or identity coding turns decoding off, and the raw bytes are
            // stored.
            if (!t->inflater) {
                // The headers are all in before the first byte of the body.
                const std::string coding = pax::Trim(HeaderIn(t->head, "Content-Encoding:"));
                if (coding.empty() || coding == "identity") t->decoding = false;
                else t->inflater = std::make_unique<StreamInflater>(coding);
            }
            if (t->inflater) {
                try {
                    // Feed returns false only when the limit would be passed. An exception, such
                    // as a failed allocation, is treated the same way.
                    if (t->inflater->Feed(p, len, t->maxBody, t->body)) return len;
                } catch (...) {
                }
                t->tooLarge = true;
                return 0;
            }
        }
        // With maxBody 1000, 900 bytes stored and a 200-byte chunk, the transfer stops here.
        if (static_cast<int64_t>(t->body.size() + len) > t->maxBody) {
            t->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        try {
            t->body.append(p, len);
        } catch (...) {
            t->tooLarge = true;
            return 0;
        }
        return len;
    }
    static size_t OnHeader(char* p, size_t size, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t len = size * n;
        // A new status line starts a new block (after "100 Continue" or a
        // proxy's own answer only the last block counts).
        if (len >= 5 && std::memcmp(p, "HTTP/", 5) == 0) t->head.clear();
        // The header block is capped at 1 MiB. Lines past the cap are dropped but still
        // acknowledged, so the transfer goes on.
        if (t->head.size() + len <= (1u << 20)) t->head.append(p, len);
        return len;
    }
};

PAXHttpItem::PAXHttpItem() : paxOptResult("PAXHttpItem") {}

int64_t PAXHttpItem::AllRequests() noexcept { return g_allRequests.load(std::memory_order_relaxed); }

PAXHttpItem::~PAXHttpItem() {
    // The pump stops first, so no timer tick reaches an item being destroyed.
    StopPump();
    t_.reset();
}

void PAXHttpItem::ReNew() {
    StopPump();
    t_.reset();
    // A fresh Transfer also brings a fresh multi handle, so earlier cached connections are gone.
    t_ = std::make_unique<Transfer>();
    status_ = xpStatus_Free;
}

void PAXHttpItem::DropTransfer() {
    StopPump();
    t_.reset();
}

void PAXHttpItem::SetProxy(xpAccessConstants AccessType, const std::string& ProxySrv, int32_t ProxyPort,
                           const std::string& UserName, const std::string& Password) {
    // Applied to every exchange as it starts.
    accessType_ = AccessType;
    proxySrv_ = ProxySrv;
    proxyPort_ = ProxyPort;
    userName_ = UserName;
    password_ = Password;
}

void PAXHttpItem::GetText(const std::string& Url, const std::string& CgiData, bool IsSync, bool IsOpenUrl) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("GetText", [&] {
        // With no form data and IsOpenUrl, the fetch is a GET that is always waited for. Otherwise
        // CgiData is posted (a GET when empty), sync as IsSync says.
        if (CgiData.empty() && IsOpenUrl)
            Start(Kind::Text, Url, std::string(), std::string(), true);
        else
            Start(Kind::Text, Url, CgiData, std::string(), IsSync);
    });
}

void PAXHttpItem::GetData(const std::string& Url, const std::string& SaveFilePath, bool IsSync) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("GetData", [&] { Start(Kind::Data, Url, std::string(), SaveFilePath, IsSync); });
}

void PAXHttpItem::GetHead(const std::string& Url) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("GetHead", [&] { Start(Kind::Head, Url, std::string(), std::string(), true); });
}

void PAXHttpItem::Start(Kind kind, const std::string& url, const std::string& body, const std::string& savePath,
                        bool sync) {
    // A second exchange is refused while one is being waited for on this item.
    if (inWait_)
        Fail(KelvoText("Main", "__HttpBusy", "An HTTP exchange is already running on this connection."));
    // A timed-out, failed or cancelled exchange never leaves a busy transfer behind.
    if (status_ != xpStatus_Free || !t_) ReNew();
    StopPump();
    Transfer& t = *t_;
    // Detached so the handle can be set up again and added below; curl_multi_add_handle refuses a
    // handle that is already added.
    if (t.added) {
        curl_multi_remove_handle(t.multi, t.easy);
        t.added = false;
    }
    // Clears every option of the previous exchange, so only those set below apply.
    curl_easy_reset(t.easy);
    if (t.headers) {
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
    }
    t.kind = kind;
    t.sync = sync;
    // Bytes that are no UTF-8 go as U+FFFD, as the gateways send a lost
    // character: never as a "?" that could be taken for text.
    t.post = kind == Kind::Text ? pax::Utf8ToGb18030(body, pax::paxBadInput_Replacement) : std::string();
    t.body.clear();
    t.head.clear();
    t.savePath = savePath;
    t.maxBody = maxBodyBytes_;
    t.tooLarge = false;
    // A head request has no body, so it never decodes.
    t.decoding = acceptCompressed_ && kind != Kind::Head;
    t.inflater.reset();
    t.done = false;
    t.result = CURLE_OK;
    t.reported = 0;
    t.errbuf[0] = 0;

    // The previous exchange's results are cleared before anything can fail, so a failure leaves no
    // stale answer behind.
    responseText_.clear();
    httpCode_ = 0;
    cutOff_ = false;
    totalBytes_ = 0;
    useTime_ = 0;
    url_ = url;
    t.start = t.lastTick = pax::SteadyNow();
    status_ = xpStatus_Runing;

    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only http and https are allowed; a URL of any other scheme fails.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // Compressed answers where the gateway offers them. The item decodes
    // them itself (Inflate): libcurl would take a stream that breaks off
    // for a whole one.
    if (acceptCompressed_) {
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        // Turning libcurl's own decoding off makes OnBody receive the compressed bytes.
        curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    }
    if (!caFile_.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.c_str());
    // Redirects are not followed; a 3xx answer comes back as it is.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Certificate checks stay on (the libcurl defaults); only say so.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (accessType_ == xpDirect) {
        // An empty proxy string turns off every proxy, the environment's included. Other access
        // types keep libcurl's defaults.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else if (accessType_ == xpNamedProxy) {
        std::string proxy = "http://" + proxySrv_ + ":" + std::to_string(proxyPort_);
        curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
        // Credentials as separate settings: "@", ":" or "/" in a password
        // cannot break a URL, and no URL carries them into a log.
        if (!userName_.empty() || !password_.empty()) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, userName_.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, password_.c_str());
        }
    }
    if (kind == Kind::Head) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (!t.post.empty()) {
        t.headers = curl_slist_append(t.headers, "Content-Type:application/x-www-form-urlencoded");
        // An empty "Expect:" removes the 100-continue header libcurl would add to larger posts,
        // which saves a round trip.
        t.headers = curl_slist_append(t.headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.post.size()));
        // libcurl reads the post from t.post without copying it, so t.post must stay unchanged
        // until the exchange ends.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.post.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    ++requests_;
    g_allRequests.fetch_add(1, std::memory_order_relaxed);
    if (curl_multi_add_handle(t.multi, e) != CURLM_OK) {
        status_ = xpStatus_Error;
        Fail("Operate Error");
    }
    t.added = true;

    // An async exchange returns here; the pump timer drives the rest of it.
    if (!sync) {
        StartPump();
        return;
    }
    // If a listener destroys the item during Wait, alive expires, and no member may be touched
    // afterwards.
    std::weak_ptr<int> alive = alive_;
    Wait();
    if (alive.expired()) return;
    // A failure in a sync exchange is raised with the stored status and text.
    if (OptStatus() != 0) Fail(OptString(), OptStatus());
}

void PAXHttpItem::Wait() {
    kelvo::curlshared::Waiter::Run(*this, [this] { status_ = xpStatus_Free; });
}

// Returns false only when the handler destroyed the item. Callers must then return without
// touching any member.
bool PAXHttpItem::RaiseNowRunning(int32_t bytes) {
    if (!listener_) return true;
    std::weak_ptr<int> alive = alive_;
    try {
        listener_->NowRunning(useTime_, bytes);
    } catch (...) {
        // A handler's failure never escapes into the transfer.
    }
    return !alive.expired();
}

// Returns false only when the item is gone; true also covers "nothing to do" and "still running".
bool PAXHttpItem::Drive() {
    if (!t_ || !t_->added || status_ != xpStatus_Runing) return true;
    {
        Transfer& t = *t_;
        kelvo::curlshared::Perform(t.multi, t.done, t.result);
        useTime_ = Seconds4(t.start);
    }
    // Events run after libcurl has returned: a handler may cancel, which
    // discards the transfer.
    if (t_->body.size() > t_->reported) {
        t_->reported = t_->body.size();
        // Clamped because the listener takes a 32-bit byte count.
        totalBytes_ = t_->reported > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t_->reported);
        if (!RaiseNowRunning(totalBytes_)) return false;
        // A handler may have cancelled (t_ dropped) or changed the status; in that case driving
        // stops.
        if (!t_ || status_ != xpStatus_Runing) return true;
    }
    const pax::SteadyTime now = pax::SteadyNow();
    // A heartbeat every 100 ms, even without new bytes.
    if (now - t_->lastTick >= kTickInterval) {
        t_->lastTick = now;
        if (!RaiseNowRunning(totalBytes_)) return false;
        if (!t_ || status_ != xpStatus_Runing) return true;
    }
    if (t_->done) return Complete();
    return true;
}

// Sync exchanges keep status Error, and Start raises the failure. Async ones stop the pump, tell
// the listener by request kind, and are then made free again.
void PAXHttpItem::ErrorState(int32_t code, const std::string& text) {
    SetOpt(code, text);
    status_ = xpStatus_Error;
    if (t_ && !t_->sync) {
        StopPump();
        const bool data = t_->kind == Kind::Data;
        std::weak_ptr<int> alive = alive_;
        if (listener_) {
            try {
                if (data)
                    listener_->GetDataFail(std::to_string(code), text);
                else
                    listener_->GetTextFail(std::to_string(code), text);
            } catch (...) {
            }
        }
        if (alive.expired()) return;
        status_ = xpStatus_Free;
    }
}

bool PAXHttpItem::Complete() {
    Transfer& t = *t_;
    long httpCode = 0;
    // The response code is read before the handle leaves the multi handle.
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &httpCode);
    httpCode_ = static_cast<int32_t>(httpCode);
    if (t.added) {
        curl_multi_remove_handle(t.multi, t.easy);
        t.added = false;
    }
    std::weak_ptr<int> alive = alive_;
    long connects = 0;
    // NUM_CONNECTS counts new connections made for this exchange. Summed up, it shows how often
    // cached connections were reused.
    if (curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK) newConnections_ += connects;
    lastHead_ = t.head;
    if (t.result == CURLE_OK && !t.tooLarge && t.kind != Kind::Head) {
        const std::string coding = pax::Trim(HeaderIn(t.head, "Content-Encoding:"));
        // The server compressed the answer although decoding was off. The whole body is inflated
        // now, under the same limit.
        if (!t.inflater && !coding.empty() && coding != "identity") {
            // Compressed though not asked for: decoded whole.
            t.inflater = std::make_unique<StreamInflater>(coding);
            std::string plain;
            if (!t.inflater->Feed(t.body.data(), t.body.size(), maxBodyBytes_, plain)) t.tooLarge = true;
            t.body.swap(plain);
        }
        // Whole is false when the stream ended early, failed, or had bytes after its end.
        if (t.inflater && !t.tooLarge && !t.inflater->Whole()) {
            t.body.clear();
            cutOff_ = true;
            ErrorState(-1, KelvoText("Main", "__AnswerCutOff",
                                     "The answer of the web server was cut off or damaged on the way") +
                               " (" + coding + ")");
            return !alive.expired();
        }
    }
    if (t.tooLarge) {
        t.body.clear();
        t.body.shrink_to_fit();
        ErrorState(-1, KelvoText("Main", "__AnswerTooLarge", "The answer of the web server is too large."));
        return !alive.expired();
    }
    if (t.result != CURLE_OK) {
        std::string text = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(t.result));
        // A compressed answer that breaks off cannot be read at all: say so
        // in words, not only in the decoder's.
        if (t.result == CURLE_BAD_CONTENT_ENCODING || t.result == CURLE_PARTIAL_FILE) {
            cutOff_ = true;
            text = KelvoText("Main", "__AnswerCutOff", "The answer of the web server was cut off or damaged on the way") +
                   " (" + text + ")";
        }
        // A certificate that cannot be checked: the checks stay on, and the
        // user learns where to name the site's own authority.
        if (t.result == CURLE_PEER_FAILED_VERIFICATION)
            text = KelvoText("Main", "__CertNotVerified",
                             "The server's certificate could not be verified; name its authority's file in the "
                             "connection's CA setting (--cacert)") +
                   " (" + text + ")";
        else if (t.result == CURLE_SSL_CACERT_BADFILE)
            text = KelvoText("Main", "__CAFileUnreadable",
                             "The authority's file named in the connection's CA setting could not be read") +
                   ": " + caFile_ + " (" + text + ")";
        t.body.clear();
        ErrorState(static_cast<int32_t>(t.result), text);
        return !alive.expired();
    }
    if (t.kind == Kind::Head) {
        responseText_ = t.head;
        // Only code "200" counts as success. Any other code becomes the status with the reason
        // phrase as its text: "404" gives 404, and a non-numeric code gives -1.
        const std::string code = HTTPCode();
        if (code == "200") {
            status_ = xpStatus_Free;
        } else {
            int32_t n = 0;
            try {
                n = pax::ZoCLng(code);
            } catch (...) {
            }
            SetOpt(n != 0 ? n : -1, HTTPInfo());
            status_ = xpStatus_Error;
        }
        return true;
    }
    if (t.kind == Kind::Text) {
        // A last progress report comes before the conversion; the handler may cancel here.
        if (!RaiseNowRunning(totalBytes_)) return false;
        if (!t_ || status_ != xpStatus_Runing) return true;  // cancelled: the body is dropped
        // Bytes that are no character read as U+FFFD, never as a real "?":
        // a value holding one must not be taken for the row's own.
        responseText_ = pax::Gb18030ToUtf8(t_->body, pax::paxBadInput_Replacement);
        t_->body.clear();
        t_->body.shrink_to_fit();
        status_ = xpStatus_RunOK;
        if (!t_->sync) {
            StopPump();
            if (listener_) {
                try {
                    listener_->GetTextOK(responseText_);
                } catch (...) {
                }
            }
            if (alive.expired()) return false;
            status_ = xpStatus_Free;
        }
        return true;
    }
    // Data: the body goes to its file byte for byte.
    std::string err;
    // The target folder is made first. If that fails, the status is paxErr_PathNotFound, with the
    // folder step's text as the message.
    std::string folder = pax::GetFilePart(t.savePath, xpFilePart_Path);
    std::string mk = folder.empty() ? std::string("OK") : pax::ZoMkDir(folder);
    int32_t rc = mk == "OK" ? pax::WriteFileAtomic(t.savePath, t.body, err) : pax::paxErr_PathNotFound;
    t.body.clear();
    t.body.shrink_to_fit();
    if (rc != 0) {
        ErrorState(rc, mk == "OK" ? err : mk);
        return !alive.expired();
    }
    status_ = xpStatus_RunOK;
    if (!t.sync) {
        StopPump();
        if (listener_) {
            try {
                listener_->GetDataOK();
            } catch (...) {
            }
        }
        if (alive.expired()) return false;
        status_ = xpStatus_Free;
    }
    return true;
}

// The timer is created once per item and reused, then started with 10 ms.
void PAXHttpItem::StartPump() {
    if (!pump_) {
        pump_ = pax::CurrentEventLoop().CreateTimer();
        pump_->OnTimeout = [this] { AsyncTick(); };
    }
    pump_->Start(pax::Millis(10));
}

void PAXHttpItem::StopPump() {
    if (pump_) pump_->Stop();
}

void PAXHttpItem::AsyncTick() {
    if (status_ != xpStatus_Runing || !t_) {
        StopPump();
        return;
    }
    std::weak_ptr<int> alive = alive_;
    useTime_ = Seconds4(t_->start);
    // The timeout is checked before driving. On timeout the transfer is dropped, the status reads
    // Timeout while the listener runs, and the item becomes free afterwards.
    if (useTime_ > cmdTimeout_) {
        const bool data = t_->kind == Kind::Data;
        DropTransfer();
        status_ = xpStatus_Timeout;
        bool IsReDo = false;
        if (listener_) {
            try {
                if (data)
                    listener_->GetDataTimeout(IsReDo);
                else
                    listener_->GetTextTimeout(IsReDo);
            } catch (...) {
            }
        }
        if (alive.expired()) return;
        status_ = xpStatus_Free;
        return;
    }
    if (!Drive()) return;
    if (status_ != xpStatus_Runing) StopPump();
}

void PAXHttpItem::Await() {
    // Turns a running async exchange into a waited one: the pump stops and the wait happens here.
    // Nothing happens when already waiting or when nothing runs.
    if (inWait_ || status_ != xpStatus_Runing || !t_) return;
    StopPump();
    Wait();
}

void PAXHttpItem::Cancel() {
    DropTransfer();
    SetOpt(-1, "Operate Canceled");
    status_ = xpStatus_Error;
    // DoEvents lets pending events run after the transfer is dropped.
    pax::DoEvents();
}

void PAXHttpItem::ErrCneter(paxErrString& oErrString, int32_t& OptStatus, std::string& OptString) {
    // A nonzero error number and its description become the result and are logged. Otherwise the
    // status is -1, and the caller's text is kept unless it is "OK" or empty.
    if (oErrString.Number() != 0) {
        OptStatus = oErrString.Number();
        OptString = oErrString.Description();
        oErrString.LogToFile();
    } else {
        OptStatus = -1;
    }
    if (OptString == "OK" || OptString.empty()) OptString = "Operate Error";
}

// ---- header properties ----

std::string PAXHttpItem::Header(const char* name) const { return HeaderIn(responseText_, name); }

// 0: protocol word, 1: status code, 2: reason phrase.
std::string PAXHttpItem::StatusLinePart(int which) const {
    // For "HTTP/1.1 404 Not Found", part 0 is "HTTP/1.1", part 1 is "404" and part 2 is "Not
    // Found". With no blank, part 0 is the whole line and the others are empty.
    std::size_t e = responseText_.find("\r\n");
    std::string line = responseText_.substr(0, e);
    std::size_t a = line.find(' ');
    if (which == 0) return line.substr(0, a);
    if (a == std::string::npos) return {};
    std::size_t b = line.find(' ', a + 1);
    if (which == 1) return line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    return b == std::string::npos ? std::string() : line.substr(b + 1);
}

std::string PAXHttpItem::MIMEVersion() const { return StatusLinePart(0); }
std::string PAXHttpItem::HTTPCode() const { return StatusLinePart(1); }
std::string PAXHttpItem::HTTPInfo() const { return StatusLinePart(2); }
std::string PAXHttpItem::WebServer() const { return pax::Trim(Header("Server:")); }
std::string PAXHttpItem::ContentType() const { return pax::Trim(Header("Content-Type:")); }

int32_t PAXHttpItem::ContentLength() const {
    std::string v = pax::Trim(Header("Content-Length:"));
    try {
        // A non-numeric value or a failed conversion gives 0.
        return pax::IsNumericText(v) ? pax::ZoCLng(v) : 0;
    } catch (...) {
        return 0;
    }
}

std::string PAXHttpItem::ETag() const {
    std::string v = Header("ETag:");
    // Returns the text between the first two quotes: W/"abc" gives abc.
    std::size_t a = v.find('"');
    if (a == std::string::npos) return {};
    std::size_t b = v.find('"', a + 1);
    return b == std::string::npos ? std::string() : v.substr(a + 1, b - a - 1);
}

std::string PAXHttpItem::AcceptRanges() const { return pax::Trim(Header("Accept-Ranges:")); }

std::string PAXHttpItem::ResponseHeader(const std::string& name) const {
    // Reads lastHead_, the header block kept from every exchange. Header reads responseText_,
    // which holds headers only after GetHead.
    return pax::Trim(HeaderIn(lastHead_, (name + ":").c_str()));
}

std::string PAXHttpItem::ContentEncoding() const { return ResponseHeader("Content-Encoding"); }

std::string PAXHttpItem::ContentLocation() const {
    std::string v = pax::Trim(Header("Content-Location:"));
    std::size_t s = v.find("://");
    if (s != std::string::npos) {
        std::size_t p = v.find('/', s + 3);
        return p == std::string::npos ? std::string("/") : v.substr(p);
    }
    return v;
}

std::optional<pax::paxDate> PAXHttpItem::LastModified() const { return HttpDate(Header("Last-Modified:")); }
std::optional<pax::paxDate> PAXHttpItem::TransferDate() const { return HttpDate(Header("Date:")); }

std::string PAXHttpItem::RemoteHost() const {
    std::string host;
    // Parsed with libcurl's URL parser; a url_ that does not parse gives "".
    if (CURLU* u = curl_url()) {
        char* h = nullptr;
        if (curl_url_set(u, CURLUPART_URL, url_.c_str(), 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h)
            host = h;
        curl_free(h);
        curl_url_cleanup(u);
    }
    return host;
}

std::string PAXHttpItem::Document() const {
    std::string doc;
    if (CURLU* u = curl_url()) {
        char* p = nullptr;
        char* q = nullptr;
        if (curl_url_set(u, CURLUPART_URL, url_.c_str(), 0) == CURLUE_OK) {
            if (curl_url_get(u, CURLUPART_PATH, &p, 0) == CURLUE_OK && p) doc = p;
            if (curl_url_get(u, CURLUPART_QUERY, &q, 0) == CURLUE_OK && q) doc += std::string("?") + q;
        }
        curl_free(p);
        curl_free(q);
        curl_url_cleanup(u);
    }
    return doc;
}
