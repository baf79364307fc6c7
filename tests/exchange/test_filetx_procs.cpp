// The file exchange between real processes: a server process and client
// processes polling the same private folder.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <vector>

#include "exchange_fixture.h"
#include "paxEventLoop.h"

extern char** environ;
namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), EXCHANGE_PEER);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs(env);
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

int WaitExit(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
}

int Count(const std::string& path, const std::string& prefix) {
    int n = 0;
    for (const auto& l : Lines(path)) n += l.rfind(prefix, 0) == 0;
    return n;
}

FileTxCli& QuickClient(FileTxCli& c) {
    c.Pacing = Quick();
    c.SetDetTime(0.01);
    c.SetConnTimeout(10);
    return c;
}

}  // namespace

// Three clients send 500 requests each while broadcasts go between them:
// no request and no broadcast is lost or arrives twice.
TEST(FileTxProcesses, ThreeClientsNothingLostNothingTwice) {
    Dir d;
    Paths p(d.path);
    std::string log = d.path + "/log.txt";
    // A down request that waits out the transfer time-out is given up (what
    // TimeoutAndRecovery checks); on a machine busy with other tests a
    // client can stall that long, so the time-out here lies beyond the test.
    pid_t srv = Spawn({"server", d.path, "240", log}, {"KX_TXTIMEOUT=600"});
    ASSERT_TRUE(WaitFor([&] { return Count(log, "STARTED") == 1; }, 10 * 1000));
    const int kCount = 500, kFwd = 25;
    std::vector<pid_t> clients;
    for (const char* name : {"c1", "c2", "c3"})
        clients.push_back(Spawn({"client", p.work, name, std::to_string(kCount), std::to_string(kFwd), log}));
    const int kDowns = 3 * (kCount / kFwd) * 2;
    bool finished = WaitFor([&] { return Count(log, "DONE") == 3 && Count(log, "DN ") >= kDowns; }, 200 * 1000);
    pax::Delay(500);  // late duplicates would show up now
    std::ofstream(d.path + "/stop") << "";
    // Server and clients see the stop at about the same time; a client that
    // closes after the server has gone returns at once instead of waiting
    // out its connection time-out (30 s). The bound is generous.
    const auto stopped = std::chrono::steady_clock::now();
    for (pid_t c : clients) EXPECT_EQ(WaitExit(c), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
    EXPECT_EQ(WaitExit(srv), 0);
    ASSERT_TRUE(finished) << Count(log, "DONE") << " done, " << Count(log, "DN ") << " downs";

    std::map<std::string, int> ups, downs;
    for (const auto& l : Lines(log)) {
        if (l.rfind("UP ", 0) == 0) ++ups[l.substr(3)];
        if (l.rfind("DN ", 0) == 0) ++downs[l.substr(3)];
        if (l.rfind("DONE ", 0) == 0) {
            EXPECT_EQ(l.substr(l.size() - 2), " 0") << l;
        }
    }
    EXPECT_EQ(ups.size(), 3u * kCount);
    for (const auto& [req, n] : ups) EXPECT_EQ(n, 1) << req;
    EXPECT_EQ(downs.size(), static_cast<std::size_t>(kDowns));
    for (const auto& [what, n] : downs) {
        EXPECT_EQ(n, 1) << what;
        // "c2 c1-25": c2 received c1's broadcast; never one's own.
        EXPECT_NE(what.substr(0, 2), what.substr(3, 2)) << what;
    }
    // Everything of the exchange is gone after the server's shutdown.
    for (const auto& e : fs::directory_iterator(d.path))
        EXPECT_TRUE(e.path().filename() == "log.txt" || e.path().filename() == "stop") << e.path();
}

// A server that is killed and started again: the client registers again
// before its next request, which is answered.
TEST(FileTxProcesses, ServerRestartLosesNoRequest) {
    Dir d;
    Paths p(d.path);
    std::string log = d.path + "/log.txt";
    pid_t srv = Spawn({"server", d.path, "60", log});
    ASSERT_TRUE(WaitFor([&] { return Count(log, "STARTED") == 1; }, 10 * 1000));
    FileTxCli cli;
    QuickClient(cli).Connect(p.work);
    ASSERT_EQ(cli.OptStatus(), 0) << cli.OptString();
    cli.SendUpTx("before", true);
    EXPECT_EQ(cli.UpTxResString(), "ack:before");
    std::string oldId = cli.moFileTxItem().ID;

    kill(srv, SIGKILL);
    WaitExit(srv);
    srv = Spawn({"server", d.path, "60", log});
    ASSERT_TRUE(WaitFor([&] { return Count(log, "STARTED") == 2; }, 10 * 1000));

    cli.SendUpTx("after", true);
    EXPECT_EQ(cli.OptStatus(), 0) << cli.OptString();
    EXPECT_EQ(cli.UpTxResString(), "ack:after");
    EXPECT_NE(cli.moFileTxItem().ID, oldId);
    EXPECT_EQ(Count(log, "UP after"), 1);
    cli.CloseConnect();
    std::ofstream(d.path + "/stop") << "";
    EXPECT_EQ(WaitExit(srv), 0);
}

// A server that does not answer: the request times out, and once the
// server runs again the next request gets its own answer.
TEST(FileTxProcesses, TimeoutAndRecovery) {
    Dir d;
    Paths p(d.path);
    std::string log = d.path + "/log.txt";
    pid_t srv = Spawn({"server", d.path, "60", log}, {"KX_TXTIMEOUT=1"});
    ASSERT_TRUE(WaitFor([&] { return Count(log, "STARTED") == 1; }, 10 * 1000));
    FileTxCli cli;
    QuickClient(cli).Connect(p.work);
    ASSERT_EQ(cli.OptStatus(), 0) << cli.OptString();
    EXPECT_EQ(cli.TxTimeout(), 1);

    kill(srv, SIGSTOP);
    cli.SendUpTx("lost?", true);
    EXPECT_EQ(cli.OptStatus(), -1);
    EXPECT_EQ(cli.OptString(), "SendUpTx Timeout(1)");
    kill(srv, SIGCONT);

    cli.SendUpTx("next", true);
    EXPECT_EQ(cli.OptStatus(), 0) << cli.OptString();
    EXPECT_EQ(cli.UpTxResString(), "ack:next");
    cli.CloseConnect();
    std::ofstream(d.path + "/stop") << "";
    EXPECT_EQ(WaitExit(srv), 0);
}
