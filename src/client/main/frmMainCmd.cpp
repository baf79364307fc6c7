// The command window of the main window: the command tabs and the shared
// editor, the current-database list, running a statement and showing its
// result a page at a time, the right-hand object views, a table's content
// with its browse conditions, ordering and remark titles, the script files
// and the recovery of scripts left changed at a hard close. What is shown
// and how a page fills is decided in CmdWindowLogic; this moves widgets.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CmdPane.h"
#include "CmdWindowLogic.h"
#include "CommandBar.h"
#include "DCItem.h"
#include "ZoRichTextBox.h"
#include "dialect/KelvoDialect.h"
#include "frmReplace.h"
#include "KelvoDialogs.h"
#include "KelvoHistory.h"
#include "SqlEditLogic.h"
#include "SqlEditorAssist.h"
#include "frmHistory.h"
#include "frmKelvoLogin.h"
#include "KelvoRecords.h"
#include "KelvoTxTable.h"
#include "QtControls.h"
#include "QtMfgGrid.h"
#include "ResultPane.h"
#include "WebRecordset.h"
#include "frmMain.h"
#include "paxCodePage.h"
#include "paxText.h"

namespace fs = std::filesystem;
using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

constexpr const char* kProductTitle = "Tarvik Kelvo Browser";

// Builds the file-dialog filter from three translated captions, each followed by its own pattern
// pair and all joined with '|'. T maps a text key to its caption, with the second argument as the
// default. With the defaults, the first segment reads "查询文件(*.sql)|*.sql|".
std::string ScriptFilter(const std::function<std::string(const char*, const char*)>& T) {
    return T("_QryFiles", "查询文件") + "(*.sql)|*.sql|" + T("_TextFiles", "文本文件") + "(*.txt)|*.txt|" +
           T("_AllFiles", "所有文件") + "(*.*)|*.*";
}

// Reads the file in binary mode, so the bytes reach `out` with no line-end translation. It returns
// false when the file cannot be opened or a read fails, and `out` is left untouched in both cases.
// An empty file gives true with an empty string, and the caller has to refuse it.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only an irrecoverable error on the input stream counts as a failure here. `out` is assigned
    // only after this check passes.
    if (in.bad()) return false;
    out = ss.str();
    return true;
}

// Creates the file, or truncates it if it exists, and writes the text byte for byte. Success is
// read after close(), because close() flushes the buffer, so a write that only fails at the flush
// still returns false.
bool WriteWholeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

// ---------------------------------------------------------------- wiring

void frmMain::WireCmdWindow() {
    // The tab handler does nothing while the tab bar's "tag" property holds kSeeMeExit or while a
    // request is running (isBusy_). Otherwise it runs OptTsCmdClick under RunOpt, named after the
    // event it stands for.
    QObject::connect(cmd_->Tabs(), &QTabBar::currentChanged, this, [this](int) {
        if (cmd_->Tabs()->property("tag").toString() == kSeeMeExit || isBusy_) return;
        RunOpt("tsCmd_Click", [&] { OptTsCmdClick(); });
    });
    // The handler listens to `activated`, which Qt emits only for a choice made by the user, not
    // for setCurrentIndex from code. If PendingRowCheck returns false, the row being typed in the
    // result grid is cancelled before the database changes.
    QObject::connect(cmd_->DBList(), &QComboBox::activated, this, [this](int) {
        if (cmd_->DBList()->property("tag").toString() == kSeeMeExit) return;
        RunOpt("cboCmdDB_Click", [&] {
            if (!PendingRowCheck()) result_->GridItem().CancelNewRow();
            OptCboCmdDB();
        });
    });
    // An editor tagged kSeeMeExit is skipped, so text put in while it is tagged does not mark the
    // script changed. Any other edit sets IsChgText on the editor's script and enables the save
    // commands.
    QObject::connect(cmd_->Editor(), &QTextEdit::textChanged, this, [this] {
        if (cmd_->Editor()->property("tag").toString() == kSeeMeExit) return;
        if (auto conn = EditorConn()) conn->CurrSQLFileItem->IsChgText = true;
        SetSaveCommands(true);
    });
    cmd_->Editor()->installEventFilter(this);
    // Completion offers what the editor's connection has read of its
    // current database.
    cmd_->Assist()->Catalogue = [this] {
        auto conn = EditorConn();
        return conn ? kelvo::sqledit::CatalogueOf(*conn, FromQ(cmd_->DBList()->currentText()))
                    : kelvo::sqledit::CompletionCatalogue{};
    };
    result_->Grid()->installEventFilter(this);
    result_->CellEditor()->installEventFilter(this);
    // These are the result pane's callbacks. Entering the end row fetches the next page through
    // NextPage. A cancelled new row only refreshes the browse buttons.
    result_->OnCommitRow = [this](int32_t Row, bool& IsCancel) { OnCommitRow(Row, IsCancel); };
    result_->OnGetCellType = [this](int32_t Row, int32_t Col, int32_t& T) { OnGetCellType(Row, Col, T); };
    result_->OnEndRowEnter = [this] { RunOpt("mfgRight_EndRowEnter", [&] { NextPage(); }); };
    result_->OnNewRowCancelled = [this] { OptMenuButtonForBrowTabContent(); };
    // The result menu's items are brought up to date before the popup opens at the cursor.
    result_->OnGridRightClick = [this] {
        OptMenuForMfgRight(true);
        bar_->ResultPopup()->popup(QCursor::pos());
    };
    // Deleting a row answers only to the grid and its cell editor: Ctrl+Y
    // typed in the command editor is the editor's own.
    if (QAction* del = MenuItem("mnuQuery_DelRow")) {
        // Qt::WidgetShortcut makes the shortcut fire only while a widget the action was added to
        // has focus. That is why the action is added to both the grid and its cell editor.
        del->setShortcutContext(Qt::WidgetShortcut);
        result_->Grid()->addAction(del);
        result_->CellEditor()->addAction(del);
    }
}

// Finds the connection whose script the editor is showing. This is editorConn_ once
// LoadEditorScript has set it, and otherwise the tab in front. It returns null when there is no
// app or connection list, when the key is empty, or when TryItem finds no connection for the key.
std::shared_ptr<DCItem> frmMain::EditorConn() const {
    if (!app_ || !app_->WebDCItems()) return nullptr;
    // Before a tab was chosen the editor holds the script of the tab in front.
    const std::string key = editorConn_.empty() ? cmd_->CurrentKey() : editorConn_;
    return key.empty() ? nullptr : app_->WebDCItems()->TryItem(key);
}

// Copies the editor's text and selection back into the current script of the editor's connection,
// so the script keeps them across tab switches, saves and recovery. The selection is kept as start
// plus length; a bare caret gives length 0. Without a connection it does nothing. The connection's
// CurrSQLFileItem must be set.
void frmMain::StoreEditorScript() {
    auto conn = EditorConn();
    if (!conn) return;
    SQLFileItem& s = *conn->CurrSQLFileItem;
    const QTextCursor c = cmd_->Editor()->textCursor();
    s.SQLText = FromQ(cmd_->Editor()->toPlainText());
    s.SelStart = c.selectionStart();
    s.SelLength = c.selectionEnd() - c.selectionStart();
}

