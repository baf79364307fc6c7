// The result grid's logic on a grid in memory: width fitting, the cell-entry
// state machine with its snapshot, commit and roll-back, the end row, keys,
// and copying.
#include <gtest/gtest.h>

#include "FakeControls.h"
#include "MfgText.h"
#include "ZoMfgItem.h"

using kelvo::ui::TextUnits;

namespace {

struct Commit {
    int32_t row;
    std::vector<std::string> snapshot;  // columns 1..
    std::vector<std::string> values;
};

// The owner of the grid, as the main window is: records what it is told.
class Owner : public ZoMfgItemEvents {
public:
    explicit Owner(ZoMfgItem& m) : mfg(m) {}
    void CommitRow(int32_t Row, bool& IsCancel) override {
        Commit c{Row, {}, mfg.GetRowValues(Row)};
        c.snapshot.assign(mfg.Snapshot().begin() + 1, mfg.Snapshot().end());
        commits.push_back(c);
        if (failNewRow && Row == mfg.NewRowNo) mfg.IsAddNewRowFailNow = true;
        IsCancel = cancel;
    }
    void EndRowEnter() override { ++endRowEnters; }
    void NewRowCancelled() override { ++newRowCancelled; }
    void CopyCells() override { ++copies; }

    ZoMfgItem& mfg;
    std::vector<Commit> commits;
    bool cancel = false, failNewRow = false;
    int endRowEnters = 0, newRowCancelled = 0, copies = 0;
};

class Grid : public ::testing::Test {
protected:
    Grid() {
        mfg.BindControl(&grid, &txt, &cbo);
        mfg.SetEvents(&owner);
        mfg.CurrRowFlag = "*";
        mfg.AskYesNo = [this](const std::string& prompt, const std::string&) {
            asked.push_back(prompt);
            return answerYes;
        };
    }

    // Fills the grid the way the main window shows a result: titles, rows
    // without drawing, the end row and numbers, the edit state, widths, and
    // the first cell.
    void Fill(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows,
              const std::string& colsType, bool editable) {
        grid.SetRedraw(false);
        mfg.SetIsReadOnly(true);
        mfg.AddTitle(titles, static_cast<int32_t>(titles.size()), 1, colsType);
        for (const auto& r : rows) mfg.AddRow(r, -1, false);
        mfg.OptEndRow(true, 0);
        if (editable) mfg.SetIsReadOnly(false);
        mfg.MaxDispCols(-1, true, true);
        mfg.ReSize();
        grid.SetRedraw(true);
        grid.SetFocus();
        if (grid.Rows() > 1 && grid.Cols() > 1) grid.SetRowCol(1, 1);
    }
    void FillPeople(bool editable = true) {
        Fill({"id", "name"}, {{"1", "ann"}, {"2", "bob"}, {"3", "cy"}}, "<1>T</1><2>T</2>", editable);
    }

    FakeFocus focus;
    FakeGrid grid{&focus};
    FakeTextBox txt{&focus};
    FakeComboBox cbo{&focus};
    ZoMfgItem mfg;
    Owner owner{mfg};
    bool answerYes = true;
    std::vector<std::string> asked;
};

}  // namespace

// ---- widths ----

TEST(MfgWidth, TextUnitsCountDoubleByteCharactersAsTwoPointOne) {
    EXPECT_DOUBLE_EQ(TextUnits("abc"), 3);
    EXPECT_NEAR(TextUnits("ab中文c"), 7.2, 1e-9);
    EXPECT_DOUBLE_EQ(TextUnits(""), 0);
    // A character of four bytes in the code page is a wide one too, not
    // four characters wide.
    EXPECT_NEAR(TextUnits("a😀𠀀"), 5.2, 1e-9);
    EXPECT_NEAR(TextUnits("Ärzte"), 6.1, 1e-9);
}

// An empty table in the edit state: its one row is the new row, numbered
// "1" and marked current ("1*"); the number column is wide enough for both.
TEST_F(Grid, TheNewRowOfAnEmptyTableShowsItsNumberAndMarkWhole) {
    Fill({"id", "name"}, {}, "<1>T</1><2>T</2>", true);
    mfg.DoEnterCell("test");
    EXPECT_EQ(grid.TextMatrix(1, 0), "1*");
    EXPECT_GE(grid.ColWidth(0), static_cast<int32_t>((TextUnits("1*") + 1) * grid.CharWidth()));
}

