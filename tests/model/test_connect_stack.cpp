// Connecting a stored definition against the real gateway (PHP, and in the
// "jsp." run JSP) and MariaDB of the test stack: the event sequence a window sees, the system's own
// messages for a wrong handshake, too many failed logins and a gateway of
// another version, statements paged past RowsPerComm, and cancel.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "KelvoTxTable.h"
#include "StackConnection.h"
#include "stack.h"

using apptest::AppHost;
using apptest::ReadBytes;
using apptest::TempHome;
using apptest::WriteBytes;
using kelvo_it::StackValue;

namespace {

// A copy of the stack's gateway in a folder of its own (its own failure
// counter) in the web root of the front under test, changed by edit;
// returns its URL.
std::string GatewayCopy(const std::string& folder, const std::string& from,
                        const std::function<std::string(std::string)>& edit) {
    namespace fs = std::filesystem;
    // The root and the front-relative `from` fix where the source sits: `from` is either empty or
    // ends in a slash. So "limit/" reads root + "/limit/" + file, and "" reads the stack's own
    // gateway at the root.
    const std::string root = StackValue("KELVO_STACK_WEB_ROOT");
    const std::string file = kelvo_it::GatewayFile();
    // With a root of /w, a `from` of "limit/" and a file g.php, this is /w/limit/g.php; with an
    // empty `from` it is /w/g.php.
    const std::string src = root + "/" + from + file;
    std::string text = ReadBytes(src);
    // EXPECT rather than ASSERT: an unreadable source is reported, yet the (empty) text is still
    // passed to edit and written, so the test goes on and fails later at the connect.
    EXPECT_FALSE(text.empty()) << src;
    const std::string dst = root + "/" + folder + "/" + file;
    // The copy lands one folder below the web root, beside nothing else, so the edit changes only
    // this copy and never the stack's gateway.
    WriteBytes(dst, edit(text));
    // The FPM front's PHP and Tomcat run as a user of their own: they must
    // read the copy whatever our umask.
    fs::permissions(fs::path(dst).parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                     fs::perms::group_exec | fs::perms::others_read |
                                                     fs::perms::others_exec);
    // The copy is writable only by its owner and readable by everyone, which is enough for the
    // front to serve it.
    fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    // The copy's URL assumes the stack URL's last segment is the gateway file and its folder maps
    // to the web root.
    std::string url = StackValue("KELVO_STACK_URL");
    return url.substr(0, url.rfind('/')) + "/" + folder + "/" + file;
}

// Each test gets a fresh temporary home, a host that records every call the model makes to its
// window, and an app reporting to that host.
class StackConnect : public ::testing::Test {
protected:
    StackConnect() {
        app.SetIsLinkKelvoSrv(false);
        // Every window call the app makes lands in host.Events, which the tests compare exactly or
        // search with host.Of.
        app.SetListener(&host);
        // The group must exist before any connection; the first test counts the connected items
        // under it.
        app.KelvoGroupItems()->Add("My Group");
    }

    // Connections always point at the stack database; the extra settings (HandKey, Pwd,
    // RowsPerComm) are passed through. ConnUrl is always overwritten by url, even when extra holds
    // one.
    std::shared_ptr<DCItem> Conn(const std::string& name, const std::string& url,
                                 std::map<std::string, std::string> extra = {}) {
        extra["ConnUrl"] = url;
        auto c = kelvo_it::AddStackConnection(app, name, StackValue("KELVO_STACK_DB"), extra);
        return c;
    }
    // Only what the window is told counts, so the app's reads (GetValue calls) are dropped. rfind
    // with position 0 is a prefix test.
    std::vector<std::string> Shown() const {
        std::vector<std::string> v;
        for (const auto& e : host.Events)
            if (e.rfind("GetValue(", 0) != 0) v.push_back(e);
        return v;
    }

