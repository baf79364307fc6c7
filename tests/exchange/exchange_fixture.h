// Shared pieces of the exchange tests: a private temporary folder, the four
// exchange paths in it, and quick pacing so that tests do not crawl.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include "FileTx.h"

namespace exchange_test {

inline std::string MakePrivateDir() {
    std::string t = (std::filesystem::temp_directory_path() / "kelvo-ex-XXXXXX").string();
    return mkdtemp(t.data());  // 0700
}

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

}  // namespace exchange_test
