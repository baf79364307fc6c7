// Row edits of the private stack's MariaDB through the real PHP gateway:
// a table whose names and values are hostile (a quote and a backquote in
// names, a reserved word, quotes, backslashes, NULL, Chinese and emoji) is
// inserted into, updated and deleted from, each checked by reading the
// table back with the mariadb client. An edit that meets no row, a row
// addressed by a NULL key, a table without a key and a grid whose header
// does not match are refused; nothing of them reaches the table.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "KelvoGrid.h"
#include "KelvoTxTable.h"
#include "StackConnection.h"
#include "stack.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvo_it::RunCmd;
using kelvo_it::RootSql;
using kelvo_it::RunResult;
using kelvo_it::StackValue;

namespace {

std::string MustRoot(const std::string& db, const std::string& sql) {
    RunResult r = RootSql(sql, db);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

const char* const kHostileTable =
    "CREATE TABLE `a``b` (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `order` VARCHAR(100) NULL,"
    " `it's` VARCHAR(100) NULL) DEFAULT CHARSET=utf8mb4;";

class StackRows : public ::testing::Test {
protected:
    StackRows() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.KelvoGroupItems()->Add("My Group");
        db = kelvo_it::FreshDatabase("rows_" + kelvo_it::TestTag());
    }

    std::shared_ptr<DCItem> Open() {
        auto c = kelvo_it::OpenStackConnection(app, "stack", db);
        c->GetDatabases(true, false, false);
        EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
        return c;
    }

    // A table of a database of the list read at Open, its details read.
    std::shared_ptr<TabItem> Table(DCItem& c, const std::string& dbName, const std::string& name) {
        auto d = c.KelvoItems()->Item(dbName);
        if (!d) return nullptr;
        c.GetTables(d, xpTabType_Table, true, false);
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString();
        auto t = d->Tables()->Item("dbo." + name);
        if (!t) return nullptr;
        c.GetTableInf(t, true, false, xpTreeViewKeyType_Unknow);
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString();
        return t;
    }

    static void Set(TabItem& t, const std::string& col, const std::string& v) {
        t.ColItems()->Item(col)->SetNewValue(v);
    }
    // The row as read: Value of each column, NewValue the same.
    static void Read(TabItem& t, const std::vector<std::string>& values) {
        std::size_t i = 0;
        for (const auto& c : *t.ColItems()) {
            c->Value = i < values.size() ? values[i] : std::string("NULL");
            c->SetNewValue(c->Value);
            ++i;
        }
    }

    // The last message of the edit (a details read before it says its own).
    std::string LastSaid() const {
        for (auto e = host.Events.rbegin(); e != host.Events.rend(); ++e)
            if (e->rfind("SayMessage(", 0) == 0) return e->substr(0, 12);
        return {};
    }
    std::string Events() const {
        std::string all;
        for (const auto& e : host.Events) all += e + "\n";
        return all;
    }

    TempHome home;
    AppHost host;
    DBApp app;
    std::string db;
};

TEST_F(StackRows, HostileNamesAndValuesInsertUpdateDelete) {
    MustRoot(db, kHostileTable);
    auto c = Open();
    auto t = Table(*c, db, "a`b");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->ColItems()->Count(), 3);
    ASSERT_EQ(t->IdentityColIndex(), 1);

