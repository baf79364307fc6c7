// The database and table catalogue of every database system that cannot
// run here, against recorded gateway answers: the double answers only the
// exact statement in the exact database, so each case shows the statement
// texts a system is sent, the database each runs in, and what becomes of
// the answer (names quoted and escaped, the remarks tables left out, the
// tree branches rebuilt).
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "DCItem.h"
#include "GatewayDouble.h"
#include "KelvoRecords.h"
#include "KelvoTreeKey.h"
#include "KelvoTxTable.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;
using kelvotest::HttpReply;

namespace {

// The host also records the tree's child counts and menu refreshes.
class TreeHost : public AppHost {
public:
    void EventFrmMainTvLeftChgChildrenText(std::string& key, int32_t& n) override {
        Events.push_back("ChgChildrenText(" + key + "," + std::to_string(n) + ")");
    }
    void EventFrmMainOptMenuForTvLeft(bool& show) override {
        Events.push_back(std::string("OptMenuForTvLeft(") + (show ? "True" : "False") + ")");
    }
};

std::string Key(std::initializer_list<std::string> parts) {
    std::string k;
    for (const auto& p : parts) k += TVKeySegment(p);
    return k;
}

class Catalogue : public ::testing::Test {
protected:
    Catalogue() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.LoadConnItems();
        gw.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
        gw.Replay("C", "OK");
    }

    std::shared_ptr<DCItem> Open(const std::string& driver, const std::string& connStr,
                                 std::map<std::string, std::string> extra = {}) {
        std::shared_ptr<SubStr> ss;
        KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
        std::map<std::string, std::string> d = {
            {"DBConnName", "c"},       {"ConnType", "1"},      {"Driver", driver},
            {"ConnUrl", gw.Url()},     {"ConnStr", connStr},   {"Uid", "sa"},
            {"CmdTimeout", "30"},      {"ConnTimeout", "5"},   {"RowsPerComm", "50"},
            {"IsSavePwd", "True"},     {"IsUseRemDB", "False"}, {"IsShowOtherDB", "True"},
            {"IsIncludeSysObj", "False"}, {"GroupName", "My Group"}};
        for (const auto& [k, v] : extra) d[k] = v;
        for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*ss, &app);
        app.WebDCItems()->AddDCItem(c);
        c->ConnKelvo();
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        gw.ClearLog();
        host.Events.clear();
        return c;
    }

    // A recorded answer to one statement in one database.
    void Answer(const std::string& sql, const std::string& db, const std::vector<std::string>& fields,
                const std::vector<std::vector<std::string>>& rows) {
        gw.Replay(GatewayDouble::StatementKey(sql, db), GatewayAnswer(fields, rows, 1));
    }
    void AnswerSchema(int schema, const std::vector<std::string>& rest, const std::string& db,
                      const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& rows) {
        gw.Replay(GatewayDouble::SchemaKey(schema, rest, db), GatewayAnswer(fields, rows, 1));
    }

    static std::vector<std::string> Names(const DBItems& l) {
        std::vector<std::string> v;
        for (const auto& d : l) v.push_back(d->DBName() + (d->IsDefaultDB ? "*" : ""));
        return v;
    }
    static std::vector<std::string> Names(const std::shared_ptr<TabItems>& l) {
        std::vector<std::string> v;
        if (l)
            for (const auto& t : *l) v.push_back(t->Key());
        return v;
    }
    void ExpectOK(const DCItem& c) {
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString() << "\nunknown: " << ::testing::PrintToString(gw.Unknown());
    }

    TempHome home;
    GatewayDouble gw;
    TreeHost host;
    DBApp app;
};

using Rows = std::vector<std::vector<std::string>>;
const std::vector<std::string> kSqlServerTabFields = {"id", "username", "name", "crdate", "refdate"};

