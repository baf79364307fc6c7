// Shared pieces of the exchange tests: a private temporary folder, the four
// exchange paths in it, quick pacing so that tests do not crawl, and waiting
// while the event loop runs (both ends of the exchange tick in it).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "FileTx.h"
#include "TestWait.h"
#include "paxEventLoop.h"

namespace exchange_test {

inline std::string MakePrivateDir() {
    std::string t = (std::filesystem::temp_directory_path() / "kelvo-ex-XXXXXX").string();
    return mkdtemp(t.data());  // 0700
}

// A private folder for one test, removed with everything in it.
struct Dir {
    std::string path = MakePrivateDir();
    ~Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct Paths {
    std::string dir, work, req, work1, req1;
    explicit Paths(const std::string& d)
        : dir(d),
          work(d + "/tester_KL_Y4DL456b.ayz"),
          req(d + "/tester_FSR_J5EQ377g.dat"),
          work1(d + "/tester_FS1_J5EQ377g.dat"),
          req1(d + "/tester_FSR1_J5EQ377g.dat") {}
};

inline FileTxPacing Quick() {
    FileTxPacing p;
    p.AfterWorkFileWrite = 2;
    p.AfterEvent = 1;
    p.RetryOpen = 10;
    p.Poll = 5;
    return p;
}

// Runs the event loop for ms.
inline void Pump(int ms) { pax::Delay(ms); }

// Runs the event loop until p holds or ms have passed.
inline bool WaitFor(const std::function<bool()>& p, int ms = 5000) {
    return kelvotest::WaitFor(p, std::chrono::milliseconds(ms), Pump);
}

}  // namespace exchange_test
