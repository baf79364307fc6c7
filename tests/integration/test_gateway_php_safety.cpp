// The gateway as an attacker meets it, on the private stack (the PHP one,
// and in the "jsp." run the JSP one): nothing is
// done before the gate, the lockout cannot be reset or outrun, kept rows are
// served only to a caller who logs in again, a gateway without a handshake
// serves its own computer only, fields come from the body only, and what
// the gateway keeps or answers is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "paxCodePage.h"
#include "WebCopy.h"
#include "stack.h"

using namespace kelvo_it;
namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A name that differs between the web fronts' runs of a test.
std::string Own(const std::string& name) { return name + "_" + kelvo_it::Front(); }

// A copy of a shipped gateway (GatewayCopy) served by this run's front.
// handkey "\x01": the stack's handshake; no file: the front's gateway.
std::string FreshGateway(const std::string& name, int limit, const std::string& handkey = "\x01",
                         const std::vector<std::pair<std::string, std::string>>& set = {},
                         std::string file = {}) {
    if (file.empty()) file = GatewayFile();
    const std::string key = handkey == "\x01" ? StackValue("KELVO_STACK_HANDKEY") : handkey;
    // On the web farm a copy is deployed as the farm's own are: its state in
    // the farm's Redis, the balancer its trusted proxy (also beside the
    // proxies that a test names).
    std::vector<std::pair<std::string, std::string>> all = set;
    if (Front() == "farm") {
        bool proxies = false;
        for (auto& [constant, value] : all)
            if (constant == "KELVO_TRUSTED_PROXIES") {
                value.insert(value.size() - 1, ", 127.0.0.2");
                proxies = true;
            }
        if (!proxies) all.emplace_back("KELVO_TRUSTED_PROXIES", "\"127.0.0.2\"");
        all.emplace_back("KELVO_REDIS", "\"unix://" + StackValue("KELVO_STACK_REDIS_SOCKET") + "\"");
        all.emplace_back("KELVO_REDIS_PASSWORD", "\"" + StackValue("KELVO_STACK_REDIS_PWD") + "\"");
    }
    return GatewayCopy(name, limit, key, all, file, StackValue("KELVO_STACK_WEB_ROOT"), StackValue("KELVO_STACK_URL"));
}

// One post with a time bound of its own, and headers besides the form's;
// "(timeout)" when it ran out.
std::string PostWithin(const std::string& url, const std::string& body, int seconds,
                       const std::vector<std::string>& headers = {}) {
    std::vector<std::string> argv = {"curl", "-s", "-S", "--max-time", std::to_string(seconds), "--data-binary", "@-",
                                     "-H", "Content-Type: application/x-www-form-urlencoded"};
    for (const std::string& h : headers) argv.insert(argv.end(), {"-H", h});
    argv.push_back(url);
    RunResult r = RunCmd(argv, body);
    if (r.exitCode == 28) return "(timeout)";
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return pax::Gb18030ToUtf8(r.out);
}

// The private state folder of a gateway copy: in the front's temporary
// folder, named after the copy's file (the path of the page for JSP).
fs::path StateDir(const std::string& url) {
    const std::string file = StackValue("KELVO_STACK_WEB_ROOT") + url.substr(url.find('/', url.find("://") + 3));
    const std::string tmp = JspFront()         ? StackValue("KELVO_STACK_JSP_TMP")
                            : Front() == "fpm" ? StackValue("KELVO_STACK_FPM_TMP")
                                               : StackValue("KELVO_STACK_DIR") + "/tmp";
    const std::string hash = RunCmd({"sha1sum"}, file).out.substr(0, 16);
    for (const auto& e : fs::directory_iterator(tmp)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("kelvo-gw-", 0) == 0 && name.size() > 17 && name.compare(name.size() - 17, 17, "-" + hash) == 0)
            return e.path();
    }
    ADD_FAILURE() << "no state folder of " << file << " in " << tmp;
    return {};
}

// Files in a folder (none when it is missing) and their bytes.
std::pair<int, std::uintmax_t> FilesIn(const fs::path& dir) {
    std::pair<int, std::uintmax_t> n{0, 0};
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        ++n.first;
        n.second += fs::file_size(e.path(), ec);
    }
    return n;
}

