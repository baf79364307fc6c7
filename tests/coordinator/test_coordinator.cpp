// The coordinator in-process: its settings (defaults written back, a
// partial or failed load that never writes defaults over stored values),
// the clean-up of stale exchange files, help and tip files by language,
// the tip list, the request handlers and the changes a killed coordinator
// left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

#include "KelvoSrv.h"
#include "KelvoSrvFiles.h"
#include "TipText.h"
#include "KelvoSrvSettings.h"
#include "KelvoTxTable.h"
#include "SrvTestSupport.h"
#include "paxCodePage.h"
#include "paxEventLoop.h"

using srvtest::ReadBytes;
using srvtest::TempHome;
using srvtest::WriteBytes;

namespace {

namespace fs = std::filesystem;

// Sets both the access and modification time to t with zero nanoseconds; AT_SYMLINK_NOFOLLOW
// changes a link itself rather than its target, which the link case below depends on.
void SetMTime(const std::string& path, std::time_t t) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// Takes the template of the given code from the transaction table, sets TxCode and then each field
// by name in the map's sorted key order, and returns the result as XML text.
std::string Request(const char* code, const std::map<std::string, std::string>& fields) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string(code))->CopySubStr(ss, 0);
    ss->SubStrItems().Item(std::string("TxCode"))->SetStrValue(code);
    for (const auto& [k, v] : fields) ss->SubStrItems().Item(k)->SetStrValue(v);
    return ss->OutputXmlString();
}

// Returns the text between <tag> and </tag>; for example, Elem(res, "ResCode") on
// "...<ResCode>0</ResCode>..." gives "0".
std::string Elem(std::string text, const char* tag) {
    return pax::GetStr(text, std::string("<") + tag + ">", std::string("</") + tag + ">", false);
}

// ---- settings ----

TEST(SrvSettings, FirstStartWritesEveryDefaultAndLaterStartsKeepStoredValues) {
    // Each test gets a home of its own, so stored values from one test never reach another.
    TempHome home;
    {
        // The inner scope destroys the settings object before the store is read, so anything it
        // writes on load or on destruction is already in place.
        KelvoSrvSettings s;
        // An empty result from Load means there are no notes: every stored value could be read.
        EXPECT_EQ(s.Load(), "");
    }
    EXPECT_EQ(TempHome::StoredUserText("KelvoFile"), KelvoSrvSettings::DefaultKelvoFile());
    EXPECT_EQ(TempHome::StoredUserText("LastStatus"), "<TB>1</TB><SB>1</SB>");
    ASSERT_TRUE(TempHome::StoredUser("MsgTextColor"));
    // The stored DWord is compared as a signed 32-bit value.
    EXPECT_EQ(static_cast<int32_t>(TempHome::StoredUser("MsgTextColor")->DWord), -2147483647);
    // The machine list too, including the first-start date (scrambled).
    pax::paxRegValues sys;
    std::string err;
    // ReadRegKey returns 0 on success.
    ASSERT_EQ(pax::ReadRegKey(xpRegRoot_HKEY_LOCAL_MACHINE, TempHome::ValuesKey(), sys, err), 0);
    ASSERT_NE(sys.Find("InitDate"), nullptr);
    // The test checks that the stored date has no '/', so it is not kept as plain date text.
    EXPECT_EQ(sys.Find("InitDate")->Text.find('/'), std::string::npos) << "stored scrambled";
    EXPECT_EQ(sys.Find("TempPath")->Text, home.TempPath) << "a stored value is kept";

    // This is stored between two runs, so the second Load must return the stored font and not the
    // default.
    TempHome::StoreUser([](pax::paxRegValues& v) { v.SetString("TextFontName", "Courier New"); });
    KelvoSrvSettings s;
    EXPECT_EQ(s.Load(), "");
    EXPECT_EQ(s.UserText("TextFontName"), "Courier New");
}

