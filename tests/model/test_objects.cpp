// Creating and removing objects and saving their texts on the systems that
// cannot run here, against a loopback gateway double that records every
// request: the statements sent, the database each runs in (the object's
// own, never the one read last), the list statements in front of them, the
// transaction flag, and what is sent again when a save fails.
#include <gtest/gtest.h>

#include <functional>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "GatewayDouble.h"
#include "KelvoTxTable.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;
using kelvotest::HttpReply;

namespace {

// One request as the gateway saw it.
struct Sent {
    // Drives DCItem's create, drop and save operations for SQL Server, Oracle and Informix through
    // a GatewayDouble reached at gw.Url(), then compares every request it recorded with the
    // expected list. Sent is one request reduced to its SQL, database, numbered list statements
    // and IsTrans flag, and Log builds these from the gateway's record. For each case, RunCases
    // opens a new connection through Open, adds the databases "Sa]les" and "Other" through Db, and
    // answers the case's first expected request. It then runs the case and checks the status, the
    // log and that nothing is left pending. A last test checks how typed names gain and lose
    // delimiters.
    std::string sql, db;
    std::vector<std::string> list;
    std::string trans;  // "-1" in one transaction, "0" not
    // The defaulted equality compares all four fields, list order included, so a log matches only
    // if its statements arrive in the expected order.
    bool operator==(const Sent&) const = default;
};

// Printed by gtest when a log comparison fails: the SQL, the database, the flag, then each list
// statement after a bar.
std::ostream& operator<<(std::ostream& o, const Sent& s) {
    o << "{" << s.sql << " @" << s.db << " trans=" << s.trans;
    for (const auto& l : s.list) o << " | " << l;
    return o << "}";
}

// One operation, what it sends, and what the gateway answers to it (the
// first request of a case; a case whose answer is empty gets a failure).
struct Case {
    const char* what;
    // Receives the connection and the "Sa]les" database the case works on.
    std::function<void(DCItem&, const std::shared_ptr<DBItem>&)> run;
    std::vector<Sent> expected;
    std::string answer;
    // The expected outcome, compared with OptStatus() == 0 after run.
    bool ok;
};

class Objects : public ::testing::Test {
protected:
    // Set up once for each test, before any connection is opened. The connection runs without the
    // Kelvo server link and reports to host. The gateway gets two fixed answers that stay in place
    // for every Open.
    Objects() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        gw.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
        gw.Replay("C", "OK");
    }