    // Three inserts; each fills the identity value that the server gave.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"O'Brien", "ends in \\"}, {"C:\\new", "中文 😀"}, {"x', (1)); drop table `a``b`; -- ", "<Null>"}};
    std::vector<std::string> ids;
    for (const auto& [order, its] : rows) {
        Read(*t, {"", "", ""});
        for (const auto& col : *t->ColItems()) col->SetNewValue("");
        Set(*t, "order", order);
        Set(*t, "it's", its);
        c->AddNewRow(t);
        ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
        ids.push_back(t->ColItems()->Item(1)->Value);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(MustRoot(db, "SELECT id, `order`, `it's` FROM `a``b` ORDER BY id;"),
              "1\tO'Brien\tends in \\\n2\tC:\\new\t中文 😀\n3\tx', (1)); drop table `a``b`; -- \tNULL\n");
    EXPECT_EQ(c->GetTabRows(t), 3);
    EXPECT_EQ(t->Rows, 3);

    // Update: the row as read, then a change of both values.
    Read(*t, {"1", "O'Brien", "ends in \\"});
    Set(*t, "order", "it's \\' 😀");
    Set(*t, "it's", "<Null>");
    host.Events.clear();
    c->UpdateTabInf(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(LastSaid(), "SayMessage(1") << Events();
    // Delete the row whose value holds a line-feed escape.
    Read(*t, {"2", "C:\\new", "中文 😀"});
    c->DelRow(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(MustRoot(db, "SELECT id, `order`, `it's` FROM `a``b` ORDER BY id;"),
              "1\tit's \\' 😀\tNULL\n3\tx', (1)); drop table `a``b`; -- \tNULL\n");
}

// Only exactly one row is "done": a row gone since it was read, a key that
// has stopped being unique; a row saved with the value it already has is
// still its one row.
TEST_F(StackRows, AnEditIsDoneOnlyForExactlyOneRow) {
    MustRoot(db, std::string(kHostileTable) + "INSERT INTO `a``b` VALUES (1,'a','b'),(2,'c','d');"
                                              "CREATE TABLE u (k INT NOT NULL, v VARCHAR(10), UNIQUE KEY uk (k));"
                                              "INSERT INTO u VALUES (1,'p');");
    auto c = Open();
    auto t = Table(*c, db, "a`b");
    ASSERT_TRUE(t);

    // A row deleted by someone else since it was read.
    Read(*t, {"7", "a", "b"});
    Set(*t, "order", "zz");
    host.Events.clear();
    c->UpdateTabInf(t);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_NE(c->OptString().find("没有找到这一行"), std::string::npos) << c->OptString();
    EXPECT_EQ(LastSaid(), "SayMessage(2") << Events();
    Read(*t, {"7", "a", "b"});
    c->DelRow(t);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_NE(c->OptString().find("没有找到这一行"), std::string::npos) << c->OptString();

    // The row already holds the value written (someone saved the same edit):
    // MySQL matched one row, and that is the row meant.
    MustRoot(db, "UPDATE `a``b` SET `order` = 'same' WHERE id = 1;");
    Read(*t, {"1", "a", "b"});
    Set(*t, "order", "same");
    c->UpdateTabInf(t);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();

    // The unique index was dropped after the table was read: the key now
    // meets two rows, and that is no success.
    auto u = Table(*c, db, "u");
    ASSERT_TRUE(u);
    MustRoot(db, "ALTER TABLE u DROP INDEX uk; INSERT INTO u VALUES (1,'q');");
    Read(*u, {"1", "p"});
    Set(*u, "v", "r");
    host.Events.clear();
    c->UpdateTabInf(u);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_NE(c->OptString().find("受影响的行数不是一行"), std::string::npos) << c->OptString();
    EXPECT_EQ(LastSaid(), "SayMessage(2") << Events();
    EXPECT_EQ(MustRoot(db, "SELECT id, `order` FROM `a``b` ORDER BY id;"), "1\tsame\n2\tc\n");
}

// An update or a delete in a table without a key and in a row whose key is
// NULL are refused before anything is sent; an insert needs no key.
TEST_F(StackRows, NoKeyAndANullKeyAreRefused) {
    MustRoot(db, "CREATE TABLE nokey (x INT, y VARCHAR(10)); INSERT INTO nokey VALUES (1,'a');"
                 "CREATE TABLE nuk (u INT NULL, v VARCHAR(10), UNIQUE KEY uu (u));"
                 "INSERT INTO nuk VALUES (NULL,'a'),(NULL,'b'),(5,'c');");
    auto c = Open();
    auto n = Table(*c, db, "nokey");
    ASSERT_TRUE(n);
    Read(*n, {"1", "a"});
    Set(*n, "y", "b");
    c->UpdateTabInf(n);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_NE(c->OptString().find("表没有唯一索引或主键"), std::string::npos) << c->OptString();
    Read(*n, {"1", "a"});
    c->DelRow(n);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(MustRoot(db, "SELECT x, y FROM nokey;"), "1\ta\n");
    // An insert needs no key.
    for (const auto& col : *n->ColItems()) col->SetNewValue("");
    Set(*n, "x", "2");
    c->AddNewRow(n);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(MustRoot(db, "SELECT x, y FROM nokey ORDER BY x;"), "1\ta\n2\tNULL\n");

    // The nullable unique key addresses rows, but not one whose key is NULL
    // ("u=NULL" would meet none, "u IS NULL" both).
    auto u = Table(*c, db, "nuk");
    ASSERT_TRUE(u);
    Read(*u, {"NULL", "a"});
    Set(*u, "v", "z");
    c->UpdateTabInf(u);
    EXPECT_NE(c->OptStatus(), 0);
    Read(*u, {"NULL", "b"});
    c->DelRow(u);
    EXPECT_NE(c->OptStatus(), 0);
    Read(*u, {"5", "c"});
    Set(*u, "v", "d");
    c->UpdateTabInf(u);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(MustRoot(db, "SELECT IFNULL(u, 'null'), v FROM nuk ORDER BY v;"), "null\ta\nnull\tb\n5\td\n");
}

// The statements run in the table's own database even when the connection
// last read another one that has a table of the same name.
TEST_F(StackRows, EditsRunInTheTablesOwnDatabase) {
    const std::string other = kelvo_it::FreshDatabase("rows2_" + kelvo_it::TestTag());
    const char* make = "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO t VALUES (1,'a');";
    MustRoot(db, make);
    MustRoot(other, make);
    auto c = Open();
    auto t = Table(*c, other, "t");
    ASSERT_TRUE(t);
    // The catalogue client reads the connection's own database last.
    ASSERT_TRUE(Table(*c, db, "t"));
    Read(*t, {"1", "a"});
    Set(*t, "v", "b");
    c->UpdateTabInf(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_TRUE(Table(*c, db, "t"));
    EXPECT_EQ(c->GetTabRows(t), 1);
    for (const auto& col : *t->ColItems()) col->SetNewValue("");
    Set(*t, "id", "2");
    Set(*t, "v", "n");
    c->AddNewRow(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_TRUE(Table(*c, db, "t"));
    Read(*t, {"1", "b"});
    c->DelRow(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(MustRoot(other, "SELECT id, v FROM t ORDER BY id;"), "2\tn\n");
    EXPECT_EQ(MustRoot(db, "SELECT id, v FROM t ORDER BY id;"), "1\ta\n");
    RootSql("DROP DATABASE IF EXISTS `" + other + "`;");
}

// A grid whose header does not name the table's columns makes the
// connection read the table again once; still not matching, nothing is
// written to the grid or taken from it.
TEST_F(StackRows, AGridWithAnotherHeaderIsLeftAlone) {
    MustRoot(db, "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10));");
    auto c = Open();
    auto t = Table(*c, db, "t");
    ASSERT_TRUE(t);
    Read(*t, {"1", "a"});
    KelvoMemGrid g(2, 3);
    g.SetTextMatrix(0, 1, "id");
    g.SetTextMatrix(0, 2, "w");
    g.SetRow(1);
    bool vertical = false;
    c->PutValueToGrid(t, g, vertical);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(g.TextMatrix(1, 1), "");
    EXPECT_EQ(g.TextMatrix(1, 2), "");
    g.SetTextMatrix(1, 1, "9");
    g.SetTextMatrix(1, 2, "z");
    c->GetValueFromGrid(t, g, vertical);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(t->ColItems()->Item("v")->NewValue(), "");

    // The table changed since it was read; the grid shows it as it is now:
    // the second look matches.
    MustRoot(db, "ALTER TABLE t CHANGE v w VARCHAR(10);");
    Read(*t, {"1", "a"});
    c->GetValueFromGrid(t, g, vertical);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_EQ(t->ColItems()->Count(), 2);
    EXPECT_EQ(t->ColItems()->Item(2)->ColName(), "w");
    EXPECT_EQ(t->ColItems()->Item(2)->NewValue(), "z");
}

}  // namespace
