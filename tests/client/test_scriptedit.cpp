// The script editor's decisions without a window: which name a CREATE text
// gives its object and whether it is the edited object's (SQL Server and
// Informix), the save through the connection against a loopback gateway
// double (what is sent, and that nothing is sent when the name differs),
// captions, first texts, and the names a new object gets from the answer
// typed into the tree's input box.
#include <gtest/gtest.h>

#include "../model/AppTestSupport.h"
#include "DBApp.h"
#include "GatewayDouble.h"
#include "KelvoTxTable.h"
#include "ScriptEditLogic.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;
using kelvotest::HttpReply;
using kelvotest::HttpRequest;
namespace se = kelvo::script;

namespace {

// Always returns the default text, so captions and errors are compared with the built-in strings.
std::string Def(const std::string&, const std::string& def) { return def; }

// A fixed date for every created and modified field.
const pax::paxDate kDate{2024, 5, 6, 7, 8, 9};

// A connection (no gateway) with the database "shop": the view
// <owner>.orders, the procedure <owner>.p_orders and the table <owner>.t
// with its trigger trg.
struct Objects {
    std::shared_ptr<DCItem> conn = std::make_shared<DCItem>();
    std::shared_ptr<DBItem> db;
    std::shared_ptr<TabItem> view, sp, table;
    std::shared_ptr<TriItem> tri;

