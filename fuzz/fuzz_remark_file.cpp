// The remarks file: any bytes are read or refused with a reason before a
// statement could be sent; never a crash. The connection is not
// connected, so a file that passes the reader fails at its first
// statement without reaching a database.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "DCItem.h"
#include "KelvoRecords.h"
#include "KelvoSettings.h"

namespace {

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
    static DCItem* conn = [] {
        char t[] = "/tmp/kelvo-fuzz-dbr-XXXXXX";
        const std::string d = mkdtemp(t);
        RunFolder() = d;
        std::atexit(RemoveRunFolder);
        KelvoLibSettings& s = KelvoSettings();
        s.IsDebug = false;
        s.LogFilePath = d + "/Kelvo.log";
        s.TempPath = d;
        s.DebugFilePath = d + "/KelvoDebug.txt";
        auto* c = new DCItem();
        c->Driver = "[PHP]MySQL";
        c->IsUseRemDB = true;
        std::shared_ptr<DCItem> keep(c, [](DCItem*) {});
        c->KelvoItems()->Add("shop", 0, true, "", {}, "", keep);
        return c;
    }();
    const std::string path = RunFolder() + "/in.dbr";
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    conn->ImportDBRemark("shop", path);
    // Nothing can be imported without a connection.
    if (conn->OptStatus() == 0) std::abort();
    return 0;
}
