// The connection store against real files in a private home: the
// coordinator's file compared byte for byte with golden files, a window's
// copy and events, the saved passwords, and the files that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "KelvoTxTable.h"
#include "paxText.h"

using apptest::AppHost;
using apptest::ReadBytes;
using apptest::TempHome;
using apptest::WriteBytes;

namespace {

// Reads an expected file from the folder that MODEL_GOLDEN_DIR names at build time.
std::string Golden(const std::string& name) { return ReadBytes(std::string(MODEL_GOLDEN_DIR) + "/" + name); }

// The request form of a transaction, filled with the given fields.
SubStr& Request(const char* code, const std::map<std::string, std::string>& fields) {
    // Fills in the request form of the transaction code and returns a reference to that form, not
    // a new object. Every key in fields must be a field of the form, because Item(k) is
    // dereferenced without a check.
    SubStr& rq = *KelvoTxItems().Item(std::string(code))->SSReqTitle();
    rq.FillItemsByXML("");
    rq.SubStrItems().Item(std::string("TxCode"))->SetStrValue(code);
    for (const auto& [k, v] : fields) rq.SubStrItems().Item(k)->SetStrValue(v);
    return rq;
}

// Starts from the values of a full definition and lets the given fields replace or add entries.
// For example, Definition({{"RowsPerComm","0"}}) keeps the other seventeen defaults and sets
// RowsPerComm to "0".
std::map<std::string, std::string> Definition(std::map<std::string, std::string> f) {
    std::map<std::string, std::string> d = {{"ConnType", "1"},        {"CmdTimeout", "120"},
                                            {"ConnTimeout", "12"},    {"IsRemoveSpace", "False"},
                                            {"IsSavePwd", "False"},   {"IsPrompt", "False"},
                                            {"RemID", "0"},           {"IsIncludeSysObj", "False"},
                                            {"IsShowOtherDB", "False"}, {"AccessType", "0"},
                                            {"ProxyPort", "0"},       {"IsUserConnStr", "False"},
                                            {"IsUseRemDB", "True"},   {"GroupName", "My Group"},
                                            {"IsUseTran", "False"},   {"IsMultiPage", "True"},
                                            {"IsDirtyRead", "True"},  {"RowsPerComm", "50"}};
    for (const auto& [k, v] : f) d[k] = v;
    return d;
}

// The password stores key each connection by the hex form of its name, as the element tags
// <hex>...</hex>.
std::string Hex(const std::string& name) { return pax::UnicodeStrToHexStr(name); }

// The element of one connection in a password store text.
std::string PwdOf(const std::string& store, const std::string& name) {
    // GetStr is given a copy because it takes a non-const string. It returns the text between the
    // connection's opening and closing tags.
    std::string s = store;
    return pax::GetStr(s, "<" + Hex(name) + ">", "</" + Hex(name) + ">", false);
}

std::vector<std::string> Names(const DBApp& app) {
    // The names come in the collection's own order; the tests compare that order to check sorting.
    std::vector<std::string> v;
    for (const auto& c : *app.WebDCItems()) v.push_back(c->DBConnName);
    return v;
}

std::vector<std::string> Groups(const DBApp& app) {
    std::vector<std::string> v;
    for (const auto& g : *app.KelvoGroupItems()) v.push_back(g->GroupName);
    return v;
}

// Each test gets a TempHome of its own, so the data folder, the connection file, the password
// stores and the log are private to that test.
class StoreTest : public ::testing::Test {
protected:
    TempHome home;
};

// The coordinator's changes, each saved at once, give exactly the golden
// file; a window reads every value back, "</DC>" in a remark included.
TEST_F(StoreTest, CoordinatorWritesTheGoldenFileAndAWindowReadsItBack) {
    // Only the template is placed in the data folder, with no connection file, so the first load
    // copies it (checked at 503).
    WriteBytes(home.DataPath + "/Kelvo.dat", Golden("store_template.dat"));
    {
        DBApp srv;
        // SetIsServer(true) makes this instance the coordinator, which writes the file after each
        // change. The windows below use SetIsLinkKelvoSrv(false) and only read the file.
        srv.SetIsServer(true);
        srv.LoadWebDCItems(false);
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        // The first start copied the template.
        EXPECT_EQ(ReadBytes(home.ConnFile()), Golden("store_template.dat"));

        srv.AddNewGroup(Request("AddNewGroup", {{"GroupName", "数据组"}}));
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        // The password and the remark hold markup characters, to check escaping in both the file
        // and the password store. RowsPerComm "0" reads back as 50 at 575.
        srv.AddNewWebDCItem(Request(
            "AddNewWebDCItem",
            Definition({{"DBConnName", "甲库"},
                        {"ConnUrl", "http://127.0.0.1/kelvo_mysql.php"},
                        {"Driver", "[PHP]MySQL"},
                        {"Uid", "kelvo"},
                        {"Pwd", "s3cr<et>"},
                        {"ConnStr", "host=127.0.0.1;database=demo;"},
                        {"Remark", "备注</DC>&<x>"},
                        {"IsSavePwd", "True"},
                        {"CmdTimeout", "60"},
                        {"ConnTimeout", "5"},
                        {"IsRemoveSpace", "True"},
                        {"RowsPerComm", "0"},
                        {"AccessType", "2"},
                        {"ProxySrv", "proxy.local"},
                        {"ProxyPort", "3128"},
                        {"ProxyUser", "pu"},
                        {"ProxyPwd", "pp"},
                        {"HandKey", "hk&1"},
                        {"GroupName", "数据组"},
                        {"IsUseTran", "True"},
                        {"IsMultiPage", "False"},
                        {"IsDirtyRead", "False"}})));
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "Beta"},
                                                                   {"ConnUrl", "http://127.0.0.1:8080/kelvo_mysql.jsp"},
                                                                   {"Driver", "[JSP]MySQL"},
                                                                   {"Uid", "sa"},
                                                                   {"Pwd", "notsaved"},
                                                                   {"ConnStr", "server=db:3306;"},
                                                                   {"RowsPerComm", "100"},
                                                                   {"IsUseRemDB", "False"}})));
        srv.AddNewUsedUrl("http://127.0.0.1/kelvo_mysql.php");
        // The URL is already known, so this add leaves the file as it was; the before read at 542
        // is therefore the file that the next save keeps as its backup.
        srv.AddNewUsedUrl("http://127.0.0.1/kelvo_mysql.php");  // known: nothing changes
        const std::string before = ReadBytes(home.ConnFile());
        srv.AddNewSQLFile(Request("AddNewSQLFile", {{"DBConnName", "甲库"},
                                                    {"SelStart", "3"},
                                                    {"SelLength", "4"},
                                                    {"FilePath", "/tmp/a<b>.sql"}}));
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        EXPECT_EQ(ReadBytes(home.ConnFile()), Golden("store_coordinator.dat"));
        // The last save kept the file before it as the backup.
        EXPECT_EQ(ReadBytes(home.TempPath + "/" + KelvoMainDefaultSettings().KelvoFile), before);
        // st_mode & 077 tests the group and other permission bits, which must all be clear.
        struct stat st {};
        ASSERT_EQ(::stat(home.ConnFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << "the connection file holds handshakes: private";

        // Passwords: only the one the user chose to keep; proxy passwords
        // always.
        EXPECT_EQ(PwdOf(home.StoredPwd("Pwd"), "甲库"), "s3cr&lt;et&gt;");
        EXPECT_EQ(home.StoredPwd("Pwd").find(Hex("Beta")), std::string::npos);
        EXPECT_EQ(PwdOf(home.StoredPwd("Pwd1"), "甲库"), "pp");
    }

    // The coordinator's scope has closed, so the window reads only what was written to the file.
    AppHost host;
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.SetListener(&host);
    win.LoadWebDCItems(false);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    // The coordinator saved the definitions sorted, so the window reads "Beta" before "甲库".
    EXPECT_EQ(Names(win), (std::vector<std::string>{"Beta", "甲库"}));
    EXPECT_EQ(Groups(win), (std::vector<std::string>{"My Group", "Sample Group", "数据组"}));
    auto c = win.WebDCItems()->Item("甲库");
    EXPECT_EQ(c->Remark, "备注</DC>&<x>");
    EXPECT_EQ(c->HandKey, "hk&1");
    EXPECT_EQ(c->Pwd, "s3cr<et>");
    EXPECT_EQ(c->ProxyPwd, "pp");
    EXPECT_EQ(c->RowsPerComm(), 50);
    EXPECT_EQ(c->CmdTimeout(), 60);
    EXPECT_TRUE(c->IsRemoveSpace());
    EXPECT_EQ(c->LeftSign, "`");
    ASSERT_EQ(c->SQLFileItems()->Count(), 1);
    EXPECT_EQ(c->SQLFileItems()->Item(1)->FilePath, "/tmp/a<b>.sql");
    EXPECT_EQ(c->SQLFileItems()->Item(1)->SelStart, 3);
    EXPECT_EQ(win.WebDCItems()->Item("Beta")->Pwd, "");
    EXPECT_EQ(win.KelvoGroupItems()->Item("数据组")->TotalDCItems(), 1);
    // Counts the used URLs the window read from the file; the URL added twice at 540 and 541 is
    // one of them.
    EXPECT_EQ(win.UsedUrls()->Count(), 14);
    EXPECT_EQ(win.DataVersion(), "3.0");
    EXPECT_EQ(host.Of("LoadWebDCItemsOK").size(), 1u);
}

