/*
 * Gives the integration tests their access to the running stack: settings read once from the env
 * file, with the chosen front's values put in place of the plain URL settings; child processes
 * started with posix_spawnp through temporary files; the mariadb client as the stack user or as
 * root; form posts through curl in GB18030; and a parser for gateway answers. Stack() caches the
 * settings for the whole process, while Front() reads KELVO_STACK_WEB on every call. Requests
 * built by ExecFields, SetField and SchemaFields go out through FormBody in Post, and their
 * answers come back through ParseAnswer.
 */
#include "stack.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "paxCodePage.h"

extern char** environ;

namespace kelvo_it {

namespace {

// Reads in binary, so the child's output bytes arrive unchanged, line ends included.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// mkstemp replaces the X's with a unique suffix and creates the file; only the path is kept, which
// is why RunCmd can open it without O_CREAT.
std::string TempPath(const char* tag) {
    std::string p = std::string(P_tmpdir) + "/kelvo-it-" + tag + "-XXXXXX";
    int fd = mkstemp(p.data());
    if (fd >= 0) close(fd);
    return p;
}

// Each line is NAME=value; lines without '=' are skipped, a later line wins for a repeated name,
// and one pair of surrounding single quotes is dropped, so URL='x y' gives "x y". Without
// KELVO_STACK_ENV the map is empty and every StackValue fails.
std::map<std::string, std::string> LoadEnv() {
    std::map<std::string, std::string> m;
    const char* path = std::getenv("KELVO_STACK_ENV");
    if (!path) return m;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string v = line.substr(eq + 1);
        if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
        m[line.substr(0, eq)] = v;
    }
    // KELVO_STACK_WEB=fpm: the same tests against nginx with php-fpm;
    // KELVO_STACK_WEB=farm: against the web farm's balancer;
    // KELVO_STACK_WEB=jsp: against the JSP gateway on Tomcat. The URL
    // settings (and the web root, and for the JSP gateway the client's driver
    // and connection texts) answer with that front's; a stack without that
    // front, or an unknown front, leaves them missing, so that no test runs
    // against another front than the one asked for.
    const char* web = std::getenv("KELVO_STACK_WEB");
    const std::string front = web ? web : "";
    // Example: with "fpm", KELVO_STACK_URL takes KELVO_STACK_FPM_URL's value, or is erased when
    // that is absent; an unknown front erases all of these keys.
    if (!front.empty() && front != "php") {
        std::vector<std::string> keys = {"URL", "LIMIT_URL", "LIMIT2_URL", "OPEN_URL", "WEB_ROOT"};
        if (front == "jsp") keys.insert(keys.end(), {"DRIVER", "CONN", "DEMO_CONN"});
        static const std::map<std::string, std::string> prefixes = {
            {"fpm", "KELVO_STACK_FPM_"}, {"farm", "KELVO_STACK_FARM_"}, {"jsp", "KELVO_STACK_JSP_"}};
        const auto prefix = prefixes.find(front);
        for (const std::string& key : keys) {
            const std::string plain = "KELVO_STACK_" + key;
            const auto it = prefix == prefixes.end() ? m.end() : m.find(prefix->second + key);
            if (it != m.end()) {
                m[plain] = it->second;
            } else {
                m.erase(plain);
            }
        }
    }
    return m;
}

}  // namespace

// An empty KELVO_STACK_WEB counts as "php", the same rule LoadEnv applies.
std::string Front() {
    const char* web = std::getenv("KELVO_STACK_WEB");
    return web && *web ? web : "php";
}

bool JspFront() { return Front() == "jsp"; }

std::string GatewayFile() { return JspFront() ? "kelvo_mysql.jsp" : "kelvo_mysql.php"; }

std::string ConnText(const std::string& db) {
    // The JSP driver names the server with "server=", the PHP one with "host=".
    return std::string(JspFront() ? "server=" : "host=") + "127.0.0.1:" + StackValue("KELVO_STACK_DB_PORT") +
           ";database=" + db + ";uid=" + StackValue("KELVO_STACK_DB_USER") + ";";
}