TEST_F(Catalogue, SqlServer) {
    // The default database holds a quote: it travels as an escaped literal.
    auto c = Open("[ASP]SQL Server", "server=srv;database=O'Shop;");
    const std::string head = "SELECT name,crdate FROM master.dbo.sysdatabases";
    const std::string noSys = " WHERE (name NOT IN('master','tempdb','model','msdb','pubs') OR name = 'O''Shop')";
    struct {
        bool sys, other;
        std::string sql;
    } variants[] = {
        {true, true, head + " ORDER BY name"},
        {true, false, head + " WHERE name = 'O''Shop' ORDER BY name"},
        {false, true, head + noSys + " ORDER BY name"},
        {false, false, head + noSys + " AND name = 'O''Shop' ORDER BY name"},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.sql);
        c->IsIncludeSysObj = v.sys;
        c->IsShowOtherDB = v.other;
        Answer(v.sql, "O'Shop", {"name", "crdate"}, {{"o'shop", "2004-01-15 09:30:00.123"}, {"we]ird", "<Null>"}});
        c->GetDatabases(true, false, false);
        ExpectOK(*c);
        // The default is found ignoring letter case; the dates lose their
        // fraction.
        EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"o'shop*", "we]ird"}));
        EXPECT_EQ(c->KelvoItems()->Item("o'shop")->CrDate.ToString(), "2004-01-15 09:30:00");
        EXPECT_EQ(c->KelvoItems()->Item("we]ird")->CrDate.ToString(), "1899-12-30 00:00:00");
        EXPECT_EQ(gw.Requests().back().Field("RowsPerComm"), "65535");
    }

    // The tables of a database whose name holds the closing quote: named
    // in the statement as a quoted identifier, and the statement runs in
    // that database. The remarks tables of the remarks owner (dbo) are left
    // out; a table of another owner that has the same name is not.
    c->IsIncludeSysObj = false;
    auto db = c->KelvoItems()->Item("we]ird");
    const std::string tables =
        "select sysobjects.id,sysusers.name as username,sysobjects.name,crdate,refdate from "
        "[we]]ird].dbo.sysobjects as sysobjects,[we]]ird].dbo.sysusers as sysusers where sysobjects.uid = "
        "sysusers.uid and xtype = 'U' and sysobjects.status >= 0 and sysobjects.status not in(536870912) order by 2,3";
    const Rows rows = {{"5", "dbo", "KVDDBINF", "2004-01-15 09:30:00.123", "2004-02-01 10:00:00"},
                       {"6", "guest", "kvdtabinf", "<Null>", "<Null>"},
                       {"7", "dbo", "orders", "2004-01-15 09:30:00.123", "2004-02-01 10:00:00"}};
    Answer(tables, "we]ird", kSqlServerTabFields, rows);
    c->GetTables(db, xpTabType_Table, false, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"guest.kvdtabinf", "dbo.orders"}));
    auto orders = db->Tables()->Item("dbo.orders");
    EXPECT_EQ(orders->ID, 7);
    EXPECT_EQ(orders->CrDate.ToString(), "2004-01-15 09:30:00");
    EXPECT_EQ(orders->RefDate.ToString(), "2004-02-01 10:00:00");
    EXPECT_EQ(db->Tables()->Item("guest.kvdtabinf")->CrDate.ToString(), "1900-01-01 00:00:00");
    EXPECT_TRUE(db->Tables()->Expanded());
    EXPECT_EQ(c->KelvoAppForSchema().QryMaxRows(), 0);

    // Read once: a second call sends nothing; a reload reads again.
    const std::size_t sent = gw.Requests().size();
    c->GetTables(db, xpTabType_Table, false, false);
    EXPECT_EQ(gw.Requests().size(), sent);

    // With the system objects: no status filter, the remarks tables listed.
    c->IsIncludeSysObj = true;
    Answer(pax::ReplaceAll(tables, " and sysobjects.status >= 0 and sysobjects.status not in(536870912)", ""),
           "we]ird", kSqlServerTabFields, rows);
    c->GetTables(db, xpTabType_Table, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"dbo.KVDDBINF", "guest.kvdtabinf", "dbo.orders"}));

    // Views, procedures and system tables by their letters.
    const std::pair<xpTabType, const char*> kinds[] = {{xpTabType_View, "V"}, {xpTabType_SP, "P"}, {xpTabType_SysTable, "S"}};
    for (const auto& [type, letter] : kinds) {
        Answer(pax::ReplaceAll(pax::ReplaceAll(tables, "xtype = 'U'", std::string("xtype = '") + letter + "'"),
                               " and sysobjects.status >= 0 and sysobjects.status not in(536870912)", ""),
               "we]ird", kSqlServerTabFields, {{"9", "dbo", std::string("obj_") + letter, "<Null>", "<Null>"}});
        c->GetTables(db, type, true, false);
        ExpectOK(*c);
    }
    EXPECT_EQ(Names(db->Views()), (std::vector<std::string>{"dbo.obj_V"}));
    EXPECT_EQ(Names(db->SPs()), (std::vector<std::string>{"dbo.obj_P"}));
    EXPECT_EQ(Names(db->SysTables()), (std::vector<std::string>{"dbo.obj_S"}));

    // A refused statement fails the read and keeps the list read before.
    c->IsIncludeSysObj = false;
    c->GetTables(db, xpTabType_View, true, false);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(Names(db->Views()), (std::vector<std::string>{"dbo.obj_V"}));
    EXPECT_EQ(c->KelvoAppForSchema().QryMaxRows(), 0);
}

