// The remarks store of every database system that cannot run here,
// against recorded gateway answers: the double answers only the exact
// statement in the exact database, so each case shows the statement texts
// a system is sent (the set that creates the store, the reads and saves,
// export and import), the database each runs in, names and remarks
// escaped for the system, SQL Server's tables looked up as created under
// their owner, and Oracle's table aliases without "as".
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "DCItem.h"
#include "GatewayDouble.h"
#include "KelvoRecords.h"
#include "KelvoTxTable.h"
#include "catalogue/KelvoCatalogue.h"
#include "paxCodePage.h"

using apptest::AppHost;
using apptest::ReadBytes;
using apptest::TempHome;
using apptest::WriteBytes;
using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;

namespace {

using Rows = std::vector<std::vector<std::string>>;
// The answer the host returns to every message box; setting it in the constructor means a question
// whether to rebuild the store is accepted in each case.
constexpr int32_t kYes = 6;
// Column names of a full row of the database table of the store, in the order the double returns
// them for the "select *" reads registered through Answer.
const std::vector<std::string> kDbFields = {"id", "dbstype", "name", "remark"};
// Column names of a full row of the object table; the padded Informix answer and the empty reads
// use this same order.
const std::vector<std::string> kTabFields = {"id", "dbid", "tabtype", "dbuser", "name", "remark"};
// Column names of a full row of the column table.
const std::vector<std::string> kColFields = {"id", "tabid", "name", "remark"};

// Each case gets a fresh temporary home, gateway double, host listener and app; members are built
// in declaration order (home, gw, host, app) and destroyed in reverse, so app goes before the host
// it was given as listener.
class Remarks : public ::testing::Test {
protected:
    // The app is cut off from the Kelvo server, reports to the host, and loads its connection
    // items before any case runs.
    Remarks() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.LoadConnItems();
        host.MsgBoxAnswer = kYes;
        // Fixed answers for the keys "T" and "C" are registered once here, before Open connects in
        // any case.
        gw.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
        gw.Replay("C", "OK");
    }

    // Open builds a connection from the "AddNewWebDCItem" definition pointed at the double's Url,
    // registers it with the app and connects it. It then clears the request log and host events,
    // so Sent, Requests and host.Of see only what the case itself triggers.
    std::shared_ptr<DCItem> Open(const std::string& driver, const std::string& connStr,
                                 std::map<std::string, std::string> extra = {}) {
        std::shared_ptr<SubStr> ss;
        KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
        std::map<std::string, std::string> d = {
            {"DBConnName", "c"},    {"ConnType", "1"},     {"Driver", driver},      {"ConnUrl", gw.Url()},
            {"ConnStr", connStr},   {"Uid", "sa"},         {"CmdTimeout", "30"},    {"ConnTimeout", "5"},
            {"RowsPerComm", "50"},  {"IsSavePwd", "True"}, {"IsUseRemDB", "True"},  {"GroupName", "My Group"}};
        // Entries in extra replace defaults of the same key; for example, {"Uid","Scott"} turns
        // the "sa" login into "Scott", which becomes the Oracle owner SCOTT.
        for (const auto& [k, v] : extra) d[k] = v;
        for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*ss, &app);
        app.WebDCItems()->AddDCItem(c);
        c->ConnKelvo();
        // EXPECT rather than ASSERT: a failed connect is reported with its text and the case still
        // runs, failing later on unknown requests.
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        gw.ClearLog();
        host.Events.clear();
        return c;
    }

    // The double answers only a request whose statement text, database and list statements all
    // match this key exactly. A list carries statements sent ahead of the main one, such as an
    // insert followed by the select of its new id.
    void Answer(const std::string& sql, const std::string& db, const std::vector<std::string>& fields,
                const Rows& rows, const std::vector<std::string>& list = {}) {
        gw.Replay(GatewayDouble::StatementKey(sql, db, 1, 0, list), GatewayAnswer(fields, rows, 1));
    }
    // A statement list sent with an empty main statement (drops, creates).
    void Done(const std::vector<std::string>& list, const std::string& db) {
        gw.Replay(GatewayDouble::StatementKey("", db, 1, 0, list), GatewayAnswer({}, {}, 1, 0));
    }
    // Batch registers a head statement with its value tuples, sent as kind "I"; the answer reports
    // one affected row per tuple, for example 2 for two tuples.
    void Batch(const std::string& head, const std::vector<std::string>& rows, const std::string& db) {
        gw.Replay(GatewayDouble::StatementKey(head, db, 1, 0, rows, "I"),
                  GatewayAnswer({}, {}, 1, static_cast<int>(rows.size())));
    }
    // The reply here is plain text instead of a GatewayAnswer, and it is keyed without a list; the
    // cases check that the connection's error text starts with it.
    void Fails(const std::string& sql, const std::string& db, const std::string& text) {
        gw.Replay(GatewayDouble::StatementKey(sql, db), text);
    }
    // The list statements of every request sent, in order, and its main
    // statement when it has one.
    std::vector<std::string> Sent() const {
        std::vector<std::string> v;
        for (const auto& r : gw.Requests()) {
            // The main statement comes first, then SQL1, SQL2 and so on; the scan stops at the
            // first missing index.
            if (!r.Field("SQL").empty()) v.push_back(r.Field("SQL"));
            for (int i = 1; r.Has("SQL" + std::to_string(i)); ++i) v.push_back(r.Field("SQL" + std::to_string(i)));
        }
        return v;
    }
    // Both checks are needed: a zero status alone would miss a request the double had no key for,
    // which means some statement text differed from the recorded one.
    void ExpectOK(const DCItem& c) {
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString() << "\nunknown: " << ::testing::PrintToString(gw.Unknown());
        EXPECT_TRUE(gw.Unknown().empty()) << ::testing::PrintToString(gw.Unknown());
    }
    // Adds a database item with the given name under the connection's items, owned by that
    // connection.
    static std::shared_ptr<DBItem> Db(DCItem& c, const std::string& name) {
        return c.KelvoItems()->Add(name, 0, true, "", {}, "", c.shared_from_this());
    }
    // Adds an object under db with the given owner and name; it is a table unless type says
    // otherwise.
    static std::shared_ptr<TabItem> Tab(const std::shared_ptr<DBItem>& db, const std::string& owner,
                                        const std::string& name, xpTabType type = xpTabType_Table) {
        return db->Tables()->Add(owner, name, type, "", 0, 0, {}, {}, db);
    }
    // Adds an int column of size 4 to the object t.
    static std::shared_ptr<ColItem> Col(const std::shared_ptr<TabItem>& t, const std::string& name) {
        return t->ColItems()->Add(name, "int", 4, 0, 0, true, "", "", false, t);
    }
    // Each statement of a set followed by CR LF: SQL Server and Sybase send
    // the whole set as one statement.
    static std::string Joined(const std::vector<std::string>& set) {
        std::string j;
        for (const auto& s : set) j += s + "\r\n";
        return j;
    }

    TempHome home;
    GatewayDouble gw;
    AppHost host;
    DBApp app;
};