// Shows conn's current script in the editor with the editor guarded. The saved selection is
// clamped to the document. characterCount counts the final paragraph separator, so "abc" gives len
// 3. With SelStart 10 and SelLength 5, both ends clamp to 3 and the caret sits at the end.
// editorConn_ is set last, so from then on EditorConn returns conn.
void frmMain::LoadEditorScript(DCItem& conn) {
    const SQLFileItem& s = *conn.CurrSQLFileItem;
    cmd_->GuardEditor(true);
    // A script of its own: its history starts with the text loaded.
    cmd_->Rich()->LoadText(s.SQLText);
    QTextCursor c = cmd_->Editor()->textCursor();
    const int len = cmd_->Editor()->document()->characterCount() - 1;
    const int start = std::clamp(s.SelStart, 0, std::max(0, len));
    c.setPosition(start);
    c.setPosition(std::clamp(start + s.SelLength, 0, std::max(0, len)), QTextCursor::KeepAnchor);
    cmd_->Editor()->setTextCursor(c);
    // The document's modified flag follows IsChgText, so a script with unsaved changes still shows
    // as changed when its tab comes back.
    cmd_->Editor()->document()->setModified(s.IsChgText);
    cmd_->Assist()->SetDBSType(conn.DBSType());
    cmd_->GuardEditor(false);
    editorConn_ = conn.DBConnName;
}

// ---------------------------------------------------------------- tabs and the database list

void frmMain::OptTsCmdClick() {
    if (!app_) return;
    const std::string key = cmd_->CurrentKey();
    if (cmd_->TabCount() == 0 || key.empty()) return;
    // The script the editor showed keeps its text; the chosen one comes in
    // (the same tab again, as after a refresh, keeps the editor and its
    // undo history as they are).
    StoreEditorScript();
    // `same` must be taken before LoadEditorScript changes editorConn_.
    const bool same = editorConn_ == key;
    app_->SetCurrRight(1, key, xpRightView_DBConnInf);
    auto conn = app_->CurrRightWebDCItem();
    if (!conn || !conn->CurrSQLFileItem) return;
    if (!same) LoadEditorScript(*conn);
    cmd_->Assist()->SetDBSType(conn->DBSType());

    QComboBox* box = cmd_->DBList();
    // The kSeeMeExit tag keeps the list's handler from acting while clear and addItem run. The tag
    // is removed again once the index is set.
    box->setProperty("tag", QString(kSeeMeExit));
    box->clear();
    int pick = -1, fallback = -1;
    // Only a connected connection lists its databases. Otherwise the list stays empty and
    // OptCboCmdDB is not called.
    if (conn->Status == xpDBConnStatus_Connected) {
        const auto& dbs = conn->KelvoItems();
        int i = 0;
        for (const auto& d : *dbs) {
            box->addItem(ToQ(d->DBName()));
            // A match for the remembered SeleDBName counts only at index 1 or above. A match at
            // index 0 leaves pick at -1, so the first database flagged IsDefaultDB wins. Example:
            // the list is a,b,c with b the default. SeleDBName "c" gives pick 2, while SeleDBName
            // "a" gives pick 1.
            if (d->DBName() == conn->SeleDBName && i > 0) pick = i;
            if (d->IsDefaultDB && fallback < 0) fallback = i;
            ++i;
        }
    }
    // The order of choice is the remembered database, then the first default, then index 0.
    if (pick < 0) pick = fallback >= 0 ? fallback : 0;
    if (box->count() > 0) box->setCurrentIndex(pick);
    box->setProperty("tag", QString());
    bar_->CmdDBSlot()->setVisible(cmd_->Shown());
    bar_->SetButtonEnabled("New", true);
    bar_->SetButtonEnabled("Open", true);
    RebuildRecentList();
    // It is called here directly because setCurrentIndex above does not emit `activated`.
    if (box->count() > 0) OptCboCmdDB();
    if (cmd_->Editor()->isVisible()) cmd_->Editor()->setFocus();
    OptMenuForRtbCmd(false);
}

// Makes the database shown in the list the current right-hand database with SetCurrRight(2, db).
// It also records the database as the connection's SeleDBName, which the next OptTsCmdClick
// reselects. When the IsDebug setting is on, a line is logged to DebugFilePath.
void frmMain::OptCboCmdDB() {
    if (!app_) return;
    const std::string db = FromQ(cmd_->DBList()->currentText());
    app_->SetCurrRight(2, db, xpRightView_DBConnInf);
    // The chosen database belongs to the connection whose tab is in front.
    if (auto conn = app_->CurrRightWebDCItem()) conn->SeleDBName = db;
    if (settings_.SysBool("IsDebug")) pax::ZoOptLogInf("OptCboCmdDB_Click_2", settings_.Sys("DebugFilePath"), true);
}

// ---------------------------------------------------------------- right-hand views

void frmMain::SetCurrRightView(xpRightView View) {
    if (!app_) return;
    app_->SetCurrRight(4, "", View);
    switch (View) {
    case xpRightView_DBConnInf:
        return;
    case xpRightView_DBInf:
        if (auto c = app_->CurrWebDCItem()) app_->SetCurrRight(1, c->DBConnName, View);
        return;
    case xpRightView_SQLResult:
        app_->SetCurrRight(1, cmd_->CurrentKey(), View);
        app_->SetCurrRight(2, FromQ(cmd_->DBList()->currentText()), View);
        return;
    default:
        break;
    }
    auto conn = app_->CurrWebDCItem();
    auto db = app_->CurrKelvoItem();
    if (conn) app_->SetCurrRight(1, conn->DBConnName, View);
    if (db) app_->SetCurrRight(2, db->DBName(), View);
    if (View == xpRightView_TabInf || View == xpRightView_ViewInf || View == xpRightView_SPInf) {
        // RightViewContent reads the list when it has not been read.
        return;
    }
    if (auto tab = app_->CurrKelvoTabItem()) {
        app_->SetCurrRight(3, tab->Key(), View);
        // If the table's tree node has not been expanded, its information is read through the
        // connection before the view uses it.
        if (!tab->Expanded && conn) conn->GetTableInf(tab, false, true, xpTreeViewKeyType(-1));
    }
}

