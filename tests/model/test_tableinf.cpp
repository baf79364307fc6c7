// Table details of the database systems that cannot run here, against
// recorded gateway answers keyed by the exact statement and the database
// it runs in: SQL Server foreign keys joined on the referenced column and
// long trigger and check texts joined per object, Oracle keys joined by
// owner and name, Informix date-time qualifiers and key columns in key
// order, Access indexes from schema rowsets; and the Informix qualifier
// decoding as a table of cases.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "DCItem.h"
#include "GatewayDouble.h"
#include "KelvoRecords.h"
#include "KelvoTxTable.h"
#include "SubStr.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Fixture that runs a DBApp against a GatewayDouble instead of a live gateway. Each test records
// the exact answers it expects to be asked for, opens a connection with Open, builds a table with
// Table, then calls GetTableInf and checks the items it filled.
class TableInf : public ::testing::Test {
protected:
    // Unlinks the app from the Kelvo server, sends its events to host and loads the saved
    // connection items before any test opens a connection. The replies under the keys "T" and "C"
    // are recorded here, ahead of every test, so each connection made through Open finds them.
    TableInf() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.LoadConnItems();
        gw.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
        gw.Replay("C", "OK");
    }

    // Builds a connection from the "AddNewWebDCItem" definition, pointed at the double's URL. It
    // connects, reads the database list, then clears the gateway log and host events so a test
    // starts from empty traffic at GetTableInf.
    std::shared_ptr<DCItem> Open(const std::string& driver, const std::string& connStr) {
        std::shared_ptr<SubStr> ss;
        KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
        // Only Driver and ConnStr vary per test. ConnUrl is the double's address, so every request
        // the connection makes is answered from recordings.
        const std::map<std::string, std::string> d = {
            {"DBConnName", "c"},          {"ConnType", "1"},       {"Driver", driver},
            {"ConnUrl", gw.Url()},        {"ConnStr", connStr},    {"Uid", "sa"},
            {"CmdTimeout", "30"},         {"ConnTimeout", "5"},    {"RowsPerComm", "50"},
            {"IsSavePwd", "True"},        {"IsUseRemDB", "False"}, {"IsShowOtherDB", "True"},
            {"IsIncludeSysObj", "False"}, {"GroupName", "My Group"}};
        // Each key is looked up in the definition and set with no null check, so a name the
        // definition lacks would fail here rather than be skipped.
        for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*ss, &app);
        app.WebDCItems()->AddDCItem(c);
        c->ConnKelvo();
        // EXPECT, not ASSERT: a failed connect prints the connection's OptString, but the test
        // goes on and its later checks fail too.
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        c->GetDTItems();
        // Clearing after GetDTItems keeps the connect and database-list traffic out of what a test
        // later inspects.
        gw.ClearLog();
        host.Events.clear();
        return c;
    }
    // A table of the database db, as the catalogue lists it.
    std::shared_ptr<TabItem> Table(const std::shared_ptr<DCItem>& c, const std::string& db, const std::string& owner,
                                   const std::string& name, int32_t id) {
        // The database item becomes the table's parent. The db passed here is the same name the
        // SQL Server and Informix recordings are keyed with ("shop", "stores").
        auto d = c->KelvoItems()->Add(db, 0, false, "", {}, "", c);
        auto t = std::make_shared<TabItem>();
        t->SetParent(d);
        t->Driver = c->Driver;
        t->DBUser = owner;
        t->TabName = name;
        // SQL Server and Informix statements filter by this ID (1234, 120 in their where-clauses).
        // Oracle and Access tests pass 0 because their statements name the owner and table
        // instead.
        t->ID = id;
        t->TabType = xpTabType_Table;
        return t;
    }
    void Answer(const std::string& sql, const std::string& db, const std::vector<std::string>& fields,
                const Rows& rows) {
        // The key pairs the statement with its database, so a recording matches only if the text
        // is identical character for character, down to the two spaces before "from" in the
        // Informix column query.
        gw.Replay(GatewayDouble::StatementKey(sql, db), GatewayAnswer(fields, rows, 1));
    }
    void ExpectOK(const DCItem& c) {
        // On failure it prints the connection's message and the double's Unknown list, which helps
        // find a statement whose recorded text drifted from what the code sends.
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString() << "\nunknown: " << ::testing::PrintToString(gw.Unknown());
    }
    // Column names of a key in its stored order.
    static std::vector<std::string> Cols(const std::shared_ptr<IdxItem>& k) {
        std::vector<std::string> v;
        // A null key yields an empty list, so a missing key fails the comparison instead of
        // dereferencing null.
        if (k)
            for (const auto& c : *k->ColItems) v.push_back(c->ColName());
        return v;
    }

    // Members are built in declaration order and destroyed in reverse: TempHome, gw and host exist
    // before app is built, and app, which holds &host as listener, is destroyed first.
    TempHome home;
    GatewayDouble gw;
    AppHost host;
    DBApp app;
};

using V = std::vector<std::string>;

// ---------------- SQL Server ----------------