// SQL Server: the store is created in the connection's database "Shop" under owner dbo, with
// database type 1, which is the type DBSTypeName maps to Microsoft SQL Server.
TEST_F(Remarks, SqlServerStoreUnderItsOwner) {
    auto c = Open("[ASP]SQL Server", "server=srv;database=Shop;");
    auto db = Db(*c, "Shop");
    // The tables are looked up by the names they are created with, under
    // their owner (in a case-sensitive database "KVDDBinf" finds nothing).
    const std::string lookup =
        "select sysobjects.name from sysobjects where xtype = 'U' and uid =(select uid from sysusers where name = "
        "'dbo') and name in('kvddbinf','kvdtabinf','kvdcolinf')";
    // Only kvdtabinf is found, and that is enough to count the store as existing and to ask. After
    // the yes answer only the table that was found is dropped before the create set.
    Answer(lookup, "Shop", {"name"}, {{"kvdtabinf"}});
    Done({"drop table [dbo].kvdtabinf"}, "Shop");
    const std::vector<std::string> set = {
        "create table [dbo].kvddbinf ([id] int identity (1,1) not null,dbstype int,name varchar(100),remark "
        "varchar(2000))",
        "alter table [dbo].kvddbinf add constraint kvddbinf_pk_id primary key clustered ([id])",
        "create unique index kvddbinf_uk on [dbo].kvddbinf (dbstype,name)",
        "create table [dbo].kvdtabinf ([id] int identity (1,1) not null,dbid int,tabtype int,dbuser varchar(100),name "
        "varchar(255),remark varchar(2000))",
        "alter table [dbo].kvdtabinf add constraint kvdtabinf_pk_id primary key nonclustered ([id])",
        "create index kvdtabinf_dbid on [dbo].kvdtabinf (dbid)",
        "create clustered index kvdtabinf_name on [dbo].kvdtabinf (name)",
        "create index kvdtabinf_tabtype on [dbo].kvdtabinf (tabtype)",
        "create index kvdtabinf_dbuser on [dbo].kvdtabinf (dbuser)",
        "create unique index kvdtabinf_uk on [dbo].kvdtabinf (dbid,name,tabtype,dbuser)",
        "create table [dbo].kvdcolinf ([id] int identity (1,1) not null,tabid int,name varchar(255),remark "
        "varchar(2000))",
        "alter table [dbo].kvdcolinf add constraint kvdcolinf_pk_id primary key nonclustered ([id])",
        "create index kvdcolinf_name on [dbo].kvdcolinf (name)",
        "create clustered index kvdcolinf_tabid on [dbo].kvdcolinf (tabid)",
        "create unique index kvdcolinf_uk on [dbo].kvdcolinf (tabid,name)",
        "grant select on [dbo].kvddbinf to public",
        "grant select on [dbo].kvdtabinf to public",
        "grant select on [dbo].kvdcolinf to public"};
    // The whole create set goes as a single list statement joined with CR LF, not as one entry per
    // statement.
    Done({Joined(set)}, "Shop");
    const std::string dbRow = "select * from [dbo].kvddbinf where dbstype = 1 and name = 'Shop'";
    // No row exists for the database, so the insert is sent in the list of the id select, and its
    // answer 7 becomes db->RemID.
    Answer(dbRow, "Shop", kDbFields, {});
    Answer("select id from [dbo].kvddbinf where dbstype = 1 and name = 'Shop'", "Shop", {"id"}, {{"7"}},
           {"insert into [dbo].kvddbinf(dbstype,name,remark)values(1,'Shop','-')"});

    // With ask true and a table found, exactly one question is shown; the expected box text names
    // the database.
    bool ask = true;
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    EXPECT_EQ(host.Of("MsgBox("), std::vector<std::string>{"MsgBox(备注数据库已存在，是否重建？,308,Shop)"});
    EXPECT_EQ(db->RemID, 7);
    EXPECT_EQ(host.Of("SayMessage(1,成功)").size(), 1u);

    // A column remark of an object whose row is missing: the object's row
    // first, then the column's; names and remark as escaped literals.
    Answer(dbRow, "Shop", kDbFields, {{"7", "1", "Shop", "-"}});
    // The owner's quote is doubled in literals ('o''b'), while the name "t]x" goes into a string
    // literal unchanged.
    auto t = Tab(db, "o'b", "t]x");
    auto col = Col(t, "c'1");
    const std::string tabRow =
        "select * from [dbo].kvdtabinf where dbid = 7 and tabtype = 1 and dbuser = 'o''b' and name = 't]x'";
    Answer(tabRow, "Shop", kTabFields, {});
    const std::string tabInsert = "insert into [dbo].kvdtabinf(dbid,tabtype,dbuser,name,remark)values(7,1,'o''b','t]x','-')";
    Answer("select id from [dbo].kvdtabinf where dbid = 7 and tabtype = 1 and dbuser = 'o''b' and name = 't]x'",
           "Shop", {"id"}, {{"12"}}, {tabInsert});
    Answer("select * from [dbo].kvdcolinf where tabid = 12 and name = 'c''1'", "Shop", kColFields, {});
    // In the stored remark the quote is doubled, angle brackets become entities, and the backslash
    // is kept as it is.
    const std::string colInsert =
        "insert into [dbo].kvdcolinf(tabid,name,remark)values(12,'c''1','it''s &lt;b&gt; C:\\new')";
    Answer("select id from [dbo].kvdcolinf where tabid = 12 and name = 'c''1'", "Shop", {"id"}, {{"30"}},
           {colInsert});
    gw.ClearLog();
    // The object row is missing, so the save first reads and inserts the object row (id 12), then
    // reads and inserts the column row (id 30); both ids are written back to the items.
    c->SaveRemInf(xpRemType_Column, "it's <b> C:\\new", nullptr, nullptr, col, true, true, true);
    ExpectOK(*c);
    EXPECT_EQ(t->RemID, 12);
    EXPECT_EQ(col->RemID, 30);
    EXPECT_EQ(col->Remark(), "it's <b> C:\\new");
    const auto sent = Sent();
    // at gives the position of a statement in Sent(), or sent.size() when it was never sent; the
    // second check therefore also shows that the column insert was sent.
    const auto at = [&](const std::string& s) { return std::find(sent.begin(), sent.end(), s) - sent.begin(); };
    EXPECT_LT(at(tabInsert), at(colInsert));
    EXPECT_LT(at(colInsert), static_cast<long>(sent.size()));

    // A read that fails on a store whose three tables exist (as created)
    // suspends it without offering a rebuild; a save then fails and says so.
    Answer(lookup, "Shop", {"name"}, {{"kvdcolinf"}, {"kvddbinf"}, {"kvdtabinf"}});
    Fails("select * from [dbo].kvdcolinf where tabid = 12 order by name", "Shop", "Invalid column name 'tabid'.");
    host.Events.clear();
    c->GetRemInf(xpRemType_Columns, nullptr, t, nullptr, false, true);
    // rfind with position 0 equal to 0 means the error text begins with the gateway's message.
    EXPECT_EQ(c->OptString().rfind("Invalid column name 'tabid'.", 0), 0u) << c->OptString();
    EXPECT_TRUE(host.Of("MsgBox(").empty());
    EXPECT_TRUE(c->IsRemSuspended());
    gw.ClearLog();
    // While the store is suspended, a save sends no request at all and reports that the remark was
    // not saved.
    c->SaveRemInf(xpRemType_Table, "x", nullptr, t, nullptr, true, true, true);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_NE(c->OptString().find("备注没有保存"), std::string::npos) << c->OptString();
    EXPECT_TRUE(gw.Requests().empty());
}

