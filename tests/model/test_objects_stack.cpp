// Creating and removing databases, tables, views, procedures and triggers
// on the private stack's MariaDB through the real PHP gateway, and saving
// the texts of views, procedures and triggers: names with a quote, a back
// quote and Chinese reach the server as they were typed, and a refused
// statement leaves the lists and the stored object as they were. What the
// server holds is read back with the mariadb client.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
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

// A text as a MariaDB string literal.
std::string Lit(const std::string& s) {
    std::string out = "'";
    for (char ch : s) {
        if (ch == '\'' || ch == '\\') out += ch;
        out += ch;
    }
    return out + "'";
}

// A name quoted for MariaDB.
std::string Q(const std::string& s) {
    std::string out = "`";
    for (char ch : s) {
        if (ch == '`') out += ch;
        out += ch;
    }
    return out + "`";
}

// The single value a query answers ("" when none), without its line end.
std::string One(const std::string& sql) {
    RunResult r = RootSql(sql);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string v = r.out;
    if (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
}

class StackObjects : public ::testing::Test {
protected:
    StackObjects() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.KelvoGroupItems()->Add("My Group");
        const std::string t = kelvo_it::TestTag();
        db = kelvo_it::FreshDatabase("objects_" + t);
        tag = (db.find("_fpm_") != std::string::npos ? "f" : db.find("_jsp_") != std::string::npos ? "j" : "p") + t;
    }

    std::shared_ptr<DCItem> Open() {
        auto c = kelvo_it::OpenStackConnection(app, "stack", db);
        host.Events.clear();
        return c;
    }

    std::shared_ptr<DBItem> Mine(const std::shared_ptr<DCItem>& c) {
        c->GetDatabases(false, true, true);
        EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
        auto d = c->KelvoItems()->TryItem(db);
        EXPECT_TRUE(d) << db;
        return d;
    }

    std::shared_ptr<TabItem> New(const std::shared_ptr<DBItem>& d, xpTabType type, const std::string& name,
                                 const std::string& script) {
        auto t = std::make_shared<TabItem>();
        t->FillProperties("dbo", name, type, "", 0, 0, {}, {}, d);
        t->NewScriptValue = script;
        return t;
    }

    // What the server holds in the test's database.
    std::string Tables() {
        return One("SELECT GROUP_CONCAT(table_name, ':', table_type ORDER BY table_name SEPARATOR '|') FROM "
                   "information_schema.tables WHERE table_schema = " + Lit(db));
    }

    TempHome home;
    AppHost host;
    DBApp app;
    std::string db, tag;
};

