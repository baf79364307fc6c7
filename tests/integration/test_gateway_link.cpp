// What travels between the client and the gateway on the private stack (PHP,
// and in the "jsp." run JSP on Tomcat):
// answers are compressed when it pays and read the same either way, a
// compressed answer cut off on the way fails in words, and one connection
// serves the requests of a gateway client for as long as the server keeps
// it open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "GatewayDouble.h"
#include "KelvoApp.h"
#include "PAXHttpItem.h"
#include "TestSettings.h"
#include "WebRecordset.h"
#include "stack.h"

using namespace kelvo_it;

namespace {

// A gateway client logged in to db on the stack.
std::unique_ptr<KelvoApp> Open(const std::string& db, bool compressed) {
    auto app = std::make_unique<KelvoApp>();
    app->SetConnUrl(StackValue("KELVO_STACK_URL"));
    app->SetDriver(StackValue("KELVO_STACK_DRIVER"));
    app->SetHandKey(StackValue("KELVO_STACK_HANDKEY"));
    app->HttpItem().SetAcceptCompressed(compressed);
    app->ConnDB(ConnText(db), StackValue("KELVO_STACK_DB_USER"), StackValue("KELVO_STACK_DB_PWD"));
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
    if (Front() != "php") {
        // nginx (also as the farm's balancer) and Tomcat keep the connection open: the login's connection serves all.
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

TEST(GatewayLink, AllRowsAreSentWhileMadeAndAFailureOnTheWayStillComesInWords) {
    kelvotest::ScopedSettings settings;
    const std::string db = FreshDatabase("link_stream_" + TestTag());
    // Several pieces of the streamed answer (a quarter of a megabyte each).
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(200));"
                      "INSERT INTO t SELECT seq, CONCAT('行 row ', seq, REPEAT(' 文字 text', 1 + seq % 9)) "
                      "FROM seq_1_to_30000")
                  .exitCode,
              0);
    const std::string q = "SELECT id, txt FROM t ORDER BY id";
    auto zipped = Open(db, true);
    auto plain = Open(db, false);
    zipped->SetQryMaxRows(-1);
    plain->SetQryMaxRows(-1);
    const std::string a = Rows(*zipped, q);
    const bool streams = Front() != "jsp";
    if (streams) {
        EXPECT_EQ(zipped->HttpItem().ResponseHeader("X-Kelvo-Streamed"), "1");
    }
    const std::string b = Rows(*plain, q);
    EXPECT_EQ(plain->HttpItem().ResponseHeader("X-Kelvo-Streamed"), "");
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 30000);
    EXPECT_EQ(a, b);

    // A value that would move cells, far into the result: the gateway finds
    // it after the answer has begun, leaves the stream unfinished, and the
    // client's second, uncompressed request gets the reason.
    const int64_t before = zipped->HttpItem().Requests();
    std::string none;
    zipped->Execute("SELECT id, txt FROM t UNION ALL SELECT 0, '<~1_>x'", none);
    EXPECT_NE(zipped->OptStatus(), 0);
    EXPECT_NE(zipped->OptString().find("marker of the answer format"), std::string::npos) << zipped->OptString();
    if (streams) {
        EXPECT_EQ(zipped->HttpItem().Requests() - before, 2);
    }
    // The connection is usable afterwards.
    EXPECT_EQ(Rows(*zipped, "SELECT 7"), "7\t\n");
}

