// The application object's statement run and the connection's pieces that
// need a gateway answer shaped on purpose: the exact event sequences,
// what is sent, the half-failed connect, the proxy after Update, and the
// small connection texts. A loopback gateway double answers.
#include <gtest/gtest.h>

#include <atomic>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "GatewayDouble.h"
#include "KelvoTxTable.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;
using kelvotest::HttpReply;
using kelvotest::HttpRequest;

namespace {

// Starts from the AddNewWebDCItem template with fixed defaults, then writes f over them. On a
// shared key f wins, so {"ConnTimeout", "10"} replaces "5". Keys not in f keep the defaults.
std::shared_ptr<SubStr> Definition(const std::map<std::string, std::string>& f) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
    std::map<std::string, std::string> d = {{"ConnType", "1"},    {"CmdTimeout", "30"},  {"ConnTimeout", "5"},
                                            {"RowsPerComm", "50"}, {"IsSavePwd", "True"}, {"IsUseRemDB", "False"},
                                            {"GroupName", "My Group"}};
    for (const auto& [k, v] : f) d[k] = v;
    for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
    return ss;
}

// Each test gets its own home, gw, host and app. Members are built in declaration order and
// destroyed in reverse, so app goes before the host and gw it was pointed at.
class AppTest : public ::testing::Test {
protected:
    AppTest() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        // Canned answers for the requests whose Opt field is "T" (version text, 2.2.0, inside the
        // accepted 2.2.x range) and "C" (plain OK), so every connect in the fixture succeeds
        // without its own handler.
        gw.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
        gw.Replay("C", "OK");
    }
    // The same, connected.
    std::shared_ptr<DCItem> Open(const std::string& name, const std::string& driver,
                                 std::map<std::string, std::string> extra = {}) {
        auto c = Conn(name, driver, extra);
        c->ConnKelvo();
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        // The log and events are cleared after the connect, so a test sees only what its own calls
        // cause.
        gw.ClearLog();
        host.Events.clear();
        return c;
    }
    // A connection of the application, on the double.
    std::shared_ptr<DCItem> Conn(const std::string& name, const std::string& driver,
                                 std::map<std::string, std::string> extra = {}) {
        // Name, driver and URL are written over extra, so every connection made here points at gw
        // whatever the caller passes.
        extra["DBConnName"] = name;
        extra["Driver"] = driver;
        extra["ConnUrl"] = gw.Url();
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*Definition(extra), &app);
        app.WebDCItems()->AddDCItem(c);
        return c;
    }
    // Drops every event beginning with "GetValue(": rfind with position 0 is a prefix test. This
    // lets expectations ignore the questions asked of the host.
    std::vector<std::string> NoQueries() const {
        std::vector<std::string> v;
        for (const auto& e : host.Events)
            if (e.rfind("GetValue(", 0) != 0) v.push_back(e);
        return v;
    }

    // Declaration order matters: see the fixture's lifetime note.
    TempHome home;
    GatewayDouble gw;
    AppHost host;
    DBApp app;
};

TEST_F(AppTest, ExecSQLEventSequenceAndWhatIsSent) {
    Open("my", "[PHP]MySQL");
    app.CurrRightWebDCItemKey = "my";
    app.CurrRightKelvoItemKey = "demo";
    const std::string sql = "select id\nfrom t";
    // The key holds LF only while the editor text below has CR LF, so for this PHP connection the
    // line break reaches gw as LF.
    gw.Replay(GatewayDouble::StatementKey(sql, "demo"), GatewayAnswer({"id"}, {{"1"}, {"2"}}, 1));
    host.Values["RtbCmd_Text"] = "select id\r\nfrom t";
    app.ExecSQL(true);
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    // The whole sequence in order. SayMessage carries the statement in its LF form, the same text
    // that was sent.
    EXPECT_EQ(host.Events, (std::vector<std::string>{"GetValue(IsBusy,)",
                                                     "SetCurrRightView(10)",
                                                     "GetValue(RtbCmd_SelText,)",
                                                     "GetValue(RtbCmd_Text,)",
                                                     "SayUseTime(1)",
                                                     "SayLetRunStatus(1,,)",
                                                     "DisableMenu(1)",
                                                     // Cancel stays on: the busy state enabled it.
                                                     "SetValue(TbTop_Buttons_Enabled,False,Inst)",
                                                     "SayMessage(3," + sql + ")",
                                                     "ShowRightDBConnInf(True)",
                                                     "SayLetRunStatus(0,,)"}));
    ASSERT_TRUE(app.RsExecSQL);
    EXPECT_EQ(app.RsExecSQL->Fields().Item("id")->Value(), "1");
    // A fresh statement run lands on page 1.
    EXPECT_EQ(app.CurrPage, 1);
    ASSERT_EQ(gw.Requests().size(), 1u);
    EXPECT_EQ(gw.Requests()[0].Field("DB"), "demo");
    // TotalSQL "0" means no prefix statements travel with this one, unlike the dirty-read case
    // below, where it is "1".
    EXPECT_EQ(gw.Requests()[0].Field("TotalSQL"), "0");
}