// Fills the result grid for the current right-hand view. Result views (IsResultView) take one page
// from app_->RsExecSQL. Other views take the rows that RightViewContent builds. All of this runs
// inside RunOpt. On a failure the grid is unguarded, an error status and message are shown, and
// the method returns before the view is shown or the menus are updated.
void frmMain::ShowRightDBConnInf(bool IsSetFocus) {
    if (!app_) return;
    const xpRightView view = app_->CurrRightView;
    ZoMfgItem& mfg = result_->GridItem();
    UiGrid* grid = mfg.Grid();
    auto T = [this](const std::string& k, const std::string& d) { return MLText(k, d); };
    bool refreshRows = false;
    // Only the user-tables view asks this question. The answer reaches RightViewContent as
    // refreshRows.
    if (view == xpRightView_TabInf)
        refreshRows = MsgBox(MLText("_IsRefTabRows", "是否强制刷新表的行数"), 4 + 32 + 256, kProductTitle) == 6;
    // key and def are the status text's key and its default caption for the view. Any view not
    // listed uses "_GetDBInf".
    const char* key = view == xpRightView_SQLResult       ? "_ExecSQL"
                      : view == xpRightView_SysTabContent ? "_GetSysTabContent"
                      : view == xpRightView_TabContent    ? "_GetTabContent"
                      : view == xpRightView_ViewContent   ? "_GetViewContent"
                      : view == xpRightView_DBConnInf     ? "_GetConnInf"
                                                          : "_GetDBInf";
    const char* def = view == xpRightView_SQLResult       ? "执行SQL语句"
                      : view == xpRightView_SysTabContent ? "读取系统表的内容"
                      : view == xpRightView_TabContent    ? "读取表的内容"
                      : view == xpRightView_ViewContent   ? "读取视图的内容"
                      : view == xpRightView_DBConnInf     ? "读取数据库连接的信息"
                                                          : "读取数据库对象信息";
    // The status is set and cleared here only if nothing else is already running. A caller that
    // set its own busy status keeps it.
    const bool selfBusy = !isBusy_;
    if (selfBusy) SayLetRunStatus(xpRunStatus_Running, MLText(key, def), "");
    // The success and failure paths share this step: it clears the grid's tag and turns redraw
    // back on.
    auto unguard = [&] {
        grid->SetTag("");
        grid->SetRedraw(true);
    };
    RunOpt("ShowRightDBConnInf", [&] {
        result_->SelectTab("Grid");
        ShowRightView(true);
        // While the rows go in, redraw is off and the grid is tagged kSeeMeExit, the same tag that
        // other widgets here use to mark changes made from code.
        grid->SetRedraw(false);
        grid->SetTag(kSeeMeExit);
        // Browse state first: the rows come in without numbers, and the
        // edit state would take the last of them for its blank end row.
        mfg.SetIsReadOnly(true);
        bool showMessages = false;
        if (IsResultView(view)) {
            auto rs = app_->RsExecSQL;
            auto conn = app_->CurrRightWebDCItem();
            // A recordset with fields fills titles and one page of rows. Anything else, including
            // a missing recordset, gets an empty title row, the affected-row count and the success
            // message, and the Message tab is shown.
            if (rs && rs->Fields().Count() > 0) {
                const std::vector<std::string> titles = ResultTitles(*rs);
                std::string colsType;
                auto tab = app_->CurrRightWebTabItem();
                // Only the content of a table that has a key gets column types, and those cover
                // every column. Example: 3 titles give all = {1,2,3}.
                if (view == xpRightView_TabContent && tab && tab->IsHasKey()) {
                    std::vector<int32_t> all;
                    for (int32_t i = 1; i <= static_cast<int32_t>(titles.size()); ++i) all.push_back(i);
                    colsType = EditableColsType(all);
                }
                mfg.AddTitle(titles, static_cast<int32_t>(titles.size()), 1, colsType);
                // Without a connection, a page is 100 rows and maxRows is 0.
                const int32_t rpp = conn ? conn->RowsPerPage() : 100;
                const int32_t maxRows = conn ? conn->KelvoApp().QryMaxRows() : 0;
                // FillResultPage hands each row's cells to AddRow, receives pax::DoEvents as a
                // callback, and returns the number of rows it added.
                const int32_t n = FillResultPage(
                    *rs, rpp, maxRows, app_->PgBeginRowNo, app_->PgEndRowNo,
                    [&](std::vector<std::string>&& cells) { mfg.AddRow(cells, -1, false); }, [] { pax::DoEvents(); });
                SayMessage(xpMsgType_OK, MLText("_RowsAffected", "影响行数") + ":" + std::to_string(n), true, true,
                           true);
                // TrueRows counts the table rows loaded so far. NextPage adds each later page to
                // it, and BrowseTabContent resets it to 0 before the first page.
                if (view == xpRightView_TabContent) mfg.TrueRows += n;
                result_->SelectTab("Grid");
            } else {
                // A negative RowsAffected is shown as 0.
                const int32_t n = rs ? std::max(0, rs->RowsAffected()) : 0;
                mfg.AddTitle({}, 0, 1, "");
                SayMessage(xpMsgType_Text, MLText("_RowsAffected", "影响行数") + ":" + std::to_string(n), true, true,
                           true);
                SayMessage(xpMsgType_OK, MLText("_ExecOK", "执行命令成功"), true, true, true);
                showMessages = true;
            }
        } else {
            const GridContent g = RightViewContent(*app_, view, T, refreshRows, [this](const std::string& name) {
                SayLetRunStatus(xpRunStatus_SayStatus, name, "");
                pax::DoEvents();
            });
            mfg.AddTitle(g.Titles, static_cast<int32_t>(g.Titles.size()), 1, g.ColsType);
            for (const auto& r : g.Rows) mfg.AddRow(r, -1, false);
        }
        // A list with a remark column is edited in place, without the blank
        // row for typing new rows: only a table's content takes new rows.
        mfg.DisableEndRow = !IsResultView(view);
        // A list that carries column types becomes editable.
        if (!IsResultView(view) && !mfg.ColsType().empty()) mfg.SetIsReadOnly(false);
        mfg.OptEndRow(true, 0);
        mfg.MaxDispCols(-1, true, true);
        mfg.ReSize();
        unguard();
        if (showMessages) {
            result_->SelectTab("Message");
        } else {
            result_->SelectTab("Grid");
            // The caret goes to the first data cell when there is one. Rows() of 2 or more gives
            // row 1. Rows() of 1, which is the header only, gives row 0, and then the cell is not
            // set.
            const int32_t r = grid->Rows() > 2 ? 1 : grid->Rows() - 1;
            const int32_t c = grid->Cols() > 2 ? 1 : grid->Cols() - 1;
            if (r >= 1 && c >= 1) grid->SetRowCol(r, c);
        }
    });
    if (OptStatus() != 0) {
        unguard();
        SayLetRunStatus(xpRunStatus_Error, "", "");
        SayMessage(xpMsgType_Fail, OptString(), true, true, true);
        OptMenuForTvLeft(false);
        return;
    }
    ShowRightView(IsSetFocus);
    if (selfBusy) SayLetRunStatus(xpRunStatus_Free, "", "");
    OptMenuForTvLeft(false);
    // A keyed table's content that is still read-only and has column types switches into edit mode
    // once it is shown.
    if (view == xpRightView_TabContent) {
        auto tab = app_->CurrRightWebTabItem();
        if (tab && tab->IsHasKey() && mfg.IsReadOnly() && !mfg.ColsType().empty()) EditModeToggle();
    }
    OptMenuForMfgRight(false);
    // rightGridDCName_ names the connection whose data the grid now holds. ClearGrid empties it.
    if (auto conn = app_->CurrRightWebDCItem()) rightGridDCName_ = conn->DBConnName;
}

// Empties the grid and forgets everything tied to what it showed: the new-row state, the shown
// table, the remark titles and the result recordset. Once RsExecSQL is dropped, NextPage and
// ShowNextRecordset return at once.
void frmMain::ClearGrid() {
    ZoMfgItem& mfg = result_->GridItem();
    UiGrid* grid = mfg.Grid();
    mfg.SetCellStatus(0);
    grid->SetRedraw(false);
    grid->SetTag(kSeeMeExit);
    // Out of the edit state first: a row being typed goes with the rest.
    mfg.IsAddNewRow = false;
    mfg.NewRowNo = 0;
    mfg.SetIsReadOnly(true);
    mfg.DisableEndRow = true;
    mfg.AddTitle({}, 0, 1, "");
    mfg.TrueRows = 0;
    mfg.OptEndRow(true, 0);
    grid->SetTag("");
    grid->SetRedraw(true);
    rightGridDCName_.clear();
    shownTable_.clear();
    remarkTitles_ = false;
    newRowFlag_ = false;
    if (app_) app_->RsExecSQL.reset();
    ShowRightView(false);
    OptMenuButtonForBrowTabContent();
}

// ---------------------------------------------------------------- statements

