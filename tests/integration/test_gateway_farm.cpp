// The PHP gateway on a web farm: two web servers (nginx + php-fpm each)
// behind a round-robin balancer, the gateways' state shared in Redis
// (scripts/stack/kelvo_stack.sh --farm). A continuation may land on either
// server: it must find what the other kept, and the failure limit must hold
// across both. Each server names itself in the answer header X-Kelvo-Server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "WebCopy.h"
#include "paxCodePage.h"
#include "stack.h"

using namespace kelvo_it;
namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Answer {
    std::string server;   // "s1" or "s2", the server that answered
    std::string body;
};

// One form post; the answer with the name of the server that gave it.
Answer PostVia(const std::string& url, const Fields& fields) {
    RunResult r = RunCmd({"curl", "-s", "-S", "--max-time", "120", "--data-binary", "@-", "-H",
                          "Content-Type: application/x-www-form-urlencoded", "-w", "\n%header{x-kelvo-server}", url},
                         FormBody(fields));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto nl = r.out.rfind('\n');
    if (nl == std::string::npos) return {};
    return {r.out.substr(nl + 1), pax::Gb18030ToUtf8(r.out.substr(0, nl))};
}

std::string FarmUrl() { return StackValue("KELVO_STACK_FARM_URL"); }

// The base URL ("http://127.0.0.1:port/") of each server, directly.
std::vector<std::string> Servers() {
    std::vector<std::string> v;
    std::istringstream in(StackValue("KELVO_STACK_FARM_SERVERS"));
    for (std::string u; in >> u;) v.push_back(u.substr(0, u.rfind('/') + 1));
    return v;
}

// The same page on server i directly instead of through the balancer.
std::string OnServer(const std::string& url, std::size_t i) {
    const auto path = url.find('/', url.find("://") + 3);
    return Servers().at(i) + url.substr(path + 1);
}

// A copy of the shipped gateway in the farm's web root, deployed as a farm
// deploys it: its state in the Redis at `socket`, the balancer (127.0.0.2)
// its trusted proxy; with a failure limit of its own.
std::string FarmCopy(const std::string& name, int limit, const std::string& socket, const std::string& password) {
    return GatewayCopy("farm-" + name, limit, StackValue("KELVO_STACK_HANDKEY"),
                       {{"KELVO_REDIS", "\"unix://" + socket + "\""},
                        {"KELVO_REDIS_PASSWORD", "\"" + password + "\""},
                        {"KELVO_TRUSTED_PROXIES", "\"127.0.0.2\""}},
                       "kelvo_mysql.php", StackValue("KELVO_STACK_FARM_WEB_ROOT"), FarmUrl());
}

std::string SharedCopy(const std::string& name, int limit) {
    return FarmCopy(name, limit, StackValue("KELVO_STACK_REDIS_SOCKET"), StackValue("KELVO_STACK_REDIS_PWD"));
}

std::string Joined(const std::vector<Cell>& row) {
    std::string s;
    for (std::size_t i = 0; i < row.size(); ++i) s += (i ? "\t" : "") + row[i].value_or("NULL");
    return s;
}

// The fields of the slice of `slice` rows from row `move` on, as the browser
// asks for it: a continuation without field descriptions.
Fields SliceFields(Fields f, int slice, int move) {
    SetField(f, "RowsPerComm", std::to_string(slice));
    SetField(f, "MoveRows", std::to_string(move));
    SetField(f, "IsNoHeadAndFields", move > 0 ? "1" : "0");
    return f;
}

// A result read as the browser reads it: slices of `slice` rows, each
// continuation with MoveRows and without field descriptions; `between`
// runs after each slice from the second on.
struct Read {
    std::vector<std::string> rows;
    std::set<std::string> servers;
    std::string failure;
};
Read ReadInSlices(const std::string& url, const Fields& f, int slice, const std::function<void()>& between = {}) {
    Read r;
    for (int move = 0; move <= 10'000'000; move += slice) {
        const Answer a = PostVia(url, SliceFields(f, slice, move));
        r.servers.insert(a.server);
        ParsedAnswer p = ParseAnswer(a.body);
        if (!p.failure.empty()) {
            r.failure = p.failure;
            break;
        }
        for (const auto& row : p.rows) r.rows.push_back(Joined(row));
        if (Tag(a.body, "EOF") != "0") break;
        if (move > 0 && between) between();
    }
    return r;
}

// How often an account ran a statement (the text as it begins: the gateway
// may add a LIMIT), by the server's general log (kept in its table while
// the read runs). The server's statistics
// per account count every SELECT, also the gateway's check of a new
// connection ("SELECT 1"), which a farm makes more of: each server has
// connections of its own.
class StatementRuns {
public:
    StatementRuns() { MustRootSql("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1;"); }
    ~StatementRuns() { RootSql("SET GLOBAL general_log = 0; SET GLOBAL log_output = 'FILE';"); }
    long Of(const std::string& user, const std::string& sql) const {
        RunResult r = RootSql("SELECT COUNT(*) FROM mysql.general_log WHERE command_type = 'Query' AND user_host LIKE '" +
                              user + "[%' AND argument LIKE '" + sql + "%'");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return std::atol(r.out.c_str());
    }
};

