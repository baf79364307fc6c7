// The coordinator link with real processes: a window starts the
// coordinator (the test harness) when its work file is missing, changes
// travel from one window through the coordinator to the others, the
// heartbeat's start limits, and the shutdown request.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "AppTestSupport.h"
#include "TestWait.h"
#include "DBApp.h"
#include "FileTx.h"
#include "KelvoMainSettings.h"
#include "KelvoTxTable.h"
#include "paxEventLoop.h"

using apptest::AppHost;
using apptest::ReadBytes;
using apptest::TempHome;

namespace {

SubStr& Request(const char* code, const std::map<std::string, std::string>& fields) {
    SubStr& rq = *KelvoTxItems().Item(std::string(code))->SSReqTitle();
    rq.FillItemsByXML("");
    rq.SubStrItems().Item(std::string("TxCode"))->SetStrValue(code);
    for (const auto& [k, v] : fields) rq.SubStrItems().Item(k)->SetStrValue(v);
    return rq;
}

// Runs the event loop until pred holds or the time is up.
bool WaitFor(const std::function<bool()>& pred, int seconds = 20) {
    return kelvotest::WaitFor(pred, seconds, [](int ms) { pax::Delay(ms); });
}

bool Has(const AppHost& h, const std::string& prefix) { return !h.Of(prefix).empty(); }

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        harnessLog = home.Dir + "/harness.log";
        setenv("KELVO_HARNESS_LOG", harnessLog.c_str(), 1);
        setenv("KELVO_HARNESS_LIFE", "90", 1);
        // With every debug trace on, no secret may reach a log either.
        home.SetMachineNumber("IsDebug", 1, xpIniItemDataType_BooleanValue);
    }
    ~LinkTest() override {
        unsetenv("KELVO_HARNESS_LOG");
        unsetenv("KELVO_HARNESS_LIFE");
    }
    void Window(DBApp& app, AppHost& host) {
        app.SetListener(&host);
        app.SetKelvoSrvProgram(KELVO_SRV_HARNESS);
        app.LoadWebDCItems(false);
    }
    TempHome home;
    std::string harnessLog;
};

