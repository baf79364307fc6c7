// The coordinator program with real processes: KelvoSrv3 under the
// offscreen platform and headless browser windows (kelvo_test_window),
// each in a home of its own. Changes travel from one window through the
// coordinator to the others and into the connection file; the end closes
// every window, busy ones too; a killed coordinator is started again by a
// window's heartbeat without losing a change.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>

#include "SrvTestSupport.h"
#include "paxCodePage.h"

using srvtest::Proc;
using srvtest::ReadBytes;
using srvtest::TempHome;
using srvtest::WaitFor;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class SrvProcs : public ::testing::Test {
protected:
    SrvProcs() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KELVO_SRV_PROGRAM", KELVO_SRV3, 1);
    }
    ~SrvProcs() override {
        if (HasFailure())
            for (std::size_t i = 0; i < windows.size(); ++i)
                std::cerr << "---- window " << i + 1 << " ----\n" << windows[i]->Out() << std::endl;
        windows.clear();
        srv.reset();
        // A coordinator that a window started is no child of ours: the lock
        // file names it, and it holds the lock while it runs.
        const std::string lock = KelvoSrvLockFilePath(home.TempPath);
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
                const long pid = std::atol(ReadBytes(lock).c_str());
                if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
            ::close(fd);
        }
        if (HasFailure()) std::cerr << "---- log ----\n" << home.Log() << std::endl;
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("KELVO_SRV_PROGRAM");
    }

    std::size_t Starts() const { return Count(home.Log(), "]Start KelvoSrv\n"); }

    void StartSrv() {
        const std::size_t before = Starts();
        srv = std::make_unique<Proc>(KELVO_SRV3, false, home.Dir + "/srv.out");
        ASSERT_TRUE(WaitFor([&] { return Starts() > before; })) << home.AllLogs();
    }

    // A window, linked to the coordinator (a heartbeat reconnects a link
    // that a slow start missed).
    Proc& Window(const std::string& name) {
        windows.push_back(std::make_unique<Proc>(KELVO_TEST_WINDOW, true, home.Dir + "/" + name + ".err"));
        Proc& w = *windows.back();
        auto ready = w.WaitLine("READY ");
        EXPECT_TRUE(ready) << name << ": " << w.Out();
        if (ready && *ready != "READY " + std::to_string(w.Pid()) + " 0") Linked(w);
        return w;
    }

    // What the browser started with "/shutdown" does. Its link gives the
    // coordinator one second to register it, which a coordinator busy with
    // a request can miss: the user then asks again.
    std::string Shutdown() {
        std::string last = "no answer";
        for (int i = 0; i < 5; ++i) {
            Proc p(KELVO_TEST_WINDOW, true, home.Dir + "/shutdown.err", {"shutdown"});
            auto l = p.WaitLine("DONE down ");
            p.WaitExit();
            last = l ? *l : std::string("no answer");
            if (last.find("Connect Timeout") == std::string::npos) break;
        }
        return last;
    }

    void Linked(Proc& w) {
        for (int i = 0; i < 10; ++i) {
            auto r = w.Do("heartbeat");
            if (r && *r == "DONE heartbeat 0 OK") return;
        }
        ADD_FAILURE() << "no link: " << w.Out();
    }

    // A request from the coordinator of that code whose text holds marker.
    static bool WaitDown(Proc& w, const std::string& code, const std::string& marker, int seconds = 40) {
        return WaitFor(
            [&] {
                for (const std::string& l : w.Lines())
                    if (l.rfind("DOWN " + code + " ", 0) == 0 && l.find(marker) != std::string::npos) return true;
                return false;
            },
            seconds);
    }

    TempHome home;
    std::unique_ptr<Proc> srv;
    std::vector<std::unique_ptr<Proc>> windows;
};