TEST(SrvSettings, PartialLoadNeverWritesDefaultsOverStoredValues) {
    TempHome home;
    // A value of the wrong kind, other stored values, and items missing.
    TempHome::StoreUser([](pax::paxRegValues& v) {
        // Wrong kind: a string where the later assertions expect the value to stay a string, not
        // to become the numeric default.
        v.SetString("MaxMsgRows", "many");
        v.SetDWord("IsShowTips", 7);
        v.SetString("LastStatus", "<TB>0</TB><SB>0</SB><x>5</x><y>6</y>");
        v.SetString("TextFontName", "Courier New");
    });
    std::string notes;
    {
        KelvoSrvSettings s;
        // Load reports problems as notes and does not fail; the notes are then matched by "16="
        // and "17=".
        notes = s.Load();
        EXPECT_NE(notes.find("16="), std::string::npos) << notes;
        EXPECT_EQ(notes.find("17="), std::string::npos) << notes;
        // What the program writes at its end: only what it changed itself.
        s.SetUser("TextFontSize", std::string("12"));
        std::string opt;
        // SaveUser returns 0 on success and puts its message in opt.
        EXPECT_EQ(s.SaveUser(opt), 0) << opt;
    }
    auto rows = TempHome::StoredUser("MaxMsgRows");
    ASSERT_TRUE(rows);
    // The value keeps its string type and text: the failed read did not lead to a default being
    // written over it.
    EXPECT_EQ(rows->Type, pax::paxRegType_String);
    EXPECT_EQ(rows->Text, "many");
    EXPECT_EQ(TempHome::StoredUserText("LastStatus"), "<TB>0</TB><SB>0</SB><x>5</x><y>6</y>");
    EXPECT_EQ(TempHome::StoredUserText("TextFontName"), "Courier New");
    EXPECT_EQ(TempHome::StoredUser("IsShowTips")->DWord, 7u);
    EXPECT_EQ(TempHome::StoredUserText("TextFontSize"), "12");
    // Missing items got their defaults.
    ASSERT_TRUE(TempHome::StoredUser("MsgOKColor"));
    // Items that were absent, unlike items that were unreadable, are filled in with defaults.
    EXPECT_EQ(TempHome::StoredUser("MsgOKColor")->DWord, 16711680u);
}

TEST(SrvSettings, UnreadableStoreIsNeverOverwritten) {
    TempHome home;
    {
        KelvoSrvSettings s;
        // The first load writes the defaults, so the file exists with readable content.
        s.Load();
    }
    TempHome::StoreUser([](pax::paxRegValues& v) { v.SetString("TextFontName", "Courier New"); });
    const std::string file = home.UserValuesFile();
    const std::string good = ReadBytes(file);
    // Appending keeps every good value, so only the extra line makes the file unreadable.
    const std::string damaged = good + "this line is no value\n";
    WriteBytes(file, damaged);
    KelvoSrvSettings s;
    const std::string notes = s.Load();
    EXPECT_NE(notes.find("16="), std::string::npos) << notes;
    std::string opt;
    // A save after an unreadable load leaves the file byte for byte as it was.
    s.SaveUser(opt);
    EXPECT_EQ(ReadBytes(file), damaged);

    // Mended meanwhile (another program, the user): the end's save writes
    // what this run changed, and none of the defaults it had to use.
    WriteBytes(file, good);
    // After the mend, the save writes only this change, so the mended TextFontName is not replaced
    // by the default that the failed load used.
    s.SetUser("TextFontSize", std::string("14"));
    EXPECT_EQ(s.SaveUser(opt), 0) << opt;
    EXPECT_EQ(TempHome::StoredUserText("TextFontName"), "Courier New");
    EXPECT_EQ(TempHome::StoredUserText("TextFontSize"), "14");
}