// The number of results a gateway copy keeps: its files, or on the web farm
// its entries in Redis.
int KeptCount(const std::string& url) {
    if (Front() != "farm") return FilesIn(StateDir(url) / "results").first;
    const std::string file = StackValue("KELVO_STACK_WEB_ROOT") + url.substr(url.find('/', url.find("://") + 3));
    const std::string ns = "kelvo:" + RunCmd({"sha1sum"}, file).out.substr(0, 16) + ":";
    RunResult r = RunCmd({"redis-cli", "-s", StackValue("KELVO_STACK_REDIS_SOCKET"), "--raw", "ZCARD", ns + "keep:lru"}, {},
                         {"REDISCLI_AUTH=" + StackValue("KELVO_STACK_REDIS_PWD")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

// A loopback TCP server for a test: it accepts every connection, counts it,
// and keeps it open (without a word) until the client hangs up or the server
// ends; with `speak`, a connection is handed to it instead.
class TestServer {
public:
    explicit TestServer(std::function<void(int)> speak = {}) : speak_(std::move(speak)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd_, 128), 0);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~TestServer() {
        stop_ = true;
        thread_.join();
        for (int c : open_) shutdown(c, SHUT_RDWR);   // a talker waiting for the client ends
        for (auto& t : talkers_) t.join();
        for (int c : open_) close(c);
        close(fd_);
    }
    int Port() const { return port_; }
    int Accepted() const { return accepted_; }
    // Connections that the clients have not closed.
    int StillOpen() {
        std::lock_guard<std::mutex> lock(m_);
        int n = 0;
        for (int c : open_) {
            char b;
            pollfd p{c, POLLIN, 0};
            n += !(poll(&p, 1, 0) > 0 && recv(c, &b, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
        }
        return n;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++accepted_;
            {
                std::lock_guard<std::mutex> lock(m_);
                open_.push_back(c);
            }
            if (speak_) talkers_.emplace_back([this, c] { speak_(c); });
        }
    }
    std::function<void(int)> speak_;
    int fd_ = -1, port_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::vector<int> open_;
    std::thread thread_;
    std::vector<std::thread> talkers_;
};

// A MySQL server that takes every login and answers nothing else: the
// greeting of protocol 10, an OK for any login, an error for any command.
void FakeMySql(int c) {
    auto packet = [&](unsigned char seq, const std::string& body) {
        std::string p(4, '\0');
        p[0] = char(body.size() & 0xff), p[1] = char((body.size() >> 8) & 0xff), p[2] = char(body.size() >> 16), p[3] = char(seq);
        p += body;
        return send(c, p.data(), p.size(), MSG_NOSIGNAL) == ssize_t(p.size());
    };
    auto read = [&](unsigned char& seq) {
        unsigned char h[4];
        if (recv(c, h, 4, MSG_WAITALL) != 4) return false;
        std::string body(h[0] | (h[1] << 8) | (h[2] << 16), '\0');
        seq = h[3];
        return body.empty() || recv(c, body.data(), body.size(), MSG_WAITALL) == ssize_t(body.size());
    };
    const std::string salt1 = "abcdefgh", salt2 = "ijklmnopqrst";
    std::string g = std::string("\x0a") + "5.5.5-10.11.0-MariaDB" + '\0' + std::string("\x01\0\0\0", 4) + salt1 + '\0';
    // capabilities (low): LONG_PASSWORD, FOUND_ROWS, LONG_FLAG, CONNECT_WITH_DB, PROTOCOL_41, TRANSACTIONS,
    // SECURE_CONNECTION; charset 45; status 2; capabilities (high): MULTI_STATEMENTS, MULTI_RESULTS, PLUGIN_AUTH
    g += std::string("\x0f\xa2", 2) + "\x2d" + std::string("\x02\0", 2) + std::string("\x0b\x00", 2) + "\x15" +
         std::string(10, '\0') + salt2 + '\0' + "mysql_native_password" + '\0';
    unsigned char seq = 0;
    if (!packet(0, g) || !read(seq)) return;
    if (!packet(static_cast<unsigned char>(seq + 1), std::string("\0\0\0\x02\0\0\0", 7))) return;
    while (read(seq))
        if (!packet(static_cast<unsigned char>(seq + 1), std::string("\xff\x48\x04#HY000", 9) + "not a database")) return;
}

Fields Connect(const std::string& user, const std::string& pwd) {
    Fields f = ExecFields("C", "", "");
    SetField(f, "Uid", user);
    SetField(f, "Pwd", pwd);
    return f;
}

// Reads a result to its end as the client does, slice by slice.
std::string ReadAllSlices(const std::string& url, Fields f, int rowsPerComm, int maxSlices = 100) {
    std::string all;
    for (int move = 0, i = 0; i < maxSlices; move += rowsPerComm, ++i) {
        SetField(f, "RowsPerComm", std::to_string(rowsPerComm));
        SetField(f, "MoveRows", std::to_string(move));
        SetField(f, "IsNoHeadAndFields", move ? "1" : "0");
        std::string a = Post(url, f);
        if (a.rfind("OK", 0) != 0) return "failed: " + a;
        for (auto p = a.find("<~0_>"); p != std::string::npos; p = a.find("<~0_>", p + 1))
            all += a.substr(p + 5, a.find("</~0_>", p) - p - 5) + ",";
        if (Tag(a, "EOF") == "1") return all;
    }
    return all + "(no end)";
}

}  // namespace

TEST(GatewayPhpSafety, NothingIsDoneBeforeTheGate) {
    const std::string url = FreshGateway("gate", 3);
    Fields f = ExecFields("E", "", "SELECT 1");
    SetField(f, "CmdTimeout", "86400");
    SetField(f, "TotalSQL", "9999999999");
    // A huge list count with no handshake or a wrong one: refused at once,
    // without looping over the count or reading the fields it names.
    SetField(f, "HandKey", "");
    EXPECT_EQ(PostWithin(url, FormBody(f), 10), "~HandKeyErr~");
    SetField(f, "HandKey", "wrong");
    SetField(f, "TotalSQL", "10000000");
    EXPECT_EQ(PostWithin(url, FormBody(f), 10), "~HandKeyErr~");
    // With the handshake the count is checked, with a clear message.
    SetField(f, "HandKey", StackValue("KELVO_STACK_HANDKEY"));
    std::string a = PostWithin(url, FormBody(f), 10);
    EXPECT_NE(Tag(a, "KelvoErr").find("at most"), std::string::npos) << a;
    // Only list fields that are present run, in the order of their numbers.
    SetField(f, "TotalSQL", "5000");
    SetField(f, "SQL", "SELECT @a AS a");
    SetField(f, "SQL4000", "SET @a = CONCAT(@a, 'b')");
    SetField(f, "SQL7", "SET @a = 'a'");
    EXPECT_EQ(Tag(PostWithin(url, FormBody(f), 10), "~0_"), "ab");

    // An address that is locked out is refused before any work: the third
    // wrong handshake reaches the limit of 3.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post(url, {{"Opt", "C"}, {"HandKey", "wrong"}}), "~HandKeyErr~");
    SetField(f, "TotalSQL", "9999999999");
    EXPECT_EQ(PostWithin(url, FormBody(f), 10), "~ConnErrTomore~");
    EXPECT_EQ(Post(url, {{"Opt", "P"}, {"HandKey", StackValue("KELVO_STACK_HANDKEY")}}), "~ConnErrTomore~");
    // The version answer is outside the gate.
    EXPECT_EQ(Post(url, {{"Opt", "T"}}).rfind("OK<Version>", 0), 0u);
}

TEST(GatewayPhpSafety, LockoutCountsPerAddressAndAccountAndNoSuccessResetsIt) {
    const std::string other = Own("kelvo_other");
    MustRootSql("DROP USER IF EXISTS '" + other + "'@'127.0.0.1'; CREATE USER '" + other +
            "'@'127.0.0.1' IDENTIFIED BY 'other-pwd';");
    const std::string user = StackValue("KELVO_STACK_DB_USER"), pwd = StackValue("KELVO_STACK_DB_PWD");

    // Two wrong guesses, a good login with another account, then guessing on:
    // the good login clears only its own account, so the third guess is the last.
    std::string url = FreshGateway("reset", 3);
    int through = 0;
    for (int i = 0; i < 2; ++i) through += Post(url, Connect(user, "guess" + std::to_string(i))).find("(1045)") != std::string::npos;
    EXPECT_EQ(Post(url, Connect(other, "other-pwd")).rfind("OK", 0), 0u);
    std::string a;
    for (int i = 2; i < 10 && (a = Post(url, Connect(user, "guess" + std::to_string(i)))) != "~ConnErrTomore~"; ++i)
        through += a.find("(1045)") != std::string::npos;
    EXPECT_EQ(through, 3);
    EXPECT_EQ(a, "~ConnErrTomore~");
    EXPECT_EQ(Post(url, Connect(user, pwd)), "~ConnErrTomore~") << "refused before the database is asked";

    // A user who mistyped twice and then logged in starts again from nothing.
    url = FreshGateway("own", 3);
    for (int i = 0; i < 2; ++i) EXPECT_NE(Post(url, Connect(user, "typo")).find("(1045)"), std::string::npos);
    EXPECT_EQ(Post(url, Connect(user, pwd)).rfind("OK", 0), 0u);
    for (int i = 0; i < 2; ++i) EXPECT_NE(Post(url, Connect(user, "typo")).find("(1045)"), std::string::npos) << i;
    EXPECT_EQ(Post(url, Connect(user, pwd)).rfind("OK", 0), 0u);
    // A database name that does not exist is no failed login.
    Fields wrongDb = Connect(user, pwd);
    SetField(wrongDb, "DB", "no_such_database");
    for (int i = 0; i < 4; ++i) EXPECT_NE(Post(url, wrongDb).find("(1049)"), std::string::npos) << i;
    EXPECT_EQ(Post(url, Connect(user, pwd)).rfind("OK", 0), 0u);

    // Wrong handshakes and failed logins are counted apart: two of each
    // leave the address open; the third wrong handshake closes it.
    url = FreshGateway("apart", 3);
    for (int i = 0; i < 2; ++i) EXPECT_NE(Post(url, Connect(user, "typo")).find("(1045)"), std::string::npos);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Post(url, {{"Opt", "C"}, {"HandKey", "wrong"}}), "~HandKeyErr~");
    EXPECT_EQ(Post(url, Connect(user, pwd)).rfind("OK", 0), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post(url, {{"Opt", "C"}, {"HandKey", "wrong"}}), "~HandKeyErr~");
    EXPECT_EQ(Post(url, Connect(user, pwd)), "~ConnErrTomore~");
    MustRootSql("DROP USER '" + other + "'@'127.0.0.1';");
}

TEST(GatewayPhpSafety, ManySlowLoginsAtOnceCannotPassTheLimit) {
    // A "database server" that accepts connections, says nothing and hangs
    // up after a while: every login attempt against it is slow and fails.
    TestServer server([](int c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        shutdown(c, SHUT_RDWR);
    });
    const int port = server.Port();

    const std::string url = FreshGateway("slow", 3);
    Fields f = Connect("nobody", "x");
    SetField(f, "Conn", (JspFront() ? "jdbc:mysql://127.0.0.1:" : "127.0.0.1:") + std::to_string(port));
    SetField(f, "ConnTimeout", "5");
    SetField(f, "CmdTimeout", "5");
    const std::string body = FormBody(f);
    std::vector<std::string> answers(12);
    std::vector<std::thread> clients;
    for (auto& a : answers) clients.emplace_back([&] { a = PostWithin(url, body, 60); });
    for (auto& t : clients) t.join();

    EXPECT_LE(server.Accepted(), 3) << "attempts that reached the server";
    int refused = 0;
    for (auto& a : answers) {
        refused += a == "~ConnErrTomore~";
        // The PHP client library numbers a lost server (20xx); JDBC reports
        // it in words only.
        EXPECT_TRUE(a == "~ConnErrTomore~" || a.rfind(JspFront() ? "<KelvoErr>" : "<KelvoErr>(20", 0) == 0) << a;
    }
    EXPECT_GE(refused, 9) << "at most 3 attempts may have been made";
}

TEST(GatewayPhpSafety, KeptRowsOnlyForACallerWhoLogsInAgain) {
    std::string db = FreshDatabase("kept");
    ASSERT_EQ(Sql(db, "CREATE TABLE t AS SELECT seq AS n FROM seq_1_to_20;").exitCode, 0);
    const std::string url = FreshGateway("kept", 30);
    Fields f = ExecFields("E", db, "SELECT n FROM t ORDER BY n");
    SetField(f, "RowsPerComm", "5");
    auto slice = [&](Fields g, int move) {
        SetField(g, "MoveRows", std::to_string(move));
        SetField(g, "IsNoHeadAndFields", move ? "1" : "0");
        return Post(url, g);
    };
    EXPECT_EQ(Tag(slice(f, 0), "~0_"), "1");
    EXPECT_EQ(Tag(slice(f, 5), "~0_"), "6");   // the rest is kept from here on
    ASSERT_EQ(Sql(db, "INSERT INTO t VALUES (21);").exitCode, 0);

    // Without the handshake, or with a wrong password, nothing of it is
    // served, and nothing of it is spent.
    Fields noKey = f, badPwd = f;
    SetField(noKey, "HandKey", "");
    SetField(badPwd, "Pwd", "not-the-password");
    EXPECT_EQ(slice(noKey, 10), "~HandKeyErr~");
    std::string a = slice(badPwd, 10);
    EXPECT_NE(a.find("(1045)"), std::string::npos) << a;
    EXPECT_EQ(a.find("<RowValue>"), std::string::npos) << a;
    // The rightful reader still gets the kept rows (the row added later is
    // not among them: they were read before).
    std::string rest;
    for (int move = 10; move < 25; move += 5) {
        a = slice(f, move);
        for (auto p = a.find("<~0_>"); p != std::string::npos; p = a.find("<~0_>", p + 1))
            rest += a.substr(p + 5, a.find("</~0_>", p) - p - 5) + ",";
        if (Tag(a, "EOF") == "1") break;
    }
    EXPECT_EQ(rest, "11,12,13,14,15,16,17,18,19,20,");

    // An account dropped after its first slices receives nothing more.
    const std::string user = Own("kelvo_gone");
    MustRootSql("DROP USER IF EXISTS '" + user + "'@'127.0.0.1'; CREATE USER '" + user +
            "'@'127.0.0.1' IDENTIFIED BY 'gone-pwd'; GRANT SELECT ON " + db + ".* TO '" + user + "'@'127.0.0.1';");
    Fields g = f;
    SetField(g, "Uid", user);
    SetField(g, "Pwd", "gone-pwd");
    EXPECT_EQ(Tag(slice(g, 0), "~0_"), "1");
    EXPECT_EQ(Tag(slice(g, 5), "~0_"), "6");
    MustRootSql("DROP USER '" + user + "'@'127.0.0.1';");
    a = slice(g, 10);
    EXPECT_NE(a.find("(1045)"), std::string::npos) << a;
    EXPECT_EQ(a.find("<RowValue>"), std::string::npos) << a;
}

TEST(GatewayPhpSafety, WithoutAHandshakeOnlyThisComputerIsServed) {
    // The client address is faked by running the gateway as CGI, which only
    // PHP can be; the JSP gateway's address check is not reached this way.
    if (JspFront()) GTEST_SKIP() << "runs the PHP gateway as CGI to give it a remote client address";
    // The gateway run as CGI, so that the client address can be any.
    const fs::path dir = fs::temp_directory_path() / ("kelvo-it-cgi-" + std::to_string(getpid()));
    fs::create_directories(dir / "tmp");
    std::string text = kelvotest::ReadBytes(std::string(KELVO_SCRIPT_DIR) + "/kelvo_mysql.php");
    std::ofstream(dir / "kelvo_mysql.php", std::ios::binary) << text;
    auto optIn = text;
    optIn.replace(optIn.find("define(\"KELVO_OPEN_WITHOUT_HANDKEY\", false);"),
                  std::string("define(\"KELVO_OPEN_WITHOUT_HANDKEY\", false);").size(),
                  "define(\"KELVO_OPEN_WITHOUT_HANDKEY\", true);");
    std::ofstream(dir / "open.php", std::ios::binary) << optIn;

    const std::string body = FormBody(Connect(StackValue("KELVO_STACK_DB_USER"), StackValue("KELVO_STACK_DB_PWD")));
    auto run = [&](const std::string& script, const std::string& remote) {
        RunResult r = RunCmd({"env", "-i", "PATH=/usr/bin:/bin", "TMPDIR=" + (dir / "tmp").string(),
                              "REDIRECT_STATUS=200", "REQUEST_METHOD=POST", "GATEWAY_INTERFACE=CGI/1.1",
                              "CONTENT_TYPE=application/x-www-form-urlencoded",
                              "CONTENT_LENGTH=" + std::to_string(body.size()),
                              "SCRIPT_FILENAME=" + (dir / script).string(), "REMOTE_ADDR=" + remote, "php-cgi"},
                             body);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto p = r.out.find("\r\n\r\n");
        return p == std::string::npos ? r.out : r.out.substr(p + 4);
    };
    for (const char* local : {"127.0.0.1", "127.8.9.10", "::1", "::ffff:127.0.0.1"})
        EXPECT_EQ(run("kelvo_mysql.php", local).rfind("OK", 0), 0u) << local;
    for (const char* remote : {"203.0.113.7", "2001:db8::7", "::ffff:203.0.113.7", "10.0.0.1"}) {
        std::string a = run("kelvo_mysql.php", remote);
        EXPECT_NE(a.find("define (\"HAND_KEY\""), std::string::npos) << remote << ": " << a;
        EXPECT_EQ(a.find("OK"), std::string::npos) << remote;
    }
    EXPECT_EQ(run("open.php", "203.0.113.7").rfind("OK", 0), 0u) << "the opt-in constant";
    fs::remove_all(dir);
}

TEST(GatewayPhpSafety, FieldsComeFromTheBodyOnly) {
    // Fields in the address are not read (they would land in access logs),
    // neither beside a body nor instead of one.
    Fields f = Connect(StackValue("KELVO_STACK_DB_USER"), StackValue("KELVO_STACK_DB_PWD"));
    const std::string url = FreshGateway("query", 30);
    EXPECT_EQ(PostWithin(url + "?" + FormBody(f), "", 30), "~HandKeyErr~");
    const std::string key = "HandKey=" + StackValue("KELVO_STACK_HANDKEY");
    SetField(f, "HandKey", "");
    EXPECT_EQ(PostWithin(url + "?" + key, FormBody(f), 30), "~HandKeyErr~");
    SetField(f, "HandKey", StackValue("KELVO_STACK_HANDKEY"));
    EXPECT_EQ(PostWithin(url + "?" + key, FormBody(f), 30).rfind("OK", 0), 0u);
}

TEST(GatewayPhpSafety, AnswersAndKeptResultsAreBounded) {
    std::string db = FreshDatabase("bounds");
    // One answer larger than the bound fails with a message that says what to do.
    const std::string url = FreshGateway("bounds", 30, "\x01", {{"KELVO_MAX_ANSWER_BYTES", "1024 * 1024"}});
    Fields f = ExecFields("E", db, "SELECT REPEAT('x', 1000) AS v FROM seq_1_to_2000");
    SetField(f, "RowsPerComm", "65535");
    std::string a = Post(url, f);
    EXPECT_NE(Tag(a, "KelvoErr").find("smaller slices"), std::string::npos) << a.substr(0, 300);
    SetField(f, "RowsPerComm", "500");
    EXPECT_EQ(ReadAllSlices(url, f, 500).size(), 2000u * 1001u) << "the same rows in slices";

    // Every kept result together stays within its bound; the least recently
    // used goes first. Each statement below runs once and keeps about 200 KB.
    const std::string keep = FreshGateway("keep", 30, "\x01", {{"KELVO_KEEP_TOTAL_MAX_BYTES", "700 * 1024"}});
    auto call = [&](int i, int move) {
        Fields g = ExecFields("E", db, "SELECT " + std::to_string(i) + " AS k, REPEAT('y', 1000) AS v FROM seq_1_to_200;"
                                       " SELECT 1");
        SetField(g, "RowsPerComm", "10");
        SetField(g, "MoveRows", std::to_string(move));
        SetField(g, "IsNoHeadAndFields", move ? "1" : "0");
        return Post(keep, g);
    };
    ASSERT_EQ(Tag(call(1, 0), "~0_"), "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));   // the oldest by the clock of the files
    for (int i = 2; i <= 8; ++i) ASSERT_EQ(Tag(call(i, 0), "~0_"), std::to_string(i));
    a = call(1, 10);
    EXPECT_NE(Tag(a, "KelvoErr").find("no longer kept"), std::string::npos) << a.substr(0, 300);
    EXPECT_EQ(Tag(call(8, 10), "~0_"), "8");
}

TEST(GatewayPhpSafety, ColumnWiseFetchIsLinear) {
    std::string db = FreshDatabase("vertical");
    // Quadratic joining ran out of time on far fewer rows than this.
    Fields f = ExecFields("V", db, "SELECT seq AS n FROM seq_1_to_300000");
    std::string a = PostWithin(StackValue("KELVO_STACK_URL"), FormBody(f), 20);
    ASSERT_EQ(a.rfind("OK", 0), 0u) << a.substr(0, 300);
    std::string v = Tag(a, "~0_");
    EXPECT_EQ(v.rfind("123456789101112", 0), 0u);
    EXPECT_EQ(v.size(), 1688895u);   // the digits of 1 … 300000
}

TEST(GatewayPhpSafety, ATextThatReadsAsNullIsRefused) {
    std::string db = FreshDatabase("nulltext");
    ASSERT_EQ(Sql(db, "CREATE TABLE t (s VARCHAR(10)); INSERT INTO t VALUES ('<Null>'), (' <Null> '), (NULL);").exitCode, 0);
    // A grid edit of a row shown with NULL would store NULL over the text.
    std::string a = Post(StackValue("KELVO_STACK_URL"), ExecFields("E", db, "SELECT s FROM t"));
    EXPECT_NE(Tag(a, "KelvoErr").find("\"<Null>\""), std::string::npos) << a;
    Fields f = ExecFields("E", db, "SELECT s FROM t WHERE s IS NULL OR s LIKE ' %'");
    EXPECT_EQ(Post(StackValue("KELVO_STACK_URL"), f).find("<KelvoErr>"), std::string::npos);
    SetField(f, "IsRemoveSpace", "1");
    EXPECT_NE(Post(StackValue("KELVO_STACK_URL"), f).find("<KelvoErr>"), std::string::npos) << "trimmed to <Null>";
    a = Post(StackValue("KELVO_STACK_URL"), ExecFields("E", db, "SELECT CONCAT('[', s, ']') AS s FROM t WHERE s IS NOT NULL"));
    EXPECT_NE(a.find("<~0_>[<Null>]</~0_>"), std::string::npos) << a;
}

TEST(GatewayPhpSafety, ConnectionTextsTakeNoExtraSettings) {
    if (JspFront()) {
        // The JSP gateway takes a JDBC address: driver settings after "?" or
        // ";" could turn on what the gateway keeps off (reading the web
        // server's files with LOAD DATA LOCAL). Refused, or without effect.
        std::string db = FreshDatabase("jdbcopts");
        ASSERT_EQ(Sql(db, "CREATE TABLE t (s TEXT);").exitCode, 0);
        const std::string port = StackValue("KELVO_STACK_DB_PORT");
        for (const std::string& conn :
             {"jdbc:mysql://127.0.0.1:" + port + "/?allowLocalInfile=true",
              "jdbc:mysql://127.0.0.1:" + port + "/" + db + "?allowLocalInfile=true&allowMultiQueries=true",
              "jdbc:mysql://127.0.0.1:" + port + "?allowLocalInfile=true",
              "jdbc:mysql://127.0.0.1:" + port + ";allowLocalInfile=true"}) {
            Fields f = ExecFields("E", db, "LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE t");
            SetField(f, "Conn", conn);
            std::string a = Post(StackValue("KELVO_STACK_URL"), f);
            EXPECT_NE(a.rfind("OK", 0), 0u) << conn << ": " << a.substr(0, 300);
        }
        RunResult r = Sql(db, "SELECT COUNT(*) FROM t");
        EXPECT_EQ(r.out, "COUNT(*)\n0\n") << "no file of the web server was read";
        return;
    }
    // The cases below are the PHP parts' PDO data sources (Informix, Sybase).
    // Informix and Sybase build a PDO data source from "Conn" and "DB"; a
    // ";" would add settings of the caller's choosing, and some settings
    // load files.
    struct Case {
        const char* file;
        const char* conn;
        const char* db;
        const char* refusal;
    };
    for (const Case& c : {Case{"kelvo_ifx.php", "db@srv;x", "", "\";\""},
                          Case{"kelvo_ifx.php", "database=d;server=s;TRANSLATIONDLL=/tmp/x.so", "", "TRANSLATIONDLL"},
                          Case{"kelvo_ifx.php", "database=d;server=s;protocol=onsoctcp", "", "(none)"},
                          Case{"kelvo_syb.php", "srv;charset=x", "", "\";\""},
                          Case{"kelvo_syb.php", "srv", "db;charset=x", "\";\""},
                          Case{"kelvo_syb.php", "srv:5000", "db", "(none)"}}) {
        const std::string url = FreshGateway("dsn", 30, "\x01", {}, c.file);
        Fields f = ExecFields("C", c.db, "");
        SetField(f, "Conn", c.conn);
        std::string a = Tag(Post(url, f), "KelvoErr");
        if (std::string(c.refusal) == "(none)") {
            EXPECT_NE(a.find("not installed"), std::string::npos) << c.conn << ": " << a;
        } else {
            EXPECT_NE(a.find(c.refusal), std::string::npos) << c.conn << ": " << a;
        }
    }
}

// One statement text with many results keeps no more than the bounds of
// all kept results (here 2 MB and 40 results with rows), counting every
// file at the room it takes; past them the request fails in words and
// keeps nothing. Results without rows are kept together.
TEST(GatewayPhpSafety, KeptResultsOfOneStatementTextAreBounded) {
    std::string db = FreshDatabase("keepbound");
    const std::string url = FreshGateway("keepbound", 30, "\x01",
                                         {{"KELVO_KEEP_TOTAL_MAX_BYTES", "2 * 1024 * 1024"}, {"KELVO_KEEP_MAX_FILES", "40"}});
    auto run = [&](const std::string& sql, int begin = 1) {
        Fields f = ExecFields("E", db, sql);
        SetField(f, "RowsPerComm", "1");
        SetField(f, "BeginRS", std::to_string(begin));
        return Post(url, f);
    };
    auto repeat = [](const std::string& s, int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += s;
        return t;
    };

    // Six results of 600 KB each: no table rights needed, and no result alone passes a bound.
    std::string a = run(repeat("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 600) "
                               "SELECT REPEAT('c', 1000) AS v FROM s;", 6));
    EXPECT_NE(Tag(a, "KelvoErr").find("need more room"), std::string::npos) << a.substr(0, 300);
    EXPECT_EQ(KeptCount(url), 0) << "nothing of the failed request is kept";

    // More results with rows than files may be kept.
    a = run(repeat("SELECT 1 AS n;", 60));
    EXPECT_NE(Tag(a, "KelvoErr").find("need more room"), std::string::npos) << a.substr(0, 300);
    EXPECT_EQ(KeptCount(url), 0);

    // Results without rows: every one is kept, in one file.
    const std::string counts = repeat("DO 1;", 1500);
    a = run(counts);
    EXPECT_EQ(Tag(a, "IsNextRecordset"), "1") << a.substr(0, 300);
    EXPECT_EQ(KeptCount(url), 1);
    EXPECT_EQ(Tag(run(counts, 1200), "IsNextRecordset"), "1");
    EXPECT_EQ(Tag(run(counts, 1500), "IsNextRecordset"), "0");

    // Small results of other requests count at the room they take, and by
    // number: after each request they fit the bounds again.
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i) {
        texts.push_back(repeat("SELECT " + std::to_string(i) + " AS k;", 12));
        ASSERT_EQ(Tag(run(texts.back()), "~0_"), std::to_string(i));
        if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));   // the oldest by the files' clock
    }
    EXPECT_LE(KeptCount(url), 40 + 12);
    EXPECT_EQ(Tag(run(texts.back(), 12), "~0_"), "5") << "the newest results are kept";
    EXPECT_NE(Tag(run(texts.front(), 12), "KelvoErr").find("no longer kept"), std::string::npos) << "the oldest went";
}

