// main() of the model tests: every test process runs in a home of its own,
// so that nothing reads or writes the real user's files however the tests
// are started. HOME, the XDG folders and both settings roots point into a
// fresh temporary folder, removed at the end; messages are Chinese. Tests that need more make a
// private home per test on top of it (AppTestSupport.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/kelvo_model_home_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) return 2;
    const std::string home = made;
    const std::pair<const char*, const char*> vars[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_DATA_HOME", "/share"},
        {"XDG_STATE_HOME", "/state"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_RUNTIME_DIR", "/run"},
        {"KELVO_USER_REGISTRY", "/userreg"},
        {"KELVO_MACHINE_REGISTRY", "/machinereg"}};
    for (const auto& [name, sub] : vars) setenv(name, (home + sub).c_str(), 1);
    // The tests compare the system's messages in Chinese, whatever the
    // locale they are started in.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int r = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return r;
}
