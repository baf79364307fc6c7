// The file exchange with the server and several clients in one process:
// every end polls for real through the shared loop and real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

#include "exchange_fixture.h"
#include "paxCodePage.h"
#include "paxEventLoop.h"
#include "paxText.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

// Answers every up request with "ack:" + request; a request "fwd:<text>"
// is also sent down to every other client.
class Server : public FileTxSrvEvents {
public:
    explicit Server(const Paths& p) : paths(p) {
        srv.Pacing = Quick();
        srv.SetTxTimeout(2);
        srv.SetEvents(this);
    }
    void StartIt() { srv.Start(paths.work, paths.req, paths.work1, paths.req1, -1, 0.01); }
    void UpTxReq(const std::string& ID, std::string& Req, std::string& Res, std::string& Opt) override {
        ups.push_back(Req);
        if (Req.rfind("fwd:", 0) == 0) srv.SendDownTx(Req.substr(4), "", "<" + ID + ">");
        if (Req == "fail") {
            Opt = "handler said no";
            return;
        }
        Res = Req == "empty" ? "" : "ack:" + Req;
    }
    void DownTxRes(const std::string& ID, std::string& Res, std::string&) override { downs.push_back(ID + "=" + Res); }

    Paths paths;
    FileTxSrv srv;
    std::vector<std::string> ups, downs;
};

class Client : public FileTxCliEvents {
public:
    explicit Client(double connTimeout = 3) {
        cli.Pacing = Quick();
        cli.SetDetTime(0.01);
        cli.SetConnTimeout(connTimeout);
        cli.SetEvents(this);
    }
    void DownTxReq(std::string& Req, std::string& Res, std::string& Opt) override {
        got.push_back(Req);
        if (slowFirst && got.size() == 1) pax::Delay(300);  // busy with the first request
        Res = Opt == "OK" ? "seen:" + Req : "";
    }
    void UpTxRes(std::string& Res, std::string&) override { answers.push_back(Res); }

    FileTxCli cli;
    std::vector<std::string> got, answers;
    bool slowFirst = false;
};

}  // namespace

TEST(FileTx, RegisterRequestAndAnswer) {
    Dir d;
    Server s{Paths(d.path)};
    s.StartIt();
    ASSERT_EQ(s.srv.OptStatus(), 0) << s.srv.OptString();

    Client a, b;
    a.cli.Connect(s.paths.work);
    ASSERT_EQ(a.cli.OptStatus(), 0) << a.cli.OptString();
    b.cli.Connect(s.paths.work);
    ASSERT_EQ(b.cli.OptStatus(), 0) << b.cli.OptString();
    EXPECT_EQ(s.srv.GetFileTxItems()->Count(), 2);
    EXPECT_EQ(a.cli.moFileTxItem().ID.size(), 8u);
    EXPECT_NE(a.cli.moFileTxItem().ID, b.cli.moFileTxItem().ID);
    // Work-file values reach the client: TxTimeout as set, RefreshTime + 5.
    EXPECT_EQ(a.cli.TxTimeout(), 2);
    EXPECT_EQ(a.cli.RefreshTime(), 65);

    a.cli.SendUpTx("<TxCode>Ping</TxCode>中文", true);
    ASSERT_EQ(a.cli.OptStatus(), 0) << a.cli.OptString();
    EXPECT_EQ(a.cli.UpTxResString(), "ack:<TxCode>Ping</TxCode>中文");

    // Back-to-back requests: the second waits for the first to be closed.
    for (int i = 0; i < 5; ++i) {
        a.cli.SendUpTx("n" + std::to_string(i), true);
        ASSERT_EQ(a.cli.OptStatus(), 0) << a.cli.OptString();
        EXPECT_EQ(a.cli.UpTxResString(), "ack:n" + std::to_string(i));
    }

    // The empty text travels as one blank, both ways.
    a.cli.SendUpTx("", true);
    EXPECT_EQ(s.ups.back(), " ");
    a.cli.SendUpTx("empty", true);
    EXPECT_EQ(a.cli.UpTxResString(), " ");

    // A failing handler's text is the answer.
    b.cli.SendUpTx("fail", true);
    EXPECT_EQ(b.cli.UpTxResString(), "RaiseEvent UpTxReq Fail:handler said no");

    // Without waiting, the answer comes as an event, exactly once.
    b.cli.SendUpTx("later", false);
    EXPECT_EQ(b.cli.OptStatus(), 0);
    ASSERT_TRUE(WaitFor([&] { return !b.answers.empty(); }));
    Pump(200);
    EXPECT_EQ(b.answers, std::vector<std::string>{"ack:later"});

    a.cli.CloseConnect();
    EXPECT_EQ(a.cli.OptStatus(), 0);
    ASSERT_TRUE(WaitFor([&] { return s.srv.GetFileTxItems()->Count() == 1; }));
    s.srv.Shutdown();
    EXPECT_EQ(s.srv.OptStatus(), 0);
}

