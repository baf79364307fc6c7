// The connection dialogs' decisions without a toolkit: the number checks,
// the name check and the offered name, the driver guessed from the URL, the
// URL/driver match, the parameter text written from the grid and read back,
// and what OK stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConnSetLogic.h"
#include "DCItem.h"
#include "KelvoItems.h"
#include "KelvoTxTable.h"
#include "SubStr.h"
#include "TestHome.h"
#include "TxItem.h"

namespace cs = kelvo::connset;

namespace {

// The key pointer may be null for an accepted value; turning null into "" lets the case table
// write an accepted value as an empty key.
std::string Msg(cs::MLKey k) { return k.Key ? k.Key : ""; }

// Builds a collection whose items have only a name and a group set, which is all the name checks
// and the offered names read.
std::shared_ptr<DCItems> Items(const std::vector<std::pair<std::string, std::string>>& nameGroup) {
    auto items = std::make_shared<DCItems>();
    for (const auto& [name, group] : nameGroup) {
        auto c = std::make_shared<DCItem>();
        c->DBConnName = name;
        c->GroupName = group;
        items->AddDCItem(c);
    }
    return items;
}

}  // namespace

// Text is trimmed before it is read, so " 1 " passes. A value below or above the field's range
// gets that range's key, and text that is not a number gets _NeedInputNum. The same too-large
// value counts as out of range for the command timeout but as not a number for the proxy port, and
// the proxy port accepts 0.
TEST(ConnSetChecks, NumberFields) {
    struct Case {
        cs::NumField f;
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {cs::NumField::CmdTimeout, "300", ""},
        {cs::NumField::CmdTimeout, " 1 ", ""},
        {cs::NumField::CmdTimeout, "3600", ""},
        {cs::NumField::CmdTimeout, "0", "_NeedNum_1_3600"},
        {cs::NumField::CmdTimeout, "3601", "_NeedNum_1_3600"},
        {cs::NumField::CmdTimeout, "-5", "_NeedNum_1_3600"},
        {cs::NumField::CmdTimeout, "99999999999999", "_NeedNum_1_3600"},
        {cs::NumField::CmdTimeout, "abc", "_NeedInputNum"},
        {cs::NumField::CmdTimeout, "", "_NeedInputNum"},
        {cs::NumField::RowsPerComm, "500", ""},
        {cs::NumField::RowsPerComm, "501", "_NeedNum_1_500"},
        {cs::NumField::RowsPerComm, "x1", "_NeedInputNum"},
        {cs::NumField::ConnTimeout, "60", ""},
        {cs::NumField::ConnTimeout, "61", "_NeedNum_1_60"},
        {cs::NumField::ProxyPort, "8080", ""},
        {cs::NumField::ProxyPort, "0", ""},
        {cs::NumField::ProxyPort, "http", "_NeedInputNum"},
        {cs::NumField::ProxyPort, "99999999999999", "_NeedInputNum"},
    };
    // The typed text is printed on failure, so a failing row of the table can be told apart from
    // the others.
    for (const Case& c : cases) EXPECT_EQ(Msg(cs::CheckNumField(c.f, c.text)), c.key) << c.text;
    // Default holds the built-in message text that is used when no dictionary entry replaces the
    // key.
    EXPECT_STREQ(cs::CheckNumField(cs::NumField::ConnTimeout, "61").Default, "请输入1到60的数字");
    EXPECT_STREQ(cs::CheckNumField(cs::NumField::CmdTimeout, "abc").Default, "必须输入数字");
}