    // Builds a web connection from the definition named "AddNewWebDCItem", setting each field from
    // the map. The counter gives each connection of a test its own name: c1, c2, and so on. After
    // connecting, the log is cleared so that a case sees only its own requests.
    std::shared_ptr<DCItem> Open(const std::string& driver, const std::string& connStr) {
        std::shared_ptr<SubStr> ss;
        KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
        const std::map<std::string, std::string> d = {
            {"DBConnName", "c" + std::to_string(++opened)}, {"ConnType", "1"},       {"Driver", driver},
            {"ConnUrl", gw.Url()},        {"ConnStr", connStr},    {"Uid", "scott"},
            {"CmdTimeout", "30"},         {"ConnTimeout", "5"},    {"RowsPerComm", "50"},
            {"IsSavePwd", "True"},        {"IsUseRemDB", "False"}, {"IsShowOtherDB", "True"},
            {"IsIncludeSysObj", "False"}, {"GroupName", "My Group"}};
        for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*ss, &app);
        app.WebDCItems()->AddDCItem(c);
        c->ConnKelvo();
        // On failure, OptString shows why the connection did not reach Connected.
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        gw.ClearLog();
        return c;
    }

    // A database whose lists were read (empty), with one table.
    std::shared_ptr<DBItem> Db(const std::shared_ptr<DCItem>& c, const std::string& name) {
        // The lists start empty and are marked expanded, so the cases can check that new objects
        // are added to them and dropped objects removed from them.
        auto db = c->KelvoItems()->Add(name, 0, false, "", {}, "", c);
        db->NewItems();
        db->Tables()->SetExpanded(true);
        db->Views()->SetExpanded(true);
        db->SPs()->SetExpanded(true);
        c->KelvoItems()->SetExpanded(true);
        return db;
    }

    // Turns each recorded request into a Sent from the fields SQL, DB and IsTrans. List statements
    // are read from SQL1, SQL2, and so on, up to the first missing number: a request with SQL1 and
    // SQL2 gives a two-item list.
    std::vector<Sent> Log() const {
        std::vector<Sent> v;
        for (const auto& r : gw.Requests()) {
            Sent s{r.Field("SQL"), r.Field("DB"), {}, r.Field("IsTrans")};
            for (int i = 1; r.Has("SQL" + std::to_string(i)); ++i) s.list.push_back(r.Field("SQL" + std::to_string(i)));
            v.push_back(s);
        }
        return v;
    }

    void Answer(const Sent& s, const std::string& answer) {
        // The key is built from the SQL, the database and the list but not from s.trans, so one
        // answer serves a request whichever IsTrans it carries.
        gw.Replay(GatewayDouble::StatementKey(s.sql, s.db, 1, 0, s.list), answer);
    }

    // Each case on a fresh connection with two databases, "Sa]les" (the
    // objects') and "Other".
    void RunCases(const char* driver, const char* connStr, const std::vector<Case>& cases) {
        // A case with an empty answer either has its answers registered by the caller before
        // RunCases or expects the gateway's failure.
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            auto c = Open(driver, connStr);
            auto sales = Db(c, "Sa]les");
            Db(c, "Other");
            // Only the first expected request gets the case's answer. Later requests of the case,
            // such as the old text sent again after a failed save, get no answer here.
            if (!k.answer.empty()) Answer(k.expected.front(), k.answer);
            k.run(*c, sales);
            EXPECT_EQ(c->OptStatus() == 0, k.ok) << c->OptString();
            EXPECT_EQ(Log(), k.expected);
            // After every case, success or failure, nothing may remain queued to run ahead of the
            // next statement.
            EXPECT_TRUE(c->PendingPreSQL().empty());
            // Only the log is cleared, so answers registered before RunCases remain for later
            // cases.
            gw.ClearLog();
        }
    }

    int opened = 0;
    TempHome home;
    GatewayDouble gw;
    AppHost host;
    // Declared last, so it is destroyed first, while host, whose address it was given, and gw
    // still exist.
    DBApp app;
};

// A successful gateway reply with one column "x" and no rows, for statements whose only
// requirement is to succeed.
const std::string kOk = GatewayAnswer({"x"}, {}, 1);


// Adds an object to the list that matches its type: views, procedures, or tables otherwise.
// ScriptValue is set as its current text.
std::shared_ptr<TabItem> Obj(const std::shared_ptr<DBItem>& db, xpTabType type, const std::string& owner,
                             const std::string& name, const std::string& script = {}) {
    auto list = type == xpTabType_View ? db->Views() : type == xpTabType_SP ? db->SPs() : db->Tables();
    auto t = list->Add(owner, name, type, "", 0, 5, {}, {}, db);
    t->ScriptValue = script;
    return t;
}

// Adds the trigger under a new table "orders" with ID 42. The SQL Server read that finds a new
// trigger uses that ID as parent_obj = 42. The trigger list is marked expanded first.
std::shared_ptr<TriItem> Trigger(const std::shared_ptr<DBItem>& db, const std::string& owner, const std::string& name,
                                 const std::string& text) {
    auto t = Obj(db, xpTabType_Table, owner, "orders", "");
    t->ID = 42;
    t->NewItems();
    t->TriItems()->SetExpanded(true);
    return t->TriItems()->Add("9", name, true, false, false, {}, {}, text, "", owner, t);
}

