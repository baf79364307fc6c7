// Editing in the result grid: the browse and edit states of a keyed
// table's content, new rows, deleting a row, the cell window, and what the
// window does when the grid reports a finished row (a row edit through the
// connection, or a remark of a listed object). The statements themselves
// are the connection's (row edits) and the remarks store's.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "CmdWindowLogic.h"
#include "CommandBar.h"
#include "DCItem.h"
#include "KelvoRecords.h"
#include "QtControls.h"
#include "QtMfgGrid.h"
#include "ResultPane.h"
#include "frmMain.h"
#include "frmMultiEdit.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

// The table object's columns as the grid wrapper writes a row into them.
class TabColumns final : public MfgColumnSink {
public:
    // The sink keeps only a reference, so the table item must outlive it; each use here builds it
    // on the stack for a single row copy.
    explicit TabColumns(TabItem& t) : t_(t) {}
    // With no column list the wrapper sees zero columns.
    int32_t ColumnCount() const override { return t_.ColItems() ? t_.ColItems()->Count() : 0; }
    // Value keeps the cell as it was read and NewValue the edited text, so one call carries both
    // the old and the new content of column col; col goes straight to Item unchecked.
    void SetColumnValues(int32_t col, const std::string& Value, const std::string& NewValue) override {
        const auto& c = t_.ColItems()->Item(col);
        c->Value = Value;
        c->SetNewValue(NewValue);
    }

private:
    TabItem& t_;
};

}  // namespace

// Gathers the grid's state into a GridEditInfo, lets EditCommands decide which edit commands
// apply, and sets the menu item, the pop-up item and the toolbar button of each command to match;
// every editing step in this file ends by calling it.
void frmMain::OptMenuButtonForBrowTabContent() {
    ZoMfgItem& mfg = result_->GridItem();
    GridEditInfo g;
    g.HasColsType = !mfg.ColsType().empty();
    // Without an application the view counts as the connection's information view.
    g.View = app_ ? app_->CurrRightView : xpRightView_DBConnInf;
    auto tab = app_ ? app_->CurrRightWebTabItem() : nullptr;
    g.HasKey = tab && tab->IsHasKey();
    // Only the result pane's tab with the key "Grid" counts as the grid tab.
    g.GridTab = result_->TabKey() == "Grid";
    g.GridVisible = result_->Grid()->isVisible();
    g.IsAddNewRow = mfg.IsAddNewRow;
    g.IsReadOnly = mfg.IsReadOnly();
    g.GridRows = mfg.Grid() ? mfg.Grid()->Rows() : 0;
    g.CellEditorVisible = result_->CellEditor()->isVisible();
    const EditCommandState s = EditCommands(g);
    for (const char* n : {"mnuQuery_AddNewRow", "pmuQryResult_AddNewRow"}) bar_->SetItemEnabled(n, s.AddNewRow);
    bar_->SetButtonEnabled("AddNewRow", s.AddNewRow);
    for (const char* n : {"mnuQuery_DelRow", "pmuQryResult_DelRow"}) bar_->SetItemEnabled(n, s.DelRow);
    for (const char* n : {"mnuQuery_EditMode", "pmuQryResult_EditMode"}) {
        bar_->SetItemEnabled(n, s.EditMode);
        const std::string text = s.EditModeShowsBrowse ? MLText("_ToViewModeStatus1", "进入浏览状态(&B)")
                                                       : MLText("_ToEditModeStatus1", "进入编辑状态(&E)");
        // The caption is written only when it differs, so an unchanged state does not reset the
        // action's text.
        if (QAction* a = MenuItem(n); a && FromQ(a->text()) != text) a->setText(ToQ(text));
    }
    bar_->SetButtonEnabled("EditMode", s.EditMode);
    // A missing button leaves only the tool tip unset; the menu items are already done.
    if (QAction* b = Button("EditMode")) {
        // The edit mode's tool tip shares its text with the menu item: shown
        // without the item's accelerator.
        const std::string tip = s.EditModeShowsBrowse
                                    ? MLText("_ToViewModeStatus", "进入浏览状态")
                                    : WithoutAccelerator(MLText("_ToEditModeStatus1", "进入编辑状态(&E)"));
        if (FromQ(b->toolTip()) != tip) b->setToolTip(ToQ(tip));
    }
    for (const char* n : {"mnuQuery_MultiRows", "pmuQryResult_MultiRows"}) bar_->SetItemEnabled(n, s.MultiRows);
    bar_->SetButtonEnabled("MultiRows", s.MultiRows);
}

