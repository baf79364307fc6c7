// Every edit of kelvo-cli on the hostile tables (HostileCases.h), on each
// web front, with the server's default escaping and with
// NO_BACKSLASH_ESCAPES: each table is made twice, in two databases; the
// browser edits one of them by the table's key, a reference statement the
// other by the row number "rid", and the two databases must then be equal
// byte for byte (mariadb-dump --hex-blob, CHECKSUM TABLE for the FLOAT
// values that a dump writes with six digits). An edit that cannot be made
// exact must be refused before anything is sent, with its reason. Then the
// remarks of the table and of a column are set and read back, and the
// table is exported as INSERT statements and read back into a third
// database, which must equal the first.
//
// Each run prints a line "hostile-edits: <front> <mode> <table>:
// statements N, refused M (reasons)" for the totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostileCases.h"
#include "stack.h"

using namespace kelvo_it;

namespace {

using hostile::Mode;

using hostile::kNbePwd;
using hostile::kNbeUser;
using hostile::Root;
using hostile::Snapshot;

class HostileEdits : public hostile::TwinTables {
protected:
    HostileEdits() : TwinTables("hostile-edits") {}

    void SetUp() override {
        // The escaping mode is the server's and the client's business: the
        // two PHP fronts run the same gateway, so one of them meets it.
        if (Nbe() && Front() == "fpm") GTEST_SKIP() << "the php -S run covers the PHP gateway's sessions";
        MakeTwins("hx");
    }

    std::vector<std::string> TableNames() const { return hostile::TableNames(T()); }

    // kelvo-cli on database db, as the stack's account or the one whose
    // sessions run without backslash escapes.
    RunResult Cli(const std::string& db, std::vector<std::string> args) {
        // --db goes with the actions on one table (they name it with --table).
        bool oneTable = false;
        for (const auto& a : args) oneTable = oneTable || a == "--table";
        if (oneTable && std::find(args.begin(), args.end(), "-e") == args.end()) args.insert(args.begin(), {"--db", db});
        args.insert(args.begin(), {"--lang", "2052"});
        if (!Nbe()) return StackCli(KELVO_CLI, db, args);
        std::string conn = ConnText(db);
        const std::string own = "uid=" + StackValue("KELVO_STACK_DB_USER") + ";";
        conn.replace(conn.find(own), own.size(), "uid=" + std::string(kNbeUser) + ";");
        std::vector<std::string> argv = {KELVO_CLI, "--url", hostile::NbeGatewayUrl(), "--driver",
                                         StackValue("KELVO_STACK_DRIVER"), "--conn", conn};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCmd(argv, "", {"KELVO_PWD=" + std::string(kNbePwd), "KELVO_HANDKEY=" + StackValue("KELVO_STACK_HANDKEY")});
    }

