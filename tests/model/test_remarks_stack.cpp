// The remarks store against the private stack's PHP gateway and MariaDB:
// creating it, saving and reading remarks of a database, a table and a
// column (texts that need escaping read back exactly), the store found in
// the record's own database whatever the catalogue client used last, the
// recovery question after a remarks table was dropped, the suspended
// store, and the export of one database's remarks and their import into
// another.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "KelvoTxTable.h"
#include "paxCodePage.h"
#include "StackConnection.h"
#include "stack.h"

using apptest::AppHost;
using apptest::ReadBytes;
using apptest::TempHome;
using apptest::WriteBytes;
using kelvo_it::RunResult;
using kelvo_it::Sql;
using kelvo_it::StackValue;

namespace {

constexpr int32_t kYes = 6, kNo = 7;

// Every character the store's statements and file must carry: "&", "<",
// ">", "'", a backslash before a letter and at the end, Chinese text.
const std::string kHard = "A&B <x> it's C:\\new 备注，中文 ends\\";

void MustSql(const std::string& db, const std::string& sql) {
    RunResult r = Sql(db, sql);
    ASSERT_EQ(r.exitCode, 0) << sql << "\n" << r.err;
}

// The rows of a query, without the header, each row tab-separated.
std::vector<std::string> Query(const std::string& db, const std::string& sql) {
    RunResult r = Sql(db, sql);
    EXPECT_EQ(r.exitCode, 0) << sql << "\n" << r.err;
    std::vector<std::string> rows;
    std::size_t p = r.out.find('\n');
    while (p != std::string::npos && p + 1 < r.out.size()) {
        const std::size_t e = r.out.find('\n', p + 1);
        rows.push_back(r.out.substr(p + 1, (e == std::string::npos ? r.out.size() : e) - p - 1));
        p = e;
    }
    return rows;
}

std::string Hex(const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) h += d[c >> 4], h += d[c & 15];
    return h;
}

class StackRemarks : public ::testing::Test {
protected:
    StackRemarks() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.KelvoGroupItems()->Add("My Group");
        host.MsgBoxAnswer = kYes;
    }

    std::shared_ptr<DCItem> Connect(const std::string& name) {
        auto c = kelvo_it::OpenStackConnection(app, name, StackValue("KELVO_STACK_DB"), {{"IsUseRemDB", "True"}});
        EXPECT_TRUE(c->IsRemDBOpen());
        return c;
    }

    // The records as the catalogue readers make them: a database, its
    // tables (owner "dbo" as MySQL lists them) and their columns.
    std::shared_ptr<DBItem> Database(DCItem& c, const std::string& name) {
        auto db = c.KelvoItems()->TryItem(name);
        if (!db) db = c.KelvoItems()->Add(name, 0, false, "", {}, "", c.shared_from_this());
        return db;
    }
    static std::shared_ptr<TabItem> Table(const std::shared_ptr<DBItem>& db, const std::string& name,
                                          std::initializer_list<const char*> cols = {}) {
        auto t = db->Tables()->TryItem("dbo." + name);
        if (!t) t = db->Tables()->Add("dbo", name, xpTabType_Table, "", 0, 0, {}, {}, db);
        for (const char* col : cols)
            if (!t->ColItems()->TryItem(col)) t->ColItems()->Add(col, "int", 4, 0, 0, true, "", "", false, t);
        return t;
    }

    void ExpectOK(const DCItem& c) {
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString() << "\n" << ::testing::PrintToString(host.Events);
    }

    TempHome home;
    AppHost host;
    DBApp app;
};

