// The database and table catalogue of MySQL against the private stack's
// PHP gateway and MariaDB: the demo's lists, database names that hold a
// quote, a backtick or Chinese characters, the remarks tables left out,
// and a login without rights on the mysql database. Also the same lists
// through kelvo-cli.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "KelvoTxTable.h"
#include "StackConnection.h"
#include "stack.h"

using apptest::AppHost;
using apptest::ReadBytes;
using apptest::TempHome;
using kelvo_it::RunCmd;
using kelvo_it::RunResult;
using kelvo_it::Sql;
using kelvo_it::StackValue;

namespace {

// A database name of this test and front (the fronts share one MariaDB).
std::string DbName(const std::string& name) {
    const std::string front = kelvo_it::Front();
    return (front == "php" ? std::string("kelvo_cat_") : "kelvo_cat_" + front + "_") + name;
}

std::string Quoted(const std::string& name) {
    std::string q = "`";
    for (char ch : name) q += ch == '`' ? std::string("``") : std::string(1, ch);
    return q + "`";
}

void MustSql(const std::string& db, const std::string& sql) {
    RunResult r = Sql(db, sql);
    ASSERT_EQ(r.exitCode, 0) << sql << "\n" << r.err;
}

// A fresh database of this test; dropped first when it exists.
std::string Fresh(const std::string& name) {
    const std::string db = DbName(name);
    MustSql("", "DROP DATABASE IF EXISTS " + Quoted(db) + "; CREATE DATABASE " + Quoted(db) + " CHARACTER SET utf8mb4;");
    return db;
}

// A copy of the demo database under a name of this test: the demo itself
// is reloaded by other tests while these run.
std::string DemoCopy(const std::string& name) {
    const std::string db = DbName(name);
    std::string sql = ReadBytes(KELVO_DEMO_SQL);
    EXPECT_FALSE(sql.empty());
    sql = pax::ReplaceAll(sql, "kelvo_demo", db);
    MustSql("", "DROP DATABASE IF EXISTS " + Quoted(db) + ";");
    MustSql("", sql);
    return db;
}

// SQL as the stack's root, over its socket (to grant rights).
RunResult RootSql(const std::string& sql) {
    return RunCmd({"mariadb", "--no-defaults", "--socket=" + StackValue("KELVO_STACK_DB_SOCKET"), "-uroot",
                   "--default-character-set=utf8mb4", "--batch"},
                  sql, {"MYSQL_PWD=" + StackValue("KELVO_STACK_DB_ROOT_PWD")});
}

class StackCatalogue : public ::testing::Test {
protected:
    StackCatalogue() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.LoadConnItems();
    }

    std::shared_ptr<DCItem> Open(const std::string& db, std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> d = {{"RowsPerComm", "2"}, {"IsIncludeSysObj", "False"}};
        for (const auto& [k, v] : extra) d[k] = v;
        auto c = kelvo_it::OpenStackConnection(app, "stack" + std::to_string(++opened), db, d);
        return c;
    }

    // The keys of a list, sorted (the server decides the order).
    static std::vector<std::string> Names(const std::shared_ptr<TabItems>& l) {
        std::vector<std::string> v;
        if (l)
            for (const auto& t : *l) v.push_back(t->Key());
        std::sort(v.begin(), v.end());
        return v;
    }

    TempHome home;
    AppHost host;
    DBApp app;
    int opened = 0;
};