TEST_F(AppTest, ExecSQLEdgeCases) {
    auto ora = Open("ora", "[PHP]Oracle");
    app.CurrRightWebDCItemKey = "ora";
    app.CurrRightKelvoItemKey = "SCOTT";

    // Busy: nothing but the question.
    host.Values["IsBusy"] = "True";
    // With IsBusy answered "True", only the busy question is asked and nothing is sent.
    app.ExecSQL(false);
    EXPECT_EQ(host.Events, (std::vector<std::string>{"GetValue(IsBusy,)"}));
    host.Values.erase("IsBusy");

    // Nothing to run: the result view, nothing else.
    host.Events.clear();
    // Neither selection nor text: only the view switch happens, once the GetValue questions are
    // filtered out.
    app.ExecSQL(false);
    EXPECT_EQ(NoQueries(), (std::vector<std::string>{"SetCurrRightView(10)"}));
    EXPECT_EQ(app.OptStatus(), 0);

    // The selection wins; Oracle gets no database; CR LF stays unless IsUnix.
    gw.Replay(GatewayDouble::StatementKey("select 1\r\nfrom dual", ""), GatewayAnswer({"x"}, {{"1"}}, 1));
    host.Values["RtbCmd_SelText"] = "select 1\r\nfrom dual";
    // This text never reaches gw, because the only recorded answer is keyed on the selection.
    host.Values["RtbCmd_Text"] = "ignored";
    app.ExecSQL(false);
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    EXPECT_EQ(gw.Requests().back().Field("DB"), "");

    // A failure: error status and the message, no result shown.
    host.Events.clear();
    host.Values["RtbCmd_SelText"] = "select broken";
    // The recorded answer is the database's error text, so the run must fail and surface it.
    gw.Replay(GatewayDouble::StatementKey("select broken", ""), "ORA-00923: FROM keyword not found");
    app.ExecSQL(false);
    EXPECT_NE(app.OptStatus(), 0);
    const auto ev = NoQueries();
    ASSERT_GE(ev.size(), 2u);
    // The failure ends with status 7 followed by a message of kind 2 that starts with the error
    // text.
    EXPECT_EQ(ev[ev.size() - 2], "SayLetRunStatus(7,,)");
    EXPECT_EQ(ev.back().rfind("SayMessage(2,ORA-00923", 0), 0u) << ev.back();
    EXPECT_TRUE(host.Of("ShowRightDBConnInf").empty());

    // No right-hand connection: only the free status.
    host.Events.clear();
    // Without a right-hand connection key, only the free status is reported and nothing is sent.
    app.CurrRightWebDCItemKey.clear();
    app.ExecSQL(false);
    EXPECT_EQ(NoQueries(), (std::vector<std::string>{"SayLetRunStatus(0,,)"}));
    (void)ora;
}