TEST_F(Grid, ColumnFittingInCharacterUnits) {
    struct Case {
        std::string title;
        std::vector<std::string> cells;
        double units;
    } cases[] = {
        {"ab中文c", {}, 8.2},                   // title + 1
        {"123", {}, 5},                         // numeric title: + 1 more
        {"id", {"12345"}, 6},                   // numeric cell: + 1
        {"t", {"longer text"}, 11},             // a text cell as long as it is
        {"t", {std::string(300, 'x')}, 100},    // capped at MaxCharOfCol
        {"name", {"中文中文中文中文中文"}, 21},  // ten double-byte characters
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& cell : c.cells) rows.push_back({cell});
        Fill({c.title}, rows, "", false);
        EXPECT_NEAR(mfg.FitColUnits(1, false), c.units, 1e-9) << c.title;
        EXPECT_EQ(grid.ColWidth(1) >= static_cast<int32_t>(c.units * grid.CharWidth()), true) << c.title;
    }
}

TEST_F(Grid, RowNumberColumnMakesRoomForTheMarker) {
    std::vector<std::vector<std::string>> rows(12, {"x"});
    Fill({"a"}, rows, "", false);
    // "12" plus one for a number plus the marker "*".
    EXPECT_NEAR(mfg.FitColUnits(0, false), 4, 1e-9);
    EXPECT_EQ(grid.TextMatrix(1, 0), "1*");
}

TEST_F(Grid, LastColumnTakesTheRestOfTheGridWidth) {
    grid.width = 600;
    Fill({"a", "b"}, {{"x", "y"}}, "", false);
    int32_t sum = 0;
    for (int32_t c = 0; c < grid.Cols(); ++c) sum += grid.ColWidth(c);
    EXPECT_GT(grid.ColWidth(2), grid.ColWidth(1));
    EXPECT_LE(sum, 600);
    EXPECT_GE(sum, 600 - 10);
}

// ---- filling ----

TEST_F(Grid, FillNumbersRowsAndKeepsABlankEndRowWhenEditable) {
    FillPeople(true);
    EXPECT_EQ(grid.Rows(), 5);  // titles, three rows, the blank end row
    EXPECT_EQ(mfg.EndRow(), 3);
    EXPECT_EQ(grid.Column0(), (std::vector<std::string>{"", "1*", "2", "3", ""}));
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);

    FillPeople(false);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(mfg.EndRow(), 3);
}

// ---- cell entry, commit and roll-back ----

TEST_F(Grid, FirstEditAfterAFillIsCommitted) {
    FillPeople();
    ASSERT_TRUE(txt.Visible());
    txt.Type("11");
    grid.Click(2, 1);
    ASSERT_EQ(owner.commits.size(), 1u);
    EXPECT_EQ(owner.commits[0].row, 1);
    EXPECT_EQ(owner.commits[0].snapshot, (std::vector<std::string>{"1", "ann"}));
    EXPECT_EQ(owner.commits[0].values, (std::vector<std::string>{"11", "ann"}));
}

TEST_F(Grid, MovingWithoutChangesWritesNothingAndAChangeIsWrittenOnce) {
    FillPeople();
    grid.Click(2, 2);
    grid.Click(3, 1);
    grid.Click(1, 2);
    EXPECT_TRUE(owner.commits.empty());

    txt.Type("ada");
    grid.Click(1, 1);  // same row: nothing yet
    EXPECT_TRUE(owner.commits.empty());
    grid.Click(3, 1);
    grid.Click(2, 1);
    ASSERT_EQ(owner.commits.size(), 1u);
    EXPECT_EQ(owner.commits[0].row, 1);
}

TEST_F(Grid, ACancelledCommitPutsTheRowBackAndStaysOnIt) {
    FillPeople();
    txt.Type("99");
    owner.cancel = true;
    grid.Click(3, 2);
    ASSERT_EQ(owner.commits.size(), 1u);
    EXPECT_EQ(grid.TextMatrix(1, 1), "1");
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(txt.Text(), "1");
}

TEST_F(Grid, TheSnapshotAlwaysBelongsToTheRowBeingLeft) {
    // Column 2 is not editable, so a click there leaves the focus in the grid.
    Fill({"id", "name"}, {{"1", "ann"}, {"2", "bob"}, {"3", "cy"}}, "<1>T</1>", true);
    txt.Type("11");
    grid.Click(1, 2);
    EXPECT_TRUE(owner.commits.empty());
    focus.Move(nullptr);  // the grid loses the focus: row 1 is written
    ASSERT_EQ(owner.commits.size(), 1u);

    grid.Click(3, 1);
    txt.Type("33");
    grid.Click(2, 1);
    ASSERT_EQ(owner.commits.size(), 2u);
    EXPECT_EQ(owner.commits[1].row, 3);
    EXPECT_EQ(owner.commits[1].snapshot, (std::vector<std::string>{"3", "cy"}));
}