TEST(GatewayLink, SlicesAskedForAheadReadAsTheSameRows) {
    kelvotest::ScopedSettings settings;
    const std::string db = FreshDatabase("link_ahead_" + TestTag());
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(60));"
                      "INSERT INTO t SELECT seq, CONCAT('行 ', seq) FROM seq_1_to_2000")
                  .exitCode,
              0);
    const std::string q = "SELECT id, txt FROM t ORDER BY id";
    auto once = Open(db, true);
    auto ahead = Open(db, true);
    once->SetRowsPerComm(100);
    ahead->SetRowsPerComm(100);
    ahead->SetReadAhead(4);
    const int64_t r0 = once->HttpItem().Requests();
    const std::string a = Rows(*once, q);
    const int64_t slices = once->HttpItem().Requests() - r0;
    const int64_t all0 = PAXHttpItem::AllRequests();
    const std::string b = Rows(*ahead, q);
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 2000);
    EXPECT_EQ(a, b);
    // Past the end at most the slices asked for ahead are wasted.
    const int64_t sent = PAXHttpItem::AllRequests() - all0;
    EXPECT_GE(sent, slices);
    EXPECT_LE(sent, slices + 4);

    // A statement run while slices of the one before are on their way reads
    // its own rows only.
    std::string none;
    auto first = ahead->Execute(q, none);
    ASSERT_TRUE(first);
    for (int i = 0; i < 250 && !first->IsEOF(); ++i) first->MoveNext();
    EXPECT_EQ(Rows(*ahead, "SELECT id, txt FROM t WHERE id > 1990 ORDER BY id DESC"),
              "2000\t行 2000\t\n1999\t行 1999\t\n1998\t行 1998\t\n1997\t行 1997\t\n1996\t行 1996\t\n"
              "1995\t行 1995\t\n1994\t行 1994\t\n1993\t行 1993\t\n1992\t行 1992\t\n1991\t行 1991\t\n");
}

// A reader of every result of a statement text (the catalogue readers) asks
// for all of them at once: one round trip brings them, each result reads as
// if fetched on its own, and a gateway value can never be taken for the
// mark between results.
TEST(GatewayLink, AllResultsOfAStatementTextInOneRequest) {
    kelvotest::ScopedSettings settings;
    const std::string db = FreshDatabase("link_allrs_" + TestTag());
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(40));"
                      "INSERT INTO t VALUES (1,'一'),(2,NULL),(3,'x</Head>y');")
                  .exitCode,
              0);
    auto app = Open(db, true);
    const std::string text = "SELECT id, txt FROM t ORDER BY id; UPDATE t SET id = id WHERE id = 0; "
                             "SELECT COUNT(*) AS n FROM t; SELECT 'a' AS p, 'b' AS q";
    auto read = [](WebRecordset& rs) {
        std::string out;
        for (const auto& f : rs.Fields()) out += f->Name() + "|";
        for (; !rs.IsEOF(); rs.MoveNext())
            for (const auto& f : rs.Fields()) out += std::string(f->ValueView()) + ";";
        return out;
    };
    auto every = [&](bool all, int64_t& requests) {
        app->SetAllResults(all);
        const int64_t before = PAXHttpItem::AllRequests();
        std::string none, out;
        auto rs = app->Execute(text, none);
        for (int k = 0; rs && k < 8; ++k) {
            out += read(*rs) + "#" + std::to_string(rs->RowsAffected()) + "\n";
            if (!rs->IsNextRecordset()) break;
            rs = rs->NextRecordset();
        }
        EXPECT_EQ(app->OptStatus(), 0) << app->OptString();
        requests = PAXHttpItem::AllRequests() - before;
        app->SetAllResults(false);
        return out;
    };
    int64_t one = 0, each = 0;
    const std::string together = every(true, one);
    const std::string apart = every(false, each);
    EXPECT_EQ(together, "id|txt|1;一;2;<Null>;3;x</Head>y;#-1\n#0\nn|3;#-1\np|q|a;b;#-1\n");
    EXPECT_EQ(together, apart);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(each, 4);

    // A value holding the mark is refused, as every value holding "<~" is.
    app->SetAllResults(true);
    std::string none;
    app->Execute("SELECT 1 AS a; SELECT '<~NextRS~>' AS b", none);
    EXPECT_NE(app->OptStatus(), 0);
    app->SetAllResults(false);
}
