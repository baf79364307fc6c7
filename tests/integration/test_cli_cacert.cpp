// HTTPS to a gateway whose certificate comes from the site's own authority
// (the stack's nginx front): the checks stay on; without the authority's
// file the connection fails and says where to name it, with it (--cacert,
// --ca-file, or the CA setting of a stored definition) it works.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

// Matched as a substring of stderr, so text around it does not matter.
const char* const kNotVerifiedEn =
    "The server's certificate could not be verified; name its authority's file in the connection's CA setting "
    "(--cacert)";
// The same message as the --lang 2052 case expects it.
const char* const kNotVerifiedZh = "无法验证服务器的证书；请在连接的 CA 设置（--cacert）中指定签发它的证书颁发机构的文件";

// A direct connection to the stack's HTTPS gateway with no CA flag, so each case adds its own.
std::vector<std::string> UrlArgs(const std::string& db) {
    return {KELVO_CLI, "--url", StackValue("KELVO_STACK_FPM_HTTPS_URL"), "--driver", StackValue("KELVO_STACK_DRIVER"),
            "--conn",
            "host=127.0.0.1:" + StackValue("KELVO_STACK_DB_PORT") + ";database=" + db + ";uid=" +
                StackValue("KELVO_STACK_DB_USER") + ";"};
}

// Password and hand key reach the child through its environment, not its arguments.
std::vector<std::string> SecretEnv() {
    return {"KELVO_PWD=" + StackValue("KELVO_STACK_DB_PWD"), "KELVO_HANDKEY=" + StackValue("KELVO_STACK_HANDKEY")};
}

// a is taken by value, so nested calls build one list in order and leave the caller's vectors as
// they were.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

}  // namespace

TEST(CliCaCert, TheSitesOwnAuthorityIsNamedNotSwitchedOff) {
    const std::string db = StackValue("KELVO_STACK_DB");
    struct Case {
        std::vector<std::string> extra;
        int exitCode;
        std::string errPart;
    };
    const std::string ca = StackValue("KELVO_STACK_CA_FILE");
    // Without a CA file the run fails with exit 1 in either language. Each spelling of the CA flag
    // with the stack's authority file succeeds. A path that cannot be read fails with a message
    // naming that path.
    const std::vector<Case> cases = {
        {{"--lang", "1033"}, 1, kNotVerifiedEn},
        {{"--lang", "2052"}, 1, kNotVerifiedZh},
        {{"--cacert", ca}, 0, ""},
        {{"--ca-file", ca}, 0, ""},
        {{"--lang", "1033", "--cacert", "/nonexistent/ca.pem"}, 1,
         "The authority's file named in the connection's CA setting could not be read: /nonexistent/ca.pem"},
    };
    for (const Case& c : cases) {
        // Failures are labelled by the case's last flag value.
        SCOPED_TRACE(c.extra.back());
        // The list is the URL arguments, then the case's flags, then the query.
        RunResult r = RunCmd(With(With(UrlArgs(db), c.extra), {"-e", "select 'ok' as t"}), {}, SecretEnv());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Success prints the column name t, then the value ok, one per line.
        if (c.exitCode == 0) EXPECT_EQ(r.out, "t\nok\n");
        else EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
}

// A stored definition carries the authority's file in its CA setting.
TEST(CliCaCert, AStoredDefinitionsCaSetting) {
    // A home for this process only, named by its pid. Clearing it first drops whatever an earlier
    // run with the same pid left behind.
    const std::string home = std::filesystem::temp_directory_path() / ("kelvo_cacert_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/data");
    // The definitions file is named after the login name, so it is read from id -un with its line
    // ending stripped.
    const std::string user = [] {
        RunResult r = RunCmd({"/usr/bin/id", "-un"});
        std::string u = r.out;
        while (!u.empty() && (u.back() == '\n' || u.back() == '\r')) u.pop_back();
        return u;
    }();
    // Writes a definition named tls. caElement goes just before its GroupName, and an empty one
    // leaves the CA setting out.
    auto writeFile = [&](const std::string& caElement) {
        std::string t = "<Version>3.0</Version>\n<Groups>\n\t<Group>\n\t\t<GroupName>Work</GroupName>\n\t</Group>\n"
                        "</Groups>\n<UsedUrls>\n</UsedUrls>\n<DCs>\n<DC>\n\t<DBConnName>tls</DBConnName>\n"
                        "\t<ConnUrl>" + StackValue("KELVO_STACK_FPM_HTTPS_URL") + "</ConnUrl>\n\t<ConnType>1</ConnType>\n"
                        "\t<Driver>" + StackValue("KELVO_STACK_DRIVER") + "</Driver>\n\t<Uid>" +
                        StackValue("KELVO_STACK_DB_USER") + "</Uid>\n\t<ConnStr>host=127.0.0.1:" +
                        StackValue("KELVO_STACK_DB_PORT") + ";database=" + StackValue("KELVO_STACK_DB") +
                        ";</ConnStr>\n\t<CmdTimeout>30</CmdTimeout>\n\t<ConnTimeout>10</ConnTimeout>\n"
                        "\t<HandKey>" + StackValue("KELVO_STACK_HANDKEY") + "</HandKey>\n\t<IsUseRemDB>False</IsUseRemDB>\n" +
                        caElement + "\t<GroupName>Work</GroupName>\n</DC>\n</DCs>\n";
        // Every LF becomes CR LF, and the binary stream below writes these bytes unchanged.
        std::string crlf;
        for (char ch : t) {
            if (ch == '\n') crlf += '\r';
            crlf += ch;
        }
        std::ofstream(home + "/data/Kelvo_" + user + ".dat", std::ios::binary | std::ios::trunc) << crlf;
    };
    // Home, XDG and registry locations all point under the temporary home. The hand key is in the
    // file, so only the password is passed here.
    const std::vector<std::string> env = {"HOME=" + home,
                                          "XDG_CONFIG_HOME=" + home + "/config",
                                          "XDG_DATA_HOME=" + home + "/share",
                                          "XDG_STATE_HOME=" + home + "/state",
                                          "XDG_CACHE_HOME=" + home + "/cache",
                                          "XDG_RUNTIME_DIR=" + home + "/run",
                                          "KELVO_USER_REGISTRY=" + home + "/userreg",
                                          "KELVO_MACHINE_REGISTRY=" + home + "/machinereg",
                                          "KELVO_PWD=" + StackValue("KELVO_STACK_DB_PWD")};
    // --connect names the definition's DBConnName, and --lang 1033 gives the English message
    // checked below.
    const std::vector<std::string> args = {KELVO_CLI, "--lang", "1033", "--data-path", home + "/data", "--connect", "tls",
                                           "-e", "select 'ok' as t"};

    // With no CA setting, the run fails the same way as a direct connection.
    writeFile("");
    RunResult r = RunCmd(args, {}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(kNotVerifiedEn), std::string::npos) << r.err;

    // The same definition, now with the stack's authority file in CAFile.
    writeFile("\t<CAFile>" + StackValue("KELVO_STACK_CA_FILE") + "</CAFile>\n");
    r = RunCmd(args, {}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "t\nok\n");
    std::filesystem::remove_all(home);
}