TEST_F(TableInf, SqlServerForeignKeysByColumnAndLongTextsJoinedPerObject) {
    // The connection string names the database shop, which matches the db of every recording
    // below.
    auto c = Open("[ASP]SQL Server", "server=srv;database=shop;");
    auto t = Table(c, "shop", "dbo", "orders", 1234);
    // region comes in two rows because its default text is split across two syscomments pieces,
    // "('EU" and "')". They must be joined into one column, not kept as two.
    Answer("select syscolumns.name,syscolumns.xtype,syscolumns.length,syscolumns.prec,syscolumns.scale,syscolumns."
           "isnullable,syscomments.text as defavalue,syscolumns.autoval from [shop].dbo.syscolumns as syscolumns left "
           "outer join [shop].dbo.syscomments as syscomments on syscomments.id = syscolumns.cdefault where "
           "syscolumns.id = 1234 order by syscolumns.colorder,syscomments.colid",
           "shop", {"name", "xtype", "length", "prec", "scale", "isnullable", "defavalue", "autoval"},
           {{"id", "56", "4", "10", "0", "0", "<Null>", "0x0100000001000000010000000000"},
            {"cust", "56", "4", "10", "0", "0", "<Null>", "<Null>"},
            {"region", "167", "20", "20", "0", "1", "('EU", "<Null>"},
            {"region", "167", "20", "20", "0", "1", "')", "<Null>"}});
    // A single index row, so the table gets PK_orders with column id.
    Answer("select sysindexes.name as idxname,syscolumns.name as colname,sysindexkeys.keyno,sysindexes.indid,"
           "sysindexes.status,sysobjects.xtype from [shop].dbo.sysindexes as sysindexes inner join "
           "[shop].dbo.sysindexkeys as sysindexkeys on sysindexkeys.id = sysindexes.id and sysindexkeys.indid = "
           "sysindexes.indid inner join [shop].dbo.syscolumns as syscolumns on syscolumns.id = sysindexkeys.id and "
           "syscolumns.colid = sysindexkeys.colid left outer join [shop].dbo.sysobjects as sysobjects on "
           "sysobjects.name = sysindexes.name and sysobjects.parent_obj = sysindexes.id and sysobjects.xtype "
           "in('PK','UQ') where sysindexes.id = 1234 and sysindexes.name not in(select name from "
           "[shop].dbo.sysobjects where xtype in('D') and parent_obj = 1234) and sysindexes.name not like '%_4D2' "
           "order by 4,1,3",
           "shop", {"idxname", "colname", "keyno", "indid", "status", "xtype"},
           {{"PK_orders", "id", "1", "1", "2066", "PK"}});
    // The referenced column is the rkey-th column of the referenced table,
    // not the column numbered like the referenced index: a key (cust,
    // region) -> customers(no, area) names no and area.
    Answer("select fk.name as fkname,pu.name as ptuid,pt.name as ptname,fu.name as ftuid,ft.name as ftname,pk.name "
           "as pkname,fc.name as fcname,pc.name as pcname,pc.xtype as pcxtype,fc.xtype as fcxtype from "
           "[shop].dbo.sysreferences as m,[shop].dbo.sysindexes as pk,[shop].dbo.sysobjects as ft,"
           "[shop].dbo.sysobjects as fk,[shop].dbo.sysobjects as pt,[shop].dbo.sysforeignkeys as n,"
           "[shop].dbo.syscolumns as fc,[shop].dbo.sysusers as pu,[shop].dbo.sysusers as fu,[shop].dbo.syscolumns "
           "as pc where m.rkeyid = pk.id and m.rkeyindid = pk.indid and ft.id = m.fkeyid and ft.xtype = 'U' and "
           "fk.id = m.constid and fk.xtype = 'F' and pt.id = m.rkeyid and pt.xtype = 'U' and m.fkeyid = n.fkeyid "
           "and m.constid = n.constid and fc.id = n.fkeyid and fc.colid = n.fkey and pt.uid = pu.uid and ft.uid = "
           "fu.uid and pc.id = n.rkeyid and pc.colid = n.rkey and (pt.id = 1234 or ft.id = 1234) order by "
           "fu.name,ft.name,fk.name,n.keyno",
           "shop", {"fkname", "ptuid", "ptname", "ftuid", "ftname", "pkname", "fcname", "pcname", "pcxtype", "fcxtype"},
           {{"FK_orders_cust", "dbo", "customers", "dbo", "orders", "PK_customers", "cust", "no", "56", "56"},
            {"FK_orders_cust", "dbo", "customers", "dbo", "orders", "PK_customers", "region", "area", "167", "167"},
            {"FK_lines_order", "dbo", "orders", "dbo", "lines", "PK_orders", "order_id", "id", "56", "56"},
            {"FK_notes_order", "dbo", "orders", "sales", "notes", "PK_orders", "ord", "id", "56", "56"}});
    // A text over 4,000 characters comes in several rows of one object.
    const std::string long1(4000, 'a'), long2 = "bbb";
    // Rows are ordered by name, id and colid, so the pieces of one trigger arrive together.
    // trg_audit's 4,000 a's and "bbb" must join into one 4,003-character text.
    Answer("select sysobjects.name,sysobjects.id,sysobjects.uid,sysobjects.status,sysobjects.crdate,sysobjects."
           "refdate,syscomments.text from [shop].dbo.sysobjects as sysobjects,[shop].dbo.syscomments as syscomments "
           "where sysobjects.id = syscomments.id and sysobjects.xtype = 'TR' and sysobjects.parent_obj = 1234 order "
           "by sysobjects.name,sysobjects.id,syscomments.colid",
           "shop", {"name", "id", "uid", "status", "crdate", "refdate", "text"},
           {{"trg_audit", "501", "1", "536872448", "2004-01-15 09:30:00.123", "2004-01-16 10:00:00", long1},
            {"trg_audit", "501", "1", "536872448", "2004-01-15 09:30:00.123", "2004-01-16 10:00:00", long2},
            {"trg_del", "502", "1", "536871168", "2004-01-15 09:30:00", "2004-01-15 09:30:00", "create trigger d"}});
    // The check constraint is split the same way, with two rows of one object id (601).
    Answer("select sysobjects.name,sysobjects.id,sysobjects.uid,sysobjects.status,sysobjects.crdate,sysobjects."
           "refdate,syscomments.text from [shop].dbo.sysobjects as sysobjects,[shop].dbo.syscomments as syscomments "
           "where sysobjects.id = syscomments.id and sysobjects.xtype = 'C' and sysobjects.parent_obj = 1234 order "
           "by sysobjects.name,sysobjects.id,syscomments.colid",
           "shop", {"name", "id", "uid", "status", "crdate", "refdate", "text"},
           {{"CK_region", "601", "1", "0", "2004-01-15", "2004-01-15", long1},
            {"CK_region", "601", "1", "0", "2004-01-15", "2004-01-15", long2}});

    // All five recordings above (columns, indexes, foreign keys, triggers, checks) are needed
    // here. Any statement text that differs from a recording goes unanswered.
    c->GetTableInf(t, true, false, xpTreeViewKeyType_Unknow);
    ExpectOK(*c);

    // Four column rows give three columns, because both region rows are one column.
    ASSERT_EQ(t->ColItems()->Count(), 3);
    auto id = t->ColItems()->Item("id");
    // id is an identity because its autoval is not null. cust and region, whose autoval is <Null>,
    // are checked only for other properties.
    EXPECT_TRUE(id->IsIdentity());
    EXPECT_EQ(SubStrField(id->ssMSSQL, "IdentitySeed"), "1");
    EXPECT_EQ(SubStrField(id->ssMSSQL, "IdentityIncrement"), "1");
    // The two default pieces concatenated in colorder, then colid order: "('EU" + "')" gives
    // "('EU')".
    EXPECT_EQ(t->ColItems()->Item("region")->DefaValue(), "('EU')");
    // Row xtype 167 with length 20 is shown as varchar(20).
    EXPECT_EQ(t->ColItems()->Item("region")->DataTypeName(), "varchar(20)");
    // isnullable 0 reads as not null.
    EXPECT_FALSE(t->ColItems()->Item("cust")->IsNull());

    // Only FK_orders_cust has ftname orders, so it alone is an own key. Its two rows, ordered by
    // keyno, become one two-column key.
    ASSERT_EQ(t->FKItems()->Count(), 1);
    auto own = t->FKItems()->Item("FK_orders_cust");
    EXPECT_EQ(Cols(own->FKeyItem), (V{"cust", "region"}));
    EXPECT_EQ(Cols(own->PUKeyItem), (V{"no", "area"}));
    // The referenced key keeps the index name from pkname, and the table from ptname.
    EXPECT_EQ(own->PUKeyItem->IndexName, "PK_customers");
    EXPECT_EQ(own->PKTabName, "customers");
    // Referencing keys of two tables, one of another owner.
    ASSERT_EQ(t->RefFKItems()->Count(), 2);
    // FK_lines_order and FK_notes_order are listed because their ptname is orders. Each keeps the
    // referencing owner from ftuid, which is sales for notes.
    EXPECT_EQ(Cols(t->RefFKItems()->Item("FK_lines_order")->FKeyItem), (V{"order_id"}));
    EXPECT_EQ(t->RefFKItems()->Item("FK_notes_order")->FKDBUser, "sales");
    EXPECT_EQ(Cols(t->RefFKItems()->Item("FK_notes_order")->PUKeyItem), (V{"id"}));

    // Two trigger objects from three rows: trg_audit's pieces merge.
    ASSERT_EQ(t->TriItems()->Count(), 2);
    auto audit = t->TriItems()->Item("trg_audit");
    EXPECT_EQ(audit->TriggerText, long1 + long2);
    // The insert, update and delete flags come from the status column. trg_audit and trg_del
    // differ only there, and only trg_del is asserted as a delete trigger.
    EXPECT_TRUE(audit->ForInsert);
    EXPECT_TRUE(audit->ForUpdate);
    EXPECT_FALSE(audit->ForDelete);
    // ToString drops the milliseconds of the recorded creation time.
    EXPECT_EQ(audit->CrDate.ToString(), "2004-01-15 09:30:00");
    EXPECT_TRUE(t->TriItems()->Item("trg_del")->ForDelete);
    ASSERT_EQ(t->CheckItems()->Count(), 1);
    // Item(1) is the only check, and its text is the two pieces joined in colid order.
    EXPECT_EQ(t->CheckItems()->Item(1)->RuleText, long1 + long2);
    EXPECT_TRUE(t->CheckItems()->Item(1)->IsCheck);
}