// SQL Server with a configured remarks owner "rem]own": that owner, not dbo, owns the store.
TEST_F(Remarks, SqlServerNamesOfAnotherOwner) {
    // The remarks owner as configured, quoted; another user's table of the
    // same name is an ordinary table.
    auto c = Open("[ASP]SQL Server", "server=srv;database=Shop;", {{"RemDBUser", "rem]own"}});
    // The check ignores case and surrounding spaces: "REM]OWN" and " KVDTABINF " match the
    // configured owner and store table.
    EXPECT_TRUE(c->IsRemTable("REM]OWN", " KVDTABINF "));
    EXPECT_FALSE(c->IsRemTable("dbo", "kvdtabinf"));
    EXPECT_FALSE(c->IsRemTable("rem]own", "orders"));
    // The not-in list writes owner.name unbracketed, while statements bracket the owner and double
    // its "]", as in [rem]]own].
    EXPECT_EQ(c->RemTabList(true), " not in ('rem]own.kvddbinf','rem]own.kvdtabinf','rem]own.kvdcolinf')");
    auto db = Db(*c, "Shop");
    // Entities in a stored remark are decoded on read, so "a &lt;b&gt;" becomes the remark "a
    // <b>".
    Answer("select * from [rem]]own].kvddbinf where dbstype = 1 and name = 'Shop'", "Shop", kDbFields,
           {{"3", "1", "Shop", "a &lt;b&gt;"}});
    c->GetRemInf(xpRemType_DB, db, nullptr, nullptr, false, true);
    ExpectOK(*c);
    EXPECT_EQ(db->Remark(), "a <b>");
}