TEST_F(Grid, LeavingTheGridFromTheEditorWritesTheRow) {
    FillPeople();
    txt.Type("ann2");
    focus.Move(nullptr);
    ASSERT_EQ(owner.commits.size(), 1u);
    EXPECT_FALSE(txt.Visible());
    EXPECT_EQ(txt.Text(), "");
    EXPECT_EQ(grid.TextMatrix(1, 1), "ann2");
}

TEST_F(Grid, EscapeOnAnEditedRowRestoresIt) {
    FillPeople();
    grid.Click(2, 2);
    txt.Type("robert");
    txt.KeyUp(ctlKey_Escape);
    EXPECT_EQ(grid.TextMatrix(2, 2), "bob");
    EXPECT_EQ(txt.Text(), "bob");
    grid.Click(3, 1);
    EXPECT_TRUE(owner.commits.empty());
}

TEST_F(Grid, ABrowsingGridShowsItsCellsReadOnly) {
    FillPeople(false);
    EXPECT_TRUE(txt.Visible());
    EXPECT_TRUE(txt.Locked());
}

// ---- new rows ----

TEST_F(Grid, NewRowAtTheTopAndEscapeAsksBeforeDroppingIt) {
    FillPeople(false);
    mfg.AddNewNow();
    ASSERT_TRUE(mfg.IsAddNewRow);
    EXPECT_EQ(mfg.NewRowNo, 1);
    EXPECT_EQ(grid.Column0(), (std::vector<std::string>{"", "1*", "2", "3", "4"}));
    EXPECT_FALSE(txt.Locked());
    txt.Type("9");

    answerYes = false;
    txt.KeyUp(ctlKey_Escape);
    ASSERT_EQ(asked, (std::vector<std::string>{"是否放弃新增行?"}));
    EXPECT_TRUE(mfg.IsAddNewRow);
    EXPECT_EQ(grid.Rows(), 5);

    answerYes = true;
    txt.KeyUp(ctlKey_Escape);
    EXPECT_FALSE(mfg.IsAddNewRow);
    EXPECT_EQ(mfg.NewRowNo, 0);
    EXPECT_EQ(owner.newRowCancelled, 1);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(1, 1), "1");
    EXPECT_EQ(grid.Column0(), (std::vector<std::string>{"", "1*", "2", "3"}));
    EXPECT_TRUE(owner.commits.empty());
}

TEST_F(Grid, EnterOnTheEndRowAfterAFailedNewRowCommitStaysOnTheRow) {
    // An empty table in the edit state: row 1 is the new row, row 2 the blank end row.
    Fill({"id", "name"}, {}, "<1>T</1><2>T</2>", true);
    ASSERT_EQ(mfg.NewRowNo, 1);
    ASSERT_EQ(mfg.EndRow(), 1);
    grid.Click(1, 1);
    txt.Type("7");
    owner.failNewRow = true;
    owner.cancel = true;
    txt.KeyUp(ctlKey_Return);
    ASSERT_EQ(owner.commits.size(), 1u);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_FALSE(mfg.NowToCommitNewRow);
    EXPECT_EQ(grid.TextMatrix(1, 1), "7");  // what was typed stays to be corrected
    EXPECT_TRUE(txt.Visible());

    // Corrected and committed: the end-row event follows and the cell moves on.
    owner.failNewRow = owner.cancel = false;
    txt.Type("8");
    const int endRowEnters = owner.endRowEnters;
    txt.KeyUp(ctlKey_Return);
    ASSERT_EQ(owner.commits.size(), 2u);
    EXPECT_TRUE(mfg.NowToCommitNewRow);
    EXPECT_EQ(owner.endRowEnters, endRowEnters + 1);
    EXPECT_EQ(grid.Row(), 2);
}

TEST_F(Grid, AOneRowTableKeepsItsRowWhenEditingStarts) {
    Fill({"id"}, {{"5"}}, "<1>T</1>", true);
    EXPECT_EQ(mfg.NewRowNo, 0);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(1, 1), "5");
}

// ---- end row and keys ----

TEST_F(Grid, TwoEndRowTriggersRaiseTheEventOnce) {
    FillPeople(false);
    grid.SetFocus();
    grid.SetRowCol(3, 2);  // entering the end row
    grid.KeyUp(ctlKey_Down);  // and the key's release
    EXPECT_EQ(owner.endRowEnters, 1);
    grid.Scroll();
    grid.Scroll();
    EXPECT_EQ(owner.endRowEnters, 2);
}