TEST_F(StackCatalogue, DemoDatabaseAndTableLists) {
    const std::string demo = DemoCopy("demo");
    auto c = Open(demo);
    c->GetDatabases(true, true, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    auto db = c->KelvoItems()->Item(demo);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->IsDefaultDB);
    EXPECT_TRUE(c->KelvoItems()->Item("information_schema"));
    // "mysql" only with the system objects.
    EXPECT_FALSE(c->KelvoItems()->Item("mysql"));
    for (const auto& d : *c->KelvoItems()) EXPECT_EQ(d->IsDefaultDB, d->DBName() == demo) << d->DBName();
    EXPECT_FALSE(host.Of("TvLeftNodesAdd(").empty());

    // "show tables" lists the view among the tables, every one owned by
    // "dbo"; the answer comes whole, past the two rows per exchange.
    c->GetTables(db, xpTabType_Table, true, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"dbo.customers", "dbo.order_items", "dbo.orders",
                                                             "dbo.products", "dbo.stock_log", "dbo.v_order_totals"}));
    EXPECT_EQ(db->Tables()->UserList, "<dbo>");
    EXPECT_EQ(c->KelvoAppForSchema().QryMaxRows(), 0);

    // Views and procedures are not read on MySQL.
    c->GetTables(db, xpTabType_View, true, true);
    c->GetTables(db, xpTabType_SP, true, true);
    EXPECT_EQ(c->OptStatus(), 0);
    EXPECT_FALSE(db->Views()->Expanded());
    EXPECT_EQ(db->SPs()->Count(), 0);

    // The remarks tables are left out unless the system objects are shown.
    MustSql(demo, "CREATE TABLE kvddbinf (id INT); CREATE TABLE kvdtabinf (id INT); CREATE TABLE KVDColInf (id INT);");
    c->GetTables(db, xpTabType_Table, true, false);
    EXPECT_EQ(db->Tables()->Count(), 6);
    c->IsIncludeSysObj = true;
    c->GetTables(db, xpTabType_Table, true, false);
    EXPECT_EQ(db->Tables()->Count(), 9);
    EXPECT_TRUE(db->Tables()->Item("dbo.KVDColInf"));
    c->GetDatabases(true, false, false);
    EXPECT_TRUE(c->KelvoItems()->Item("mysql"));
}