TEST_F(StackObjects, DatabaseWithAQuoteABackQuoteAndChineseIsCreatedAndDropped) {
    const std::string name = "kobj_" + tag + "_it's`库";
    RootSql("DROP DATABASE IF EXISTS " + Q(name) + ";");
    auto c = Open();
    Mine(c);
    host.Events.clear();
    const int32_t before = c->KelvoItems()->Count();

    auto d = std::make_shared<DBItem>();
    d->FillProperties(name, 0, false, "", {}, "", c);
    c->AddNewDatabase(d, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(One("SELECT schema_name FROM information_schema.schemata WHERE schema_name = " + Lit(name)), name);
    ASSERT_TRUE(c->KelvoItems()->TryItem(name));
    EXPECT_EQ(c->KelvoItems()->Count(), before + 1);
    EXPECT_EQ(host.Of("SayMessage(1,成功)").size(), 1u);

    // Made again: the server refuses, the list stays as it is.
    c->AddNewDatabase(d, true);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(c->KelvoItems()->Count(), before + 1);
    EXPECT_EQ(host.Of("SayMessage(2,").size(), 1u);

    c->DropDatabase(c->KelvoItems()->Item(name), true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = " + Lit(name)), "0");
    EXPECT_FALSE(c->KelvoItems()->TryItem(name));
    EXPECT_EQ(c->KelvoItems()->Count(), before);
    // The test's own database, whose name "kobj_..." shares a prefix with
    // none of these, is still there.
    EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = " + Lit(db)), "1");
    RootSql("DROP DATABASE IF EXISTS " + Q(name) + ";");
}

TEST_F(StackObjects, TableViewAndProcedureWithOddNamesAreCreatedSavedAndDropped) {
    auto c = Open();
    auto d = Mine(c);
    ASSERT_TRUE(d);
    const std::string tab = "it's`表", view = "v`'视图", proc = "p'过程`";

    // A refused script adds nothing and leaves nothing to be sent later.
    auto bad = New(d, xpTabType_Table, "bad", "CREATE TABLE bad (");
    c->AddNewTable(bad, true);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_TRUE(c->PendingPreSQL().empty());
    ASSERT_TRUE(d->Tables());
    EXPECT_EQ(d->Tables()->Count(), 0);
    EXPECT_EQ(Tables(), "NULL");

    auto t = New(d, xpTabType_Table, tab, "CREATE TABLE " + Q(tab) + " (id int primary key, name varchar(20))");
    c->AddNewTable(t, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_TRUE(c->PendingPreSQL().empty());
    ASSERT_TRUE(d->Tables()->TryItem("dbo." + tab));
    EXPECT_EQ(d->Tables()->Count(), 1);
    EXPECT_EQ(Tables(), tab + ":BASE TABLE");

    auto v = New(d, xpTabType_View, view, "CREATE VIEW " + Q(view) + " AS SELECT id FROM " + Q(tab));
    c->AddNewTable(v, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_TRUE(d->Views() && d->Views()->TryItem("dbo." + view));
    auto p = New(d, xpTabType_SP, proc, "CREATE PROCEDURE " + Q(proc) + "() SELECT 1 AS one");
    c->AddNewTable(p, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_TRUE(d->SPs() && d->SPs()->TryItem("dbo." + proc));
    EXPECT_EQ(Tables(), tab + ":BASE TABLE|" + view + ":VIEW");
    EXPECT_EQ(One("SELECT routine_definition FROM information_schema.routines WHERE routine_schema = " + Lit(db) +
                  " AND routine_name = " + Lit(proc)),
              "SELECT 1 AS one");

    // Saved texts replace the objects.
    auto sv = d->Views()->Item("dbo." + view);
    sv->NewScriptValue = "CREATE VIEW " + Q(view) + " AS SELECT id, name FROM " + Q(tab);
    c->SaveTableText(sv);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(sv->ScriptValue, "CREATE VIEW " + Q(view) + " AS SELECT id, name FROM " + Q(tab));
    EXPECT_EQ(sv->NewScriptValue, "");
    EXPECT_EQ(One("SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns "
                  "WHERE table_schema = " + Lit(db) + " AND table_name = " + Lit(view)),
              "id,name");
    auto sp = d->SPs()->Item("dbo." + proc);
    sp->NewScriptValue = "CREATE PROCEDURE " + Q(proc) + "() SELECT 2 AS two";
    c->SaveTableText(sp);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(One("SELECT routine_definition FROM information_schema.routines WHERE routine_schema = " + Lit(db) +
                  " AND routine_name = " + Lit(proc)),
              "SELECT 2 AS two");

    // A refused text: the view is put back as it was, both texts kept.
    const std::string broken = "CREATE VIEW " + Q(view) + " AS SELEC id FROM " + Q(tab);
    sv->NewScriptValue = broken;
    c->SaveTableText(sv);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(sv->NewScriptValue, broken);
    EXPECT_EQ(sv->ScriptValue, "CREATE VIEW " + Q(view) + " AS SELECT id, name FROM " + Q(tab));
    EXPECT_EQ(One("SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns "
                  "WHERE table_schema = " + Lit(db) + " AND table_name = " + Lit(view)),
              "id,name");
    EXPECT_TRUE(d->Views()->TryItem("dbo." + view));

    // Dropped, each from the server and its list.
    c->DropTable(sp, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_FALSE(d->SPs()->TryItem("dbo." + proc));
    EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = " + Lit(db)), "0");
    c->DropTable(sv, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_FALSE(d->Views()->TryItem("dbo." + view));
    c->DropTable(d->Tables()->Item("dbo." + tab), true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(d->Tables()->Count(), 0);
    EXPECT_EQ(Tables(), "NULL");

    // Dropping what is gone fails and changes nothing; the window is told
    // of each failure of a create or drop (a save tells its caller only).
    c->DropTable(sv, true);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(host.Of("SayMessage(2,").size(), 2u);
}

// A table of the same name in another database is never touched: the drop
// runs in the object's own database, whichever database was read last.
TEST_F(StackObjects, ADropRunsInTheObjectsOwnDatabase) {
    const std::string other = kelvo_it::FreshDatabase("objects_other_" + kelvo_it::TestTag());
    ASSERT_EQ(RootSql("CREATE TABLE " + Q(db) + ".t (a int); CREATE TABLE " + Q(other) + ".t (a int);").exitCode, 0);
    auto c = Open();
    auto d = Mine(c);
    auto o = c->KelvoItems()->TryItem(other);
    ASSERT_TRUE(d && o);
    c->GetTables(d, xpTabType_Table, false, true);
    c->GetTables(o, xpTabType_Table, false, true);  // read last
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    c->DropTable(d->Tables()->Item("dbo.t"), true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(Tables(), "NULL");
    EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = " + Lit(other)), "1");
    EXPECT_TRUE(o->Tables()->TryItem("dbo.t"));
    RootSql("DROP DATABASE IF EXISTS " + Q(other) + ";");
}

TEST_F(StackObjects, TriggerIsCreatedSavedAndDropped) {
    ASSERT_EQ(RootSql("CREATE TABLE " + Q(db) + ".`o'rders` (id int, note varchar(20));").exitCode, 0);
    auto c = Open();
    auto d = Mine(c);
    ASSERT_TRUE(d);
    c->GetTables(d, xpTabType_Table, false, true);
    auto t = d->Tables()->TryItem("dbo.o'rders");
    ASSERT_TRUE(t);
    const std::string trig = "trg'1`触发";
    auto g = std::make_shared<TriItem>();
    g->FillProperties("", trig, true, false, false, {}, {}, "", "", "", t);
    g->NewTriggerText = "CREATE TRIGGER " + Q(trig) + " BEFORE INSERT ON `o'rders` FOR EACH ROW SET NEW.note = 'one'";
    c->AddNewTrigger(g, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_TRUE(t->TriItems()->TryItem(trig));
    EXPECT_EQ(t->TriItems()->Count(), 1);
    auto member = t->TriItems()->Item(trig);
    EXPECT_TRUE(member->ForInsert);
    ASSERT_EQ(RootSql("INSERT INTO " + Q(db) + ".`o'rders` (id) VALUES (1);").exitCode, 0);
    EXPECT_EQ(One("SELECT note FROM " + Q(db) + ".`o'rders` WHERE id = 1"), "one");

    // A refused text puts the old trigger back.
    member->NewTriggerText = "CREATE TRIGGER " + Q(trig) + " BEFORE INSERT ON `o'rders` FOR EACH ROW SET NEW.nope = 1";
    c->SaveTriText(member);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(member->TriggerText, g->TriggerText);
    ASSERT_EQ(RootSql("INSERT INTO " + Q(db) + ".`o'rders` (id) VALUES (2);").exitCode, 0);
    EXPECT_EQ(One("SELECT note FROM " + Q(db) + ".`o'rders` WHERE id = 2"), "one");

    member->NewTriggerText = "CREATE TRIGGER " + Q(trig) + " BEFORE INSERT ON `o'rders` FOR EACH ROW SET NEW.note = 'two'";
    c->SaveTriText(member);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_EQ(RootSql("INSERT INTO " + Q(db) + ".`o'rders` (id) VALUES (3);").exitCode, 0);
    EXPECT_EQ(One("SELECT note FROM " + Q(db) + ".`o'rders` WHERE id = 3"), "two");

    c->DropTrigger(member, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(t->TriItems()->Count(), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.triggers WHERE trigger_schema = " + Lit(db)), "0");
}

}  // namespace