// Leaving the edit state first commits a changed current row of a table's content; a cancelled
// commit rolls the row back, a finished one becomes the new remembered values. Entering the edit
// state only clears read-only.
void frmMain::EditModeToggle() {
    ZoMfgItem& mfg = result_->GridItem();
    UiGrid* grid = mfg.Grid();
    if (!mfg.IsReadOnly()) {
        // Row 0 is the header, so a commit needs a data row; the remembered row wins over the
        // cursor's row when set, e.g. remembered 0 and cursor 4 commits row 4.
        if (app_ && app_->CurrRightView == xpRightView_TabContent && app_->CurrRightWebTabItem() && grid->Row() > 0) {
            bool cancel = false;
            if (mfg.IsRowValueChanged()) {
                OnCommitRow(mfg.RememberedRow() > 0 ? mfg.RememberedRow() : grid->Row(), cancel);
                if (cancel) mfg.RollBackRow();
                else mfg.RecNewRowValues();
            }
        }
        // The blank end row goes with the edit state.
        mfg.SetIsReadOnly(true);
    } else {
        mfg.SetIsReadOnly(false);
    }
    // NewRowNo survives only while a new row is being added; otherwise it goes back to 0.
    mfg.NewRowNo = mfg.IsAddNewRow ? mfg.NewRowNo : 0;
    OptMenuButtonForBrowTabContent();
}

// newRowFlag_ is set before anything else, so a row commit that runs during the steps below does
// not copy grid values into the columns.
void frmMain::AddNewRowCmd() {
    ZoMfgItem& mfg = result_->GridItem();
    newRowFlag_ = true;
    if (mfg.IsAddNewRow) {
        // A new row still pending must be committed first; if it cannot be, the cursor is already
        // back on it and no second row is started.
        if (!PendingRowCheck()) return;
    }
    // The toggle turns the edit state off, committing a changed row on the way.
    if (!mfg.IsReadOnly()) EditModeToggle();
    mfg.AddNewNow();
    OptMenuButtonForBrowTabContent();
}

// Returns true when no new row is pending or it commits; otherwise moves the cursor back to it and
// returns false.
bool frmMain::PendingRowCheck() {
    ZoMfgItem& mfg = result_->GridItem();
    if (result_->CellEditor()->isVisible()) {
        // Pending events are handled before the cell editor hides, so input still queued for it is
        // not lost.
        QApplication::processEvents();
        result_->CellEditor()->hide();
    }
    if (!mfg.IsAddNewRow || mfg.NewRowNo <= 0) return true;
    if (CommitNewRow(mfg.NewRowNo)) return true;
    UiGrid* grid = mfg.Grid();
    // kSeeMeExit is set only around the programmatic move and cleared right after, the same
    // bracket used around each grid change this file makes itself.
    grid->SetTag(kSeeMeExit);
    grid->SetRow(mfg.NewRowNo);
    grid->SetTag("");
    return false;
}