// Oracle: the login "Scott" is looked up as owner 'SCOTT' and quoted as "SCOTT". Every key uses an
// empty database, and the database type is 2, which is the type DBSTypeName maps to Oracle.
TEST_F(Remarks, OracleStoreExportAndImport) {
    auto c = Open("[PHP]Oracle", "sid=ORCL;", {{"Uid", "Scott"}});
    auto db = Db(*c, "ORCL");
    const std::string lookup =
        "select owner||'.'||table_name as tab_name from sys.all_tables where owner in('SCOTT') and table_name "
        "in('KVDDBINF','KVDTABINF','KVDCOLINF') order by owner,table_name";
    Answer(lookup, "", {"TAB_NAME"}, {{"SCOTT.KVDDBINF"}});
    // Dropping a found table also drops its id sequence; only kvddbinf was found, so only its pair
    // is dropped.
    Done({"drop table \"SCOTT\".kvddbinf", "drop sequence kvddbinf_seqid"}, "");
    const std::vector<std::string> set = {
        "create table \"SCOTT\".kvddbinf (id integer not null,dbid integer,dbstype integer,name varchar2(100),remark "
        "varchar2(2000))",
        "alter table \"SCOTT\".kvddbinf add constraint kvddbinf_id primary key (id)",
        "create unique index kvddbinf_uk on \"SCOTT\".kvddbinf (dbstype,name)",
        "create table \"SCOTT\".kvdtabinf (id integer not null,dbid integer,tabtype integer,dbuser varchar2(100),name "
        "varchar2(255),remark varchar2(2000))",
        "alter table \"SCOTT\".kvdtabinf add constraint kvdtabinf_id primary key (id)",
        "create index kvdtabinf_dbid on \"SCOTT\".kvdtabinf (dbid)",
        "create index kvdtabinf_name on \"SCOTT\".kvdtabinf (name)",
        "create index kvdtabinf_tabtype on \"SCOTT\".kvdtabinf (tabtype)",
        "create index kvdtabinf_dbuser on \"SCOTT\".kvdtabinf (dbuser)",
        "create unique index kvdtabinf_uk on \"SCOTT\".kvdtabinf (dbid,tabtype,dbuser,name)",
        "create table \"SCOTT\".kvdcolinf (id integer not null,tabid integer,name varchar2(255),remark varchar2(2000))",
        "alter table \"SCOTT\".kvdcolinf add constraint kvdcolinf_id primary key (id)",
        "create index kvdcolinf_name on \"SCOTT\".kvdcolinf (name)",
        "create index kvdcolinf_tabid on \"SCOTT\".kvdcolinf (tabid)",
        "create unique index kvdcolinf_uk on \"SCOTT\".kvdcolinf (tabid,name)",
        "create sequence kvddbinf_seqid increment by 1  start  with  1 maxvalue  999999  cycle  nocache",
        "create sequence kvdtabinf_seqid increment by 1  start  with  1 maxvalue  9999999  cycle  nocache",
        "create sequence kvdcolinf_seqid increment by 1  start  with  1 maxvalue  99999999  cycle  nocache",
        "grant select on \"SCOTT\".kvddbinf to public",
        "grant select on \"SCOTT\".kvdtabinf to public",
        "grant select on \"SCOTT\".kvdcolinf to public"};
    // Unlike SQL Server, each statement of the set is its own list entry.
    Done(set, "");
    const std::string dbRow = "select * from \"SCOTT\".kvddbinf where dbstype = 2 and name = 'ORCL'";
    Answer(dbRow, "", kDbFields, {});
    // Oracle rows take their id from the table's sequence, and the new id is read back through the
    // upper-case ID field.
    Answer("select id from \"SCOTT\".kvddbinf where dbstype = 2 and name = 'ORCL'", "", {"ID"}, {{"1"}},
           {"insert into \"SCOTT\".kvddbinf(id,dbstype,name,remark) values (kvddbinf_seqid.nextval,2,'ORCL','-')"});
    bool ask = true;
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    EXPECT_EQ(db->RemID, 1);

    // Export: the tables joined with aliases written without "as".
    Answer("select id,dbstype,name,remark from \"SCOTT\".kvddbinf where dbstype = 2 and name = 'ORCL'", "",
           {"ID", "DBSTYPE", "NAME", "REMARK"}, {{"1", "2", "ORCL", "库"}});
    // A remark read as "<Null>" is exported as "-", as the expected file shows for V1.
    Answer("select tabtype, dbuser, name, remark from \"SCOTT\".kvdtabinf where dbid = 1 order by tabtype,dbuser,name",
           "", {"TABTYPE", "DBUSER", "NAME", "REMARK"},
           {{"1", "SCOTT", "EMP", "员工 &lt;表&gt; it's"}, {"2", "SCOTT", "V1", "<Null>"}});
    // The table aliases follow the table names directly, while the column aliases keep "as".
    Answer("select tab.tabtype,tab.dbuser,tab.name as tabname,col.name as colname,col.remark from "
           "\"SCOTT\".kvdtabinf tab,\"SCOTT\".kvdcolinf col where dbid = 1 and tab.id = col.tabid order by 1,2,3,4",
           "", {"TABTYPE", "DBUSER", "TABNAME", "COLNAME", "REMARK"}, {{"1", "SCOTT", "EMP", "ENAME", "姓名"}});
    const std::string file = home.Dir + "/orcl.dbr";
    c->ExportDBRemark("ORCL", file);
    ExpectOK(*c);
    // The file lists the database, then the objects, then the columns, each field on its own
    // tab-indented line with CR LF line ends; remarks are written exactly as read, entities
    // included.
    const std::string want =
        "<DBRs>\r\n<DB>\r\n\t<DBSType>2</DBSType>\r\n\t<Name>ORCL</Name>\r\n\t<Remark>库</Remark>\r\n</DB>\r\n"
        "<Tabs>\r\n<Tab>\r\n\t<TabType>1</TabType>\r\n\t<DBUser>SCOTT</DBUser>\r\n\t<Name>EMP</Name>\r\n"
        "\t<Remark>员工 &lt;表&gt; it's</Remark>\r\n</Tab>\r\n<Tab>\r\n\t<TabType>2</TabType>\r\n\t<DBUser>SCOTT</DBUser>\r\n"
        "\t<Name>V1</Name>\r\n\t<Remark>-</Remark>\r\n</Tab>\r\n</Tabs>\r\n"
        "<Cols>\r\n<Col>\r\n\t<TabType>1</TabType>\r\n\t<DBUser>SCOTT</DBUser>\r\n\t<TabName>EMP</TabName>\r\n"
        "\t<ColName>ENAME</ColName>\r\n\t<Remark>姓名</Remark>\r\n</Col>\r\n</Cols>\r\n</DBRs>\r\n";
    // The file holds the text converted from UTF-8 to GB18030.
    EXPECT_EQ(ReadBytes(file), pax::Utf8ToGb18030(want));

    // Import of the same file: the store is made again without asking, the
    // rows go in as escaped tuples with ids from the sequences.
    Answer(lookup, "", {"TAB_NAME"}, {{"SCOTT.KVDCOLINF"}, {"SCOTT.KVDDBINF"}, {"SCOTT.KVDTABINF"}});
    Done({"drop table \"SCOTT\".kvdcolinf", "drop sequence kvdcolinf_seqid"}, "");
    Done({"drop table \"SCOTT\".kvdtabinf", "drop sequence kvdtabinf_seqid"}, "");
    Answer(dbRow, "", kDbFields, {{"1", "2", "ORCL", "-"}});
    gw.Replay(GatewayDouble::StatementKey("update \"SCOTT\".kvddbinf set remark = '-' where id = 1", ""),
              GatewayAnswer({}, {}, 1, 1));
    gw.Replay(GatewayDouble::StatementKey("update \"SCOTT\".kvddbinf set remark = '库' where id = 1", ""),
              GatewayAnswer({}, {}, 1, 1));
    // Each object becomes one tuple: the quote in "it's" is doubled, the entities stay as in the
    // file, and ids come from kvdtabinf_seqid.
    Batch("insert into \"SCOTT\".kvdtabinf(id,dbid,tabtype,dbuser,name,remark) values",
          {"(kvdtabinf_seqid.nextval,1,1,'SCOTT','EMP','员工 &lt;表&gt; it''s')",
           "(kvdtabinf_seqid.nextval,1,2,'SCOTT','V1','-')"},
          "");
    // The new object ids are read back after the insert; EMP's id 5 becomes the tabid of its
    // column tuple.
    Answer("select id,tabtype,dbuser,name from \"SCOTT\".kvdtabinf where dbid = 1 order by tabtype,dbuser,name", "",
           {"ID", "TABTYPE", "DBUSER", "NAME"}, {{"5", "1", "SCOTT", "EMP"}, {"6", "2", "SCOTT", "V1"}});
    Batch("insert into \"SCOTT\".kvdcolinf(id,tabid,name,remark) values",
          {"(kvdcolinf_seqid.nextval,5,'ENAME','姓名')"}, "");
    host.Events.clear();
    c->ImportDBRemark("ORCL", file);
    ExpectOK(*c);
    EXPECT_TRUE(host.Of("MsgBox(").empty());
    // One progress message per kind, counting the imported tuples: 2 objects and 1 column.
    EXPECT_EQ(host.Of("SayMessage(3,导入"),
              (std::vector<std::string>{"SayMessage(3,导入表(视图、存储过程)的备注信息:2)",
                                        "SayMessage(3,导入列(存储过程参数)的备注信息:1)"}));
}

