// The browser program as a process, offscreen, in a home of its own: a
// window starts the coordinator when it is missing and announces itself;
// "Kelvo3 /shutdown" ends the coordinator without a window, and the
// coordinator's goodbye closes the window.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestHome.h"
#include "paxFile.h"
#include "paxIni.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kBin = KELVO_BIN_DIR;

pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return r == 0 ? pid : -1;
}

// Waits for a child; its exit status, or nullopt when it is still running
// at the deadline.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

template <class F>
bool WaitFor(F&& cond, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (cond()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return cond();
}

// True while some process holds the coordinator's lock file.
bool Locked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Kelvo3Process, StartsTheCoordinatorAndShutdownEndsBoth) {
    if (!fs::exists(kBin + "/KelvoSrv3")) GTEST_SKIP() << "KelvoSrv3 is not built";
    const std::string dir = kelvotest::MakeTempDir("kelvo_k3proc");
    kelvotest::PointHomeAt(dir);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string temp = dir + "/temp";
    paxIniItems m;
    m.Add("DataPath", dir + "/data");
    m.Add("TempPath", temp);
    m.Add("LogFilePath", dir + "/log/Kelvo.log");
    m.Add("DebugFilePath", temp + "/KelvoDebug.txt");
    // With debug records on, the log shows when the coordinator has
    // answered the window's announcement.
    m.Add("IsDebug", true, "", xpIniItemDataType_BooleanValue);
    std::string opt;
    ASSERT_EQ(pax::SaveIniItems("Tarvik Kelvo Browser", m, "k", opt, "SOFTWARE\\Tarvik", xpRegRoot_HKEY_LOCAL_MACHINE),
              0)
        << opt;
    // No tip window: nothing but the main window stands on screen.
    paxIniItems u;
    u.Add("IsShowTips", false, "", xpIniItemDataType_BooleanValue);
    ASSERT_EQ(pax::SaveIniItems("Tarvik Kelvo Browser", u, "k", opt, "SOFTWARE\\Tarvik", xpRegRoot_HKEY_CURRENT_USER),
              0)
        << opt;

    const std::string workFile = temp + "/" + pax::GetUserName() + "_KL_Y4DL456b.ayz";
    const std::string lockFile = temp + "/" + pax::GetUserName() + "_KelvoSrv.lock";

    // Whatever happens, nothing this test started outlives it: the window
    // is its child, the coordinator writes its process id into its lock.
    pid_t window = -1;
    struct Cleanup {
        std::function<void()> fn;
        ~Cleanup() { fn(); }
    } cleanup{[&] {
        if (window > 0 && ::waitpid(window, nullptr, WNOHANG) == 0) {
            ::kill(window, SIGKILL);
            ::waitpid(window, nullptr, 0);
        }
        if (Locked(lockFile)) {
            const long pid = std::atol(ReadAll(lockFile).c_str());
            if (pid > 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
        fs::remove_all(dir);
    }};

    // A window with no coordinator running starts one.
    window = Spawn({kBin + "/Kelvo3"}, dir + "/window.out");
    ASSERT_GT(window, 0);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(workFile) && Locked(lockFile); }, 20s))
        << ReadAll(dir + "/log/Kelvo.log");
    EXPECT_TRUE(WaitFor(
        [&] { return ReadAll(dir + "/log/Kelvo.log").find("moFileTxCli_UpTxRes\tNewCloseWindow") != std::string::npos; },
        20s))
        << ReadAll(dir + "/log/Kelvo.log");
    EXPECT_FALSE(WaitExit(window, 500ms)) << "the window ended by itself: " << ReadAll(dir + "/window.out");

    // "/shutdown" ends the coordinator and shows no window; the coordinator
    // closes the announced window on its way out.
    const pid_t down = Spawn({kBin + "/Kelvo3", "/shutdown"}, dir + "/down.out");
    ASSERT_GT(down, 0);
    const auto downRc = WaitExit(down, 20s);
    ASSERT_TRUE(downRc) << "Kelvo3 /shutdown did not end";
    EXPECT_EQ(*downRc, 0);
    EXPECT_TRUE(WaitFor([&] { return !Locked(lockFile); }, 15s))
        << "the coordinator is still running: " << ReadAll(dir + "/log/Kelvo.log");
    const auto windowRc = WaitExit(window, 15s);
    if (windowRc) window = -1;
    ASSERT_TRUE(windowRc) << "the window did not close: " << ReadAll(dir + "/log/Kelvo.log");
    EXPECT_EQ(*windowRc, 0);
    const std::string log = ReadAll(dir + "/log/Kelvo.log");
    EXPECT_NE(log.find("Start KelvoSrv at KelvoMain"), std::string::npos) << log;
    EXPECT_EQ(log.find("DownKelvoSrv Fail"), std::string::npos) << log;
}
