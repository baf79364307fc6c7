// The stack scripts themselves (scripts/stack/kelvo_stack.sh): the demo
// database loads the same whatever the locale of the shell that starts it,
// and each web front is the server it stands for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