TEST(SrvSettings, ConnectionFileNameFollowsTheLogOnNameUnlessStoredUnreadable) {
    TempHome home;
    // A stored file name that differs from the default is replaced, both in memory and in the
    // store, and Load still returns no notes.
    TempHome::StoreUser([](pax::paxRegValues& v) { v.SetString("KelvoFile", "Kelvo_someoneelse.dat"); });
    {
        KelvoSrvSettings s;
        EXPECT_EQ(s.Load(), "");
        EXPECT_EQ(s.UserText("KelvoFile"), KelvoSrvSettings::DefaultKelvoFile());
    }
    EXPECT_EQ(TempHome::StoredUserText("KelvoFile"), KelvoSrvSettings::DefaultKelvoFile());

    // With a DWord stored where text is expected, memory uses the default but the save keeps the
    // stored DWord.
    TempHome::StoreUser([](pax::paxRegValues& v) { v.SetDWord("KelvoFile", 3); });
    {
        KelvoSrvSettings s;
        s.Load();
        EXPECT_EQ(s.UserText("KelvoFile"), KelvoSrvSettings::DefaultKelvoFile());
        std::string opt;
        s.SaveUser(opt);
    }
    EXPECT_EQ(TempHome::StoredUser("KelvoFile")->Type, pax::paxRegType_DWord);
}

// ---- stale data files ----

TEST(SrvFiles, StartUpDeletesOnlyOurOwnStaleDataFilesInOurPrivateFolder) {
    TempHome home;
    const std::string dir = home.Dir + "/x";
    // EnsurePrivateFolder returns "OK" on success.
    ASSERT_EQ(pax::EnsurePrivateFolder(dir), "OK");
    const std::string outside = home.Dir + "/outside";
    ASSERT_EQ(pax::EnsurePrivateFolder(outside), "OK");
    const std::time_t now = std::time(nullptr);
    // Two days back, so the modification time falls on an earlier day than now.
    const std::time_t yesterday = now - 2 * 24 * 3600;
    struct Case {
        std::string name;
        // Whether the test sets the file's time back.
        bool stale;
        // The expected outcome of the clean-up.
        bool deleted;
    };
    // Only a name of "KLtx", eight letters or digits and a lowercase ".tmp" that also dates from
    // an earlier day is deleted; a dash, seven characters or ".TMP" keep a file.
    const std::vector<Case> cases = {
        {"KLtx12345678.tmp", true, true},    // ours, from another day
        {"KLtxAbCd9876.tmp", false, false},  // ours, today: the running exchange's
        {"KLtx1234567.tmp", true, false},    // not our pattern
        {"KLtx12345678.TMP", true, false},
        {"other.tmp", true, false},
        {"KLtx1234-678.tmp", true, false},
        {"Kelvo.tmp", true, false},
    };
    for (const auto& c : cases) {
        WriteBytes(dir + "/" + c.name, "x");
        // Files that are not stale keep their creation time, which is today.
        if (c.stale) SetMTime(dir + "/" + c.name, yesterday);
    }
    // A link with our name, to a stale file outside: neither goes.
    WriteBytes(outside + "/KLtx00000000.tmp", "keep");
    SetMTime(outside + "/KLtx00000000.tmp", yesterday);
    // A link carrying our name pattern: its own time is set back by SetMTime, yet neither the link
    // nor its stale target may go.
    fs::create_symlink(outside + "/KLtx00000000.tmp", dir + "/KLtxLINK0000.tmp");
    SetMTime(dir + "/KLtxLINK0000.tmp", yesterday);
    // A directory matching the pattern is left alone.
    fs::create_directory(dir + "/KLtxDIR00000.tmp");

    // The return value counts the deletions: here only KLtx12345678.tmp, so 1.
    EXPECT_EQ(CleanStaleDataFiles(dir, now), 1);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir + "/" + c.name), !c.deleted) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir + "/KLtxLINK0000.tmp"));
    EXPECT_TRUE(fs::exists(outside + "/KLtx00000000.tmp"));
    EXPECT_TRUE(fs::exists(dir + "/KLtxDIR00000.tmp"));

    // A folder open to others is not ours to clean; nor is a link to one.
    const std::string open = home.Dir + "/open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    WriteBytes(open + "/KLtx87654321.tmp", "x");
    SetMTime(open + "/KLtx87654321.tmp", yesterday);
    EXPECT_EQ(CleanStaleDataFiles(open, now), 0);
    EXPECT_TRUE(fs::exists(open + "/KLtx87654321.tmp"));
    // A link to a private folder is refused as well; the stale file behind it survives.
    fs::create_directory_symlink(outside, home.Dir + "/linked");
    EXPECT_EQ(CleanStaleDataFiles(home.Dir + "/linked", now), 0);
    EXPECT_TRUE(fs::exists(outside + "/KLtx00000000.tmp"));
}

