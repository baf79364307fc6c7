// kelvo-cli as a user runs it, against the loopback gateway double.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CliOptions.h"
#include "CliOutput.h"
#include "GatewayDouble.h"
#include "TestSettings.h"

extern char** environ;

using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;
using kelvotest::HttpReply;
using kelvotest::HttpRequest;

namespace {

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs kelvo-cli with args and extra environment; onStarted runs in this
// thread while the program runs (with its pid).
CliRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
           const std::function<void(pid_t)>& whileRunning = {}) {
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    std::vector<std::string> argv = {KELVO_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "KELVO_", 6) != 0) envs.emplace_back(*e);
    }
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> ev;
    for (auto& e : envs) ev.push_back(e.data());
    ev.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, KELVO_CLI, &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    close(outPipe[1]);
    close(errPipe[1]);
    CliRun r;
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }
    std::thread watcher;
    if (whileRunning) watcher = std::thread([&] { whileRunning(pid); });
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (watcher.joinable()) watcher.join();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

class CliTest : public ::testing::Test {
protected:
    std::vector<std::string> Base(const std::string& driver = "[PHP]MySQL") {
        return {"--url", server_.Url(), "--driver", driver, "--conn", "host=h;database=d;uid=u;"};
    }
    std::vector<std::string> With(std::vector<std::string> a, std::initializer_list<std::string> more) {
        a.insert(a.end(), more);
        return a;
    }
    std::vector<std::string> Opts() {
        std::vector<std::string> v;
        for (const auto& r : server_.Requests()) v.push_back(r.Field("Opt"));
        return v;
    }

    kelvotest::ScopedSettings settings_;
    GatewayDouble server_;
};

TEST(CliUnits, ListsAndEscapes) {
    EXPECT_EQ(kelvocli::SplitList(",,T1,"), (std::vector<std::string>{"", "", "T1", ""}));
    EXPECT_EQ(kelvocli::SplitList(""), (std::vector<std::string>{""}));
    std::string s;
    kelvocli::AppendTsv(s, std::string("a\\b\tc\nd\0e\r", 10));
    EXPECT_EQ(s, std::string("a\\\\b\\tc\\nd\\0e\r"));
    s.clear();
    kelvocli::AppendCsv(s, "x,\"y\"");
    kelvocli::AppendCsv(s, "");
    kelvocli::AppendCsv(s, "plain");
    EXPECT_EQ(s, "\"x,\"\"y\"\"\"\"\"plain");
    s.clear();
    kelvocli::AppendJsonString(s, "中\"\\\n\x01");
    EXPECT_EQ(s, "\"中\\\"\\\\\\n\\u0001\"");
}