// With remarks on, a list read again carries the remarks saved for its
// objects; the remarks tables themselves stay out of it.
TEST_F(StackCatalogue, ListsCarryTheirRemarks) {
    const std::string db = Fresh("remarks");
    MustSql(db, "CREATE TABLE customers (id INT); CREATE TABLE orders (id INT);");
    auto c = Open(db, {{"IsUseRemDB", "True"}});
    c->GetDatabases(true, false, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    auto d = c->KelvoItems()->Item(db);
    ASSERT_TRUE(d);
    bool ask = false;
    c->CreateRemDB(ask, d);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    c->GetTables(d, xpTabType_Table, true, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(Names(d->Tables()), (std::vector<std::string>{"dbo.customers", "dbo.orders"}));
    const std::string remark = "客户 'VIP' C:\\new <b>";
    c->SaveRemInf(xpRemType_Table, remark, d, d->Tables()->Item("dbo.customers"), nullptr, false, false, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();

    // A fresh database list: the database's row is read, then the list.
    c->GetDatabases(true, false, false);
    d = c->KelvoItems()->Item(db);
    c->GetRemInf(xpRemType_DB, d, nullptr, nullptr, false, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    c->GetTables(d, xpTabType_Table, true, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(Names(d->Tables()), (std::vector<std::string>{"dbo.customers", "dbo.orders"}));
    EXPECT_EQ(d->Tables()->Item("dbo.customers")->Remark(), remark);
    EXPECT_NE(d->Tables()->Item("dbo.customers")->RemID, 0);
    EXPECT_EQ(d->Tables()->Item("dbo.orders")->RemID, 0);
}

// A database name never changes the statement: names with a quote, a
// backtick and Chinese characters are listed and read.
TEST_F(StackCatalogue, DatabaseNamesWithQuotesAndChineseCharacters) {
    const std::string quote = Fresh("q'u`o\"te");
    const std::string chinese = Fresh("中文库");
    MustSql(quote, "CREATE TABLE `it's` (id INT); CREATE TABLE `back``tick` (id INT);");
    MustSql(chinese, "CREATE TABLE `表一` (id INT);");
    auto c = Open(StackValue("KELVO_STACK_DB"));
    c->GetDatabases(true, false, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    auto q = c->KelvoItems()->Item(quote);
    auto z = c->KelvoItems()->Item(chinese);
    ASSERT_TRUE(q);
    ASSERT_TRUE(z);
    c->GetTables(q, xpTabType_Table, true, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(Names(q->Tables()), (std::vector<std::string>{"dbo.back`tick", "dbo.it's"}));
    c->GetTables(z, xpTabType_Table, true, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(Names(z->Tables()), (std::vector<std::string>{"dbo.表一"}));
}

// A login with rights on one database only (the usual hosted account)
// gets its database list: the list is not asked in the mysql database,
// where such a login cannot even connect.
TEST_F(StackCatalogue, LoginWithoutRightsOnMysqlGetsItsList) {
    const std::string db = Fresh("hosted");
    MustSql(db, "CREATE TABLE t (id INT);");
    const std::string user = kelvo_it::Front() == "php" ? std::string("kelvo_cat") : "kelvo_cat_" + kelvo_it::Front();
    const std::string pwd = "Hosted-" + std::to_string(::getpid());
    RunResult r = RootSql("DROP USER IF EXISTS '" + user + "'@'127.0.0.1'; CREATE USER '" + user +
                          "'@'127.0.0.1' IDENTIFIED BY '" + pwd + "'; GRANT SELECT ON " + Quoted(db) + ".* TO '" +
                          user + "'@'127.0.0.1';");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto c = Open(db, {{"Uid", user}, {"Pwd", pwd}});
    c->GetDatabases(true, false, false);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
    std::vector<std::string> names;
    for (const auto& d : *c->KelvoItems()) names.push_back(d->DBName() + (d->IsDefaultDB ? "*" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"information_schema", db + "*"}));
    c->GetTables(c->KelvoItems()->Item(db), xpTabType_Table, true, false);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();

    // The same statement sent in "mysql" is refused for this login.
    c->KelvoAppForSchema().SetCurrDatabase("mysql");
    std::string none;
    c->KelvoAppForSchema().Execute("show databases", none, false, false, false);
    EXPECT_NE(c->KelvoAppForSchema().OptStatus(), 0);
    RootSql("DROP USER IF EXISTS '" + user + "'@'127.0.0.1';");
}

// --databases and --tables print the model's lists with a header row.
TEST_F(StackCatalogue, KelvoCliPrintsTheLists) {
    const std::string demo = DemoCopy("cli_demo");
    const std::string quote = Fresh("cli'q`");
    MustSql(quote, "CREATE TABLE `o'k` (id INT);");
    auto cli = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = {KELVO_CLI, "--url", StackValue("KELVO_STACK_URL"), "--driver",
                                         StackValue("KELVO_STACK_DRIVER"), "--conn", kelvo_it::ConnText(demo)};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCmd(argv, {},
                      {"KELVO_PWD=" + StackValue("KELVO_STACK_DB_PWD"),
                       "KELVO_HANDKEY=" + StackValue("KELVO_STACK_HANDKEY")});
    };
    auto lines = [](const std::string& out) {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    };

    RunResult r = cli({"--databases"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "Name\tIsDefault\tRemark\tCrDate\tOwner\tRemID");
    int defaults = 0;
    bool sawQuote = false;
    for (const auto& l : out) {
        if (l.rfind(demo + "\tTrue\t", 0) == 0) ++defaults;
        if (l.rfind(quote + "\tFalse\t", 0) == 0) sawQuote = true;
        EXPECT_NE(l.rfind("mysql\t", 0), 0u) << l;
    }
    EXPECT_EQ(defaults, 1) << r.out;
    EXPECT_TRUE(sawQuote) << r.out;

    r = cli({"--tables", demo});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    out = lines(r.out);
    ASSERT_EQ(out.size(), 7u) << r.out;
    EXPECT_EQ(out[0], "Owner\tName\tKind\tRemark\tID\tCrDate\tRefDate\tRemID");
    EXPECT_NE(std::find(out.begin(), out.end(), "dbo\tcustomers\ttable\t\t0\t1900-01-01 00:00:00\t1900-01-01 00:00:00\t0"),
              out.end())
        << r.out;

    r = cli({"--tables", quote});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[1].rfind("dbo\to'k\ttable\t", 0), 0u) << out[1];

    // Views on MySQL: the header alone.
    r = cli({"--tables", demo, "--kind", "view"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"Owner\tName\tKind\tRemark\tID\tCrDate\tRefDate\tRemID"}));

    // A database that is not there.
    r = cli({"--tables", "no_such_db_here"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no database named no_such_db_here"), std::string::npos) << r.err;
}

}  // namespace