// ---------------- Oracle ----------------

TEST_F(TableInf, OracleKeysAreJoinedByOwnerAndName) {
    // Oracle statements below name owner SCOTT and table EMP in their text and are recorded
    // without a database name.
    auto c = Open("[PHP]Oracle", "sid=ORCL;");
    auto t = Table(c, "ORCL", "SCOTT", "EMP", 0);
    // NULLABLE holds N or Y. EMPNO's N makes it not null, and DEPTNO's Y makes it nullable.
    Answer("SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH,DATA_PRECISION,DATA_SCALE,NULLABLE,DATA_DEFAULT,COLUMN_ID FROM "
           "SYS.ALL_TAB_COLUMNS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'EMP' ORDER BY COLUMN_ID",
           "", {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE",
                    "DATA_DEFAULT", "COLUMN_ID"},
           {{"EMPNO", "NUMBER", "22", "4", "0", "N", "<Null>", "1"},
            {"DEPTNO", "NUMBER", "22", "2", "0", "Y", "<Null>", "2"},
            {"ENAME", "VARCHAR2", "10", "<Null>", "<Null>", "Y", "<Null>", "3"}});
    // The index of a key is hidden only by a constraint of this table; an
    // index joins its columns by owner and name.
    Answer("SELECT CON.CONSTRAINT_NAME AS INDEX_NAME,CON.CONSTRAINT_TYPE,CON.OWNER,CON.TABLE_NAME,'UNIQUE' AS "
           "UNIQUENESS,COL.COLUMN_NAME,COL.POSITION FROM SYS.ALL_CONS_COLUMNS COL,SYS.ALL_CONSTRAINTS CON WHERE "
           "COL.OWNER = CON.OWNER AND COL.TABLE_NAME = CON.TABLE_NAME AND COL.CONSTRAINT_NAME = CON.CONSTRAINT_NAME "
           "AND CON.CONSTRAINT_TYPE IN('P','U') AND CON.OWNER = 'SCOTT' AND CON.TABLE_NAME = 'EMP' UNION SELECT "
           "IDX.INDEX_NAME,'I' AS CONSTRAINT_TYPE,IDX.TABLE_OWNER,IDX.TABLE_NAME,IDX.UNIQUENESS,COL.COLUMN_NAME,"
           "COL.COLUMN_POSITION FROM SYS.ALL_INDEXES IDX,SYS.ALL_IND_COLUMNS COL WHERE IDX.OWNER = COL.INDEX_OWNER "
           "AND IDX.INDEX_NAME = COL.INDEX_NAME AND NOT EXISTS(SELECT 1 FROM SYS.ALL_CONSTRAINTS KC WHERE KC.OWNER "
           "= IDX.TABLE_OWNER AND KC.TABLE_NAME = IDX.TABLE_NAME AND KC.CONSTRAINT_NAME = IDX.INDEX_NAME AND "
           "KC.CONSTRAINT_TYPE IN('P','U')) AND IDX.TABLE_OWNER = 'SCOTT' AND IDX.TABLE_NAME = 'EMP' ORDER BY 1,7",
           "", {"INDEX_NAME", "CONSTRAINT_TYPE", "OWNER", "TABLE_NAME", "UNIQUENESS", "COLUMN_NAME", "POSITION"},
           {{"EMP_NAME_IX", "I", "SCOTT", "EMP", "NONUNIQUE", "ENAME", "1"},
            {"EMP_NAME_IX", "I", "SCOTT", "EMP", "NONUNIQUE", "DEPTNO", "2"},
            {"PK_EMP", "P", "SCOTT", "EMP", "UNIQUE", "EMPNO", "1"}});
    // Both directions come back in one answer. EMP_DEPT_FK has FTNAME EMP, so it is an own key.
    // EMP_MGR_FK has PTNAME EMP and owner HR, so it is a referencing key.
    Answer("SELECT DISTINCT CON.CONSTRAINT_NAME AS FKNAME,CON.R_OWNER AS PTUID,PT.TABLE_NAME AS PTNAME,CON.OWNER AS "
           "FTUID,CON.TABLE_NAME AS FTNAME,CON.R_CONSTRAINT_NAME AS PKNAME FROM SYS.ALL_CONSTRAINTS CON,"
           "SYS.ALL_CONSTRAINTS PT,SYS.ALL_CONS_COLUMNS COL WHERE CON.OWNER = COL.OWNER AND CON.CONSTRAINT_NAME = "
           "COL.CONSTRAINT_NAME AND CON.R_OWNER = PT.OWNER AND CON.R_CONSTRAINT_NAME = PT.CONSTRAINT_NAME AND "
           "CON.CONSTRAINT_TYPE = 'R' AND (CON.R_OWNER = 'SCOTT' AND PT.TABLE_NAME = 'EMP' OR CON.OWNER = 'SCOTT' "
           "AND CON.TABLE_NAME = 'EMP') ORDER BY 1,2,3,4,5",
           "", {"FKNAME", "PTUID", "PTNAME", "FTUID", "FTNAME", "PKNAME"},
           {{"EMP_DEPT_FK", "SCOTT", "DEPT", "SCOTT", "EMP", "PK_DEPT"},
            {"EMP_MGR_FK", "SCOTT", "EMP", "HR", "BONUS", "PK_EMP"}});
    // Key columns are asked one constraint at a time by name. This one gives the own key
    // EMP_DEPT_FK its column DEPTNO.
    Answer("SELECT DISTINCT CC.CONSTRAINT_NAME,CC.COLUMN_NAME,TC.DATA_TYPE,CC.POSITION FROM SYS.ALL_TAB_COLUMNS TC,"
           "SYS.ALL_CONS_COLUMNS CC WHERE CC.OWNER = 'SCOTT' AND CC.TABLE_NAME = 'EMP' AND CC.CONSTRAINT_NAME "
           "IN('EMP_DEPT_FK') AND TC.OWNER = CC.OWNER AND TC.TABLE_NAME = CC.TABLE_NAME AND TC.COLUMN_NAME = "
           "CC.COLUMN_NAME ORDER BY 1,4",
           "", {"CONSTRAINT_NAME", "COLUMN_NAME", "DATA_TYPE", "POSITION"},
           {{"EMP_DEPT_FK", "DEPTNO", "NUMBER", "1"}});
    // PK_EMP's columns are fetched for the referenced side of EMP_MGR_FK, which points at EMP's
    // primary key.
    Answer("SELECT DISTINCT CC.CONSTRAINT_NAME,CC.COLUMN_NAME,TC.DATA_TYPE,CC.POSITION FROM SYS.ALL_TAB_COLUMNS TC,"
           "SYS.ALL_CONS_COLUMNS CC WHERE CC.OWNER = 'SCOTT' AND CC.TABLE_NAME = 'EMP' AND CC.CONSTRAINT_NAME "
           "IN('PK_EMP') AND TC.OWNER = CC.OWNER AND TC.TABLE_NAME = CC.TABLE_NAME AND TC.COLUMN_NAME = "
           "CC.COLUMN_NAME ORDER BY 1,4",
           "", {"CONSTRAINT_NAME", "COLUMN_NAME", "DATA_TYPE", "POSITION"}, {{"PK_EMP", "EMPNO", "NUMBER", "1"}});

    c->GetTableInf(t, true, false, xpTreeViewKeyType_Unknow);
    ExpectOK(*c);
    EXPECT_FALSE(t->ColItems()->Item("EMPNO")->IsNull());
    EXPECT_TRUE(t->ColItems()->Item("DEPTNO")->IsNull());
    ASSERT_EQ(t->IdxItems()->Count(), 2);
    EXPECT_EQ(t->IdxItems()->Item("PK_EMP")->IdxType, xpIdxType_PrimaryKey);
    auto ix = t->IdxItems()->Item("EMP_NAME_IX");
    EXPECT_EQ(ix->IdxType, xpIdxType_Index);
    // Columns follow POSITION 1, 2, so ENAME comes before DEPTNO.
    EXPECT_EQ(Cols(ix), (V{"ENAME", "DEPTNO"}));
    ASSERT_EQ(t->FKItems()->Count(), 1);
    EXPECT_EQ(Cols(t->FKItems()->Item("EMP_DEPT_FK")->FKeyItem), (V{"DEPTNO"}));
    ASSERT_EQ(t->RefFKItems()->Count(), 1);
    auto ref = t->RefFKItems()->Item("EMP_MGR_FK");
    EXPECT_EQ(ref->FKDBUser, "HR");
    EXPECT_EQ(Cols(ref->PUKeyItem), (V{"EMPNO"}));
    // Nothing outside these recordings may have been requested, so no column lookup of BONUS or
    // DEPT is made.
    EXPECT_TRUE(gw.Unknown().empty());
}