// Inserts the new row through the connection; on success it writes the identity value back, clears
// the new-row state and returns to the browse state.
bool frmMain::CommitNewRow(int32_t NewRowNo) {
    ZoMfgItem& mfg = result_->GridItem();
    // A failure recorded by OnCommitRow is consumed here: it returns false once without trying
    // another insert.
    if (mfg.IsAddNewRowFailNow) {
        mfg.IsAddNewRowFailNow = false;
        return false;
    }
    auto tab = app_ ? app_->CurrRightWebTabItem() : nullptr;
    auto conn = app_ ? app_->CurrRightWebDCItem() : nullptr;
    if (!tab || !conn) return false;
    TabColumns cols(*tab);
    if (!mfg.CopyValueToTabCols(cols, NewRowNo)) {
        MsgBox(mfg.OptString(), 16, FromQ(windowTitle()));
        return false;
    }
    conn->AddNewRow(tab);
    if (conn->OptStatus() != 0) {
        MsgBox(conn->OptString(), 16, FromQ(windowTitle()));
        UiGrid* grid = mfg.Grid();
        grid->SetTag(kSeeMeExit);
        grid->SetRow(NewRowNo);
        grid->SetTag("");
        return false;
    }
    UiGrid* grid = mfg.Grid();
    const int32_t id = tab->IdentityColIndex();
    // Identity index 0 means none; with id 2 and three columns, cell (NewRowNo, 2) gets the value
    // the connection left in column 2.
    if (id > 0 && tab->ColItems() && id <= tab->ColItems()->Count()) {
        grid->SetTag(kSeeMeExit);
        grid->SetTextMatrix(NewRowNo, id, tab->ColItems()->Item(id)->Value);
        grid->SetTag("");
        mfg.RecNewRowValues();
    }
    mfg.NewRowNo = 0;
    mfg.IsAddNewRow = false;
    mfg.IsAddNewRowFailNow = false;
    // TrueRows grows by one for the inserted row; DelRowCmd lowers it by one, never below zero.
    mfg.TrueRows += 1;
    newRowFlag_ = false;
    mfg.SetIsReadOnly(true);
    mfg.RecNewRowValues();
    OptMenuButtonForBrowTabContent();
    return true;
}

// Called when the grid reports a finished row: under the busy pointer it saves the row through the
// connection according to the right view, a remark from the last column or a table row, and turns
// any recorded failure into a message and IsCancel.
void frmMain::OnCommitRow(int32_t Row, bool& IsCancel) {
    if (!app_) return;
    SetPointer(1);
    ZoMfgItem& mfg = result_->GridItem();
    UiGrid* grid = mfg.Grid();
    auto conn = app_->CurrRightWebDCItem();
    auto db = app_->CurrRightKelvoItem();
    // A column past the grid's end reads as an empty string.
    auto cell = [&](int32_t c) { return c < grid->Cols() ? grid->TextMatrix(Row, c) : std::string(); };
    const int32_t last = grid->Cols() - 1;
    std::string failure;
    RunOpt("CommitRow", [&] {
        if (!conn) return;
        switch (app_->CurrRightView) {
        case xpRightView_DBInf: {
            // The database is looked up by the name in column 2; an unknown name saves nothing.
            auto d = conn->KelvoItems()->TryItem(cell(2));
            if (d) conn->SaveRemInf(xpRemType_DB, cell(last), d, nullptr, nullptr, false, false, false);
            break;
        }
        case xpRightView_TabInf:
        case xpRightView_ViewInf:
        case xpRightView_SPInf: {
            if (!db) return;
            const xpRightView v = app_->CurrRightView;
            const auto& list = v == xpRightView_TabInf ? db->Tables() : v == xpRightView_ViewInf ? db->Views()
                                                                                                 : db->SPs();
            // The object key joins columns 1 and 2, e.g. "dbo" and "Orders" give "dbo.Orders".
            auto t = list ? list->TryItem(cell(1) + "." + cell(2)) : nullptr;
            if (t)
                conn->SaveRemInf(v == xpRightView_TabInf    ? xpRemType_Table
                                 : v == xpRightView_ViewInf ? xpRemType_View
                                                            : xpRemType_SP,
                                 cell(last), db, t, nullptr, false, false, false);
            break;
        }
        case xpRightView_TabColInf:
        case xpRightView_ViewColInf:
        case xpRightView_SPPara: {
            auto t = app_->CurrRightWebTabItem();
            // The column or parameter is named in column 2 of the current table item.
            auto c = t && t->ColItems() ? t->ColItems()->TryItem(cell(2)) : nullptr;
            if (c) conn->SaveRemInf(xpRemType_Column, cell(last), db, t, c, false, false, false);
            break;
        }
        case xpRightView_TabContent: {
            auto t = app_->CurrRightWebTabItem();
            if (!t) return;
            // The row being added is inserted, not updated; the return skips the status check
            // below, and CommitNewRow shows its own message, so IsCancel is not set from here.
            if (mfg.IsAddNewRow && Row == mfg.NewRowNo) {
                if (CommitNewRow(Row)) grid->SetRow(std::max(1, grid->Row()));
                else mfg.IsAddNewRowFailNow = true;
                return;
            }
            // While newRowFlag_ is set the grid's values are not copied, and UpdateTabInf works
            // from the columns as they stand.
            if (!newRowFlag_) {
                TabColumns cols(*t);
                if (!mfg.CopyValueToTabCols(cols, Row)) Fail(mfg.OptString(), mfg.OptStatus());
            }
            conn->UpdateTabInf(t);
            break;
        }
        default:
            return;
        }
        if (conn->OptStatus() != 0) Fail(conn->OptString(), conn->OptStatus());
    });
    // A failure passed to Fail inside RunOpt shows here; IsCancel then makes EditModeToggle roll
    // the row back.
    if (OptStatus() != 0) {
        MsgBox(OptString(), 16, MLText("_ProductName", "Kelvo浏览器"));
        IsCancel = true;
    }
    SetPointer(0);
}