// An earlier version's file: the defaults fill what it lacks, a window
// never writes it, and the coordinator's save gives the golden form.
TEST_F(StoreTest, LegacyFileLoadsWithDefaultsAndOnlyTheCoordinatorSavesIt) {
    // The legacy file is put in place of the connection file, so no template copy happens.
    WriteBytes(home.ConnFile(), Golden("legacy.dat"));
    AppHost host;
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.SetListener(&host);
    win.LoadWebDCItems(false);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    // The groups keep the file's order, with the system groups the file lacks after its own group.
    EXPECT_EQ(Groups(win), (std::vector<std::string>{"Work", "Sample Group", "My Group"}));
    auto old = win.WebDCItems()->Item("Old SQL");
    // The defaults fill what the legacy file lacks: IsUseRemDB, RowsPerComm 50 and the group My
    // Group. LeftSign follows the driver, "[" here against "`" for the MySQL driver at 578.
    EXPECT_EQ(old->Driver, "[ASP]SQL Server");
    EXPECT_TRUE(old->IsUseRemDB);
    EXPECT_EQ(old->RowsPerComm(), 50);
    EXPECT_EQ(old->GroupName, "My Group");
    EXPECT_EQ(old->Remark, "R&D");
    EXPECT_EQ(old->LeftSign, "[");
    EXPECT_EQ(win.KelvoGroupItems()->Item("My Group")->TotalDCItems(), 1);

    // A window may not save: the call fails with this message, raises the same message as an
    // event, and leaves the file byte for byte as it was.
    win.SaveWebDCItems(false);
    EXPECT_NE(win.OptStatus(), 0);
    EXPECT_EQ(win.OptString(), "SaveWebDCItems can not run at Client.");
    EXPECT_EQ(host.Of("SayMessage(2,SaveWebDCItems can not run at Client.)").size(), 1u);
    EXPECT_EQ(ReadBytes(home.ConnFile()), Golden("legacy.dat"));

    // Loaded and saved by the coordinator, the legacy file is rewritten in the current form of the
    // golden file.
    DBApp srv;
    srv.SetIsServer(true);
    srv.LoadWebDCItems(false);
    srv.SaveWebDCItems(false);
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    EXPECT_EQ(ReadBytes(home.ConnFile()), Golden("legacy_saved.dat"));
}

