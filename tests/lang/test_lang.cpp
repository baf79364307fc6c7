// Dictionary files and text lookup, against real files in temporary folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "TestFiles.h"
#include "ZoMLang.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder with a Lang subfolder, a log file inside it, and LC_ALL
// as it was before. TearDown puts LC_ALL back and deletes the folder.
class Dict : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the trailing XXXXXX and rewrites it in place in the writable buffer, so
        // each test gets a folder name of its own.
        std::string t = (fs::temp_directory_path() / "kelvo-lang-XXXXXX").string();
        dir = mkdtemp(t.data());
        // Ends in "/" because the tests join folder and file name directly, and LoadDictFile is
        // given the same string.
        folder = (dir / "Lang").string() + "/";
        fs::create_directories(folder);
        // Saved here because LanguageChoiceWithGroupsAndFallbacks sets LC_ALL per row, and the
        // next test must not inherit the last row's locale.
        const char* lc = getenv("LC_ALL");
        hadLcAll = lc != nullptr;
        if (lc) savedLcAll = lc;
        // The setting is static, so it must be set before any MultiLangApp runs;
        // ALanguageChangesOnlyOnceItsFileLoaded reads this log file back.
        MultiLangApp::SetIniItem("LogFilePath", (dir / "ZoMLang.log").string());
    }
    void TearDown() override {
        // Either restores the old value or removes the variable, so the environment ends as the
        // test found it.
        if (hadLcAll) setenv("LC_ALL", savedLcAll.c_str(), 1);
        else unsetenv("LC_ALL");
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const std::string& name, const std::string& bytes) {
        // Binary mode writes CR LF and GBK bytes unchanged; trunc lets a test write the same name
        // twice.
        std::ofstream(folder + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A dictionary whose one entry names its language.
    void WriteLang(const std::string& name, int id) {
        // The _Lang entry in set Main holds the id, so GetText("Main", "_Lang", ...) shows which
        // file was actually read.
        Write(name, "{Main}\r\n[_Lang]=" + std::to_string(id) + "\r\n");
    }

    fs::path dir;
    std::string folder;
    bool hadLcAll = false;
    std::string savedLcAll;
};

}  // namespace

TEST_F(Dict, OnlyTitleUnderscoreNumberDotMlIsALanguageFile) {
    WriteLang("kelvo_2052.ml", 2052);
    WriteLang("KELVO_1033.ML", 1033);
    WriteLang("kelvo_abc.ml", 1);
    WriteLang("kelvo_2052.ml.bak", 2);
    WriteLang("xkelvo_1041.ml", 3);
    WriteLang("other_1049.ml", 4);
    WriteLang("kelvo_.ml", 5);
    // A directory with a valid language-file name is left out of both lists.
    fs::create_directories(folder + "kelvo_1028.ml");  // a folder is no file
    MultiLangApp ml;
    // ASSERT stops the test on a failed load, and the message shows the load's report.
    ASSERT_EQ(ml.LoadDictFile(folder, "Kelvo", 2052), 0) << ml.OptString();
    EXPECT_EQ(ml.LangIDList(), "<1033><2052>");
    EXPECT_EQ(ml.LangList(), "<English (United States)><中文(中华人民共和国)>");
    EXPECT_EQ(ml.BindFormList(), "");
}