// Informix: the lookup finds no table, so nothing is dropped and no question is shown. The
// database type is 3, which is the type DBSTypeName maps to Informix.
TEST_F(Remarks, InformixParentRowsFirstAndPaddedNames) {
    auto c = Open("[PHP]Informix", "db=stores;INFORMIXSERVER=ol;", {{"Uid", "informix"}});
    auto db = Db(*c, "stores");
    Answer("select tabname from systables where  tabname in('kvddbinf','kvdtabinf','kvdcolinf')", "stores",
           {"tabname"}, {});
    const std::vector<std::string> set = {
        "create table kvddbinf (id serial not null,dbstype integer,name char(100),remark char(1000))",
        "alter table kvddbinf add constraint primary key (id) constraint kvddbinf_id",
        "create unique index kvddbinf_uk on kvddbinf (dbstype,name)",
        "create table kvdtabinf (id serial not null,dbid integer,tabtype integer,dbuser char(100),name "
        "char(255),remark char(1000))",
        "alter table kvdtabinf add constraint primary key (id) constraint kvdtabinf_id",
        "create index kvdtabinf_dbid on kvdtabinf (dbid)",
        "create index kvdtabinf_name on kvdtabinf (name)",
        "create index kvdtabinf_tabtype on kvdtabinf (tabtype)",
        "create index kvdtabinf_dbuser on kvdtabinf (dbuser)",
        "create unique index kvdtabinf_uk on kvdtabinf (dbid,tabtype,dbuser,name)",
        "create table kvdcolinf (id serial not null,tabid integer,name char(255),remark char(1000))",
        "alter table kvdcolinf add constraint primary key (id) constraint kvdcolinf_id",
        "create index kvdcolinf_name on kvdcolinf (name)",
        "create index kvdcolinf_tabid on kvdcolinf (tabid)",
        "create unique index kvdcolinf_uk on kvdcolinf (tabid,name)",
        "grant select on kvddbinf to public",
        "grant select on kvdtabinf to public",
        "grant select on kvdcolinf to public"};
    // The set goes as separate list entries, and its char columns are fixed width.
    Done(set, "stores");
    // The database's row is saved after the store is made; here the store
    // is made without one (a missing row is made by the first save).
    const std::string dbRow = "select * from kvddbinf where dbstype = 3 and name = 'stores'";
    Answer(dbRow, "stores", kDbFields, {});
    const std::string dbInsert = "insert into kvddbinf(dbstype,name,remark)values(3,'stores','-')";
    Answer("select id from kvddbinf where dbstype = 3 and name = 'stores'", "stores", {"id"}, {{"4"}}, {dbInsert});
    bool ask = true;
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    EXPECT_TRUE(host.Of("MsgBox(").empty());

    // A column remark of a database without a row yet: the database row,
    // the object row, the column row, in this order.
    db->RemID = 0;
    auto t = Tab(db, "informix", "orders");
    auto col = Col(t, "note");
    const std::string tabInsert =
        "insert into kvdtabinf(dbid,tabtype,dbuser,name,remark)values(4,1,'informix','orders','-')";
    // In the remark the backslash is kept and each quote is doubled.
    const std::string colInsert = "insert into kvdcolinf(tabid,name,remark)values(9,'note','a\\b ''q''')";
    Answer("select * from kvdtabinf where dbid = 4 and tabtype = 1 and dbuser = 'informix' and name = 'orders'",
           "stores", kTabFields, {});
    Answer("select id from kvdtabinf where dbid = 4 and tabtype = 1 and dbuser = 'informix' and name = 'orders'",
           "stores", {"id"}, {{"9"}}, {tabInsert});
    Answer("select * from kvdcolinf where tabid = 9 and name = 'note'", "stores", kColFields, {});
    Answer("select id from kvdcolinf where tabid = 9 and name = 'note'", "stores", {"id"}, {{"21"}}, {colInsert});
    gw.ClearLog();
    c->SaveRemInf(xpRemType_Column, "a\\b 'q'", nullptr, nullptr, col, false, true, true);
    ExpectOK(*c);
    std::vector<std::string> inserts;
    // Only the inserts are kept, in the order they were sent.
    for (const auto& s : Sent())
        if (s.rfind("insert", 0) == 0) inserts.push_back(s);
    EXPECT_EQ(inserts, (std::vector<std::string>{dbInsert, tabInsert, colInsert}));

    // Fixed-width columns pad names and remarks: a list read matches the
    // objects all the same.
    auto t2 = Tab(db, "informix", "items");
    // Fixed-width values come back padded; they are trimmed before matching and storing, so
    // "orders   " finds t and "-  " becomes the remark "-".
    Answer("select * from kvdtabinf where dbid = 4 and tabtype = 1 order by dbuser,name", "stores", kTabFields,
           {{"9", "4", "1", "informix   ", "orders   ", "a\\b 'q'   "}, {"10", "4", "1", "informix ", "items  ", "-  "}});
    c->GetRemInf(xpRemType_Tables, db, nullptr, nullptr, false, true);
    ExpectOK(*c);
    EXPECT_EQ(t->Remark(), "a\\b 'q'");
    EXPECT_EQ(t2->RemID, 10);
    EXPECT_EQ(t2->Remark(), "-");
}