// A file that exists but cannot be read is reported and never written
// over, not by the load and not by a later change.
TEST_F(StoreTest, UnreadableFileIsNeverOverwritten) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // Three ways the connection file can exist and still be unreadable: a folder in its place, a
    // file cut short, and text that is no connection file.
    const std::vector<Case> cases = {
        {"a folder in its place", [](const std::string& p) { std::filesystem::create_directories(p); }},
        {"a cut file", [](const std::string& p) { WriteBytes(p, Golden("legacy.dat").substr(0, 900)); }},
        {"not a connection file", [](const std::string& p) { WriteBytes(p, "garbage\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all is used because the case before may have left a folder at this path.
        std::filesystem::remove_all(home.ConnFile());
        c.make(home.ConnFile());
        // A folder has no bytes to compare, so its check instead is that it stays empty (652).
        const std::string before = std::filesystem::is_directory(home.ConnFile()) ? "" : ReadBytes(home.ConnFile());
        AppHost host;
        DBApp srv;
        srv.SetListener(&host);
        srv.SetIsServer(true);
        srv.LoadWebDCItems(false);
        EXPECT_NE(srv.OptStatus(), 0);
        // OptString must begin with the open error, the path and a CRLF; the listener sees one
        // failure message.
        EXPECT_EQ(srv.OptString().rfind("打开KelvoFile错误:" + home.ConnFile() + "\r\n", 0), 0u) << srv.OptString();
        ASSERT_EQ(host.Of("SayMessage(2,导入Kelvo连接定义失败:打开KelvoFile错误").size(), 1u);

        // A change after the failed load is refused too, and the failure names the transaction
        // followed by a CRLF, so nothing is written over the unreadable file.
        srv.AddNewGroup(Request("AddNewGroup", {{"GroupName", "New"}}));
        EXPECT_NE(srv.OptStatus(), 0);
        EXPECT_NE(srv.OptString().find("AddNewGroup\r\n"), std::string::npos);
        if (std::filesystem::is_directory(home.ConnFile()))
            EXPECT_TRUE(std::filesystem::is_empty(home.ConnFile()));
        else
            EXPECT_EQ(ReadBytes(home.ConnFile()), before);
    }
}

// A definition that cannot be read is skipped and logged, the others load,
// a copy of the file as it was is kept, and the next save keeps the rest.
TEST_F(StoreTest, DamagedDefinitionIsSkippedAndTheFileKept) {
    WriteBytes(home.ConnFile(), Golden("damaged.dat"));
    AppHost host;
    DBApp srv;
    srv.SetListener(&host);
    srv.SetIsServer(true);
    // Definitions 2 and 4 are damaged. The load still succeeds with A and C, raises one message
    // for B and records both skips in the log.
    srv.LoadWebDCItems(false);
    EXPECT_EQ(srv.OptStatus(), 0) << srv.OptString();
    EXPECT_EQ(Names(srv), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(host.Of("SayMessage(2,导入Kelvo连接定义失败:definition 2 (B) skipped").size(), 1u);
    EXPECT_EQ(host.Of("LoadWebDCItemsOK").size(), 1u);
    const std::string log = home.Log();
    EXPECT_NE(log.find("definition 2 (B) skipped: element Remark is damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("definition 4 (D) skipped"), std::string::npos) << log;

    // Counts the files in the data folder whose name holds ".bad-". There must be exactly one, and
    // it must equal the damaged file as it was before loading.
    int copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(home.DataPath))
        if (e.path().filename().string().find(".bad-") != std::string::npos) {
            ++copies;
            EXPECT_EQ(ReadBytes(e.path().string()), Golden("damaged.dat"));
        }
    EXPECT_EQ(copies, 1);

    // The save writes the definitions that loaded, giving the golden damaged_saved form.
    srv.SaveWebDCItems(false);
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    EXPECT_EQ(ReadBytes(home.ConnFile()), Golden("damaged_saved.dat"));
}

// The password stores follow the definitions: a renamed connection's
// password moves, a removed one's goes, one the user does not keep is
// neither stored nor read back.
TEST_F(StoreTest, PasswordStoresFollowTheDefinitions) {
    DBApp srv;
    srv.SetIsServer(true);
    srv.LoadWebDCItems(false);
    // Both definitions choose to save their password, so each is stored under its name's hex key.
    srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "one"},
                                                               {"Driver", "[PHP]MySQL"},
                                                               {"Pwd", "p1"},
                                                               {"IsSavePwd", "True"}})));
    srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "two"},
                                                               {"Driver", "[PHP]MySQL"},
                                                               {"Pwd", "p2"},
                                                               {"IsSavePwd", "True"}})));
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    EXPECT_EQ(PwdOf(home.StoredPwd(), "one"), "p1");

    // Renaming moves the stored password from the old key to the new one.
    srv.KelvoConnRename(Request("KelvoConnRename", {{"OldDBConnName", "one"}, {"NewDBConnName", "uno"}}));
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    EXPECT_EQ(home.StoredPwd().find(Hex("one")), std::string::npos);
    EXPECT_EQ(PwdOf(home.StoredPwd(), "uno"), "p1");

    // Deleting the definition removes its stored password.
    srv.DelWebDCItem(Request("DelWebDCItem", {{"DBConnName", "two"}}));
    EXPECT_EQ(home.StoredPwd().find(Hex("two")), std::string::npos);

    // The user unticks "save password".
    std::shared_ptr<SubStr> up;
    // Fills a copy of the update form from the definition's current values and changes only
    // IsSavePwd; Update then applies the form, and the stored password for uno is removed.
    KelvoTxItems().Item(std::string("UpdateWebDCItem"))->CopySubStr(up, 0);
    auto uno = srv.WebDCItems()->Item("uno");
    uno->SaveToDefinition(*up);
    up->SubStrItems().Item(std::string("IsSavePwd"))->SetStrValue("False");
    uno->Update(up);
    ASSERT_EQ(uno->OptStatus(), 0) << uno->OptString();
    EXPECT_EQ(home.StoredPwd().find(Hex("uno")), std::string::npos);

    // A password left in the store by an earlier version is not read for a
    // definition that does not keep one.
    const std::string stale = "<" + Hex("uno") + ">old</" + Hex("uno") + ">";
    std::string opt;
    ASSERT_EQ(SaveKelvoMainPasswords(stale, "", opt), 0) << opt;
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.LoadWebDCItems(false);
    // The saved definition of uno no longer keeps its password, so a new load ignores the stale
    // entry and Pwd stays empty.
    EXPECT_EQ(win.WebDCItems()->Item("uno")->Pwd, "");
}

