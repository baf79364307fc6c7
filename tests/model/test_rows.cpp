// The row operations of a connection without a server: how a value read
// from a table is shown in a grid cell (GetGridText, per database system),
// and how a grid row becomes the columns' edited values.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "DCItem.h"
#include "GatewayDouble.h"
#include "KelvoGrid.h"
#include "KelvoRecords.h"
#include "KelvoTxTable.h"

namespace {

struct GridTextCase {
    const char* driver;
    const char* type;
    const char* value;
    const char* shown;
};

constexpr const char* kSqlServer = "[ASP]SQL Server";
constexpr const char* kOracle = "[JSP]Oracle";
constexpr const char* kInformix = "[PHP]Informix";
constexpr const char* kSybase = "[PHP]Sybase";
constexpr const char* kMySQL = "[PHP]MySQL";
constexpr const char* kAccess = "[ASP]Microsoft Access Driver (*.mdb)";

const GridTextCase kGridText[] = {
    // NULL reads the same everywhere.
    {kSqlServer, "167", "NULL", "<Null>"},
    {kMySQL, "varchar", "NULL", "<Null>"},
    {kAccess, "202", "NULL", "<Null>"},
    // SQL Server: texts lose one outer quote each side, nothing inside.
    {kSqlServer, "167", "'abc'", "abc"},
    {kSqlServer, "231", "'it''s'", "it''s"},
    {kSqlServer, "175", "O'Brien", "O'Brien"},
    {kSqlServer, "61", "'2024-01-02 03:04:05.123'", "2024-01-02 03:04:05.123"},
    {kSqlServer, "58", "'2024-01-02 03:04'", "2024-01-02 03:04"},
    {kSqlServer, "173", "ABCD", "0xABCD"},
    {kSqlServer, "165", "0xAB", "0xAB"},
    {kSqlServer, "56", "'5'", "'5'"},
    // Oracle names its types; any letter case.
    {kOracle, "varchar2", "'x'", "x"},
    {kOracle, "NCLOB", "'long'", "long"},
    {kOracle, "DATE", "'01/02/2024'", "01/02/2024"},
    {kOracle, "NUMBER", "'1'", "'1'"},
    // Informix type codes.
    {kInformix, "0", "'a b'", "a b"},
    {kInformix, "13", "'v'", "v"},
    {kInformix, "7", "'01/02/2024'", "01/02/2024"},
    {kInformix, "10", "'2024-01-02 03:04:05'", "2024-01-02 03:04:05"},
    {kInformix, "2", "'1'", "'1'"},
    // Sybase type codes.
    {kSybase, "20", "'t'", "t"},
    {kSybase, "3", "FF", "0xFF"},
    {kSybase, "98", "0xFF", "0xFF"},
    {kSybase, "12", "'2024-01-02'", "2024-01-02"},
    {kSybase, "7", "'7'", "'7'"},
    // MySQL type names; a time within a day as hh:mm:ss, any other time as
    // it is (MySQL times pass 24 hours and carry fractions).
    {kMySQL, "VARCHAR", "'a'", "a"},
    {kMySQL, "longtext", "'b'", "b"},
    {kMySQL, "varchar", "O'Brien", "O'Brien"},
    {kMySQL, "datetime", "'2024-01-02 03:04:05'", "2024-01-02 03:04:05"},
    {kMySQL, "date", "'2024-01-02'", "2024-01-02"},
    {kMySQL, "time", "'3:4:5'", "03:04:05"},
    {kMySQL, "time", "12:30", "12:30:00"},
    {kMySQL, "time", "838:59:59", "838:59:59"},
    {kMySQL, "time", "-01:00:00", "-01:00:00"},
    {kMySQL, "time", "10:11:12.5", "10:11:12.5"},
    {kMySQL, "int", "'5'", "'5'"},
    // The data-access types of the other systems.
    {kAccess, "202", "'a'", "a"},
    {kAccess, "7", "#2024-01-02#", "2024-01-02"},
    {kAccess, "135", "'2024-01-02 03:04:05'", "2024-01-02 03:04:05"},
    // A text that is no date is shown as it is, not as a date nobody
    // stored: an unchanged cell must not become a change.
    {kAccess, "7", "soon", "soon"},
    {kAccess, "3", "'3'", "'3'"},
};

TEST(GridText, PerSystemAndType) {
    for (const auto& c : kGridText)
        EXPECT_EQ(GetGridText(c.type, c.value, c.driver), c.shown) << c.driver << " " << c.type << " " << c.value;
}

// A table of two columns, each named in the grid's header; one data row.
struct RowFixture {
    RowFixture() {
        tab = std::make_shared<TabItem>();
        tab->TabName = "t";
        tab->Driver = kMySQL;
        auto cols = std::make_shared<ColItems>();
        cols->Add("id", "int", 4, 10, 0, false, "", "", false, tab);
        cols->Add("name", "varchar", 40, 0, 0, true, "", "", false, tab);
        tab->SetColItems(cols);
        grid.SetTextMatrix(0, 1, "id");
        grid.SetTextMatrix(0, 2, "name");
        grid.SetRow(1);
    }
    DCItem conn;
    std::shared_ptr<TabItem> tab;
    KelvoMemGrid grid{2, 3};
};

TEST(GridRow, ACellIsKeptAsTypedForTheLiteralWriter) {
    // Quotes and backslashes stay as typed: the literal writer escapes them
    // once, and a second escape here would store another text.
    const char* typed[] = {"O'Brien", "''", "ends in \\", "C:\\new", "中文 😀"};
    for (const char* v : typed) {
        RowFixture f;
        f.grid.SetTextMatrix(1, 1, "7");
        f.grid.SetTextMatrix(1, 2, v);
        bool vertical = false;
        f.conn.GetValueFromGrid(f.tab, f.grid, vertical);
        ASSERT_EQ(f.conn.OptStatus(), 0) << f.conn.OptString();
        EXPECT_EQ(f.tab->ColItems()->Item(2)->NewValue(), v);
        EXPECT_EQ(f.tab->ColItems()->Item(1)->NewValue(), "7");
    }
}

TEST(GridRow, VerticalLayoutAndTabsShownAsBlanks) {
    RowFixture f;
    KelvoMemGrid g(3, 2);
    g.SetTextMatrix(1, 0, "id");
    g.SetTextMatrix(2, 0, "name");
    g.SetRow(1);
    f.tab->ColItems()->Item(1)->Value = "1";
    f.tab->ColItems()->Item(2)->Value = "a\tb";
    bool vertical = true;
    f.conn.PutValueToGrid(f.tab, g, vertical);
    ASSERT_EQ(f.conn.OptStatus(), 0) << f.conn.OptString();
    EXPECT_EQ(g.TextMatrix(1, 1), "1");
    EXPECT_EQ(g.TextMatrix(2, 1), "a    b");
    g.SetTextMatrix(2, 1, "x'y");
    f.conn.GetValueFromGrid(f.tab, g, vertical);
    ASSERT_EQ(f.conn.OptStatus(), 0) << f.conn.OptString();
    EXPECT_EQ(f.tab->ColItems()->Item(2)->NewValue(), "x'y");
}

// A SQL Server table names no database in its statements: they must run in
// the table's own database, whatever the catalogue client read last. The
// double answers any statement and keeps the database each was sent to.
TEST(RowEdits, RunInTheTablesOwnDatabase) {
    apptest::TempHome home;
    apptest::AppHost host;
    DBApp app;
    app.SetIsLinkKelvoSrv(false);
    app.SetListener(&host);
    app.LoadConnItems();
    kelvotest::GatewayDouble gw;
    gw.SetHandler([](const kelvotest::HttpRequest& r) {
        const std::string opt = r.Field("Opt");
        if (opt == "T")
            return kelvotest::HttpReply::Text(
                "OK<Version>2.2.0</Version><KelvoScript>ASP</KelvoScript><WebSite>IIS</WebSite>");
        if (opt != "E") return kelvotest::HttpReply::Text("OK");
        if (r.Field("SQL").find("[gone]") != std::string::npos)
            return kelvotest::HttpReply::Text("Invalid object name 'gone'.");
        if (r.Field("SQL").rfind("select count(*)", 0) == 0)
            return kelvotest::HttpReply::Text(kelvotest::GatewayAnswer({"n"}, {{"1"}}, 1));
        return kelvotest::HttpReply::Text(kelvotest::GatewayAnswer({}, {}, 1, 1));
    });

    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
    const std::map<std::string, std::string> d = {
        {"DBConnName", "c"}, {"ConnType", "1"}, {"Driver", kSqlServer}, {"ConnUrl", gw.Url()},
        {"ConnStr", "server=srv;database=main;"}, {"Uid", "sa"}, {"CmdTimeout", "30"}, {"ConnTimeout", "5"},
        {"IsSavePwd", "True"}, {"IsUseRemDB", "False"}, {"GroupName", "My Group"}};
    for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
    auto c = std::make_shared<DCItem>();
    c->FillFromDefinition(*ss, &app);
    app.WebDCItems()->AddDCItem(c);
    c->ConnKelvo();
    ASSERT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();

    // A table "t" of the database "other", its details as read.
    auto other = c->KelvoItems()->Add("other", 0, false, "", {}, "", c);
    auto t = other->Tables()->Add("dbo", "t", xpTabType_Table, "", 0, 0, {}, {}, other);
    auto id = t->ColItems()->Add("id", "56", 4, 10, 0, false, "", "", false, t);
    t->ColItems()->Add("v", "167", 10, 0, 0, true, "", "", false, t);
    t->IdxItems()->Add("PK_t", true, xpIdxType_PrimaryKey, false, "")->ColItems->AddCopy(*id, "", false, t);
    t->Expanded = true;

    auto row = [&](const char* key, const char* v) {
        t->ColItems()->Item(1)->Value = key;
        t->ColItems()->Item(2)->Value = "x";
        t->ColItems()->Item(1)->SetNewValue(key);
        t->ColItems()->Item(2)->SetNewValue(v);
    };
    const auto statements = [&] {
        std::vector<std::string> v;
        for (const auto& r : gw.Requests())
            if (r.Field("Opt") == "E") v.push_back(r.Field("DB") + ": " + r.Field("SQL"));
        gw.ClearLog();
        return v;
    };
    // The catalogue client is in the connection's own database.
    c->KelvoAppForSchema().SetCurrDatabase("main");
    gw.ClearLog();
    row("1", "y");
    c->UpdateTabInf(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    row("1", "x");
    c->DelRow(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    row("", "");
    t->ColItems()->Item(1)->SetNewValue("2");
    t->ColItems()->Item(2)->SetNewValue("n");
    c->AddNewRow(t);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(c->GetTabRows(t), 1);
    const auto sent = statements();
    EXPECT_EQ(sent.size(), 4u) << ::testing::PrintToString(sent);
    for (const auto& s : sent) EXPECT_EQ(s.rfind("other: ", 0), 0u) << s;

    // No value changed: done, and nothing sent.
    row("1", "x");
    host.Events.clear();
    c->UpdateTabInf(t);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(host.Of("SayMessage(1,").size(), 1u);
    EXPECT_TRUE(statements().empty());

    // A NULL key value addresses no row: refused, nothing sent.
    row("NULL", "y");
    c->UpdateTabInf(t);
    EXPECT_NE(c->OptStatus(), 0);
    row("NULL", "x");
    c->DelRow(t);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_TRUE(statements().empty());

    // A value that cannot reach the database as it is (no UTF-8, or U+FFFD
    // where a gateway lost a character) finds no row and is stored by no
    // edit: refused with the reason, nothing sent.
    const std::string lost = "a\xEF\xBF\xBD", broken = "a\xFF";
    for (const std::string& key : {lost, broken}) {
        row(key.c_str(), "y");
        c->UpdateTabInf(t);
        EXPECT_NE(c->OptString().find("U+FFFD"), std::string::npos) << c->OptString();
        row(key.c_str(), "x");
        c->DelRow(t);
        EXPECT_NE(c->OptString().find("U+FFFD"), std::string::npos) << c->OptString();
    }
    row("1", broken.c_str());
    c->UpdateTabInf(t);
    EXPECT_NE(c->OptString().find("U+FFFD"), std::string::npos) << c->OptString();
    row("", "");
    t->ColItems()->Item(1)->SetNewValue("3");
    t->ColItems()->Item(2)->SetNewValue(lost);
    c->AddNewRow(t);
    EXPECT_NE(c->OptString().find("U+FFFD"), std::string::npos) << c->OptString();
    EXPECT_TRUE(statements().empty());
    // Every character does travel, the private-use ones included.
    row("1", "\xEE\x9E\x8D\xF0\xA0\x82\x87\xEF\xB8\x90");
    c->UpdateTabInf(t);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(statements().size(), 1u);

    // A count that fails is -1, in the table's Rows too.
    auto gone = other->Tables()->Add("dbo", "gone", xpTabType_Table, "", 0, 0, {}, {}, other);
    gone->Rows = 5;
    EXPECT_EQ(c->GetTabRows(gone), -1);
    EXPECT_NE(c->OptStatus(), 0);
    EXPECT_EQ(gone->Rows, -1);
}

}  // namespace