TEST_F(Catalogue, SqlServerWithoutADatabaseFallsBackToTheSchemaRowset) {
    // No database in the connection string and no catalogue row: the
    // catalogue of the system tables names the one database.
    auto c = Open("[ASP]SQL Server", "server=srv;", {{"IsShowOtherDB", "False"}});
    Answer("SELECT name,crdate FROM master.dbo.sysdatabases WHERE (name NOT IN('master','tempdb','model','msdb','pubs') "
           "OR name = '') AND name = '' ORDER BY name",
           "", {"name", "crdate"}, {});
    AnswerSchema(20, {"Empty", "Empty", "Empty", "SYSTEM TABLE"}, "", {"TABLE_CATALOG", "TABLE_NAME"},
                 {{"C:\\data\\shop", "sysobjects"}});
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"shop*"}));

    // Without an answer there either, the database cannot be found.
    gw.Replay(GatewayDouble::SchemaKey(20, {"Empty", "Empty", "Empty", "SYSTEM TABLE"}, ""), "Provider cannot");
    host.Events.clear();
    c->GetDatabases(true, false, false);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(c->OptString(), "无法找到数据库");
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"shop*"}));
    const auto ev = host.Events;
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], "SayLetRunStatus(7,,)");
    EXPECT_EQ(ev.back(), "SayMessage(2,无法找到数据库)");
}

TEST_F(Catalogue, Sybase) {
    auto c = Open("[PHP]Sybase", "server=syb;database=pubs2;");
    Answer("SELECT name,crdate FROM master.dbo.sysdatabases WHERE (name NOT IN('master','model','sybsystemprocs',"
           "'tempdb') OR name = 'pubs2') ORDER BY name",
           "pubs2", {"name", "crdate"}, {{"pu]bs", "Jan 15 2004 9:30AM"}, {"pubs2", "2004-01-15 09:30:00"}});
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"pu]bs", "pubs2*"}));
    // The remarks tables of the database are left out: on Sybase they carry
    // no owner in their names, so the name decides.
    auto db = c->KelvoItems()->Item("pu]bs");
    Answer("select sysobjects.id,sysusers.name as username,sysobjects.name from [pu]]bs].dbo.sysobjects sysobjects,"
           "[pu]]bs].dbo.sysusers sysusers where sysobjects.uid = sysusers.uid and type = 'U' and sysobjects.status >= 0 "
           "order by 2,3",
           "pu]bs", {"id", "username", "name"}, {{"1", "dbo", "kvddbinf"}, {"2", "dbo", "titles"}, {"3", "dbo", "kvdcolinf"}});
    c->GetTables(db, xpTabType_Table, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"dbo.titles"}));
    EXPECT_EQ(db->Tables()->Item("dbo.titles")->ID, 2);
}

