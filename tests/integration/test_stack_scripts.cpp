// The stack scripts themselves (scripts/stack/kelvo_stack.sh): the demo
// database loads the same whatever the locale of the shell that starts it,
// and each web front is the server it stands for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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