// Every file of the exchange is text in the code page (GB18030), as the
// system's other files are: texts beyond GBK and the paths in the work
// file travel whole, and what another copy wrote in the code page reads.
// Both ends poll every three seconds here, yet a request and its answer travel at
// once: a change in the folder wakes the other end. Without the watch the
// same request waits for the server's poll.
TEST(FileTx, AChangeWakesTheOtherEndBeforeItsPoll) {
    using namespace std::chrono;
    for (const bool watch : {true, false}) {
        SCOPED_TRACE(watch ? "watched" : "polled");
        Dir d;
        Server s{Paths(d.path)};
        s.srv.SetTxTimeout(30);
        s.StartIt();
        s.srv.SetWatchFolder(watch);
        s.srv.SetDetTime(3);
        Client c;
        c.cli.SetDetTime(3);
        c.cli.Connect(s.paths.work);
        ASSERT_EQ(c.cli.OptStatus(), 0) << c.cli.OptString();
        pax::Delay(50);
        const auto t0 = steady_clock::now();
        c.cli.SendUpTx("quick", true);
        const auto took = steady_clock::now() - t0;
        ASSERT_EQ(c.cli.OptStatus(), 0) << c.cli.OptString();
        EXPECT_EQ(c.cli.UpTxResString(), "ack:quick");
        if (watch)
            EXPECT_LT(took, milliseconds(1500));
        else
            EXPECT_GE(took, milliseconds(1500));
    }
}

TEST(FileTx, FilesAreInTheCodePageAndEveryCharacterTravels) {
    Dir d;
    const std::string dir = d.path + "/测试组😀";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    auto bytes = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string text = "<TxCode>AddNewGroup</TxCode><GroupName>测试组 😀 Ärzte</GroupName>";

    // A request an earlier copy left, written in the code page.
    {
        Paths p(dir);
        const std::string left = dir + "/KLtxAAAAaaaa.tmp";
        std::ofstream(left, std::ios::binary) << "<UpSeq>3</UpSeq>" << pax::Utf8ToGb18030(text);
        std::ofstream(p.work, std::ios::binary) << pax::Utf8ToGb18030("<FileTx ID=a1><UpReqFile>" + left +
                                                                      "</UpReqFile></FileTx><TotalFileTx>1</TotalFileTx>");
        std::ofstream(p.req) << "<UpTxReq><ID>a1</ID><Seq>3</Seq></UpTxReq>";
        EXPECT_EQ(FileTxSrv::LeftUpRequests(p.work, p.req), std::vector<std::string>{text});
    }

    Server s{Paths(dir)};
    s.StartIt();
    ASSERT_EQ(s.srv.OptStatus(), 0) << s.srv.OptString();
    const std::string work = bytes(s.paths.work);
    EXPECT_NE(work.find(pax::Utf8ToGb18030(dir)), std::string::npos);
    EXPECT_EQ(work.find(dir), std::string::npos) << "the paths are not UTF-8 on disk";

    Client a;
    a.cli.Connect(s.paths.work);
    ASSERT_EQ(a.cli.OptStatus(), 0) << a.cli.OptString();
    a.cli.SendUpTx(text, true);
    ASSERT_EQ(a.cli.OptStatus(), 0) << a.cli.OptString();
    EXPECT_EQ(s.ups.back(), text);
    EXPECT_EQ(a.cli.UpTxResString(), "ack:" + text);
    const std::string req = bytes(a.cli.moFileTxItem().UpTxReqFileName);
    EXPECT_NE(req.find(pax::Utf8ToGb18030(text)), std::string::npos);
    EXPECT_EQ(req.find("测试组"), std::string::npos);
    EXPECT_NE(bytes(a.cli.moFileTxItem().UpTxResFileName).find(pax::Utf8ToGb18030("ack:" + text)), std::string::npos);

    s.srv.SendDownTx("𠀀 测试组 😀", a.cli.moFileTxItem().ID, "");
    ASSERT_TRUE(WaitFor([&] { return s.downs.size() == 1; }));
    EXPECT_EQ(a.got, std::vector<std::string>{"𠀀 测试组 😀"});
    EXPECT_EQ(s.downs[0], a.cli.moFileTxItem().ID + "=seen:𠀀 测试组 😀");
    s.srv.Shutdown();
}