// Only a table's content, in the edit state or while adding a row, is touched; grid column Col
// maps to column item Col, counted from 1.
void frmMain::OnGetCellType(int32_t, int32_t Col, int32_t& CellType) {
    if (!app_ || app_->CurrRightView != xpRightView_TabContent) return;
    ZoMfgItem& mfg = result_->GridItem();
    if (mfg.IsReadOnly() && !mfg.IsAddNewRow) return;
    auto tab = app_->CurrRightWebTabItem();
    if (!tab || !tab->ColItems() || Col < 1 || Col > tab->ColItems()->Count()) return;
    const auto& c = tab->ColItems()->Item(Col);
    // The database assigns an identity value: it is not typed.
    if (c->IsIdentity()) {
        // Type 0 is chosen for identity columns.
        CellType = 0;
        return;
    }
    UiGrid* grid = mfg.Grid();
    // The "<Null>" text is cleared from the cell so editing starts empty, and the column records
    // NULL as its read value.
    if (grid->TextMatrix(grid->Row(), Col) == "<Null>") {
        grid->SetTag(kSeeMeExit);
        grid->SetTextMatrix(grid->Row(), Col, "");
        grid->SetTag("");
        c->Value = "NULL";
    }
}

void frmMain::DelRowCmd() {
    ZoMfgItem& mfg = result_->GridItem();
    UiGrid* grid = mfg.Grid();
    auto tab = app_ ? app_->CurrRightWebTabItem() : nullptr;
    auto conn = app_ ? app_->CurrRightWebDCItem() : nullptr;
    if (!tab || !conn || app_->CurrRightView != xpRightView_TabContent) return;
    const int32_t row = grid->Row();
    // Row must be 1 to EndRow with a data column selected and the grid not blank.
    if (row <= 0 || grid->Col() <= 0 || row > mfg.EndRow() || mfg.IsBlank()) return;
    // A row goes only when the user says so; No is the safe answer.
    if (MsgBox(MLText("_IsDelRow", "是否删除当前记录?"), 4 + 32 + 256, tab->FullTabName()) != 6) return;
    // Remark titles are off during the delete and restored afterwards whatever the outcome.
    const bool wasRemarks = remarkTitles_;
    if (wasRemarks) SetRemarkTitles(false);
    // The row is addressed as it was read, not as its cells may have been
    // edited since.
    TabColumns cols(*tab);
    bool ok = mfg.CopyValueToTabCols(cols, row);
    if (ok) {
        conn->DelRow(tab);
        ok = conn->OptStatus() == 0;
        if (!ok)
            MsgBox(MLText("_DelRowFail", "删除记录失败") + ":" + conn->OptString(), 16, tab->FullTabName());
    } else {
        MsgBox(mfg.OptString(), 16, tab->FullTabName());
    }
    if (ok) {
        grid->SetTag(kSeeMeExit);
        // With a single data row it is cleared rather than removed, keeping one row in the grid,
        // and delete is disabled.
        if (mfg.EndRow() < 2) {
            for (int32_t c = 1; c < grid->Cols(); ++c) grid->SetTextMatrix(row, c, "");
            bar_->SetItemEnabled("pmuQryResult_DelRow", false);
        } else {
            grid->RemoveItem(row);
            mfg.SetRowNo(0);
        }
        grid->SetTag("");
        mfg.TrueRows = std::max(0, mfg.TrueRows - 1);
        // The row now under the cursor is another: it is remembered afresh,
        // so leaving it writes nothing unless it changes.
        grid->SetTag(kSeeMeExit);
        // The cursor clamps to the remaining rows: deleting row 5 of 5 lands on row 4, deleting
        // row 2 of 3 stays on row 2.
        grid->SetRow(std::max(1, std::min(row, mfg.EndRow())));
        grid->SetTag("");
        mfg.DoEnterCell("DelRow");
        mfg.RecNewRowValues();
    }
    if (wasRemarks) SetRemarkTitles(true);
    OptMenuButtonForBrowTabContent();
}