TEST_F(LinkTest, FirstWindowStartsTheCoordinatorAndChangesReachTheOthers) {
    AppHost h1, h2;
    DBApp w1;
    auto w2p = std::make_unique<DBApp>();
    DBApp& w2 = *w2p;
    Window(w1, h1);
    ASSERT_EQ(w1.OptStatus(), 0) << w1.OptString();
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(harnessLog).find("STARTED") != std::string::npos; }))
        << home.Log();
    ASSERT_NE(w1.KelvoSrvLink(), nullptr);
    Window(w2, h2);
    ASSERT_EQ(w2.KelvoSrvLink()->OptStatus(), 0) << w2.KelvoSrvLink()->OptString() << home.Log();
    // Both windows announced themselves; the second found the coordinator
    // running and started none.
    EXPECT_TRUE(WaitFor([&] {
        const std::string log = ReadBytes(harnessLog);
        std::size_t n = 0;
        for (std::size_t p = log.find("UP NewCloseWindow"); p != std::string::npos; p = log.find("UP NewCloseWindow", p + 1))
            ++n;
        return n >= 2;
    }));

    // A new group in one window: the coordinator saves it, the other window
    // shows it, the sender does not get it back.
    w1.AddNewGroup(Request("AddNewGroup", {{"GroupName", "Shared"}}));
    ASSERT_EQ(w1.OptStatus(), 0) << w1.OptString();
    ASSERT_TRUE(WaitFor([&] { return w2.KelvoGroupItems()->TryItem("Shared") != nullptr; })) << home.Log();
    EXPECT_TRUE(Has(h2, "TvLeftNodesAdd("));
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(home.ConnFile()).find("<GroupName>Shared</GroupName>") != std::string::npos; }));
    EXPECT_EQ(h1.Of("TvLeftNodesAdd(").size(), 1u);

    // Changes one after the other from the other window, each saved.
    for (const char* g : {"Beta", "Gamma"}) {
        w2.AddNewGroup(Request("AddNewGroup", {{"GroupName", g}}));
        ASSERT_EQ(w2.OptStatus(), 0) << w2.OptString();
    }
    ASSERT_TRUE(WaitFor([&] { return w1.KelvoGroupItems()->TryItem("Gamma") != nullptr; })) << home.Log();
    for (const char* g : {"Shared", "Beta", "Gamma"})
        EXPECT_NE(ReadBytes(home.ConnFile()).find(std::string("<GroupName>") + g + "</GroupName>"), std::string::npos)
            << g;

    // A definition added in one window, changed there, reaches the other.
    std::map<std::string, std::string> def = {{"DBConnName", "remote"},     {"Driver", "[PHP]MySQL"},
                                              {"ConnUrl", "http://h/kelvo_mysql.php"}, {"GroupName", "Shared"},
                                              {"RowsPerComm", "50"},          {"IsUseRemDB", "False"},
                                              {"Pwd", "TopSecret1"},          {"IsSavePwd", "True"},
                                              {"HandKey", "HandSecret2"},     {"ProxyPwd", "ProxySecret3"}};
    w1.AddNewWebDCItem(Request("AddNewWebDCItem", def));
    ASSERT_TRUE(WaitFor([&] { return w2.WebDCItems()->TryItem("remote") != nullptr; })) << home.Log();
    EXPECT_TRUE(Has(h2, "AddNewWebDCItem(remote)"));
    auto mine = w1.WebDCItems()->Item("remote");
    mine->Remark = "changed";
    mine->ProxySrv = "proxy.local";
    mine->Update();
    ASSERT_EQ(mine->OptStatus(), 0) << mine->OptString();
    EXPECT_TRUE(WaitFor([&] { return w2.WebDCItems()->Item("remote")->Remark == "changed"; })) << home.Log();
    EXPECT_EQ(w2.WebDCItems()->Item("remote")->ProxySrv, "proxy.local");
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(home.ConnFile()).find("<Remark>changed</Remark>") != std::string::npos; }));

    // A connection open in one window cannot be removed in another.
    SubStr& conn = Request("ConnKelvo", {{"DBConnName", "remote"}});
    ASSERT_TRUE(w1.SendToKelvoSrv(conn.OutputXmlString(), 100));
    ASSERT_TRUE(WaitFor([&] { return w2.ConnOpenElsewhere() == "<remote>"; }));
    w2.DelWebDCItem(Request("DelWebDCItem", {{"DBConnName", "remote"}}));
    EXPECT_NE(w2.OptStatus(), 0);
    EXPECT_EQ(w2.OptString(), "该连接正在被另一个窗口使用");
    EXPECT_TRUE(w2.WebDCItems()->TryItem("remote"));
    SubStr& dis = Request("DisConnKelvo", {{"DBConnName", "remote"}});
    ASSERT_TRUE(w1.SendToKelvoSrv(dis.OutputXmlString(), 100));
    ASSERT_TRUE(WaitFor([&] { return w2.ConnOpenElsewhere().empty(); }));
    w2.DelWebDCItem(Request("DelWebDCItem", {{"DBConnName", "remote"}}));
    EXPECT_EQ(w2.OptStatus(), 0) << w2.OptString();
    EXPECT_TRUE(WaitFor([&] { return w1.WebDCItems()->TryItem("remote") == nullptr; }));

    // The window's layout waits for the coordinator's answer.
    w2.SaveLastStatus(Request("SaveLastStatus", {{"ToolBar", "-1"}, {"StatusBar", "0"}, {"x", "10"}, {"y", "20"}}));
    EXPECT_EQ(w2.OptStatus(), 0) << w2.OptString();

    // Shutdown: the coordinator answers, asks both windows to close, ends.
    w1.DownKelvoSrv();
    EXPECT_EQ(w1.OptStatus(), 0) << w1.OptString();
    EXPECT_TRUE(WaitFor([&] { return Has(h2, "SetValue(CloseKelvo,True,)"); })) << ReadBytes(harnessLog);
    w2p.reset();  // the window closes itself
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(harnessLog).find("STOPPED") != std::string::npos; }));
    EXPECT_FALSE(std::filesystem::exists(w1.WorkFilePath()));

    // The logs and the debug file saw the changes but none of the secrets.
    for (const std::string& file : {home.LogPath, home.TempPath + "/KelvoDebug.txt", harnessLog}) {
        const std::string text = ReadBytes(file);
        for (const char* secret : {"TopSecret1", "HandSecret2", "ProxySecret3"})
            EXPECT_EQ(text.find(secret), std::string::npos) << file << " holds " << secret;
    }
    EXPECT_NE(ReadBytes(home.LogPath).find("moFileTxCli_DownTxReq"), std::string::npos);
}