// Each row gives a locale, the files present and a requested default id, and expects either the
// chosen id or a failed load with a given message. Rows with default 0 choose by locale.
TEST_F(Dict, LanguageChoiceWithGroupsAndFallbacks) {
    struct Case {
        const char* locale;
        std::vector<std::pair<const char*, int>> files;
        int32_t defaultLangID;
        int32_t chosen;      // 0: the load fails
        const char* error;   // with this text
    } cases[] = {
        {"zh_SG.UTF-8", {{"kelvo_2052.ml", 2052}}, 0, 2052, nullptr},                     // own group
        {"zh_TW.UTF-8", {{"kelvo_2052.ml", 2052}}, 0, 2052, nullptr},                     // Traditional -> Simplified
        {"zh_CN.UTF-8", {{"kelvo_1033.ml", 1033}, {"kelvo_1028.ml", 1028}}, 0, 1028, nullptr},  // Simplified -> Traditional first
        {"ru_RU.UTF-8", {{"kelvo_1033.ml", 1033}}, 0, 1033, nullptr},                     // English last
        {"en_GB.UTF-8", {{"kelvo_2052.ml", 2052}, {"kelvo_1033.ml", 1033}}, 0, 1033, nullptr},
        {"fr_CA.UTF-8", {{"kelvo_1036.ml", 1036}, {"kelvo_1033.ml", 1033}}, 0, 1036, nullptr},
        {"ja_JP.UTF-8", {{"KELVO_1041.ML", 1041}, {"kelvo_2052.ml", 2052}}, 0, 1041, nullptr},  // any letter case
        {"de_DE.UTF-8", {{"kelvo_2052.ml", 2052}}, 0, 0, "Can not find MultiFile!"},
        {"zh_CN.UTF-8", {}, 0, 0, "Can not find MultiFile!"},
        {"en_US.UTF-8", {{"kelvo_2052.ml", 2052}, {"kelvo_1033.ml", 1033}}, 2052, 2052, nullptr},
        {"en_US.UTF-8", {{"kelvo_2052.ml", 2052}, {"kelvo_1033.ml", 1033}}, 1041, 0, "_1041.ml not find!"},
    };
    // Each row starts from an empty Lang folder with only its own files in it.
    for (const auto& c : cases) {
        for (auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        for (const auto& [name, id] : c.files) WriteLang(name, id);
        // LC_ALL overrides the other locale variables, so the row's locale is the one the load
        // sees.
        setenv("LC_ALL", c.locale, 1);
        MultiLangApp ml;
        // A non-zero default wins over the locale: en_US with 2052 loads 2052. A default whose
        // file is absent fails even when the locale's file exists (the 1041 row).
        int32_t st = ml.LoadDictFile(folder, "Kelvo", c.defaultLangID);
        std::string row = std::string(c.locale) + " default " + std::to_string(c.defaultLangID);
        if (c.chosen) {
            EXPECT_EQ(st, 0) << row << ": " << ml.OptString();
            EXPECT_EQ(ml.CurrentLangID(), c.chosen) << row;
            // The _Lang text proves that the chosen file's entries were loaded, not just that the
            // id was set.
            EXPECT_EQ(ml.GetText("Main", "_Lang", "-"), std::to_string(c.chosen)) << row;
        } else {
            EXPECT_EQ(st, -1) << row;
            std::string want = c.error;
            // Messages starting with "_" get the prefix LoadDictFile builds. For the 1041 row this
            // gives "MultiFile " + folder + "Kelvo_1041.ml not find!", with the title as passed,
            // not as the files spell it.
            if (want[0] == '_') want = "MultiFile " + folder + "Kelvo" + want;
            EXPECT_EQ(ml.OptString(), want) << row;
            // A failed first load leaves no current language.
            EXPECT_EQ(ml.CurrentLangID(), 0) << row;
        }
    }
}

// Checks parsing: sets and keys ignore letter case, the first of two equal keys is kept, and a
// repeated set header adds to the first set. Lines before any set, comments and other text are
// dropped without a report.
TEST_F(Dict, EntriesSetsAndLineReports) {
    // GBK (read by GB18030 as it always read), CR LF, as the dictionaries are shipped.
    const std::string zhongwen = "\xD6\xD0\xCE\xC4", queding = "\xC8\xB7\xB6\xA8";
    // The numbers in the trailing comments are the line numbers that the report below cites.
    Write("kelvo_2052.ml",
          "; comment\r\n"                        // 1
          "[before]=ignored\r\n"                 // 2
          "{Main}\r\n"                           // 3
          "[a]=x\r\n"                            // 4
          "[A]=y\r\n"                            // 5: the same key
          "[multi]=<!--one\r\n"                  // 6
          "two-->tail\r\n"                       // 7
          "[single]=<!--inline-->rest\r\n"       // 8
          "[plain]= keeps blanks \r\n"           // 9
          "{main}\r\n"                           // 10: the same set
          "[b]=" + zhongwen + "\r\n"             // 11
          "{frmMain}\r\n"                        // 12
          "[cmdOK]=" + queding + "\r\n"          // 13
          "[broken]=<!--never closed\r\n"        // 14
          "[after]=still read\r\n"               // 15
          "anything else\r\n");                  // 16
    MultiLangApp ml;
    // Status 1 is a load that succeeded but left line reports.
    EXPECT_EQ(ml.LoadDictFile(folder, "kelvo", 2052), 1);
    const std::string dup = "This key is already associated with an element of this collection";
    EXPECT_EQ(ml.OptString(), "Line:5 A(" + dup + ")\r\nLine:10 main(" + dup + ")\r\nLine:14 broken(Missing -->)\r\n");

    struct Case {
        const char* set;
        const char* key;
        const char* text;
    } cases[] = {
        {"Main", "a", "x"},
        {"MAIN", "A", "x"},
        {"Main", "multi", "one\r\ntwo"},
        {"Main", "single", "inline"},
        {"Main", "plain", " keeps blanks "},
        {"Main", "b", "中文"},
        {"frmmain", "cmdOK", "确定"},
        {"frmMain", "after", "still read"},
        {"frmMain", "broken", "默认"},
        {"Main", "before", "默认"},
        {"Main", "missing", "默认"},
        {"NoSet", "a", "默认"},
    };
    // A <!-- --> value keeps the CR LF between its lines and drops the text after -->. Plain
    // values keep their blanks, and GBK text comes back as UTF-8.
    for (const auto& c : cases) EXPECT_EQ(ml.GetText(c.set, c.key, "默认"), c.text) << c.set << "/" << c.key;
    EXPECT_EQ(ml.OptStatus(), 1) << "a lookup leaves the status alone";

    ASSERT_EQ(ml.MLSetItems().Count(), 2);
    // Item indexes start at 1, and the set keeps the spelling of its first header.
    EXPECT_EQ(ml.MLSetItems().Item(1)->Key(), "Main");
    EXPECT_EQ(ml.MLSetItems().Item(2)->Parent(), &ml);
    auto main = ml.MLSetItems().Item("main");
    ASSERT_TRUE(main);
    // Five entries: a, multi, single, plain and b from the second header. The duplicate A is not
    // stored.
    EXPECT_EQ(main->MLItems().Count(), 5);
    EXPECT_EQ(main->MLItems().Item(5)->Key(), "b");
    EXPECT_EQ(main->MLItems().Item("ZZ"), nullptr);
    // After a failed lookup the collections keep a status of their own: 5 for a missing key, and 9
    // for an index past the end.
    EXPECT_EQ(main->MLItems().OptStatus(), 5);
    EXPECT_EQ(ml.MLSetItems().Item(3), nullptr);
    EXPECT_EQ(ml.MLSetItems().OptStatus(), 9);
}

// ChangLang switches only when the new file is listed and loads. Otherwise the current language
// and its texts stay.
TEST_F(Dict, ALanguageChangesOnlyOnceItsFileLoaded) {
    Write("kelvo_2052.ml", "{Main}\n[_Hello]=你好\n");
    Write("kelvo_1049.ml", "{Main}\n[_Hello]=Привет\n[_Hello]=again\n");
    // A dangling symlink is listed as a language file but cannot be opened.
    fs::create_symlink(folder + "gone.txt", folder + "kelvo_1033.ml");  // listed, cannot be opened
    MultiLangApp ml;
    ASSERT_EQ(ml.LoadDictFile(folder, "Kelvo", 2052), 0) << ml.OptString();
    EXPECT_EQ(ml.LangIDList(), "<1033><1049><2052>");

    // 1041 is not in the list, so the call fails with status -1 and a message.
    ml.ChangLang(1041);
    EXPECT_EQ(ml.OptStatus(), -1);
    EXPECT_EQ(ml.OptString(), "MultiFile " + folder + "Kelvo_1041.ml not find!");
    EXPECT_EQ(ml.CurrentLangID(), 2052);

    ml.ChangLang(1033);
    // The unreadable file gives status 53; the error goes to the log set up in SetUp.
    EXPECT_EQ(ml.OptStatus(), 53) << ml.OptString();
    EXPECT_EQ(ml.CurrentLangID(), 2052) << "the file could not be read: nothing changes";
    EXPECT_EQ(ml.GetText("Main", "_Hello", ""), "你好");
    EXPECT_NE(kelvotest::ReadBytes(dir / "ZoMLang.log").find("MultiLangApp.LoadDictFile"), std::string::npos)
        << "a run-time error is logged";

    // The 1049 file repeats _Hello, so status is 1 and the first value is the one kept.
    EXPECT_EQ(ml.ChangLang(1049), 1) << "loaded, with a line report";
    EXPECT_EQ(ml.CurrentLangID(), 1049);
    EXPECT_EQ(ml.GetText("Main", "_Hello", ""), "Привет");

    // A missing folder gives 76 and leaves the loaded language alone. ChangLang still uses the
    // folder from the last successful load.
    EXPECT_EQ(ml.LoadDictFile((dir / "nowhere").string(), "Kelvo", 0), 76);
    EXPECT_EQ(ml.CurrentLangID(), 1049);
    EXPECT_EQ(ml.ChangLang(2052), 0) << "the last folder that loaded is kept";
}

// Without the fixture, this checks the static defaults and a MultiLangApp that never loaded a
// file.
TEST(DictSettings, OwnListWithDefaults) {
    EXPECT_EQ(MultiLangApp::IniItem("SoftName"), "ZoMLang");
    EXPECT_EQ(MultiLangApp::IniItem("Version"), KELVO_VERSION);
    EXPECT_EQ(MultiLangApp::IniItem("IsDebug"), "0");
    std::string debug = MultiLangApp::IniItem("DebugFilePath");
    EXPECT_EQ(debug.substr(debug.size() - 22), "/Temp/ZoMLangDebug.txt");
    // The default debug file's folder already exists when the setting is read.
    EXPECT_TRUE(fs::is_directory(fs::path(debug).parent_path()));
    MultiLangApp empty;
    EXPECT_EQ(empty.GetText("Main", "__NotConnected", "还没有连接数据库！"), "还没有连接数据库！");
    EXPECT_EQ(empty.CurrentLangID(), 0);
    // With no file loaded, ChangLang does not return 0.
    EXPECT_NE(empty.ChangLang(2052), 0) << "nothing loaded yet";
}

// An entry that exists and is empty ("[_Remark]=") is the empty text; only a
// set or key that does not exist gives the default. The same holds for the
// libraries' messages, which look their dictionary up through
// MLTextOrDefault.
TEST_F(Dict, AnEmptyEntryIsItsTextNotTheDefault) {
    // [_Remark]= is an entry with an empty value, not a missing one.
    Write("kelvo_1033.ml", "{Main}\r\n[_Remark]=\r\n[_Name]=Name\r\n");
    MultiLangApp ml;
    ASSERT_EQ(ml.LoadDictFile(folder, "kelvo", 1033), 0) << ml.OptString();
    // FindText tells an empty text, which is an empty optional string, apart from a missing one,
    // which is nullopt.
    EXPECT_EQ(ml.FindText("Main", "_Remark"), std::optional<std::string>(""));
    EXPECT_EQ(ml.FindText("Main", "_None"), std::nullopt);

    // The lambda holds ml by reference, so lookup must not outlive ml.
    const MLTextLookup lookup = [&ml](const char* set, const char* key) { return ml.FindText(set, key); };
    struct Case {
        const char* set;
        const char* key;
        const char* text;
    } cases[] = {
        {"Main", "_Remark", ""},
        {"Main", "_Name", "Name"},
        {"Main", "_None", "默认"},
        {"None", "_Remark", "默认"},
    };
    for (const auto& c : cases) {
        // Labels each failure with the row's set and key.
        SCOPED_TRACE(std::string(c.set) + "/" + c.key);
        EXPECT_EQ(ml.GetText(c.set, c.key, "默认"), c.text);
        EXPECT_EQ(MLTextOrDefault(lookup, c.set, c.key, "默认"), c.text);
    }
    // No dictionary, or one that fails: the default.
    EXPECT_EQ(MLTextOrDefault(MLTextLookup(), "Main", "_Remark", "默认"), "默认");
    // A lookup that throws still yields the default: MLTextOrDefault does not let the exception
    // out.
    const MLTextLookup broken = [](const char*, const char*) -> std::optional<std::string> {
        throw std::runtime_error("dictionary gone");
    };
    EXPECT_EQ(MLTextOrDefault(broken, "Main", "_Remark", "默认"), "默认");
}
