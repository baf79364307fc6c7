// kelvo-cli against the gateway for MySQL on the private stack (PHP, and in
// the "jsp." run JSP): what a
// user scripting against a gateway sees must equal what the mariadb client
// prints for the same query.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

std::string Conn(const std::string& db) { return ConnText(db); }

// Empty url or pwd means the stack's own value, so an empty string cannot be passed through. The
// password and handshake go in the environment (KELVO_PWD, KELVO_HANDKEY), not on the command
// line.
RunResult Cli(const std::string& db, std::vector<std::string> args, const std::string& url = {},
              const std::string& pwd = {}) {
    std::vector<std::string> argv = {KELVO_CLI, "--url", url.empty() ? StackValue("KELVO_STACK_URL") : url,
                                     "--driver", StackValue("KELVO_STACK_DRIVER"), "--conn", Conn(db)};
    // The test's own arguments come after the fixed --url, --driver and --conn options.
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCmd(argv, {},
                  {"KELVO_PWD=" + (pwd.empty() ? StackValue("KELVO_STACK_DB_PWD") : pwd),
                   "KELVO_HANDKEY=" + StackValue("KELVO_STACK_HANDKEY")});
}

// This is the reference output from the mariadb client. A failing run is recorded with EXPECT, not
// ASSERT, so the caller still compares against whatever was printed.
std::string Batch(const std::string& db, const std::string& sql) {
    RunResult r = Sql(db, sql);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// In C++ "\\\\n" becomes \\n in the SQL text, which the server stores as a backslash followed by
// n. "\\t" becomes \t, which is stored as a real tab. The rows also set empty strings against
// NULLs and include DECIMAL and DATE extremes.
const char* kTable =
    "CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(100), note TEXT, amount DECIMAL(12,3), d DATE, "
    "dt DATETIME, f DOUBLE);"
    "INSERT INTO t VALUES"
    " (1, '中文 GBK 文本', '简体字，繁體字', 1234.5, '2024-02-29', '2024-02-29 23:59:59', 0.5),"
    " (2, 'it''s \"quoted\"', 'back\\\\slash \\\\n not a newline', -0.001, '1999-12-31', '2000-01-01 00:00:00', -1e10),"
    " (3, 'tab\\there', 'line\\nbreak\\r\\nand CR LF', 0, NULL, NULL, NULL),"
    " (4, '', NULL, NULL, '2024-01-01', NULL, 3.25),"
    " (5, NULL, '', 99999999.999, '0001-01-01', '9999-12-31 23:59:59', 1.5e-7),"
    " (6, '  leading and trailing  ', '<b>not html</b> & amp', 1, '2020-06-15', '2020-06-15 12:00:00', 2);";

}  // namespace

TEST(GatewayPhpCli, DataRoundTripEqualsMariadbBatch) {
    std::string db = FreshDatabase("cli_roundtrip");
    ASSERT_EQ(Sql(db, kTable).exitCode, 0);
    const std::string q = "SELECT * FROM t ORDER BY id";
    std::string want = Batch(db, q);
    // With six rows, 50 per answer gives one answer, 2 gives three answers and 1 gives six. Each
    // split must print exactly what the batch client printed.
    for (const char* rows : {"50", "2", "1"}) {
        SCOPED_TRACE(std::string("rows per answer ") + rows);
        RunResult r = Cli(db, {"--rows-per-comm", rows, "-e", q});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, want);
    }
    RunResult all = Cli(db, {"--max-rows", "-1", "-e", q});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, want);
}