// Names are trimmed and compared without case. A whitespace-only name is Empty, and a number,
// decimals included, is Numeric. The name being edited is excluded only for itself, so editing
// "Books" still clashes with "shop".
TEST(ConnSetChecks, NamesAreComparedWithoutCase) {
    auto items = Items({{"Books", "My Group"}, {"Shop", "My Group"}});
    std::string existing;
    struct Case {
        const char* name;
        const char* editing;
        cs::NameCheck want;
    };
    const Case cases[] = {
        {"New one", "", cs::NameCheck::OK},
        {"123", "", cs::NameCheck::Numeric},
        {" 12.5 ", "", cs::NameCheck::Numeric},
        {"  ", "", cs::NameCheck::Empty},
        {"Books", "", cs::NameCheck::Exists},
        // The collection would refuse it after OK; the check refuses it first.
        {"BOOKS", "", cs::NameCheck::Exists},
        {" shop ", "", cs::NameCheck::Exists},
        // Editing a definition keeps its own name.
        {"Books", "Books", cs::NameCheck::OK},
        {"shop", "Books", cs::NameCheck::Exists},
    };
    for (const Case& c : cases) EXPECT_EQ(cs::CheckConnName(*items, c.name, c.editing), c.want) << c.name;
    // The optional fourth argument receives the stored spelling of the name it clashed with: typed
    // "BOOKS" gives "Books".
    ASSERT_EQ(cs::CheckConnName(*items, "BOOKS", "", &existing), cs::NameCheck::Exists);
    EXPECT_EQ(existing, "Books");
}

// The offered name is the group, a dash and the number of items in that group, raised while the
// name is taken. For example, with "a" and "My Group-2" in "My Group", the count is 2, "My
// Group-2" is taken, and the result is "My Group-3".
TEST(ConnSetChecks, GeneratedNames) {
    EXPECT_EQ(cs::NewConnName(*Items({}), "My Group"), "My Group-0");
    EXPECT_EQ(cs::NewConnName(*Items({{"a", "My Group"}, {"b", "My Group"}, {"c", "Other"}}), "My Group"),
              "My Group-2");
    EXPECT_EQ(cs::NewConnName(*Items({{"a", "My Group"}, {"My Group-2", "My Group"}}), "My Group"), "My Group-3");
    // Taken in another letter case is taken; the group counts without case too.
    EXPECT_EQ(cs::NewConnName(*Items({{"a", "my group"}, {"MY GROUP-2", "Other"}}), "My Group"), "My Group-1");
    // "my group" counts as one member, so the candidate is "My Group-1". "my group-1" is taken
    // without regard to case, even though it sits in another group, so the result moves to "-2".
    EXPECT_EQ(cs::NewConnName(*Items({{"a", "my group"}, {"my group-1", "Other"}}), "My Group"), "My Group-2");
}

// Only the last path part of the URL is read, without case and trimmed. A known gateway script
// picks its driver; an ASP URL keeps an ASP driver already chosen; a script of an unknown database
// system falls back to the first list entry. A bare kelvo.php, a script name in a folder, or an
// empty URL leave the current driver alone.
TEST(ConnSetDriver, GuessFromTheUrl) {
    // The order matters: the first entry is the fallback for a script whose database system has no
    // template.
    const std::vector<std::string> drivers = {"[ASP]Microsoft Access Driver (*.mdb)",
                                              "[ASP]SQL Server",
                                              "[ASP.NET]SQL Server",
                                              "[JSP]MySQL",
                                              "[JSP]Oracle",
                                              "[JSP]SQL Server",
                                              "[PHP]MySQL",
                                              "[PHP]Oracle",
                                              "[PHP]PostgreSQL",
                                              "[JSP]PostgreSQL",
                                              "[iSQL*Plus]Oracle 9i"};
    struct Case {
        const char* url;
        const char* curr;
        const char* want;
    };
    const Case cases[] = {
        {"http://h/kelvo/kelvo_mysql.php", "[ASP]SQL Server", "[PHP]MySQL"},
        {"HTTP://H/KELVO/KELVO_ORA.PHP ", "[PHP]MySQL", "[PHP]Oracle"},
        {"http://h/kelvo/kelvo.asp", "[PHP]MySQL", "[ASP]SQL Server"},
        // Already an ASP driver: left as chosen.
        {"http://h/kelvo/kelvo.asp", "[ASP]Microsoft Access Driver (*.mdb)", "[ASP]Microsoft Access Driver (*.mdb)"},
        // A guess named otherwise than the templates takes the template of
        // the same kind of gateway and database system.
        {"http://h/kelvo/kelvo.aspx", "[PHP]MySQL", "[ASP.NET]SQL Server"},
        {"http://h/kelvo/kelvo.aspx", "[ASP.NET]SQL Server", "[ASP.NET]SQL Server"},
        {"http://h:8080/kelvo/kelvo_mysql.jsp", "[ASP]SQL Server", "[JSP]MySQL"},
        {"http://h/kelvo/kelvo_ora.jsp", "[PHP]MySQL", "[JSP]Oracle"},
        {"http://h/kelvo/KELVO_MSSQL.JSP", "[PHP]MySQL", "[JSP]SQL Server"},
        // None of them: the first entry.
        {"http://h/kelvo/kelvo_ifx.php", "[PHP]MySQL", "[ASP]Microsoft Access Driver (*.mdb)"},
        {"http://h/kelvo/kelvo_syb.jsp", "[PHP]MySQL", "[ASP]Microsoft Access Driver (*.mdb)"},
        {"http://h:5560/isqlplus", "[PHP]MySQL", "[iSQL*Plus]Oracle 9i"},
        {"http://h/kelvo/Kelvo_PgSql.php", "[PHP]MySQL", "[PHP]PostgreSQL"},
        {"http://h:8080/kelvo_pgsql.jsp", "[PHP]PostgreSQL", "[JSP]PostgreSQL"},
        // Only the document counts, not the folders.
        {"http://h/kelvo_mysql.php/x.txt", "[PHP]Oracle", "[PHP]Oracle"},
        {"http://h/kelvo/kelvo.php", "[PHP]Oracle", "[PHP]Oracle"},
        {"", "[PHP]Oracle", "[PHP]Oracle"},
    };
    // The URL is printed on failure to name the failing case.
    for (const Case& c : cases) EXPECT_EQ(cs::GuessDriver(c.url, c.curr, drivers), c.want) << c.url;
}