TEST_F(Catalogue, Informix) {
    gw.Replay(GatewayDouble::StatementKey("select ''||created||'' as date,year(created) as year,month(created) as "
                                          "month,day(created) as day from systables where tabname = 'systables'",
                                          "stores"),
              GatewayAnswer({"date", "year", "month", "day"}, {{"05/31/2004", "2004", "5", "31"}}, 1));
    auto c = Open("[PHP]Informix", "db=stores;INFORMIXSERVER=ol;");
    // The databases are read in sysmaster.
    const std::string dbs = "select name,partnum,owner,created from sysdatabases WHERE (name NOT IN('sysmaster','sysutils') "
                            "OR name = 'stores') order by name";
    Answer(dbs, "sysmaster", {"name", "partnum", "owner", "created"},
           {{"it's", "1048881", "bob", "2004-05-31"}, {"stores", "1048880", "informix", "junk"}});
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"it's", "stores*"}));
    auto its = c->KelvoItems()->Item("it's");
    EXPECT_EQ(its->RemID, 1048881);
    EXPECT_EQ(its->Owner, "bob");
    EXPECT_EQ(its->CrDate.ToString(), "2004-05-31 00:00:00");

    // The lists of a database are read in that database, not in the one the
    // command window shows. User objects start at id 100: the first one is
    // listed; the remarks tables are left out in the statement itself.
    c->SeleDBName = "elsewhere";
    const std::string tabs = "select tabid,owner,tabname,created from informix.systables where tabid >= 100 and tabtype = "
                             "'T' and tabname not in('kvddbinf','kvdtabinf','kvdcolinf') order by 2,3";
    Answer(tabs, "it's", {"tabid", "owner", "tabname", "created"},
           {{"100", "bob", "customer", "2004-05-31"}, {"101", "bob", "orders", "<Null>"}});
    c->GetTables(its, xpTabType_Table, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(its->Tables()), (std::vector<std::string>{"bob.customer", "bob.orders"}));
    EXPECT_EQ(its->Tables()->Item("bob.customer")->ID, 100);
    EXPECT_EQ(its->Tables()->Item("bob.customer")->CrDate.ToString(), "2004-05-31 00:00:00");
    EXPECT_EQ(its->Tables()->Item("bob.orders")->CrDate.ToString(), "1900-01-01 00:00:00");

    // System tables below 100; views from 100; procedures once per owner
    // and name, with the smallest id.
    Answer("select tabid,owner,tabname,created from informix.systables where tabid < 100 and tabtype = 'T' order by 2,3",
           "it's", {"tabid", "owner", "tabname", "created"}, {{"1", "informix", "systables", "<Null>"}});
    Answer("select tabid,owner,tabname,created from informix.systables where tabid >= 100 and tabtype = 'V' order by 2,3",
           "it's", {"tabid", "owner", "tabname", "created"}, {{"100", "bob", "v1", "<Null>"}});
    Answer("select min(procid) as tabid,owner,procname as tabname from informix.sysprocedures where mode not "
           "in('d','r') and owner not in('informix') group by 2,3 order by 2,3",
           "it's", {"tabid", "owner", "tabname"}, {{"310", "bob", "add_order"}});
    for (auto t : {xpTabType_SysTable, xpTabType_View, xpTabType_SP}) {
        c->GetTables(its, t, true, false);
        ExpectOK(*c);
    }
    EXPECT_EQ(Names(its->SysTables()), (std::vector<std::string>{"informix.systables"}));
    EXPECT_EQ(Names(its->Views()), (std::vector<std::string>{"bob.v1"}));
    EXPECT_EQ(Names(its->SPs()), (std::vector<std::string>{"bob.add_order"}));
    EXPECT_EQ(its->SPs()->Item("bob.add_order")->ID, 310);

    // A server that lists no database gives the default one.
    Answer(dbs, "sysmaster", {"name", "partnum", "owner", "created"}, {});
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"stores*"}));
    EXPECT_EQ(c->KelvoItems()->Item("stores")->CrDate.ToString(), "1900-01-01 00:00:00");
}