TEST_F(CliTest, PagedResultInBatchFormSendsOnlyConnectAndSlices) {
    const std::string sql = "select id, txt from t";
    server_.Replay("C", "OK");
    server_.Replay("E|" + sql + "|BeginRS=1|MoveRows=0",
                   GatewayAnswer({"id", "txt"}, {{"1", "中文"}, {"2", "tab\there"}}, 0));
    server_.Replay("E|" + sql + "|BeginRS=1|MoveRows=2",
                   GatewayAnswer({"id", "txt"}, {{"3", "line\nbreak"}, {"4", "back\\slash"}}, 0, 0, 0, false));
    server_.Replay("E|" + sql + "|BeginRS=1|MoveRows=4", GatewayAnswer({"id", "txt"}, {{"5", "<Null>"}}, 1, 0, 0, false));
    CliRun r = RunCli(With(Base(), {"--rows-per-comm", "2", "-e", sql}), {"KELVO_PWD=envpwd", "KELVO_HANDKEY=envkey"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "id\ttxt\n1\t中文\n2\ttab\\there\n3\tline\\nbreak\n4\tback\\\\slash\n5\tNULL\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Opts(), (std::vector<std::string>{"C", "E", "E", "E"}));
    auto reqs = server_.Requests();
    EXPECT_EQ(reqs[0].Field("Pwd"), "envpwd");
    EXPECT_EQ(reqs[1].Field("HandKey"), "envkey");
    EXPECT_EQ(reqs[0].Field("Uid"), "u");
    EXPECT_EQ(reqs[1].Field("DB"), "d");
    EXPECT_EQ(reqs[2].Field("MoveRows"), "2");
    EXPECT_TRUE(server_.Unknown().empty());

    // The other forms of the same result.
    server_.ClearLog();
    r = RunCli(With(Base(), {"--rows-per-comm", "2", "--format", "csv", "-e", sql}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "id,txt\r\n1,中文\r\n2,tab\there\r\n3,\"line\nbreak\"\r\n4,back\\slash\r\n5,\r\n");
    r = RunCli(With(Base(), {"--rows-per-comm", "2", "--format=json", "-e", sql}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"fields\":[{\"name\":\"id\",\"type\":\"200\",\"size\":50},{\"name\":\"txt\",\"type\":\"200\",\"size\":50}],"
              "\"rows\":[[\"1\",\"中文\"],[\"2\",\"tab\\there\"],[\"3\",\"line\\nbreak\"],[\"4\",\"back\\\\slash\"],"
              "[\"5\",null]],\"rowsAffected\":0}\n");
}

TEST_F(CliTest, SeveralResultsAndStatementsWithoutFields) {
    const std::string sql = "update t set a=1; select a from t; select b from t";
    server_.Replay("C", "OK");
    server_.Replay("E|" + sql + "|BeginRS=1|MoveRows=0", GatewayAnswer({}, {}, 1, 5, 1));
    server_.Replay("E|" + sql + "|BeginRS=2|MoveRows=0", GatewayAnswer({"a"}, {{"1"}}, 1, 0, 1));
    server_.Replay("E|" + sql + "|BeginRS=3|MoveRows=0", GatewayAnswer({"b"}, {{""}}, 1, 0, 0));
    std::string file = settings_.Dir() + "/script.sql";
    {
        std::ofstream f(file);
        f << sql;
    }
    CliRun r = RunCli(With(Base(), {"-f", file}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a\n1\n\nb\n\n");
    EXPECT_EQ(r.err, "5 rows affected\n");
    EXPECT_TRUE(server_.Unknown().empty());
}

TEST_F(CliTest, SchemaScriptVersionAndPaths) {
    server_.Replay("C", "OK");
    server_.Replay("S|20|Empty|Empty|T1|Empty", GatewayAnswer({"TABLE_NAME", "TABLE_TYPE"}, {{"T1", "TABLE"}}, 1));
    server_.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
    server_.Replay("P", "OK/srv/www\r\n/srv/www/kelvo");
    CliRun r = RunCli(With(Base(), {"--schema", "20", "--rest", ",,T1,"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "TABLE_NAME\tTABLE_TYPE\nT1\tTABLE\n");
    EXPECT_EQ(Opts(), (std::vector<std::string>{"C", "S"}));

    server_.ClearLog();
    r = RunCli(With(Base(), {"--script-version"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Version\tScriptType\tWebSite\n2.2.0\tPHP\tApache\n");
    EXPECT_EQ(server_.Bodies(), (std::vector<std::string>{"Opt=T&Debug=0&Driver=[PHP]MySQL"}));

    server_.ClearLog();
    r = RunCli(With(Base(), {"--paths", "--format", "json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[[\"/srv/www\",\"/srv/www/kelvo\"]]"), std::string::npos) << r.out;
    EXPECT_EQ(Opts(), (std::vector<std::string>{"P"}));
}

TEST_F(CliTest, FailuresAndUsageErrors) {
    server_.Replay("C", "OK");
    server_.Replay("E|selec 1|BeginRS=1|MoveRows=0", "<KelvoErr>(1064) You have an error in your SQL syntax</KelvoErr>");
    CliRun r = RunCli(With(Base(), {"-e", "selec 1"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "(1064) You have an error in your SQL syntax\n");

    const std::vector<std::vector<std::string>> usage = {
        {"-e", "x"},
        {"--url", "http://h/", "-e", "x"},
        {"--url", "http://h/", "--driver", "[PHP]MySQL"},
        {"--url", "http://h/", "--driver", "d", "-e", "x", "--paths"},
        {"--url", "http://h/", "--driver", "d", "-e", "x", "--rows-per-comm", "many"},
        {"--url", "http://h/", "--driver", "d", "-e", "x", "--format", "xml"},
        {"--url", "http://h/", "--driver", "d", "-e", "x", "--bogus"},
        {"--url", "http://h/", "--driver", "d", "-e", "x", "--rest", "a"},
        {"--url", "http://h/", "--driver", "d", "-e", "x", "--proxy", "nohostport"},
        {"--url", "http://h/", "--driver", "d", "-e"},
    };
    for (const auto& args : usage) {
        r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("usage: kelvo-cli"), std::string::npos);
    }
}

TEST_F(CliTest, CtrlCCancelsTheRunningRequest) {
    server_.SetHandler([](const HttpRequest& r) {
        HttpReply rep = HttpReply::Text("OK");
        if (r.Field("Opt") == "E") rep.mode = HttpReply::Mode::NeverAnswer;
        return rep;
    });
    CliRun r = RunCli(With(Base(), {"-e", "select sleep(100)"}), {}, [this](pid_t pid) {
        for (int i = 0; i < 1000 && server_.Requests().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGINT);
    });
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("Operate Canceled"), std::string::npos) << r.err;
}

}  // namespace
