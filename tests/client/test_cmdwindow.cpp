// The command window's decisions without a window: how a result page
// fills, the ORDER BY text of the selected columns, the recent-script
// captions, the row-edit commands per grid state, and the recovery file.
#include <gtest/gtest.h>

#include "CmdWindowLogic.h"
#include "TestSettings.h"
#include "WebRecordset.h"

using namespace kelvo::frame;

namespace {

std::shared_ptr<WebRecordset> Rows(int n) {
    std::string a = "OK<Fields><Field Name=\"id\" Type=\"3\" DefinedSize=\"4\"><Field Name=\"t\" Type=\"200\" "
                    "DefinedSize=\"9\"></Fields>";
    for (int i = 1; i <= n; ++i)
        a += "<RowValue><~0_>" + std::to_string(i) + "</~0_><~1_>" + (i % 2 ? "x  " : "<Null>") + "</~1_></RowValue>";
    a += "<Head><EOF>1</EOF></Head>";
    auto rs = std::make_shared<WebRecordset>(nullptr);
    rs->FillXmlText(a, 2);
    return rs;
}

}  // namespace

TEST(CmdWindowLogic, AResultFillsOnePageAtATime) {
    kelvotest::ScopedSettings settings;
    auto rs = Rows(250);
    ASSERT_EQ(rs->OptStatus(), 0) << rs->OptString();
    int32_t begin = 0, end = 0;
    std::vector<std::vector<std::string>> got;
    auto add = [&](std::vector<std::string>&& r) { got.push_back(std::move(r)); };
    EXPECT_EQ(FillResultPage(*rs, 100, 0, begin, end, add), 100);
    EXPECT_EQ(begin, 100);
    EXPECT_EQ(end, 100);
    ASSERT_EQ(got.size(), 100u);
    // Texts are right-trimmed; NULL shows as "<Null>".
    EXPECT_EQ(got[0], (std::vector<std::string>{"1", "x"}));
    EXPECT_EQ(got[1], (std::vector<std::string>{"2", "<Null>"}));
    // The row shown last stays current: a page moved on from there goes on
    // with the next row.
    EXPECT_EQ(rs->CurrRowNo(), 100);
    rs->MoveNext();
    got.clear();
    EXPECT_EQ(FillResultPage(*rs, 100, 0, begin, end, add), 100);
    EXPECT_EQ(got.front()[0], "101");

    // A gateway limit (QryMaxRows) takes every row held.
    auto all = Rows(250);
    got.clear();
    EXPECT_EQ(FillResultPage(*all, 100, 500, begin, end, add), 250);
    EXPECT_TRUE(all->IsEOF());
    // An empty result adds nothing.
    auto none = Rows(0);
    EXPECT_EQ(FillResultPage(*none, 100, 0, begin, end, add), 0);
}

TEST(CmdWindowLogic, OrderByTextOfQuotedColumns) {
    EXPECT_EQ(OrderByColumns({"`a`", "`b`"}, false), "`a`,`b` ");
    EXPECT_EQ(OrderByColumns({"`a`", "`b`"}, true), "`a` desc,`b` desc ");
    // A name that holds a quote or a comment mark arrives quoted: nothing of
    // it is read as SQL.
    EXPECT_EQ(OrderByColumns({"[x]] --]"}, true), "[x]] --] desc ");
}

TEST(CmdWindowLogic, RecentScriptCaptions) {
    EXPECT_EQ(RecentScriptCaption(1, "/home/u/a.sql", false), "&1 /home/u/a.sql");
    EXPECT_EQ(RecentScriptCaption(2, "/home/u/a.sql", true), "&2 => /home/u/a.sql");
    const std::string longPath = "/home/someone/projects/customer-database/scripts/reports/monthly/sales_by_region.sql";
    ASSERT_GT(longPath.size(), 60u);
    EXPECT_EQ(RecentScriptCaption(3, longPath, false),
              "&3 /home/someone/projects/customer-database/scripts/.../sales_by_region.sql");
    // A folder cut inside a multi-byte character loses the whole character.
    const std::string cn = "/数据/数据库脚本/数据库脚本/数据库脚本/报表/每月的/销售.sql";
    const std::string shown = RecentScriptCaption(1, cn, false);
    EXPECT_NE(shown.find("/.../销售.sql"), std::string::npos) << shown;
    EXPECT_LE(shown.size(), 3 + 56 + 5 + std::string("销售.sql").size());
}