    static std::vector<std::string> EditArgs(const hostile::Table& t, const hostile::Edit& e) {
        using K = hostile::Edit::Kind;
        std::vector<std::string> a = {"--table", t.name};
        a.push_back(e.kind == K::Insert ? "--insert" : e.kind == K::Delete ? "--delete" : "--update");
        for (const auto& [col, value] : e.key) a.insert(a.end(), {"--key", col + "=" + value});
        for (const auto& c : e.set) {
            if (c.ref == "NULL") a.insert(a.end(), {"--set-null", c.col});
            else a.insert(a.end(), {"--set", c.col + "=" + c.value});
        }
        return a;
    }
};

TEST_P(HostileEdits, ExactlyTheRowMeantAndTheValueMeant) {
    const hostile::Table& t = T();
    if (Nbe()) {
        // The mode is really in force for the gateway's sessions.
        RunResult r = Cli(dbA, {"-e", "select @@sql_mode"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_NE(r.out.find("NO_BACKSLASH_ESCAPES"), std::string::npos) << r.out;
    }
    for (const auto& e : t.edits) {
        const std::vector<std::string> args = EditArgs(t, e);
        std::string shown;
        for (const auto& a : args) shown += " " + a;
        RunResult r = Cli(dbA, args);
        if (!e.refused.empty()) {
            EXPECT_NE(r.exitCode, 0) << "not refused:" << shown << "\n" << r.out;
            EXPECT_NE(r.err.find(e.refused), std::string::npos) << shown << "\n" << r.err;
            refused.push_back(r.err.substr(0, r.err.find_last_not_of("\r\n") + 1));
        } else {
            EXPECT_EQ(r.exitCode, 0) << shown << "\n" << r.err;
            Root(dbB, hostile::Reference(t, e));
            ++statements;
        }
        // Batched: one comparison per table below, and one now whenever an
        // edit failed (so the failing edit is named).
        if (::testing::Test::HasFailure()) {
            EXPECT_EQ(Snapshot(dbA, TableNames()), Snapshot(dbB, TableNames())) << "after" << shown;
            return;
        }
    }
    EXPECT_EQ(Snapshot(dbA, TableNames()), Snapshot(dbB, TableNames()));

    // Remarks of the table and of a column: set, read back as written.
    const std::string remark = "&lt;x&gt; it's <b> \\ 😀 '; --";
    const std::string col = t.edits.empty() || t.edits.front().set.empty() ? "rid" : t.edits.front().set.front().col;
    RunResult r = Cli(dbA, {"--set-remark", remark, dbA, "--object", "dbo." + t.name, "--kind", "table", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Cli(dbA, {"--set-remark", remark + " col", dbA, "--object", "dbo." + t.name, "--kind", "table", "--column", col,
                  "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // CSV: the remark as it stands (the tab-separated form escapes the
    // backslash).
    r = Cli(dbA, {"--format", "csv", "--remark", dbA, "--object", "dbo." + t.name, "--kind", "table"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(remark), std::string::npos) << r.out;
    r = Cli(dbA, {"--format", "csv", "--remark", dbA, "--object", "dbo." + t.name, "--kind", "table", "--column", col});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(remark + " col"), std::string::npos) << r.out;
    statements += 2;

    // Export and read back: the copy equals the table (the INSERT
    // statements are read back by the mariadb client, in the default mode).
    if (Nbe()) return;
    const std::string dbC = FreshDatabase("hx" + std::to_string(std::get<0>(GetParam())) + "dc");
    Root(dbC, "CREATE TABLE " + hostile::Name(t.name) + " LIKE `" + dbA + "`." + hostile::Name(t.name) + ";");
    std::vector<std::string> exportArgs = {"--format", "sql", "--table", t.name};
    if (t.hasFloat) {
        // A result of the server carries a FLOAT with six digits: that export
        // is refused, and the table's browse carries it exactly.
        r = Cli(dbA, {"-e", "select * from " + hostile::Name(t.name), "--format", "sql", "--table", t.name});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("FLOAT"), std::string::npos) << r.err;
        refused.push_back(r.err.substr(0, r.err.find_last_not_of("\r\n") + 1));
        exportArgs.insert(exportArgs.begin(), "--browse");
    } else {
        exportArgs.insert(exportArgs.begin(), {"-e", "select " + (t.exportColumns.empty() ? "*" : t.exportColumns) +
                                                         " from " + hostile::Name(t.name)});
    }
    r = Cli(dbA, exportArgs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Root(dbC, r.out);
    ++statements;
    // The rows and their checksum; the table's definition aside (a copy
    // made LIKE another starts its AUTO_INCREMENT anew).
    const auto data = [&](const std::string& db) {
        const std::string s = Snapshot(db, {t.name});
        std::string rows;
        for (const auto& line : Lines(s))
            if (line.rfind("INSERT INTO " + hostile::Name(t.name) + " ", 0) == 0 || line.rfind(t.name + " ", 0) == 0)
                rows += line + "\n";
        return rows;
    };
    EXPECT_EQ(data(dbA), data(dbC)) << r.out;
    Root("", "DROP DATABASE `" + dbC + "`;");
}

INSTANTIATE_TEST_SUITE_P(AllTables, HostileEdits,
                         ::testing::Combine(::testing::Range<std::size_t>(0, hostile::Tables().size()),
                                            ::testing::Values(Mode::Default, Mode::NoBackslashEscapes)),
                         [](const auto& info) { return hostile::CaseName(info.param); });

}  // namespace

namespace {

RunResult PlainCli(const std::string& db, std::vector<std::string> args) {
    args.insert(args.begin(), {"--lang", "2052"});
    return StackCli(KELVO_CLI, db, args);
}

// Names that differ in letter case only name two objects: the listings show
// both, and every action finds exactly the one named.
TEST(HostileNames, CaseOnlyNamesAreToldApart) {
    const std::string upper = FreshDatabase("CaseDb_" + TestTag());
    const std::string lower = FreshDatabase("casedb_" + TestTag());
    for (const auto& [db, v] : {std::pair{upper, "upper"}, std::pair{lower, "lower"}})
        Root(db, std::string("CREATE TABLE d1 (k INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO d1 VALUES (1, '") + v +
                     "');");
    Root(lower, "CREATE TABLE `case` (k INT PRIMARY KEY); CREATE TABLE `Case` (k INT PRIMARY KEY);"
                " INSERT INTO `Case` VALUES (1), (2);");

    RunResult r = PlainCli(lower, {"--databases"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(upper + "\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(lower + "\t"), std::string::npos) << r.out;
    r = PlainCli(lower, {"--tables", lower});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\tcase\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tCase\t"), std::string::npos) << r.out;
    r = PlainCli(lower, {"--db", lower, "--table", "case", "--count"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Rows\n0\n");

    r = PlainCli(lower, {"--db", lower, "--table", "d1", "--update", "--key", "k=1", "--set", "v=x"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Root(upper, "SELECT v FROM d1;"), "upper\n");
    EXPECT_EQ(Root(lower, "SELECT v FROM d1;"), "x\n");
    r = PlainCli(lower, {"--db", lower, "--table", "d1", "--drop", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Root(upper, "SHOW TABLES;"), "d1\n");
    EXPECT_EQ(Root(lower, "SHOW TABLES LIKE 'd1';"), "");
    // A name in another case is another name here, even when only one
    // such database exists.
    std::string other = lower;
    for (char& ch : other) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    r = PlainCli(lower, {"--db", other, "--table", "d1", "--count"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("no database named"), std::string::npos) << r.err;
    Root("", "DROP DATABASE `" + upper + "`; DROP DATABASE `" + lower + "`;");
}

// --limit is a count of rows, --gen-sql of a browse form that cannot be
// written says why instead of printing a marker, and a remark longer than
// the store's column is refused before anything is sent.
TEST(HostileNames, LimitsMarkersAndLongRemarks) {
    const std::string db = FreshDatabase("hxmisc_" + TestTag());
    Root(db, "CREATE TABLE t (k INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO t VALUES (1, 'a'), (2, 'b');"
             " CREATE TABLE canary (x INT);");
    RunResult r = PlainCli(db, {"--db", db, "--table", "t", "--browse", "--limit", "1; DROP TABLE canary"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("--limit"), std::string::npos) << r.err;
    EXPECT_EQ(Root(db, "SHOW TABLES LIKE 'canary';"), "canary\n");
    r = PlainCli(db, {"--db", db, "--table", "t", "--browse", "--limit", "1,1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "k\tv\n2\tb\n");

    r = PlainCli(db, {"--db", db, "--table", "t", "--gen-sql", "8", "--for-browse"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no value changes"), std::string::npos) << r.err;
    r = PlainCli(db, {"--db", db, "--table", "t", "--gen-sql", "3", "--for-browse"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out.find('~'), std::string::npos) << r.out;
    EXPECT_FALSE(r.err.empty());

    // The gateway refuses to send a text that reads as NULL, and says so
    // with the text in its words.
    Root(db, "INSERT INTO t VALUES (3, '<Null>');");
    r = PlainCli(db, {"--db", db, "--table", "t", "--browse"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("\"<Null>\""), std::string::npos) << r.err;
    Root(db, "DELETE FROM t WHERE k = 3;");

    r = PlainCli(db, {"--yes", "--set-remark", "short", db, "--object", "dbo.t", "--kind", "table"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = PlainCli(db, {"--yes", "--set-remark", std::string(70000, 'r'), db, "--object", "dbo.t", "--kind", "table"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("备注太长"), std::string::npos) << r.err;
    EXPECT_EQ(Root(db, "SELECT remark FROM kvdtabinf;"), "short\n");
    Root("", "DROP DATABASE `" + db + "`;");
}

}  // namespace