// A URL matches a driver only when its script names the same gateway kind and database system;
// ".asp" does not match the ASP.NET driver or the reverse, and a blank URL matches none.
TEST(ConnSetDriver, UrlMatchAndRules) {
    struct Case {
        const char* url;
        const char* driver;
        bool match;
    };
    const Case cases[] = {
        {"http://h/k/kelvo_ora.php", "[PHP]MySQL", false},
        {"http://h/k/kelvo_mysql.php", "[PHP]MySQL", true},
        {"http://h/k/kelvo.asp", "[ASP]SQL Server", true},
        {"http://h/k/kelvo.aspx", "[ASP]SQL Server", false},
        {"http://h/k/kelvo.aspx", "[ASP.NET]SQL Server", true},
        {"http://h/k/kelvo_mssql.jsp", "[JSP]SQL Server", true},
        {"http://h/k/kelvo_mysql.jsp", "[JSP]SQL Server", false},
        {"http://h/isqlplus", "[iSQL*Plus]Oracle 9i", true},
        {"http://h/k/kelvo_pgsql.php", "[PHP]PostgreSQL", true},
        {"http://h/k/kelvo_mysql.php", "[PHP]PostgreSQL", false},
        {"http://h/k/kelvo_pgsql.jsp", "[JSP]PostgreSQL", true},
        {"http://h/k/kelvo_pgsql.jsp", "[JSP]MySQL", false},
        {"  ", "[PHP]MySQL", false},
    };
    for (const Case& c : cases) EXPECT_EQ(cs::UrlMatchesDriver(c.url, c.driver), c.match) << c.url << " " << c.driver;

    // Keeps scheme, host and port, and replaces the whole path with /isqlplus.
    EXPECT_EQ(cs::ISqlPlusUrl("http://ora.example:5560/kelvo/kelvo_ora.php"), "http://ora.example:5560/isqlplus");
    EXPECT_TRUE(cs::IsISqlPlusUrl("http://ora.example/isqlplus"));
    EXPECT_FALSE(cs::IsISqlPlusUrl("http://ora.example/kelvo.php"));

    // Each driver's rules say which option fields apply to it. For example, the MySQL gateway uses
    // neither timeout, while the Access driver has the connection timeout but not system objects
    // or other databases.
    const cs::DriverRules isql = cs::RulesFor(cs::kISQLPlusDriver);
    EXPECT_FALSE(isql.RowsPerComm);
    EXPECT_FALSE(isql.HandKey);
    const cs::DriverRules access = cs::RulesFor("[ASP]Microsoft Access Driver (*.mdb)");
    EXPECT_FALSE(access.IncludeSysObj);
    EXPECT_FALSE(access.ShowOtherDB);
    EXPECT_TRUE(access.ConnTimeout);
    const cs::DriverRules mysql = cs::RulesFor("[PHP]MySQL");
    EXPECT_FALSE(mysql.CmdTimeout);
    EXPECT_FALSE(mysql.ConnTimeout);
    EXPECT_TRUE(mysql.IncludeSysObj);
    EXPECT_TRUE(cs::RulesFor("[ASP]SQL Server").ShowOtherDB);
}