// A redis-server of the test's own (its socket in a folder of its own, a
// password), so that stopping it disturbs no other test. Run as root, it
// runs as nobody, as the web servers do.
class PrivateRedis {
public:
    PrivateRedis() {
        char tmpl[] = "/tmp/kelvo-it-redis-XXXXXX";
        dir_ = mkdtemp(tmpl);
        chmod(dir_.c_str(), 0711);
        if (geteuid() == 0) {
            EXPECT_EQ(RunCmd({"chown", "nobody", dir_}).exitCode, 0);
        }
        password_ = "pw" + TestTag() + std::to_string(getpid());
        Start();
    }
    ~PrivateRedis() {
        Stop();
        fs::remove_all(dir_);
    }
    void Start() {
        std::vector<std::string> argv;
        if (geteuid() == 0) {
            const std::string group = RunCmd({"id", "-gn", "nobody"}).out;
            argv = {"setpriv", "--reuid=nobody", "--regid=" + group.substr(0, group.find('\n')), "--clear-groups"};
        }
        for (const char* a : {"redis-server", "--port", "0", "--unixsocketperm", "700", "--save", "", "--appendonly", "no",
                              "--daemonize", "yes", "--maxmemory-policy", "noeviction"})
            argv.emplace_back(a);
        argv.insert(argv.end(), {"--unixsocket", Socket(), "--requirepass", password_, "--dir", dir_, "--pidfile",
                                 dir_ + "/redis.pid", "--logfile", dir_ + "/redis.log"});
        RunResult r = RunCmd(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        for (int i = 0; i < 100 && Cli({"PING"}).out.rfind("PONG", 0) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(Cli({"PING"}).out.rfind("PONG", 0), 0u) << kelvotest::ReadBytes(dir_ + "/redis.log");
        pid_ = std::atoi(kelvotest::ReadBytes(dir_ + "/redis.pid").c_str());
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pid_ = 0;
    }
    RunResult Cli(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"redis-cli", "-s", Socket()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCmd(argv, {}, {"REDISCLI_AUTH=" + password_});
    }
    std::string Socket() const { return dir_ + "/redis.sock"; }
    const std::string& Password() const { return password_; }

private:
    std::string dir_, password_;
    int pid_ = 0;
};

bool Refused(const std::string& answer) { return answer == "~ConnErrTomore~"; }

}  // namespace

// 100,000 rows read through the balancer in slices of 1,000: the slices
// come from both servers, the rows equal those of the mariadb client and
// of a read from one server, and the database runs the statement no more
// often than for the read from one server (the first slice is read on its
// own; the second reads the rest once and keeps it for every later one,
// whichever server it lands on).
TEST(GatewayFarm, ASlicedReadThroughTheBalancerRunsTheStatementAsOnOneServer) {
    const std::string db = FreshDatabase("farm_sliced");
    ASSERT_EQ(Sql(db, "CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(48) NOT NULL);"
                      "INSERT INTO big SELECT seq, CONCAT('row ', seq, ' ', MD5(seq)) FROM seq_1_to_100000;")
                  .exitCode,
              0);
    const std::string user = "kf" + TestTag();
    MustRootSql("DROP USER IF EXISTS '" + user + "'@'127.0.0.1'; CREATE USER '" + user +
                "'@'127.0.0.1' IDENTIFIED BY 'pw'; GRANT SELECT ON " + db + ".* TO '" + user +
                "'@'127.0.0.1';");
    const std::string sql = "SELECT id, v FROM big ORDER BY id";
    Fields f = ExecFields("E", db, sql);
    SetField(f, "Uid", user);
    SetField(f, "Pwd", "pw");

    long before = 0, afterFarm = 0, afterOne = 0;
    Read farm, one;
    {
        const StatementRuns runs;
        before = runs.Of(user, sql);
        farm = ReadInSlices(FarmUrl(), f, 1000);
        afterFarm = runs.Of(user, sql);
        one = ReadInSlices(OnServer(FarmUrl(), 0), f, 1000);
        afterOne = runs.Of(user, sql);
    }

    ASSERT_EQ(farm.failure, "");
    ASSERT_EQ(one.failure, "");
    EXPECT_EQ(farm.servers, (std::set<std::string>{"s1", "s2"}));
    EXPECT_EQ(one.servers, (std::set<std::string>{"s1"}));
    RunResult expect = Sql(db, "SELECT id, v FROM big ORDER BY id");
    ASSERT_EQ(expect.exitCode, 0) << expect.err;
    std::vector<std::string> lines = Lines(expect.out);
    lines.erase(lines.begin());   // the header
    EXPECT_EQ(farm.rows.size(), 100000u);
    EXPECT_TRUE(farm.rows == lines) << "the farm's rows differ from the mariadb client's";
    EXPECT_TRUE(farm.rows == one.rows);
    EXPECT_EQ(afterFarm - before, afterOne - afterFarm) << "runs of the statement: farm vs one server";
    EXPECT_LE(afterFarm - before, 2);
    std::printf("[ figure ] 100,000 rows in slices of 1,000: the database ran the statement %ld times through the "
                "farm, %ld times on one server\n",
                afterFarm - before, afterOne - afterFarm);
    MustRootSql("DROP USER '" + user + "'@'127.0.0.1';");
}

// Many clients reading the same statement with the same login at once
// share its kept result: each one's first slices keep it again, replacing
// or removing it while others read it on the other server. Every reader
// still gets every row once, in order.
TEST(GatewayFarm, ReadersOfOneStatementAtOnceEachGetEveryRow) {
    const std::string db = FreshDatabase("farm_shared");
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(40) NOT NULL);"
                      "INSERT INTO t SELECT seq, CONCAT('row ', seq, ' ', MD5(seq)) FROM seq_1_to_400;")
                  .exitCode,
              0);
    RunResult expect = Sql(db, "SELECT id, v FROM t ORDER BY id");
    ASSERT_EQ(expect.exitCode, 0) << expect.err;
    std::vector<std::string> lines = Lines(expect.out);
    lines.erase(lines.begin());
    const Fields f = ExecFields("E", db, "SELECT id, v FROM t ORDER BY id");
    std::vector<Read> reads(16 * 4);
    std::vector<std::thread> readers;
    for (int c = 0; c < 16; ++c)
        readers.emplace_back([&, c] {
            for (int i = 0; i < 4; ++i) reads[c * 4 + i] = ReadInSlices(FarmUrl(), f, 20);
        });
    for (auto& t : readers) t.join();
    for (const Read& r : reads) {
        EXPECT_EQ(r.failure, "");
        EXPECT_TRUE(r.rows == lines) << r.rows.size() << " rows";
    }
}

