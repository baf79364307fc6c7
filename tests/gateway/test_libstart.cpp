// Library start-up: stored settings and the dictionary, once per process.
// Each case runs in a child process of its own, with its own environment,
// because start-up happens only once in a process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "KelvoApp.h"
#include "KelvoSettings.h"
#include "KelvoText.h"
#include "TestFiles.h"
#include "ZoMLang.h"
#include "paxIni.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kelvo-start-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Runs body in a child process with the registry roots in dir; the child's
// failed expectations make it exit non-zero.
void InChild(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& env,
             const std::function<bool()>& body) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("KELVO_MACHINE_REGISTRY", (dir / "machine").c_str(), 1);
        setenv("KELVO_USER_REGISTRY", (dir / "user").c_str(), 1);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        _exit(ok ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

bool Check(bool cond, const std::string& what) {
    if (!cond) fprintf(stderr, "child: failed: %s\n", what.c_str());
    return cond;
}

}  // namespace

TEST(LibStart, NoStoredSettingsKeepsDefaultsAndWritesNothing) {
    TempDir d;
    InChild(d.path, {{"LC_ALL", "zh_CN.UTF-8"}}, [&] {
        KelvoLibSettings def = KelvoLibSettings::Defaults(KelvoLibraryFolder());
        const KelvoLibSettings& s = KelvoSettings();
        bool ok = Check(s.LogFilePath == def.LogFilePath && s.TempPath == def.TempPath &&
                            s.MLDictFilePath == def.MLDictFilePath && s.GetWebStrLvl == 2 && !s.IsDebug,
                        "defaults");
        ok &= Check(KelvoText("Main", "__NotConnected", "x") == "还没有连接数据库！", "Chinese text");
        ok &= Check(!fs::exists(d.path / "machine") || fs::is_empty(d.path / "machine"), "nothing written");
        return ok;
    });
}

TEST(LibStart, StoredSettingsReplaceDefaults) {
    TempDir d;
    fs::create_directories(d.path / "emptylang");
    // Stored as the settings store stores them, by a process of its own.
    InChild(d.path, {}, [&] {
        paxIniItems items;
        items.Add("GetWebStrLvl", int32_t{1}, "", xpIniItemDataType_NumberValue);
        items.Add("LogFilePath", (d.path / "log" / "k.log").string(), "", xpIniItemDataType_TextValue);
        items.Add("MLDictFilePath", (d.path / "emptylang").string(), "", xpIniItemDataType_TextValue);
        std::string opt;
        return pax::SaveIniItems("Tarvik Kelvo Browser", items, "any", opt, "SOFTWARE\\Tarvik",
                                 xpRegRoot_HKEY_LOCAL_MACHINE) == 0;
    });
    InChild(d.path, {{"LC_ALL", "en_US.UTF-8"}}, [&] {
        const KelvoLibSettings& s = KelvoSettings();
        bool ok = Check(s.GetWebStrLvl == 1, "stored level");
        ok &= Check(s.MLDictFilePath == (d.path / "emptylang").string(), "stored dictionary folder");
        // No dictionary file: the default (Chinese) texts, and a start-up note.
        ok &= Check(KelvoText("Main", "__NotConnected", "还没有连接数据库！") == "还没有连接数据库！", "default text");
        std::string log = kelvotest::ReadBytes(d.path / "log" / "k.log");
        ok &= Check(log.find("Init MultiLang File Fail:Can not find MultiFile!") != std::string::npos, "note: " + log);
        return ok;
    });
}