// A path with a drive letter is wrapped in RootPath markers, and a path starting with "/", "./" or
// "..\" is wrapped in MapPath markers. A bare file name is stored as typed, and an empty value
// becomes one space.
TEST(ConnSetGrid, StoredValues) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\data\\books.mdb", "\\~RootPath~/C:\\data\\books.mdb\\~/RootPath~/"},
        {"/Books/books.mdb", "\\~MapPath~//Books/books.mdb\\~/MapPath~/"},
        {"./books.mdb", "\\~MapPath~/./books.mdb\\~/MapPath~/"},
        {"..\\db\\books.mdb", "\\~MapPath~/..\\db\\books.mdb\\~/MapPath~/"},
        {"books.mdb", "books.mdb"},
        {"", " "},
    };
    for (const Case& c : cases) EXPECT_EQ(cs::StoredParaValue(c.typed), c.stored) << c.typed;
}

// The template gives four parameters, three of them input and one fixed, so the grid shows the
// fixed "3306" and leaves the inputs empty. Building joins name=value pairs each ended by ";",
// wrapping paths and storing an empty input as a space.
TEST(ConnSetGrid, ConnectionTextRoundTrip) {
    ConnItem tmpl;
    tmpl.Driver = "[ASP]Microsoft Access Driver (*.mdb)";
    tmpl.ConnParaItems->Add("dbq", "?", true);
    tmpl.ConnParaItems->Add("server", "?", true);
    tmpl.ConnParaItems->Add("port", "3306", false);
    tmpl.ConnParaItems->Add("options", "?", true);

    // The third argument is true on this first call from the template and false on the read-back
    // below.
    std::vector<cs::ParaRow> rows = cs::GridRows(tmpl, "", true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].Value, "3306");
    EXPECT_EQ(rows[0].Value, "");
    rows[0].Value = "C:\\data\\books.mdb";
    rows[1].Value = "db=host";  // "=" inside a value reads back whole
    rows[3].Value = "";
    std::string text, bad;
    ASSERT_TRUE(cs::BuildConnStr(rows, text, bad));
    // The empty "options" value comes out as " ", and the "=" inside "db=host" is kept as part of
    // the value.
    EXPECT_EQ(text, "dbq=\\~RootPath~/C:\\data\\books.mdb\\~/RootPath~/;server=db=host;port=3306;options= ;");

    // Read back as the properties window shows it: markers gone, names
    // without case.
    const std::vector<cs::ParaRow> back = cs::GridRows(tmpl, text, false);
    // The RootPath markers are removed when the value is read back.
    EXPECT_EQ(back[0].Value, "C:\\data\\books.mdb");
    EXPECT_EQ(back[1].Value, "db=host");
    EXPECT_EQ(back[2].Value, "3306");
    // The space stored for an empty input comes back as a space, not as an empty value.
    EXPECT_EQ(back[3].Value, " ");
    // Names match without case and only as a whole name, so "xdbq" is skipped for "dbq"; a missing
    // name gives "".
    EXPECT_EQ(cs::ParaValue("DBQ=x;server=y;", "dbq"), "x");
    EXPECT_EQ(cs::ParaValue("xdbq=x;dbq=y;", "dbq"), "y");
    EXPECT_EQ(cs::ParaValue("dbq=x;", "server"), "");
}

TEST(ConnSetGrid, ASemicolonInAValueIsRefused) {
    // A ";" ends a parameter when the text is read back: "pa;ss" would come
    // back as "pa". It is refused instead of being stored cut.
    std::vector<cs::ParaRow> rows = {{"server", "db1", true}, {"pwd2", "pa;ss", true}, {"port", "1", false}};
    std::string text = "unchanged", bad;
    // On refusal the output text is left as it was, and bad names the first row whose value holds
    // the semicolon.
    EXPECT_FALSE(cs::BuildConnStr(rows, text, bad));
    EXPECT_EQ(bad, "pwd2");
    EXPECT_EQ(text, "unchanged");
    rows[1].Value = "pass";
    // A successful build clears bad, so a name left over from an earlier refusal does not remain.
    EXPECT_TRUE(cs::BuildConnStr(rows, text, bad));
    EXPECT_EQ(bad, "");
}