// A continuation finds its kept result by a key that holds the password:
// one that finds nothing logs in all the same, so that a wrong password
// counts as a failed login; and the answer is the same as for a result
// that is gone. On a copy with a limit of 3 the fourth guess is refused,
// the right password then too.
TEST(GatewayPhpSafety, AContinuationCountsAWrongPassword) {
    std::string db = FreshDatabase("guess");
    ASSERT_EQ(Sql(db, "CREATE TABLE t AS SELECT seq AS n FROM seq_1_to_20;").exitCode, 0);
    const std::string url = FreshGateway("guess", 3);
    Fields f = ExecFields("E", db, "SELECT n FROM t ORDER BY n; SELECT 1");   // runs once, its results kept
    SetField(f, "RowsPerComm", "5");
    ASSERT_EQ(Tag(Post(url, f), "~0_"), "1");
    Fields next = f;
    SetField(next, "MoveRows", "5");
    SetField(next, "IsNoHeadAndFields", "1");
    Fields gone = next;
    SetField(gone, "SQL", "SELECT n FROM t ORDER BY n; SELECT 2");
    const std::string goneAnswer = Post(url, gone);
    EXPECT_NE(Tag(goneAnswer, "KelvoErr").find("no longer kept"), std::string::npos) << goneAnswer;

    int counted = 0;
    for (int i = 0; i < 40; ++i) {
        Fields guess = next;
        SetField(guess, "Pwd", "guess-" + std::to_string(i));
        const std::string a = Post(url, guess);
        if (a == "~ConnErrTomore~") break;
        EXPECT_EQ(a, goneAnswer) << "a wrong password reads like a result that is gone";
        ++counted;
    }
    EXPECT_EQ(counted, 3) << "guesses before the lockout";
    const std::string a = Post(url, next);
    EXPECT_EQ(a, "~ConnErrTomore~");
    EXPECT_EQ(a.find("<RowValue>"), std::string::npos);
}