// Sybase: the lookup restricts to the current user with user_id(), the tables get no owner prefix,
// and the id column is not bracketed. The set is joined as on SQL Server, and the database type is
// 4, which is the type DBSTypeName maps to SyBase SQL Server.
TEST_F(Remarks, SybaseSetIsOneStatement) {
    auto c = Open("[PHP]Sybase", "server=syb;database=pubs2;");
    auto db = Db(*c, "pubs2");
    Answer("select name from sysobjects where type = 'U' and uid = user_id() and name "
           "in('kvddbinf','kvdtabinf','kvdcolinf')",
           "pubs2", {"name"}, {});
    const std::vector<std::string> set = {
        "create table kvddbinf (id int identity (1,1) not null,dbstype int,name varchar(100),remark varchar(2000))",
        "alter table kvddbinf add constraint kvddbinf_pk_id primary key clustered (id)",
        "create unique index kvddbinf_uk on kvddbinf (dbstype,name)",
        "create table kvdtabinf (id int identity (1,1) not null,dbid int,tabtype int,dbuser varchar(100),name "
        "varchar(255),remark varchar(2000))",
        "alter table kvdtabinf add constraint kvdtabinf_pk_id primary key nonclustered (id)",
        "create index kvdtabinf_dbid on kvdtabinf (dbid)",
        "create clustered index kvdtabinf_name on kvdtabinf (name)",
        "create index kvdtabinf_tabtype on kvdtabinf (tabtype)",
        "create index kvdtabinf_dbuser on kvdtabinf (dbuser)",
        "create unique index kvdtabinf_uk on kvdtabinf (dbid,name,tabtype,dbuser)",
        "create table kvdcolinf (id int identity (1,1) not null,tabid int,name varchar(255),remark varchar(2000))",
        "alter table kvdcolinf add constraint kvdcolinf_pk_id primary key nonclustered (id)",
        "create index kvdcolinf_name on kvdcolinf (name)",
        "create clustered index kvdcolinf_tabid on kvdcolinf (tabid)",
        "create unique index kvdcolinf_uk on kvdcolinf (tabid,name)",
        "grant select on kvddbinf to public",
        "grant select on kvdtabinf to public",
        "grant select on kvdcolinf to public"};
    Done({Joined(set)}, "pubs2");
    Answer("select * from kvddbinf where dbstype = 4 and name = 'pubs2'", "pubs2", kDbFields, {{"2", "4", "pubs2", "-"}});
    // The database row with id 2 already exists, so its remark is updated instead of inserted.
    Answer("update kvddbinf set remark = '-' where id = 2", "pubs2", {}, {});
    bool ask = true;
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    EXPECT_EQ(db->RemID, 2);
}