TEST_F(AppTest, DirtyReadStatementsAndTheDatabaseArgument) {
    auto mssql = Open("ms", "[ASP]SQL Server", {{"IsDirtyRead", "True"}, {"IsUseTran", "True"}});
    mssql->KelvoApp().SetCurrDatabase("kept");
    // Dirty read with transactions on SQL Server: the key expects the isolation statement as a
    // prefix, run in the client's current database "kept".
    gw.Replay(GatewayDouble::StatementKey("select 1", "kept", 1, 0, {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"}),
              GatewayAnswer({"x"}, {{"1"}}, 1));
    // An empty database argument sends the statement in the current database and leaves it
    // unchanged, as the CurrDatabase check below confirms.
    auto rs = mssql->ExecSQL("select 1", "", 0, "");
    ASSERT_TRUE(rs) << mssql->OptString();
    const HttpRequest r = gw.Requests().back();
    EXPECT_EQ(r.Field("TotalSQL"), "1");
    EXPECT_EQ(r.Field("SQL1"), "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
    // With IsUseTran set, the request is flagged IsTrans "-1".
    EXPECT_EQ(r.Field("IsTrans"), "-1");
    // An empty database leaves the client's current one.
    EXPECT_EQ(mssql->KelvoApp().CurrDatabase(), "kept");

    // Informix asks for the server's date order when it connects.
    gw.Replay(GatewayDouble::StatementKey("select ''||created||'' as date,year(created) as year,month(created) as "
                                          "month,day(created) as day from systables where tabname = 'systables'",
                                          ""),
              GatewayAnswer({"date", "year", "month", "day"}, {{"05/31/2004", "2004", "5", "31"}}, 1));
    // The date-order question is recorded before Open because the connect itself sends it. The
    // sample "05/31/2004" with 2004, 5, 31 gives "MDY4/".
    auto ifx = Open("ifx", "[PHP]Informix", {{"IsDirtyRead", "True"}, {"IsUseTran", "False"}});
    EXPECT_EQ(ifx->DBDate(), "MDY4/");
    ifx->ExecSQL("select 1", "", 0, "");
    // With IsUseTran false, no isolation statement is prefixed (TotalSQL "0"). After it is
    // switched on below, the Informix form "set isolation to dirty read" is sent as SQL1.
    EXPECT_EQ(gw.Requests().back().Field("TotalSQL"), "0");
    ifx->IsUseTran = true;
    ifx->ExecSQL("select 1", "", 0, "");
    EXPECT_EQ(gw.Requests().back().Field("SQL1"), "set isolation to dirty read");
}

// One login serves both clients of a connection: the catalogue client logs
// in as the statement client just did, without a request of its own, and
// its requests carry the same login.
TEST_F(AppTest, OneLoginRequestServesBothClients) {
    auto c = Conn("one", "[PHP]MySQL", {{"Uid", "u"}, {"Pwd", "p"}});
    std::atomic<int> connects{0};
    // Counts the "C" requests. A second login would be refused with "Too many connections", so the
    // catalogue client must reuse the first login.
    gw.SetHandler([&](const HttpRequest& r) {
        const std::string opt = r.Field("Opt");
        if (opt == "T") return HttpReply::Text("OK<Version>2.2.7</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
        if (opt == "C") return HttpReply::Text(++connects == 1 ? "OK" : "Too many connections");
        return HttpReply::Text(GatewayAnswer({"Database"}, {{"shop"}}, 1));
    });
    c->ConnKelvo();
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(c->Status, xpDBConnStatus_Connected);
    EXPECT_EQ(connects.load(), 1);
    ASSERT_EQ(c->KelvoAppForSchema().Status(), xpDBConnStatus_Connected);
    c->KelvoAppForSchema().Execute("show databases");
    EXPECT_EQ(c->KelvoAppForSchema().OptStatus(), 0) << c->KelvoAppForSchema().OptString();
    const HttpRequest last = gw.Requests().back();
    // The schema client's statement goes out as Opt "E" and carries the same Uid and Pwd without a
    // second "C".
    EXPECT_EQ(last.Field("Opt"), "E");
    EXPECT_EQ(last.Field("Pwd"), "p");
    EXPECT_EQ(last.Field("Uid"), "u");
    EXPECT_EQ(connects.load(), 1);
}

// Versions: 2.2.x passes, anything else is refused unless the window's
// upgrade step asks to log in again.
TEST_F(AppTest, ScriptVersionCheck) {
    struct Case {
        const char* version;
        bool accepted;
    };
    // Only 2.2.7 lies in 2.2.x. "2.3.0", "3.2.1" and the empty version are refused.
    for (const Case& v : {Case{"2.2.7", true}, Case{"2.3.0", false}, Case{"3.2.1", false}, Case{"", false}}) {
        SCOPED_TRACE(v.version);
        gw.ClearLog();
        host.Events.clear();
        // Each case gets a distinct name ("v2.2.7", …, "v" for the empty one), so every iteration
        // adds a new connection.
        const std::string name = std::string("v") + v.version;
        auto c = Conn(name, "[PHP]MySQL", {{"Uid", "u"}, {"Pwd", "p"}});
        // The handler captures v by reference. This holds because ConnKelvo runs within the same
        // iteration, and each iteration replaces the handler.
        gw.SetHandler([&](const HttpRequest& r) {
            if (r.Field("Opt") == "T")
                return HttpReply::Text(std::string("OK<Version>") + v.version + "</Version><KelvoScript>PHP</KelvoScript>");
            return HttpReply::Text("OK");
        });
        c->ConnKelvo();
        EXPECT_EQ(c->Status == xpDBConnStatus_Connected, v.accepted) << c->OptString();
        // A refused version raises host step ConnKelvo(2) exactly once; an accepted one never
        // does.
        EXPECT_EQ(host.Of("ConnKelvo(2)").size(), v.accepted ? 0u : 1u);
        if (!v.accepted) {
            EXPECT_EQ(c->OptString(), std::string("服务器端脚本的版本需要升级:[") + v.version + "]");
            EXPECT_NE(c->OptStatus(), 0);
        }
    }
    // The window stops it with a text of its own.
    auto c = Conn("stopped", "[PHP]MySQL", {{"Uid", "u"}, {"Pwd", "p"}});
    // The callback sets its own text at step 2 and asks to leave at step 1. The test expects that
    // text as OptString and the connection left unopened.
    host.OnConnKelvo = [](DCItem&, int32_t step, bool&, bool&, bool& exitSub, std::string& opt) {
        if (step == 2) opt = "upgrade declined";
        if (step == 1) exitSub = true;
    };
    // Every request, the connect included, is answered with version 2.3.0.
    gw.SetHandler([](const HttpRequest&) { return HttpReply::Text("OK<Version>2.3.0</Version>"); });
    c->ConnKelvo();
    EXPECT_EQ(c->OptString(), "upgrade declined");
    EXPECT_EQ(c->Status, xpDBConnStatus_Unknow);
}

// Without a login dialog a connection that does not keep its password is
// not opened, and nothing is sent.
TEST_F(AppTest, LoginNeededWithoutHostGivesUp) {
    // IsSavePwd "False" with a host that offers no login dialog.
    auto c = Conn("nopwd", "[PHP]MySQL", {{"IsSavePwd", "False"}});
    c->ConnKelvo();
    EXPECT_EQ(c->OptStatus(), 0);
    EXPECT_EQ(c->Status, xpDBConnStatus_Unknow);
    EXPECT_TRUE(gw.Requests().empty());
    // Only step ConnKelvo(1) and the free status are reported; the status text shows the URL with
    // the driver in braces.
    EXPECT_EQ(NoQueries(), (std::vector<std::string>{"ConnKelvo(1)", "SayLetRunStatus(0," + gw.Url() + "{[PHP]MySQL},)"}));
}

// Update hands the proxy to both gateway clients, in the coordinator (and
// a window applying a change) and in the window that sends it.
TEST_F(AppTest, UpdatePassesTheProxyOn) {
    auto c = Conn("px", "[PHP]MySQL");
    // Server mode, the coordinator's form named in the test's heading comment.
    app.SetIsServer(true);
    std::shared_ptr<SubStr> up;
    KelvoTxItems().Item(std::string("UpdateWebDCItem"))->CopySubStr(up, 0);
    // The update starts from c's own current fields, so only the three proxy fields set next
    // differ.
    c->SaveToDefinition(*up);
    up->SubStrItems().Item(std::string("AccessType"))->SetStrValue("2");
    up->SubStrItems().Item(std::string("ProxySrv"))->SetStrValue("127.0.0.1");
    // gw's own port is used as the proxy, so any proxied request lands on gw.
    up->SubStrItems().Item(std::string("ProxyPort"))->SetStrValue(std::to_string(gw.Port()));
    c->Update(up);
    EXPECT_EQ(c->ProxySrv, "127.0.0.1");
    for (::KelvoApp* k : {&c->KelvoApp(), &c->KelvoAppForSchema()}) {
        EXPECT_EQ(k->HttpItem().ProxySrv(), "127.0.0.1");
        EXPECT_EQ(k->HttpItem().ProxyPort(), gw.Port());
    }
    // The proxy is used: a gateway on a host that does not exist is reached
    // through it.
    c->SetConnUrl("http://gateway.invalid/kelvo_mysql.php");
    gw.SetHandler([](const HttpRequest&) { return HttpReply::Text("OK<Version>2.2.1</Version>"); });
    c->KelvoAppForSchema().GetScriptVersion("MySQL");
    EXPECT_EQ(c->KelvoAppForSchema().OptStatus(), 0) << c->KelvoAppForSchema().OptString();
    ASSERT_FALSE(gw.Requests().empty());
    EXPECT_NE(gw.Requests().back().target.find("gateway.invalid"), std::string::npos);
}

TEST_F(AppTest, DisConnKelvoSteps) {
    auto c = Conn("d", "[PHP]MySQL");
    // Status and group count are set by hand, so the disconnect runs without any gateway traffic.
    c->Status = xpDBConnStatus_Connected;
    app.KelvoGroupItems()->Add("My Group")->SetConnectedDCItems(1);
    c->KelvoItems()->SetExpanded(true);
    c->SrvLogins()->SetExpanded(true);
    app.DisConnKelvo("d");
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    EXPECT_EQ(c->Status, xpDBConnStatus_Unknow);
    EXPECT_EQ(app.KelvoGroupItems()->Item("My Group")->ConnectedDCItems(), 0);
    EXPECT_FALSE(c->KelvoItems()->Expanded());
    EXPECT_FALSE(c->SrvLogins()->Expanded());
    const std::string key = app.GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, c.get());
    // Exactly two events: the disconnect with the tree key and name, then OptTsCmdClick.
    EXPECT_EQ(host.Events, (std::vector<std::string>{"DisConnKelvo(" + key + ",d)", "OptTsCmdClick"}));
    // A second disconnect changes no count.
    app.DisConnKelvo("d");
    EXPECT_EQ(app.KelvoGroupItems()->Item("My Group")->ConnectedDCItems(), 0);
    // An unknown connection name sets a non-zero status.
    app.DisConnKelvo("nope");
    EXPECT_NE(app.OptStatus(), 0);
}

// What the user typed for a connection is there again after a disconnect
// and a new connect: the script object and its text are kept.
TEST_F(AppTest, ReconnectKeepsTheScript) {
    auto c = Open("s", "[PHP]MySQL");
    const auto script = c->CurrSQLFileItem;
    script->SQLText = "select 1;\r\nselect 'not saved yet'";
    script->IsChgText = true;
    app.DisConnKelvo("s");
    c->ConnKelvo();
    ASSERT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
    // Same object, not just an equal one: the shared_ptr compares by identity.
    EXPECT_EQ(c->CurrSQLFileItem, script);
    EXPECT_EQ(c->CurrSQLFileItem->SQLText, "select 1;\r\nselect 'not saved yet'");
    EXPECT_TRUE(c->CurrSQLFileItem->IsChgText);
}

TEST_F(AppTest, CurrentRightRecordsAndSetCurrRight) {
    auto c = Conn("r", "[PHP]MySQL");
    auto db = c->KelvoItems()->Add("demo", 0, false, "", {}, "", c);
    db->NewItems();
    db->Tables()->Add("-", "t1", xpTabType_Table, "", 0, 0, {}, {}, db);
    db->Views()->Add("-", "v1", xpTabType_View, "", 0, 0, {}, {}, db);
    app.SetCurrRight(xpCR_CurrRightWebDCItemKey, "r", xpRightView_DBConnInf);
    app.SetCurrRight(xpCR_CurrRightKelvoItemKey, "demo", xpRightView_DBConnInf);
    app.SetCurrRight(xpCR_CurrRightKelvoTabItemKey, "-.t1", xpRightView_DBConnInf);
    // Selector 5 with "ignored" leaves the keys as they were; the tab key checked next is still
    // "-.t1".
    app.SetCurrRight(5, "ignored", xpRightView_DBConnInf);
    EXPECT_EQ(app.CurrRightKelvoTabItemKey, "-.t1");
    EXPECT_EQ(app.CurrRightWebDCItem(), c);
    EXPECT_EQ(app.CurrRightKelvoItem(), db);
    // In these views the tab key "-.t1" resolves among the tables to t1.
    for (xpRightView v : {xpRightView_TabInf, xpRightView_TabContent, xpRightView_RefInf}) {
        app.SetCurrRight(xpCR_CurrRightView, "", v);
        ASSERT_TRUE(app.CurrRightWebTabItem()) << v;
        EXPECT_EQ(app.CurrRightWebTabItem()->TabName, "t1");
    }
    // In these views no table is current, whatever the tab key holds.
    for (xpRightView v : {xpRightView_TabTriInf, xpRightView_SysTabColInf, xpRightView_DBInf, xpRightView_ViewInf}) {
        app.SetCurrRight(xpCR_CurrRightView, "", v);
        EXPECT_FALSE(app.CurrRightWebTabItem()) << v;
    }
    // In the view-content view the same kind of key is looked up among the views.
    app.CurrRightKelvoTabItemKey = "-.v1";
    app.SetCurrRight(xpCR_CurrRightView, "", xpRightView_ViewContent);
    EXPECT_EQ(app.CurrRightWebTabItem()->TabName, "v1");
}

// A connection whose statement writer gives a fixed browse statement.
class BrowseConn : public DCItem {
public:
    // Records the what value as a number, the first text argument and the table's OrderBy at the
    // moment GetSQL is called.
    std::string LastWhat;
    std::string GetSQL(const std::shared_ptr<TabItem>& t, xpWhatSQL what, const std::string& a1, const std::string&,
                       const std::string&) override {
        LastWhat = std::to_string(what) + "," + a1 + "," + t->OrderBy;
        return "select * from t1 order by " + t->OrderBy;
    }
};

TEST_F(AppTest, GetTabContentEventSequence) {
    auto c = std::make_shared<BrowseConn>();
    c->FillFromDefinition(*Definition({{"DBConnName", "b"}, {"Driver", "[PHP]MySQL"}, {"ConnUrl", gw.Url()}}), &app);
    app.WebDCItems()->AddDCItem(c);
    c->ConnKelvo();
    ASSERT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
    auto db = c->KelvoItems()->Add("demo", 0, false, "", {}, "", c);
    db->NewItems();
    auto t1 = db->Tables()->Add("-", "t1", xpTabType_Table, "", 0, 0, {}, {}, db);
    t1->ColItems()->Add("n", "3", 4, 10, 0, true, "", "", false, t1);
    app.CurrRightWebDCItemKey = "b";
    app.CurrRightKelvoItemKey = "demo";
    app.CurrRightKelvoTabItemKey = "-.t1";
    app.CurrRightView = xpRightView_TabContent;
    // The key uses the statement BrowseConn returns, with "n desc" taken from GetTabContent's
    // first argument.
    gw.Replay(GatewayDouble::StatementKey("select * from t1 order by n desc", "demo"), GatewayAnswer({"n"}, {{"2"}, {"1"}}, 1));
    host.Events.clear();
    app.GetTabContent("n desc", false, false);
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    // Shows that GetTabContent puts "n desc" into t1's OrderBy before GetSQL is called with what 7
    // and "ForBrowse".
    EXPECT_EQ(c->LastWhat, "7,ForBrowse,n desc");
    // Unlike ExecSQL, there is no menu or toolbar step between the running status and the message.
    EXPECT_EQ(NoQueries(), (std::vector<std::string>{"SetCurrRightView(9)", "SayUseTime(1)", "SayLetRunStatus(1,,)",
                                                     "SayMessage(3,select * from t1 order by n desc)",
                                                     "ShowRightDBConnInf(True)", "SayLetRunStatus(0,,)"}));
    EXPECT_EQ(gw.Requests().back().Field("DB"), "demo");
    ASSERT_TRUE(app.RsExecSQL->Fields().Item("n"));
    EXPECT_EQ(app.RsExecSQL->Fields().Item("n")->Value(), "2");

    // A table the pane does not know: the error is shown.
    host.Events.clear();
    // A key that names no table of "demo" fails the read and reports status 7 once.
    app.CurrRightKelvoTabItemKey = "-.gone";
    app.GetTabContent("", false, false);
    EXPECT_NE(app.OptStatus(), 0);
    EXPECT_EQ(host.Of("SayLetRunStatus(7,,)").size(), 1u);
}

TEST(ConnTexts, ConnectionTextDisplayAndDriver) {
    DCItem c;
    c.Driver = "[PHP]MySQL";
    c.ConnStr = "host=db;database=\\~MapPath~/x\\~/MapPath~/";
    c.Uid = "u";
    c.SetConnUrl("http://h/k.php");
    // The driver goes in braces, ConnStr is kept as it is and uid is appended; Pwd does not
    // appear.
    EXPECT_EQ(c.ConnectionText(), "driver={[PHP]MySQL};host=db;database=\\~MapPath~/x\\~/MapPath~/;uid=u;");
    // The MapPath markers are stripped from the display, so the database part becomes "x". Its ";"
    // goes with the marker, which is why "uid" follows directly.
    EXPECT_EQ(c.DisplayConnText(), "[http://h/k.php]{[PHP]MySQL}(host=db;database=xuid=u;)");
    c.IsUserConnStr = true;
    c.ConnStr = "dsn=x;";
    // With IsUserConnStr, ConnStr is used without the driver part.
    EXPECT_EQ(c.ConnectionText(), "dsn=x;uid=u;");
    // The bracketed prefix is dropped when present; a driver without one comes back whole.
    EXPECT_EQ(c.ShorDriver(), "MySQL");
    c.Driver = "SQL Server";
    EXPECT_EQ(c.ShorDriver(), "SQL Server");
    c.Driver = "[iSQL*Plus]Oracle 9i";
    EXPECT_EQ(c.ShorDriver(), "Oracle 9i");
    // Refresh of a connection that is not open touches nothing.
    bool show = true;
    // Refresh on a connection that is not open leaves the status at 0.
    c.Refresh(true, true, show);
    EXPECT_EQ(c.OptStatus(), 0);
}

TEST(ConnTexts, InformixDateOrder) {
    struct Case {
        const char* sample;
        int y, m, d;
        const char* code;
    };
    // Each sample is paired with its year, month and day, giving a code of order letters, year
    // digits and separator. In the last case the day reads 30 against 31, so no code is found.
    const Case cases[] = {{"05/31/2004", 2004, 5, 31, "MDY4/"}, {"31.05.2004", 2004, 5, 31, "DMY4."},
                          {"2004-05-31", 2004, 5, 31, "Y4MD-"}, {"2004-31-05", 2004, 5, 31, "Y4DM-"},
                          {"05/31/04", 2004, 5, 31, "MDY2/"},   {"31/05/04", 2004, 5, 31, "DMY2/"},
                          {"04-05-31", 2004, 5, 31, "Y2MD-"},   {"04-31-05", 2004, 5, 31, "Y2DM-"},
                          {"20040531", 2004, 5, 31, "Y4MD"},        {"05/30/2004", 2004, 5, 31, ""}};
    for (const Case& c : cases) EXPECT_EQ(GetDateFormat(c.sample, c.y, c.m, c.d), c.code) << c.sample;
}

}  // namespace