TEST(GatewayPhpCli, EveryCharacterRoundTripsAndMatchesInWhere) {
    // Emoji, Arabic, Hangul, a CJK Extension B character and GBK text: the
    // wire is GB18030, so none of them turns into "?" on the way.
    std::string db = FreshDatabase("cli_chars");
    // The emoji and the CJK Extension B characters are outside the Basic Multilingual Plane, so
    // each takes four bytes in UTF-8.
    const std::string text = "a😀b中 مرحبا 한국어 𠀀𪚥 ✓€";
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(40)); INSERT INTO t VALUES (1, '" + text +
                          "'), (2, 'plain');")
                  .exitCode,
              0);
    // The literal in the select list, the equality on the whole text and the LIKE on a Hangul
    // fragment all check the text on its way to the server, not only the printed result.
    for (const std::string& q : {std::string("SELECT id, s, '𠀀' AS lit FROM t ORDER BY id"),
                                 "SELECT id, s FROM t WHERE s = '" + text + "'",
                                 std::string("SELECT id FROM t WHERE s LIKE '%한국%'")}) {
        SCOPED_TRACE(q);
        RunResult r = Cli(db, {"-e", q});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, Batch(db, q));
    }
    // The reference itself must contain the text. Otherwise both sides could lose characters in
    // the same way and still compare equal.
    EXPECT_NE(Batch(db, "SELECT s FROM t WHERE s = '" + text + "'").find(text), std::string::npos);
}