// A database "server" that takes the connection and never says a word:
// the login ends after ConnTimeout, not after CmdTimeout.
TEST(GatewayPhpSafety, ALoginToASilentPortEndsWithinItsConnectTimeout) {
    TestServer silent;
    const std::string url = FreshGateway("silent", 30);
    Post(url, {{"Opt", "T"}});   // a JSP page compiles on its first request: not part of the time
    Fields f = Connect("nobody", "x");
    SetField(f, "Conn", (JspFront() ? "jdbc:mysql://127.0.0.1:" : "127.0.0.1:") + std::to_string(silent.Port()));
    SetField(f, "ConnTimeout", "3");
    SetField(f, "CmdTimeout", "120");
    const auto t0 = std::chrono::steady_clock::now();
    const std::string a = PostWithin(url, FormBody(f), 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(a.rfind("<KelvoErr>", 0), 0u) << a;
    EXPECT_LT(seconds, 8.0) << "the request held its worker this long";
    EXPECT_EQ(silent.Accepted(), 1);
    std::printf("[ figure ] a silent port held the worker %.1f s (ConnTimeout 3, CmdTimeout 120)\n", seconds);
}

// Connections stay open in a worker only for logins that worked against a
// server that answered as a database, and only a few per worker: a server
// that takes every login keeps none open, and many accounts keep at most
// the bound (2 here) in each worker.
TEST(GatewayPhpSafety, ConnectionsAreKeptOnlyForDatabasesAndAFewPerWorker) {
    TestServer fake(FakeMySql);
    const std::vector<std::pair<std::string, std::string>> bound =
        JspFront() ? std::vector<std::pair<std::string, std::string>>{}
                   : std::vector<std::pair<std::string, std::string>>{{"KELVO_REUSE_MAX_LINKS", "2"}};
    const std::string url = FreshGateway("links", 100, "\x01", bound);
    for (int i = 0; i < 20; ++i) {
        Fields f = Connect("user" + std::to_string(i), "x");
        SetField(f, "Conn", (JspFront() ? "jdbc:mysql://127.0.0.1:" : "127.0.0.1:") + std::to_string(fake.Port()));
        SetField(f, "ConnTimeout", "5");
        EXPECT_EQ(Post(url, f).rfind("<KelvoErr>", 0), 0u);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(fake.Accepted(), 20);
    EXPECT_EQ(fake.StillOpen(), 0) << "connections left open to a server that takes every login";

    // Eight real accounts, each logging in again and again from every worker.
    const std::string prefix = "kl" + TestTag() + "_" + Front().substr(0, 1) + "_";
    std::string make;
    for (int i = 0; i < 8; ++i)
        make += "DROP USER IF EXISTS '" + prefix + std::to_string(i) + "'@'127.0.0.1'; CREATE USER '" + prefix +
                std::to_string(i) + "'@'127.0.0.1' IDENTIFIED BY 'pw';";
    MustRootSql(make);
    std::vector<std::thread> clients;
    std::atomic<int> ok{0};
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&, t] {
            for (int r = 0; r < 8; ++r) ok += Post(url, Connect(prefix + std::to_string((t + r) % 8), "pw")).rfind("OK", 0) == 0;
        });
    for (auto& c : clients) c.join();
    EXPECT_EQ(ok.load(), 64);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // connections closed at the end of a request are gone
    RunResult open = RootSql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER LIKE '" + prefix + "%'");
    ASSERT_EQ(open.exitCode, 0) << open.err;
    const int kept = std::stoi(open.out);
    // At most 8 workers (the FPM pool; php -S has 4) with 2 each; JSP keeps none.
    EXPECT_LE(kept, JspFront() ? 0 : 16);
    std::printf("[ figure ] connections kept open for 8 accounts x 8 logins: %d\n", kept);
    std::string drop;
    for (int i = 0; i < 8; ++i) drop += "DROP USER '" + prefix + std::to_string(i) + "'@'127.0.0.1';";
    MustRootSql(drop);
}