// Every expected row sends "Sa]les" bare in the DB field. Inside SQL text the database name is
// written [Sa]]les], with its bracket doubled.
TEST_F(Objects, SQLServerStatementsRunInTheObjectsOwnDatabaseWithClosingBracketsDoubled) {
    // The read that finds the new view names the database delimited and doubles the quote of v'1
    // inside the string literal.
    const std::string newObject =
        "select sysobjects.id,sysusers.name as username,sysobjects.name,crdate,refdate from "
        "[Sa]]les].dbo.sysobjects as sysobjects,[Sa]]les].dbo.sysusers as sysusers where sysobjects.uid = "
        "sysusers.uid and xtype = 'V' and sysusers.name = 'dbo' and sysobjects.name = 'v''1'";
    const std::vector<Case> cases = {
        {"create database",
         [](DCItem& c, const std::shared_ptr<DBItem>&) {
             auto d = std::make_shared<DBItem>();
             d->FillProperties("new]db", 0, false, "", {}, "", {});
             c.AddNewDatabase(d, false);
             // The new database is found under its bare name. The expected row shows the statement
             // running in master.
             EXPECT_TRUE(c.KelvoItems()->TryItem("new]db"));
         },
         {{"CREATE DATABASE [new]]db]", "master", {}, "0"}},
         kOk,
         true},
        {"drop database",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             c.DropDatabase(db, false);
             EXPECT_FALSE(c.KelvoItems()->TryItem("Sa]les"));
         },
         {{"DROP DATABASE [Sa]]les]", "master", {}, "0"}},
         kOk,
         true},
        {"a drop runs in the table's database, also after another database was used",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             // The drop in Other runs first, so the second drop shows that a request runs in its
             // object's database and not in the one used last. Both answers are registered before
             // RunCases, because this case's answer is empty.
             c.DropTable(Obj(c.KelvoItems()->Item("Other"), xpTabType_Table, "dbo", "t"), false);
             c.DropTable(Obj(db, xpTabType_Table, "dbo", "t"), false);
             EXPECT_EQ(db->Tables()->Count(), 0);
         },
         {{"drop table [dbo].[t]", "Other", {}, "0"}, {"drop table [dbo].[t]", "Sa]les", {}, "0"}},
         "",  // both answered below
         true},
        {"drop a view with a bracket in its name",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) { c.DropTable(Obj(db, xpTabType_View, "dbo", "v]x"), false); },
         {{"drop view [dbo].[v]]x]", "Sa]les", {}, "0"}},
         kOk,
         true},
        {"a new view: its script, then the read that finds it, in its database",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto v = std::make_shared<TabItem>();
             v->FillProperties("dbo", "v'1", xpTabType_View, "", 0, 0, {}, {}, db);
             v->NewScriptValue = "create view [v'1] as select 1 as a";
             // The script travels as a list statement ahead of the read, in a single request. The
             // answer's id 77 becomes the view's ID.
             c.AddNewTable(v, false);
             ASSERT_TRUE(db->Views()->TryItem("dbo.v'1"));
             EXPECT_EQ(db->Views()->Item("dbo.v'1")->ID, 77);
         },
         {{newObject, "Sa]les", {"create view [v'1] as select 1 as a"}, "0"}},
         GatewayAnswer({"id", "username", "name", "crdate", "refdate"},
                       {{"77", "dbo", "v'1", "20240102030405", "20240102030405"}}, 1),
         true},
        {"a view saved: drop and new text in one request in its database, a transaction as the connection says",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto v = Obj(db, xpTabType_View, "dbo", "v", "create view v as select 1");
             v->NewScriptValue = "create view v as select 2";
             // The request's SQL reads the object's id, with the drop and the new text as list
             // statements. On success the new text replaces ScriptValue, NewScriptValue is emptied
             // and id 88 becomes the ID. IsTrans is "0" because IsUseTran is not set.
             c.SaveTableText(v);
             EXPECT_EQ(v->ScriptValue, "create view v as select 2");
             EXPECT_EQ(v->NewScriptValue, "");
             EXPECT_EQ(v->ID, 88);
         },
         {{"select id from sysobjects where uid = (select uid from sysusers where name = 'dbo') and name = 'v' and "
           "xtype = 'V'",
           "Sa]les",
           {"drop view [dbo].[v]", "create view v as select 2"},
           "0"}},
         GatewayAnswer({"id"}, {{"88"}}, 1),
         true},
        {"a failed procedure save sends the old text alone and keeps both texts",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto p = Obj(db, xpTabType_SP, "dbo", "p", "create procedure p as select 1");
             p->NewScriptValue = "create procedure p as selec 2";
             // The error answers the first request. The old text is then sent alone as a second
             // request, and both texts stay as they were.
             c.SaveTableText(p);
             EXPECT_EQ(p->ScriptValue, "create procedure p as select 1");
             EXPECT_EQ(p->NewScriptValue, "create procedure p as selec 2");
         },
         {{"select id from sysobjects where uid = (select uid from sysusers where name = 'dbo') and name = 'p' and "
           "xtype = 'P'",
           "Sa]les",
           {"drop procedure [dbo].[p]", "create procedure p as selec 2"},
           "0"},
          {"create procedure p as select 1", "Sa]les", {}, "0"}},
         "Incorrect syntax near 'selec'.",
         false},
        {"a trigger saved in a transaction in its database when the connection uses transactions",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             // Set before the save, so the request carries IsTrans "-1". A trigger save sends the
             // new text as SQL, with the drop as its only list statement.
             c.IsUseTran = true;
             auto g = Trigger(db, "dbo", "tr]1", "create trigger [tr]]1] on orders for insert as select 1");
             g->NewTriggerText = "create trigger [tr]]1] on orders for insert as select 2";
             c.SaveTriText(g);
             EXPECT_EQ(g->TriggerText, "create trigger [tr]]1] on orders for insert as select 2");
         },
         {{"create trigger [tr]]1] on orders for insert as select 2", "Sa]les", {"drop trigger [tr]]1]"}, "-1"}},
         kOk,
         true},
        {"a new trigger: its script, then the read that finds it, in its database",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto table = Trigger(db, "dbo", "old", "x")->Parent();
             auto g = std::make_shared<TriItem>();
             g->FillProperties("", "tr'1", false, false, false, {}, {}, "", "", "", table);
             g->NewTriggerText = "create trigger [tr'1] on orders for update as select 1";
             // The new trigger is built from the answer's row, but its TriggerText is the text
             // that was sent, not the answer's text column.
             c.AddNewTrigger(g, false);
             ASSERT_TRUE(table->TriItems()->TryItem("tr'1"));
             EXPECT_TRUE(table->TriItems()->Item("tr'1")->ForUpdate);
             EXPECT_EQ(table->TriItems()->Item("tr'1")->TriggerText, g->NewTriggerText);
         },
         {{"select name,sysobjects.id,uid,sysobjects.status,crdate,refdate,text from sysobjects,syscomments where "
           "sysobjects.id = syscomments.id and xtype = 'TR' and parent_obj = 42 and name = 'tr''1'",
           "Sa]les",
           {"create trigger [tr'1] on orders for update as select 1"},
           "0"}},
         GatewayAnswer({"name", "id", "uid", "status", "crdate", "refdate", "text"},
                       {{"tr'1", "1234", "1", "536871424", "20240102030405", "20240102030405", "create trigger"}}, 1),
         true},
        {"drop a trigger in its database",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto g = Trigger(db, "dbo", "tr]1", "x");
             c.DropTrigger(g, false);
             EXPECT_EQ(g->Parent()->TriItems()->Count(), 0);
         },
         {{"drop trigger [tr]]1]", "Sa]les", {}, "0"}},
         kOk,
         true},
    };
    // Answers for the two drops of the case with an empty answer. They are registered once and
    // survive each ClearLog.
    Answer({"drop table [dbo].[t]", "Other", {}, "0"}, kOk);
    Answer({"drop table [dbo].[t]", "Sa]les", {}, "0"}, kOk);
    RunCases("[ASP]SQL Server", "server=srv;database=shop;", cases);
}