// Access finds the store through the driver's table list instead of a statement; store names come
// back wrapped in angle brackets, and other tables such as Orders are left out.
TEST_F(Remarks, AccessLooksUpBySchemaAndNamesTheFile) {
    auto c = Open("[ASP]Microsoft Access Driver (*.mdb)", "dbq=C:\\data\\shop.mdb;");
    auto db = Db(*c, "C:\\data\\shop.mdb");
    // The restriction as the remarks store has always asked it ("table"):
    // the double knows no other, so the lookup fails on any other text.
    gw.Replay(GatewayDouble::SchemaKey(20, {"Empty", "Empty", "Empty", "table"}, ""),
              GatewayAnswer({"TABLE_NAME"}, {{"Orders"}, {"kvddbinf"}}, 1));
    EXPECT_EQ(c->GetRemTables(db), "<kvddbinf>");
    ExpectOK(*c);
    // One store table found is enough for the store to count as created.
    EXPECT_TRUE(c->IsRemDBCreated(db));
    const std::vector<std::string> set = {
        "create table kvddbinf ([id] counter not null,dbstype integer,name varchar(100),remark longchar)",
        "alter table kvddbinf add constraint primarykey primary key ([id])",
        "create unique index kvdtabinf_uk on kvddbinf (dbstype,name)",
        "create table kvdtabinf ([id] counter not null,dbid integer,tabtype byte,dbuser varchar(100),name "
        "varchar(255),remark longchar)",
        "alter table kvdtabinf add constraint primarykey primary key ([id])",
        "create index kvdtabinf_dbid on kvdtabinf (dbid)",
        "create index kvdtabinf_name on kvdtabinf (name)",
        "create index kvdtabinf_tabtype on kvdtabinf (tabtype)",
        "create index kvdtabinf_dbuser on kvdtabinf (dbuser)",
        "create unique index kvdtabinf_uk on kvdtabinf (dbid,name,tabtype,dbuser)",
        "create table kvdcolinf ([id] counter not null,tabid integer,name varchar(255),remark longchar)",
        "alter table kvdcolinf add constraint primarykey primary key ([id])",
        "create index kvdcolinf_name on kvdcolinf (name)",
        "create index kvdcolinf_tabid on kvdcolinf (tabid)",
        "create unique index kvdcolinf_uk on kvdcolinf (tabid,name)"};
    // With ask false no question is shown, yet the found kvddbinf is still dropped before the set
    // is sent.
    Done({"drop table kvddbinf"}, "");
    Done(set, "");
    // The database is stored under its file name "shop.mdb", not the full path, with type 5, which
    // is the type DBSTypeName maps to Access.
    Answer("select * from kvddbinf where dbstype = 5 and name = 'shop.mdb'", "", kDbFields, {});
    Answer("select id from kvddbinf where dbstype = 5 and name = 'shop.mdb'", "", {"id"}, {{"1"}},
           {"insert into kvddbinf(dbstype,name,remark)values(5,'shop.mdb','-')"});
    bool ask = false;
    c->CreateRemDB(ask, db);
    ExpectOK(*c);
    EXPECT_TRUE(host.Of("MsgBox(").empty());
    EXPECT_EQ(db->RemID, 1);
}

// DB2 has no create set: CreateRemDB sets its message, sends nothing and leaves the store not
// created.
TEST_F(Remarks, DB2HasNoStatementSet) {
    auto c = Open("[JSP]DB2", "server=h;port=50000;db=SAMPLE;");
    auto db = Db(*c, "SAMPLE");
    bool ask = true;
    c->CreateRemDB(ask, db);
    EXPECT_EQ(c->OptString(), "这种数据库系统不能建立备注数据库: DB2");
    EXPECT_TRUE(gw.Requests().empty());
    EXPECT_FALSE(c->IsRemDBCreated(db));

    // A read runs the shared statements; when it fails the store is
    // suspended (there is no lookup that could offer to create it).
    Fails("select * from kvddbinf where dbstype = 11 and name = 'SAMPLE'", "", "SQL0204N KVDDBINF is undefined");
    c->GetRemInf(xpRemType_DB, db, nullptr, nullptr, false, true);
    EXPECT_EQ(c->OptString().rfind("SQL0204N KVDDBINF is undefined", 0), 0u) << c->OptString();
    EXPECT_TRUE(c->IsRemSuspended());
    EXPECT_TRUE(host.Of("MsgBox(").empty());
}