// Behind a reverse proxy that the setting names, each client counts under
// the address the proxy saw (an IPv6 client under its /64 network), and
// what a client writes into X-Forwarded-For itself is not believed; without
// the setting the header is not read at all.
TEST(GatewayPhpSafety, BehindATrustedProxyEachClientIsCountedOnItsOwn) {
    const std::string key = StackValue("KELVO_STACK_HANDKEY");
    const std::string url = FreshGateway("proxy", 3, "\x01", {{"KELVO_TRUSTED_PROXIES", "\"10.9.9.9, 127.0.0.0/8, ::1\""}});
    auto from = [&](const std::string& u, const std::string& xff, const std::string& handKey) {
        Fields f = Connect(StackValue("KELVO_STACK_DB_USER"), StackValue("KELVO_STACK_DB_PWD"));
        SetField(f, "HandKey", handKey);
        return PostWithin(u, FormBody(f), 30, {"X-Forwarded-For: " + xff});
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(from(url, "203.0.113.5", "wrong"), "~HandKeyErr~");
    EXPECT_EQ(from(url, "203.0.113.5", key), "~ConnErrTomore~");
    EXPECT_EQ(from(url, "203.0.113.6", key).rfind("OK", 0), 0u) << "another client is not locked out";
    // Client .5 claims to be .6: the proxy appends the address it saw.
    EXPECT_EQ(from(url, "203.0.113.6, 203.0.113.5", key), "~ConnErrTomore~");
    // A chain of trusted proxies: the first untrusted hop from the end counts.
    EXPECT_EQ(from(url, "203.0.113.5, 10.9.9.9", key), "~ConnErrTomore~");
    EXPECT_EQ(from(url, "203.0.113.6, 10.9.9.9", key).rfind("OK", 0), 0u);
    // IPv6 clients count by their /64 network.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(from(url, "2001:db8:1:2::5", "wrong"), "~HandKeyErr~");
    EXPECT_EQ(from(url, "2001:db8:1:2:ffff::99", key), "~ConnErrTomore~");
    EXPECT_EQ(from(url, "2001:db8:1:3::5", key).rfind("OK", 0), 0u);

    // Without the setting every request counts under the proxy's address.
    const std::string plain = FreshGateway("noproxy", 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(from(plain, "203.0.113.5", "wrong"), "~HandKeyErr~");
    EXPECT_EQ(from(plain, "203.0.113.6", key), "~ConnErrTomore~");

    // Without a handshake a client behind the proxy is no local one.
    const std::string open = FreshGateway("proxyopen", 30, "", {{"KELVO_TRUSTED_PROXIES", "\"127.0.0.1, ::1\""}});
    EXPECT_NE(Tag(from(open, "203.0.113.5", ""), "KelvoErr").find("own computer"), std::string::npos);
    EXPECT_EQ(from(open, "127.0.0.1", "").rfind("OK", 0), 0u);
}

// Failure counts of many addresses take a bounded number of small files
// (not one per address); an address locked out stays locked out while
// others come and go.
TEST(GatewayPhpSafety, FailureCountsTakeAFewFilesForAnyNumberOfAddresses) {
    const std::string key = StackValue("KELVO_STACK_HANDKEY");
    const std::string url = FreshGateway("many", 3, "\x01",
                                         {{"KELVO_TRUSTED_PROXIES", "\"127.0.0.1, ::1\""}, {"KELVO_GUARD_MAX_ADDRESSES", "512"}});
    auto from = [&](const std::string& xff, const std::string& handKey) {
        return PostWithin(url, FormBody({{"Opt", "P"}, {"HandKey", handKey}}), 30, {"X-Forwarded-For: " + xff});
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(from("198.51.100.1", "wrong"), "~HandKeyErr~");
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    std::atomic<int> refused{0};
    const int perClient = 40;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&, t] {
            for (int i = 0; i < perClient; ++i)
                refused += from("10." + std::to_string(t) + "." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1),
                                "wrong") == "~HandKeyErr~";
        });
    for (auto& c : clients) c.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(refused.load(), 8 * perClient);
    // On the web farm each address is one key in Redis that expires with its failures.
    const auto files = Front() == "farm" ? std::pair<int, std::uintmax_t>{0, 0} : FilesIn(StateDir(url) / "failures");
    EXPECT_LE(files.first, 256);
    EXPECT_EQ(from("198.51.100.1", key), "~ConnErrTomore~") << "still locked out";
    EXPECT_EQ(from("198.51.100.2", key).rfind("OK", 0), 0u);
    std::printf("[ figure ] %d addresses with a failure: %d files, %ju bytes, %.1f s\n", 8 * perClient + 1, files.first,
                files.second, seconds);
}