TEST(LibStart, LanguageFollowsTheLocaleAndCanChange) {
    TempDir d;
    InChild(d.path, {{"LC_ALL", "en_US.UTF-8"}}, [&] {
        bool ok = Check(KelvoText("Main", "__NotConnected", "还没有连接数据库！") == "Not connected to a database yet!",
                        "English");
        ok &= Check(KelvoCurrentLanguage() == 1033, "1033");
        auto app = std::make_shared<KelvoApp>();
        app->ChangeLangInf(2052);
        ok &= Check(app->OptStatus() == 0, "change to 2052");
        ok &= Check(KelvoText("Main", "__NotConnected", "x") == "还没有连接数据库！", "Chinese after the change");
        app->ChangeLangInf(1041);  // no such file: refused, the language stays
        ok &= Check(app->OptStatus() != 0 && app->OptString().find("1041.ml not find!") != std::string::npos,
                    "1041 refused: " + app->OptString());
        ok &= Check(KelvoCurrentLanguage() == 2052, "still 2052");
        // A message of the gateway client in the chosen language.
        app->ChangeLangInf(1033);
        app->ConnDB("", "", "");
        ok &= Check(app->OptString() == "The connection URL must not be empty!", "message: " + app->OptString());
        return ok;
    });
    // A language without a file falls back through its group (4100 -> 2052).
    InChild(d.path, {{"LC_ALL", "zh_SG.UTF-8"}}, [&] { return Check(KelvoCurrentLanguage() == 0, "lazy") &&
                                                              Check(KelvoText("Main", "__OptError", "x") == "操作错误", "zh") &&
                                                              Check(KelvoCurrentLanguage() == 2052, "2052"); });
}

// Every message key a library uses has an entry in its English and its
// Chinese dictionary.
TEST(LibStart, DictionariesHaveEveryKeyTheCodeUses) {
    struct Lib {
        std::vector<const char*> folders;
        const char* title;
        std::regex call;
    } libs[] = {
        {{"src/gateway", "src/exchange", "src/cli"}, "Kelvo32",
         std::regex(R"re((?:KelvoText\(\s*"Main"\s*,\s*|Msg\(\s*)"(__[A-Za-z0-9]+)")re")},
        {{"src/model"}, "KelvoMain",
         std::regex(R"re((?:KelvoMainText\(\s*"Main"\s*,\s*|\bT\(\s*)"(_[A-Za-z0-9_]+)")re")},
    };
    for (const Lib& lib : libs) {
        std::set<std::string> keys;
        for (const char* folder : lib.folders) {
            fs::path dir = fs::path(KELVO_SOURCE_DIR) / folder;
            if (!fs::exists(dir)) continue;
            for (const auto& e : fs::directory_iterator(dir)) {
                std::string text = kelvotest::ReadBytes(e.path());
                for (std::sregex_iterator it(text.begin(), text.end(), lib.call), end; it != end; ++it)
                    keys.insert((*it)[1]);
            }
        }
        ASSERT_GT(keys.size(), 5u) << lib.title;
        for (const char* lang : {"_1033.ml", "_2052.ml"}) {
            std::string file = std::string(lib.title) + lang;
            std::string dict = kelvotest::ReadBytes(fs::path(KELVO_SOURCE_DIR) / "Lang" / file);
            for (const auto& k : keys) EXPECT_NE(dict.find("[" + k + "]="), std::string::npos) << file << " lacks " << k;
        }
    }
}

// Every shipped dictionary loads without a line report (a duplicate key or
// set, an unclosed multi-line entry): start-up would show its error box.
TEST(LibStart, ShippedDictionariesLoadCleanly) {
    std::regex name(R"re(([A-Za-z0-9]+)_([0-9]+)\.ml)re");
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(KELVO_SOURCE_DIR) / "Lang")) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        if (!std::regex_match(file, m, name)) continue;
        MultiLangApp ml;
        EXPECT_EQ(ml.LoadDictFile((fs::path(KELVO_SOURCE_DIR) / "Lang").string(), m[1], std::stoi(m[2])), 0)
            << file << ": " << ml.OptString();
        EXPECT_GT(ml.MLSetItems().Count(), 0) << file;
        ++files;
    }
    EXPECT_GE(files, 6);
}
