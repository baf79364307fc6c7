// One HTTP exchange at a time over libcurl's multi interface: POST of form
// data, GET of a text or a file, HEAD. A synchronous exchange keeps the
// program responsive (the wait pumps the event loop at least every 10 ms),
// enforces its time-out on the steady clock and can be cancelled from an
// event handler; an asynchronous one reports through the events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "paxErr.h"
#include "paxEventLoop.h"
#include "paxText.h"

enum xpStatus : int32_t {
    xpStatus_Free = 0,
    xpStatus_Runing = 1,
    xpStatus_RunOK = 2,
    xpStatus_Timeout = 4,
    xpStatus_Error = 5,
};

enum xpAccessConstants : int32_t {
    xpUseDefault = 0,  // the system's proxy settings (http_proxy and friends)
    xpDirect = 1,      // no proxy
    xpNamedProxy = 2,  // ProxySrv:ProxyPort
};

// Events of PAXHttpItem. All but NowRunning are raised only for exchanges
// that are not synchronous.
class PAXHttpItemEvents {
public:
    virtual ~PAXHttpItemEvents() = default;
    virtual void GetTextOK(const std::string& HtmlContent) { (void)HtmlContent; }
    virtual void GetTextFail(const std::string& ErrCode, const std::string& ErrDesc) {
        (void)ErrCode;
        (void)ErrDesc;
    }
    virtual void GetTextTimeout(bool& IsReDo) { (void)IsReDo; }
    virtual void GetDataOK() {}
    virtual void GetDataFail(const std::string& ErrCode, const std::string& ErrDesc) {
        (void)ErrCode;
        (void)ErrDesc;
    }
    virtual void GetDataTimeout(bool& IsReDo) { (void)IsReDo; }
    // About once a second while an exchange runs, and once for each piece
    // of the body received (UseTime in seconds, four decimals).
    virtual void NowRunning(double UseTime, int32_t TotalBytes) {
        (void)UseTime;
        (void)TotalBytes;
    }
};

namespace kelvo::curlshared {
struct Waiter;
}

class PAXHttpItem : public pax::paxOptResult {
public:
    PAXHttpItem();
    ~PAXHttpItem() override;

    // The listener is not owned; null for none.
    void SetListener(PAXHttpItemEvents* listener) noexcept { listener_ = listener; }

    int32_t CmdTimeout() const noexcept { return cmdTimeout_; }
    void SetCmdTimeout(int32_t seconds) noexcept { cmdTimeout_ = seconds; }
    xpAccessConstants AccessType() const noexcept { return accessType_; }
    const std::string& ProxySrv() const noexcept { return proxySrv_; }
    int32_t ProxyPort() const noexcept { return proxyPort_; }
    const std::string& UserName() const noexcept { return userName_; }
    const std::string& Password() const noexcept { return password_; }
    // Body of the last text exchange (UTF-8, converted from GB18030), or the
    // header text of the last HEAD exchange.
    const std::string& ResponseText() const noexcept { return responseText_; }
    // Moves the body out (large answers are not copied); ResponseText is
    // empty afterwards.
    std::string TakeResponseText() noexcept { return std::move(responseText_); }
    xpStatus Status() const noexcept { return status_; }
    // Elapsed seconds of the running or last exchange, four decimals.
    double UseTime() const noexcept { return useTime_; }
    // Bytes of the body received so far by the running or last exchange.
    int32_t TotalBytes() const noexcept { return totalBytes_; }
    void SetTotalBytes(int32_t v) noexcept { totalBytes_ = v; }
    // An answer longer than this fails instead of filling the memory.
    int64_t MaxBodyBytes() const noexcept { return maxBodyBytes_; }
    void SetMaxBodyBytes(int64_t v) noexcept { maxBodyBytes_ = v; }
    // Ask for compressed answers (on by default; the benchmarks compare).
    bool AcceptCompressed() const noexcept { return acceptCompressed_; }
    void SetAcceptCompressed(bool on) noexcept { acceptCompressed_ = on; }
    // A file of certificate authorities to trust besides the system's (a
    // gateway with a certificate of its own); "" for the system's only.
    const std::string& CAFile() const noexcept { return caFile_; }
    void SetCAFile(const std::string& path) { caFile_ = path; }
    // Exchanges started by this item, and the connections it had to open
    // for them (the rest reused an open one); and the exchanges started by
    // every item of the process.
    int64_t Requests() const noexcept { return requests_; }
    int64_t NewConnections() const noexcept { return newConnections_; }
    static int64_t AllRequests() noexcept;