// Opens the current cell's text in a multi-line editor: editable when the cell editor is shown and
// writable, otherwise read only.
void frmMain::MultiRowsCmd() {
    ZoMfgItem& mfg = result_->GridItem();
    UiGrid* grid = mfg.Grid();
    if (!result_->Grid()->isVisible() || grid->Row() < 1 || grid->Col() < 1) return;
    QLineEdit* ed = result_->CellEditor();
    const bool edit = ed->isVisible() && !ed->isReadOnly();
    const std::string caption = "[" + MLText("_Col", "列") + ":" + grid->TextMatrix(0, grid->Col()) + "][" +
                                MLText("_Row", "行") + ":" + std::to_string(grid->Row()) + "]";
    const std::string text = edit ? FromQ(ed->text()) : grid->TextMatrix(grid->Row(), grid->Col());
    std::optional<std::string> kept;
    if (MultiEditHook) {
        // A set hook replaces the dialog and returns the kept text, or none.
        kept = MultiEditHook(caption, text, edit);
    } else {
        frmMultiEdit f(this);
        f.setWindowTitle(ToQ(caption));
        f.SetIsEdit(edit);
        f.SetOldText(text);
        f.MLText = [this](const std::string& k, const std::string& d, const std::string& set) {
            return MLText(k, d, set);
        };
        f.MsgBox = [this](const std::string& p, int b, const std::string& t) { return MsgBox(p, b, t); };
        const QSize screen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(800, 600);
        // The dialog takes half the primary screen; without one it is sized from 800 by 600,
        // giving 400 by 300.
        f.resize(screen.width() / 2, screen.height() / 2);
        f.exec();
        if (f.Kept()) kept = f.Text();
    }
    if (edit) {
        // The cell editor takes the text as if typed; the grid commits it.
        if (kept && *kept != text) ed->setText(ToQ(*kept));
        ed->show();
        ed->setFocus();
    } else {
        // Read-only viewing changed nothing; the grid is repainted and gets the focus back.
        result_->Grid()->viewport()->update();
        result_->Grid()->setFocus();
    }
}
