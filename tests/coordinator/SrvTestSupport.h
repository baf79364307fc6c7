// Pieces of the coordinator tests: a home of their own (settings roots,
// data, exchange, log and dictionary folders in a fresh temporary folder,
// so that no test touches the real user's files and parallel tests never
// meet), reading the stored settings, and child processes with their
// output read line by line.
#pragma once

#include "TestFiles.h"
#include "TestHome.h"
#include "TestWait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KelvoMainSettings.h"
#include "KelvoSettings.h"
#include "paxFile.h"
#include "paxIni.h"
#include "paxReg.h"

extern char** environ;

namespace srvtest {

using kelvotest::ReadBytes;
using kelvotest::WaitFor;
using kelvotest::WriteBytes;

// A home of its own for one test. The machine-wide settings put every
// folder of the programs there; child processes inherit the environment.
class TempHome {
public:
    explicit TempHome(bool IsDebug = false) : home_(kelvotest::MakeTempDir("kelvo_srv")), saved_(KelvoSettings()) {
        Dir = home_.Dir();
        DataPath = Dir + "/data";
        TempPath = Dir + "/temp";
        LogPath = Dir + "/log/Kelvo.log";
        LangPath = Dir + "/lang";
        paxIniItems l;
        l.Add("DataPath", DataPath, "", xpIniItemDataType_TextValue);
        l.Add("TempPath", TempPath, "", xpIniItemDataType_TextValue);
        l.Add("LogFilePath", LogPath, "", xpIniItemDataType_TextValue);
        l.Add("DebugFilePath", TempPath + "/KelvoDebug.txt", "", xpIniItemDataType_TextValue);
        l.Add("MLDictFilePath", LangPath, "", xpIniItemDataType_TextValue);
        l.Add("SQLFilePath", Dir + "/sql", "", xpIniItemDataType_TextValue);
        l.Add("IsDebug", IsDebug, "", xpIniItemDataType_BooleanValue);
        std::string opt;
        pax::SaveIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE);
    }
    // The programs' debug switch (more log lines and dumps).
    static void SetDebug(bool on) {
        paxIniItems l;
        l.Add("IsDebug", on, "", xpIniItemDataType_BooleanValue);
        std::string opt;
        pax::SaveIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE);
    }
    ~TempHome() {
        KelvoSettings() = saved_;
        KelvoMainSettings() = KelvoMainDefaultSettings();
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    static std::string ValuesKey() {
        return std::string(KelvoMainRegBasePath()) + "\\" + KelvoMainAppName() + "\\IniItems";
    }
    // A value as the per-user store holds it now.
    static std::optional<pax::paxRegValue> StoredUser(const std::string& name) {
        pax::paxRegValues v;
        std::string err;
        if (pax::ReadRegKey(xpRegRoot_HKEY_CURRENT_USER, ValuesKey(), v, err) != 0) return std::nullopt;
        const pax::paxRegValue* p = v.Find(name);
        return p ? std::optional<pax::paxRegValue>(*p) : std::nullopt;
    }
    static std::string StoredUserText(const std::string& name) {
        auto v = StoredUser(name);
        return v ? v->Text : std::string("<missing>");
    }
    static void StoreUser(const std::function<void(pax::paxRegValues&)>& change) {
        std::string err;
        pax::UpdateRegKey(xpRegRoot_HKEY_CURRENT_USER, ValuesKey(), [&](pax::paxRegValues& v) {
            change(v);
            return true;
        }, err);
    }
    std::string UserValuesFile() const {
        return Dir + "/userreg/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems/.values";
    }

    std::string ConnFile() const { return DataPath + "/Kelvo_" + pax::GetUserName() + ".dat"; }
    std::string WorkFile() const { return KelvoSrvExchangePaths(TempPath).WorkFile; }
    std::string Log() const { return ReadBytes(LogPath); }
    // Every log and debug file of the home.
    std::string AllLogs() const {
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Dir)) {
            const std::string p = e.path().string();
            if (e.is_regular_file() && (p.ends_with(".log") || p.ends_with(".txt") || p.ends_with(".out")))
                all += ReadBytes(p);
        }
        return all;
    }

    std::string Dir, DataPath, TempPath, LogPath, LangPath;

private:
    kelvotest::ScopedHome home_;
    KelvoLibSettings saved_;
};

// A child process. With Piped, its stdin is a pipe for commands and its
// stdout is read line by line; otherwise both go to a file.
class Proc {
public:
    Proc(const std::string& program, bool Piped, const std::string& outFile = "/dev/null",
         const std::vector<std::string>& args = {}) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (Piped) {
            if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
            posix_spawn_file_actions_adddup2(&fa, in[0], 0);
            posix_spawn_file_actions_adddup2(&fa, out[1], 1);
            posix_spawn_file_actions_addopen(&fa, 2, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        } else {
            posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            posix_spawn_file_actions_adddup2(&fa, 1, 2);
        }
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, all[0].c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        if (Piped) {
            ::close(in[0]);
            ::close(out[1]);
            inFd_ = in[1];
            outFd_ = out[0];
            ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Proc() {
        if (inFd_ >= 0) ::close(inFd_);
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (outFd_ >= 0) ::close(outFd_);
    }
    Proc(const Proc&) = delete;
    Proc& operator=(const Proc&) = delete;

    pid_t Pid() const { return pid_; }
    void Send(const std::string& line) {
        const std::string l = line + "\n";
        ssize_t n = ::write(inFd_, l.data(), l.size());
        (void)n;
    }
    // Everything it wrote so far.
    const std::string& Out() {
        Pump();
        return out_;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> r;
        std::istringstream in(Out());
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    }
    bool Has(const std::string& text) { return Out().find(text) != std::string::npos; }
    // Waits for a line that starts with prefix after the first `after`
    // characters of the output; gives the line or nullopt.
    std::optional<std::string> WaitLine(const std::string& prefix, std::size_t after = 0, int seconds = 40) {
        std::optional<std::string> found;
        WaitFor(
            [&] {
                const std::string& o = Out();
                std::size_t p = after;
                while (p < o.size()) {
                    const std::size_t e = o.find('\n', p);
                    if (e == std::string::npos) break;
                    if (o.compare(p, prefix.size(), prefix) == 0) {
                        found = o.substr(p, e - p);
                        return true;
                    }
                    p = e + 1;
                }
                return false;
            },
            seconds);
        return found;
    }
    // Sends a command and waits for its DONE line.
    std::optional<std::string> Do(const std::string& command, int seconds = 40) {
        const std::size_t mark = Out().size();
        Send(command);
        std::string word = command.substr(0, command.find(' '));
        return WaitLine("DONE " + word + " ", mark, seconds);
    }
    // Waits for the process to end; its exit status, or nullopt.
    std::optional<int> WaitExit(int seconds = 40) {
        int status = 0;
        bool done = WaitFor(
            [&] {
                Pump();
                const pid_t r = ::waitpid(pid_, &status, WNOHANG);
                return r == pid_;
            },
            seconds);
        if (!done) return std::nullopt;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool Running() {
        if (exited_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            return false;
        }
        return true;
    }

private:
    void Pump() {
        if (outFd_ < 0) return;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(outFd_, buf, sizeof buf);
            if (n > 0) {
                out_.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            break;
        }
    }
    pid_t pid_ = -1;
    int inFd_ = -1, outFd_ = -1;
    bool exited_ = false;
    std::string out_;
};

}  // namespace srvtest