void frmMain::ExecuteSQL() {
    // Runs the command tab's statement. The editor's text goes into its script before the run. The
    // tab's connection and listed database become the right-hand ones, keeping the current view.
    // The flag passed to ExecSQL is the dialect's SendsUnixLineEnds, or false when there is no
    // connection.
    if (!app_ || isBusy_) return;
    StoreEditorScript();
    // This lets pending UI events run before the request starts.
    QApplication::processEvents();
    result_->GridItem().SetCellStatus(0);
    auto conn = app_->WebDCItems() ? app_->WebDCItems()->TryItem(cmd_->CurrentKey()) : nullptr;
    if (conn) {
        app_->SetCurrRight(1, conn->DBConnName, app_->CurrRightView);
        app_->SetCurrRight(2, FromQ(cmd_->DBList()->currentText()), app_->CurrRightView);
    }
    // What runs: the selection, else the whole text (as the model takes it).
    const std::string statement = cmd_->SelText().empty() ? cmd_->Text() : cmd_->SelText();
    app_->ExecSQL(conn && kelvo::DialectOf(conn->DBSType()).SendsUnixLineEnds());
    // History is written only with a connection and a statement that is not blank. The entry is
    // filed under the data path, the connection name and the database in the list.
    if (conn && !pax::Trim(statement).empty())
        kelvo::AddHistoryAt(settings_.Sys("DataPath"), conn->DBConnName, FromQ(cmd_->DBList()->currentText()),
                            statement, conn->DBSType());
    OptMenuForRtbCmd(false);
}

// Replaces the whole editor text with sql. It does nothing when the editor is hidden and there are
// no tabs. The selection runs from 0 to the length of Text16(), so ReplaceSelection covers all of
// it.
void frmMain::PutIntoEditor(const std::string& sql) {
    if (!cmd_->Editor()->isVisible() && cmd_->TabCount() == 0) return;
    // One undo step replaces the whole text; the caret ends behind it.
    cmd_->Rich()->Select(0, static_cast<int>(cmd_->Rich()->Text16().size()));
    cmd_->Rich()->ReplaceSelection(sql, false);
    cmd_->Editor()->setFocus();
}

// Opens the history of the command tab's connection, read from the data path. Paste puts the
// chosen statement in the editor. Run puts it in and then executes it. When HistoryHook is set, it
// receives the dialog instead of exec().
void frmMain::ShowHistory() {
    auto conn = app_ ? app_->WebDCItems() ? app_->WebDCItems()->TryItem(cmd_->CurrentKey()) : nullptr : nullptr;
    if (!conn || isBusy_) return;
    frmHistory dlg(this);
    KelvoRetextDialog(&dlg);
    dlg.SetTexts([this](const std::string& k, const std::string& d) { return MLText(k, d, "frmHistory"); });
    dlg.Load(conn->DBConnName, kelvo::ReadHistoryAt(settings_.Sys("DataPath"), conn->DBConnName));
    dlg.OnPaste = [this](const std::string& sql) { PutIntoEditor(sql); };
    dlg.OnRun = [this](const std::string& sql) {
        PutIntoEditor(sql);
        ExecuteSQL();
    };
    if (HistoryHook) HistoryHook(dlg);
    else dlg.exec();
}

// This works only on the SQL result view and with a recordset. When the recordset reports another
// one, it moves to it. An error on the old recordset goes to Fail. A null next recordset leaves
// the old one in place. The grid is then refilled through ShowRightDBConnInf either way.
void frmMain::ShowNextRecordset() {
    if (!app_ || isBusy_ || !app_->RsExecSQL || app_->CurrRightView != xpRightView_SQLResult) return;
    SayUseTime(xpSayUseTime_Start);
    SayLetRunStatus(xpRunStatus_Running, MLText("_DispNextRecordset", "显示下一个结果集"), "");
    RunOpt("NextRecordset", [&] {
        if (app_->RsExecSQL->IsNextRecordset()) {
            auto next = app_->RsExecSQL->NextRecordset();
            if (app_->RsExecSQL->OptStatus() != 0) Fail(app_->RsExecSQL->OptString(), app_->RsExecSQL->OptStatus());
            if (next) app_->RsExecSQL = next;
        }
        ShowRightDBConnInf(true);
    });
    if (OptStatus() != 0) {
        SayLetRunStatus(xpRunStatus_Error, "", "");
        SayMessage(xpMsgType_Fail, OptString(), true, true, true);
        return;
    }
    SayLetRunStatus(xpRunStatus_Free, "", "");
}

// Appends the next page of the current result to the grid. It returns at once when the view is not
// a result view, when there is no recordset, when the recordset is at EOF, or when a table's
// content is in edit mode. The current row is kept in keepRow so it can be restored after the
// fill.
void frmMain::NextPage() {
    if (!app_ || isBusy_) return;
    const xpRightView view = app_->CurrRightView;
    auto rs = app_->RsExecSQL;
    ZoMfgItem& mfg = result_->GridItem();
    if (!IsResultView(view) || !rs || rs->IsEOF()) return;
    if (view == xpRightView_TabContent && !mfg.IsReadOnly()) return;
    UiGrid* grid = mfg.Grid();
    const int32_t keepRow = grid->Row();
    // A page travels like any request: busy, with Cancel at hand.
    SayLetRunStatus(xpRunStatus_Running, MLText("_GetNextPage", "读取下一页"), "");
    rs->MoveNextPage();
    // When the page cannot be moved to, the busy status is cleared and the recordset's error is
    // shown. The grid is left untouched.
    if (rs->OptStatus() != 0) {
        SayLetRunStatus(xpRunStatus_Free, "", "");
        MsgBox(rs->OptString(), 16, MLText("_ProductName", "Kelvo浏览器"));
        return;
    }
    auto conn = app_->CurrRightWebDCItem();
    // The blank end row goes; the page lands where it stood.
    if (grid->Rows() > 1 && mfg.IsBlank() && mfg.EndRow() < grid->Rows() - 1) grid->RemoveItem(grid->Rows() - 1);
    grid->SetRedraw(false);
    grid->SetTag(kSeeMeExit);
    int32_t n = 0;
    RunOpt("NextPage", [&] {
        n = FillResultPage(
            *rs, conn ? conn->RowsPerPage() : 100, conn ? conn->KelvoApp().QryMaxRows() : 0, app_->PgBeginRowNo,
            app_->PgEndRowNo, [&](std::vector<std::string>&& cells) { mfg.AddRow(cells, -1, false); },
            [] { pax::DoEvents(); });
    });
    grid->SetTag("");
    grid->SetRedraw(true);
    SayLetRunStatus(xpRunStatus_Free, "", "");
    if (OptStatus() != 0) {
        MsgBox(OptString(), 16, MLText("_ProductName", "Kelvo浏览器"));
        return;
    }
    SayMessage(xpMsgType_OK, MLText("_RowsAffected", "影响行数") + ":" + std::to_string(n), true, true, false);
    if (view == xpRightView_TabContent) mfg.TrueRows += n;
    mfg.OptEndRow(true, 0);
    mfg.MaxDispCols(-1, true, true);
    // The tag keeps row-change handling quiet while the row is restored.
    grid->SetTag(kSeeMeExit);
    // keepRow is restored when it still lies between 1 and EndRow(). Otherwise the caret goes to
    // EndRow(), or to 1 when EndRow() is 0.
    grid->SetRow(keepRow >= 1 && keepRow <= mfg.EndRow() ? keepRow : std::max(1, mfg.EndRow()));
    grid->SetTag("");
    mfg.ReSize();
    result_->SelectTab("Grid");
    ShowRightView(true);
}

// ---------------------------------------------------------------- browsing

void frmMain::BrowseView(xpRightView view) {
    if (!app_) return;
    SetCurrRightView(view);
    ShowRightDBConnInf(true);
}

