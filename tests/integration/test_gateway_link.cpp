// What travels between the client and the PHP gateway on the private stack:
// answers are compressed when it pays and read the same either way, a
// compressed answer cut off on the way fails in words, and one connection
// serves the requests of a gateway client for as long as the server keeps
// it open.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GatewayDouble.h"
#include "KelvoApp.h"
#include "TestSettings.h"
#include "WebRecordset.h"
#include "stack.h"

using namespace kelvo_it;

namespace {

bool Front(const char* name) {
    const char* web = std::getenv("KELVO_STACK_WEB");
    return std::string(web ? web : "php") == name;
}

// A gateway client logged in to db on the stack.
std::unique_ptr<KelvoApp> Open(const std::string& db, bool compressed) {
    auto app = std::make_unique<KelvoApp>();
    app->SetConnUrl(StackValue("KELVO_STACK_URL"));
    app->SetDriver(StackValue("KELVO_STACK_DRIVER"));
    app->SetHandKey(StackValue("KELVO_STACK_HANDKEY"));
    app->HttpItem().SetAcceptCompressed(compressed);
    app->ConnDB("host=127.0.0.1:" + StackValue("KELVO_STACK_DB_PORT") + ";database=" + db +
                    ";uid=" + StackValue("KELVO_STACK_DB_USER") + ";",
                StackValue("KELVO_STACK_DB_USER"), StackValue("KELVO_STACK_DB_PWD"));
    EXPECT_EQ(app->OptStatus(), 0) << app->OptString();
    return app;
}

// The whole answer of a statement, every row as text; coding: how its
// first answer came.
std::string Rows(KelvoApp& app, const std::string& sql, std::string* coding = nullptr) {
    std::string none;
    auto rs = app.Execute(sql, none);
    EXPECT_EQ(app.OptStatus(), 0) << app.OptString();
    if (coding) *coding = app.HttpItem().ContentEncoding();
    if (!rs) return {};
    std::string out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        for (const auto& f : rs->Fields()) out += std::string(f->ValueView()) + "\t";
        out += "\n";
    }
    return out;
}

}  // namespace

TEST(GatewayLink, AnswersAreCompressedWhenItPaysAndReadAlike) {
    kelvotest::ScopedSettings settings;
    const std::string db = FreshDatabase("link_zip_" + TestTag());
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(200));"
                      "INSERT INTO t SELECT seq, CONCAT('行 row ', seq, REPEAT(' 文字', seq % 7)) FROM seq_1_to_2000")
                  .exitCode,
              0);
    const std::string q = "SELECT id, txt FROM t ORDER BY id";
    auto zipped = Open(db, true);
    auto plain = Open(db, false);
    std::string coding;
    const std::string a = Rows(*zipped, q, &coding);
    EXPECT_EQ(coding, "gzip");
    const std::string b = Rows(*plain, q, &coding);
    EXPECT_EQ(coding, "");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("行 row 2000"), std::string::npos);
    // A short answer goes as it is.
    Rows(*zipped, "SELECT 1", &coding);
    EXPECT_EQ(coding, "");
}

TEST(GatewayLink, OneConnectionServesTheRequestsWhileTheServerKeepsIt) {
    kelvotest::ScopedSettings settings;
    const std::string db = FreshDatabase("link_reuse_" + TestTag());
    auto app = Open(db, true);
    for (int i = 0; i < 5; ++i) Rows(*app, "SELECT " + std::to_string(i));
    const PAXHttpItem& h = app->HttpItem();
    EXPECT_GE(h.Requests(), 6);
    if (Front("fpm")) {
        // nginx keeps the connection open: the login's connection serves all.
        EXPECT_EQ(h.NewConnections(), 1) << h.Requests() << " requests";
    } else {
        // php -S closes each one; every request still gets its answer.
        EXPECT_GE(h.NewConnections(), 1);
    }
}

TEST(GatewayLink, ACompressedAnswerCutOffFailsInWords) {
    kelvotest::ScopedSettings settings;
    // A real gzip stream of an answer, then only its first half on the wire.
    std::string gz;
    if (FILE* p = popen("printf 'OK<Head><EOF>1</EOF></Head>%05000d' 0 | gzip -c", "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) gz.append(buf, n);
        pclose(p);
    }
    ASSERT_GT(gz.size(), 20u);
    kelvotest::GatewayDouble server;
    server.SetHandler([&](const kelvotest::HttpRequest&) {
        kelvotest::HttpReply r;
        r.rawBody = true;
        r.body = gz.substr(0, gz.size() / 2);
        r.extraHeaders = {"Content-Encoding: gzip"};
        return r;
    });
    PAXHttpItem h;
    h.GetText(server.Url(), "Opt=T", true, false);
    EXPECT_NE(h.OptStatus(), 0);
    EXPECT_NE(h.OptString().find("cut off or damaged"), std::string::npos) << h.OptString();
    // The whole stream reads as the text it packs.
    server.SetHandler([&](const kelvotest::HttpRequest&) {
        kelvotest::HttpReply r;
        r.rawBody = true;
        r.body = gz;
        r.extraHeaders = {"Content-Encoding: gzip"};
        return r;
    });
    h.GetText(server.Url(), "Opt=T", true, false);
    ASSERT_EQ(h.OptStatus(), 0) << h.OptString();
    EXPECT_EQ(h.ResponseText().rfind("OK<Head>", 0), 0u);
    EXPECT_EQ(h.ResponseText().size(), std::string("OK<Head><EOF>1</EOF></Head>").size() + 5000);
    // The server closes after each answer: the next request opens anew.
    EXPECT_EQ(h.NewConnections(), 2);
}