// Oracle requests carry an empty DB field. A view save is a single CREATE OR REPLACE with the new
// text after AS and a CRLF. The name is written as FullTabName writes it: SCOTT bare, and V"Q
// delimited with its quote doubled.
TEST_F(Objects, OracleSavesAViewInOneCreateOrReplace) {
    const std::vector<Case> cases = {
        {"saved view: one statement, nothing dropped",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto v = Obj(db, xpTabType_View, "SCOTT", "V\"Q", "select 1 a from dual");
             v->NewScriptValue = "select 2 a from dual";
             c.SaveTableText(v);
             EXPECT_EQ(v->ScriptValue, "select 2 a from dual");
             EXPECT_EQ(v->NewScriptValue, "");
         },
         {{"CREATE OR REPLACE VIEW SCOTT.\"V\"\"Q\" AS \r\nselect 2 a from dual", "", {}, "0"}},
         kOk,
         true},
        {"a refused view text leaves the view and both texts alone: nothing else is sent",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto v = Obj(db, xpTabType_View, "SCOTT", "V", "select 1 a from dual");
             v->NewScriptValue = "selec 2 a from dual";
             // With an error answer nothing else is sent: CREATE OR REPLACE dropped nothing, so
             // there is no old text to send back.
             c.SaveTableText(v);
             EXPECT_EQ(v->ScriptValue, "select 1 a from dual");
             EXPECT_EQ(v->NewScriptValue, "selec 2 a from dual");
         },
         {{"CREATE OR REPLACE VIEW SCOTT.\"V\" AS \r\nselec 2 a from dual", "", {}, "0"}},
         "ORA-00900: invalid SQL statement",
         false},
        {"a new table is found under its owner in capitals, names escaped",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto t = std::make_shared<TabItem>();
             t->FillProperties("scott", "T'Q", xpTabType_Table, "", 0, 0, {}, {}, db);
             t->NewScriptValue = "CREATE TABLE \"T'Q\" (A NUMBER)";
             // The owner was typed in lower case. The read asks for OWNER = 'SCOTT', and the table
             // is keyed SCOTT.T'Q.
             c.AddNewTable(t, false);
             EXPECT_TRUE(db->Tables()->TryItem("SCOTT.T'Q"));
         },
         {{"SELECT OWNER,TABLE_NAME FROM SYS.ALL_TABLES WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'T''Q'",
           "",
           {"CREATE TABLE \"T'Q\" (A NUMBER)"},
           "0"}},
         GatewayAnswer({"OWNER", "TABLE_NAME"}, {{"SCOTT", "T'Q"}}, 1),
         true},
    };
    RunCases("[PHP]Oracle", "sid=ORCL;", cases);
}