// A statement without ORDER BY over a table that changes while it is read:
// once the second slice has kept the rest of the result, every later slice
// comes from what was kept, on either server, so each row of the result
// arrives exactly once, whatever the table does meanwhile. (The first
// slice is read on its own, before anything is kept.)
TEST(GatewayFarm, ATableChangingBetweenSlicesGivesEachRowOnce) {
    const std::string db = FreshDatabase("farm_changing");
    ASSERT_EQ(Sql(db, "CREATE TABLE heap (id INT NOT NULL, v VARCHAR(20)) ENGINE=InnoDB;"
                      "INSERT INTO heap SELECT seq, CONCAT('v', seq) FROM seq_1_to_5000;")
                  .exitCode,
              0);
    int round = 0;
    const Read r = ReadInSlices(FarmUrl(), ExecFields("E", db, "SELECT id, v FROM heap"), 500, [&] {
        ++round;
        // Rows the result still has to deliver go, new ones come before and among them.
        RunResult c = Sql(db, "DELETE FROM heap WHERE id % 9 = " + std::to_string(round % 9) + " LIMIT 300;"
                              "INSERT INTO heap SELECT 100000 * " + std::to_string(round) + " + seq, 'new' FROM seq_1_to_300;"
                              "UPDATE heap SET v = CONCAT(v, '+') WHERE id % 7 = 0;");
        ASSERT_EQ(c.exitCode, 0) << c.err;
    });
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.servers, (std::set<std::string>{"s1", "s2"}));
    EXPECT_GE(round, 5);
    std::map<std::string, int> seen;
    for (const std::string& row : r.rows) ++seen[row];
    std::set<std::string> expected;
    for (int i = 1; i <= 5000; ++i) expected.insert(std::to_string(i) + "\tv" + std::to_string(i));
    EXPECT_EQ(r.rows.size(), 5000u);
    for (const auto& [row, n] : seen) EXPECT_TRUE(n == 1 && expected.count(row)) << row << " arrived " << n << " times";
}

