// The stack scripts themselves (scripts/stack/kelvo_stack.sh): the demo
// database loads the same whatever the locale of the shell that starts it,
// each web front is the server it stands for, and the database server
// leaves no door open to the computer's other users.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pgstack.h"
#include "stack.h"

using namespace kelvo_it;

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

}  // namespace

// The mariadb client guesses its character set from the locale; a locale
// that is not installed (LANG=zh_CN.UTF-8 on a machine with C.UTF-8 only)
// or plain C made it load the Chinese names double-encoded.
TEST(StackScripts, DemoLoadsTheSameUnderAnyLocale) {
    const std::string dir = StackValue("KELVO_STACK_DIR");
    ASSERT_FALSE(dir.empty());
    // The client's character set read as UTF-8, as the stack reads it back.
    const std::string want = Hex("张伟") + "\t" + Hex("北京") + "\t" + Hex("客户 / customers") + "\n";
    for (const char* locale : {"C", "zh_CN.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        // env replaces the variables (the test's own environment may set them).
        RunResult r = RunCmd({"env", std::string("LC_ALL=") + locale, "LANG=zh_CN.UTF-8", KELVO_STACK_SCRIPT,
                              "demo", dir});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        RunResult q = Sql("kelvo_demo",
                          "SELECT HEX(c.name), HEX(c.city), HEX(t.TABLE_COMMENT) FROM customers c"
                          " JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = 'kelvo_demo'"
                          " AND t.TABLE_NAME = 'customers' WHERE c.email = 'zhang.wei@example.cn'",
                          true);
        ASSERT_EQ(q.exitCode, 0) << q.err;
        EXPECT_EQ(q.out.substr(q.out.find('\n') + 1), want);
    }
}

// The second web front is what the "fpm." runs of the tests claim it is:
// nginx in front of php-fpm, beside PHP's built-in server.
TEST(StackScripts, EachWebFrontIsTheServerItNames) {
    auto site = [](const std::string& url) {
        std::string a = Post(url, {{"Opt", "T"}, {"Debug", "0"}, {"Driver", "[PHP]MySQL"}});
        auto b = a.find("<WebSite>"), e = a.find("</WebSite>");
        return b == std::string::npos || e == std::string::npos ? a : a.substr(b + 9, e - b - 9);
    };
    EXPECT_EQ(site(StackValue("KELVO_STACK_URL")), "PHP Development Server");
    EXPECT_EQ(site(StackValue("KELVO_STACK_FPM_URL")), "nginx");
    RunResult r = RunCmd({"curl", "-s", "-D", "-", "-o", "/dev/null", "-d", "Opt=T", StackValue("KELVO_STACK_FPM_URL")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("X-Powered-By"), std::string::npos) << "the pool's PHP settings are the stack's: " << r.out;
}

// The JSP front: Tomcat, on loopback, the gateways' state kept outside the
// web root (in Tomcat's temporary folder), and stop ends Tomcat with the rest.
TEST(StackScripts, TomcatFrontServesTheJspGatewayAndKeepsItsStateOutsideTheWebRoot) {
    if (Stack().count("KELVO_STACK_JSP_URL") == 0) GTEST_SKIP() << "the stack runs without its JSP front";
    const std::string url = StackValue("KELVO_STACK_JSP_URL");
    EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    std::string a = Post(url, {{"Opt", "T"}, {"Debug", "0"}, {"Driver", "[JSP]MySQL"}});
    EXPECT_EQ(Tag(a, "KelvoScript"), "JSP") << a;
    EXPECT_NE(Tag(a, "WebSite").find("Tomcat"), std::string::npos) << a;
    // A login makes the gateway write its state (failure records, secret).
    std::vector<std::pair<std::string, std::string>> f = ExecFields("C", "", "");
    SetField(f, "Conn", "jdbc:mysql://127.0.0.1:" + StackValue("KELVO_STACK_DB_PORT"));
    SetField(f, "Pwd", "wrong");
    Post(url, f);
    RunResult files = RunCmd({"find", StackValue("KELVO_STACK_JSP_WEB_ROOT"), "-type", "f", "!", "-name", "*.jsp"});
    EXPECT_EQ(files.out, "") << "only gateway pages in the web root";
    RunResult state = RunCmd({"find", StackValue("KELVO_STACK_JSP_TMP"), "-mindepth", "1"});
    EXPECT_NE(state.out, "") << "the gateways' state is in Tomcat's temporary folder";

    // A stack of its own, started and stopped: no Tomcat is left running.
    const std::string dir = StackValue("KELVO_STACK_DIR") + "-tomcat-stop";
    RunResult start = RunCmd({KELVO_STACK_SCRIPT, "start", dir, "--tomcat", "--scripts", KELVO_SCRIPT_DIR});
    ASSERT_EQ(start.exitCode, 0) << start.err;
    RunResult pid = RunCmd({"cat", dir + "/run/tomcat.pid"});
    ASSERT_EQ(pid.exitCode, 0);
    const std::string tomcat = pid.out.substr(0, pid.out.find('\n'));
    EXPECT_EQ(RunCmd({"kill", "-0", tomcat}).exitCode, 0) << "Tomcat runs";
    EXPECT_EQ(RunCmd({KELVO_STACK_SCRIPT, "status", dir}).exitCode, 0);
    RunResult stop = RunCmd({KELVO_STACK_SCRIPT, "stop", dir});
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_NE(RunCmd({"kill", "-0", tomcat}).exitCode, 0) << "Tomcat ended with the stack";
}

// PostgreSQL (--pg): the demo in its own database, read back as UTF-8
// whatever the caller's locale; the server on loopback, password logins
// only, and (started as root) not running as root.
TEST(StackScripts, PostgreSQLHoldsTheDemoAndRunsPrivately) {
    if (Stack().count("KELVO_STACK_PG_PORT") == 0) GTEST_SKIP() << "the stack runs without PostgreSQL";
    const std::string dir = StackValue("KELVO_STACK_DIR");
    RunResult r = RunCmd({"env", "LC_ALL=C", "LANG=zh_CN.UTF-8", KELVO_STACK_SCRIPT, "demo", dir});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    RunResult q = Psql("kelvo_demo",
                       "SELECT encode(convert_to(name, 'UTF8'), 'hex'), obj_description('customers'::regclass, 'pg_class'),"
                       " current_setting('listen_addresses') FROM customers WHERE email = 'zhang.wei@example.cn'",
                       {"-t"});
    ASSERT_EQ(q.exitCode, 0) << q.err;
    EXPECT_EQ(q.out, "e5bca0e4bc9f,客户 / customers,127.0.0.1\n");
    // No login without the password, also over the socket.
    RunResult wrong = RunCmd({StackValue("KELVO_STACK_PG_BIN") + "/psql", "-X", "-h", StackValue("KELVO_STACK_PG_SOCKET"),
                              "-p", StackValue("KELVO_STACK_PG_PORT"), "-U", "postgres", "-d", "postgres", "-c", "SELECT 1"},
                             {}, {"PGPASSWORD=wrong"});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(wrong.err.find("password authentication failed"), std::string::npos) << wrong.err;
    RunResult pid = RunCmd({"cat", dir + "/run/postgres.pid"});
    ASSERT_EQ(pid.exitCode, 0);
    RunResult user = RunCmd({"ps", "-o", "user=", "-p", pid.out.substr(0, pid.out.find('\n'))});
    ASSERT_EQ(user.exitCode, 0);
    if (geteuid() == 0) {
        EXPECT_EQ(user.out, "postgres\n");
    }
    EXPECT_EQ(RunCmd({KELVO_STACK_SCRIPT, "status", dir}).exitCode, 0);
}

// The stack's MariaDB has no open doors for the computer's other users:
// every account has a password (or is locked), root cannot log in over TCP
// without one, mariadbd started as root runs as another user, and the
// folder where statements may read and write files is its own, so that
// they cannot read what the web servers keep in their temporary folders.
TEST(StackScripts, TheDatabaseServerHasNoOpenDoors) {
    RunResult open = RootSql("SELECT CONCAT(User, '@', Host) FROM mysql.global_priv WHERE"
                             " IFNULL(JSON_VALUE(Priv, '$.authentication_string'), '') = ''"
                             " AND IFNULL(JSON_EXTRACT(Priv, '$.account_locked'), 'false') <> 'true'");
    ASSERT_EQ(open.exitCode, 0) << open.err;
    EXPECT_EQ(open.out, "") << "accounts without a password";
    RunResult root = RunCmd({"mariadb", "--no-defaults", "--protocol=TCP", "--host=127.0.0.1",
                             "--port=" + StackValue("KELVO_STACK_DB_PORT"), "--user=root", "-e", "SELECT 1"});
    EXPECT_NE(root.exitCode, 0) << root.out;

    const std::string dir = StackValue("KELVO_STACK_DIR");
    RunResult pid = RunCmd({"cat", dir + "/run/mariadb.pid"});
    ASSERT_EQ(pid.exitCode, 0) << pid.err;
    RunResult status = RunCmd({"grep", "^Uid:", "/proc/" + pid.out.substr(0, pid.out.find('\n')) + "/status"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    if (geteuid() == 0) {
        EXPECT_EQ(status.out.find("\t0\t"), std::string::npos) << "mariadbd runs as root: " << status.out;
    }

    RunResult priv = Sql("", "SELECT @@secure_file_priv");
    ASSERT_EQ(priv.exitCode, 0) << priv.err;
    const std::string files = Lines(priv.out).at(1);
    for (const std::string& web : {dir + "/tmp", dir + "/web", StackValue("KELVO_STACK_FPM_TMP")})
        EXPECT_NE(files.rfind(web, 0), 0u) << files << " lies in " << web;
    // The php -S gateway keeps its secret in its temporary folder; a
    // statement cannot read it.
    Post(StackValue("KELVO_STACK_URL"), ExecFields("C", "", ""));
    RunResult secret = RunCmd({"sh", "-c", "ls " + dir + "/tmp/kelvo-gw-*/secret | head -n 1"});
    ASSERT_NE(secret.out, "") << "the gateway made no secret";
    RunResult read = Sql("", "SELECT LOAD_FILE('" + secret.out.substr(0, secret.out.find('\n')) + "') IS NULL AS gone");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "gone\n1\n");
    // What a statement writes there belongs to the server's own user.
    const std::string out = files + "kelvo-it-" + std::to_string(getpid()) + ".txt";
    ASSERT_EQ(Sql("", "SELECT 'x' INTO OUTFILE '" + out + "'").exitCode, 0);
    struct stat st{};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    if (geteuid() == 0) {
        EXPECT_NE(st.st_uid, 0u) << "a file written by a statement belongs to root";
    }
    std::remove(out.c_str());
}

// Run as root, nginx's workers and php-fpm run as nobody. A stack asked to
// live in a folder that nobody may pass through (a clone in root's home, or
// in a folder made by mktemp -d) answered 502 on the FPM front: its socket
// and web root were out of nobody's reach. Now it runs, the private folder
// is never opened, and stop leaves nothing behind.
TEST(StackScripts, StartsInsideAFolderNobodyMayPassThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a stack run as root runs servers as nobody";
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "kelvo-private-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string priv = tmpl;  // mode 0700
    const std::string dir = priv + "/clone/build/stack";
    RunResult start = RunCmd({KELVO_STACK_SCRIPT, "start", dir, "--fpm", "--scripts", KELVO_SCRIPT_DIR});
    EXPECT_EQ(start.exitCode, 0) << start.err;
    // Every front answers the handshake: php -S, and nginx with php-fpm.
    EXPECT_EQ(RunCmd({KELVO_STACK_SCRIPT, "status", dir}).exitCode, 0);
    EXPECT_EQ(fs::status(priv).permissions() & fs::perms::all, fs::perms::owner_all) << "the private folder was opened";
    std::error_code ec;
    const fs::path runtime = fs::read_symlink(dir, ec);
    EXPECT_FALSE(ec) << "the stack folder links to its runtime folder";

    EXPECT_EQ(RunCmd({KELVO_STACK_SCRIPT, "stop", dir}).exitCode, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
    if (!runtime.empty()) {
        EXPECT_FALSE(fs::exists(runtime)) << runtime;
    }
    fs::remove_all(priv);
}