// ---- help and tip files ----

TEST(SrvFiles, HelpAndTipFilesFallBackWithinTheLanguageGroup) {
    TempHome home;
    const std::string lang = home.LangPath;
    struct Case {
        std::vector<std::string> files;
        int32_t lang;
        const char* ext;
        std::string found;  // file name, empty for none
        std::string lastTried;
    };
    // A request for 2052 finds 4100 when 2052 is absent, and a request for 1033 finds 2057; a file
    // outside the group never answers. In that case Found is empty and LastTried holds the last
    // candidate, here the 4100 name.
    const std::vector<Case> cases = {
        {{"Kelvo_2052.chm", "Kelvo_1033.chm"}, 2052, ".chm", "Kelvo_2052.chm", "Kelvo_2052.chm"},
        {{"Kelvo_4100.tip"}, 2052, ".tip", "Kelvo_4100.tip", "Kelvo_4100.tip"},
        {{"Kelvo_1033.chm"}, 2052, ".chm", "", "Kelvo_4100.chm"},  // another group: ask the user
        {{"Kelvo_2057.tip"}, 1033, ".tip", "Kelvo_2057.tip", "Kelvo_2057.tip"},
        {{"Kelvo_2052.tip"}, 2052, ".chm", "", "Kelvo_4100.chm"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so no file is left over from the case before.
        fs::remove_all(lang);
        fs::create_directories(lang);
        for (const auto& f : c.files) WriteBytes(lang + "/" + f, "x");
        const KelvoLangFile r = FindLangFile(lang, "Kelvo", c.lang, c.ext);
        // Found is the full path, or empty when nothing matched.
        EXPECT_EQ(r.Found, c.found.empty() ? "" : lang + "/" + c.found) << c.lang << c.ext;
        EXPECT_EQ(r.LastTried, lang + "/" + c.lastTried);
    }
}

TEST(SrvFiles, TipsStepWithWrapAroundOrAtRandom) {
    TempHome home;
    const std::string path = home.Dir + "/Kelvo_2052.tip";
    // In the code page, with a character beyond GBK.
    WriteBytes(path, pax::Utf8ToGb18030("第一条提示\r\n\r\nsecond tip 😀\r\n  \r\nthird tip"));
    std::vector<std::string> tips;
    std::string err;
    // LoadTips returns 0 on success and puts its reason in err otherwise.
    ASSERT_EQ(LoadTips(path, tips, err), 0) << err;
    ASSERT_EQ(tips, (std::vector<std::string>{"第一条提示", "second tip 😀", "third tip"}));

    // Stepping in order from index 2, the last tip, Next wraps to 0 and Prev from 0 wraps back to
    // 2.
    TipCursor seq(tips, false);
    seq.SetIndex(2);
    seq.Next();
    EXPECT_EQ(seq.Current(), "第一条提示");
    seq.Prev();
    EXPECT_EQ(seq.Current(), "third tip");
    seq.Prev();
    EXPECT_EQ(seq.Current(), "second tip 😀");

    TipCursor rnd(tips, true);
    // A random step must always land below the tip count of 3.
    for (int i = 0; i < 20; ++i) {
        rnd.Next();
        EXPECT_LT(rnd.Index(), 3u);
    }
    // With no tips, Next does nothing harmful and Current is empty.
    TipCursor none({}, false);
    none.Next();
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.Current(), "");
}

// ---- the coordinator in-process ----

class NullHost : public KelvoSrvHost {};