    Objects(const std::string& driver, const std::string& owner) {
        conn->Driver = driver;
        conn->Uid = "scott";
        // Called after Driver is set, so it sees the chosen system.
        conn->SetSignsFromDBSType();
        // NewItems runs before Views, SPs and TriItems are used on the database and the table.
        db = conn->KelvoItems()->Add("shop", 0, false, "", kDate, "", conn);
        db->NewItems();
        view = db->Views()->Add(owner, "orders", xpTabType_View, "", 0, 2, kDate, kDate, db);
        sp = db->SPs()->Add(owner, "p_orders", xpTabType_SP, "", 0, 3, kDate, kDate, db);
        table = db->Tables()->Add(owner, "t", xpTabType_Table, "", 0, 4, kDate, kDate, db);
        table->NewItems();
        tri = table->TriItems()->Add("5", "trg", true, false, false, kDate, kDate, "", "", owner, table);
    }
    // Only key types 9, 10 and 39 fill a pointer; any other key type leaves the target with no
    // object.
    se::ScriptTarget Target(int32_t K) const {
        se::ScriptTarget t;
        t.KeyType = K;
        if (K == 9) t.Tab = view;
        if (K == 10) t.Tab = sp;
        if (K == 39) t.Tri = tri;
        return t;
    }
};

struct NameCase {
    const char* driver;
    const char* owner;  // of the objects
    int32_t K;          // 9 view, 10 procedure, 39 trigger
    const char* text;
    bool matches;
};

TEST(ScriptName, TheTextMustCreateTheEditedObject) {
    // Brackets and double quotes around parts are ignored, and an omitted owner passes. A
    // different owner or a name in another case ("Orders") fails. So do a comment before CREATE, a
    // missing " AS " and empty text. Informix procedures need "(" after the name, while Oracle and
    // MySQL texts always pass.
    const NameCase cases[] = {
        // SQL Server views: prefix and " AS ", owner optional, exact names.
        {"[ASP]SQL Server", "dbo", 9, "CREATE VIEW dbo.orders AS select 1", true},
        {"[ASP]SQL Server", "dbo", 9, "create view dbo.sales as select 1", false},
        {"[ASP]SQL Server", "dbo", 9, "create view [dbo].[orders] as select 1", true},
        {"[ASP]SQL Server", "dbo", 9, "create view \"dbo\".\"orders\" as select 1", true},
        {"[ASP]SQL Server", "dbo", 9, "create view orders as select 1", true},
        {"[ASP]SQL Server", "dbo", 9, "create view sales.orders as select 1", false},
        {"[ASP]SQL Server", "dbo", 9, "create view dbo.Orders as select 1", false},
        {"[ASP]SQL Server", "dbo", 9, "\r\n\tcreate   VIEW\r\ndbo.orders\r\nAs\r\nselect 1", true},
        {"[ASP]SQL Server", "dbo", 9, "create view dbo.orders select 1", false},
        {"[ASP]SQL Server", "dbo", 9, "select 1", false},
        {"[ASP]SQL Server", "dbo", 9, "-- orders\r\ncreate view dbo.orders as select 1", false},
        {"[ASP]SQL Server", "dbo", 9, "", false},
        // SQL Server procedures: the name runs to the next blank.
        {"[ASP]SQL Server", "dbo", 10, "create procedure dbo.p_orders @n int as select @n", true},
        {"[ASP]SQL Server", "dbo", 10, "create procedure [p_orders]\r\nas select 1", true},
        {"[ASP]SQL Server", "dbo", 10, "create procedure dbo.p_orders", false},
        {"[ASP]SQL Server", "dbo", 10, "create procedure dbo.p_sales as select 1", false},
        // SQL Server triggers: "trg ON owner.table FOR".
        {"[ASP]SQL Server", "dbo", 39, "CREATE  TRIGGER trg ON dbo.t\r\nFOR INSERT\r\nAS\r\n", true},
        {"[ASP]SQL Server", "dbo", 39, "create trigger [trg] on [dbo].[t] for update as return", true},
        {"[ASP]SQL Server", "dbo", 39, "create trigger trg on t for insert as return", false},
        {"[ASP]SQL Server", "dbo", 39, "create trigger trg2 on dbo.t for insert as return", false},
        {"[ASP]SQL Server", "dbo", 39, "create trigger trg on dbo.u for insert as return", false},
        {"[ASP]SQL Server", "dbo", 39, "create trigger trg for insert as return", false},
        {"[ASP]SQL Server", "dbo", 39, "create trigger trg on dbo.t as return", false},
        // Informix: procedures end at "(", a view may carry a column list,
        // a trigger names its event before ON and more after its table.
        {"[ASP]Informix", "scott", 10, "create procedure scott.p_orders(n int) end procedure;", true},
        {"[ASP]Informix", "scott", 10, "create procedure p_orders ()\r\nend procedure;", true},
        {"[ASP]Informix", "scott", 10, "create procedure other.p_orders() end procedure;", false},
        {"[ASP]Informix", "scott", 10, "create procedure scott.p_orders end procedure;", false},
        {"[ASP]Informix", "scott", 9, "create view scott.orders(a, b) as select 1, 2 from t", true},
        {"[ASP]Informix", "scott", 9, "create view scott.sales as select 1 from t", false},
        {"[ASP]Informix", "scott", 39,
         "create trigger trg insert on scott.t referencing new as n for each row (insert into log values(1))", true},
        {"[ASP]Informix", "scott", 39, "create trigger trg insert on t for each row (insert into log values(1))",
         false},
        // Other systems are not checked.
        {"[ASP]Oracle", "SCOTT", 9, "create view sales as select 1 from dual", true},
        {"[PHP]MySQL", "dbo", 9, "anything", true},
    };
    for (const NameCase& k : cases) {
        SCOPED_TRACE(std::string(k.driver) + " " + std::to_string(k.K) + ": " + k.text);
        // A fresh set of objects per case lets each case choose its own driver and owner.
        Objects o(k.driver, k.owner);
        EXPECT_EQ(se::ObjectNameMatches(*o.conn, o.Target(k.K), k.text), k.matches);
    }
}

TEST(ScriptName, WhatTheTextNames) {
    Objects o("[ASP]SQL Server", "dbo");
    // AutoClearLeftRight strips the brackets, so "[my trg]" and "[big t]" come back with their
    // inner blank kept.
    const auto clear = [&](std::string& s) { o.conn->AutoClearLeftRight(s); };
    EXPECT_EQ(se::ReadObjectName(1, se::ScriptKind::Trigger, "create trigger dbo.[my trg] on [sales].[big t] for x",
                                 clear),
              (se::NameInText{"", "my trg", "sales", "big t"}));
    // ScriptKind::None reads no name at all.
    EXPECT_FALSE(se::ReadObjectName(1, se::ScriptKind::None, "create view v as x", clear));
}

// The texts generated for a new object pass the check of their own system.
TEST(ScriptName, GeneratedTextsOfNewObjectsMatch) {
    for (const char* driver : {"[ASP]SQL Server", "[ASP]Informix"}) {
        SCOPED_TRACE(driver);
        // Informix objects belong to "scott", SQL Server objects to "dbo".
        const std::string owner = std::string(driver) == "[ASP]Informix" ? "scott" : "dbo";
        Objects o(driver, owner);
        // Key type 5 is a new view and 6 a new procedure, matching the table kind given to
        // FillProperties.
        for (int32_t K : {5, 6}) {
            se::ScriptTarget t;
            t.KeyType = K;
            t.IsNew = true;
            t.Tab = std::make_shared<TabItem>();
            t.Tab->FillProperties(owner, "fresh_one", K == 5 ? xpTabType_View : xpTabType_SP, "", 0, 0, {}, {}, o.db);
            // The skeleton is also stored as both the old and the new script value, so it counts
            // as unchanged.
            const std::string text = se::PrepareScript(t);
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(t.Tab->ScriptValue, text);
            EXPECT_EQ(t.Tab->NewScriptValue, text);
            EXPECT_FALSE(se::IsTextChanged(t, text));
            // A view's skeleton ends in " as " and a line break, before any select.
            const std::string full = K == 5 ? text + "select 1" : text;
            EXPECT_TRUE(se::ObjectNameMatches(*o.conn, t, full)) << full;
        }
    }
    Objects o("[ASP]SQL Server", "dbo");
    se::ScriptTarget t;
    // Key type 38 with a new trigger on table t. Its skeleton goes into TriggerText and must pass
    // the SQL Server check on its own.
    t.KeyType = 38;
    t.IsNew = true;
    t.Tri = std::make_shared<TriItem>();
    t.Tri->FillProperties("", "trg_new", false, false, false, {}, {}, "", "", "", o.table);
    const std::string text = se::PrepareScript(t);
    EXPECT_EQ(t.Tri->TriggerText, text);
    EXPECT_TRUE(se::ObjectNameMatches(*o.conn, t, text)) << text;
}

TEST(ScriptEdit, CaptionsPerKind) {
    Objects o("[ASP]SQL Server", "dbo");
    EXPECT_EQ(se::ScriptCaption(o.Target(9), Def), o.view->FullTabName() + ": 视图");
    EXPECT_EQ(se::ScriptCaption(o.Target(10), Def), o.sp->FullSPName() + ": 存储过程");
    // A trigger caption puts its table's full name in brackets before the trigger's name.
    EXPECT_EQ(se::ScriptCaption(o.Target(39), Def), "[" + o.table->FullTabName() + "]" + o.tri->FullTriName() + ": 触发器");
    EXPECT_EQ(se::ScriptCaption(se::ScriptTarget{}, Def), "");
}

TEST(ScriptEdit, ChangedTextIgnoresLineEnds) {
    Objects o("[ASP]SQL Server", "dbo");
    // The stored text has "\r\n" and the compared text "\n", yet only a change in content counts.
    o.view->ScriptValue = "create view dbo.orders as\r\nselect 1";
    const auto t = o.Target(9);
    EXPECT_FALSE(se::IsTextChanged(t, "create view dbo.orders as\nselect 1"));
    EXPECT_TRUE(se::IsTextChanged(t, "create view dbo.orders as\nselect 2"));
    // A lone "\n" and a lone "\r" both become "\r\n", and an existing "\r\n" stays one pair:
    // "a\nb\r\nc\rd" gives "a\r\nb\r\nc\r\nd".
    EXPECT_EQ(se::ToCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
}

// ---- the new command's names ----

TEST(NewObjectName, DefaultsReAsksAndSplits) {
    // The first argument 1 gives "dbo." even for user "sa", 3 gives the user's name and a dot, and
    // 2 gives nothing.
    EXPECT_EQ(se::NewObjectDefault(1, "sa"), "dbo.");
    EXPECT_EQ(se::NewObjectDefault(3, "scott"), "scott.");
    EXPECT_EQ(se::NewObjectDefault(2, "scott"), "");
    // Only "dbo" or the user's name, with or without a trailing dot, counts as owner-only; "DBO."
    // does not.
    for (const char* a : {"dbo", "dbo.", "scott", "scott."}) EXPECT_TRUE(se::IsOwnerOnlyAnswer(a, "scott")) << a;
    for (const char* a : {"dbo.v", "v", "scott.v", "DBO."}) EXPECT_FALSE(se::IsOwnerOnlyAnswer(a, "scott")) << a;

    struct Split {
        const char* driver;
        const char* answer;
        const char* owner;
        const char* name;
    };
    // The split is at the first dot, so "dbo.a.b" gives owner "dbo" and name "a.b". Without an
    // owner, SQL Server takes "dbo" and Informix takes the connection's Uid, "scott".
    const Split cases[] = {
        {"[ASP]SQL Server", "sales.orders", "sales", "orders"},
        {"[ASP]SQL Server", "orders", "dbo", "orders"},
        {"[ASP]SQL Server", "[dbo].[my view]", "dbo", "my view"},
        {"[ASP]SQL Server", "dbo.a.b", "dbo", "a.b"},
        {"[ASP]SQL Server", "dbo.", "dbo", ""},
        {"[ASP]Informix", "orders", "scott", "orders"},
        {"[ASP]Informix", "informix.orders", "informix", "orders"},
    };
    for (const Split& k : cases) {
        SCOPED_TRACE(std::string(k.driver) + " " + k.answer);
        Objects o(k.driver, "dbo");
        std::string owner, name;
        se::SplitNewName(*o.conn, k.answer, owner, name);
        EXPECT_EQ(owner, k.owner);
        EXPECT_EQ(name, k.name);
    }
}

// ---- the save, against the gateway double ----

class ScriptSave : public ::testing::Test {
protected:
    ScriptSave() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        // Connects succeed; every statement answers one row with an id and
        // the fields a new object's confirming statement reads.
        gw.SetHandler([this](const HttpRequest& r) {
            const std::string key = GatewayDouble::ReplayKey(r);
            if (key == "T") return HttpReply::Text("OK<Version>2.2.0</Version><KelvoScript>ASP</KelvoScript><WebSite>IIS</WebSite>");
            if (key == "C" || key == "P") return HttpReply::Text("OK");
            return HttpReply::Text(GatewayAnswer({"id", "username", "name", "crdate", "refdate"},
                                                 {{"77", "dbo", newName, "2024-01-02 03:04:05", "2024-01-02 03:04:05"}}, 1));
        });
    }

    // ++opened gives each connection its own name, c1, c2 and so on, within one test.
    std::shared_ptr<DCItem> Open(const std::string& driver) {
        std::shared_ptr<SubStr> ss;
        KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
        const std::map<std::string, std::string> d = {
            {"DBConnName", "c" + std::to_string(++opened)},       {"ConnType", "1"},         {"Driver", driver},
            {"ConnUrl", gw.Url()},     {"ConnStr", "x=y;"},       {"Uid", "scott"},
            {"CmdTimeout", "30"},      {"ConnTimeout", "5"},      {"RowsPerComm", "50"},
            {"IsSavePwd", "True"},     {"IsUseRemDB", "False"},   {"GroupName", "My Group"}};
        for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*ss, &app);
        app.WebDCItems()->AddDCItem(c);
        c->ConnKelvo();
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        // The log is cleared after connecting, so Sent lists only what a save sends.
        gw.ClearLog();
        return c;
    }

