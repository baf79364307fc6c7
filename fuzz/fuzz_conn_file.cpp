// The connection file: any bytes load as far as they can or are reported;
// never a crash, and a file that fails is never written over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "DBApp.h"
#include "KelvoSettings.h"

namespace {

// Everything the run writes (settings roots, the connection file, logs)
// lives in one temporary folder, removed when the run ends.
std::string& RunFolder() {
    static std::string folder;
    return folder;
}

void RemoveRunFolder() {
    std::error_code ec;
    if (!RunFolder().empty()) std::filesystem::remove_all(RunFolder(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DBApp* app = [] {
        char t[] = "/tmp/kelvo-fuzz-conn-XXXXXX";
        const std::string d = mkdtemp(t);
        RunFolder() = d;
        std::atexit(RemoveRunFolder);
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                              "XDG_RUNTIME_DIR", "KELVO_USER_REGISTRY", "KELVO_MACHINE_REGISTRY"})
            setenv(v, (d + "/" + v).c_str(), 1);
        // Not the folders beside the library (the build tree's).
        KelvoLibSettings& s = KelvoSettings();
        s.IsDebug = false;
        s.LogFilePath = d + "/Log/Kelvo.log";
        s.DataPath = d + "/Data";
        s.TempPath = d + "/Temp";
        s.DebugFilePath = d + "/Temp/KelvoDebug.txt";
        std::filesystem::create_directories(s.DataPath);
        auto* a = new DBApp();
        a->SetIsLinkKelvoSrv(false);
        return a;
    }();
    const std::string path = app->ConnFilePath();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    app->LoadWebDCItems(false);
    // A window never writes the file; whatever it read, the bytes stay.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    if (ss.str() != bytes) std::abort();
    return 0;
}