    // Declared first, so it is constructed before host and app and destroyed after them: the
    // temporary home outlives the app that uses it.
    TempHome home;
    AppHost host;
    DBApp app;
};

TEST_F(StackConnect, ConnectsWithTheWindowsEventSequence) {
    const std::string url = StackValue("KELVO_STACK_URL");
    auto c = Conn("stack", url);
    c->ConnKelvo();
    // Stops before the event checks when the connect failed, printing the connection's own
    // message.
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(c->Status, xpDBConnStatus_Connected);
    // The tree node key the connecting images are set on.
    const std::string key = app.GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, c.get());
    const std::string driver = StackValue("KELVO_STACK_DRIVER");
    const std::string kind = kelvo_it::JspFront() ? "JSP" : "PHP";
    const std::string text = "连接到 stack [" + url + "]{" + driver + "}(" + (kind == "JSP" ? "server" : "host") +
                             "=127.0.0.1:" +
                             StackValue("KELVO_STACK_DB_PORT") + ";database=" + StackValue("KELVO_STACK_DB") +
                             ";uid=" + StackValue("KELVO_STACK_DB_USER") + ";)";
    const auto ev = Shown();
    // Thirteen events: eight fixed ones, the version line, three connect steps and the final
    // status line.
    ASSERT_EQ(ev.size(), 13u) << ::testing::PrintToString(ev);
    const std::vector<std::string> head = {"SayLetRunStatus(5," + text + ",)",
                                           "SayMessage(3," + text + ")",
                                           "DisableMenu(1)",
                                           "SetValue(TbTop_Buttons_Enabled,False,Inst)",
                                           "SetValue(TbTop_Buttons_Enabled,True,Cancel)",
                                           "SetValue(TvLeft_Nodes_Image,DBConnecting," + key + ")",
                                           "SetValue(TvLeft_Nodes_SelectedImage,DBConnecting," + key + ")",
                                           "SayMessage(3,检查服务器端脚本的版本)"};
    EXPECT_EQ(std::vector<std::string>(ev.begin(), ev.begin() + 8), head);
    // Only the version prefix and the front kind in the last bracket are checked; the brackets
    // between them may hold anything.
    EXPECT_EQ(ev[8].rfind("SayMessage(3,版本:[2.2.0][", 0), 0u) << ev[8];
    EXPECT_NE(ev[8].find("][" + kind + "])"), std::string::npos) << ev[8];
    // Steps 3 to 5 are reported here. A gateway of another version stops after step 2, and a wrong
    // handshake reaches no step at all.
    EXPECT_EQ(std::vector<std::string>(ev.begin() + 9, ev.end()),
              (std::vector<std::string>{"ConnKelvo(3)", "ConnKelvo(4)", "ConnKelvo(5)",
                                        "SayLetRunStatus(0," + url + "{" + driver + "},)"}));
    EXPECT_EQ(app.KelvoGroupItems()->Item("My Group")->ConnectedDCItems(), 1);
    // The list of used URLs is 1-based: Item(1) is its only entry.
    ASSERT_EQ(app.UsedUrls()->Count(), 1);
    EXPECT_EQ(app.UsedUrls()->Item(1)->Value, url);
    EXPECT_FALSE(c->LiveConnStr().empty());
    EXPECT_EQ(c->KelvoAppForSchema().Status(), xpDBConnStatus_Connected);
}

TEST_F(StackConnect, WrongHandshakeGivesTheSystemsMessage) {
    // Only the handshake string differs from the working connection.
    auto c = Conn("badkey", StackValue("KELVO_STACK_URL"), {{"HandKey", "not-the-key"}});
    c->ConnKelvo();
    const std::string msg = "握手串不符，设置的握手串必须与网站服务器端脚本的 HAND_KEY 常量设置一致。";
    EXPECT_EQ(c->OptString(), msg);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(c->Status, xpDBConnStatus_Unknow);
    // Exactly one error box, titled with the connection's name, carrying the same text as
    // OptString.
    EXPECT_EQ(host.Of("MsgBox(" + msg + ",16,badkey)").size(), 1u);
    // No connect step is reported: the handshake is refused before step 1.
    EXPECT_TRUE(host.Of("ConnKelvo(").empty());
}

TEST_F(StackConnect, GatewayOfAnotherVersionIsRefused) {
    // An empty `from` copies the stack's own gateway; only its version tag changes, so it answers
    // 2.3.0 where the client expects 2.2.0.
    const std::string url = GatewayCopy("model_v230", "", [](std::string t) {
        return pax::ReplaceAll(t, "<Version>2.2.0</Version>", "<Version>2.3.0</Version>");
    });
    auto c = Conn("v230", url);
    c->ConnKelvo();
    EXPECT_EQ(c->OptString(), "服务器端脚本的版本需要升级:[2.3.0]");
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(c->Status, xpDBConnStatus_Unknow);
    // Step 2 is reached but step 3 is not: the refusal comes between them.
    EXPECT_EQ(host.Of("ConnKelvo(2)").size(), 1u);
    EXPECT_TRUE(host.Of("ConnKelvo(3)").empty());
}