TEST_F(SrvProcs, ChangesReachEveryOtherWindowAndTheConnectionFile) {
    // With the debug switch on, the programs log the most.
    TempHome::SetDebug(true);
    StartSrv();
    Proc& w1 = Window("w1");
    Proc& w2 = Window("w2");

    EXPECT_EQ(w1.Do("group Alpha"), "DONE group 0 OK");
    ASSERT_TRUE(WaitDown(w2, "AddNewGroup", "<GroupName>Alpha<"));
    EXPECT_TRUE(w2.WaitLine("EVENT TvLeftNodesAdd(")) << w2.Out();
    EXPECT_NE(ReadBytes(home.ConnFile()).find("<GroupName>Alpha</GroupName>"), std::string::npos);

    // The window's layout is stored, not passed on; the font both.
    EXPECT_EQ(w1.Do("status -1 0 10 20"), "DONE status 0 OK");
    EXPECT_EQ(TempHome::StoredUserText("LastStatus"), "<TB>1</TB><SB>0</SB><x>10</x><y>20</y>");
    EXPECT_EQ(w1.Do("font Courier 10.5"), "DONE font 0 OK");
    ASSERT_TRUE(WaitDown(w2, "SetCmdTextFont", "Courier"));
    EXPECT_EQ(TempHome::StoredUserText("TextFontName"), "Courier");
    EXPECT_EQ(TempHome::StoredUserText("TextFontSize"), "10.5");
    EXPECT_EQ(TempHome::StoredUser("TextFontBold")->DWord, 1u);
    EXPECT_EQ(TempHome::StoredUser("TextFontItalic")->DWord, 0u);

    // A connection with its secrets reaches the other window.
    EXPECT_EQ(w1.Do("conn Conn1 Sekr1tPw"), "DONE conn 0 OK");
    ASSERT_TRUE(w2.WaitLine("EVENT AddNewWebDCItem(Conn1)"));

    // The other way round. Each window gets the requests in the order the
    // coordinator took them, so what came before this one is complete.
    EXPECT_EQ(w2.Do("group Beta"), "DONE group 0 OK");
    ASSERT_TRUE(WaitDown(w1, "AddNewGroup", "<GroupName>Beta<"));
    EXPECT_EQ(w1.Out().find("GroupName>Alpha"), std::string::npos) << "the sender gets its own change back";
    EXPECT_EQ(w1.Out().find("DOWN AddNewWebDCItem"), std::string::npos);
    EXPECT_EQ(w2.Out().find("GroupName>Beta"), std::string::npos) << "the sender gets its own change back";
    EXPECT_EQ(w2.Out().find("DOWN SaveLastStatus"), std::string::npos) << w2.Out();
    // A name beyond GBK travels through the exchange files and into the
    // connection file (both in the code page) whole.
    EXPECT_TRUE(w2.Do("group Gamma测试组😀"));
    w2.Send("groups");
    auto groups = w2.WaitLine("GROUPS ");
    ASSERT_TRUE(groups);
    for (const char* g : {"<Alpha>", "<Beta>", "<Gamma测试组😀>"})
        EXPECT_NE(groups->find(g), std::string::npos) << *groups;
    ASSERT_TRUE(WaitDown(w1, "AddNewGroup", "<GroupName>Gamma测试组😀<"));
    const std::string file = ReadBytes(home.ConnFile());
    for (const char* g : {"Alpha", "Beta", "Gamma测试组😀"})
        EXPECT_NE(file.find(pax::Utf8ToGb18030(std::string("<GroupName>") + g + "</GroupName>")), std::string::npos)
            << g;

    // A code the table does not know is answered with its error.
    auto before = w1.Out().size();
    EXPECT_EQ(w1.Do("raw <TxCode>NoSuchCode</TxCode><Pwd>Sekr1tPw</Pwd><ProxyPwd>Sekr1tPwP</ProxyPwd>"),
              "DONE raw 0 OK");
    auto answer = w1.WaitLine("ANSWER ", before);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rfind("ANSWER RaiseEvent UpTxReq Fail:", 0), 0u) << *answer;
    EXPECT_NE(answer->find("TxCode=NoSuchCode"), std::string::npos);

    EXPECT_EQ(Shutdown(), "DONE down 0 OK");
    EXPECT_EQ(srv->WaitExit(), 0);
    // No password, proxy password or handshake in any log of the home.
    const std::string logs = home.AllLogs();
    EXPECT_NE(logs.find("NoSuchCode"), std::string::npos) << "the failure is logged";
    EXPECT_EQ(logs.find("Sekr1t"), std::string::npos) << logs;
}

TEST_F(SrvProcs, ASecondCoordinatorEndsAtOnce) {
    StartSrv();
    Proc second(KELVO_SRV3, false, home.Dir + "/srv2.out");
    EXPECT_EQ(second.WaitExit(), 0);
    EXPECT_TRUE(srv->Running());
    Proc& w = Window("w");
    EXPECT_EQ(w.Do("group Delta"), "DONE group 0 OK");
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(home.ConnFile()).find("<GroupName>Delta<") != std::string::npos; }));
    EXPECT_EQ(Starts(), 1u);
}

TEST_F(SrvProcs, DownKelvoSrvClosesEveryWindowBusyOnesTooAndEnds) {
    StartSrv();
    Proc& w1 = Window("w1");
    Proc& w2 = Window("w2");
    // w2 cannot answer: the change passed on to it stays open, and the
    // close request that follows must wait for it, not pass it by.
    ASSERT_EQ(::kill(w2.Pid(), SIGSTOP), 0);
    EXPECT_EQ(w1.Do("group Epsilon"), "DONE group 0 OK");
    EXPECT_EQ(Shutdown(), "DONE down 0 OK");
    ASSERT_TRUE(w1.WaitLine("CLOSED")) << w1.Out();
    // Longer than the few rounds of the close request take.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(srv->Running());
    ASSERT_EQ(::kill(w2.Pid(), SIGCONT), 0);
    auto closed = w2.WaitLine("CLOSED");
    ASSERT_TRUE(closed) << w2.Out();
    const std::string out = w2.Out();
    EXPECT_LT(out.find("GroupName>Epsilon"), out.find("EVENT SetValue(CloseKelvo,True,)")) << out;
    EXPECT_EQ(srv->WaitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(home.WorkFile()));
    EXPECT_NE(home.Log().find("KelvoSrv Stopped"), std::string::npos);
}