// ---------------- Informix ----------------

struct QualifierCase {
    // Packed length of a datetime or interval column, decoded with the formula in the test below.
    int32_t collength;
    // Interval qualifiers show a field's digit count when it differs from the usual width: day(4),
    // year(6). Datetimes with the same length decode without it.
    bool interval;
    // The expected qualifier, or empty when the code cannot be decoded.
    const char* text;
};

// Worked cases: 1060 = 4*256 + 2*16 + 4, month to day. 1933 = 7*256 + 8*16 + 13, minute to
// fraction(3). 2634 = 10*256 + 4*16 + 10, day to second with 10 digits, of which hour, minute and
// second take 6, leaving 4 for day. 0x30a1 starts at 10 and ends at 1, so it is empty, and so is
// -1.
TEST(InformixQualifier, DecodesLengthStartAndEnd) {
    // collength = digits * 256 + first field * 16 + last field (year 0,
    // month 2, day 4, hour 6, minute 8, second 10, fraction(n) 10 + n).
    const QualifierCase cases[] = {
        {3594, false, "year to second"},         // 14 digits
        {1060, false, "month to day"},           // 4 digits
        {2122, false, "day to second"},          // 8 digits
        {1162, false, "minute to second"},       // 4 digits
        {4365, false, "year to fraction(3)"},    // 17 digits
        {1642, false, "hour to second"},         // 6 digits
        {1024, false, "year to year"},
        {1933, false, "minute to fraction(3)"},  // 7 digits, 8 * 16 + 13
        {2122, true, "day to second"},
        {2634, true, "day(4) to second"},        // 10 digits: the day has 4
        {1536, true, "year(6) to year"},
        {0x30a1, false, ""},                     // first field 10, last 1: no qualifier
        {-1, false, ""},
    };
    for (const QualifierCase& q : cases) {
        // SCOPED_TRACE tags any failure with the case's collength, since the loop otherwise
        // reports no case.
        SCOPED_TRACE(q.collength);
        EXPECT_EQ(GetDateTimeQualifier(q.collength, q.interval), q.text);
    }
}