// Browses the tree's current table, view or system table. The browse settings dialog, or
// BrowTabSetHook when set, opens first, and a cancel returns. The content is then read with no
// ordering. If the database refuses the request, its message is shown and the dialog opens again.
void frmMain::BrowseTabContent() {
    if (!app_ || isBusy_) return;
    auto tab = app_->CurrKelvoTabItem();
    auto conn = app_->CurrWebDCItem();
    if (!tab || !conn) return;
    if (!PendingRowCheck()) result_->GridItem().CancelNewRow();
    for (;;) {
        if (!(BrowTabSetHook ? BrowTabSetHook(tab) : KelvoShowBrowTabSet(this, *app_, tab))) return;
        result_->GridItem().SetCellStatus(0);
        SetCurrRightView(tab->TabType == xpTabType_View        ? xpRightView_ViewContent
                         : tab->TabType == xpTabType_SysTable ? xpRightView_SysTabContent
                                                              : xpRightView_TabContent);
        result_->GridItem().TrueRows = 0;
        app_->GetTabContent("", tab->TabType == xpTabType_View, tab->TabType == xpTabType_SysTable);
        if (app_->OptStatus() == 0) break;
        // A condition the database refused: say why and let it be mended.
        MsgBox(app_->OptString(), 16, tab->FullTabName());
    }
    // shownTable_ joins the table, database and connection keys, each in angle brackets, e.g.
    // "<T><D><C>".
    shownTable_ = "<" + tab->Key() + "><" + app_->CurrRightKelvoItemKey + "><" + conn->DBConnName + ">";
    // When remark titles were on, the flag is cleared first so that ToggleRemarkTitles turns them
    // back on for the new rows. If that fails, it shows its message and leaves the item unchecked.
    if (remarkTitles_) {
        remarkTitles_ = false;
        MenuItem("pmuQryResult_RemAsColName")->setChecked(false);
        ToggleRemarkTitles();
    }
}

// Reloads the shown table ordered by the selected columns. Col and ColSel may lie either way
// round. Example: Col 4 and ColSel 2 give columns 2..4. `from` is at least 1, so the row-header
// column 0 is never used.
void frmMain::OrderByCols(bool desc) {
    if (!app_ || isBusy_) return;
    auto tab = app_->CurrRightWebTabItem();
    const xpRightView view = app_->CurrRightView;
    if (!tab || (view != xpRightView_TabContent && view != xpRightView_ViewContent &&
                 view != xpRightView_SysTabContent))
        return;
    UiGrid* grid = result_->GridItem().Grid();
    const int32_t from = std::max(1, std::min(grid->Col(), grid->ColSel()));
    const int32_t to = std::max(grid->Col(), grid->ColSel());
    // The names go into SQL quoted for the database system, never the
    // titles as shown.
    std::vector<std::string> names;
    for (int32_t c = from; c <= to && c < grid->Cols(); ++c) {
        // Grid column c is taken as item c of ColItems. Columns beyond its Count are skipped.
        if (!tab->ColItems() || c > tab->ColItems()->Count()) continue;
        const auto col = tab->ColItems()->Item(c);
        names.push_back(tab->SQLDialect().QuoteName(col->ColName()));
    }
    if (names.empty()) return;
    const bool wasRemarks = remarkTitles_;
    app_->GetTabContent(OrderByColumns(names, desc), view == xpRightView_ViewContent,
                        view == xpRightView_SysTabContent);
    if (app_->OptStatus() != 0) return;
    // After a successful reload the remark titles are set again when they were on before.
    if (wasRemarks) {
        remarkTitles_ = false;
        SetRemarkTitles(true);
    }
}

// Writes the header of columns 1..n from the table's columns in order. With `on`, a column whose
// remark is not empty shows the remark; every other column shows its name. It returns false,
// changing nothing, without a table with columns, outside the result views, on the SQL result, or
// when Cols() is not the column count plus one. Example: 5 columns need Cols() == 6.
bool frmMain::SetRemarkTitles(bool on) {
    auto tab = app_ ? app_->CurrRightWebTabItem() : nullptr;
    UiGrid* grid = result_->GridItem().Grid();
    if (!tab || !tab->ColItems() || !IsResultView(app_->CurrRightView) ||
        app_->CurrRightView == xpRightView_SQLResult || grid->Cols() != tab->ColItems()->Count() + 1)
        return false;
    grid->SetTag(kSeeMeExit);
    int32_t i = 0;
    for (const auto& c : *tab->ColItems()) {
        ++i;
        const std::string remark = c->Remark();
        grid->SetTextMatrix(0, i, on && !remark.empty() ? remark : c->ColName());
    }
    grid->SetTag("");
    remarkTitles_ = on;
    MenuItem("pmuQryResult_RemAsColName")->setChecked(on);
    return true;
}

// On a refusal, the menu check is set back to the current state before the message is shown.
void frmMain::ToggleRemarkTitles() {
    if (!SetRemarkTitles(!remarkTitles_)) {
        MenuItem("pmuQryResult_RemAsColName")->setChecked(remarkTitles_);
        MsgBox(MLText("_CannotShowColsByRemark", "当前状态无法用备注代替列名显示"), 48, FromQ(windowTitle()));
    }
}

// ---------------------------------------------------------------- script files

bool frmMain::SaveScript(DCItem& conn, bool forceDialog) {
    if (auto e = EditorConn(); e && e->DBConnName == conn.DBConnName) StoreEditorScript();
    SQLFileItem& script = *conn.CurrSQLFileItem;
    auto T = [this](const char* k, const char* d) { return MLText(k, d); };
    const std::string suffix = "{" + conn.DBConnName + "}";
    std::string path = script.FilePath;
    if (path.empty() || forceDialog) {
        const bool saveAs = forceDialog && !path.empty();
        const std::string name = saveAs ? fs::path(path).filename().string()
                                        : conn.DBConnName.substr(0, conn.DBConnName.find('.')) + ".sql";
        const std::string folder = saveAs ? fs::path(path).parent_path().string() : settings_.Sys("SQLFilePath");
        path = AskSavePath((saveAs ? T("_SQLFileSaveAs", "SQL脚本另存为") : T("_SaveSQLFile", "保存SQL脚本")) + suffix,
                           folder, ScriptFilter(T), name, true);
        if (path.empty()) return false;
    }
    SayMessage(xpMsgType_Text, "[" + T("_SaveSQLFile", "保存SQL脚本") + "]" + path, true, true, true);
    // A script goes back in the encoding it came in (a new one is UTF-8).
    if (!WriteWholeFile(path, script.IsGb18030 ? pax::Utf8ToGb18030(script.SQLText) : script.SQLText)) {
        MsgBox(conn.OptString() + "[" + path + "]:" + T("_SaveSQFileFail", "保存SQ脚本文件失败"), 16,
               T("_ProductName", "Kelvo浏览器"));
        SayMessage(xpMsgType_Fail, T("_SaveSQFileFail", "保存SQ脚本文件失败"), true, true, true);
        return false;
    }
    script.FilePath = path;
    script.IsChgText = false;
    if (auto e = EditorConn(); e && e->DBConnName == conn.DBConnName) cmd_->Editor()->document()->setModified(false);
    // The saved file is reported through an AddNewSQLFile request that carries the connection, the
    // selection and the path. The recent list is then rebuilt from the connection's files.
    auto rq = KelvoTxItems().Item(std::string("AddNewSQLFile"))->SSReqTitle();
    rq->SubStrItems().Item(std::string("DBConnName"))->SetStrValue(conn.DBConnName);
    rq->SubStrItems().Item(std::string("SelStart"))->SetStrValue(std::to_string(script.SelStart));
    rq->SubStrItems().Item(std::string("SelLength"))->SetStrValue(std::to_string(script.SelLength));
    rq->SubStrItems().Item(std::string("FilePath"))->SetStrValue(path);
    if (app_) app_->AddNewSQLFile(*rq);
    SetSaveCommands(false);
    RebuildRecentList();
    SayMessage(xpMsgType_OK, T("_OK", "成功"), true, true, true);
    return true;
}