// A window changes its own copy, shows it through its events and never
// writes the file.
TEST_F(StoreTest, WindowOperationsRaiseTheirEvents) {
    WriteBytes(home.ConnFile(), Golden("store_coordinator.dat"));
    // Limits each connection's script file list to five entries, for the check at 824.
    home.SetUserNumber("MaxListSQLFile", 5);
    AppHost host;
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.SetListener(&host);
    win.LoadWebDCItems(false);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    // The expected events use keys built by the app itself, so the checks do not depend on how a
    // key is spelled.
    const std::string root = win.GetTreeViewKey(xpTreeViewKeyType_Root, xpDBConnType_Kelvo);
    // A group's key is built from a GroupItem, so a temporary one carries the name.
    auto groupKey = [&](const std::string& name) {
        GroupItem g;
        g.GroupName = name;
        return win.GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, &g);
    };
    auto connKey = [&](const std::string& name) {
        return win.GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, win.WebDCItems()->Item(name).get());
    };

    host.Events.clear();
    // Adding a group raises one event that adds its tree node under the root.
    win.AddNewGroup(Request("AddNewGroup", {{"GroupName", "G2"}}));
    EXPECT_EQ(host.Events, (std::vector<std::string>{"TvLeftNodesAdd(" + root + ",4," + groupKey("G2") +
                                                     ",G2,Group,Group)"}));
    host.Events.clear();
    // A duplicate group name raises only a message box; OptStatus stays 0.
    win.AddNewGroup(Request("AddNewGroup", {{"GroupName", "G2"}}));
    EXPECT_EQ(host.Events, (std::vector<std::string>{"MsgBox(组名已存在。,16,G2)"}));
    EXPECT_EQ(win.OptStatus(), 0);

    host.Events.clear();
    // Renaming a group raises a key change and then a text change. Its connections, the group's
    // count and CurrGroupName all move to the new name.
    win.KelvoGroupRename(Request("KelvoGroupRename", {{"OldGroupName", "数据组"}, {"NewGroupName", "G3"}}));
    EXPECT_EQ(host.Events, (std::vector<std::string>{
                               "SetValue(TvLeft_Nodes_KeyChange," + groupKey("G3") + "," + groupKey("数据组") + ")",
                               "SetValue(TvLeft_Nodes_Text,G3," + groupKey("G3") + ")"}));
    EXPECT_EQ(win.WebDCItems()->Item("甲库")->GroupName, "G3");
    EXPECT_EQ(win.KelvoGroupItems()->Item("G3")->TotalDCItems(), 1);
    EXPECT_EQ(win.CurrGroupName, "G3");
    // Renaming onto a group that exists fails with -1 and an empty OptString, with no message.
    win.KelvoGroupRename(Request("KelvoGroupRename", {{"OldGroupName", "G3"}, {"NewGroupName", "G2"}}));
    EXPECT_EQ(win.OptStatus(), -1);
    EXPECT_EQ(win.OptString(), "");

    host.Events.clear();
    const std::string oldKey = connKey("Beta");
    // The rename raises a key change from the old key and a text change. The window does not sort
    // again, so Gamma is now listed after 甲库.
    win.KelvoConnRename(Request("KelvoConnRename", {{"OldDBConnName", "Beta"}, {"NewDBConnName", "Gamma"}}));
    EXPECT_EQ(host.Events, (std::vector<std::string>{
                               "SetValue(TvLeft_Nodes_KeyChange," + connKey("Gamma") + "," + oldKey + ")",
                               "SetValue(TvLeft_Nodes_Text,Gamma," + connKey("Gamma") + ")"}));
    EXPECT_EQ(Names(win), (std::vector<std::string>{"甲库", "Gamma"}));
    // A name that differs from another only in letter case passes the exact
    // check and fails at the collection; the connection keeps its name.
    win.KelvoConnRename(Request("KelvoConnRename", {{"OldDBConnName", "甲库"}, {"NewDBConnName", "GAMMA"}}));
    EXPECT_EQ(win.OptStatus(), 457);
    EXPECT_EQ(Names(win), (std::vector<std::string>{"甲库", "Gamma"}));
    win.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "GAMMA"}, {"Driver", "[PHP]MySQL"}})));
    EXPECT_EQ(win.OptStatus(), 457);
    EXPECT_TRUE(win.WebDCItems()->Item("Gamma"));

    host.Events.clear();
    // An added definition raises its event and becomes the current definition; adding it a second
    // time only shows a message box.
    win.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "Delta"}, {"Driver", "[PHP]MySQL"}})));
    EXPECT_EQ(host.Events, (std::vector<std::string>{"AddNewWebDCItem(Delta)"}));
    EXPECT_EQ(win.CurrWebDCItem()->DBConnName, "Delta");
    host.Events.clear();
    win.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "Delta"}, {"Driver", "[PHP]MySQL"}})));
    EXPECT_EQ(host.Events, (std::vector<std::string>{"MsgBox(数据库连接已存在！,16,Delta)"}));

    host.Events.clear();
    const std::string deltaKey = connKey("Delta");
    // The deleted definition is the right-hand connection, so the key is cleared and the node
    // removal comes before the delete event. Delta's group goes back to one definition.
    win.CurrRightWebDCItemKey = "Delta";
    win.DelWebDCItem(Request("DelWebDCItem", {{"DBConnName", "Delta"}}));
    EXPECT_EQ(host.Events, (std::vector<std::string>{"DelTVLeftNodes(" + deltaKey + ",True)", "DelWebDCItem(Delta)"}));
    EXPECT_EQ(win.CurrRightWebDCItemKey, "");
    EXPECT_EQ(win.KelvoGroupItems()->Item("My Group")->TotalDCItems(), 1);
    // Deleting another definition leaves the right-hand connection alone.
    win.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "Epsilon"}, {"Driver", "[PHP]MySQL"}})));
    // Epsilon is not the right-hand connection, so deleting it leaves the key at Gamma.
    win.CurrRightWebDCItemKey = "Gamma";
    win.DelWebDCItem(Request("DelWebDCItem", {{"DBConnName", "Epsilon"}}));
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    EXPECT_EQ(win.CurrRightWebDCItemKey, "Gamma");

    // Six script files in a list of five: the oldest goes.
    for (int i = 1; i <= 6; ++i)
        win.AddNewSQLFile(Request("AddNewSQLFile", {{"DBConnName", "Gamma"},
                                                   {"SelStart", "0"},
                                                   {"SelLength", "0"},
                                                   {"FilePath", "/s/" + std::to_string(i) + ".sql"}}));
    auto& files = *win.WebDCItems()->Item("Gamma")->SQLFileItems();
    ASSERT_EQ(files.Count(), 5);
    EXPECT_EQ(files.Item(1)->FilePath, "/s/2.sql");
    // A file already listed takes the command window's selection.
    auto gamma = win.WebDCItems()->Item("Gamma");
    // The current file item's selection is changed. Re-adding /s/4.sql, which is already listed,
    // takes SelStart 7 from it instead of the request's 0, and the count stays 5.
    gamma->CurrSQLFileItem->SelStart = 7;
    gamma->CurrSQLFileItem->SelLength = 2;
    win.AddNewSQLFile(Request("AddNewSQLFile", {{"DBConnName", "Gamma"},
                                               {"SelStart", "0"},
                                               {"SelLength", "0"},
                                               {"FilePath", "/s/4.sql"}}));
    EXPECT_EQ(files.Item("/s/4.sql")->SelStart, 7);
    EXPECT_EQ(files.Count(), 5);

    host.Events.clear();
    // Deleting a group raises the removal of its node; a group that does not exist is no failure.
    win.DelGroup(Request("DelGroup", {{"GroupName", "G2"}}));
    EXPECT_EQ(host.Events, (std::vector<std::string>{"DelTVLeftNodes(" + groupKey("G2") + ",True)"}));
    win.DelGroup(Request("DelGroup", {{"GroupName", "nope"}}));
    EXPECT_EQ(win.OptStatus(), 0);

    // After every change above, the window has not written the file.
    EXPECT_EQ(ReadBytes(home.ConnFile()), Golden("store_coordinator.dat"));
}