// A save sends IsTrans as the connection's IsUseTran: an Informix database
// without logging refuses every transaction, so a forced one could never
// save there.
TEST_F(Objects, InformixSavesInATransactionOnlyWhenTheConnectionUsesOneAndNeedsATextToRestore) {
    const std::vector<Case> cases = {
        {"saved trigger: drop and new text in one request, no transaction",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto g = Trigger(db, "informix", "trg", "create trigger trg insert on orders (execute procedure p1())");
             g->NewTriggerText = "create trigger trg insert on orders (execute procedure p2())";
             c.SaveTriText(g);
             EXPECT_EQ(g->TriggerText, "create trigger trg insert on orders (execute procedure p2())");
             EXPECT_EQ(g->NewTriggerText, "");
         },
         {{"create trigger trg insert on orders (execute procedure p2())",
           "Sa]les",
           {"drop trigger informix.trg"},
           "0"}},
         kOk,
         true},
        {"a failed save: the old text is sent alone, both texts kept",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto g = Trigger(db, "informix", "trg", "create trigger trg insert on orders (execute procedure p1())");
             g->NewTriggerText = "create trigger trg insert on orders (execute procedur p2())";
             c.SaveTriText(g);
             EXPECT_EQ(g->TriggerText, "create trigger trg insert on orders (execute procedure p1())");
             EXPECT_EQ(g->NewTriggerText, "create trigger trg insert on orders (execute procedur p2())");
         },
         {{"create trigger trg insert on orders (execute procedur p2())",
           "Sa]les",
           {"drop trigger informix.trg"},
           "0"},
          {"create trigger trg insert on orders (execute procedure p1())", "Sa]les", {}, "0"}},
         "-201: A syntax error has occurred.",
         false},
        {"a trigger whose text was never read is not dropped: nothing is sent",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             // With an empty TriggerText there is no old text to send back after a failed create.
             // SaveTriText therefore sends nothing, keeps NewTriggerText and reports in OptString.
             // The case expects no requests and a failed status.
             auto g = Trigger(db, "informix", "trg", "");
             g->NewTriggerText = "create trigger trg insert on orders (execute procedure p2())";
             c.SaveTriText(g);
             EXPECT_NE(c.OptString().find("无法恢复"), std::string::npos) << c.OptString();
             EXPECT_EQ(g->NewTriggerText, "create trigger trg insert on orders (execute procedure p2())");
         },
         {},
         "",
         false},
        {"a procedure saved in a transaction in its database when the connection uses them, its new id read",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             // Makes the request carry IsTrans "-1". The drop delimits owner and name because p'1
             // is no plain identifier.
             c.IsUseTran = true;
             auto p = Obj(db, xpTabType_SP, "informix", "p'1", "create procedure p1() end procedure");
             p->NewScriptValue = "create procedure p1() return; end procedure";
             c.SaveTableText(p);
             EXPECT_EQ(p->ID, 310);
         },
         {{"select procid as id from informix.sysprocedures where owner = 'informix' and procname = 'p''1'",
           "Sa]les",
           {"drop procedure \"informix\".\"p'1\"", "create procedure p1() return; end procedure"},
           "-1"}},
         GatewayAnswer({"id"}, {{"310"}}, 1),
         true},
        {"a new view is found under its owner, names escaped, in its database",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) {
             auto v = std::make_shared<TabItem>();
             v->FillProperties("informix", "v'2", xpTabType_View, "", 0, 0, {}, {}, db);
             v->NewScriptValue = "create view \"v'2\" as select 1 a from systables";
             // The answer pads owner and name with spaces, yet the view is keyed informix.v'2, so
             // the padding is trimmed on reading.
             c.AddNewTable(v, false);
             ASSERT_TRUE(db->Views()->TryItem("informix.v'2"));
             EXPECT_EQ(db->Views()->Item("informix.v'2")->ID, 120);
         },
         {{"select tabid,owner,tabname,created from informix.systables where tabtype = 'V' and owner = 'informix' "
           "and tabname = 'v''2'",
           "Sa]les",
           {"create view \"v'2\" as select 1 a from systables"},
           "0"}},
         GatewayAnswer({"tabid", "owner", "tabname", "created"}, {{"120", "informix  ", "v'2  ", "01/02/2024"}}, 1),
         true},
        {"drop a view in its database",
         [](DCItem& c, const std::shared_ptr<DBItem>& db) { c.DropTable(Obj(db, xpTabType_View, "informix", "v\"1"), false); },
         {{"drop view \"informix\".\"v\"\"1\"", "Sa]les", {}, "0"}},
         kOk,
         true},
    };
    RunCases("[PHP]Informix", "db=stores;INFORMIXSERVER=ol;", cases);
}