    std::shared_ptr<TabItem> View(DCItem& c, const std::string& owner) {
        auto db = c.KelvoItems()->Add("shop", 0, false, "", {}, "", c.shared_from_this());
        db->NewItems();
        db->Views()->SetExpanded(true);
        c.KelvoItems()->SetExpanded(true);
        auto v = db->Views()->Add(owner, "orders", xpTabType_View, "", 0, 5, {}, {}, db);
        // The stored text is what a save of another name must leave unchanged.
        v->ScriptValue = "create view " + owner + ".orders as select 1 as a";
        return v;
    }

    // Each request gives one entry: SQL followed by SQL1, SQL2 and so on, joined by " | ",
    // stopping at the first missing index. Fields "drop v" and "create v" give "drop v | create
    // v".
    std::vector<std::string> Sent() const {
        std::vector<std::string> v;
        for (const auto& r : gw.Requests()) {
            std::string s = r.Field("SQL");
            for (int i = 1; r.Has("SQL" + std::to_string(i)); ++i) s += " | " + r.Field("SQL" + std::to_string(i));
            v.push_back(s);
        }
        return v;
    }

    // Members are destroyed in reverse order, so app goes before the host and the gateway it uses,
    // and the temporary home goes last.
    TempHome home;
    GatewayDouble gw;
    AppHost host;
    DBApp app;
    // Matches the view that View adds, so a save of "orders" gets a confirming row with its own
    // name.
    std::string newName = "orders";
    int opened = 0;
};