    // POST CgiData (form content type, sent in GB18030) when it is not empty,
    // else GET. IsOpenUrl fetches at once and raises no event.
    void GetText(const std::string& Url, const std::string& CgiData, bool IsSync = true, bool IsOpenUrl = false);
    // GET Url and store the body, byte for byte, in SaveFilePath.
    void GetData(const std::string& Url, const std::string& SaveFilePath, bool IsSync = true);
    // HEAD Url, always synchronous; the response headers end in ResponseText.
    void GetHead(const std::string& Url);
    // Credentials go to the proxy as separate settings, never into a URL.
    void SetProxy(xpAccessConstants AccessType, const std::string& ProxySrv, int32_t ProxyPort,
                  const std::string& UserName, const std::string& Password);
    // Waits for a running asynchronous exchange as a synchronous one waits
    // (time-out, event loop, Cancel); its events still come. Afterwards
    // OptStatus and ResponseText tell how it ended.
    void Await();
    // Ends the running exchange: OptStatus -1, "Operate Canceled".
    void Cancel();
    // Discards the transfer and makes a fresh one.
    void ReNew();
    // Copies an error object's number and description into a result pair.
    static void ErrCneter(paxErrString& oErrString, int32_t& OptStatus, std::string& OptString);

    // Header properties, read from ResponseText after GetHead.
    std::string MIMEVersion() const;
    std::string HTTPCode() const;
    std::string HTTPInfo() const;
    std::string WebServer() const;
    std::string ContentType() const;
    int32_t ContentLength() const;
    std::string ETag() const;
    std::string AcceptRanges() const;
    std::string ContentLocation() const;
    std::string ContentEncoding() const;
    // A header of the last exchange's answer ("" when it has none), and
    // whether that answer broke off or could not be decoded.
    std::string ResponseHeader(const std::string& name) const;
    bool LastCutOff() const noexcept { return cutOff_; }
    // The HTTP status code of the last exchange (0 when none came).
    int32_t LastHTTPCode() const noexcept { return httpCode_; }
    // Empty when the header is missing or not a date.
    std::optional<pax::paxDate> LastModified() const;
    std::optional<pax::paxDate> TransferDate() const;
    // Of the last exchange.
    std::string Document() const;
    std::string RemoteHost() const;
    std::string Url() const { return url_; }

private:
    friend struct kelvo::curlshared::Waiter;  // the shared synchronous wait
    struct Transfer;
    enum class Kind { Text, Data, Head };

    void Start(Kind kind, const std::string& url, const std::string& body, const std::string& savePath, bool sync);
    void Wait();
    // One step of the running exchange; false when the item went away.
    bool Drive();
    bool Complete();
    void ErrorState(int32_t code, const std::string& text);
    bool RaiseNowRunning(int32_t bytes);
    void DropTransfer();
    void AsyncTick();
    void StartPump();
    void StopPump();
    std::string Header(const char* name) const;
    std::string StatusLinePart(int which) const;

    std::unique_ptr<Transfer> t_;
    std::unique_ptr<pax::LoopTimer> pump_;
    PAXHttpItemEvents* listener_ = nullptr;
    int32_t cmdTimeout_ = 120;
    xpAccessConstants accessType_ = xpUseDefault;
    std::string proxySrv_;
    int32_t proxyPort_ = 80;
    std::string userName_;
    std::string password_;
    std::string responseText_;
    xpStatus status_ = xpStatus_Free;
    double useTime_ = 0;
    int32_t totalBytes_ = 0;
    int64_t maxBodyBytes_ = int64_t(512) << 20;
    std::string url_;
    bool acceptCompressed_ = true;
    std::string caFile_;
    std::string lastHead_;  // response headers of the last exchange
    int64_t requests_ = 0;
    int64_t newConnections_ = 0;
    int32_t httpCode_ = 0;
    bool cutOff_ = false;
    bool inWait_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