// Starts an empty script for the right-hand connection. The script is reset and then loaded, which
// also makes this connection the editor's.
void frmMain::NewSQLFile() {
    auto conn = app_ ? app_->CurrRightWebDCItem() : nullptr;
    if (!conn) return;
    // A save that was cancelled or failed keeps the script as it is.
    if (!AskSaveChangedScript(*conn)) return;
    conn->CurrSQLFileItem->FillProperties(0, 0, "");
    conn->CurrSQLFileItem->SQLText.clear();
    conn->CurrSQLFileItem->IsChgText = false;
    conn->CurrSQLFileItem->IsGb18030 = false;
    LoadEditorScript(*conn);
    SetSaveCommands(false);
    RebuildRecentList();
}

// Opens chosen, or a path picked in a dialog, as the right-hand connection's script. If the
// changed script is not saved, or the read fails, or the file is empty, the current script stays
// as it was. After loading, the whole text is selected, and the AddNewSQLFile request records that
// selection from 0 to the text's length.
void frmMain::OpenSQLFile(const std::string& chosen) {
    auto conn = app_ ? app_->CurrRightWebDCItem() : nullptr;
    if (!conn) return;
    if (!AskSaveChangedScript(*conn)) return;
    auto T = [this](const char* k, const char* d) { return MLText(k, d); };
    std::string path = chosen;
    if (path.empty()) {
        path = FileDialog(T("_OpenSQLFile", "打开SQL脚本") + "{" + conn->DBConnName + "}", settings_.Sys("SQLFilePath"),
                          ScriptFilter(T), conn->DBConnName.substr(0, conn->DBConnName.find('.')), false);
        if (path.empty()) return;
    }
    SayMessage(xpMsgType_Text, "[" + T("_OpenSQLFile", "打开SQL脚本") + "]" + path, true, true, true);
    std::string text;
    if (!ReadWholeFile(path, text)) {
        MsgBox(T("_OpenSQFileFail", "打开SQ脚本文件失败") + "[" + path + "]", 16, T("_ProductName", "Kelvo浏览器"));
        SayMessage(xpMsgType_Fail, T("_OpenSQFileFail", "打开SQ脚本文件失败"), true, true, true);
        return;
    }
    if (text.empty()) {
        MsgBox(T("_FileEmpty", "文件内容为空") + "[" + path + "]", 48, T("_ProductName", "Kelvo浏览器"));
        return;
    }
    SQLFileItem& s = *conn->CurrSQLFileItem;
    // A file that is not UTF-8 is read as GB18030 and will be written so.
    s.IsGb18030 = !pax::IsValidUtf8(text);
    s.SQLText = s.IsGb18030 ? pax::Gb18030ToUtf8(text) : text;
    s.FilePath = path;
    s.IsChgText = false;
    LoadEditorScript(*conn);
    cmd_->Editor()->selectAll();
    auto rq = KelvoTxItems().Item(std::string("AddNewSQLFile"))->SSReqTitle();
    rq->SubStrItems().Item(std::string("DBConnName"))->SetStrValue(conn->DBConnName);
    rq->SubStrItems().Item(std::string("SelStart"))->SetStrValue("0");
    rq->SubStrItems().Item(std::string("SelLength"))->SetStrValue(std::to_string(cmd_->Editor()->toPlainText().size()));
    rq->SubStrItems().Item(std::string("FilePath"))->SetStrValue(path);
    app_->AddNewSQLFile(*rq);
    SetSaveCommands(false);
    RebuildRecentList();
}

// Asks once, at the first connected connection with a changed script, whether to save. A yes saves
// every such script; any other answer returns true without saving. It returns false only when no
// changed script was found, and then nothing is asked.
bool frmMain::OptSQLCmdSave() {
    if (!app_ || !app_->WebDCItems()) return false;
    StoreEditorScript();
    bool found = false, saveAll = false;
    for (const auto& c : *app_->WebDCItems()) {
        if (!c || c->Status != xpDBConnStatus_Connected || !c->CurrSQLFileItem->IsChgText) continue;
        if (!found) {
            found = true;
            if (MsgBox(MLText("_SQLFileModiAndIsSave", "SQL脚本文件的内容已变动,是否保存?"), 4 + 32, kProductTitle) != 6)
                return true;
            saveAll = true;
        }
        // Each script is written with its own text.
        if (saveAll) SaveScript(*c, false);
    }
    return found;
}

// Rebuilds the recent-script items at the end of the File menu from the right-hand connection's
// files, numbered from 1. The item whose path matches the current script is marked current. The
// old actions are removed with deleteLater, because this can run from inside one of their own
// triggered handlers through OpenSQLFile.
void frmMain::RebuildRecentList() {
    QMenu* file = Menu("mnuFile");
    if (!file) return;
    for (QAction* a : recentItems_) {
        file->removeAction(a);
        a->deleteLater();
    }
    recentItems_.clear();
    // The separator is created only once. It stays in the menu and is shown only while there are
    // items.
    if (!recentSep_) recentSep_ = file->addSeparator();
    auto conn = app_ ? app_->CurrRightWebDCItem() : nullptr;
    int32_t n = 0;
    if (conn && conn->SQLFileItems()) {
        for (const auto& f : *conn->SQLFileItems()) {
            ++n;
            const bool current = f->FilePath == conn->CurrSQLFileItem->FilePath;
            QAction* a = file->addAction(ToQ(RecentScriptCaption(n, f->FilePath, current)));
            // The path is copied into the handler, so the handler does not depend on f.
            const std::string path = f->FilePath;
            QObject::connect(a, &QAction::triggered, this, [this, path] {
                Command("mnuFile_RecentScript", path, [&] { OpenSQLFile(path); });
            });
            recentItems_.push_back(a);
        }
    }
    recentSep_->setVisible(n > 0);
}

// ---------------------------------------------------------------- command states

void frmMain::SetSaveCommands(bool on) {
    auto conn = EditorConn();
    const bool hasPath = conn && !conn->CurrSQLFileItem->FilePath.empty();
    bar_->SetItemEnabled("mnuFile_SaveScript", on);
    bar_->SetButtonEnabled("Save", on);
    bar_->SetItemEnabled("mnuFile_SaveScriptAs", on || hasPath);
}

void frmMain::UpdateFindNext() {
    auto* f = static_cast<frmReplace*>(replace_.data());
    bar_->SetItemEnabled("mnuEdit_FindNext", f && !pax::Trim(f->SearchText()).empty());
}