// A file without groups still has the two system groups, in this order; a
// first start takes the shipped template.
TEST_F(StoreTest, SystemGroupsAndTheShippedTemplate) {
    // A file with no groups at all still gets the two system groups, Sample Group first.
    WriteBytes(home.ConnFile(), apptest::AsFileBytes("<Version>1</Version>\n<DCs>\n</DCs>\n"));
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.LoadWebDCItems(false);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    EXPECT_EQ(Groups(win), (std::vector<std::string>{"Sample Group", "My Group"}));
    // IsSysGroup matches the exact name, so "my group" is not a system group. IsLocalGroup is true
    // for "Mysql Group" but false for "My Group".
    EXPECT_TRUE(win.IsSysGroup("My Group"));
    EXPECT_TRUE(win.IsLocalGroup("Mysql Group"));
    EXPECT_FALSE(win.IsLocalGroup("My Group"));
    EXPECT_FALSE(win.IsSysGroup("my group"));

    // With no connection file, the first load copies the shipped Kelvo.dat byte for byte and loads
    // its definitions and its 13 used URLs.
    std::filesystem::remove(home.ConnFile());
    DBApp first;
    first.SetIsLinkKelvoSrv(false);
    first.LoadWebDCItems(false);
    ASSERT_EQ(first.OptStatus(), 0) << first.OptString();
    EXPECT_EQ(ReadBytes(home.ConnFile()), ReadBytes(KelvoShippedDataFolder() + "/Kelvo.dat"));
    EXPECT_TRUE(first.WebDCItems()->Item("MySQL Sample"));
    EXPECT_EQ(first.UsedUrls()->Count(), 13);
}

