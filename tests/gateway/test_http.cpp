// PAXHttpItem against the loopback server.
#include <gtest/gtest.h>

#include "GatewayDouble.h"
#include "PAXHttpItem.h"
#include "TestSettings.h"
#include "paxCodePage.h"
#include "paxEventLoop.h"

using kelvotest::GatewayDouble;
using kelvotest::HttpReply;
using kelvotest::HttpRequest;

namespace {

class Events : public PAXHttpItemEvents {
public:
    std::function<void(double, int32_t)> onRunning;
    std::string okText;
    int ok = 0, fail = 0, timeout = 0, dataOk = 0;
    void NowRunning(double t, int32_t b) override {
        ++running;
        if (onRunning) onRunning(t, b);
    }
    void GetTextOK(const std::string& s) override {
        ++ok;
        okText = s;
    }
    void GetTextFail(const std::string&, const std::string&) override { ++fail; }
    void GetTextTimeout(bool&) override { ++timeout; }
    void GetDataOK() override { ++dataOk; }
    int running = 0;
};

class HttpTest : public ::testing::Test {
protected:
    kelvotest::ScopedSettings settings_;
    GatewayDouble server_;
};

TEST_F(HttpTest, PostWithFormTypeAndGetWithout) {
    server_.SetHandler([](const HttpRequest& r) { return HttpReply::Text("你好😀 " + r.method); });
    PAXHttpItem http;
    http.GetText(server_.Url(), "Opt=E&SQL=中文𠀀");
    ASSERT_EQ(http.OptStatus(), 0) << http.OptString();
    EXPECT_EQ(http.ResponseText(), "你好😀 POST");
    EXPECT_EQ(http.Status(), xpStatus_Free);
    http.GetText(server_.Url("/x?a=1"), "");
    EXPECT_EQ(http.ResponseText(), "你好😀 GET");
    auto reqs = server_.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(reqs[0].body, "Opt=E&SQL=\xD6\xD0\xCE\xC4\x95\x32\x82\x36");  // sent in GB18030
    EXPECT_EQ(reqs[1].method, "GET");
    EXPECT_EQ(reqs[1].target, "/x?a=1");
    EXPECT_EQ(reqs[1].body, "");
}

TEST_F(HttpTest, ErrorPageIsABodyNotAFailure) {
    server_.SetHandler([](const HttpRequest&) {
        HttpReply r = HttpReply::Text("<html><body>Not Found</body></html>");
        r.status = 404;
        r.reason = "Not Found";
        return r;
    });
    PAXHttpItem http;
    http.GetText(server_.Url(), "Opt=C");
    EXPECT_EQ(http.OptStatus(), 0);
    EXPECT_EQ(http.ResponseText(), "<html><body>Not Found</body></html>");
}

TEST_F(HttpTest, TimeOutThenAFreshExchangeWorks) {
    int calls = 0;
    server_.SetHandler([&calls](const HttpRequest&) {
        HttpReply r = HttpReply::Text("OK");
        if (calls++ == 0) r.mode = HttpReply::Mode::NeverAnswer;
        return r;
    });
    PAXHttpItem http;
    http.SetCmdTimeout(1);
    bool pumped = false;
    static_cast<pax::PlainEventLoop&>(pax::CurrentEventLoop()).Post([&] { pumped = true; });
    http.GetText(server_.Url(), "Opt=C");
    EXPECT_TRUE(pumped);  // the wait processed events
    EXPECT_EQ(http.OptStatus(), -1);
    EXPECT_EQ(http.OptString(), "Operate Timeout");
    EXPECT_EQ(http.Status(), xpStatus_Timeout);
    http.GetText(server_.Url(), "Opt=C");
    EXPECT_EQ(http.OptStatus(), 0) << http.OptString();
    EXPECT_EQ(http.ResponseText(), "OK");
}

TEST_F(HttpTest, CancelDuringTheBodyDropsIt) {
    server_.SetHandler([](const HttpRequest&) {
        HttpReply r = HttpReply::Text(std::string(4000, 'x'));
        r.mode = HttpReply::Mode::Trickle;
        r.trickleMs = 20;
        return r;
    });
    PAXHttpItem http;
    Events ev;
    int32_t lastBytes = 0;
    ev.onRunning = [&](double, int32_t bytes) {
        lastBytes = bytes;
        if (bytes > 0) http.Cancel();
    };
    http.SetListener(&ev);
    http.GetText(server_.Url(), "Opt=E");
    EXPECT_GT(lastBytes, 0);
    EXPECT_EQ(http.OptStatus(), -1);
    EXPECT_EQ(http.OptString(), "Operate Canceled");
    EXPECT_EQ(http.Status(), xpStatus_Error);
    EXPECT_EQ(http.ResponseText(), "");
}

TEST_F(HttpTest, BrokenTransfersFail) {
    struct Case {
        const char* name;
        HttpReply reply;
        int64_t limit;
    };
    HttpReply mid = HttpReply::Text(std::string(10000, 'y'));
    mid.mode = HttpReply::Mode::CloseMidBody;
    HttpReply huge;
    huge.mode = HttpReply::Mode::Huge;
    huge.hugeBytes = 4u << 20;
    const Case cases[] = {{"closed mid-body", mid, int64_t(1) << 30}, {"over the size limit", huge, 1 << 20}};
    for (const auto& c : cases) {
        server_.SetHandler([&c](const HttpRequest&) { return c.reply; });
        PAXHttpItem http;
        http.SetMaxBodyBytes(c.limit);
        http.GetText(server_.Url(), "Opt=E");
        EXPECT_NE(http.OptStatus(), 0) << c.name;
        EXPECT_FALSE(http.OptString().empty()) << c.name;
        EXPECT_NE(http.OptString(), "OK") << c.name;
        EXPECT_EQ(http.ResponseText(), "") << c.name;
    }
    // Nobody listening.
    PAXHttpItem http;
    http.GetText("http://127.0.0.1:1/", "Opt=C");
    EXPECT_NE(http.OptStatus(), 0);
    http.GetText("file:///etc/passwd", "");
    EXPECT_NE(http.OptStatus(), 0);  // only HTTP and HTTPS
}

TEST_F(HttpTest, HeadersAfterGetHead) {
    server_.SetHandler([](const HttpRequest& r) {
        HttpReply rep;
        if (r.target == "/missing") {
            rep.status = 404;
            rep.reason = "Not Found";
            return rep;
        }
        rep.extraHeaders = {"Server: TestSrv/1.0", "ETag: W/\"abc123\"", "Accept-Ranges: bytes",
                            "Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT",
                            "Content-Location: http://127.0.0.1/a/b.php"};
        return rep;
    });
    PAXHttpItem http;
    http.GetHead(server_.Url("/kelvo.php"));
    ASSERT_EQ(http.OptStatus(), 0) << http.OptString();
    EXPECT_EQ(http.MIMEVersion(), "HTTP/1.1");
    EXPECT_EQ(http.HTTPCode(), "200");
    EXPECT_EQ(http.HTTPInfo(), "OK");
    EXPECT_EQ(http.WebServer(), "TestSrv/1.0");
    EXPECT_EQ(http.ContentType(), "text/html");
    EXPECT_EQ(http.ContentLength(), 0);
    EXPECT_EQ(http.ETag(), "abc123");
    EXPECT_EQ(http.AcceptRanges(), "bytes");
    EXPECT_EQ(http.ContentLocation(), "/a/b.php");
    ASSERT_TRUE(http.LastModified().has_value());
    EXPECT_EQ(*http.LastModified(), (pax::paxDate{2015, 10, 21, 7, 28, 0}));
    EXPECT_FALSE(http.TransferDate().has_value());
    EXPECT_EQ(http.RemoteHost(), "127.0.0.1");
    EXPECT_EQ(http.Document(), "/kelvo.php");
    EXPECT_EQ(server_.Requests().back().method, "HEAD");

    http.GetHead(server_.Url("/missing"));
    EXPECT_EQ(http.OptStatus(), 404);
    EXPECT_EQ(http.OptString(), "Not Found");
    EXPECT_EQ(http.Status(), xpStatus_Error);
}

TEST_F(HttpTest, DataToAFileAndAsynchronousText) {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i & 0xFF));
    server_.SetHandler([&bytes](const HttpRequest& r) {
        HttpReply rep = HttpReply::Text(r.target == "/bin" ? bytes : "异步");
        rep.rawBody = r.target == "/bin";
        return rep;
    });
    PAXHttpItem http;
    std::string path = settings_.Dir() + "/new/folder/file.bin";
    http.GetData(server_.Url("/bin"), path);
    ASSERT_EQ(http.OptStatus(), 0) << http.OptString();
    EXPECT_EQ(kelvotest::ReadBytes(path), bytes);

    Events ev;
    http.SetListener(&ev);
    http.GetText(server_.Url("/t"), "", false);
    EXPECT_EQ(http.OptStatus(), 0);
    auto& loop = static_cast<pax::PlainEventLoop&>(pax::CurrentEventLoop());
    for (int i = 0; i < 500 && ev.ok == 0; ++i) loop.RunFor(pax::Millis(10), pax::Millis(5));
    EXPECT_EQ(ev.ok, 1);
    EXPECT_EQ(ev.okText, "异步");
    EXPECT_EQ(http.Status(), xpStatus_Free);
}

TEST_F(HttpTest, ProxyCredentialsTravelAsProxyAuthorization) {
    // The loopback server plays the proxy: it sees the absolute target URL
    // and the credentials in their own header, never inside the URL.
    server_.SetHandler([](const HttpRequest&) { return HttpReply::Text("via proxy"); });
    PAXHttpItem http;
    http.SetProxy(xpNamedProxy, "127.0.0.1", server_.Port(), "u@ser", "p:a/ss@1");
    http.GetText("http://gateway.invalid/kelvo.php", "Opt=C");
    ASSERT_EQ(http.OptStatus(), 0) << http.OptString();
    EXPECT_EQ(http.ResponseText(), "via proxy");
    auto r = server_.Requests().back();
    EXPECT_EQ(r.target, "http://gateway.invalid/kelvo.php");
    // base64("u@ser:p:a/ss@1")
    EXPECT_EQ(r.Header("Proxy-Authorization"), "Basic dUBzZXI6cDphL3NzQDE=");
}

}  // namespace