TEST_F(StackRemarks, CreateSaveAndReadBackExactly) {
    const std::string name = kelvo_it::FreshDatabase("rem_store");
    MustSql(name, "CREATE TABLE t1 (c1 INT, c2 INT); CREATE TABLE t2 (c1 INT);");
    auto c = Connect("rem");
    auto db = Database(*c, name);
    EXPECT_FALSE(c->IsRemDBCreated(db));

    // No table yet: nothing to ask, the three tables and the database's row.
    bool ask = true;
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    EXPECT_TRUE(host.Of("MsgBox(").empty());
    EXPECT_EQ(c->GetRemTables(db), "<kvdcolinf><kvddbinf><kvdtabinf>");
    EXPECT_TRUE(c->ChkRemDB(db));
    EXPECT_NE(db->RemID, 0);
    EXPECT_EQ(Query(name, "SELECT dbstype, name, remark FROM kvddbinf"),
              (std::vector<std::string>{"9\t" + name + "\t-"}));

    // A database, a table and a column remark, with the hard text.
    auto t1 = Table(db, "t1", {"c1", "c2"});
    c->SaveRemInf(xpRemType_DB, "库的备注", db, nullptr, nullptr, true, true, true);
    ExpectOK(*c);
    c->SaveRemInf(xpRemType_Table, kHard, nullptr, t1, nullptr, true, true, true);
    ExpectOK(*c);
    c->SaveRemInf(xpRemType_Column, kHard + "!", nullptr, nullptr, t1->ColItems()->Item("c2"), true, true, true);
    ExpectOK(*c);
    // An empty remark is kept as "-".
    c->SaveRemInf(xpRemType_Column, "", nullptr, nullptr, t1->ColItems()->Item("c1"), true, true, true);
    ExpectOK(*c);

    // Stored as the other users of the store read it: "<", ">" (and so
    // "&") as entities, quotes and backslashes single.
    const std::string stored = "A&amp;B &lt;x&gt; it's C:\\new 备注，中文 ends\\";
    EXPECT_EQ(Query(name, "SELECT HEX(remark) FROM kvdtabinf WHERE name = 't1'"),
              (std::vector<std::string>{Hex(stored)}));
    EXPECT_EQ(Query(name, "SELECT name, HEX(remark) FROM kvdcolinf ORDER BY name"),
              (std::vector<std::string>{"c1\t" + Hex("-"), "c2\t" + Hex(stored + "!")}));

    // Read back into fresh records of a second connection: the list reads
    // and the single reads give the same texts.
    auto c2 = Connect("rem2");
    auto db2 = Database(*c2, name);
    db2->IsDefaultDB = true;
    auto t1b = Table(db2, "t1", {"c1", "c2"});
    auto t2b = Table(db2, "t2", {"c1"});
    c2->GetRemInf(xpRemType_DBs, nullptr, nullptr, nullptr, false, true);
    ExpectOK(*c2);
    EXPECT_EQ(db2->Remark(), "库的备注");
    EXPECT_EQ(db2->RemID, db->RemID);
    c2->GetRemInf(xpRemType_Tables, db2, nullptr, nullptr, false, true);
    ExpectOK(*c2);
    EXPECT_EQ(t1b->Remark(), kHard);
    EXPECT_EQ(t2b->RemID, 0);
    c2->GetRemInf(xpRemType_Columns, nullptr, t1b, nullptr, false, true);
    ExpectOK(*c2);
    EXPECT_EQ(t1b->ColItems()->Item("c2")->Remark(), kHard + "!");
    EXPECT_EQ(t1b->ColItems()->Item("c1")->Remark(), "-");
    t1b->SetRemark("stale");
    c2->GetRemInf(xpRemType_Table, nullptr, t1b, nullptr, false, true);
    EXPECT_EQ(t1b->Remark(), kHard);
    c2->GetRemInf(xpRemType_Column, nullptr, nullptr, t1b->ColItems()->Item("c2"), false, true);
    EXPECT_EQ(t1b->ColItems()->Item("c2")->Remark(), kHard + "!");

    // Saving again updates the row.
    c->SaveRemInf(xpRemType_Table, "second", nullptr, t1, nullptr, true, true, true);
    ExpectOK(*c);
    EXPECT_EQ(Query(name, "SELECT COUNT(*), MAX(remark) FROM kvdtabinf"), (std::vector<std::string>{"1\tsecond"}));
}

TEST_F(StackRemarks, StatementsRunInTheRecordsOwnDatabase) {
    // After a catalogue read left the client on another database, a column
    // remark of a database whose row is gone still lands in its own store:
    // the database row, the table row and the column row are made afresh,
    // in that order, whatever ids the records kept.
    const std::string name = kelvo_it::FreshDatabase("rem_owndb");
    const std::string other = kelvo_it::FreshDatabase("rem_otherdb");
    MustSql(name, "CREATE TABLE t1 (c1 INT);");
    auto c = Connect("rem");
    auto db = Database(*c, name);
    bool ask = false;
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    auto t1 = Table(db, "t1", {"c1"});
    c->SaveRemInf(xpRemType_Column, "first", nullptr, nullptr, t1->ColItems()->Item("c1"), false, true, true);
    ExpectOK(*c);
    MustSql(name, "DELETE FROM kvddbinf; DELETE FROM kvdtabinf; DELETE FROM kvdcolinf;");
    MustSql(name, "ALTER TABLE kvddbinf AUTO_INCREMENT = 50; ALTER TABLE kvdtabinf AUTO_INCREMENT = 60;");

    c->KelvoAppForSchema().SetCurrDatabase(other);
    c->SaveRemInf(xpRemType_Column, "again", nullptr, nullptr, t1->ColItems()->Item("c1"), false, true, true);
    ExpectOK(*c);
    EXPECT_EQ(db->RemID, 50);
    EXPECT_EQ(t1->RemID, 60);
    EXPECT_EQ(Query(name, "SELECT d.name, t.dbuser, t.name, c.name, c.remark FROM kvddbinf d, kvdtabinf t, kvdcolinf c "
                          "WHERE t.dbid = d.id AND c.tabid = t.id"),
              (std::vector<std::string>{name + "\tdbo\tt1\tc1\tagain"}));
    EXPECT_EQ(Query(other, "SHOW TABLES"), std::vector<std::string>{});
    EXPECT_FALSE(c->IsRemSuspended());
}