TEST(FileTx, BroadcastSkipsSenderAndQueuesForBusyClient) {
    Dir d;
    Server s{Paths(d.path)};
    s.StartIt();
    Client a, b, c;
    for (Client* x : {&a, &b, &c}) {
        x->cli.Connect(s.paths.work);
        ASSERT_EQ(x->cli.OptStatus(), 0) << x->cli.OptString();
    }
    a.cli.SendUpTx("fwd:group added", true);
    ASSERT_TRUE(WaitFor([&] { return b.got.size() == 1 && c.got.size() == 1; }));
    EXPECT_TRUE(a.got.empty());
    EXPECT_EQ(b.got[0], "group added");
    ASSERT_TRUE(WaitFor([&] { return s.downs.size() == 2; }));
    EXPECT_EQ(s.downs[0].substr(9), "seen:group added");

    // B is still busy with the first of two quick broadcasts: the second is
    // delivered once B has answered, not dropped.
    b.slowFirst = true;
    b.got.clear();
    c.got.clear();
    s.srv.SendDownTx("one", "", "");
    s.srv.SendDownTx("two", "", "");
    ASSERT_TRUE(WaitFor([&] { return b.got.size() == 2 && c.got.size() == 2 && a.got.size() == 2; }, 8000))
        << a.got.size() << b.got.size() << c.got.size() << [&] {
               std::string r;
               for (const auto& x : *s.srv.GetFileTxItems())
                   r += " " + x->ID + ":" + std::to_string(x->DownTxStatus) + "/" + std::to_string(x->PendingDown.size()) +
                        "/" + std::to_string(x->DownTxSeq);
               for (Client* x : {&a, &b, &c}) {
                   r += "\n" + x->cli.moFileTxItem().ID + ":";
                   for (auto& g : x->got) r += g + ",";
               }
               return r;
           }();
    EXPECT_EQ(b.got, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(a.got, (std::vector<std::string>{"one", "two"}));

    // A targeted request reaches only its client.
    s.srv.SendDownTx("just c", c.cli.moFileTxItem().ID, "");
    ASSERT_TRUE(WaitFor([&] { return c.got.size() == 3; }));
    Pump(100);
    EXPECT_EQ(a.got.size(), 2u);
    EXPECT_EQ(b.got.size(), 2u);
    s.srv.Shutdown();
}

TEST(FileTx, WorkFileSizeAlwaysChanges) {
    Dir d;
    Server s{Paths(d.path)};
    s.srv.SetRefreshTime(3600);
    s.StartIt();
    Pump(100);  // the first tick's periodic rewrite is done
    auto size = [&] { return fs::file_size(s.paths.work); };
    s.srv.SaveFileTxItems();
    auto first = size();
    s.srv.SaveFileTxItems();
    auto second = size();
    s.srv.SaveFileTxItems();
    auto third = size();
    // Same content each time: the sizes alternate by the one blank.
    EXPECT_EQ(std::max(first, second) - std::min(first, second), 1u);
    EXPECT_EQ(std::max(third, second) - std::min(third, second), 1u);
    // Files of the exchange are private.
    struct stat st {};
    ASSERT_EQ(stat(s.paths.work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    s.srv.Shutdown();
}

TEST(FileTx, StartAndShutdownCleanUpOnlyOurFiles) {
    Dir d;
    Paths p(d.path);
    // An old work file of an unclean end names our data files and, forged,
    // a file outside the folder and a file of the folder that is not ours.
    std::string ours = d.path + "/KLtxAbCd1234.tmp";
    std::string outsideDir = MakePrivateDir();
    std::string outside = outsideDir + "/KLtxZzZz9999.tmp";
    std::string notOurs = d.path + "/notes.txt";
    for (const std::string* f : {&ours, &outside, &notOurs}) std::ofstream(*f) << "x";
    std::ofstream(p.work) << "<FileTx ID=x><UpReqFile>" << ours << "</UpReqFile><UpResFile>" << outside
                          << "</UpResFile><DnReqFile>" << notOurs << "</DnReqFile><DnResFile>" << d.path
                          << "/../" << fs::path(outsideDir).filename().string() << "/KLtxZzZz9999.tmp</DnResFile></FileTx>";
    Server s{p};
    s.StartIt();
    ASSERT_EQ(s.srv.OptStatus(), 0) << s.srv.OptString();
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(notOurs));

    s.StartIt();  // already running
    EXPECT_EQ(s.srv.OptStatus(), -1);
    EXPECT_EQ(s.srv.OptString(), "FileTxServer(" + p.work + ")Started");

    Client a;
    a.cli.Connect(p.work);
    ASSERT_EQ(a.cli.OptStatus(), 0);
    std::string upReq = a.cli.moFileTxItem().UpTxReqFileName;
    ASSERT_TRUE(fs::exists(upReq));
    s.srv.Shutdown();
    for (const std::string* f : {&p.work, &p.req, &p.work1, &p.req1, &upReq}) EXPECT_FALSE(fs::exists(*f)) << *f;
    {
        // With the server gone a client's tick finds nothing to read and
        // returns at once (on a manual clock: no time passes in it).
        pax::ManualClock clock;
        pax::PlainEventLoop loop(&clock);
        pax::InstallEventLoop(&loop);
        auto t0 = clock.Now();
        a.cli.Tick();
        EXPECT_EQ(clock.Now(), t0);
        pax::InstallEventLoop(nullptr);
    }
    s.srv.Shutdown();
    EXPECT_EQ(s.srv.OptString(), "FileTxServer(" + p.work + ") Not Started");
    fs::remove_all(outsideDir);
}

TEST(FileTx, RefusesForgedAndForeignExchanges) {
    Dir d;
    Paths p(d.path);
    // A forged work file pointing the client's writes outside the folder.
    std::ofstream(p.work) << "<ReqWkFile>/tmp/evil.dat</ReqWkFile>\r\n<ReqFile1>" << p.work1
                          << "</ReqFile1>\r\n<ReqWkFile1>" << p.req1 << "</ReqWkFile1>\r\n<TotalFileTx>0</TotalFileTx>";
    Client a(0.3);
    a.cli.Connect(p.work);
    EXPECT_EQ(a.cli.OptStatus(), -1);
    EXPECT_NE(a.cli.OptString().find("/tmp/evil.dat"), std::string::npos) << a.cli.OptString();

    // A folder open to other users is not a private exchange.
    fs::permissions(d.path, fs::perms::all);
    Client b(0.3);
    b.cli.Connect(p.work);
    EXPECT_EQ(b.cli.OptStatus(), -1);
    EXPECT_NE(b.cli.OptString().find("open to other users"), std::string::npos) << b.cli.OptString();

    // Paths outside one folder are refused by the server.
    fs::permissions(d.path, fs::perms::owner_all, fs::perm_options::replace);
    Server s{p};
    s.srv.Start(p.work, "/tmp/req.dat", p.work1, p.req1, -1, 0.01);
    EXPECT_EQ(s.srv.OptStatus(), -1);
    if (geteuid() == 0) {
        std::string foreign = MakePrivateDir();
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        Paths fp(foreign);
        Server t{fp};
        t.StartIt();
        EXPECT_EQ(t.srv.OptStatus(), -1);
        EXPECT_NE(t.srv.OptString().find("owned by another user"), std::string::npos) << t.srv.OptString();
        fs::remove_all(foreign);
    }
}

TEST(FileTx, MissingServerTimesOut) {
    Dir d;
    Client a(0.3);
    a.cli.Connect(d.path + "/nobody_KL_Y4DL456b.ayz");
    EXPECT_EQ(a.cli.OptStatus(), -1);
    EXPECT_EQ(a.cli.OptString().rfind("Connect Timeout(0.3)", 0), 0u) << a.cli.OptString();
    EXPECT_NE(a.cli.OptString().find("Open WorkFile:"), std::string::npos);
}

TEST(FileTx, LeftRequestsAndClientsClosedByTheServer) {
    Dir d;
    Paths p(d.path);
    // What an ended server left: a work file, request records never taken,
    // and the clients' request files.
    std::string mine = d.path + "/KLtxAAAAaaaa.tmp", replaced = d.path + "/KLtxBBBBbbbb.tmp";
    std::string outside = MakePrivateDir() + "/KLtxCCCCcccc.tmp";
    std::ofstream(mine) << "<UpSeq>3</UpSeq><TxCode>AddNewGroup</TxCode>";
    std::ofstream(replaced) << "<UpSeq>9</UpSeq>newer";
    std::ofstream(outside) << "<UpSeq>1</UpSeq>not ours";
    std::ofstream(p.work) << "<FileTx ID=a1><UpReqFile>" << mine << "</UpReqFile></FileTx><FileTx ID=b2><UpReqFile>"
                          << replaced << "</UpReqFile></FileTx><FileTx ID=c3><UpReqFile>" << outside
                          << "</UpReqFile></FileTx><TotalFileTx>3</TotalFileTx>";
    std::ofstream(p.req) << "<UpTxReq><ID>a1</ID><Seq>3</Seq></UpTxReq><UpTxReq><ID>b2</ID><Seq>8</Seq></UpTxReq>"
                         << "<UpTxReq><ID>c3</ID><Seq>1</Seq></UpTxReq><UpTxReq><ID>a1</ID><Seq>3</Seq></UpTxReq>";
    EXPECT_EQ(FileTxSrv::LeftUpRequests(p.work, p.req), std::vector<std::string>{"<TxCode>AddNewGroup</TxCode>"});
    fs::remove_all(fs::path(outside).parent_path());

    Server s{p};
    s.StartIt();
    Client a;
    a.cli.Connect(p.work);
    ASSERT_EQ(a.cli.OptStatus(), 0) << a.cli.OptString();
    s.srv.CloseClient(a.cli.moFileTxItem().ID);
    ASSERT_TRUE(WaitFor([&] { return s.srv.GetFileTxItems()->Count() == 0; }));
    EXPECT_FALSE(fs::exists(a.cli.moFileTxItem().UpTxReqFileName));
    s.srv.Shutdown();
}

// A server that has ended answers nothing and holds no registration: a
// client that closes, or waits for an answer, when the server goes away
// returns at once instead of waiting out its time-outs (30 s here). The
// bound is generous; returning promptly takes a few polls.
TEST(FileTx, AClientDoesNotWaitForAServerThatHasEnded) {
    using namespace std::chrono;
    const auto bound = seconds(10);
    Dir d;
    Server s{Paths(d.path)};
    s.srv.SetTxTimeout(30);
    s.StartIt();
    Client closing(30), waiting(30), reading(30), unlinked(30);
    for (Client* c : {&closing, &waiting, &reading}) {
        c->cli.Connect(s.paths.work);
        ASSERT_EQ(c->cli.OptStatus(), 0) << c->cli.OptString();
    }
    ASSERT_EQ(waiting.cli.TxTimeout(), 30);

    // A request the server takes no more (its ticks stop), and the server
    // ends while the client waits for the answer. Before that the clients'
    // ticks find the work file unreadable (a folder took its place) and try
    // it again until the server ends; they must stop then, not hold up the
    // waiting client (whose wait runs them) until their time-out.
    s.srv.SetWatchFolder(false);
    s.srv.SetDetTime(3600);
    const std::string work = s.paths.work;
    paxZoTimer unreadable, end;
    unreadable.OnTimer = [&] {
        unreadable.SetEnabled(false);
        fs::rename(work, work + ".away");
        fs::create_directory(work);
    };
    end.OnTimer = [&] {
        end.SetEnabled(false);
        s.srv.Shutdown();
    };
    unreadable.SetInterval(0.1);
    end.SetInterval(0.4);
    unreadable.SetEnabled(true);
    end.SetEnabled(true);
    auto t0 = steady_clock::now();
    waiting.cli.SendUpTx("never answered", true);
    EXPECT_LT(steady_clock::now() - t0, bound);
    EXPECT_EQ(waiting.cli.OptStatus(), -1);
    EXPECT_NE(waiting.cli.OptString().find("SendUpTx Open WorkFile:" + work), std::string::npos)
        << waiting.cli.OptString();
    ASSERT_FALSE(fs::exists(s.paths.req));

    // Closing afterwards: the registration went with the server.
    t0 = steady_clock::now();
    closing.cli.CloseConnect();
    EXPECT_LT(steady_clock::now() - t0, bound);
    EXPECT_EQ(closing.cli.OptStatus(), 0) << closing.cli.OptString();
    EXPECT_FALSE(closing.cli.TimerEnabled());

    // A client that never connected has nothing to close either.
    t0 = steady_clock::now();
    unlinked.cli.CloseConnect();
    EXPECT_LT(steady_clock::now() - t0, bound);
}
