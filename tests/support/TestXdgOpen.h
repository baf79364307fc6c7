// An xdg-open of the test's own, first on PATH while it lives: it writes
// down how it was called, so that a test sees what the program asked the
// desktop to open (and that no shell split it).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "TestFiles.h"

namespace kelvotest {

class FakeXdgOpen {
public:
    // The program goes to <dir>/bin; what it is called with to <dir>/xdg-open.args.
    explicit FakeXdgOpen(const std::string& dir) : bin_(dir + "/bin"), record_(dir + "/xdg-open.args") {
        const char* path = std::getenv("PATH");
        hadPath_ = path != nullptr;
        path_ = path ? path : "";
        WriteBytes(bin_ + "/xdg-open",
                   "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" + record_ + "'\n");
        std::filesystem::permissions(bin_ + "/xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (bin_ + ":" + (hadPath_ ? path_ : std::string("/usr/bin:/bin"))).c_str(), 1);
    }
    // PATH as it was, also when the test ended at a failed assertion.
    ~FakeXdgOpen() {
        if (hadPath_) setenv("PATH", path_.c_str(), 1);
        else unsetenv("PATH");
    }
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    // The calls made since the last look, each as its argument count and
    // then its arguments, one a line; empty when none came within tries
    // pauses of 50 ms. The viewer runs detached, so the test waits for it
    // with a pause that runs its event loop.
    std::string Opened(const std::function<void(int ms)>& pause, int tries = 100) {
        std::string got;
        for (int i = 0; i < tries && got.empty(); ++i) {
            pause(50);
            got = ReadBytes(record_);
        }
        std::filesystem::remove(record_);
        return got;
    }

private:
    std::string bin_, record_, path_;
    bool hadPath_ = false;
};

}  // namespace kelvotest