TEST_F(StackRemarks, RecoveryAfterATableWasDropped) {
    const std::string name = kelvo_it::FreshDatabase("rem_recover");
    MustSql(name, "CREATE TABLE t1 (c1 INT);");
    auto c = Connect("rem");
    auto db = Database(*c, name);
    bool ask = false;
    c->CreateRemDB(ask, db);
    auto t1 = Table(db, "t1", {"c1"});
    c->SaveRemInf(xpRemType_Table, "kept", nullptr, t1, nullptr, false, true, true);
    ExpectOK(*c);
    MustSql(name, "DROP TABLE kvdcolinf;");
    const std::string install = "MsgBox(当前数据库还没有安装备注数据库，是否现在安装？,36," + name + ")";

    // No: nothing changes, the read ends failed.
    host.MsgBoxAnswer = kNo;
    host.Events.clear();
    c->GetRemInf(xpRemType_Columns, nullptr, t1, nullptr, false, true);
    EXPECT_EQ(c->OptStatus(), -1);
    EXPECT_EQ(c->OptString(), "备注数据库还没有创建!");
    EXPECT_EQ(host.Of("MsgBox("), std::vector<std::string>{install});
    EXPECT_EQ(Query(name, "SHOW TABLES LIKE 'kvd%'"), (std::vector<std::string>{"kvddbinf", "kvdtabinf"}));
    EXPECT_EQ(Query(name, "SELECT remark FROM kvdtabinf"), std::vector<std::string>{"kept"});
    EXPECT_FALSE(c->IsRemSuspended());

    // Yes, and yes to rebuilding what is left: all three tables again.
    host.MsgBoxAnswer = kYes;
    host.Events.clear();
    c->GetRemInf(xpRemType_Columns, nullptr, t1, nullptr, false, true);
    ExpectOK(*c);
    EXPECT_EQ(host.Of("MsgBox("),
              (std::vector<std::string>{install, "MsgBox(备注数据库已存在，是否重建？,308," + name + ")"}));
    EXPECT_EQ(Query(name, "SHOW TABLES LIKE 'kvd%'"),
              (std::vector<std::string>{"kvdcolinf", "kvddbinf", "kvdtabinf"}));
    EXPECT_EQ(host.Of("SayMessage(3,drop table kvddbinf)").size(), 1u);
    EXPECT_EQ(host.Of("SayMessage(1,成功)").size(), 1u);

    // A save that fails on a missing table saves once the store is made.
    MustSql(name, "DROP TABLE kvdtabinf;");
    c->SaveRemInf(xpRemType_Table, "after", nullptr, t1, nullptr, false, true, true);
    ExpectOK(*c);
    EXPECT_EQ(Query(name, "SELECT remark FROM kvdtabinf"), std::vector<std::string>{"after"});
}