TEST_F(Catalogue, Oracle) {
    auto c = Open("[PHP]Oracle", "sid=ORCL;", {{"Uid", "sc'ott"}});
    // One database, named by the connection; nothing is asked.
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    EXPECT_TRUE(gw.Requests().empty());
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"ORCL*"}));
    auto db = c->KelvoItems()->Item("ORCL");

    // The login, in capitals, as an escaped literal. The remarks tables of
    // the remarks owner (the login) are left out, those of others are not.
    const std::string own = "OWNER IN(SELECT USERNAME FROM SYS.ALL_USERS WHERE USER_ID >= 67 OR USERNAME = 'SC''OTT')";
    Answer("SELECT OWNER,TABLE_NAME FROM SYS.ALL_TABLES WHERE " + own + " ORDER BY OWNER,TABLE_NAME", "",
           {"OWNER", "TABLE_NAME"}, {{"HR", "KVDTABINF"}, {"SC'OTT", "EMP"}, {"SC'OTT", "KVDDBINF"}});
    c->GetTables(db, xpTabType_Table, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"HR.KVDTABINF", "SC'OTT.EMP"}));

    // Stand-alone procedures and functions by their object names, package
    // subprograms by theirs.
    Answer("SELECT OWNER,OBJECT_NAME AS PROCEDURE_NAME FROM SYS.ALL_OBJECTS WHERE OBJECT_TYPE IN('PROCEDURE','FUNCTION') "
           "AND " + own + " UNION SELECT OWNER,PROCEDURE_NAME FROM SYS.ALL_PROCEDURES WHERE PROCEDURE_NAME IS NOT NULL "
           "AND " + own + " ORDER BY 1,2",
           "", {"OWNER", "PROCEDURE_NAME"}, {{"SC'OTT", "ADD_ORDER"}, {"SC'OTT", "PKG_RUN"}});
    c->GetTables(db, xpTabType_SP, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->SPs()), (std::vector<std::string>{"SC'OTT.ADD_ORDER", "SC'OTT.PKG_RUN"}));

    // With the system objects, every owner's.
    c->IsIncludeSysObj = true;
    Answer("SELECT OWNER,VIEW_NAME FROM SYS.ALL_VIEWS ORDER BY OWNER,VIEW_NAME", "", {"OWNER", "VIEW_NAME"},
           {{"SYS", "DBA_TABLES"}});
    c->GetTables(db, xpTabType_View, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Views()), (std::vector<std::string>{"SYS.DBA_TABLES"}));

    // A driver the table of drivers does not name: one database without a
    // name.
    auto jsp = Open("[JSP]Oracle", "HOST=h;PORT=1521;SERVICE_NAME=XE;", {{"DBConnName", "jsp"}});
    jsp->GetDatabases(true, false, false);
    ExpectOK(*jsp);
    EXPECT_EQ(Names(*jsp->KelvoItems()), (std::vector<std::string>{"*"}));
}