TEST(CmdWindowLogic, EditCommandsFollowTheGridState) {
    struct Case {
        GridEditInfo g;
        EditCommandState want;
    };
    GridEditInfo keyed;
    keyed.HasColsType = true;
    keyed.View = xpRightView_TabContent;
    keyed.HasKey = true;
    keyed.GridTab = keyed.GridVisible = true;
    keyed.GridRows = 5;
    auto with = [&](auto f) {
        GridEditInfo g = keyed;
        f(g);
        return g;
    };
    const Case cases[] = {
        // browse state
        {keyed, {true, true, true, false, true}},
        // edit state, several rows; an open cell editor leaves Ctrl+N and Ctrl+Y on
        {with([](GridEditInfo& g) { g.IsReadOnly = false; }), {true, true, true, true, true}},
        {with([](GridEditInfo& g) { g.IsReadOnly = false, g.CellEditorVisible = true; }),
         {true, true, true, true, true}},
        // edit state with at most one data row: only a new row
        {with([](GridEditInfo& g) { g.IsReadOnly = false, g.GridRows = 2; }), {true, false, false, false, true}},
        // a new row being typed
        {with([](GridEditInfo& g) { g.IsAddNewRow = true; }), {true, false, false, false, true}},
        // the message tab in front
        {with([](GridEditInfo& g) { g.GridTab = false; }), {false, false, false, false, false}},
        // no key, or a statement's result: nothing to edit
        {with([](GridEditInfo& g) { g.HasKey = false; }), {false, false, false, false, true}},
        {with([](GridEditInfo& g) { g.View = xpRightView_SQLResult; }), {false, false, false, false, true}},
    };
    int i = 0;
    for (const Case& c : cases) {
        const EditCommandState s = EditCommands(c.g);
        EXPECT_EQ(s.AddNewRow, c.want.AddNewRow) << i;
        EXPECT_EQ(s.DelRow, c.want.DelRow) << i;
        EXPECT_EQ(s.EditMode, c.want.EditMode) << i;
        EXPECT_EQ(s.EditModeShowsBrowse, c.want.EditModeShowsBrowse) << i;
        EXPECT_EQ(s.MultiRows, c.want.MultiRows) << i;
        ++i;
    }
}

TEST(CmdWindowLogic, RecoveryFileKeepsEveryTextAndRefusesOthers) {
    const std::vector<RecoveredScript> in = {
        {"demo", "/tmp/a.sql", "SELECT 1;\r\nName 3\nText 9\n"},
        {"另一个", "", std::string("a\0b\n", 4)},
    };
    std::vector<RecoveredScript> out;
    ASSERT_TRUE(ParseRecoveryFile(RecoveryFileText(in), out));
    EXPECT_EQ(out, in);
    const std::string good = RecoveryFileText(in);
    for (const std::string& bad : {std::string(), std::string("hello"), good.substr(0, good.size() - 3),
                                   good.substr(0, good.find("Path")) + "Path 99999999999999\n",
                                   good + "Name 1\nx\n"}) {
        out = {{"keep", "", ""}};
        EXPECT_FALSE(ParseRecoveryFile(bad, out)) << bad;
        EXPECT_EQ(out.size(), 1u);
    }
    EXPECT_TRUE(ParseRecoveryFile(RecoveryFileText({}), out));
    EXPECT_TRUE(out.empty());
}
