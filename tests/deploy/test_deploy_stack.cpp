// A gateway deployed into an empty folder and served there by a php -S of
// its own, over the stack's MariaDB: the handshake chosen at deployment
// connects and another is refused; the URL test passes it and fails a 404
// and answers that are not the gateway's; kelvo-cli --deploy and --test-url
// do the same from the command line, to a folder and by FTP; a short
// handshake only when confirmed; who may read the deployed script.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "FtpFixture.h"
#include "KelvoInstApp.h"
#include "KelvoScriptPrep.h"
#include "KelvoSettings.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "stack.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace kelvo::deploy;
using kelvo_it::RunCmd;

namespace {

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// php -S over one folder, on a port of its own, stopped with the test.
class PhpServer {
public:
    explicit PhpServer(const std::string& root) {
        const std::string tmp = root + "/../tmp";
        fs::create_directories(tmp);
        const std::string ini = kelvo_it::StackValue("KELVO_STACK_DIR") + "/php.ini";
        for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
            port_ = FreePort();
            const std::string addr = "127.0.0.1:" + std::to_string(port_);
            std::vector<std::string> args = {"php", "-c", ini, "-S", addr, "-t", root};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            std::vector<std::string> env = {"TMPDIR=" + tmp, "PATH=" + std::string(std::getenv("PATH"))};
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            if (posix_spawnp(&pid, "php", &fa, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
            posix_spawn_file_actions_destroy(&fa);
            for (int i = 0; i < 200 && pid_ > 0; ++i) {
                if (RunCmd({"curl", "-s", "-o", "/dev/null", "--max-time", "1", Url("")}).exitCode == 0) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            Stop();
        }
        ADD_FAILURE() << "php -S did not start";
    }
    ~PhpServer() { Stop(); }
    std::string Url(const std::string& file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }

private:
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Results : KelvoInstEvents {
    std::vector<std::string> results;
    void TestResult(const std::string& r) override { results.push_back(r); }
};

std::string ShippedVersion() {
    const ScriptKind& k = *FindKind("kelvo_mysql.php");
    std::string bytes, error;
    EXPECT_TRUE(ReadShippedScript(KELVO_SOURCE_SCRIPT_DIR, k, bytes, error)) << error;
    ScriptConsts c;
    EXPECT_TRUE(ReadScriptConsts(bytes, k, c, error)) << error;
    return c.Version;
}

std::string Connect(const std::string& url, const std::string& handKey) {
    auto f = kelvo_it::ExecFields("C", "", "");
    kelvo_it::SetField(f, "HandKey", handKey);
    return kelvo_it::Post(url, f);
}

}  // namespace

TEST(DeployStack, ALocalDeploymentConnectsWithItsHandshakeOnly) {
    kelvotest::ScopedSettings settings;
    const std::string web = settings.Dir() + "/site/web";
    fs::create_directories(web);
    const std::string key = "q\"$x\\y 中文";
    const ScriptKind& k = *FindKind("kelvo_mysql.php");
    std::string bytes, prepared, error;
    ASSERT_TRUE(ReadShippedScript(KELVO_SOURCE_SCRIPT_DIR, k, bytes, error)) << error;
    ASSERT_TRUE(PrepareScript(bytes, k, key, "20", prepared, error)) << error;
    const std::string copy = WritePreparedCopy(KelvoSettings().TempPath, k, prepared, error);
    ASSERT_FALSE(copy.empty()) << error;

    KelvoInstApp app;
    app.SetInstType(xpKelvoInstType_LocalPath);
    app.FileInstPath = web;
    app.InstLocalFileList = copy + "\r\n";
    app.Install();
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    EXPECT_EQ(kelvotest::ReadBytes(web + "/kelvo_mysql.php"), prepared);
    EXPECT_EQ(std::distance(fs::directory_iterator(web), fs::directory_iterator()), 1);

    PhpServer php(web);
    const std::string url = php.Url("kelvo_mysql.php");
    EXPECT_EQ(Connect(url, key).substr(0, 2), "OK");
    EXPECT_EQ(Connect(url, "q\"$x\\y"), "~HandKeyErr~");
    EXPECT_EQ(Connect(url, ""), "~HandKeyErr~");

    // The URL test: the gateway passes, raising the answer and then its version.
    Results r;
    app.SetListener(&r);
    app.TestUrl(url);
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    ASSERT_EQ(r.results.size(), 2u);
    EXPECT_EQ(r.results[0].substr(0, 2), "OK");
    EXPECT_EQ(r.results[1], ShippedVersion());

    // Pages that are not the gateway fail. An answer that is not "OK" is
    // raised first (the window shows it); an HTTP error or an "OK" without
    // a version raises nothing.
    std::ofstream(web + "/ok.php") << "<?php echo 'OK';";
    std::ofstream(web + "/hello.php") << "<?php echo 'hello <Version>1</Version>';";
    std::ofstream(web + "/err.php") << "<?php http_response_code(500); echo 'OK<Version>1</Version>';";
    struct {
        const char* file;
        int32_t status;
        std::vector<std::string> raised;
    } bad[] = {{"missing.php", 404, {}},
               {"ok.php", -1, {}},
               {"hello.php", -1, {"hello <Version>1</Version>"}},
               {"err.php", 500, {}}};
    for (const auto& b : bad) {
        r.results.clear();
        app.TestUrl(php.Url(b.file));
        EXPECT_EQ(app.OptStatus(), b.status) << b.file << ": " << app.OptString();
        EXPECT_NE(app.OptString(), "OK");
        EXPECT_EQ(r.results, b.raised) << b.file;
    }
}

TEST(DeployStack, KelvoCliDeploysToAFolderAndTestsTheUrl) {
    kelvotest::ScopedSettings settings;
    const std::string web = settings.Dir() + "/site/web";
    const std::string data = settings.Dir() + "/data";
    fs::create_directories(web);
    const std::vector<std::string> base = {KELVO_CLI, "--deploy", "kelvo_mysql.php", "--to", web, "--data-path", data};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = base;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };

    // Usage errors: a limit out of range, an unknown script, an empty handshake unconfirmed.
    EXPECT_EQ(RunCmd(with({"--handkey", "k", "--max-conn-err", "9"})).exitCode, 2);
    EXPECT_EQ(RunCmd({KELVO_CLI, "--deploy", "other.php", "--to", web, "--handkey", "k"}).exitCode, 2);
    EXPECT_EQ(RunCmd(with({"--handkey", ""})).exitCode, 1);
    EXPECT_FALSE(fs::exists(web + "/kelvo_mysql.php"));

    // A short handshake only when confirmed.
    kelvo_it::RunResult r = RunCmd(with({"--handkey", "cli-key"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(web + "/kelvo_mysql.php"));

    r = RunCmd(with({"--handkey", "cli-key", "--max-conn-err", "15", "--yes"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("0644"), std::string::npos) << "who may read the script: " << r.err;
    const std::string first = kelvotest::ReadBytes(web + "/kelvo_mysql.php");
    ScriptConsts c;
    std::string error;
    ASSERT_TRUE(ReadScriptConsts(first, *FindKind("kelvo_mysql.php"), c, error)) << error;
    EXPECT_EQ(c.HandKey, "cli-key");
    EXPECT_EQ(c.MaxConnErr, "15");

    // Again: refused without --yes, the deployed file untouched.
    r = RunCmd(with({"--handkey", "other-key-of-this-test"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
    EXPECT_EQ(kelvotest::ReadBytes(web + "/kelvo_mysql.php"), first);
    // With --yes: replaced, the old one in the data folder.
    r = RunCmd(with({"--handkey", "other-key-of-this-test", "--yes"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto backupAt = r.out.find("backup\t");
    ASSERT_NE(backupAt, std::string::npos) << r.out;
    std::string backup = r.out.substr(backupAt + 7);
    backup = backup.substr(0, backup.find('\n'));
    EXPECT_EQ(backup.rfind(data + "/", 0), 0u) << backup;
    EXPECT_EQ(kelvotest::ReadBytes(backup), first);

    // No handshake given: a random one is written and told.
    fs::remove(web + "/kelvo_mysql.php");
    r = RunCmd(with({}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(ReadScriptConsts(kelvotest::ReadBytes(web + "/kelvo_mysql.php"), *FindKind("kelvo_mysql.php"), c, error));
    EXPECT_GE(c.HandKey.size(), 24u);
    EXPECT_NE(r.err.find(c.HandKey), std::string::npos);

    PhpServer php(web);
    r = RunCmd({KELVO_CLI, "--test-url", php.Url("kelvo_mysql.php")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Version\t" + ShippedVersion() + "\n");
    r = RunCmd({KELVO_CLI, "--test-url", php.Url("nothing.php")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("404"), std::string::npos) << r.err;
}

TEST(DeployStack, KelvoCliDeploysByFtpAndFtps) {
    kelvotest::ScopedSettings settings;
    const std::string folder = kelvo_ftp::OwnFolder("/www/kelvo");
    const std::string env = "KELVO_FTP_PWD=" + kelvo_ftp::Pwd();
    const std::string hostPort = "127.0.0.1:" + kelvo_ftp::Value("KELVO_FTP_PORT");
    kelvo_it::RunResult r = RunCmd({KELVO_CLI, "--deploy", "kelvo_mysql.php", "--to", "ftp://" + hostPort + folder,
                                    "--ftp-user", kelvo_ftp::User(), "--handkey", "ftp-key-of-this-test", "--data-path",
                                    settings.Dir()},
                                   {}, {env});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("ftpes://"), std::string::npos) << "the clear-text warning: " << r.err;
    ScriptConsts c;
    std::string error;
    ASSERT_TRUE(ReadScriptConsts(kelvotest::ReadBytes(kelvo_ftp::Local(folder + "/kelvo_mysql.php")),
                                 *FindKind("kelvo_mysql.php"), c, error));
    EXPECT_EQ(c.HandKey, "ftp-key-of-this-test");

    const std::string tls = kelvo_ftp::OwnFolder("/tls");
    r = RunCmd({KELVO_CLI, "--deploy", "kelvo_mysql.php", "--to",
                "ftpes://127.0.0.1:" + kelvo_ftp::Value("KELVO_FTPES_PORT") + tls, "--ftp-user", kelvo_ftp::User(),
                "--ca-file", kelvo_ftp::CA(), "--handkey", "tls-key-of-this-test"},
               {}, {env});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("ftpes://"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(kelvo_ftp::Local(tls + "/kelvo_mysql.php")));

    // A wrong password: the hint to check the settings.
    r = RunCmd({KELVO_CLI, "--deploy", "kelvo_mysql.php", "--to", "ftp://" + hostPort + folder + "2", "--ftp-user",
                kelvo_ftp::User(), "--handkey", "k", "--yes"},
               {}, {"KELVO_FTP_PWD=wrong"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("FTP"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(kelvo_ftp::Local(folder + "2")));
}

// A deployed script holds the handshake. In a folder whose group is a web
// server's it is written 0640 with that group, so that no other local
// user reads it; elsewhere it stays readable by every user (the web server
// must read it), and the note says so; a file it replaces keeps its mode.
TEST(DeployStack, TheDeployedScriptIsReadByTheWebServersGroupOnly) {
    kelvotest::ScopedSettings settings;
    const struct group* web = getgrnam("www-data");
    if (!web) GTEST_SKIP() << "no group www-data on this computer";
    // A folder name that holds "%2" stays whole in the note.
    const std::string site = settings.Dir() + "/site", plain = settings.Dir() + "/plain%2";
    fs::create_directories(site);
    fs::create_directories(plain);
    if (chown(site.c_str(), static_cast<uid_t>(-1), web->gr_gid) != 0) GTEST_SKIP() << "cannot give a folder www-data";
    const ScriptKind& k = *FindKind("kelvo_mysql.php");
    std::string bytes, prepared, error;
    ASSERT_TRUE(ReadShippedScript(KELVO_SOURCE_SCRIPT_DIR, k, bytes, error)) << error;
    ASSERT_TRUE(PrepareScript(bytes, k, "a-handshake-of-this-test", "20", prepared, error)) << error;
    const std::string copy = WritePreparedCopy(KelvoSettings().TempPath, k, prepared, error);
    ASSERT_FALSE(copy.empty()) << error;
    struct Yes : KelvoInstEvents {
        bool AskOverwrite(const std::string&) override { return true; }
    } yes;
    auto deploy = [&](const std::string& folder) {
        KelvoInstApp app;
        app.SetListener(&yes);
        app.SetInstType(xpKelvoInstType_LocalPath);
        app.FileInstPath = folder;
        app.InstLocalFileList = copy + "\r\n";
        app.Install();
        EXPECT_EQ(app.OptStatus(), 0) << app.OptString();
        struct stat st {};
        EXPECT_EQ(stat((folder + "/kelvo_mysql.php").c_str(), &st), 0);
        return std::make_tuple(st.st_mode & 07777, st.st_gid, app.ModeNote());
    };
    auto [mode, gid, note] = deploy(site);
    EXPECT_EQ(mode, 0640u);
    EXPECT_EQ(gid, web->gr_gid);
    EXPECT_NE(note.find("www-data"), std::string::npos) << note;
    std::tie(mode, gid, note) = deploy(plain);
    EXPECT_EQ(mode, 0644u);
    EXPECT_NE(note.find("0644"), std::string::npos) << note;
    EXPECT_EQ(note.rfind(plain + "/kelvo_mysql.php", 0), 0u) << note;
    // Replaced: the old file's mode stays (here one the user narrowed).
    ASSERT_EQ(chmod((plain + "/kelvo_mysql.php").c_str(), 0600), 0);
    std::tie(mode, gid, note) = deploy(plain);
    EXPECT_EQ(mode, 0600u);
    EXPECT_NE(note.find("0600"), std::string::npos) << note;
}
