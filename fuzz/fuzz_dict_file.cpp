// Dictionary files: any bytes in a language file load or are reported,
// never crash; lookups answer with the entry or the default.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ZoMLang.h"

namespace {

// The dictionary file and the log live in one temporary folder, removed
// when the run ends.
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
    static const std::string dir = [] {
        char t[] = "/tmp/kelvo-fuzz-dict-XXXXXX";
        const std::string d = mkdtemp(t);
        RunFolder() = d;
        std::atexit(RemoveRunFolder);
        MultiLangApp::SetIniItem("LogFilePath", d + "/log.txt");
        return d;
    }();
    {
        std::ofstream f(dir + "/Fz_1033.ml", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    MultiLangApp ml;
    int32_t r = ml.LoadDictFile(dir, "Fz", 1033);
    if (r == 0 || r == 1) {
        for (const auto& set : ml.MLSetItems())
            for (const auto& item : set->MLItems()) (void)ml.GetText(set->Key(), item->Key(), "d");
        if (ml.GetText("no such set", "k", "d") != "d") std::abort();
    }
    return 0;
}