// With a list of database servers set, "Conn" reaches no other: refused
// before any connection is tried. The PHP gateway takes a socket path only
// when the list names it, so that "Conn" cannot tell which files exist.
TEST(GatewayPhpSafety, DatabaseServersOutsideTheListAreNotReached) {
    TestServer other;
    const std::string dbPort = StackValue("KELVO_STACK_DB_PORT");
    const std::string url = FreshGateway("dbhosts", 30, "\x01", {{"KELVO_DB_HOSTS", "\"127.0.0.1:" + dbPort + "\""}});
    const std::string scheme = JspFront() ? "jdbc:mysql://" : "";
    Fields f = Connect(StackValue("KELVO_STACK_DB_USER"), StackValue("KELVO_STACK_DB_PWD"));
    SetField(f, "Conn", scheme + "127.0.0.1:" + std::to_string(other.Port()));
    EXPECT_NE(Tag(PostWithin(url, FormBody(f), 30), "KelvoErr").find("KELVO_DB_HOSTS"), std::string::npos);
    SetField(f, "Conn", scheme + "localhost:" + dbPort);
    EXPECT_NE(Tag(PostWithin(url, FormBody(f), 30), "KelvoErr").find("KELVO_DB_HOSTS"), std::string::npos);
    EXPECT_EQ(other.Accepted(), 0) << "no connection was tried";
    SetField(f, "Conn", scheme + "127.0.0.1:" + dbPort);
    EXPECT_EQ(PostWithin(url, FormBody(f), 30).rfind("OK", 0), 0u);
    if (JspFront()) return;   // no socket paths in a JDBC address

    // Without a list: any host, but no socket path, whether the file exists or not.
    const std::string plain = FreshGateway("sockets", 30);
    std::string first;
    for (const std::string& path : {std::string("/etc/passwd"), std::string("/no/such/file"), StackValue("KELVO_STACK_DB_SOCKET")}) {
        SetField(f, "Conn", "localhost:" + path);
        const std::string a = PostWithin(plain, FormBody(f), 30);
        EXPECT_NE(Tag(a, "KelvoErr").find("KELVO_DB_HOSTS"), std::string::npos) << path << ": " << a;
        if (first.empty()) first = a;
        EXPECT_EQ(a, first) << path;
    }
    const std::string named = FreshGateway("socketok", 30, "\x01", {{"KELVO_DB_HOSTS", "\"" + StackValue("KELVO_STACK_DB_SOCKET") + "\""}});
    SetField(f, "Conn", "localhost:" + StackValue("KELVO_STACK_DB_SOCKET"));
    EXPECT_EQ(PostWithin(named, FormBody(f), 30).rfind("OK", 0), 0u);
}