std::string WireConn() {
    // What the client sends as "Conn" for the connection text above.
    return (JspFront() ? "jdbc:mysql://127.0.0.1:" : "127.0.0.1:") + StackValue("KELVO_STACK_DB_PORT");
}

// A function-local static: the env file is read on the first call only, and later changes to
// KELVO_STACK_WEB do not reach these settings.
const std::map<std::string, std::string>& Stack() {
    static const std::map<std::string, std::string> env = LoadEnv();
    return env;
}

// ADD_FAILURE is non-fatal, so the test goes on with an empty value; the message shows both
// environment variables to point at a stack that is not running.
std::string StackValue(const std::string& key) {
    auto it = Stack().find(key);
    if (it == Stack().end()) {
        ADD_FAILURE() << "stack setting " << key << " missing: is the kelvo_stack fixture running "
                      << "(KELVO_STACK_ENV=" << (std::getenv("KELVO_STACK_ENV") ? std::getenv("KELVO_STACK_ENV") : "")
                      << ", KELVO_STACK_WEB=" << (std::getenv("KELVO_STACK_WEB") ? std::getenv("KELVO_STACK_WEB") : "")
                      << ")?";
        return {};
    }
    return it->second;
}

// Standard streams go through temporary files rather than pipes, so a child writing much output
// cannot block on a full pipe. The child gets the whole current environment with env appended, and
// posix_spawnp finds the program on PATH. A normal exit gives its status, a signal gives 128 plus
// the signal (SIGKILL: 137), and a failed start keeps exitCode at -1 with "cannot start" in err.
RunResult RunCmd(const std::vector<std::string>& argv, const std::string& input, const std::vector<std::string>& env) {
    RunResult r;
    std::string inPath = TempPath("in"), outPath = TempPath("out"), errPath = TempPath("err");
    {
        std::ofstream f(inPath, std::ios::binary);
        f << input;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, inPath.c_str(), O_RDONLY, 0);
    // No O_CREAT is needed: TempPath already made these files.
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0600);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (auto& e : env) envStore.push_back(e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc == 0) {
        int status = 0;
        // Retries until waitpid reports the child, for example after an interrupted wait.
        while (waitpid(pid, &status, 0) < 0) {
        }
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        r.err = "cannot start " + argv[0];
    }
    r.out = ReadAll(outPath);
    r.err += ReadAll(errPath);
    unlink(inPath.c_str());
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}

// With an empty db no database is chosen, which FreshDatabase needs to drop and create one.
RunResult Sql(const std::string& db, const std::string& sql, bool batch) {
    std::vector<std::string> argv = {"mariadb", "--no-defaults", "--protocol=TCP",
                                     "--host=" + StackValue("KELVO_STACK_DB_HOST"),
                                     "--port=" + StackValue("KELVO_STACK_DB_PORT"),
                                     "--user=" + StackValue("KELVO_STACK_DB_USER"),
                                     "--default-character-set=utf8mb4"};
    if (batch) argv.push_back("--batch");
    if (!db.empty()) argv.push_back("--database=" + db);
    // The password goes by the environment, not the command line.
    return RunCmd(argv, sql, {"MYSQL_PWD=" + StackValue("KELVO_STACK_DB_PWD")});
}

// Example: name "edit" gives kelvo_it_edit on php and kelvo_it_fpm_edit on fpm. The name is put
// into the statement unquoted.
std::string FreshDatabase(const std::string& name) {
    // The fronts' runs of a test share the one MariaDB and may run at once.
    std::string db = (Front() == "php" ? "kelvo_it_" : "kelvo_it_" + Front() + "_") + name;
    RunResult r = Sql("", "DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db +
                              " CHARACTER SET utf8mb4;");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return db;
}