TEST_F(ScriptSave, AnotherNameFailsOnSQLServerAndIsStoredUncheckedOnOracle) {
    {
        auto c = Open("[ASP]SQL Server");
        se::ScriptTarget t;
        t.KeyType = 9;
        t.Tab = View(*c, "dbo");
        const std::string old = t.Tab->ScriptValue;
        std::string error;
        // With another name in the text, the save returns -1 before anything is sent and keeps the
        // stored text.
        EXPECT_EQ(se::SaveScript(*c, t, "create view dbo.sales as select 2 as a", error, Def), -1);
        EXPECT_EQ(error, "文本中的对象名称必须相同");
        EXPECT_TRUE(gw.Requests().empty());
        EXPECT_EQ(t.Tab->ScriptValue, old);

        // The right name goes out: the drop and the text before the check.
        EXPECT_EQ(se::SaveScript(*c, t, "create view dbo.orders as select 2 as a", error, Def), 0) << error;
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_NE(Sent()[0].find("create view dbo.orders as select 2 as a"), std::string::npos) << Sent()[0];
        EXPECT_EQ(t.Tab->ScriptValue, "create view dbo.orders as select 2 as a");
        EXPECT_EQ(t.Tab->ID, 77);
    }
    {
        gw.ClearLog();
        auto c = Open("[ASP]Oracle");
        se::ScriptTarget t;
        t.KeyType = 9;
        t.Tab = View(*c, "SCOTT");
        std::string error;
        // Oracle texts are not checked, so even a bare select is sent and stored.
        EXPECT_EQ(se::SaveScript(*c, t, "select 2 as a from dual", error, Def), 0) << error;
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_NE(Sent()[0].find("select 2 as a from dual"), std::string::npos) << Sent()[0];
        EXPECT_EQ(t.Tab->ScriptValue, "select 2 as a from dual");
    }
}