// The JSP gateway reads the body itself. Until the handshake has been
// checked it holds only a little of it in memory (the client sends the
// handshake after the statement text): large bodies with a wrong handshake
// are refused without filling the memory that other requests need, and a
// large body with the right one is read whole.
TEST(GatewayPhpSafety, BeforeTheGateALargeBodyIsNotHeldInMemory) {
    if (!JspFront()) GTEST_SKIP() << "PHP reads the body before the script runs (post_max_size)";
    const std::string url = FreshGateway("bodies", 30);
    const fs::path file = fs::temp_directory_path() / ("kelvo-it-body-" + std::to_string(getpid()));
    {
        std::ofstream out(file, std::ios::binary);
        out << "Opt=E&Driver=MySQL&SQL=SELECT+1+--+";
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 60; ++i) out << chunk;
        out << "&HandKey=wrong&RowsPerComm=1";
    }
    std::vector<std::string> answers(8);
    std::vector<std::thread> posts;
    for (auto& a : answers)
        posts.emplace_back([&] {
            RunResult r = RunCmd({"curl", "-s", "-S", "--max-time", "120", "--data-binary", "@" + file.string(), "-H",
                                  "Content-Type: application/x-www-form-urlencoded", url});
            a = r.out;
        });
    // Meanwhile an ordinary request is served as always.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Tag(Post(url, ExecFields("E", "", "SELECT 2 AS n")), "~0_"), "2");
    for (auto& p : posts) p.join();
    for (auto& a : answers)
        EXPECT_TRUE(a == "~HandKeyErr~" || a.find("too many large requests") != std::string::npos) << a.substr(0, 200);
    fs::remove(file);
    EXPECT_EQ(FilesIn(StateDir(url) / "bodies").first, 0) << "no body left behind";

    // After the gate the large limit holds: a 10 MB statement text is read whole.
    Fields f = ExecFields("E", "", "SELECT 3 AS n -- " + std::string(10 << 20, 'y'));
    EXPECT_EQ(Tag(Post(url, f), "~0_"), "3");
    // The version question has no gate: it takes no large body at all.
    const std::string a = Post(url, {{"Opt", "T"}, {"HandKey", "x"}, {"Pad", std::string(1 << 20, 'z')}});
    EXPECT_NE(Tag(a, "KelvoErr").find("takes no large fields"), std::string::npos) << a.substr(0, 200);
    EXPECT_EQ(Post(url, {{"Opt", "T"}}).rfind("OK<Version>", 0), 0u);
}