// Names beyond GBK keep every letter in the file and the password store;
// names that differ only in the letter case of any letter are refused as
// duplicates, with the name that exists, and nothing stored is lost.
TEST_F(StoreTest, EveryLetterIsStoredAndLetterCaseOfEveryLetterIsOneName) {
    WriteBytes(home.ConnFile(), apptest::AsFileBytes("<Version>1</Version>\n<DCs>\n</DCs>\n"));
    {
        AppHost host;
        DBApp srv;
        srv.SetListener(&host);
        srv.SetIsServer(true);
        srv.LoadWebDCItems(false);
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        srv.AddNewGroup(Request("AddNewGroup", {{"GroupName", "äa"}}));
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        // The password and the remark hold characters outside the Basic Multilingual Plane, and
        // the group name has a letter beyond ASCII.
        srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "Ärzte"},
                                                                   {"Driver", "[PHP]MySQL"},
                                                                   {"Pwd", "pä😀"},
                                                                   {"IsSavePwd", "True"},
                                                                   {"Remark", "测试组 😀 𠀀"},
                                                                   {"GroupName", "äa"}})));
        ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        for (const char* n : {"Банк", "архив"}) {
            srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", n}, {"Driver", "[PHP]MySQL"}})));
            ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
        }
        const std::string before = ReadBytes(home.ConnFile());
        // The file is searched for the exact bytes of the name, and 897 checks that it holds no
        // '?', so no letter was replaced when the file was written.
        EXPECT_NE(before.find("<DBConnName>\x81\x30\x87\x32rzte</DBConnName>"), std::string::npos);
        EXPECT_EQ(before.find("?"), std::string::npos);

        // Each request differs from an existing name only in letter case. It must fail with 457
        // and a message naming the existing name as written, e.g. "Ärzte" for the request "ÄRZTE",
        // and it must leave the file unchanged.
        struct Refused {
            const char* code;
            std::map<std::string, std::string> fields;
            std::string message;
        } const refused[] = {
            {"AddNewGroup", {{"GroupName", "Äa"}}, "äa: 组名已存在。"},
            {"AddNewWebDCItem", Definition({{"DBConnName", "банк"}, {"Driver", "[PHP]MySQL"}}), "Банк: 数据库连接已存在！"},
            {"AddNewWebDCItem", Definition({{"DBConnName", "ÄRZTE"}, {"Driver", "[PHP]MySQL"}}), "Ärzte: 数据库连接已存在！"},
            {"KelvoConnRename", {{"OldDBConnName", "архив"}, {"NewDBConnName", "БАНК"}}, "Банк: 数据库连接已存在"},
        };
        for (const auto& r : refused) {
            SubStr& rq = Request(r.code, r.fields);
            // Sends the request to the operation its code names.
            if (std::string(r.code) == "AddNewGroup") srv.AddNewGroup(rq);
            else if (std::string(r.code) == "AddNewWebDCItem") srv.AddNewWebDCItem(rq);
            else srv.KelvoConnRename(rq);
            EXPECT_EQ(srv.OptStatus(), 457) << r.message;
            EXPECT_EQ(srv.OptString(), r.message);
            EXPECT_EQ(ReadBytes(home.ConnFile()), before) << r.message;
        }
        // The coordinator sorts by lower-cased names, by character:
        // "архив" before "Банк".
        EXPECT_EQ(Names(srv), (std::vector<std::string>{"Ärzte", "архив", "Банк"}));
        // The lower-cased names compare as "my group" < "sample group" < "äa", so the group with a
        // letter beyond ASCII comes last.
        EXPECT_EQ(Groups(srv), (std::vector<std::string>{"My Group", "Sample Group", "äa"}));
        EXPECT_EQ(PwdOf(home.StoredPwd(), "Ärzte"), "pä😀");
    }

    // The next load, in a window, reads back every name and nothing else.
    AppHost host;
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.SetListener(&host);
    win.LoadWebDCItems(false);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    // A clean file raises no failure message on load.
    EXPECT_EQ(host.Of("SayMessage(2").size(), 0u);
    EXPECT_EQ(Names(win), (std::vector<std::string>{"Ärzte", "архив", "Банк"}));
    EXPECT_EQ(Groups(win), (std::vector<std::string>{"My Group", "Sample Group", "äa"}));
    // Lookups ignore letter case beyond ASCII too: "ärzte" finds "Ärzte" and "ÄA" finds "äa".
    auto c = win.WebDCItems()->Item("ärzte");
    EXPECT_EQ(c->DBConnName, "Ärzte");
    EXPECT_EQ(c->Remark, "测试组 😀 𠀀");
    EXPECT_EQ(c->Pwd, "pä😀");
    EXPECT_EQ(c->GroupName, "äa");
    EXPECT_EQ(win.KelvoGroupItems()->Item("ÄA")->TotalDCItems(), 1);
}

// A file from an earlier version may hold names that differ only in letter
// case beyond ASCII. They load without loss: groups of one name become one,
// a definition is kept under a free name with its password, the user is
// told, and a copy of the file as it was is kept.
TEST_F(StoreTest, NamesThatDifferOnlyInLetterCaseLoadWithoutLoss) {
    // The legacy file has two groups and two definitions whose names differ only in letter case;
    // the second definition keeps its password.
    WriteBytes(home.ConnFile(),
               apptest::AsFileBytes("<Version>1</Version>\n<Groups>\n"
                                    "<Group><GroupName>Банк</GroupName></Group>\n"
                                    "<Group><GroupName>банк</GroupName></Group>\n</Groups>\n<DCs>\n"
                                    "<DC><DBConnName>Банк</DBConnName><Driver>[PHP]MySQL</Driver>"
                                    "<GroupName>Банк</GroupName></DC>\n"
                                    "<DC><DBConnName>банк</DBConnName><Driver>[PHP]MySQL</Driver>"
                                    "<IsSavePwd>True</IsSavePwd><GroupName>банк</GroupName></DC>\n</DCs>\n"));
    const std::string original = ReadBytes(home.ConnFile());
    std::string opt;
    // The password is stored under the lower-case name's key before the load.
    ASSERT_EQ(SaveKelvoMainPasswords("<" + Hex("банк") + ">lower</" + Hex("банк") + ">", "", opt), 0) << opt;
    AppHost host;
    DBApp srv;
    srv.SetListener(&host);
    srv.SetIsServer(true);
    srv.LoadWebDCItems(false);
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    // The two groups become one under the first name.
    EXPECT_EQ(Groups(srv), (std::vector<std::string>{"Банк", "Sample Group", "My Group"}));
    // The second definition is kept as "банк (2)", with its password and moved into the merged
    // group, which now holds 2 definitions and is found through its lower-case name.
    EXPECT_EQ(Names(srv), (std::vector<std::string>{"Банк", "банк (2)"}));
    auto kept = srv.WebDCItems()->Item("банк (2)");
    EXPECT_EQ(kept->Pwd, "lower");
    EXPECT_EQ(kept->GroupName, "Банк");
    EXPECT_EQ(srv.KelvoGroupItems()->Item("банк")->TotalDCItems(), 2);
    // The user is told about the merged group, and the log names the definition loaded under a new
    // name.
    EXPECT_EQ(host.Of("SayMessage(2,导入Kelvo连接定义失败:group банк differs from group Банк only in letter case").size(),
              1u);
    EXPECT_NE(home.Log().find("definition 2 (банк) differs from Банк only in letter case; it is loaded as банк (2)"),
              std::string::npos);
    // Exactly one ".bad-" copy is made, equal to the file as it was before loading.
    int copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(home.DataPath))
        if (e.path().filename().string().find(".bad-") != std::string::npos) {
            ++copies;
            EXPECT_EQ(ReadBytes(e.path().string()), original);
        }
    EXPECT_EQ(copies, 1);

    // Saved and loaded again: both definitions and the password stay.
    srv.SaveWebDCItems(false);
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.LoadWebDCItems(false);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    EXPECT_EQ(Names(win), (std::vector<std::string>{"Банк", "банк (2)"}));
    EXPECT_EQ(win.WebDCItems()->Item("банк (2)")->Pwd, "lower");
}