// The failure limit (3 here) counts across both servers: the fourth
// attempt is refused whichever server gets it, also when 12 logins arrive
// at once, and the right password is refused then too.
TEST(GatewayFarm, TheFailureLimitHoldsAcrossServers) {
    const std::string db = FreshDatabase("farm_limit");
    Fields wrong = ExecFields("C", db, "");
    SetField(wrong, "Pwd", "not-the-password");
    const Fields right = ExecFields("C", db, "");

    const std::string seq = SharedCopy("limit-seq", 3);
    std::set<std::string> failedOn;
    for (int i = 0; i < 3; ++i) {
        const Answer a = PostVia(seq, wrong);
        EXPECT_NE(Tag(a.body, "KelvoErr").find("Access denied"), std::string::npos) << a.body;
        failedOn.insert(a.server);
    }
    EXPECT_EQ(failedOn.size(), 2u) << "the failures were spread over both servers";
    EXPECT_TRUE(Refused(PostVia(seq, wrong).body));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(Refused(PostVia(OnServer(seq, i), right).body)) << "server " << i + 1;
        EXPECT_TRUE(Refused(PostVia(OnServer(seq, i), wrong).body)) << "server " << i + 1;
    }

    const std::string par = SharedCopy("limit-par", 3);
    std::vector<Answer> answers(12);
    std::vector<std::thread> logins;
    for (auto& a : answers) logins.emplace_back([&] { a = PostVia(par, wrong); });
    for (auto& t : logins) t.join();
    int tried = 0, refused = 0;
    std::set<std::string> servers;
    for (const Answer& a : answers) {
        servers.insert(a.server);
        if (Refused(a.body)) {
            ++refused;
        } else {
            ++tried;
            EXPECT_NE(Tag(a.body, "KelvoErr").find("Access denied"), std::string::npos) << a.body;
        }
    }
    EXPECT_EQ(servers.size(), 2u);
    EXPECT_LE(tried, 3) << "logins tried against the database out of 12 at once";
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(Refused(PostVia(OnServer(par, i), right).body)) << "server " << i + 1;
    std::printf("[ figure ] limit 3 over 2 servers: 3 sequential failures (on %zu servers), the 4th refused on each; "
                "12 parallel logins: %d tried, %d refused\n",
                failedOn.size(), tried, refused);
}

// Redis stopped in the middle of a read: every request is answered in words
// (no rows, no login: the lockout cannot be read, so nobody is let in), and
// the gateway serves again as soon as Redis is back. A full Redis likewise.
TEST(GatewayFarm, WithoutRedisTheGatewayAnswersInWordsAndLetsNobodyIn) {
    PrivateRedis redis;
    const std::string url = FarmCopy("redis-stop", 30, redis.Socket(), redis.Password());
    const std::string db = FreshDatabase("farm_redis");
    ASSERT_EQ(Sql(db, "CREATE TABLE t AS SELECT seq AS n FROM seq_1_to_300;").exitCode, 0);
    const Fields f = ExecFields("E", db, "SELECT n FROM t ORDER BY n");
    auto slice = [&](int move) { return PostVia(url, SliceFields(f, 100, move)); };
    ASSERT_EQ(Tag(slice(0).body, "~0_"), "1");
    ASSERT_EQ(Tag(slice(100).body, "~0_"), "101");   // the rest is kept now

    redis.Stop();
    Fields badKey = ExecFields("C", db, "");
    SetField(badKey, "HandKey", "wrong");
    for (int i = 0; i < 2; ++i) {   // on both servers
        for (const Answer& a : {slice(200), PostVia(url, ExecFields("C", db, "")), PostVia(url, badKey)}) {
            EXPECT_NE(Tag(a.body, "KelvoErr").find("cannot reach its shared state store"), std::string::npos)
                << a.server << ": " << a.body.substr(0, 300);
            EXPECT_EQ(a.body.find("<RowValue>"), std::string::npos);
        }
    }
    EXPECT_EQ(PostVia(url, {{"Opt", "T"}, {"Driver", "MySQL"}}).body.rfind("OK", 0), 0u) << "the version needs no state";

    redis.Start();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(PostVia(url, ExecFields("C", db, "")).body.rfind("OK", 0), 0u);
    // What Redis held went with it: the continuation reads the rest afresh.
    EXPECT_EQ(Tag(slice(200).body, "~0_"), "201");
    const Read again = ReadInSlices(url, f, 100);
    EXPECT_EQ(again.rows.size(), 300u) << again.failure;

    // Full: nothing more can be written, so no result is kept and no login
    // is let through (its attempt cannot be counted).
    ASSERT_EQ(redis.Cli({"CONFIG", "SET", "maxmemory", "1"}).exitCode, 0);
    for (int i = 0; i < 2; ++i) {
        for (const Answer& a : {slice(0), slice(100), PostVia(url, ExecFields("C", db, ""))}) {
            EXPECT_NE(Tag(a.body, "KelvoErr").find("is full"), std::string::npos) << a.server << ": " << a.body.substr(0, 300);
            EXPECT_EQ(a.body.find("<RowValue>"), std::string::npos);
        }
    }
    ASSERT_EQ(redis.Cli({"CONFIG", "SET", "maxmemory", "0"}).exitCode, 0);
    EXPECT_EQ(ReadInSlices(url, f, 100).rows.size(), 300u);
}