TEST_F(Grid, KeysInTheCellEditor) {
    FillPeople();
    txt.KeyUp(ctlKey_End);
    EXPECT_EQ(grid.Col(), 1);  // the first End only arms
    txt.KeyUp(ctlKey_End);
    EXPECT_EQ(grid.Col(), 2);
    txt.KeyUp(ctlKey_Home);
    txt.KeyUp(ctlKey_Left);  // another key between: Home is armed no more
    txt.KeyUp(ctlKey_Home);
    EXPECT_EQ(grid.Col(), 2);
    txt.KeyUp(ctlKey_Home);
    EXPECT_EQ(grid.Col(), 1);

    txt.KeyUp(ctlKey_Down);
    EXPECT_EQ(grid.Row(), 2);
    txt.KeyUp(ctlKey_End, ctlShift_Ctrl);
    EXPECT_EQ(grid.Row(), 3);
    txt.KeyUp(ctlKey_Up);
    EXPECT_EQ(grid.Row(), 2);
    txt.KeyUp(ctlKey_Home, ctlShift_Ctrl);
    EXPECT_EQ(grid.Row(), 1);

    int16_t tab = ctlKey_Tab;
    txt.ev->txt_KeyDown(tab, 0);
    EXPECT_EQ(tab, 0);  // taken by the grid
    EXPECT_EQ(grid.Col(), 2);

    txt.SetSel(0, 0);
    txt.KeyUp(ctlKey_Left);  // at the start of the text: previous column
    EXPECT_EQ(grid.Col(), 1);
    txt.SetSel(txt.TextLength(), 0);
    txt.KeyUp(ctlKey_Right);
    EXPECT_EQ(grid.Col(), 2);
}

TEST_F(Grid, CtrlCInTheGridAsksTheOwnerToCopy) {
    FillPeople(false);
    grid.KeyUp(ctlKey_C, ctlShift_Ctrl);
    EXPECT_EQ(owner.copies, 1);
}

// ---- copying ----

TEST(MfgCopy, Area) {
    using kelvo::ui::CopyArea;
    EXPECT_EQ(CopyArea({{"a\tb"}}, "\t", "\r\n"), "a\tb");  // one cell as it is
    EXPECT_EQ(CopyArea({{"a\tb", "c"}}, "\t", "\r\n"), "a    b\tc\r\n");
    EXPECT_EQ(CopyArea({{"x,y", "1\r\n2"}, {"", "z"}}, ",", "\r\n"), "x y,1 2\r\n,z\r\n");
}

TEST(MfgCopy, ColumnNamesAndDataAsConditions) {
    using kelvo::ui::ColNameAndData;
    struct Case {
        std::vector<std::string> values;
        std::string line;
    } cases[] = {
        {{"1"}, "id = 1"},
        {{"<Null>"}, "id IS NULL"},
        {{"1", "<Null>"}, "id IN(1,NULL)"},
        {{"O'Brien"}, "id = 'O''Brien'"},
        {{"a", "it's"}, "id IN('a','it''s')"},
        {{"007"}, "id = '007'"},
        {{" 7"}, "id = ' 7'"},
        {{"1,000"}, "id = '1,000'"},
        {{"&H10"}, "id = '&H10'"},
        {{"-1.5e3"}, "id = -1.5e3"},
        {{"0.25"}, "id = 0.25"},
        {{""}, "id = ''"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColNameAndData({"id"}, {c.values}), c.line + "\r\n") << c.line;
    EXPECT_EQ(ColNameAndData({"a", "b"}, {{"1"}, {"x"}}), "a = 1\r\nb = 'x'\r\n");
}

TEST_F(Grid, CopyCommandsFollowTheSelection) {
    Fill({"id", "name"}, {{"1", "ann"}, {"<Null>", "bob"}}, "", false);
    grid.SetRowCol(1, 1);
    grid.SetRowSel(2);
    grid.SetColSel(2);
    EXPECT_EQ(mfg.CopyMfgArea("\t", "\r\n"), "1\tann\r\n<Null>\tbob\r\n");
    EXPECT_EQ(mfg.CopyMfgColName(","), "id,name");
    EXPECT_EQ(mfg.CopyMfgColNameAndData(), "id IN(1,NULL)\r\nname IN('ann','bob')\r\n");
    grid.SetRowCol(2, 2);
    EXPECT_EQ(mfg.CopyMfgArea("\t", "\r\n"), "bob");
}
