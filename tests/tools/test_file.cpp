// Paths, whole-file reads and writes, URLs, system queries and random draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFiles.h"
#include "paxCodePage.h"
#include "paxFile.h"
#include "paxLocale.h"

namespace fs = std::filesystem;
using namespace pax;

namespace {

// A temporary folder for one test, removed with all its contents when the object goes. Owner
// permissions are restored first so the removal can enter the folder. Errors are swallowed so the
// destructor never throws.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kelvo-file-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    // Joins a name onto the folder and returns it as text, for calls that take std::string.
    std::string operator/(const std::string& n) const { return (path / n).string(); }
};

}  // namespace

// Both separator kinds are split. A file at a root keeps its root as the path ("C:\", "\", "/"). A
// trailing separator gives the title ".". The extension of f.tar.gz reads tar.gz. An unknown part
// number (9) gives "Error". The drive part is just the letter.
TEST(Paths, GetFilePart) {
    struct Case {
        const char* in;
        int part;
        const char* out;
    } cases[] = {
        {"C:\\dir\\f.txt", xpFilePart_Path, "C:\\dir"},
        {"C:\\dir\\f.txt", xpFilePart_FileTitle, "f.txt"},
        {"C:\\f.txt", xpFilePart_Path, "C:\\"},
        {"\\f.txt", xpFilePart_Path, "\\"},
        {"\\f.txt", xpFilePart_FileTitle, "f.txt"},
        {"C:\\dir\\", xpFilePart_Path, "C:\\dir"},
        {"C:\\dir\\", xpFilePart_FileTitle, "."},
        {"\\\\srv\\f.txt", xpFilePart_Path, "\\\\srv"},
        {"f.txt", xpFilePart_Path, ""},
        {"/home/u/a.sql", xpFilePart_Path, "/home/u"},
        {"/home/u/a.sql", xpFilePart_FileTitle, "a.sql"},
        {"/a.sql", xpFilePart_Path, "/"},
        {"C:\\dir\\f.tar.gz", xpFilePart_ExtName, "tar.gz"},
        {"f", xpFilePart_ExtName, ""},
        {"C:\\dir", xpFilePart_DriveNo, "C"},
        {"/x", xpFilePart_DriveNo, ""},
        {"x", 9, "Error"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFilePart(c.in, c.part), c.out) << c.in << " part " << c.part;
}

TEST(Paths, GetAbsoluteFilePathResolvesEverySegment) {
    struct Case {
        const char* base;
        const char* cur;
        const char* out;
    } cases[] = {
        {"C:\\site\\db", "..\\data\\a.mdb", "C:\\site\\data\\a.mdb"},
        {"C:\\site\\db", "\\data\\a.mdb", "C:\\data\\a.mdb"},
        {"C:\\site\\db", "D:\\x.mdb", "D:\\x.mdb"},
        {"C:\\site\\db", ".\\a\\.\\b.mdb", "C:\\site\\db\\a\\b.mdb"},
        {"C:\\site\\db\\", "a.mdb", "C:\\site\\db\\a.mdb"},
        // A trailing ".." is resolved too: containment checks rely on it.
        {"C:\\site\\db", "a\\..\\..", "C:\\site"},
        {"C:\\site\\db", "..", "C:\\site"},
        {"C:\\site", "..\\..\\x", ""},  // above the root
        {"C:\\site", "D:\\a\\..\\..\\x", ""},
        {"/var/www/html", "../data/a.db", "/var/www/data/a.db"},
        {"/var/www/html", "\\data\\a.db", "/data/a.db"},
        {"/var/www/html", "sub/..", "/var/www/html"},
        {"/var/www", "../../..", ""},
        {"/", "a/./b", "/a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetAbsoluteFilePath(c.base, c.cur), c.out) << c.base << " + " << c.cur;
}

TEST(Files, MkDirLoadAndSave) {
    TempDir d;
    // Nested folders are created in one call, and an existing folder also gives "OK". A plain file
    // in the way gives any text other than "OK".
    EXPECT_EQ(ZoMkDir(d / "a/b/c"), "OK");
    EXPECT_TRUE(fs::is_directory(d.path / "a/b/c"));
    EXPECT_EQ(ZoMkDir(d / "a/b/c/"), "OK");  // existing: fine
    std::ofstream(d / "plain") << "x";
    EXPECT_NE(ZoMkDir(d / "plain/sub"), "OK");

    // The arguments run target, text, mirror, backup, error text. With no file yet there is
    // nothing to back up, so no backup appears.
    std::string f = d / "a/t.txt", bak = d / "a/t.bak", mir = d / "a/t.mirror", err;
    // No file yet: writing with a backup path works and makes no backup.
    EXPECT_EQ(SaveFile1(f, "中文\r\nx", "", bak, err), 0);
    EXPECT_EQ(err, "OK");
    EXPECT_FALSE(fs::exists(bak));
    EXPECT_EQ(kelvotest::ReadBytes(f), "\xD6\xD0\xCE\xC4\r\nx");  // stored in GB18030: GBK's bytes for GBK's characters

    std::string got;
    EXPECT_EQ(LoadFile1(f, got, err), 0);
    EXPECT_EQ(got, "中文\r\nx");

    // The backup receives the old bytes before the target is replaced. The mirror receives the
    // same new bytes as the target.
    EXPECT_EQ(SaveFile1(f, "new", mir, bak, err), 0);
    EXPECT_EQ(kelvotest::ReadBytes(bak), "\xD6\xD0\xCE\xC4\r\nx");
    EXPECT_EQ(kelvotest::ReadBytes(f), "new");
    EXPECT_EQ(kelvotest::ReadBytes(mir), "new");

    // Characters outside GBK are stored in their four bytes and read back.
    EXPECT_EQ(SaveFile1(f, "Ärzte 😀", "", "", err), 0);
    EXPECT_EQ(kelvotest::ReadBytes(f), "\x81\x30\x87\x32rzte \x94\x39\xFC\x36");
    EXPECT_EQ(LoadFile1(f, got, err), 0);
    EXPECT_EQ(got, "Ärzte 😀");

    // UTF-8 files read as UTF-8 (with or without BOM), all others as
    // GB18030 (GBK files among them).
    std::ofstream(d / "u8") << "\xEF\xBB\xBF" << "中";
    EXPECT_EQ(LoadFile1(d / "u8", got, err), 0);
    EXPECT_EQ(got, "中");
    std::ofstream(d / "u8b") << "中文";
    EXPECT_EQ(LoadFile1(d / "u8b", got, err), 0);
    EXPECT_EQ(got, "中文");
    std::ofstream(d / "gb") << "\x94\x39\xFC\x36\xD6\xD0\x80";
    EXPECT_EQ(LoadFile1(d / "gb", got, err), 0);
    EXPECT_EQ(got, "😀中€");
    // With paxCodePage_UTF8 the text is stored unconverted.
    EXPECT_EQ(SaveFile1(d / "u8c", "中😀", "", "", err, paxCodePage_UTF8), 0);
    EXPECT_EQ(kelvotest::ReadBytes(d / "u8c"), "中😀");

    // A missing file returns 53 and leaves an error text other than "OK".
    EXPECT_EQ(LoadFile1(d / "missing", got, err), 53);
    EXPECT_NE(err, "OK");
}

// A write that fails half-way (a full disk, simulated with a file-size
// limit in a child process) leaves the old file whole.
TEST(Files, FailedSaveKeepsTheOldFile) {
    // The child ignores SIGXFSZ so that crossing the 1000-byte limit fails the write instead of
    // killing the process. Its exit code reports whether SaveFile1 returned -1 with the "Save File
    // Fail:" prefix.
    TempDir d;
    std::string f = d / "keep.txt", err;
    ASSERT_EQ(SaveFile1(f, "precious", "", "", err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string e;
        int r = SaveFile1(f, std::string(5000, 'x'), "", "", e);
        _exit(r == -1 && e.rfind("Save File Fail:", 0) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(kelvotest::ReadBytes(f), "precious");
    // No name containing .tmp may remain, so nothing written before the failure is left behind.
    int n = 0;
    for (auto& e : fs::directory_iterator(d.path)) n += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(n, 0);
}

TEST(Files, UnwritableBackupStopsTheSave) {
    TempDir d;
    std::string f = d / "keep.txt", err;
    ASSERT_EQ(SaveFile1(f, "precious", "", "", err), 0);
    // The backup goes into a missing folder. The save fails with "BackupFile Fail:" before the
    // target is touched.
    EXPECT_EQ(SaveFile1(f, "x", "", d / "nofolder/b.bak", err), -1);
    EXPECT_EQ(err.rfind("BackupFile Fail:", 0), 0u) << err;
    EXPECT_EQ(kelvotest::ReadBytes(f), "precious");
}

TEST(Files, SaveOverAFolderAndMirrorFailures) {
    // A target that is a folder cannot be replaced: the save fails and
    // nothing of it is lost; the mirror failure is reported by its own text.
    TempDir d;
    std::string err;
    fs::create_directory(d.path / "isdir");
    std::ofstream(d.path / "isdir" / "inside") << "kept";
    // Saving over a folder fails, and the folder's contents stay as they were.
    EXPECT_EQ(SaveFile1(d / "isdir", "x", "", "", err), -1);
    EXPECT_EQ(err.rfind("Save File Fail:", 0), 0u) << err;
    EXPECT_EQ(kelvotest::ReadBytes(d / "isdir/inside"), "kept");
    // The target is written ("data"), yet the missing mirror folder makes the call return -1 with
    // its own prefix.
    EXPECT_EQ(SaveFile1(d / "f", "data", d / "nofolder/m", "", err), -1);
    EXPECT_EQ(err.rfind("Save Mirror File Fail:", 0), 0u) << err;
    EXPECT_EQ(kelvotest::ReadBytes(d / "f"), "data");
    // No temporary files are left behind.
    int n = 0;
    for (auto& e : fs::directory_iterator(d.path)) n += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(n, 0);
}

TEST(Urls, GetURLPart) {
    // Surrounding blanks are trimmed. Protocol comes back upper-cased, website and parameters
    // lower-cased, and path and document keep their case.
    const char* u = " HTTP://Www.Site.com/App/Sub/Kelvo.ASP?K=1&Path=/a/b ";
    EXPECT_EQ(GetURLPart(u, xpURLPart_Protocol), "HTTP");
    EXPECT_EQ(GetURLPart(u, xpURLPart_WebSite), "http://www.site.com");
    EXPECT_EQ(GetURLPart(u, xpURLPart_Path), "/App/Sub");
    EXPECT_EQ(GetURLPart(u, xpURLPart_Document), "Kelvo.ASP");
    EXPECT_EQ(GetURLPart(u, xpURLPart_CgiPara), "k=1&path=/a/b");
    struct Case {
        const char* url;
        int part;
        const char* out;
    } cases[] = {
        {"https://h:8443/x.php", xpURLPart_Protocol, "HTTPS"},
        {"https://h:8443/x.php", xpURLPart_Path, "/"},
        {"https://h:8443/x.php", xpURLPart_Document, "x.php"},
        {"ftp://h", xpURLPart_WebSite, "ftp://h"},
        {"ftp://h", xpURLPart_Path, "/"},
        {"ftp://h", xpURLPart_Document, ""},
        {"h.com/a/b.jsp", xpURLPart_Protocol, ""},
        {"h.com/a/b.jsp", xpURLPart_WebSite, "h.com"},
        {"h.com/a/b.jsp", xpURLPart_Path, "/a"},
        {"", xpURLPart_WebSite, ""},
        {"http://h/x", 42, ""},
        // Every letter is lower-cased where the URL is; the parts keep their
        // places although "K" (the Kelvin sign) is three bytes and "k" one.
        {"http://ÄÖ.example/Dir/Ä.php?Q=Ä", xpURLPart_WebSite, "http://äö.example"},
        {"http://ÄÖ.example/Dir/Ä.php?Q=Ä", xpURLPart_Document, "Ä.php"},
        {"http://ÄÖ.example/Dir/Ä.php?Q=Ä", xpURLPart_CgiPara, "q=ä"},
        {"http://\u212A\u212A.example/Dir/x.php", xpURLPart_Path, "/Dir"},
        {"http://\u212A\u212A.example/Dir/x.php", xpURLPart_WebSite, "http://kk.example"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetURLPart(c.url, c.part), c.out) << c.url << " part " << c.part;
}

TEST(System, NamesAndLanguages) {
    EXPECT_FALSE(GetUserName().empty());
    EXPECT_LE(GetUserName().size(), 50u);
    EXPECT_FALSE(GetComputerName().empty());

    // Codeset and modifier suffixes are parsed. A bare language and a country not listed fall back
    // to the language's main ID (de_BE gives 1031). C, POSIX and the empty name give 0.
    struct Case {
        const char* locale;
        int32_t id;
    } cases[] = {
        {"zh_CN.UTF-8", 2052}, {"zh_TW.Big5", 1028}, {"zh_SG", 4100}, {"en_US.UTF-8", 1033},
        {"en_GB", 2057},       {"de", 1031},         {"de_BE", 1031}, {"ja_JP.eucJP", 1041},
        {"sr_RS@cyrillic", 3098}, {"C", 0},           {"POSIX", 0},    {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LangIDFromLocale(c.locale), c.id) << c.locale;
    // And back, for loading a toolkit's translations by locale name.
    EXPECT_EQ(LocaleFromLangID(2052), "zh_CN");
    EXPECT_EQ(LocaleFromLangID(1028), "zh_TW");
    EXPECT_EQ(LocaleFromLangID(1033), "en_US");
    EXPECT_EQ(LocaleFromLangID(12345), "");
    // Each ID must survive the trip to a locale name and back.
    for (int32_t id : {2052, 4100, 1033, 2057, 1031, 3098}) EXPECT_EQ(LangIDFromLocale(LocaleFromLangID(id)), id) << id;

    // GetUserLangID follows LC_ALL, so the test sets LC_ALL and then restores it, or unsets it if
    // it was unset. C.UTF-8 has no language and falls back to 1033.
    const char* saved = std::getenv("LC_ALL");
    std::string keep = saved ? saved : "";
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(GetUserLangID(), 2052);
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(GetUserLangID(), 1033);  // a locale without a language
    if (saved) setenv("LC_ALL", keep.c_str(), 1);
    else unsetenv("LC_ALL");
    EXPECT_GT(GetSysLangID(), 0);

    // Each ID yields its group as <id> entries. An ID with no group gives the empty text.
    EXPECT_EQ(GetAboutLangIDList(4100), "<1024><2048><2052><4100>");
    EXPECT_EQ(GetAboutLangIDList(1028), "<3076><1028><4><5124>");
    EXPECT_EQ(GetAboutLangIDList(1044), "<20><2068><1044>");
    EXPECT_EQ(GetAboutLangIDList(1041), "");
    EXPECT_FALSE(GetLangInf(2052).empty());
    // GetLangInf returns a display name, or empty text for an unknown ID.
    EXPECT_EQ(GetLangInf(1033), "English (United States)");
    EXPECT_EQ(GetLangInf(77777), "");
}

// The help of a language: its compiled help file first, else the user guide
// that ships as HTML, then the same for each language of its group.
TEST(Languages, HelpFileBeforeGuideThenTheGroup) {
    struct Case {
        std::vector<std::string> files;
        int32_t lang;
        std::string found;
    } cases[] = {
        {{"Kelvo_2052.chm", "Help/Kelvo_2052.html"}, 2052, "Kelvo_2052.chm"},
        {{"Kelvo_1033.chm", "Help/Kelvo_2052.html", "Help/Kelvo_1033.html"}, 2052, "Help/Kelvo_2052.html"},
        {{"Help/Kelvo_2052.html"}, 4100, "Help/Kelvo_2052.html"},  // the group stands in
        {{"Kelvo_4100.chm", "Help/Kelvo_2052.html"}, 2052, "Help/Kelvo_2052.html"},
        {{"Help/Kelvo_1033.html"}, 2052, ""},  // another group: the caller asks
        {{"Help/Kelvo_2052.html/x"}, 2052, ""},  // a folder is no guide
        {{}, 1033, ""},
    };
    // Each case gets its own folder, so the files of one case cannot satisfy another. The expected
    // path is built with the same join the function's result must equal.
    for (const auto& c : cases) {
        TempDir d;
        for (const auto& f : c.files) {
            fs::create_directories((d.path / f).parent_path());
            std::ofstream(d / f) << "x";
        }
        EXPECT_EQ(FindHelpFile(d.path.string(), "Kelvo", c.lang), c.found.empty() ? "" : d / c.found)
            << c.lang << " " << (c.files.empty() ? "" : c.files[0]);
    }
    // No language chosen: the user's.
    TempDir d;
    std::ofstream(d / "Kelvo_2052.chm") << "x";
    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(FindHelpFile(d.path.string(), "Kelvo", 0), d / "Kelvo_2052.chm");
    if (saved) setenv("LC_ALL", keep.c_str(), 1);
    else unsetenv("LC_ALL");
}

TEST(Random, BoundsAndNoRepeatsWithinOneTick) {
    for (int i = 0; i < 200; ++i) {
        // The arguments are upper then lower bound, both inclusive. Equal bounds always return
        // that value.
        int32_t n = GetRandNum(10, 1);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 10);
    }
    EXPECT_EQ(GetRandNum(5, 5), 5);
    // Draws made in quick succession differ: the generator is seeded once,
    // not from the clock on every draw.
    std::set<std::string> ids;
    // A thousand 16-character strings drawn back to back must all differ.
    for (int i = 0; i < 1000; ++i) ids.insert(GetRandString(16, xpGetRandString_NumberAndLetter));
    EXPECT_EQ(ids.size(), 1000u);

    // Each type draws from its own alphabet. AllAsciiChar asked for 20 yields 40 characters, each
    // a digit or an uppercase hex letter.
    struct Case {
        int type;
        std::size_t len;
        bool (*ok)(char);
    } cases[] = {
        {xpGetRandString_NumberOnly, 20, [](char c) { return c >= '0' && c <= '9'; }},
        {xpGetRandString_NumberAndLetter, 20, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }},
        {xpGetRandString_DisplayChar, 20, [](char c) { return c >= 33 && c <= 126; }},
        {xpGetRandString_AllAsciiChar, 40, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c); }},
    };
    for (const auto& c : cases) {
        std::string s = GetRandString(20, c.type);
        EXPECT_EQ(s.size(), c.len) << c.type;
        for (char ch : s) EXPECT_TRUE(c.ok(ch)) << c.type << " " << ch;
    }
    // Length 0 gives the empty string.
    EXPECT_EQ(GetRandString(0, xpGetRandString_NumberOnly), "");
}