TEST_F(StackRemarks, ASaveWhileSuspendedFailsWithAMessage) {
    const std::string name = kelvo_it::FreshDatabase("rem_suspend");
    MustSql(name, "CREATE TABLE t1 (c1 INT);");
    auto c = Connect("rem");
    auto db = Database(*c, name);
    bool ask = false;
    c->CreateRemDB(ask, db);
    auto t1 = Table(db, "t1");
    c->SaveRemInf(xpRemType_Table, "before", nullptr, t1, nullptr, false, true, true);
    ExpectOK(*c);

    // A read that fails although all three tables exist: no question, the
    // store is suspended for the connection.
    MustSql(name, "ALTER TABLE kvdtabinf CHANGE dbuser owner VARCHAR(100);");
    host.Events.clear();
    c->GetRemInf(xpRemType_Table, nullptr, t1, nullptr, false, true);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_TRUE(host.Of("MsgBox(").empty());
    EXPECT_TRUE(c->IsRemSuspended());
    ASSERT_EQ(host.Of("SayMessage(2,").size(), 1u);

    // Reads are skipped quietly; a save fails and says why.
    host.Events.clear();
    c->GetRemInf(xpRemType_Table, nullptr, t1, nullptr, false, true);
    EXPECT_EQ(c->OptStatus(), 0);
    c->SaveRemInf(xpRemType_Table, "dropped?", nullptr, t1, nullptr, true, true, true);
    EXPECT_EQ(c->OptStatus(), -1);
    const std::string msg = "读取备注失败后，此连接已暂停使用备注数据库，备注没有保存。请重新创建备注数据库后再试。";
    EXPECT_EQ(c->OptString(), msg);
    EXPECT_EQ(host.Of("SayMessage(2," + msg + ")").size(), 1u);
    EXPECT_EQ(t1->Remark(), "before");

    // Creating the store again resumes it.
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    EXPECT_FALSE(c->IsRemSuspended());
    c->SaveRemInf(xpRemType_Table, "after", nullptr, t1, nullptr, false, true, true);
    ExpectOK(*c);
}

TEST_F(StackRemarks, SystemDatabaseKeepsNoRemarks) {
    auto c = Connect("rem");
    auto sys = Database(*c, "mysql");
    host.Events.clear();
    c->GetRemInf(xpRemType_DB, sys, nullptr, nullptr, true, true);
    ExpectOK(*c);
    EXPECT_TRUE(host.Events.empty()) << ::testing::PrintToString(host.Events);
    c->SaveRemInf(xpRemType_DB, "x", sys, nullptr, nullptr, true, true, true);
    EXPECT_EQ(c->OptString(), "系统数据库不保存备注，备注没有保存。");
    EXPECT_FALSE(c->IsRemSuspended());
}