TEST_F(StackConnect, TooManyFailedLoginsGiveTheSystemsMessage) {
    // Copied unchanged from the limit folder, so its count of failures starts afresh for this
    // test.
    const std::string url = GatewayCopy("model_limit", "limit/", [](std::string t) { return t; });
    // std::stoi throws when the stack setting is not a number.
    const int limit = std::stoi(StackValue("KELVO_STACK_LIMIT_MAX"));
    auto c = Conn("limited", url, {{"Pwd", "wrong-password"}});
    int logins = 0;
    // The login dialog: the user tries the same password again, a few times.
    host.OnConnKelvo = [&](DCItem&, int32_t step, bool& reLogin, bool&, bool& exitSub, std::string&) {
        if (step != 1) return;
        ++logins;
        reLogin = false;
        // A stop for the test, not the outcome it expects. With a limit of 3, it would end the
        // loop on the sixth login, whereas the gateway should stop it after the third.
        exitSub = logins > limit + 2;
    };
    c->ConnKelvo();
    EXPECT_EQ(c->OptString(), "连接数据库失败的次数太多");
    EXPECT_EQ(host.Of("MsgBox(连接数据库失败的次数太多,16,limited)").size(), 1u);
    // The gateway refuses after exactly `limit` failed logins, and the client then stops asking.
    EXPECT_EQ(logins, limit);
    EXPECT_EQ(c->Status, xpDBConnStatus_Unknow);
}

TEST_F(StackConnect, StatementsPagePastRowsPerCommAndCancel) {
    const std::string db = kelvo_it::FreshDatabase("model_paging");
    // Twelve rows against RowsPerComm 5: the reads need pages of 5, 5 and 2 rows, so the loop
    // crosses two page boundaries.
    ASSERT_EQ(kelvo_it::Sql(db, "CREATE TABLE t (n INT); INSERT INTO t VALUES (1),(2),(3),(4),(5),(6),(7),(8),"
                                "(9),(10),(11),(12);")
                  .exitCode,
              0);
    auto c = Conn("paging", StackValue("KELVO_STACK_URL"), {{"RowsPerComm", "5"}});
    c->ConnKelvo();
    ASSERT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
    // ExecSQL takes its connection and database from these keys, and the statement text from the
    // host's value RtbCmd_Text.
    app.CurrRightWebDCItemKey = "paging";
    app.CurrRightKelvoItemKey = db;
    host.Values["RtbCmd_Text"] = "SELECT n FROM t ORDER BY n";
    app.ExecSQL(false);
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    ASSERT_TRUE(app.RsExecSQL);
    std::vector<std::string> rows;
    // rs refers to the app's own recordset. Its status is checked after every row, so a failure in
    // fetching the second or third page shows at that row.
    for (auto& rs = *app.RsExecSQL; !rs.IsEOF(); rs.MoveNext()) {
        rows.push_back(rs.Fields().Item("n")->Value());
        ASSERT_EQ(rs.OptStatus(), 0) << rs.OptString();
    }
    // All twelve rows, in order: no row lost or repeated at a page boundary.
    EXPECT_EQ(rows, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));

    // The user cancels a long statement: the window says so on the first
    // progress report, and the run ends as cancelled, in the user's words.
    host.Events.clear();
    host.Values["RtbCmd_Text"] = "SELECT SLEEP(20)";
    // Set before the run starts, so the first progress check already finds the user's cancel.
    host.Values["RunIsCancel"] = "True";
    app.ExecSQL(false);
    EXPECT_NE(app.OptStatus(), 0);
    EXPECT_EQ(app.OptString(), "被取消!");
    EXPECT_EQ(host.Of("SayLetRunStatus(2,,)").size(), 1u);
    EXPECT_TRUE(host.Of("SayLetRunStatus(7,,)").empty());
    EXPECT_TRUE(host.Of("ShowRightDBConnInf").empty());
}

}  // namespace