// Names typed by the user: quoted once, a closing quote inside doubled, so
// that the name never turns into another object's name.
TEST(ObjectNames, AutoAddLeftRightAndAutoClearLeftRight) {
    struct NameCase {
        const char* driver;
        const char* typed;
        const char* added;    // after AutoAddLeftRight
        const char* cleared;  // AutoClearLeftRight of what was typed
    };
    const NameCase cases[] = {
        {"[ASP]SQL Server", "abc", "[abc]", "abc"},
        {"[ASP]SQL Server", "abc]", "[abc]]]", "abc]"},
        {"[ASP]SQL Server", "[abc]", "[abc]", "abc"},
        {"[ASP]SQL Server", "[a]]b]", "[a]]b]", "a]b"},
        {"[ASP]SQL Server", "[abc", "[abc]", "[abc"},
        {"[ASP]SQL Server", "\"abc\"", "[\"abc\"]", "abc"},
        {"[ASP]SQL Server", "a]b", "[a]]b]", "a]b"},
        {"[PHP]MySQL", "abc", "`abc`", "abc"},
        {"[PHP]MySQL", "`abc`", "`abc`", "abc"},
        {"[PHP]MySQL", "`abc", "`abc`", "`abc"},
        {"[PHP]MySQL", "a`b", "`a``b`", "a`b"},
        {"[PHP]MySQL", "\"abc\"", "`\"abc\"`", "\"abc\""},
        {"[PHP]Oracle", "\"T\"", "\"T\"", "T"},
        {"[PHP]Oracle", "中文表", "\"中文表\"", "中文表"},
    };
    // Each row uses a fresh connection with only the driver set. AutoAddLeftRight keeps an already
    // wrapped name, and closes one that starts with only the left sign ("[abc" gives "[abc]"). Any
    // other name is wrapped with closing signs doubled ("abc]" gives "[abc]]]").
    // AutoClearLeftRight strips one pair and undoes the doubling ("[a]]b]" gives "a]b"), and on
    // SQL Server also strips double quotes. A name lacking either sign stays as typed.
    for (const NameCase& k : cases) {
        SCOPED_TRACE(std::string(k.driver) + " " + k.typed);
        DCItem c;
        c.Driver = k.driver;
        c.SetSignsFromDBSType();
        std::string a = k.typed, b = k.typed;
        // Both calls change their argument in place, so each gets its own copy of the typed name.
        c.AutoAddLeftRight(a);
        c.AutoClearLeftRight(b);
        EXPECT_EQ(a, k.added);
        EXPECT_EQ(b, k.cleared);
    }
}

}  // namespace