// Sets the bar for work in the command editor. Edit commands are enabled. While connected, Execute
// and Cancel take opposite states from isBusy_; when not connected, both menu items are disabled.
// Save follows the editor script's IsChgText, or whether the text is not blank when the editor has
// no connection.
void frmMain::OptMenuForRtbCmd(bool) {
    for (const char* n : {"mnuEdit_Copy", "mnuEdit_Cut", "mnuEdit_Paste", "mnuEdit_Find", "mnuEdit_UCase",
                          "mnuEdit_LCase", "mnuEdit_FUCase", "mnuEdit_Replace", "mnuEdit_Undo"})
        bar_->SetItemEnabled(n, true);
    UpdateFindNext();
    for (const char* b : {"Copy", "Cut", "Delete", "Paste", "Undo", "Find", "UCase", "LCase", "FUCase"})
        bar_->SetButtonEnabled(b, true);
    auto conn = app_ ? app_->CurrRightWebDCItem() : nullptr;
    if (conn) {
        const bool connected = conn->Status == xpDBConnStatus_Connected;
        if (connected) {
            bar_->SetButtonEnabled("New", true);
            bar_->SetButtonEnabled("Open", true);
            bar_->SetItemEnabled("mnuQuery_Execute", !isBusy_);
            bar_->SetButtonEnabled("Execute", !isBusy_);
            bar_->SetItemEnabled("mnuQuery_Cancel", isBusy_);
            bar_->SetButtonEnabled("Cancel", isBusy_);
        } else {
            bar_->SetItemEnabled("mnuQuery_Execute", false);
            bar_->SetItemEnabled("mnuQuery_Cancel", false);
        }
    }
    // The statement buttons apply only when the tree's current connection is the right-hand one.
    if (app_ && conn && app_->CurrWebDCItem() == conn) {
        auto tab = app_->CurrKelvoTabItem();
        const int32_t K = app_->CurrTVKeyType();
        // A table object here means a current table item together with a tree key type from 7
        // through 10.
        const bool tableObject = tab && K >= 7 && K <= 10;
        const bool isTable = tableObject && tab->TabType == xpTabType_Table;
        for (const char* b : {"SQL_Select", "SQL_Update", "SQL_Insert", "SQL_Delete"})
            bar_->SetButtonEnabled(b, isTable);
        // BrowTabContent is enabled for such an object unless it is of type SP. It is not disabled
        // here in the other cases.
        if (tableObject) bar_->SetButtonEnabled("BrowTabContent", tab->TabType != xpTabType_SP);
    }
    auto ec = EditorConn();
    const bool changed = ec ? ec->CurrSQLFileItem->IsChgText
                            : !pax::Trim(FromQ(cmd_->Editor()->toPlainText())).empty();
    SetSaveCommands(changed);
}

// Sets the bar for work in the result grid. Refresh and Execute are disabled first, and Execute
// comes back on the SQL result while nothing runs. Export needs a result view whose recordset has
// fields. The remark-title item needs a table, view or system table shown, excluding system
// tables, and a connection with IsUseRemDB set.
void frmMain::OptMenuForMfgRight(bool IsShowRightMenu) {
    for (const char* n : {"pmuQryResult_Refresh", "mnuQuery_Execute"}) bar_->SetItemEnabled(n, false);
    bar_->SetButtonEnabled("Execute", false);
    bar_->SetButtonEnabled("Refresh", false);
    for (const char* n : {"pmuQryResult_Copy", "pmuQryResult_CopyColName", "pmuQryResult_MultiRows",
                          "mnuQuery_MultiRows"})
        bar_->SetItemEnabled(n, true);
    const xpRightView view = app_ ? app_->CurrRightView : xpRightView_DBConnInf;
    const bool result = IsResultView(view);
    auto tab = app_ ? app_->CurrRightWebTabItem() : nullptr;
    bar_->SetItemEnabled("pmuQryResult_CopyColNameData", result);
    // Export: a result with columns (a run in the way is the command's to refuse).
    const bool exportable = result && app_->RsExecSQL && app_->RsExecSQL->Fields().Count() > 0;
    bar_->SetItemEnabled("mnuFile_ExportResult", exportable);
    bar_->SetItemEnabled("pmuQryResult_ExportResult", exportable);
    if (result) bar_->SetButtonEnabled("BrowTabContent", true);
    bar_->SetButtonEnabled("EditMode", view == xpRightView_TabContent && tab && tab->IsHasKey());
    const bool next = result && app_->RsExecSQL && app_->RsExecSQL->IsNextRecordset();
    bar_->SetItemEnabled("mnuQuery_NextRecordset", next);
    bar_->SetItemEnabled("pmuQryResult_NextRecordset", next);
    bar_->SetButtonEnabled("NextRecordset", next);
    const bool tableShown = tab && (view == xpRightView_TabContent || view == xpRightView_ViewContent ||
                                    view == xpRightView_SysTabContent);
    bar_->SetItemEnabled("pmuQryResult_OrderAsc", tableShown);
    bar_->SetItemEnabled("pmuQryResult_OrderDesc", tableShown);
    auto conn = app_ ? app_->CurrRightWebDCItem() : nullptr;
    bar_->SetItemEnabled("pmuQryResult_RemAsColName",
                         tableShown && view != xpRightView_SysTabContent && conn && conn->IsUseRemDB);
    if (view == xpRightView_SQLResult) {
        bar_->SetItemEnabled("mnuQuery_Execute", !isBusy_);
        bar_->SetButtonEnabled("Execute", !isBusy_);
    }
    (void)IsShowRightMenu;
    OptMenuButtonForBrowTabContent();
}

// ---------------------------------------------------------------- font

void frmMain::ChooseTextFont() {
    QFont f = cmd_->Editor()->font();
    const bool ok = FontDialogHook ? FontDialogHook(f) : [&] {
        bool chosen = false;
        const QFont picked = QFontDialog::getFont(&chosen, f, this);
        if (chosen) f = picked;
        return chosen;
    }();
    if (!ok || !app_) return;
    auto rq = KelvoTxItems().Item(std::string("SetCmdTextFont"))->SSReqTitle();
    auto set = [&](const char* k, const std::string& v) { rq->SubStrItems().Item(std::string(k))->SetStrValue(v); };
    set("TextFontName", FromQ(f.family()));
    set("TextFontSize", std::to_string(static_cast<int>(std::lround(f.pointSizeF()))));
    set("TextFontBold", pax::BoolText(f.bold()));
    set("TextFontItalic", pax::BoolText(f.italic()));
    set("TextFontStrikethru", pax::BoolText(f.strikeOut()));
    set("TextFontUnderline", pax::BoolText(f.underline()));
    app_->SetCmdTextFont(*rq);
    cmd_->ApplyFont(settings_);
}

// ---------------------------------------------------------------- recovery

std::string frmMain::RecoveryFilePath() const {
    return (fs::path(const_cast<BrowserSettings&>(settings_).Sys("DataPath")) / "KelvoScripts.recover").string();
}

// Saves every connection's changed script, with its name, path and text, to the recovery file.
// When no script has changed, nothing is written.
void frmMain::WriteRecoveryFile() {
    if (!app_ || !app_->WebDCItems()) return;
    StoreEditorScript();
    std::vector<RecoveredScript> list;
    for (const auto& c : *app_->WebDCItems())
        if (c && c->CurrSQLFileItem && c->CurrSQLFileItem->IsChgText)
            list.push_back({c->DBConnName, c->CurrSQLFileItem->FilePath, c->CurrSQLFileItem->SQLText});
    const std::string path = RecoveryFilePath();
    std::error_code ec;
    if (list.empty()) return;
    // A directory that cannot be created, or a rename that fails, is reported only into ec, and
    // the method goes on.
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Written beside and renamed, so that a crash meanwhile leaves the old file whole.
    const std::string tmp = path + ".tmp";
    if (WriteWholeFile(tmp, RecoveryFileText(list))) fs::rename(tmp, path, ec);
}

