// A home of its own for a test: HOME, the XDG folders and both settings
// roots point into one folder, so that nothing reads or writes the real
// user's files; child processes inherit it.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvotest {

// A fresh folder "/tmp/<prefix>_XXXXXX" (0700); the empty text on failure.
inline std::string MakeTempDir(const std::string& prefix) {
    std::string t = "/tmp/" + prefix + "_XXXXXX";
    const char* made = mkdtemp(t.data());
    return made ? std::string(made) : std::string();
}

// The variables that place a home, and where each points inside it.
inline const std::vector<std::pair<const char*, const char*>>& HomeVariables() {
    static const std::vector<std::pair<const char*, const char*>> vars = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_DATA_HOME", "/share"},
        {"XDG_STATE_HOME", "/state"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_RUNTIME_DIR", "/run"},
        {"KELVO_USER_REGISTRY", "/userreg"},
        {"KELVO_MACHINE_REGISTRY", "/machinereg"}};
    return vars;
}

// Points the home variables into dir and makes its private runtime folder.
inline void PointHomeAt(const std::string& dir) {
    for (const auto& [name, sub] : HomeVariables()) setenv(name, (dir + sub).c_str(), 1);
    const std::string run = dir + "/run";
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
}

// Points the home variables into dir for its lifetime; the earlier values
// come back, and dir is removed, when it ends.
class ScopedHome {
public:
    explicit ScopedHome(std::string dir) : dir_(std::move(dir)) {
        for (const auto& [name, sub] : HomeVariables()) {
            (void)sub;
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        PointHomeAt(dir_);
    }
    ~ScopedHome() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;
    const std::string& Dir() const noexcept { return dir_; }

private:
    std::string dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kelvotest