// The connection options come first, then the caller's arguments.
RunResult StackCli(const std::string& cli, const std::string& db, const std::vector<std::string>& args,
                   const std::string& input) {
    std::vector<std::string> argv = {cli, "--url", StackValue("KELVO_STACK_URL"), "--driver",
                                     StackValue("KELVO_STACK_DRIVER"), "--conn", ConnText(db)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCmd(argv, input,
                  {"KELVO_PWD=" + StackValue("KELVO_STACK_DB_PWD"), "KELVO_HANDKEY=" + StackValue("KELVO_STACK_HANDKEY")});
}

// Over the socket as root; --raw writes tabs, line breaks and backslashes in values without
// escaping, and the database goes as the positional argument.
RunResult RootSql(const std::string& sql, const std::string& db) {
    std::vector<std::string> argv = {"mariadb", "--no-defaults", "--socket=" + StackValue("KELVO_STACK_DB_SOCKET"),
                                     "--user=root", "--batch", "--skip-column-names", "--raw",
                                     "--default-character-set=utf8mb4"};
    if (!db.empty()) argv.push_back(db);
    return RunCmd(argv, sql, {"MYSQL_PWD=" + StackValue("KELVO_STACK_DB_ROOT_PWD")});
}

// The output comes back even when the statements failed.
std::string MustRootSql(const std::string& sql, const std::string& db) {
    RunResult r = RootSql(sql, db);
    EXPECT_EQ(r.exitCode, 0) << sql << "\n" << r.err;
    return r.out;
}

// Only lines ended by a line feed count: "a\nb" gives {"a"}, and a final piece without a line feed
// is dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    for (std::size_t p = 0, e; (e = text.find('\n', p)) != std::string::npos; p = e + 1) v.push_back(text.substr(p, e - p));
    return v;
}

// There is always at least one cell: "" gives {""} and "x\t" gives {"x", ""}.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> v;
    std::size_t p = 0;
    for (std::size_t e; (e = line.find('\t', p)) != std::string::npos; p = e + 1) v.push_back(line.substr(p, e - p));
    v.push_back(line.substr(p));
    return v;
}

// 32-bit FNV-1a over "Suite.Name", keeping the low 24 bits as six hex digits; outside a test the
// name is empty and every call gives the same tag.
std::string TestTag() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    char b[8];
    std::snprintf(b, sizeof b, "%06x", h & 0xffffffu);
    return b;
}

// Names are written as they are and only values are converted and encoded; every byte outside
// ASCII letters and digits becomes %XX, so a blank is sent as %20, not '+'.
std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        body += k + "=";
        for (unsigned char c : pax::Utf8ToGb18030(v)) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
                body += static_cast<char>(c);
            } else {
                char b[4];
                std::snprintf(b, sizeof b, "%%%02X", c);
                body += b;
            }
        }
    }
    return body;
}

// --data-binary @- sends the body from standard input unaltered; -s -S hides progress but keeps
// errors. A nonzero curl exit fails the test, but whatever was received is still returned.
std::string Post(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields) {
    RunResult r = RunCmd({"curl", "-s", "-S", "--max-time", "60", "--data-binary", "@-", "-H",
                       "Content-Type: application/x-www-form-urlencoded", url},
                      FormBody(fields));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return pax::Gb18030ToUtf8(r.out);
}

// Only the first opening tag is used; a missing opening or closing tag gives "(none)".
std::string Tag(const std::string& text, const std::string& tag) {
    auto b = text.find("<" + tag + ">");
    if (b == std::string::npos) return "(none)";
    b += tag.size() + 2;
    auto e = text.find("</" + tag + ">", b);
    return e == std::string::npos ? "(none)" : text.substr(b, e - b);
}