TEST_F(LinkTest, ShutdownWithoutCoordinatorReturnsAfterTheFailedConnect) {
    AppHost host;
    DBApp w;
    w.SetListener(&host);
    const auto start = pax::SteadyNow();
    w.DownKelvoSrv();
    EXPECT_NE(w.OptStatus(), 0);
    EXPECT_NE(w.OptString().find("Connect Timeout"), std::string::npos) << w.OptString();
    // Not the 5 seconds of waiting for an answer (a bound, not a timing).
    EXPECT_LT(pax::SteadyNow() - start, std::chrono::seconds(5));
}

// A coordinator that never comes up: each heartbeat starts it at most once,
// and the process stops after five starts.
TEST_F(LinkTest, HeartbeatStartsAtMostOncePerTickAndFiveTimesInAll) {
    AppHost host;
    DBApp w;
    w.SetListener(&host);
    w.SetKelvoSrvProgram("/bin/true");
    w.LoadWebDCItems(false);
    int32_t last = DBApp::KelvoSrvStartCount();
    EXPECT_GE(last, 1);
    for (int tick = 0; tick < 6; ++tick) {
        w.HeartbeatTick();
        const int32_t now = DBApp::KelvoSrvStartCount();
        EXPECT_LE(now - last, 1) << "tick " << tick;
        last = now;
    }
    EXPECT_EQ(last, 5);
    const std::string log = home.Log();
    std::size_t starts = 0;
    for (std::size_t p = log.find("Start KelvoSrv at KelvoMain"); p != std::string::npos;
         p = log.find("Start KelvoSrv at KelvoMain", p + 1))
        ++starts;
    EXPECT_LE(starts, 5u);
}

// A coordinator that takes the shutdown request and never answers it: the
// wait ends after five seconds of the loop's steady clock (a manual clock
// here, which only the waits move; the time of day plays no part).
TEST_F(LinkTest, ShutdownWaitEndsOnTheSteadyClock) {
    pax::ManualClock clock;
    pax::PlainEventLoop loop(&clock);
    pax::InstallEventLoop(&loop);
    {
        class Mute : public FileTxSrvEvents {
        public:
            void UpTxReq(const std::string&, std::string&, std::string& Res, std::string&) override { Res = "OK"; }
            void DownTxRes(const std::string&, std::string&, std::string&) override {}
        } mute;
        DBApp w;
        FileTxSrv srv;
        srv.SetEvents(&mute);
        const KelvoExchangePaths p = KelvoSrvExchangePaths();
        srv.Start(p.WorkFile, p.ReqWorkFile, p.WorkFile1, p.ReqWorkFile1, -1, 0.1);
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        const auto start = pax::SteadyNow();
        w.DownKelvoSrv();
        EXPECT_EQ(w.OptString(), "DownKelvoSrv: no answer from KelvoSrv");
        EXPECT_GE(pax::SteadyNow() - start, std::chrono::seconds(5));
        EXPECT_LT(pax::SteadyNow() - start, std::chrono::seconds(10));
        srv.Shutdown();
    }
    pax::InstallEventLoop(nullptr);
}

}  // namespace
