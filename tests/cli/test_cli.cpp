// kelvo-cli as a user runs it, against the loopback gateway double.
#include <gtest/gtest.h>

#include <algorithm>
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

#include <filesystem>

#include "CliOptions.h"
#include "CliOutput.h"
#include "GatewayDouble.h"
#include "KelvoHistory.h"
#include "KelvoMainSettings.h"
#include "TestSettings.h"
#include "paxFile.h"
#include "paxIni.h"

// Declared here so RunCli can walk the test process's own environment and hand a filtered copy of
// it to the spawned program.
extern char** environ;

using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;
using kelvotest::HttpReply;
using kelvotest::HttpRequest;

namespace {

// exitCode stays -1 when the program could not be spawned; out and err hold everything the program
// wrote to standard output and standard error.
struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs kelvo-cli with args and extra environment; onStarted runs in this
// thread while the program runs (with its pid).
CliRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
           const std::function<void(pid_t)>& whileRunning = {}, const std::string& stdinFile = {}) {
    // Both pipes are opened close-on-exec, so the program inherits none of these descriptors
    // except through the dup2 actions onto 1 and 2, which make copies without that flag.
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    // Standard input is replaced only when a file is named; the statements-from-input tests rely
    // on it so the program sees a file rather than a terminal.
    if (!stdinFile.empty()) posix_spawn_file_actions_addopen(&fa, 0, stdinFile.c_str(), O_RDONLY, 0);
    // argv[0] is the program path; av holds pointers into these strings, so argv must stay alive
    // until posix_spawn returns.
    std::vector<std::string> argv = {KELVO_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<std::string> envs;
    // Every KELVO_ variable of the test's own environment is dropped and the caller's env is
    // appended after the rest, so a password or handshake set in the shell never reaches a run
    // that passes none.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "KELVO_", 6) != 0) envs.emplace_back(*e);
    }
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> ev;
    for (auto& e : envs) ev.push_back(e.data());
    ev.push_back(nullptr);
    pid_t pid = -1;
    // No spawn attributes are set; a nonzero rc means no child exists, and r goes back with
    // exitCode -1 and empty output.
    int rc = posix_spawn(&pid, KELVO_CLI, &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write ends must be closed here; otherwise the reads below would never see end
    // of file, because this process would still hold a writer.
    close(outPipe[1]);
    close(errPipe[1]);
    CliRun r;
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }
    std::thread watcher;
    // whileRunning gets its own thread, started only after the spawn succeeds and joined after the
    // child is reaped, so this thread can keep draining both pipes while the callback waits or
    // signals.
    if (whileRunning) watcher = std::thread([&] { whileRunning(pid); });
    // Both pipes are polled together and with no timeout, so a program that fills one pipe while
    // the other is being read cannot stall.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // Closed entries carry fd -1, which poll ignores; POLLHUP is accepted too, because at
            // end of file revents may hold only POLLHUP.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            // End of file or a read error closes that pipe; the loop ends once both are closed.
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
    // A normal exit yields its status; a death by signal yields 128 plus the signal number, e.g.
    // SIGINT (2) gives 130, which the Ctrl-C test expects.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Each test gets a scoped settings folder and a fresh gateway double; settings_ is declared first,
// so it is built before the double and destroyed after it.
class CliTest : public ::testing::Test {
protected:
    // A direct connection to the double: its URL, the driver and a connection string naming host
    // h, database d and user u; the replay keys below use database "d" to match.
    std::vector<std::string> Base(const std::string& driver = "[PHP]MySQL") {
        return {"--url", server_.Url(), "--driver", driver, "--conn", "host=h;database=d;uid=u;"};
    }
    // a is taken by value, so the caller's vector is left unchanged.
    std::vector<std::string> With(std::vector<std::string> a, std::initializer_list<std::string> more) {
        a.insert(a.end(), more);
        return a;
    }
    // The Opt field of each request the double received, in order, e.g. {"C","E","E","E"} for a
    // connect followed by three execute requests.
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

// With --rows-per-comm 2 the five rows come in three replies keyed by starting row 0, 2 and 4; the
// third request carries MoveRows 2.
TEST_F(CliTest, PagedResultInBatchFormSendsOnlyConnectAndSlices) {
    const std::string sql = "select id, txt from t";
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 1, 0),
                   GatewayAnswer({"id", "txt"}, {{"1", "中文"}, {"2", "tab\there"}}, 0));
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 1, 2),
                   GatewayAnswer({"id", "txt"}, {{"3", "line\nbreak"}, {"4", "back\\slash"}}, 0, 0, 0, false));
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 1, 4), GatewayAnswer({"id", "txt"}, {{"5", "<Null>"}}, 1, 0, 0, false));
    // Password and handshake come only from KELVO_PWD and KELVO_HANDKEY: Pwd travels with the
    // connect and HandKey with the first execute.
    CliRun r = RunCli(With(Base(), {"--rows-per-comm", "2", "-e", sql}), {"KELVO_PWD=envpwd", "KELVO_HANDKEY=envkey"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // In TSV, tab, newline and backslash in values are escaped, and the gateway's <Null> prints as
    // NULL.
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
    // CSV ends lines with CRLF, quotes only the value that holds a newline, leaves tab and
    // backslash raw, and writes the null value as an empty field.
    EXPECT_EQ(r.out, "id,txt\r\n1,中文\r\n2,tab\there\r\n3,\"line\nbreak\"\r\n4,back\\slash\r\n5,\r\n");
    r = RunCli(With(Base(), {"--rows-per-comm", "2", "--format=json", "-e", sql}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // JSON is one object per result: field descriptions, rows as arrays of strings with null for
    // the gateway's <Null>, and rowsAffected.
    EXPECT_EQ(r.out,
              "{\"fields\":[{\"name\":\"id\",\"type\":\"200\",\"size\":50},{\"name\":\"txt\",\"type\":\"200\",\"size\":50}],"
              "\"rows\":[[\"1\",\"中文\"],[\"2\",\"tab\\there\"],[\"3\",\"line\\nbreak\"],[\"4\",\"back\\\\slash\"],"
              "[\"5\",null]],\"rowsAffected\":0}\n");
}

// One script holds three statements, each with its own reply keyed by statement number 1 to 3.
TEST_F(CliTest, SeveralResultsAndStatementsWithoutFields) {
    const std::string sql = "update t set a=1; select a from t; select b from t";
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 1, 0), GatewayAnswer({}, {}, 1, 5, 1));
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 2, 0), GatewayAnswer({"a"}, {{"1"}}, 1, 0, 1));
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 3, 0), GatewayAnswer({"b"}, {{""}}, 1, 0, 0));
    // The script lives in the scoped settings folder; the inner block closes the stream so the
    // file is complete before the program reads it.
    std::string file = settings_.Dir() + "/script.sql";
    {
        std::ofstream f(file);
        f << sql;
    }
    CliRun r = RunCli(With(Base(), {"-f", file}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The update prints no result; a blank line separates the two results, and b's single empty
    // value prints as an empty line.
    EXPECT_EQ(r.out, "a\n1\n\nb\n\n");
    // Rows affected go to standard error, only for the statement that reports them.
    EXPECT_EQ(r.err, "5 rows affected\n");
    EXPECT_TRUE(server_.Unknown().empty());
}

// --rest ",,T1," splits into four restrictions; the schema key expects the empty ones as "Empty".
// Only C and S are sent.
TEST_F(CliTest, SchemaScriptVersionAndPaths) {
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::SchemaKey(20, {"Empty", "Empty", "T1", "Empty"}, "d"), GatewayAnswer({"TABLE_NAME", "TABLE_TYPE"}, {{"T1", "TABLE"}}, 1));
    server_.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
    server_.Replay("P", "OK/srv/www\r\n/srv/www/kelvo");
    CliRun r = RunCli(With(Base(), {"--schema", "20", "--rest", ",,T1,"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "TABLE_NAME\tTABLE_TYPE\nT1\tTABLE\n");
    EXPECT_EQ(Opts(), (std::vector<std::string>{"C", "S"}));

    server_.ClearLog();
    // --script-version sends no connect: its one request body is checked exactly, and the answer's
    // tags become a one-row table.
    r = RunCli(With(Base(), {"--script-version"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Version\tScriptType\tWebSite\n2.2.0\tPHP\tApache\n");
    EXPECT_EQ(server_.Bodies(), (std::vector<std::string>{"Opt=T&Debug=0&Driver=[PHP]MySQL"}));

    server_.ClearLog();
    // The paths answer holds two paths split by CRLF; JSON shows them as one row of two values.
    r = RunCli(With(Base(), {"--paths", "--format", "json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[[\"/srv/www\",\"/srv/www/kelvo\"]]"), std::string::npos) << r.out;
    EXPECT_EQ(Opts(), (std::vector<std::string>{"P"}));
}

// A failure reported inside KelvoErr tags exits with 1, prints nothing on standard output, and
// prints the message text bare on standard error.
TEST_F(CliTest, FailuresAndUsageErrors) {
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey("selec 1", "d"), "<KelvoErr>(1064) You have an error in your SQL syntax</KelvoErr>");
    CliRun r = RunCli(With(Base(), {"-e", "selec 1"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "(1064) You have an error in your SQL syntax\n");

    // Each argument list lacks a required option or value, or carries a bad or conflicting one;
    // every one must exit with 2 and print the usage text.
    const std::vector<std::vector<std::string>> usage = {
        {"-e", "x"},
        {"--url", "http://h/", "-e", "x"},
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
        // args.back() tells which list failed.
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("usage: kelvo-cli"), std::string::npos);
    }
}

// A server's syntax error quotes the statement from where it stopped, a
// password included: the message printed and the error record in Kelvo.log
// hold none of it.
TEST_F(CliTest, AFailureQuotesNoPasswordOfTheStatement) {
    // The server's reply quotes a cut-off piece of the password; both standard error and the log
    // beside the program must show the quote as *** and hold no part of the password.
    const std::string sql = "CREATE USER u IDENTIFIED BY N'Zq7longSecret' BOGUS";
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey(sql, "d"),
                   "<KelvoErr>(1064) You have an error in your SQL syntax; check the manual for the right syntax to "
                   "use near 'N'Zq7longSec' at line 1</KelvoErr>");
    CliRun r = RunCli(With(Base(), {"-e", sql}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("near '***' at line 1"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Zq7"), std::string::npos) << r.err;
    // The log is read from Log/Kelvo.log in the program's folder.
    std::ifstream log(std::filesystem::path(KELVO_CLI).parent_path() / "Log" / "Kelvo.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("near '***' at line 1"), std::string::npos) << "the error record is there";
    EXPECT_EQ(text.find("Zq7"), std::string::npos);
}

// A gateway that refuses the handshake, or an address locked out after too
// many failures, answers with a bare token; the user reads the system's
// message for it, in the chosen language, as --connect shows it.
TEST_F(CliTest, RefusedConnectionsReadAsTheSystemsMessages) {
    // lang is passed to --lang; 2052 yields the Chinese texts and 1033 the English ones, as the
    // cases show.
    struct Case {
        const char* lang;
        const char* answer;
        std::string message;
    };
    const Case cases[] = {
        {"2052", "~HandKeyErr~", "握手串不符，设置的握手串必须与网站服务器端脚本的 HAND_KEY 常量设置一致。"},
        {"2052", "~ConnErrTomore~", "连接数据库失败的次数太多"},
        {"1033", "~HandKeyErr~",
         "The handshake does not match: it must equal the HAND_KEY constant of the web site's server-side script."},
        {"1033", "~ConnErrTomore~", "Too many failed attempts to connect to the database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.answer);
        // The log is cleared each round, so Opts shows only this run's requests.
        server_.ClearLog();
        server_.Replay("C", c.answer);
        CliRun r = RunCli(With(Base(), {"--lang", c.lang, "-e", "select 1"}), {"KELVO_PWD=p", "KELVO_HANDKEY=wrong"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message + "\n");
        // Refused at the connect: no statement was sent.
        EXPECT_EQ(Opts(), (std::vector<std::string>{"C"}));
    }
    // A failure text that only holds such a token is still the gateway's own.
    server_.Replay("C", "<KelvoErr>Access denied for ~HandKeyErr~</KelvoErr>");
    // Without KELVO_HANDKEY, only the password is sent; the KelvoErr text is printed as it stands,
    // token included.
    CliRun r = RunCli(With(Base(), {"--lang", "1033", "-e", "select 1"}), {"KELVO_PWD=p"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Access denied for ~HandKeyErr~\n");
}

// The double answers the connect but never answers an execute, so the program is still waiting
// when it is interrupted.
TEST_F(CliTest, CtrlCCancelsTheRunningRequest) {
    server_.SetHandler([](const HttpRequest& r) {
        HttpReply rep = HttpReply::Text("OK");
        if (r.Field("Opt") == "E") rep.mode = HttpReply::Mode::NeverAnswer;
        return rep;
    });
    // The callback waits up to 1000 × 10 ms for the second request (the execute), then sends
    // SIGINT; the run must end with 130 and name the cancel on standard error.
    CliRun r = RunCli(With(Base(), {"-e", "select sleep(100)"}), {}, [this](pid_t pid) {
        for (int i = 0; i < 1000 && server_.Requests().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGINT);
    });
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("Operate Canceled"), std::string::npos) << r.err;
}

}  // namespace

// --list and --connect: the user's connection file in a home of its own.
class CliStoredTest : public CliTest {
protected:
    // What lies in the data folder besides the query history, which every
    // statement run through a stored connection adds to.
    long DataEntriesBesidesHistory() const {
        // Counts every entry in the data folder except History; the tests expect 1, the connection
        // file alone.
        long n = 0;
        for (const auto& e : std::filesystem::directory_iterator(data_))
            if (e.path().filename() != "History") ++n;
        return n;
    }
    // home_ is read from settings_, which the base fixture has already built. env_ points HOME,
    // the XDG folders and both settings roots into it, so the program finds nothing of the real
    // user's.
    CliStoredTest() : home_(settings_.Dir()) {
        data_ = home_ + "/data";
        std::filesystem::create_directories(data_);
        env_ = {"HOME=" + home_,
                "XDG_CONFIG_HOME=" + home_ + "/config",
                "XDG_DATA_HOME=" + home_ + "/share",
                "XDG_STATE_HOME=" + home_ + "/state",
                "XDG_CACHE_HOME=" + home_ + "/cache",
                "XDG_RUNTIME_DIR=" + home_ + "/run",
                "KELVO_USER_REGISTRY=" + home_ + "/userreg",
                "KELVO_MACHINE_REGISTRY=" + home_ + "/machinereg"};
        // The machine settings put log and temporary files into the home.
        WithRoots([&] {
            // The machine settings are saved here, in this process, under the same roots env_
            // gives the program, so the program reads these log and temp paths.
            paxIniItems l;
            l.Add("LogFilePath", home_ + "/log/Kelvo.log", "", xpIniItemDataType_TextValue);
            l.Add("TempPath", home_ + "/temp", "", xpIniItemDataType_TextValue);
            std::string opt;
            pax::SaveIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, KelvoMainRegBasePath(),
                              xpRegRoot_HKEY_LOCAL_MACHINE);
        });
    }
    // Runs f with this home's settings roots.
    void WithRoots(const std::function<void()>& f) {
        // Set for this process only for the duration of f, then removed, so later code in the test
        // process does not see them.
        setenv("KELVO_USER_REGISTRY", (home_ + "/userreg").c_str(), 1);
        setenv("KELVO_MACHINE_REGISTRY", (home_ + "/machinereg").c_str(), 1);
        f();
        unsetenv("KELVO_USER_REGISTRY");
        unsetenv("KELVO_MACHINE_REGISTRY");
    }
    // One connection file per user: Kelvo_<user name>.dat in the data folder.
    std::string File() const { return data_ + "/Kelvo_" + pax::GetUserName() + ".dat"; }
    // A definition as the file holds it; extra goes inside it as written.
    std::string Definition(const std::string& name, const std::string& extra = "") const {
        // extra goes in just before GroupName; e.g. "\t<Remark>cut <Remark>\n" leaves an unclosed
        // tag, which makes that definition unreadable.
        return "<DC>\n\t<DBConnName>" + name + "</DBConnName>\n\t<ConnUrl>" + server_.Url() +
               "</ConnUrl>\n\t<ConnType>1</ConnType>\n\t<Driver>[PHP]MySQL</Driver>\n\t<Uid>u</Uid>\n"
               "\t<ConnStr>host=h;database=d;</ConnStr>\n\t<CmdTimeout>30</CmdTimeout>\n\t<ConnTimeout>5</ConnTimeout>\n" +
               extra + "\t<GroupName>Work</GroupName>\n</DC>\n";
    }
    // The frame declares one group, Work; line ends become CRLF, and binary mode writes them
    // unchanged.
    void WriteConnFileWith(const std::string& dcs) {
        std::string t = "<Version>3.0</Version>\n<Groups>\n\t<Group>\n\t\t<GroupName>Work</GroupName>\n\t</Group>\n"
                        "</Groups>\n<UsedUrls>\n</UsedUrls>\n<DCs>\n" + dcs + "</DCs>\n";
        std::ofstream f(File(), std::ios::binary | std::ios::trunc);
        f << pax::ReplaceAll(t, "\n", "\r\n");
    }
    // One definition named dbl, with the given IsSavePwd, RowsPerComm 2 and HandKey hk.
    void WriteConnFile(const std::string& isSavePwd) {
        std::string t = "<Version>3.0</Version>\n<Groups>\n\t<Group>\n\t\t<GroupName>Work</GroupName>\n\t</Group>\n"
                        "</Groups>\n<UsedUrls>\n</UsedUrls>\n<DCs>\n<DC>\n\t<DBConnName>dbl</DBConnName>\n"
                        "\t<ConnUrl>" + server_.Url() + "</ConnUrl>\n\t<ConnType>1</ConnType>\n"
                        "\t<Driver>[PHP]MySQL</Driver>\n\t<Uid>u</Uid>\n\t<ConnStr>host=h;database=d;</ConnStr>\n"
                        "\t<Remark>double</Remark>\n\t<IsSavePwd>" + isSavePwd + "</IsSavePwd>\n"
                        "\t<CmdTimeout>30</CmdTimeout>\n\t<ConnTimeout>5</ConnTimeout>\n\t<RowsPerComm>2</RowsPerComm>\n"
                        "\t<HandKey>hk</HandKey>\n\t<IsUseRemDB>False</IsUseRemDB>\n\t<GroupName>Work</GroupName>\n"
                        "</DC>\n</DCs>\n";
        std::ofstream f(File(), std::ios::binary | std::ios::trunc);
        f << pax::ReplaceAll(t, "\n", "\r\n");
    }
    // Every stored-connection run names the data folder explicitly.
    std::vector<std::string> Stored(std::initializer_list<std::string> more) {
        std::vector<std::string> a = {"--data-path", data_};
        a.insert(a.end(), more);
        return a;
    }
    // A copy of env_, so extra variables never accumulate across runs.
    std::vector<std::string> Env(std::initializer_list<std::string> more = {}) {
        std::vector<std::string> e = env_;
        e.insert(e.end(), more);
        return e;
    }

    std::string home_, data_;
    std::vector<std::string> env_;
};

// --list prints the file's definitions under their group, then the groups Sample Group and My
// Group with empty columns, though the file names only Work. No request is sent.
TEST_F(CliStoredTest, ListsGroupsAndDefinitions) {
    WriteConnFile("False");
    CliRun r = RunCli(Stored({"--list"}), Env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Group\tDBConnName\tDriver\tConnUrl\tUid\tRemark\n"
                     "Work\tdbl\t[PHP]MySQL\t" + server_.Url() + "\tu\tdouble\n"
                     "Sample Group\t\t\t\t\t\n"
                     "My Group\t\t\t\t\t\n");
    EXPECT_TRUE(server_.Requests().empty());

    // With the file gone, --list fails with 1 and creates no file.
    std::filesystem::remove(File());
    r = RunCli(Stored({"--list"}), Env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "kelvo-cli: no connection file " + File() + "\n");
    EXPECT_FALSE(std::filesystem::exists(File())) << "the shipped template is not copied";
}

// --list only reads the file: a definition that cannot be read is left
// out of the list and named on standard error, and nothing is written
// beside the file (the window keeps a copy of such a file; the command line
// does not).
TEST_F(CliStoredTest, ADamagedDefinitionIsNamedAndNothingIsWritten) {
    // The broken definition sits between two good ones, so a reader that stopped at the damage
    // would also lose the one after it.
    WriteConnFileWith(Definition("good") + Definition("broken", "\t<Remark>cut <Remark>\n") + Definition("after"));
    const std::string before = kelvotest::ReadBytes(File());
    for (const char* lang : {"2052", "1033"}) {
        SCOPED_TRACE(lang);
        CliRun r = RunCli(Stored({"--lang", lang, "--list"}), Env());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "Group\tDBConnName\tDriver\tConnUrl\tUid\tRemark\n"
                         "Work\tgood\t[PHP]MySQL\t" + server_.Url() + "\tu\t\n"
                         "Work\tafter\t[PHP]MySQL\t" + server_.Url() + "\tu\t\n"
                         "Sample Group\t\t\t\t\t\n"
                         "My Group\t\t\t\t\t\n");
        // The warning is one line that starts with kelvo-cli: and names the definition by position
        // and name, in both languages.
        EXPECT_EQ(r.err.rfind("kelvo-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("definition 2 (broken) skipped"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(kelvotest::ReadBytes(File()), before);
        EXPECT_EQ(DataEntriesBesidesHistory(), 1) << "a copy was written";
    }
    // The stored definitions that read well still connect.
    server_.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey("select 1", "d"), GatewayAnswer({"1"}, {{"1"}}, 1));
    CliRun r = RunCli(Stored({"--connect", "after", "-e", "select 1"}), Env({"KELVO_PWD=p"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The result's header and its one value are both 1.
    EXPECT_EQ(r.out, "1\n1\n");
    // Connecting repeats the warning about the unreadable definition.
    EXPECT_NE(r.err.find("(broken)"), std::string::npos) << r.err;
    EXPECT_EQ(DataEntriesBesidesHistory(), 1);
}

// The sequence is T, C, then two executes for two pages: the password comes from KELVO_PWD because
// IsSavePwd is False, while the handshake and page size come from the file.
TEST_F(CliStoredTest, ConnectsAStoredDefinitionAndRunsTheStatement) {
    WriteConnFile("False");
    const std::string before = kelvotest::ReadBytes(File());
    const std::string sql = "select id from t";
    server_.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 1, 0), GatewayAnswer({"id"}, {{"1"}, {"2"}}, 0));
    server_.Replay(GatewayDouble::StatementKey(sql, "d", 1, 2), GatewayAnswer({"id"}, {{"3"}}, 1, 0, 0, false));
    CliRun r = RunCli(Stored({"--connect", "dbl", "-e", sql}), Env({"KELVO_PWD=envpwd"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "id\n1\n2\n3\n");
    EXPECT_EQ(Opts(), (std::vector<std::string>{"T", "C", "E", "E"}));
    EXPECT_EQ(server_.Requests()[1].Field("Pwd"), "envpwd");
    EXPECT_EQ(server_.Requests()[1].Field("HandKey"), "hk");
    EXPECT_EQ(server_.Requests()[2].Field("RowsPerComm"), "2");
    // Read, never written; no coordinator started.
    EXPECT_EQ(kelvotest::ReadBytes(File()), before);
    EXPECT_EQ(DataEntriesBesidesHistory(), 1);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/temp/" + pax::GetUserName() + "_KL_Y4DL456b.ayz"));

    // A saved password wins over KELVO_PWD.
    WriteConnFile("True");
    // The saved text tags the password with the connection name in hex, as UnicodeStrToHexStr
    // gives it; 0 is the success code checked, and opt is printed when it fails.
    WithRoots([] {
        std::string opt;
        ASSERT_EQ(SaveKelvoMainPasswords("<" + pax::UnicodeStrToHexStr("dbl") + ">saved</" +
                                             pax::UnicodeStrToHexStr("dbl") + ">",
                                         "", opt),
                  0)
            << opt;
    });
    server_.ClearLog();
    r = RunCli(Stored({"--connect", "dbl", "--format", "csv", "-e", sql}), Env({"KELVO_PWD=envpwd"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "id\r\n1\r\n2\r\n3\r\n");
    EXPECT_EQ(server_.Requests()[1].Field("Pwd"), "saved");
}

// With 2.3.0 the run fails with the version message even though C would answer OK; the two tokens
// fail at the connect.
TEST_F(CliStoredTest, TheSystemsOwnMessages) {
    WriteConnFile("False");
    struct Case {
        const char* version;
        const char* connectAnswer;
        std::string message;
    };
    const Case cases[] = {
        {"2.3.0", "OK", "服务器端脚本的版本需要升级:[2.3.0]"},
        {"2.2.0", "~HandKeyErr~", "握手串不符，设置的握手串必须与网站服务器端脚本的 HAND_KEY 常量设置一致。"},
        {"2.2.0", "~ConnErrTomore~", "连接数据库失败的次数太多"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // T and C are replayed again for each case, so each run gets its own answers.
        server_.Replay("T", std::string("OK<Version>") + c.version + "</Version><KelvoScript>PHP</KelvoScript>");
        server_.Replay("C", c.connectAnswer);
        CliRun r = RunCli(Stored({"--lang", "2052", "--connect", "dbl", "-e", "select 1"}), Env({"KELVO_PWD=p"}));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(r.out, "");
    }
    // The same messages in English.
    server_.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript>");
    server_.Replay("C", "~ConnErrTomore~");
    CliRun en = RunCli(Stored({"--lang", "1033", "--connect", "dbl", "-e", "select 1"}), Env({"KELVO_PWD=p"}));
    EXPECT_EQ(en.err, "Too many failed attempts to connect to the database\n");
    // An unknown name fails with 1, and the message names the file that was searched.
    CliRun r = RunCli(Stored({"--connect", "nope", "-e", "select 1"}), Env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "kelvo-cli: no connection named nope in " + File() + "\n");

    // A stored connection combined with --schema or --url, --list combined with a statement or a
    // connection, and --data-path combined with --url must each exit with 2 and show the usage
    // text.
    const std::vector<std::vector<std::string>> usage = {
        {"--connect", "dbl", "--schema", "20"},
        {"--list", "-e", "x"},
        {"--list", "--connect", "dbl", "-e", "x"},
        {"--connect", "dbl", "--url", "http://h/", "-e", "x"},
        {"--url", "http://h/", "--driver", "d", "--data-path", "x", "-e", "x"},
    };
    for (const auto& args : usage) {
        r = RunCli(args, Env());
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("usage: kelvo-cli"), std::string::npos);
    }
}

// ---- statements from standard input ----
// Without -e or -f, a connection reads statements from standard input when
// it is not a terminal: each result as -e prints it, the first failure ends
// the run (the statements after it are not sent).
TEST_F(CliStoredTest, StatementsFromStandardInput) {
    // The replay keys show how input is split: the ; inside quotes stays in the statement, the
    // trailing -- comment is dropped, and the newline inside the second statement is kept.
    WriteConnFile("False");
    server_.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey("select 'a;b'", "d", 1, 0), GatewayAnswer({"x"}, {{"a;b"}}, 1));
    server_.Replay(GatewayDouble::StatementKey("select\n 2", "d", 1, 0), GatewayAnswer({"2"}, {{"2"}}, 1));
    server_.Replay(GatewayDouble::StatementKey("selec 3", "d", 1, 0),
                   "<KelvoErr>(1064) You have an error in your SQL syntax</KelvoErr>");
    const std::string in = home_ + "/in.sql";
    kelvotest::WriteBytes(in, "select 'a;b'; -- first\nselect\n 2;\n");
    CliRun r = RunCli(Stored({"--connect", "dbl"}), Env({"KELVO_PWD=p"}), {}, in);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "x\na;b\n2\n2\n");
    // Both statements are in the connection's query history.
    const std::vector<kelvo::HistoryEntry> kept = kelvo::ReadHistoryAt(data_, "dbl");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].SQL, "select 'a;b'");
    EXPECT_EQ(kept[1].SQL, "select\n 2");

    server_.ClearLog();
    kelvotest::WriteBytes(in, "selec 3;\nselect 'a;b'");
    r = RunCli(Stored({"--connect", "dbl"}), Env({"KELVO_PWD=p"}), {}, in);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kelvo-cli: ERROR at line 1: (1064) You have an error in your SQL syntax\n");
    EXPECT_EQ(Opts(), (std::vector<std::string>{"T", "C", "E"}));
}

// Also without a stored connection: the last statement is sent though no semicolon ends it, and
// the update prints nothing on standard output.
TEST_F(CliTest, StatementsFromStandardInputWithAUrl) {
    server_.Replay("C", "OK");
    server_.Replay(GatewayDouble::StatementKey("select 1", "d"), GatewayAnswer({"1"}, {{"1"}}, 1));
    server_.Replay(GatewayDouble::StatementKey("update t set a = ';'", "d"), GatewayAnswer({}, {}, 1, 3, 0, false));
    const std::string in = settings_.Dir() + "/in.sql";
    kelvotest::WriteBytes(in, "select 1;\nupdate t set a = ';'");
    CliRun r = RunCli(Base(), {}, {}, in);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1\n1\n");
    EXPECT_EQ(Opts(), (std::vector<std::string>{"C", "E", "E"}));
}
