// main() of the model tests: every test process runs in a home of its own,
// so that nothing reads or writes the real user's files however the tests
// are started. HOME, the XDG folders and both settings roots point into a
// fresh temporary folder, removed at the end; messages are Chinese. Tests that need more make a
// private home per test on top of it (AppTestSupport.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestHome.h"

int main(int argc, char** argv) {
    const std::string home = kelvotest::MakeTempDir("kelvo_model_home");
    if (home.empty()) return 2;
    kelvotest::PointHomeAt(home);
    // The tests compare the system's messages in Chinese, whatever the
    // locale they are started in.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int r = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return r;
}