// With AccessType 1, the proxy server and password are cleared and the port is reset to "80". The
// new-definition form is a copy of the "AddNewWebDCItem" template from the transaction table,
// filled with the typed values plus fixed ones such as ConnType 1 and a command timeout of 300.
// CAFile is stored trimmed.
TEST(ConnSetStore, NewDefinitionForm) {
    cs::ConnSetValues v;
    v.DBConnName = "Books";
    v.ConnUrl = "http://h/k/kelvo_mysql.php";
    v.Driver = "[PHP]MySQL";
    v.ConnStr = "host=h;database=d;";
    v.GroupName = "My Group";
    v.AccessType = 1;
    v.ProxySrv = "proxy";
    v.ProxyPwd = "secret";
    v.CAFile = " /etc/site/ca.pem ";
    cs::ResetProxyUnlessNamed(v);
    EXPECT_EQ(v.ProxySrv, "");
    EXPECT_EQ(v.ProxyPort, "80");
    EXPECT_EQ(v.ProxyPwd, "");
    std::shared_ptr<SubStr> form;
    // The form is copied from the template, so filling it leaves the shared table entry unchanged.
    KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(form, 0);
    cs::FillNewDefinition(*form, v);
    EXPECT_EQ(SubStrField(*form, "DBConnName"), "Books");
    EXPECT_EQ(SubStrField(*form, "ConnType"), "1");
    EXPECT_EQ(SubStrField(*form, "IsSavePwd"), "False");
    EXPECT_EQ(SubStrField(*form, "Pwd"), "");
    EXPECT_EQ(SubStrField(*form, "AccessType"), "1");
    EXPECT_EQ(SubStrField(*form, "IsMultiPage"), "True");
    EXPECT_EQ(SubStrField(*form, "IsDirtyRead"), "True");
    EXPECT_EQ(SubStrField(*form, "IsUseRemDB"), "True");
    EXPECT_EQ(SubStrField(*form, "GroupName"), "My Group");
    EXPECT_EQ(SubStrField(*form, "CmdTimeout"), "300");
    EXPECT_EQ(SubStrField(*form, "CAFile"), "/etc/site/ca.pem");

    // An existing definition takes the values but keeps name and driver.
    DCItem d;
    d.DBConnName = "Books";
    d.Driver = "[PHP]MySQL";
    v.DBConnName = "Other";
    v.Driver = "[ASP]SQL Server";
    v.CmdTimeout = "60";
    v.ConnUrl = "  http://h/k/kelvo_mysql.php ";
    v.AccessType = 2;
    v.ProxyPort = "8080";
    v.ProxyPwd = " pw ";
    cs::ApplyToDefinition(d, v);
    EXPECT_EQ(d.DBConnName, "Books");
    EXPECT_EQ(d.Driver, "[PHP]MySQL");
    EXPECT_EQ(d.CmdTimeout(), 60);
    EXPECT_EQ(d.ConnUrl(), "http://h/k/kelvo_mysql.php");
    EXPECT_EQ(d.AccessType, xpNamedProxy);
    EXPECT_EQ(d.ProxyPort, 8080);
    EXPECT_EQ(d.ProxyPwd, "pw");
    EXPECT_EQ(d.ConnStr, "host=h;database=d;");
    EXPECT_EQ(d.CAFile, "/etc/site/ca.pem");
}

// Each run gets a new temporary home before any test reads settings or templates; the run exits
// with 2 when it cannot be made.
int main(int argc, char** argv) {
    const std::string home = kelvotest::MakeTempDir("kelvo_connset_home");
    if (home.empty()) return 2;
    kelvotest::PointHomeAt(home);
    ::testing::InitGoogleTest(&argc, argv);
    const int r = RUN_ALL_TESTS();
    // The error code lets a failed removal pass silently, so the tests' result stays the exit
    // status.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return r;
}