class SrvCore : public ::testing::Test {
protected:
    // The constructor body runs after core is built, so the shorter pacing replaces the default
    // before any test step.
    SrvCore() {
        FileTxPacing fast;
        fast.AfterWorkFileWrite = 10;
        fast.AfterEvent = 10;
        core.Pacing = fast;
    }
    // Members are built in declaration order, home first, so core starts up inside the temporary
    // home and is destroyed before it.
    TempHome home;
    NullHost host;
    KelvoSrv core{host};
};

TEST_F(SrvCore, HandlesWindowListLastStatusAndFailures) {
    core.StartUp();
    ASSERT_NE(core.Server(), nullptr);
    // An OptStatus of 0 means the server started; OptString gives the reason otherwise.
    ASSERT_EQ(core.Server()->OptStatus(), 0) << core.Server()->OptString();
    const std::string pid = std::to_string(::getpid());
    std::string res, opt;

    // The same window twice: one entry; closing removes it.
    for (int i = 0; i < 2; ++i) {
        std::string rq = Request("NewCloseWindow", {{"PID", pid}, {"IsOpen", "True"}});
        // "AbCd1234" is the ID of the sending exchange.
        core.UpTxReq("AbCd1234", rq, res, opt);
        EXPECT_EQ(opt, "OK");
    }
    // A second open from the same PID does not add an entry; the list is a run of "<pid>" items.
    EXPECT_EQ(core.OpenWindowList(), "<" + pid + ">");
    EXPECT_EQ(Elem(res, "ResCode"), "0");
    std::string rq = Request("NewCloseWindow", {{"PID", pid}, {"IsOpen", "False"}});
    core.UpTxReq("AbCd1234", rq, res, opt);
    EXPECT_EQ(core.OpenWindowList(), "");

    // ToolBar "-1" is stored as TB 1 while "0" stays 0, as the next assertion shows.
    rq = Request("SaveLastStatus", {{"ToolBar", "-1"}, {"StatusBar", "0"}, {"x", "10"}, {"y", "20"}});
    core.UpTxReq("AbCd1234", rq, res, opt);
    EXPECT_EQ(opt, "OK");
    EXPECT_EQ(Elem(res, "ResCode"), "0");
    EXPECT_EQ(TempHome::StoredUserText("LastStatus"), "<TB>1</TB><SB>0</SB><x>10</x><y>20</y>");

    // A code the table does not hold: the error names it, and the record
    // of the request shows none of its secrets.
    rq = "<TxCode>NoSuchCode</TxCode><Pwd>Sekr1tPw</Pwd><HandKey>HandSekr1t</HandKey>"
         "<ConnStr>Driver={MySQL};UID=u;PWD=Sekr1tPw</ConnStr>";
    res.clear();
    opt = "OK";
    core.UpTxReq("AbCd1234", rq, res, opt);
    EXPECT_NE(opt, "OK");
    EXPECT_NE(opt.find("TxCode=NoSuchCode"), std::string::npos) << opt;
    const std::string log = home.Log();
    // The log names the failing call and the code but holds no part of any secret.
    EXPECT_NE(log.find("oFileTxSrv_UpTxReq"), std::string::npos) << log;
    EXPECT_NE(log.find("NoSuchCode"), std::string::npos);
    EXPECT_EQ(log.find("Sekr1t"), std::string::npos) << log;

    // A value that is no number fails the request instead of storing junk.
    rq = Request("SaveLastStatus", {{"ToolBar", "1"}, {"StatusBar", "1"}, {"x", "99999999999999"}, {"y", "1"}});
    opt = "OK";
    core.UpTxReq("AbCd1234", rq, res, opt);
    EXPECT_NE(opt, "OK");
    EXPECT_EQ(TempHome::StoredUserText("LastStatus"), "<TB>1</TB><SB>0</SB><x>10</x><y>20</y>");

    // "DownKelvoSrv": answered, then the end runs from the top of the loop.
    rq = Request("DownKelvoSrv", {{"IsHard", "True"}});
    core.UpTxReq("AbCd1234", rq, res, opt);
    EXPECT_EQ(opt, "OK");
    // The request only marks the end; Ended stays false until RunPending runs it, which then
    // removes the work file and logs the stop.
    EXPECT_TRUE(core.IsExitRequested());
    EXPECT_FALSE(core.Ended());
    core.RunPending();
    EXPECT_TRUE(core.Ended());
    EXPECT_FALSE(fs::exists(home.WorkFile()));
    EXPECT_NE(home.Log().find("KelvoSrv Stopped"), std::string::npos);
}