// A password stored before GB18030 for a name with the euro sign (then the
// byte 0x80, now A2 E3) is still found, and the next save keys it anew.
TEST_F(StoreTest, APasswordKeyedByTheOldEuroByteIsFound) {
    // A raw file with no version line and CRLF line ends, whose name holds the single byte 0x80.
    WriteBytes(home.ConnFile(), "<DCs>\r\n<DC><DBConnName>Kasse\x80</DBConnName><Driver>[PHP]MySQL</Driver>"
                                "<IsSavePwd>True</IsSavePwd></DC>\r\n</DCs>\r\n");
    std::string opt;
    // Both stores key the entry by the old hex, which ends in 80 for that byte.
    ASSERT_EQ(SaveKelvoMainPasswords("<4B6173736580>old€pw</4B6173736580>", "<4B6173736580>px</4B6173736580>", opt), 0)
        << opt;
    DBApp srv;
    srv.SetIsServer(true);
    srv.LoadWebDCItems(false);
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    // The name loads with the euro sign, and both passwords are found through the old key.
    auto c = srv.WebDCItems()->Item("Kasse€");
    EXPECT_EQ(c->Pwd, "old€pw");
    EXPECT_EQ(c->ProxyPwd, "px");
    // The save stores both passwords again under the new key, whose hex 1011 checks.
    srv.SaveWebDCItems(false);
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    EXPECT_EQ(Hex("Kasse€"), "4B61737365A2E3");
    EXPECT_EQ(PwdOf(home.StoredPwd(), "Kasse€"), "old€pw");
    EXPECT_EQ(PwdOf(home.StoredPwd("Pwd1"), "Kasse€"), "px");
}

// The coordinator sorts groups and definitions by their lower-cased names.
TEST_F(StoreTest, CoordinatorSortsOnSave) {
    WriteBytes(home.DataPath + "/Kelvo.dat", Golden("store_template.dat"));
    DBApp srv;
    srv.SetIsServer(true);
    srv.LoadWebDCItems(false);
    // Mixed-case names are added in an unsorted order. Lower-cased, "alpha" < "beta" < "gamma" and
    // "g-..." < "my group" < "sample group", which gives the orders at 1026 and 1027.
    for (const char* n : {"beta", "Alpha", "gamma"}) {
        srv.AddNewGroup(Request("AddNewGroup", {{"GroupName", std::string("G-") + n}}));
        srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", n}, {"Driver", "[PHP]MySQL"}})));
    }
    EXPECT_EQ(Names(srv), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(Groups(srv), (std::vector<std::string>{"G-Alpha", "G-beta", "G-gamma", "My Group", "Sample Group"}));
}

// A window imports a file; the coordinator finds it replaced and loads it
// before its next change, so the import is not undone.
TEST_F(StoreTest, CoordinatorReloadsAnImportedFile) {
    DBApp srv;
    srv.SetIsServer(true);
    srv.LoadWebDCItems(false);
    // The coordinator holds "mine" before the window's import replaces the file.
    srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "mine"}, {"Driver", "[PHP]MySQL"}})));

    const std::string other = home.Dir + "/import.dat";
    WriteBytes(other, Golden("legacy.dat"));
    AppHost host;
    DBApp win;
    win.SetIsLinkKelvoSrv(false);
    win.SetListener(&host);
    win.LoadWebDCItems(false);
    // The import replaces the connection file with the imported definitions, so the window shows
    // only the legacy names.
    win.ImportWebDCItems(other);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    EXPECT_EQ(Names(win), (std::vector<std::string>{"Old SQL", "Work DB"}));

    // Before its next change, the coordinator loads the replaced file: "mine" is gone and "After"
    // is added to the imported definitions. A third instance at 1052 reads the same from the file.
    srv.AddNewGroup(Request("AddNewGroup", {{"GroupName", "After"}}));
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    EXPECT_EQ(Names(srv), (std::vector<std::string>{"Old SQL", "Work DB"}));
    DBApp check;
    check.SetIsLinkKelvoSrv(false);
    check.LoadWebDCItems(false);
    EXPECT_EQ(Names(check), (std::vector<std::string>{"Old SQL", "Work DB"}));
    EXPECT_TRUE(check.KelvoGroupItems()->TryItem("After"));

    // A file that is no connection file is refused and changes nothing.
    WriteBytes(other, "<DCs><DC>");
    const std::string before = ReadBytes(home.ConnFile());
    win.ImportWebDCItems(other);
    EXPECT_NE(win.OptStatus(), 0);
    EXPECT_EQ(ReadBytes(home.ConnFile()), before);
}