TEST_F(Catalogue, DB2) {
    auto c = Open("[ASP]IBM DB2 ODBC DRIVER", "dsn=SAMPLE;");
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"SAMPLE(DSN)*"}));
    auto db = c->KelvoItems()->Item("SAMPLE(DSN)");
    // The remarks tables are left out by name.
    Answer("SELECT TABLE_SCHEMA,TABLE_NAME FROM SYSIBM.TABLES WHERE TABLE_SCHEMA NOT IN('SYSCAT','SYSIBM','SYSSTAT') AND "
           "TABLE_TYPE = 'BASE TABLE' ORDER BY 1,2",
           "", {"TABLE_SCHEMA", "TABLE_NAME"}, {{"DB2ADMIN", "KVDDBINF"}, {"DB2ADMIN", "STAFF"}});
    Answer("SELECT DISTINCT ROUTINESCHEMA,ROUTINENAME FROM SYSCAT.ROUTINES WHERE ROUTINETYPE = 'P' AND ROUTINESCHEMA NOT "
           "IN('SYSIBM','SYSFUN','SYSPROC','SYSIBMADM','SQLJ','SYSCAT','SYSSTAT','SYSTOOLS') ORDER BY 1,2",
           "", {"ROUTINESCHEMA", "ROUTINENAME"}, {{"DB2ADMIN", "BONUS"}});
    c->GetTables(db, xpTabType_Table, true, false);
    ExpectOK(*c);
    c->GetTables(db, xpTabType_SP, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"DB2ADMIN.STAFF"}));
    EXPECT_EQ(Names(db->SPs()), (std::vector<std::string>{"DB2ADMIN.BONUS"}));
}

TEST_F(Catalogue, Access) {
    auto c = Open("[ASP]Microsoft Access Driver (*.mdb)", "dbq=C:\\data\\shop.mdb;");
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    ASSERT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"C:\\data\\shop.mdb*"}));
    auto db = c->KelvoItems()->Item(1);
    EXPECT_EQ(db->ShortDBName(), "shop.mdb");
    // Schema rowsets; nothing is left out.
    AnswerSchema(20, {"Empty", "Empty", "Empty", "TABLE"}, "", {"TABLE_NAME"}, {{"kvddbinf"}, {"Orders"}});
    AnswerSchema(20, {"Empty", "Empty", "Empty", "VIEW"}, "", {"TABLE_NAME"}, {{"qOrders"}});
    AnswerSchema(16, {"Empty", "Empty", "Empty", "Empty"}, "", {"PROCEDURE_NAME"}, {{"qAdd"}});
    c->GetTables(db, xpTabType_Table, true, false);
    ExpectOK(*c);
    c->GetTables(db, xpTabType_View, true, false);
    ExpectOK(*c);
    c->GetTables(db, xpTabType_SP, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"dbo.kvddbinf", "dbo.Orders"}));
    EXPECT_EQ(Names(db->Views()), (std::vector<std::string>{"dbo.qOrders"}));
    EXPECT_EQ(Names(db->SPs()), (std::vector<std::string>{"dbo.qAdd"}));
}

TEST_F(Catalogue, MySQLReadsInTheRightDatabase) {
    auto c = Open("[PHP]MySQL", "host=h;database=shop;");
    // The list is asked in the database the client is in (the last one it
    // read), never in "mysql".
    c->KelvoAppForSchema().SetCurrDatabase("q`t'x");
    Answer("show databases", "q`t'x", {"Database"}, {{"information_schema"}, {"mysql"}, {"q`t'x"}, {"Shop"}});
    c->GetDatabases(true, false, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"information_schema", "q`t'x", "Shop*"}));
    // The tables of a database are read in it; the remarks tables are left
    // out although MySQL gives every table the owner "dbo".
    auto db = c->KelvoItems()->Item("Shop");
    Answer("show tables", "Shop", {"Tables_in_Shop"}, {{"kvddbinf"}, {"KVDColInf"}, {"t1"}});
    c->GetTables(db, xpTabType_Table, true, false);
    ExpectOK(*c);
    EXPECT_EQ(Names(db->Tables()), (std::vector<std::string>{"dbo.t1"}));
    // Views and procedures: nothing is asked, stored or shown.
    gw.ClearLog();
    host.Events.clear();
    c->GetTables(db, xpTabType_View, true, true);
    c->GetTables(db, xpTabType_SP, true, true);
    ExpectOK(*c);
    EXPECT_TRUE(gw.Requests().empty());
    EXPECT_FALSE(db->Views()->Expanded());
    EXPECT_TRUE(host.Of("DelTVLeftNodes").empty());
    EXPECT_TRUE(host.Of("TvLeftNodesAdd").empty());
    // With the system objects "mysql" is listed (asked in the database
    // read last).
    c->IsIncludeSysObj = true;
    Answer("show databases", "Shop", {"Database"}, {{"information_schema"}, {"mysql"}, {"q`t'x"}, {"Shop"}});
    c->GetDatabases(true, false, false);
    EXPECT_EQ(Names(*c->KelvoItems()), (std::vector<std::string>{"information_schema", "mysql", "q`t'x", "Shop*"}));
    // ... and when it is the default database, whatever its letter case.
    auto m = Open("[PHP]MySQL", "host=h;database=MySQL;", {{"DBConnName", "m"}});
    Answer("show databases", "MySQL", {"Database"}, {{"mysql"}, {"shop"}});
    m->GetDatabases(true, false, false);
    ExpectOK(*m);
    EXPECT_EQ(Names(*m->KelvoItems()), (std::vector<std::string>{"mysql*", "shop"}));
}