// A new view, once made, is the listed one: saving again replaces its text
// instead of making it a second time.
TEST_F(ScriptSave, ANewViewIsMadeOnceAndThenSaved) {
    auto c = Open("[ASP]SQL Server");
    auto listed = View(*c, "dbo");
    auto db = listed->Parent();
    // The confirming row must carry "fresh" for the new view to be recognised.
    newName = "fresh";
    se::ScriptTarget t;
    t.KeyType = 5;
    t.IsNew = true;
    t.Tab = std::make_shared<TabItem>();
    t.Tab->FillProperties("dbo", "fresh", xpTabType_View, "", 0, 0, {}, {}, db);
    se::PrepareScript(t);
    std::string error;
    ASSERT_EQ(se::SaveScript(*c, t, "create view dbo.fresh as select 1 as a", error, Def), 0) << error;
    // After the first save the target is no longer new, and the listed member under "dbo.fresh" is
    // the very same object.
    EXPECT_FALSE(t.IsNew);
    auto member = db->Views()->TryItem("dbo.fresh");
    ASSERT_TRUE(member);
    EXPECT_EQ(t.Tab, member);
    EXPECT_EQ(member->ScriptValue, "create view dbo.fresh as select 1 as a");
    gw.ClearLog();
    ASSERT_EQ(se::SaveScript(*c, t, "create view dbo.fresh as select 2 as a", error, Def), 0) << error;
    ASSERT_EQ(Sent().size(), 1u);
    // The second save drops and recreates the view, and the list still holds two views, orders and
    // fresh.
    EXPECT_NE(Sent()[0].find("drop view"), std::string::npos) << Sent()[0];
    EXPECT_EQ(db->Views()->Count(), 2);
}

}  // namespace