TEST(GatewayPhpCli, RowEditsFindTheRowWhoseKeyHoldsAnyCharacter) {
    // Keys that a platform's GB18030 once mapped otherwise (a private-use
    // character became "?", or every non-ASCII character of the answer
    // did; one of CJK Extension B came back as a private-use one), beside
    // the keys they were taken for: each edit changes exactly its own row.
    std::string db = FreshDatabase("cli_keys");
    const std::vector<std::string> keys = {"?", "??", "\uE81E", "é", "é \uE81E", "\uE816", "\U00020087",
                                           "\uFE10", "\uE78D", "\u9FB4"};
    // The binary collation makes each key equal only to its own bytes, so no two keys count as the
    // same primary key.
    std::string load = "CREATE TABLE k (k VARCHAR(20) COLLATE utf8mb4_bin PRIMARY KEY, v VARCHAR(20))"
                       " DEFAULT CHARSET=utf8mb4;";
    for (std::size_t i = 0; i < keys.size(); ++i)
        load += "INSERT INTO k VALUES ('" + keys[i] + "', 'v" + std::to_string(i) + "');";
    ASSERT_EQ(Sql(db, load).exitCode, 0);
    // HEX gives a byte-exact, charset-independent view of the keys and a stable order for the
    // before/after comparison.
    auto stored = [&] { return RootSql("SELECT HEX(k), v FROM k ORDER BY HEX(k);", db).out; };
    // This builds the expected line. For example, "é" (bytes C3 A9) with value "v3" gives
    // "C3A9\tv3\n".
    auto row = [&](const std::string& key, const std::string& v) {
        std::string hex;
        for (unsigned char c : key) {
            char b[3];
            std::snprintf(b, sizeof b, "%02X", c);
            hex += b;
        }
        return hex + "\t" + v + "\n";
    };
    for (std::size_t i = 2; i < keys.size(); ++i) {
        SCOPED_TRACE("key " + keys[i]);
        const std::string before = stored();
        RunResult r = Cli(db, {"--db", db, "--table", "k", "--update", "--key", "k=" + keys[i], "--set", "v=new"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string want = before;
        const std::string old = row(keys[i], "v" + std::to_string(i));
        // The old line must be present, or the replace below would work on npos.
        ASSERT_NE(want.find(old), std::string::npos) << want;
        want.replace(want.find(old), old.size(), row(keys[i], "new"));
        EXPECT_EQ(stored(), want);
    }
    const std::string before = stored();
    RunResult r = Cli(db, {"--db", db, "--table", "k", "--delete", "--key", "k=\uE816"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string want = before;
    want.erase(want.find(row("\uE816", "new")), row("\uE816", "new").size());
    EXPECT_EQ(stored(), want);
    // A key that is no UTF-8 cannot be sent as it is: refused, nothing changed.
    r = Cli(db, {"--lang", "1033", "--db", db, "--table", "k", "--delete", "--key", "k=\xE9"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("U+FFFD"), std::string::npos) << r.err;
    EXPECT_EQ(stored(), want);
}

TEST(GatewayPhpCli, PagingALargerResultGivesTheSameOutput) {
    std::string db = FreshDatabase("cli_paging");
    // 1000 rows with 7 per answer gives 142 full answers and a last one of 6 rows. 1000 per answer
    // fits everything in one.
    ASSERT_EQ(Sql(db, "CREATE TABLE t (n INT PRIMARY KEY, s VARCHAR(20), x DECIMAL(8,2));"
                      "INSERT INTO t SELECT seq, CONCAT('行', seq), seq / 3 FROM seq_1_to_1000;")
                  .exitCode,
              0);
    const std::string q = "SELECT n, s, x FROM t ORDER BY n";
    std::string want = Batch(db, q);
    for (const char* rows : {"7", "100", "1000"}) {
        RunResult r = Cli(db, {"--rows-per-comm", rows, "-e", q});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, want) << "rows per answer " << rows;
    }
    // Statements the gateway cannot limit itself page the same way.
    const std::string own = "SELECT n, s FROM t ORDER BY n DESC LIMIT 95";
    // 95 rows at 10 per answer gives nine full answers and one of 5.
    RunResult r = Cli(db, {"--rows-per-comm", "10", "-e", own});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, Batch(db, own));
}

TEST(GatewayPhpCli, AllRowsInOneAnswerPassesTheRequestLimit) {
    // --max-rows -1 asks for 65535 rows: the gateway reads that as "all".
    std::string db = FreshDatabase("cli_allrows");
    // 70000 is more than 65535, so the output matches only if the gateway returns every row.
    ASSERT_EQ(Sql(db, "CREATE TABLE t AS SELECT seq AS n FROM seq_1_to_70000;").exitCode, 0);
    RunResult r = Cli(db, {"--max-rows", "-1", "-e", "SELECT n FROM t ORDER BY n"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, Batch(db, "SELECT n FROM t ORDER BY n"));
}

TEST(GatewayPhpCli, SeveralResultsFromOneStatementText) {
    std::string db = FreshDatabase("cli_results");
    RunResult r = Cli(db, {"-e", "SELECT 1 AS a, 'x' AS b; SELECT '中' AS c"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each result is a tab-separated header line followed by its rows. Results are separated by
    // one empty line.
    EXPECT_EQ(r.out, "a\tb\n1\tx\n\nc\n中\n");

    // A text that changes data runs once, however its results are read.
    ASSERT_EQ(Sql(db, "CREATE TABLE t (n INT);").exitCode, 0);
    // Two rows per answer means the five-row result is read in three answers. The count checked
    // afterwards with the batch client shows the INSERT ran once.
    r = Cli(db, {"--rows-per-comm", "2", "-e",
                 "INSERT INTO t SELECT seq FROM seq_1_to_5; SELECT n FROM t ORDER BY n; SELECT COUNT(*) AS c FROM t"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The affected-row notice goes to standard error, not to the output that is compared.
    EXPECT_NE(r.err.find("5 rows affected"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("n\n1\n2\n3\n4\n5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("c\n5\n"), std::string::npos) << r.out;
    EXPECT_EQ(Batch(db, "SELECT COUNT(*) AS c FROM t"), "c\n5\n");
}

TEST(GatewayPhpCli, FailuresGoToStandardErrorWithExitCodeOne) {
    std::string db = FreshDatabase("cli_fail");
    // 1064 is the server's syntax-error code. Nothing may reach standard output.
    RunResult r = Cli(db, {"-e", "SELEC 1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("1064"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(GatewayPhpCli, WrongHandshakeIsRefused) {
    std::string db = FreshDatabase("cli_handkey");
    // The argv is built by hand so that --handkey can be wrong. KELVO_HANDKEY is left out of the
    // environment.
    std::vector<std::string> argv = {KELVO_CLI, "--url", StackValue("KELVO_STACK_URL"), "--driver",
                                     StackValue("KELVO_STACK_DRIVER"), "--conn", Conn(db), "--handkey",
                                     "not-the-key", "--lang", "1033", "-e", "SELECT 1"};
    RunResult r = RunCmd(argv, {}, {"KELVO_PWD=" + StackValue("KELVO_STACK_DB_PWD")});
    EXPECT_EQ(r.exitCode, 1);
    // The gateway's bare token, said in words.
    EXPECT_NE(r.err.find("The handshake does not match"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("~HandKeyErr~"), std::string::npos) << r.err;
}

TEST(GatewayPhpCli, FailureLimitRefusesTheAddress) {
    // This gateway has its own failure limit, so the lockout here does not close the main stack
    // address.
    const std::string url = StackValue("KELVO_STACK_LIMIT_URL");
    const int limit = std::stoi(StackValue("KELVO_STACK_LIMIT_MAX"));
    // Each wrong password is denied with 1045, and the password's own text must never appear in a
    // message.
    for (int i = 0; i < limit; ++i) {
        RunResult r = Cli("", {"-e", "SELECT 1"}, url, "wrong-password");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("1045"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("wrong-password"), std::string::npos) << "no password in messages";
    }
    // With the right password (the default) the address is still refused once the limit is
    // reached.
    RunResult r = Cli("", {"--lang", "1033", "-e", "SELECT 1"}, url);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Too many failed attempts"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("~ConnErrTomore~"), std::string::npos) << r.err;
}

TEST(GatewayPhpCli, ScriptVersion) {
    // No --conn is given; the version question needs no database.
    RunResult r = RunCmd({KELVO_CLI, "--url", StackValue("KELVO_STACK_URL"), "--driver",
                          StackValue("KELVO_STACK_DRIVER"), "--script-version"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("2.2.0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(JspFront() ? "JSP" : "PHP"), std::string::npos) << r.out;
}

TEST(GatewayPhpCli, SchemaRowsets) {
    std::string db = FreshDatabase("cli_schema");
    ASSERT_EQ(Sql(db, "CREATE TABLE p (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL);"
                      "CREATE TABLE c (id INT PRIMARY KEY, pid INT, KEY ix_pid (pid),"
                      " CONSTRAINT fk_c_p FOREIGN KEY (pid) REFERENCES p (id));")
                  .exitCode,
              0);
    // Each case pairs a --schema number and its comma-separated restrictions with the header the
    // output must start with and a row that must begin some later line.
    struct Case {
        std::string schema, rest, header, row;
    };
    for (const Case& c : {
             Case{"20", ",,c,", "TABLE_CATALOG\tTABLE_SCHEMA\tTABLE_NAME\tTABLE_TYPE\t", db + "\tNULL\tc\tTABLE\t"},
             Case{"4", ",,p,name", "TABLE_CATALOG\tTABLE_SCHEMA\tTABLE_NAME\tCOLUMN_NAME\t", db + "\tNULL\tp\tname\t"},
             Case{"12", ",,ix_pid,,c", "TABLE_CATALOG\tTABLE_SCHEMA\tTABLE_NAME\tINDEX_CATALOG\t",
                  db + "\tNULL\tc\t" + db + "\tNULL\tix_pid\tFalse\tFalse\tFalse\t1\t"},
             Case{"28", ",,p", "TABLE_CATALOG\tTABLE_SCHEMA\tTABLE_NAME\tCOLUMN_NAME\t",
                  db + "\tNULL\tp\tid\tNULL\tNULL\t1\tPRIMARY\n"},
             Case{"22", "", "TYPE_NAME\tDATA_TYPE\tCOLUMN_SIZE\t", "varchar\t200\t65535\t"},
         }) {
        SCOPED_TRACE("schema " + c.schema);
        std::vector<std::string> args = {"--schema", c.schema};
        // An empty restriction leaves out --rest entirely.
        if (!c.rest.empty()) {
            args.push_back("--rest");
            args.push_back(c.rest);
        }
        RunResult r = Cli(db, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // rfind from position 0 is a starts-with test.
        EXPECT_EQ(r.out.rfind(c.header, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\n" + c.row), std::string::npos) << r.out;
    }
}