TEST_F(Catalogue, TreeBranchesAreRebuiltThroughTheEvents) {
    auto c = Open("[ASP]SQL Server", "server=srv;database=shop;", {{"IsIncludeSysObj", "True"}});
    Answer("SELECT name,crdate FROM master.dbo.sysdatabases ORDER BY name", "shop", {"name", "crdate"},
           {{"shop", "<Null>"}, {"sales", "<Null>"}});
    c->GetDatabases(true, true, false);
    ExpectOK(*c);
    const std::string dbs = Key({"30", "1", "c"});
    auto folders = [](const std::string& db) {
        std::vector<std::string> v;
        const std::string k = Key({"2", "1", "c", db});
        for (const auto& [type, text] : std::vector<std::pair<std::string, std::string>>{
                 {"3", "系统表"}, {"4", "表"}, {"5", "视图"}, {"6", "存储过程"}, {"29", "用户"}, {"34", "角色"},
                 {"36", "规则"}, {"37", "默认"}})
            v.push_back("TvLeftNodesAdd(" + k + ",4," + Key({type, "1", "c", db}) + "," + text +
                        ",CloseFolder,OpenFolder)");
        return v;
    };
    std::vector<std::string> want = {"SayLetRunStatus(8,读取数据库信息[c],)", "SayMessage(3,读取数据库信息[c])",
                                     "DelTVLeftNodes(" + dbs + ",False)",
                                     "TvLeftNodesAdd(" + dbs + ",4," + Key({"2", "1", "c", "shop"}) + ",shop,DB2,<Null>)"};
    for (const auto& f : folders("shop")) want.push_back(f);
    want.push_back("TvLeftNodesAdd(" + dbs + ",4," + Key({"2", "1", "c", "sales"}) + ",sales,DB1,<Null>)");
    for (const auto& f : folders("sales")) want.push_back(f);
    for (const char* e : {"SayLetRunStatus(0,,)", "SayMessage(1,成功)", "OptMenuForTvLeft(False)"}) want.push_back(e);
    want.insert(want.end() - 3, "ChgChildrenText(" + dbs + ",2)");
    EXPECT_EQ(host.Events, want);

    // The tables: one node per owner (in byte order) with its count, its
    // objects under it in list order, then the folder's count.
    auto db = c->KelvoItems()->Item("sales");
    host.Events.clear();
    Answer("select sysobjects.id,sysusers.name as username,sysobjects.name,crdate,refdate from [sales].dbo.sysobjects as "
           "sysobjects,[sales].dbo.sysusers as sysusers where sysobjects.uid = sysusers.uid and xtype = 'U' order by 2,3",
           "sales", kSqlServerTabFields,
           {{"1", "guest", "b", "<Null>", "<Null>"}, {"2", "dbo", "z", "<Null>", "<Null>"}, {"3", "dbo", "a", "<Null>", "<Null>"}});
    c->GetTables(db, xpTabType_Table, true, true);
    ExpectOK(*c);
    const std::string folder = Key({"4", "1", "c", "sales"});
    auto user = [](const std::string& u) { return Key({"82", "1", "c", "sales", u}); };
    auto table = [](const std::string& u, const std::string& t) { return Key({"8", "1", "c", "sales", u, t}); };
    EXPECT_EQ(host.Events,
              (std::vector<std::string>{
                  "SayLetRunStatus(8,读取用户表[sales],)", "SayMessage(3,读取用户表[sales])",
                  "DelTVLeftNodes(" + folder + ",False)",
                  "TvLeftNodesAdd(" + folder + ",4," + user("dbo") + ",dbo(2),User1,<Null>)",
                  "TvLeftNodesAdd(" + user("dbo") + ",4," + table("dbo", "z") + ",z,Table,<Null>)",
                  "TvLeftNodesAdd(" + user("dbo") + ",4," + table("dbo", "a") + ",a,Table,<Null>)",
                  "TvLeftNodesAdd(" + folder + ",4," + user("guest") + ",guest(1),User1,<Null>)",
                  "TvLeftNodesAdd(" + user("guest") + ",4," + table("guest", "b") + ",b,Table,<Null>)",
                  "ChgChildrenText(" + folder + ",3)"}));

    // A list already read is shown again from what is kept, without asking.
    host.Events.clear();
    gw.ClearLog();
    c->GetTables(db, xpTabType_Table, false, true);
    EXPECT_TRUE(gw.Requests().empty());
    EXPECT_EQ(host.Of("TvLeftNodesAdd").size(), 5u);

    // Procedures: the procedure picture and the name without ";1".
    host.Events.clear();
    Answer("select sysobjects.id,sysusers.name as username,sysobjects.name,crdate,refdate from [sales].dbo.sysobjects as "
           "sysobjects,[sales].dbo.sysusers as sysusers where sysobjects.uid = sysusers.uid and xtype = 'P' order by 2,3",
           "sales", kSqlServerTabFields, {{"4", "dbo", "run;1", "<Null>", "<Null>"}});
    c->GetTables(db, xpTabType_SP, true, true);
    ExpectOK(*c);
    EXPECT_EQ(host.Of("TvLeftNodesAdd").back(),
              "TvLeftNodesAdd(" + Key({"84", "1", "c", "sales", "dbo"}) + ",4," +
                  Key({"10", "1", "c", "sales", "dbo", "run"}) + ",run,SP,<Null>)");

    // MySQL shows the tables and users folders only.
    gw.Replay(GatewayDouble::StatementKey("show databases", "m"), GatewayAnswer({"Database"}, {{"m"}}, 1));
    auto my = Open("[PHP]MySQL", "host=h;database=m;", {{"DBConnName", "my"}});
    my->GetDatabases(true, true, false);
    ExpectOK(*my);
    const std::string mdb = Key({"2", "1", "my", "m"});
    EXPECT_EQ(host.Of("TvLeftNodesAdd(" + mdb),
              (std::vector<std::string>{
                  "TvLeftNodesAdd(" + mdb + ",4," + Key({"4", "1", "my", "m"}) + ",表,CloseFolder,OpenFolder)",
                  "TvLeftNodesAdd(" + mdb + ",4," + Key({"29", "1", "my", "m"}) + ",用户,CloseFolder,OpenFolder)"}));
}

// A database refresh reports a list that could not be read, instead of
// "done".
TEST_F(Catalogue, DatabaseRefreshReportsAFailedList) {
    auto c = Open("[ASP]SQL Server", "server=srv;database=shop;");
    auto db = c->KelvoItems()->Add("shop", 0, true, "", {}, "", c);
    db->Refresh(xpWhatDBRefresh_Views, true, false);
    EXPECT_NE(db->OptStatus(), 0);
    EXPECT_FALSE(host.Of("SayLetRunStatus(7").empty());
    EXPECT_TRUE(host.Of("SayMessage(1,").empty());
}

}  // namespace