TEST_F(Remarks, ImportRefusesADamagedFileBeforeSendingAnything) {
    auto c = Open("[ASP]SQL Server", "server=srv;database=Shop;");
    Db(*c, "Shop");
    // A sound file for Shop with a single object; each case below damages one part of it.
    const std::string good =
        "<DBRs>\r\n<DB>\r\n\t<DBSType>1</DBSType>\r\n\t<Name>Shop</Name>\r\n\t<Remark>-</Remark>\r\n</DB>\r\n"
        "<Tabs>\r\n<Tab>\r\n\t<TabType>1</TabType>\r\n\t<DBUser>dbo</DBUser>\r\n\t<Name>t</Name>\r\n"
        "\t<Remark>r</Remark>\r\n</Tab>\r\n</Tabs>\r\n</DBRs>\r\n";
    const struct {
        const char* what;
        std::string text;
        const char* why;
    } cases[] = {
        {"empty", "", "no <DBRs> at the start"},
        {"no DB element", "<DBRs>\r\n</DBRs>\r\n", "no <DB> element"},
        {"cut", good.substr(0, good.size() - 10), "no </DBRs>"},
        {"text after the root", good + "x", "text after </DBRs>"},
        {"DBSType not a number", pax::ReplaceAll(good, "<DBSType>1<", "<DBSType>one<"), "DBSType is no number"},
        {"TabType out of range", pax::ReplaceAll(good, "<TabType>1<", "<TabType>4<"), "TabType is not 1, 2 or 3"},
        {"element missing", pax::ReplaceAll(good, "\t<Name>t</Name>\r\n", ""), "no <Name>"},
        {"object twice", pax::ReplaceAll(good, "</Tabs>", "<Tab><TabType>1</TabType><DBUser>dbo</DBUser><Name>T</Name>"
                                                          "<Remark>r</Remark></Tab></Tabs>"),
         "is there twice"},
        {"remark too long", pax::ReplaceAll(good, "<Remark>r<", "<Remark>" + std::string(2001, 'r') + "<"),
         "too long"},
        {"closing tag inside a value", pax::ReplaceAll(good, "<Remark>r<", "<Remark>a</Tab>b<"), "<Tab> 1"},
    };
    // Each case reuses the same connection, and the request log stays empty across all of them
    // because the file is checked before anything is sent.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WriteBytes(home.Dir + "/bad.dbr", pax::Utf8ToGb18030(k.text));
        c->ImportDBRemark("Shop", home.Dir + "/bad.dbr");
        EXPECT_NE(c->OptStatus(), 0);
        EXPECT_EQ(c->OptString().rfind("备注文件格式不正确: ", 0), 0u) << c->OptString();
        EXPECT_NE(c->OptString().find(k.why), std::string::npos) << c->OptString();
        EXPECT_TRUE(gw.Requests().empty());
    }
    // A sound file for a database that is not listed is refused too.
    WriteBytes(home.Dir + "/good.dbr", pax::Utf8ToGb18030(good));
    c->ImportDBRemark("Other", home.Dir + "/good.dbr");
    EXPECT_EQ(c->OptString(), "找不到要导入备注的数据库: Other");
    EXPECT_TRUE(gw.Requests().empty());
}

TEST_F(Remarks, VisualFoxProAndDBaseLookUpBySchema) {
    // dBase and Visual FoxPro find the store in the driver's table list;
    // FoxPro and Excel have no lookup and send nothing.
    int n = 0;
    // Each connection gets its own name, c1 to c4, because all of them are added to the same app.
    for (const char* driver : {"[ASP]Microsoft Visual FoxPro Driver", "[ASP]Microsoft dBase Driver (*.dbf)"}) {
        SCOPED_TRACE(driver);
        auto c = Open(driver, "sourcedb=C:\\data;", {{"DBConnName", "c" + std::to_string(++n)}});
        auto db = Db(*c, "C:\\data");
        gw.Replay(GatewayDouble::SchemaKey(20, {"Empty", "Empty", "Empty", "table"}, ""),
                  GatewayAnswer({"TABLE_NAME"}, {{"kvdcolinf"}, {"Orders"}, {"KVDTABINF"}}, 1));
        // Matching ignores case, but names keep the case the driver returned.
        EXPECT_EQ(c->GetRemTables(db), "<kvdcolinf><KVDTABINF>");
        ExpectOK(*c);
    }
    // These drivers have no lookup: GetRemTables returns nothing, yet ChkRemDB still reports true
    // and no request is sent.
    for (const char* driver : {"[ASP]Microsoft FoxPro Driver", "[ASP]Microsoft Excel Driver (*.xls)"}) {
        SCOPED_TRACE(driver);
        auto c = Open(driver, "dbq=C:\\data\\x;", {{"DBConnName", "c" + std::to_string(++n)}});
        auto db = Db(*c, "x");
        EXPECT_EQ(c->GetRemTables(db), "");
        EXPECT_TRUE(c->ChkRemDB(db));
        EXPECT_TRUE(gw.Requests().empty());
    }
}

TEST_F(Remarks, SystemNamesOfTheImportQuestion) {
    // Types 0, 13, 14 and -1 all give "Unknow"; types 1 to 12 give one name each.
    const char* const want[] = {"Unknow",  "Microsoft SQL Server", "Oracle",    "Informix", "SyBase SQL Server",
                                "Access",  "FoxPro",               "dBase III", "Visual FoxPro", "MySQL",
                                "Paradox", "DB2",                  "Excel",     "Unknow",   "Unknow"};
    for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(DBSTypeName(i), want[i]) << i;
    EXPECT_EQ(DBSTypeName(-1), "Unknow");
}

TEST_F(Remarks, EveryStatementFileReads) {
    // The remarks files of every system are embedded without a problem,
    // and every system with a create set has the drops of all three tables.
    for (const auto& p : kelvo::CatalogueProblems()) ADD_FAILURE() << p;
    // Each of these six folders has a create set and one drop statement for each of the three
    // tables.
    for (const char* folder : {"sqlserver", "sybase", "oracle", "informix", "access", "mysql"}) {
        SCOPED_TRACE(folder);
        EXPECT_NE(kelvo::FindCatalogueStatement(folder, "remarks_create", "create"), nullptr);
        for (const char* d : {"drop_db", "drop_tab", "drop_col"})
            EXPECT_NE(kelvo::FindCatalogueStatement(folder, "remarks_create", d), nullptr) << d;
    }
    // These three folders each have the full set of read, save, export and import statements.
    for (const char* folder : {"generic", "sqlserver", "oracle"})
        for (const char* s : {"dbs", "db", "db_update", "db_insert", "db_id", "tabs", "tab", "tab_update",
                              "tab_insert", "tab_id", "cols", "col", "col_update", "col_insert", "col_id",
                              "export_db", "export_tabs", "export_cols", "import_tab_head", "import_tab_row",
                              "import_map", "import_col_head", "import_col_row"})
            EXPECT_NE(kelvo::FindCatalogueStatement(folder, "remarks", s), nullptr) << folder << " " << s;
}

}  // namespace