TEST_F(StackRemarks, ExportOneDatabaseAndImportIntoAnother) {
    const std::string from = kelvo_it::FreshDatabase("rem_from");
    const std::string to = kelvo_it::FreshDatabase("rem_to");
    for (const auto& n : {from, to}) MustSql(n, "CREATE TABLE t1 (c1 INT, c2 INT); CREATE TABLE t2 (c1 INT);");
    auto c = Connect("rem");
    auto src = Database(*c, from);
    bool ask = false;
    c->CreateRemDB(ask, src);
    c->SaveRemInf(xpRemType_DB, "源库 & <db>", src, nullptr, nullptr, false, true, true);
    auto t1 = Table(src, "t1", {"c1", "c2"});
    auto t2 = Table(src, "t2", {"c1"});
    c->SaveRemInf(xpRemType_Table, kHard, nullptr, t1, nullptr, false, true, true);
    c->SaveRemInf(xpRemType_Table, "", nullptr, t2, nullptr, false, true, true);
    c->SaveRemInf(xpRemType_Column, "列 c2 'x'", nullptr, nullptr, t1->ColItems()->Item("c2"), false, true, true);
    c->SaveRemInf(xpRemType_Column, "t2.c1", nullptr, nullptr, t2->ColItems()->Item("c1"), false, true, true);
    ExpectOK(*c);

    const std::string file = home.Dir + "/from.dbr";
    host.Events.clear();
    c->ExportDBRemark(from, file);
    ExpectOK(*c);
    EXPECT_EQ(host.Of("SayMessage(3,导出"),
              (std::vector<std::string>{"SayMessage(3,导出表(视图、存储过程)的备注信息:2)",
                                        "SayMessage(3,导出列(存储过程参数)的备注信息:2)"}));
    const std::string want = "<DBRs>\r\n<DB>\r\n\t<DBSType>9</DBSType>\r\n\t<Name>" + from +
                             "</Name>\r\n\t<Remark>源库 &amp; &lt;db&gt;</Remark>\r\n</DB>\r\n";
    const std::string text = pax::Gb18030ToUtf8(ReadBytes(file));
    EXPECT_EQ(text.substr(0, want.size()), want) << text;
    EXPECT_NE(text.find("<Tabs>\r\n<Tab>\r\n\t<TabType>1</TabType>\r\n\t<DBUser>dbo</DBUser>\r\n\t<Name>t1</Name>\r\n"
                        "\t<Remark>A&amp;B &lt;x&gt; it's C:\\new 备注，中文 ends\\</Remark>\r\n</Tab>\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Col>\r\n\t<TabType>1</TabType>\r\n\t<DBUser>dbo</DBUser>\r\n\t<TabName>t1</TabName>\r\n"
                        "\t<ColName>c2</ColName>\r\n\t<Remark>列 c2 'x'</Remark>\r\n</Col>\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 18), "</Cols>\r\n</DBRs>\r\n");

    // Into another database: asked first; No leaves it as it is.
    auto dst = Database(*c, to);
    const std::string question = "MsgBox(数据库名称或类型信息不匹配,是否导入?\r\n当前数据库: {MySQL}[" + to +
                                 "]\r\n数据库备注文件:{MySQL}[" + from + "],292,导入数据库备注信息)";
    host.MsgBoxAnswer = kNo;
    host.Events.clear();
    c->ImportDBRemark(to, file);
    EXPECT_EQ(c->OptStatus(), 1);
    EXPECT_EQ(c->OptString(), "被取消!");
    EXPECT_TRUE(c->RemarksDeclined());
    EXPECT_EQ(host.Of("MsgBox("), std::vector<std::string>{question});
    EXPECT_EQ(Query(to, "SHOW TABLES LIKE 'kvd%'"), std::vector<std::string>{});

    host.MsgBoxAnswer = kYes;
    host.Events.clear();
    c->ImportDBRemark(to, file);
    ExpectOK(*c);
    EXPECT_FALSE(c->RemarksDeclined());
    EXPECT_EQ(host.Of("SayMessage(3,导入"),
              (std::vector<std::string>{"SayMessage(3,导入表(视图、存储过程)的备注信息:2)",
                                        "SayMessage(3,导入列(存储过程参数)的备注信息:2)"}));

    // The remarks are on the same objects of the other database.
    auto c2 = Connect("rem2");
    auto db2 = Database(*c2, to);
    auto u1 = Table(db2, "t1", {"c1", "c2"});
    auto u2 = Table(db2, "t2", {"c1"});
    c2->GetRemInf(xpRemType_DB, db2, nullptr, nullptr, false, true);
    EXPECT_EQ(db2->Remark(), "源库 & <db>");
    c2->GetRemInf(xpRemType_Tables, db2, nullptr, nullptr, false, true);
    EXPECT_EQ(u1->Remark(), kHard);
    EXPECT_EQ(u2->Remark(), "-");
    c2->GetRemInf(xpRemType_Columns, nullptr, u1, nullptr, false, true);
    c2->GetRemInf(xpRemType_Columns, nullptr, u2, nullptr, false, true);
    ExpectOK(*c2);
    EXPECT_EQ(u1->ColItems()->Item("c2")->Remark(), "列 c2 'x'");
    EXPECT_EQ(u1->ColItems()->Item("c1")->RemID, 0);
    EXPECT_EQ(u2->ColItems()->Item("c1")->Remark(), "t2.c1");
    EXPECT_EQ(Query(to, "SELECT name FROM kvddbinf"), std::vector<std::string>{to});

    // A file that is cut short or has no DB element leaves the store as it is.
    const std::string before = Query(to, "SELECT HEX(GROUP_CONCAT(remark ORDER BY id)) FROM kvdtabinf").at(0);
    const std::string whole = ReadBytes(file);
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"cut", whole.substr(0, whole.size() / 2)},
        {"no DB", pax::Utf8ToGb18030("<DBRs>\r\n<Tabs>\r\n</Tabs>\r\n</DBRs>\r\n")},
        {"bad TabType", pax::ReplaceAll(whole, "<TabType>1</TabType>", "<TabType>x</TabType>")},
        {"not a remarks file", "hello"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        WriteBytes(home.Dir + "/bad.dbr", b.bytes);
        host.Events.clear();
        c->ImportDBRemark(to, home.Dir + "/bad.dbr");
        EXPECT_NE(c->OptStatus(), 0);
        EXPECT_EQ(c->OptString().rfind("备注文件格式不正确: ", 0), 0u) << c->OptString();
        EXPECT_TRUE(host.Of("MsgBox(").empty());
        EXPECT_EQ(Query(to, "SELECT HEX(GROUP_CONCAT(remark ORDER BY id)) FROM kvdtabinf").at(0), before);
    }

    // An export that cannot write leaves no file behind.
    c->ExportDBRemark(from, home.Dir + "/no-such-folder/x.dbr");
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_FALSE(std::filesystem::exists(home.Dir + "/no-such-folder"));
}

}  // namespace