TEST_F(SrvCore, TakesOverChangesThatADeadCoordinatorLeftUntaken) {
    // The files of a coordinator that was killed: a window had sent a new
    // group, and another record names a file outside the folder.
    ASSERT_EQ(pax::EnsurePrivateFolder(home.TempPath), "OK");
    const std::string t = home.TempPath;
    const std::string work = home.WorkFile();
    // The request work file carries the user's name.
    const std::string req = t + "/" + pax::GetUserName() + "_FSR_J5EQ377g.dat";
    // This file lies in the home folder, outside TempPath, although its name fits the pattern.
    const std::string outside = home.Dir + "/KLtx99999999.tmp";
    WriteBytes(t + "/KLtx00000001.tmp", "<UpSeq>3</UpSeq>" + Request("AddNewGroup", {{"GroupName", "LeftOver"}}));
    WriteBytes(outside, "<UpSeq>1</UpSeq>" + Request("AddNewGroup", {{"GroupName", "Outsider"}}));
    WriteBytes(t + "/KLtx00000002.tmp", "<UpSeq>1</UpSeq>" + Request("DownKelvoSrv", {{"IsHard", "True"}}));
    // The work file lists three exchanges, each pointing at an update file: AbCd1234 at the
    // LeftOver group, Zz9Zz9Zz at the file outside, and Yy8Yy8Yy at an end request.
    WriteBytes(work, "<ReqWkFile>" + req + "</ReqWkFile>\r\n<FileTx ID=AbCd1234><CnSta>2</CnSta><UpSta>0</UpSta>"
                     "<UpReqFile>" + t + "/KLtx00000001.tmp</UpReqFile><UpResFile>" + t +
                     "/KLtx00000003.tmp</UpResFile></FileTx><FileTx ID=Zz9Zz9Zz><CnSta>2</CnSta><UpReqFile>" +
                     outside + "</UpReqFile></FileTx><FileTx ID=Yy8Yy8Yy><UpReqFile>" + t +
                     "/KLtx00000002.tmp</UpReqFile></FileTx><TotalFileTx>3</TotalFileTx>");
    // The request work file pairs each exchange ID with a Seq that matches the UpSeq in its data
    // file.
    WriteBytes(req, "<UpTxReq><ID>AbCd1234</ID><Seq>3</Seq></UpTxReq><UpTxReq><ID>Zz9Zz9Zz</ID><Seq>1</Seq></UpTxReq>"
                    "<UpTxReq><ID>Yy8Yy8Yy</ID><Seq>1</Seq></UpTxReq>");
    // These are made readable and writable by their owner only.
    for (const std::string& f : {work, req, t + "/KLtx00000001.tmp", t + "/KLtx00000002.tmp"})
        ::chmod(f.c_str(), 0600);

    // StartUp takes over the left changes and writes the LeftOver group to the connection file. It
    // skips the file outside the folder and the old run's end request.
    core.StartUp();
    const std::string conn = ReadBytes(home.ConnFile());
    EXPECT_NE(conn.find("<GroupName>LeftOver</GroupName>"), std::string::npos);
    EXPECT_EQ(conn.find("Outsider"), std::string::npos);
    EXPECT_FALSE(core.IsExitRequested()) << "an end request of the old run is not taken over";
    EXPECT_FALSE(fs::exists(t + "/KLtx00000001.tmp")) << "the old run's data files are gone";
    EXPECT_TRUE(fs::exists(outside));
    // RequestEnd only marks the end; RunPending carries it out.
    core.RequestEnd(false);
    core.RunPending();
    EXPECT_TRUE(core.Ended());
}

}  // namespace