TEST_F(SrvProcs, AWindowThatLeavesOrDiesReleasesItsConnections) {
    StartSrv();
    Proc& w1 = Window("w1");
    Proc& w2 = Window("w2");
    Proc& w3 = Window("w3");
    auto conn = [](Proc& w) {
        return w.Do("raw <TxCode>ConnKelvo</TxCode><DBConnName>Shared</DBConnName>");
    };
    auto elsewhere = [](Proc& w) {
        const std::size_t mark = w.Out().size();
        w.Send("elsewhere");
        auto l = w.WaitLine("ELSEWHERE", mark);
        return l ? *l : std::string("?");
    };
    EXPECT_EQ(conn(w1), "DONE raw 0 OK");
    EXPECT_EQ(conn(w3), "DONE raw 0 OK");
    ASSERT_TRUE(WaitFor([&] { return Count(w2.Out(), "DOWN ConnKelvo") == 2; })) << w2.Out();
    EXPECT_EQ(elsewhere(w2), "ELSEWHERE <Shared>");
    EXPECT_EQ(elsewhere(w3), "ELSEWHERE <Shared>");

    // w1 closes: for w3 nobody else has it open now; w2 still sees w3's.
    EXPECT_EQ(w1.Do("quit"), "DONE quit 0 OK");
    EXPECT_EQ(w1.WaitExit(), 0);
    ASSERT_TRUE(w3.WaitLine("DOWN DisConnKelvo")) << w3.Out();
    EXPECT_EQ(elsewhere(w3), "ELSEWHERE ");
    EXPECT_EQ(elsewhere(w2), "ELSEWHERE <Shared>");

    // w3 dies: the coordinator finds out on its main timer.
    ::kill(w3.Pid(), SIGKILL);
    w3.WaitExit();
    ASSERT_TRUE(w2.WaitLine("DOWN DisConnKelvo", 0, 60)) << w2.Out();
    EXPECT_EQ(Count(w2.Out(), "DOWN DisConnKelvo"), 1u);
    EXPECT_EQ(elsewhere(w2), "ELSEWHERE ");
}

TEST_F(SrvProcs, AKilledCoordinatorIsStartedAgainByAHeartbeatAndNoChangeIsLost) {
    StartSrv();
    Proc& w1 = Window("w1");
    Proc& w2 = Window("w2");
    EXPECT_EQ(w1.Do("group Before"), "DONE group 0 OK");
    ASSERT_TRUE(WaitDown(w2, "AddNewGroup", "<GroupName>Before<"));

    ASSERT_EQ(::kill(srv->Pid(), SIGKILL), 0);
    srv->WaitExit();
    // A change sent while nobody takes it.
    EXPECT_EQ(w1.Do("group Gap"), "DONE group 0 OK");
    // The work file looks a minute old to the heartbeat (instead of waiting one).
    const std::time_t old = std::time(nullptr) - 120;
    struct timespec ts[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, home.WorkFile().c_str(), ts, 0), 0);

    auto beat = w1.Do("heartbeat");
    ASSERT_TRUE(WaitFor([&] { return Starts() == 2; })) << home.AllLogs();
    if (beat != "DONE heartbeat 0 OK") Linked(w1);
    EXPECT_TRUE(WaitFor([&] {
        const std::string f = ReadBytes(home.ConnFile());
        return f.find("<GroupName>Before<") != std::string::npos && f.find("<GroupName>Gap<") != std::string::npos;
    })) << ReadBytes(home.ConnFile());

    // The other window's heartbeat finds its registration gone and comes
    // back too; the new coordinator knows what the old one had.
    Linked(w2);
    EXPECT_EQ(w2.Do("group After2"), "DONE group 0 OK");
    ASSERT_TRUE(WaitDown(w1, "AddNewGroup", "<GroupName>After2<"));
    EXPECT_EQ(w1.Do("group After1"), "DONE group 0 OK");
    ASSERT_TRUE(WaitDown(w2, "AddNewGroup", "<GroupName>After1<"));
    EXPECT_EQ(w2.Do("delgroup Before"), "DONE delgroup 0 OK");
    ASSERT_TRUE(w1.WaitLine("DOWN DelGroup"));
    const std::string f = ReadBytes(home.ConnFile());
    for (const char* g : {"Gap", "After1", "After2"})
        EXPECT_NE(f.find(std::string("<GroupName>") + g + "<"), std::string::npos) << g;
    EXPECT_EQ(f.find("<GroupName>Before<"), std::string::npos);

    EXPECT_EQ(Shutdown(), "DONE down 0 OK");
    EXPECT_TRUE(w1.WaitLine("CLOSED"));
    EXPECT_TRUE(w2.WaitLine("CLOSED"));
}

}  // namespace