// Offers the scripts left in the recovery file. A file that does not exist or cannot be read is
// left in place. A file that cannot be parsed, or holds no scripts, is deleted. After the
// question, whatever the answer, the file is deleted, so it is offered once.
void frmMain::OfferRecoveredScripts() {
    const std::string path = RecoveryFilePath();
    std::string text;
    if (!fs::exists(path) || !ReadWholeFile(path, text)) return;
    std::vector<RecoveredScript> list;
    if (!ParseRecoveryFile(text, list) || list.empty()) {
        std::error_code ec;
        fs::remove(path, ec);
        return;
    }
    std::string names;
    // Each connection is listed on its own line, followed by its path in brackets when it has one.
    for (const auto& s : list) names += "\r\n" + s.DBConnName + (s.FilePath.empty() ? "" : " [" + s.FilePath + "]");
    const int32_t a = MsgBox(MLText("_RecoverScripts", "上次退出时有未保存的SQL脚本,是否保存到文件?") + names, 4 + 32,
                             kProductTitle);
    if (a == 6) {
        // Each script goes to a file of its own chosen by the user; a
        // cancelled dialog gives that script up.
        for (const auto& s : list) {
            const std::string name = (s.FilePath.empty() ? s.DBConnName.substr(0, s.DBConnName.find('.')) + ".sql"
                                                         : fs::path(s.FilePath).filename().string());
            const std::string to = AskSavePath(MLText("_SaveSQLFile", "保存SQL脚本") + "{" + s.DBConnName + "}",
                                               settings_.Sys("SQLFilePath"),
                                               ScriptFilter([this](const char* k, const char* d) { return MLText(k, d); }),
                                               name, true);
            // The text is written as it is held, without the GB18030 conversion that SaveScript
            // applies.
            if (!to.empty() && !WriteWholeFile(to, s.SQLText))
                MsgBox(MLText("_SaveSQFileFail", "保存SQ脚本文件失败") + "[" + to + "]", 16, kProductTitle);
        }
    }
    std::error_code ec;
    fs::remove(path, ec);
}

// ---------------------------------------------------------------- registration

void frmMain::RegisterCmdCommands() {
    // Binds command names to handlers in commands_. WireCmdWindow runs at the end of registration.
    auto on = [this](const char* command, CommandRegistry::Handler h) { commands_.Register(command, std::move(h)); };
    on("mnuQuery_Execute", [this] { ExecuteSQL(); });
    on("mnuQuery_NextRecordset", [this] { ShowNextRecordset(); });
    on("mnuQuery_History", [this] { ShowHistory(); });
    on("mnuFile_NewScript", [this] { NewSQLFile(); });
    on("mnuFile_OpenScript", [this] { OpenSQLFile(""); });
    on("mnuFile_SaveScript", [this] {
        if (auto c = app_ ? app_->CurrRightWebDCItem() : nullptr) SaveScript(*c, false);
    });
    on("mnuFile_SaveScriptAs", [this] {
        if (auto c = app_ ? app_->CurrRightWebDCItem() : nullptr) SaveScript(*c, true);
    });
    on("mnuView_TextFont", [this] { ChooseTextFont(); });
    on("pmuBrowDB_Brow_TabContent", [this] { BrowseTabContent(); });
    on("pmuBrowDB_Brow_TabStruct", [this] {
        auto tab = app_ ? app_->CurrKelvoTabItem() : nullptr;
        if (!tab) return;
        BrowseView(tab->TabType == xpTabType_View       ? xpRightView_ViewColInf
                   : tab->TabType == xpTabType_SysTable ? xpRightView_SysTabColInf
                                                        : xpRightView_TabColInf);
    });
    on("pmuBrowDB_Brow_KeyIdx", [this] { BrowseView(xpRightView_KeyIdxInf); });
    on("pmuBrowDB_Brow_DBConn", [this] { BrowseView(xpRightView_DBConnInf); });
    on("pmuBrowDB_Brow_DB", [this] { BrowseView(xpRightView_DBInf); });
    on("pmuBrowDB_Brow_UserTabs", [this] { BrowseView(xpRightView_TabInf); });
    on("pmuBrowDB_Brow_Views", [this] { BrowseView(xpRightView_ViewInf); });
    on("pmuBrowDB_Brow_SPs", [this] { BrowseView(xpRightView_SPInf); });
    on("pmuBrowDB_Brow_SPPara", [this] { BrowseView(xpRightView_SPPara); });
    on("pmuQryResult_OrderAsc", [this] { OrderByCols(false); });
    on("pmuQryResult_OrderDesc", [this] { OrderByCols(true); });
    on("pmuQryResult_RemAsColName", [this] { ToggleRemarkTitles(); });
    on("pmuQryResult_Refresh", [this] { ShowRightDBConnInf(true); });
    on("mnuQuery_EditMode", [this] { EditModeToggle(); });
    on("mnuQuery_AddNewRow", [this] { AddNewRowCmd(); });
    on("mnuQuery_DelRow", [this] { DelRowCmd(); });
    on("mnuQuery_MultiRows", [this] { MultiRowsCmd(); });
    // The statement buttons: the table's statement onto the clipboard, then
    // pasted into the command editor.
    for (const auto& [command, what] : std::initializer_list<std::pair<const char*, int32_t>>{
             {"tbTop_SQL_Select", 7}, {"tbTop_SQL_Update", 8}, {"tbTop_SQL_Insert", 6}, {"tbTop_SQL_Delete", 3}}) {
        // Each handler captures its own copy of the number it passes to TreeCopySQL.
        const int32_t w = what;
        on(command, [this, w] {
            TreeCopySQL(w);
            // When the editor is hidden, the statement stays only on the clipboard.
            if (!cmd_->Editor()->isVisible()) return;
            cmd_->Editor()->setFocus();
            cmd_->Editor()->paste();
        });
    }
    // The command editor's own commands.
    auto inEditor = [this] { return cmd_->Editor()->isVisible(); };
    on("mnuEdit_Cut", [this] { cmd_->Editor()->cut(); });
    on("mnuEdit_Copy", [this] {
        // The grid copies its cells when it has the focus; else the editor.
        if (result_->Grid()->hasFocus()) QApplication::clipboard()->setText(ToQ(result_->CopyArea()));
        else cmd_->Editor()->copy();
    });
    on("mnuEdit_Paste", [this] { cmd_->Editor()->paste(); });
    // The case commands act only while the editor is visible. UCase passes 0, LCase passes 1 and
    // FUCase passes 2 to ConvertCase.
    on("mnuEdit_UCase", [this, inEditor] {
        if (inEditor()) cmd_->Rich()->ConvertCase(0);
    });
    on("mnuEdit_LCase", [this, inEditor] {
        if (inEditor()) cmd_->Rich()->ConvertCase(1);
    });
    on("mnuEdit_FUCase", [this, inEditor] {
        if (inEditor()) cmd_->Rich()->ConvertCase(2);
    });
    on("mnuEdit_Find", [this] { ShowFindWindow(false); });
    on("mnuEdit_Replace", [this] { ShowFindWindow(true); });
    // With a search text that is not blank, the search runs again. Otherwise the find window
    // opens.
    on("mnuEdit_FindNext", [this] {
        auto* f = static_cast<frmReplace*>(replace_.data());
        if (f && !pax::Trim(f->SearchText()).empty()) f->FindNext();
        else ShowFindWindow(false);
    });
    WireCmdWindow();
}

// The find window is made once, working on the editor's rich text box, and kept in replace_ for
// reuse. Its message boxes and translated texts go through frmMain. Every call sets replace or
// find mode and brings the window to the front.
void frmMain::ShowFindWindow(bool IsReplace) {
    auto* f = static_cast<frmReplace*>(replace_.data());
    if (!f) {
        f = new frmReplace(cmd_->Rich(), this);
        f->MsgBox = [this](const std::string& p, int b, const std::string& t) { return MsgBox(p, b, t); };
        f->MLText = [this](const std::string& k, const std::string& d, const std::string& set) {
            return MLText(k, d, set);
        };
        replace_ = f;
        // "查找下一个(&N)" (F3) is there whenever there is something to find.
        QObject::connect(f->FindBox(), &QLineEdit::textChanged, this, [this] { UpdateFindNext(); });
    }
    f->SetIsReplace(IsReplace);
    f->show();
    f->raise();
    f->activateWindow();
}