// Fixed defaults for a statement request; tests change single fields with SetField.
std::vector<std::pair<std::string, std::string>> ExecFields(const std::string& opt, const std::string& db,
                                                           const std::string& sql) {
    return {{"Opt", opt},
            {"Driver", "MySQL"},
            {"ConnTimeout", "12"},
            {"CmdTimeout", "120"},
            {"Conn", WireConn()},
            {"Uid", StackValue("KELVO_STACK_DB_USER")},
            {"Pwd", StackValue("KELVO_STACK_DB_PWD")},
            {"SQL", sql},
            {"RowsPerComm", "50"},
            {"BeginRS", "1"},
            {"MoveRows", "0"},
            {"IsRemoveSpace", "0"},
            {"IsNoHeadAndFields", "0"},
            {"SQLType", "0"},
            {"Debug", "0"},
            {"HandKey", StackValue("KELVO_STACK_HANDKEY")},
            {"DB", db},
            {"TotalSQL", "0"},
            {"IsTrans", "0"}};
}

// Replaces the first field of that name, or appends a new one at the end.
void SetField(std::vector<std::pair<std::string, std::string>>& fields, const std::string& name,
              const std::string& value) {
    for (auto& [k, v] : fields) {
        if (k == name) {
            v = value;
            return;
        }
    }
    fields.emplace_back(name, value);
}

// TotalRest is the count minus one: three restrictions give TotalRest 2 with Rest0 to Rest2, and
// an empty list gives -1.
std::vector<std::pair<std::string, std::string>> SchemaFields(int schema, const std::vector<std::string>& rest) {
    std::vector<std::pair<std::string, std::string>> f = {
        {"Schema", std::to_string(schema)}, {"TotalRest", std::to_string(static_cast<int>(rest.size()) - 1)}};
    for (std::size_t i = 0; i < rest.size(); ++i) f.emplace_back("Rest" + std::to_string(i), rest[i]);
    return f;
}

namespace {

// Searches from at and moves at past the closing text only on success; a miss returns an empty
// text and leaves at alone, so an empty element and a missing one look alike.
std::string Between(const std::string& text, const std::string& open, const std::string& close, std::size_t& at) {
    auto b = text.find(open, at);
    if (b == std::string::npos) return {};
    b += open.size();
    auto e = text.find(close, b);
    if (e == std::string::npos) return {};
    at = e + close.size();
    return text.substr(b, e - b);
}

}  // namespace

// An answer not starting with "OK" is kept whole as the failure. The parse walks one position
// through head, fields and rows in that order.
ParsedAnswer ParseAnswer(const std::string& text) {
    ParsedAnswer a;
    if (text.rfind("OK", 0) != 0) {
        a.failure = text.empty() ? "(empty answer)" : text;
        return a;
    }
    std::size_t at = 0;
    a.head = Between(text, "<Head>", "</Head>", at);
    std::size_t f = at;
    const std::string fields = Between(text, "<Fields>", "</Fields>", f);
    // Fields count as read only when non-empty or when an empty <Fields></Fields> stands right at
    // the position; otherwise the rows are looked for right after the head.
    if (!fields.empty() || text.compare(at, 17, "<Fields></Fields>") == 0) at = f;
    // Each description is the text from "<Field " to its first '>'.
    for (std::size_t p = 0; (p = fields.find("<Field ", p)) != std::string::npos;) {
        auto e = fields.find('>', p);
        a.fields.push_back(fields.substr(p, e - p + 1));
        p = e;
    }
    // Rows must follow one another directly; anything else ends them and goes to rest.
    while (text.compare(at, 10, "<RowValue>") == 0) {
        std::size_t r = at;
        const std::string row = Between(text, "<RowValue>", "</RowValue>", r);
        at = r;
        std::vector<Cell> cells;
        // Cells are numbered ~0_, ~1_ and so on until an index is missing. Example:
        // "<~0_>1</~0_><~1_><Null></~1_>" gives {"1", no value}.
        for (int i = 0;; ++i) {
            const std::string tag = "~" + std::to_string(i) + "_";
            if (row.find("<" + tag + ">") == std::string::npos) break;
            std::size_t c = 0;
            const std::string v = Between(row, "<" + tag + ">", "</" + tag + ">", c);
            cells.push_back(v == "<Null>" ? std::nullopt : Cell(v));
        }
        a.rows.push_back(cells);
    }
    a.rest = text.substr(at);
    return a;
}

}  // namespace kelvo_it