TEST_F(TableInf, InformixQualifiersAndKeyColumnsInKeyOrder) {
    // Recorded before Open because it must be answerable while the connection is being set up.
    // Recordings added after Open would come too late for those steps.
    gw.Replay(GatewayDouble::StatementKey("select ''||created||'' as date,year(created) as year,month(created) as "
                                          "month,day(created) as day from systables where tabname = 'systables'",
                                          "stores"),
              GatewayAnswer({"date", "year", "month", "day"}, {{"05/31/2004", "2004", "5", "31"}}, 1));
    auto c = Open("[PHP]Informix", "db=stores;INFORMIXSERVER=ol;");
    auto t = Table(c, "stores", "bob", "orders", 120);
    // placed (3594) and wait (2122) reuse qualifier cases from the test above. Default type C on
    // placed must turn into "current year to second". price's default "4098 0.00" must lose its
    // leading length and keep "0.00".
    Answer("select colname,coltype,collength,syscolumns.colno,sysdefaults.type,sysdefaults.default  from "
           "informix.syscolumns,outer informix.sysdefaults where syscolumns.tabid = 120 and syscolumns.tabid = "
           "sysdefaults.tabid and syscolumns.colno = sysdefaults.colno order by syscolumns.colno",
           "stores", {"colname", "coltype", "collength", "colno", "type", "default"},
           {{"id", "262", "4", "1", "<Null>", "<Null>"},
            {"placed", "10", "3594", "2", "C", "<Null>"},
            {"wait", "14", "2122", "3", "<Null>", "<Null>"},
            {"lap", "266", "1162", "4", "<Null>", "<Null>"},
            {"price", "8", "4098", "5", "L", "4098 0.00"},
            {"cust", "258", "4", "6", "<Null>", "<Null>"}});
    // Parts are column numbers in key order. ix_cust's 6, -2 means cust, then placed descending.
    // Zeros end the key. The second half of the union returns constraint names with type letter
    // plus K, so "PK" marks pk_orders.
    Answer("select idxname,idxtype,clustered,part1,part2,part3,part4,part5,part6,part7,part8,part9,part10,part11,"
           "part12,part13,part14,part15,part16 from informix.sysindexes where tabid = 120 and idxname[1,5]!=' 120_' "
           "union select constrname,constrtype||'K',idx.clustered,part1,part2,part3,part4,part5,part6,part7,part8,"
           "part9,part10,part11,part12,part13,part14,part15,part16 from informix.sysindexes as idx,"
           "informix.sysconstraints con where idx.tabid = 120 and con.tabid = idx.tabid and idx.idxname = "
           "con.idxname order by 1",
           "stores",
           {"idxname", "idxtype", "clustered", "part1", "part2", "part3", "part4", "part5", "part6", "part7", "part8",
            "part9", "part10", "part11", "part12", "part13", "part14", "part15", "part16"},
           {{"ix_cust", "D", "C", "6", "-2", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
            {"pk_orders", "PK", "", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}});
    // Field names in the statement's column order: 6 names, 16 parts, ftabid, ptabid, 16 p_parts,
    // 40 in all.
    std::vector<std::string> fkFields = {"fkname", "ptuid", "ptname", "ftuid", "ftname", "pkname"};
    for (int i = 1; i <= 16; ++i) fkFields.push_back("part" + std::to_string(i));
    fkFields.push_back("ftabid");
    fkFields.push_back("ptabid");
    for (int i = 1; i <= 16; ++i) fkFields.push_back("p_part" + std::to_string(i));
    // Builds a row in that same order. Short part lists are padded with "0" to 16, the same as an
    // unused part in the index answer.
    auto fkRow = [](std::vector<std::string> head, std::vector<std::string> parts, std::string ftabid,
                    std::string ptabid, std::vector<std::string> pparts) {
        parts.resize(16, "0");
        pparts.resize(16, "0");
        head.insert(head.end(), parts.begin(), parts.end());
        head.push_back(ftabid);
        head.push_back(ptabid);
        head.insert(head.end(), pparts.begin(), pparts.end());
        return head;
    };
    // fk_cust is on table 120 and points at 130. fk_line is on table 140 and points at 120, so it
    // is a referencing key.
    Answer("select f.constrname as fkname,pt.owner as ptuid,pt.tabname as ptname,ft.owner as ftuid,ft.tabname as "
           "ftname,p.constrname as pkname,fi.part1,fi.part2,fi.part3,fi.part4,fi.part5,fi.part6,fi.part7,fi.part8,"
           "fi.part9,fi.part10,fi.part11,fi.part12,fi.part13,fi.part14,fi.part15,fi.part16,f.tabid as ftabid,"
           "p.tabid as ptabid,pi.part1 as p_part1,pi.part2 as p_part2,pi.part3 as p_part3,pi.part4 as p_part4,"
           "pi.part5 as p_part5,pi.part6 as p_part6,pi.part7 as p_part7,pi.part8 as p_part8,pi.part9 as p_part9,"
           "pi.part10 as p_part10,pi.part11 as p_part11,pi.part12 as p_part12,pi.part13 as p_part13,pi.part14 as "
           "p_part14,pi.part15 as p_part15,pi.part16 as p_part16 from informix.sysconstraints as f,"
           "informix.sysconstraints as p,informix.sysreferences as r,informix.sysindexes as fi,informix.sysindexes "
           "as pi,informix.systables as pt,informix.systables as ft where r.constrid = f.constrid and r.primary = "
           "p.constrid and f.idxname = fi.idxname and fi.tabid = f.tabid and p.idxname = pi.idxname and pi.tabid = "
           "p.tabid and pt.tabid = r.ptabid and ft.tabid = f.tabid and (r.ptabid = 120 or f.tabid = 120) order by "
           "ft.owner,ft.tabname,f.constrname",
           "stores", fkFields,
           {fkRow({"fk_cust", "bob", "customers", "bob", "orders", "pk_cust"}, {"6", "1"}, "120", "130", {"2", "1"}),
            fkRow({"fk_line", "bob", "orders", "bob", "lines", "pk_orders"}, {"3"}, "140", "120", {"1"})});
    // The referenced columns come in column order; the key's is 2, 1.
    Answer("select colname,colno,coltype from informix.syscolumns where tabid = 130 and colno in (2,1)", "stores",
           {"colname", "colno", "coltype"}, {{"region", "1", "256"}, {"custno", "2", "258"}});
    // fk_line's part 3 on table 140 is order_id. No statement for table 120's columns is recorded;
    // its key columns are checked against the columns read above.
    Answer("select colname,colno,coltype from informix.syscolumns where tabid = 140 and colno in (3)", "stores",
           {"colname", "colno", "coltype"}, {{"order_id", "3", "2"}});
    // Event U is the only trigger event recorded.
    Answer("select trigname,trigid,owner,event,tabid from informix.systriggers where tabid = 120 order by "
           "tabid,trigname,event",
           "stores", {"trigname", "trigid", "owner", "event", "tabid"}, {{"tu_orders", "7", "bob", "U", "120"}});

    c->GetTableInf(t, true, false, xpTreeViewKeyType_Unknow);
    ExpectOK(*c);
    // Six columns in colno order.
    const auto& cols = *t->ColItems();
    ASSERT_EQ(cols.Count(), 6);
    // id's coltype 262 keeps DataTypeID "262" and counts as identity. lap's 266 reports type "10"
    // and not null, and cust's 258 reports "2". These are the values the code must produce for
    // these rows.
    EXPECT_TRUE(cols.Item("id")->IsIdentity());
    EXPECT_EQ(cols.Item("id")->DataTypeID(), "262");
    // AppValue holds the decoded qualifier, which DataTypeName prefixes with datetime or interval
    // by coltype.
    EXPECT_EQ(cols.Item("placed")->AppValue(), "year to second");
    EXPECT_EQ(cols.Item("placed")->DefaValue(), "current year to second");
    EXPECT_EQ(cols.Item("placed")->DataTypeName(), "datetime year to second");
    EXPECT_EQ(cols.Item("wait")->AppValue(), "day to second");
    EXPECT_EQ(cols.Item("wait")->DataTypeName(), "interval day to second");
    EXPECT_EQ(cols.Item("lap")->AppValue(), "minute to second");
    EXPECT_EQ(cols.Item("lap")->DataTypeID(), "10");
    EXPECT_FALSE(cols.Item("lap")->IsNull());
    // price's collength 4098 = 16*256 + 2 gives precision 16 and scale 2.
    EXPECT_EQ(cols.Item("price")->Precision(), 16);
    EXPECT_EQ(cols.Item("price")->NumericScale(), 2);
    EXPECT_EQ(cols.Item("price")->DefaValue(), "0.00");
    EXPECT_EQ(cols.Item("cust")->DataTypeID(), "2");

    // Index and key columns in the order of the key (a descending column is
    // stored negative).
    EXPECT_EQ(Cols(t->IdxItems()->Item("ix_cust")), (V{"cust", "placed"}));
    // Clustered "C" on ix_cust sets IsClustered. pk_orders, with an empty clustered value, is only
    // checked for its type.
    EXPECT_TRUE(t->IdxItems()->Item("ix_cust")->IsClustered);
    EXPECT_EQ(t->IdxItems()->Item("pk_orders")->IdxType, xpIdxType_PrimaryKey);
    auto own = t->FKItems()->Item("fk_cust");
    // Own parts 6, 1 on table 120 name cust then id, in key order, not column order.
    EXPECT_EQ(Cols(own->FKeyItem), (V{"cust", "id"}));
    EXPECT_EQ(Cols(own->PUKeyItem), (V{"custno", "region"}));
    auto ref = t->RefFKItems()->Item("fk_line");
    EXPECT_EQ(Cols(ref->FKeyItem), (V{"order_id"}));
    // Referenced part 1 on table 120 is id.
    EXPECT_EQ(Cols(ref->PUKeyItem), (V{"id"}));
    ASSERT_EQ(t->TriItems()->Count(), 1);
    EXPECT_TRUE(t->TriItems()->Item(1)->ForUpdate);
}

// ---------------- Access ----------------

TEST_F(TableInf, AccessColumnsAndIndexesFromSchemaRowsets) {
    // The provider types (Access has no fixed list), read when connected.
    gw.Replay(GatewayDouble::SchemaKey(xpSchemaProviderTypes, {"Empty", "Empty"}, ""),
              GatewayAnswer({"TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE", "CREATE_PARAMS", "IS_NULLABLE", "IS_LONG"},
                            {{"INTEGER", "3", "10", "<Null>", "True", "False"},
                             {"COUNTER", "3", "10", "<Null>", "False", "False"},
                             {"VARCHAR", "202", "255", "max length", "True", "False"}},
                            1));
    // The provider types recorded above are asked while connecting, which is why they are recorded
    // before Open.
    auto c = Open("[ASP]Microsoft Access Driver (*.mdb)", "dbq=C:\\data\\shop.mdb;");
    // The database is the file path from the connection string, and the schema rowsets below are
    // restricted by table name only.
    auto t = Table(c, "C:\\data\\shop.mdb", "dbo", "Orders", 0);
    // The rowset comes in name order; the table's order is the ordinal.
    gw.Replay(GatewayDouble::SchemaKey(xpSchemaColumns, {"Empty", "Empty", "Orders", "Empty"}, ""),
              GatewayAnswer({"COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH",
                             "NUMERIC_PRECISION", "NUMERIC_SCALE", "IS_NULLABLE", "COLUMN_DEFAULT"},
                            {{"Customer", "2", "202", "50", "<Null>", "<Null>", "True", "<Null>"},
                             {"ID", "1", "3", "<Null>", "10", "0", "False", "<Null>"}},
                            1));
    // Three indexes, each one row. PrimaryKey and 主键 are unique on ID and Customer is not unique;
    // the checks below expect the first two as primary keys.
    gw.Replay(GatewayDouble::SchemaKey(xpSchemaIndexes, {"Empty", "Empty", "Empty", "Empty", "Orders"}, ""),
              GatewayAnswer({"INDEX_NAME", "UNIQUE", "CLUSTERED", "COLUMN_NAME", "ORDINAL_POSITION"},
                            {{"Customer", "False", "False", "Customer", "1"},
                             {"PrimaryKey", "True", "False", "ID", "1"},
                             {"主键", "True", "False", "ID", "1"}},
                            1));
    // Only the column and index rowsets are recorded for this call.
    c->GetTableInf(t, true, false, xpTreeViewKeyType_Unknow);
    ExpectOK(*c);
    ASSERT_EQ(t->ColItems()->Count(), 2);
    // Customer arrives first in the rowset but has ordinal 2, so Item(1) is ID: columns are
    // ordered by ORDINAL_POSITION, not by arrival.
    EXPECT_EQ(t->ColItems()->Item(1)->ColName(), "ID");
    EXPECT_FALSE(t->ColItems()->Item("ID")->IsNull());
    EXPECT_EQ(t->IdxItems()->Item("PrimaryKey")->IdxType, xpIdxType_PrimaryKey);
    EXPECT_EQ(t->IdxItems()->Item("主键")->IdxType, xpIdxType_PrimaryKey);
    EXPECT_EQ(t->IdxItems()->Item("Customer")->IdxType, xpIdxType_Index);
    EXPECT_EQ(Cols(t->IdxItems()->Item("Customer")), (V{"Customer"}));
    // No foreign keys, triggers or checks are asked of Access.
    EXPECT_EQ(t->FKItems()->Count(), 0);
    // No request outside the three recorded rowsets may have been made.
    EXPECT_TRUE(gw.Unknown().empty());
}

}  // namespace
