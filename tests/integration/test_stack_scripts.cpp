// The stack scripts themselves (scripts/stack/kelvo_stack.sh): the demo
// database loads the same whatever the locale of the shell that starts it,
// and each web front is the server it stands for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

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