TEST_F(StoreTest, DriverTemplates) {
    // Comment and blank lines are skipped. [KELVO] templates are keyed "1." and [ODBC] templates
    // "2." before their driver. A second MySQL line and a line without a driver do not add items,
    // which leaves 4.
    WriteBytes(home.DataPath + "/KelvoConn.ini",
               apptest::AsFileBytes("; comment\n"
                                    "\n"
                                    "[KELVO]driver={[PHP]MySQL};host=?;database=?;uid=root;pwd=x\n"
                                    "driver={[PHP]Oracle};sid=?;Password=y;\n"
                                    "[ODBC]server=?;driver={SQL Server};database=pubs;\n"
                                    "[KELVO]driver={[PHP]MySQL};host=dup;\n"
                                    "[KELVO]host=?;\n"
                                    "[KELVO]driver={[ASP]Access};dbq=\\~MapPath~/?\\~/MapPath~/;sys=\\~MapPath~/a.mdw\\~/MapPath~/\n"));
    DBApp app;
    app.LoadConnItems();
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    const auto& items = *app.ConnItems();
    ASSERT_EQ(items.Count(), 4);
    auto mysql = items.Item("1.[PHP]MySQL");
    // The template's ConnStr drops the driver entry and ends with ';'. Only two of the MySQL keys
    // become parameters, and a key whose value is '?' is asked for.
    EXPECT_EQ(mysql->ConnStr, "host=?;database=?;uid=root;pwd=x;");
    ASSERT_EQ(mysql->ConnParaItems->Count(), 2);
    EXPECT_EQ(mysql->ConnParaItems->Item(1)->Key, "host");
    EXPECT_TRUE(mysql->ConnParaItems->Item(1)->IsInput);
    // A line without a kind keeps the kind before it.
    auto ora = items.Item("1.[PHP]Oracle");
    // The Oracle line has no kind of its own and is filed under [KELVO]. Of its two keys, only one
    // becomes a parameter.
    EXPECT_EQ(ora->ConnParaItems->Count(), 1);
    auto odbc = items.Item("2.SQL Server");
    EXPECT_EQ(odbc->ConnStr, "server=?;database=pubs;");
    // database=pubs is a parameter of the ODBC template but is not asked for, since its value is
    // fixed.
    EXPECT_FALSE(odbc->ConnParaItems->Item("database")->IsInput);
    // A path the user gives between the path markers is asked for too; a
    // fixed path is not.
    auto access = items.Item("1.[ASP]Access");
    EXPECT_TRUE(access->ConnParaItems->Item("dbq")->IsInput);
    EXPECT_FALSE(access->ConnParaItems->Item("sys")->IsInput);

    // The shipped templates load, and a connection finds its parameters.
    std::filesystem::remove(home.DataPath + "/KelvoConn.ini");
    app.LoadConnItems();
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    EXPECT_TRUE(app.ConnItems()->TryItem("1.[PHP]MySQL"));
    EXPECT_TRUE(app.ConnItems()->TryItem("2.SQL Server"));
    // A definition attached to the app finds its parameters through the template for its driver.
    // With true, GetConnParaValue reads the value from ConnStr without the path markers; an
    // unknown key gives "~ERROR~", and false gives "". The parent is detached again at the end.
    auto conn = std::make_shared<DCItem>();
    conn->SetParent(&app);
    conn->Driver = "[PHP]MySQL";
    conn->ConnStr = "host=db:3306;database=\\~MapPath~/d\\~/MapPath~/;";
    EXPECT_EQ(conn->GetConnParaValue("host", true), "db:3306");
    EXPECT_EQ(conn->GetConnParaValue("database", true), "d");
    EXPECT_EQ(conn->GetConnParaValue("port", true), "~ERROR~");
    EXPECT_EQ(conn->GetConnParaValue("host", false), "");
    conn->SetParent(nullptr);

    // No template file at all: the failure is shown and the list is empty.
    AppHost host;
    // The machine setting points the template file at a name that does not exist, so the load
    // fails, the list stays empty and one failure message is raised.
    home.SetMachine({{"KelvoConnFile", "none.ini"}});
    DBApp again;
    again.SetListener(&host);
    again.LoadConnItems();
    EXPECT_NE(again.OptStatus(), 0);
    EXPECT_EQ(again.ConnItems()->Count(), 0);
    EXPECT_EQ(host.Of("SayMessage(2,导入数据库驱动程序定义失败:(").size(), 1u);
}

}  // namespace

// The CA setting of a definition (the authority's file for an HTTPS gateway
// with a certificate of its own) is written when set and read back; a
// definition without it writes the file as before.
TEST_F(StoreTest, TheCaSettingIsKeptWhenSet) {
    DBApp srv;
    srv.SetIsServer(true);
    srv.LoadWebDCItems(false);
    // The CA path holds a blank and markup characters, to check that it is escaped in the file and
    // read back.
    srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "tls"},
                                                               {"Driver", "[PHP]MySQL"},
                                                               {"ConnUrl", "https://h/kelvo_mysql.php"},
                                                               {"CAFile", "/etc/site/ca <1>.pem"}})));
    srv.AddNewWebDCItem(Request("AddNewWebDCItem", Definition({{"DBConnName", "plain"}, {"Driver", "[PHP]MySQL"}})));
    ASSERT_EQ(srv.OptStatus(), 0) << srv.OptString();
    const std::string file = ReadBytes(home.ConnFile());
    const std::size_t at = file.find("<CAFile>");
    ASSERT_NE(at, std::string::npos);
    // The search starts after the first match, so the element is written once, for the definition
    // that sets it.
    EXPECT_EQ(file.find("<CAFile>", at + 1), std::string::npos);  // only the definition that sets it

    DBApp win;
    win.LoadWebDCItems(false);
    ASSERT_EQ(win.OptStatus(), 0) << win.OptString();
    // The value reads back exactly, and a definition without the element reads it as empty.
    EXPECT_EQ(win.WebDCItems()->Item("tls")->CAFile, "/etc/site/ca <1>.pem");
    EXPECT_EQ(win.WebDCItems()->Item("plain")->CAFile, "");
}
