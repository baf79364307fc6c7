// The tree's side of the main window: connecting from a node (the window's
// steps of the connect), what a selected node loads, and the tree's
// commands (refresh, delete, rename, connect and disconnect, copies,
// remarks export and import, connection definitions export, properties).
// What each node kind reads and asks is decided in TreeLogic; this moves
// widgets and calls the object model.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <filesystem>
#include <fstream>

#include "CmdPane.h"
#include "CommandBar.h"
#include "DCItem.h"
#include "KelvoDialogs.h"
#include "KelvoRecords.h"
#include "KelvoTxTable.h"
#include "QtControls.h"
#include "QtKeyedTree.h"
#include "QtMLForm.h"
#include "ResultPane.h"
#include "ScriptEditLogic.h"
#include "TreeLogic.h"
#include "TreePane.h"
#include "frmMain.h"
#include "frmScriptEdit.h"
#include "frmSplash.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxText.h"

using namespace kelvo::frame;
using namespace kelvo::tree;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

// Title of the rename input boxes in TreeRename; it is passed as the box title there.
constexpr const char* kProductTitle = "Tarvik Kelvo Browser";

// "text(*.x)|*.x|all(*.*)|*.*" -> "text(*.x);;all(*.*)" as Qt lists filters.
QString QtFilter(const std::string& filter) {
    // Pieces alternate label and pattern, so only the even indices are kept: RemarkFileFilter's
    // four pieces "labelA(*.dbr)", "*.dbr", "labelB(*.*)", "*.*" become
    // "labelA(*.dbr);;labelB(*.*)". Empty pieces are dropped before the pairing.
    QStringList parts = ToQ(filter).split('|', Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2) out << parts[i];
    return out.join(";;");
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::shared_ptr<DCItem> frmMain::CurrConn() const {
    // Without an application object there is no current connection; otherwise this is whichever
    // web connection the application holds as current.
    if (!app_) return nullptr;
    return app_->CurrWebDCItem();
}

std::string frmMain::FileDialog(const std::string& Title, const std::string& Folder, const std::string& Filter,
                                const std::string& Name, bool Save) {
    // When the hook is set it replaces both the open and the save dialog entirely, with the same
    // arguments.
    if (FileDialogHook) return FileDialogHook(Title, Folder, Filter, Name, Save);
    // The starting path joins folder and name only when both are given: Folder "D:/sql" with Name
    // "db.dbr" gives "D:/sql/db.dbr"; an empty Name gives just the folder, and an empty Folder
    // just the name.
    const QString start = ToQ(Name.empty() ? Folder : (Folder.empty() ? Name : Folder + "/" + Name));
    // Qt's own overwrite question is turned off because AskSavePath asks it in its own message
    // box. The option goes only to the save dialog.
    QFileDialog::Options opts = QFileDialog::DontConfirmOverwrite;
    const QString path = Save ? QFileDialog::getSaveFileName(this, ToQ(Title), start, QtFilter(Filter), nullptr, opts)
                              : QFileDialog::getOpenFileName(this, ToQ(Title), start, QtFilter(Filter));
    // A cancelled Qt dialog yields an empty QString, so callers read an empty result as cancel.
    return FromQ(path);
}

std::string frmMain::AskSavePath(const std::string& Title, const std::string& Folder, const std::string& Filter,
                                 std::string Name, bool KeepNameOnNo) {
    std::string folder = Folder;
    // The loop ends only on a cancel, a path that does not exist yet, or a path the user agreed to
    // overwrite.
    for (;;) {
        const std::string path = FileDialog(Title, folder, Filter, Name, true);
        if (path.empty()) return {};
        std::error_code ec;
        // An error while checking is treated as "not there", so the path is returned without
        // asking.
        if (!std::filesystem::exists(path, ec)) return path;
        // The box compares a single answer; any other answer reopens the dialog instead of
        // returning.
        if (MsgBox(MLText("_FileExists", "文件已存在，是否覆盖？"), 4 + 48 + 256, path) == 6) return path;
        const std::filesystem::path p(path);
        // The dialog reopens in the refused file's folder. With KeepNameOnNo, "D:/x/KelvoFile.dat"
        // comes back as folder "D:/x" and name "KelvoFile" (stem only, extension dropped).
        // Otherwise the name is left empty.
        folder = p.parent_path().string();
        Name = KeepNameOnNo ? p.stem().string() : std::string();
    }
}

// Returns true when the calling command may go on. It returns false only when a wanted save of a
// changed script did not happen.
bool frmMain::AskSaveChangedScript(DCItem& conn) {
    // The editor holds the script of the connection whose tab is in front.
    if (auto e = EditorConn(); e && e->DBConnName == conn.DBConnName) StoreEditorScript();
    // The connection must hold a current script item; it is dereferenced without a check.
    SQLFileItem& script = *conn.CurrSQLFileItem;
    // The editor's modified flag marks the script changed only while this connection's command tab
    // is the one in front.
    if (cmd_->CurrentKey() == conn.DBConnName && cmd_->Editor()->document()->isModified()) script.IsChgText = true;
    if (!script.IsChgText) return true;
    const std::string title =
        script.FilePath.empty() ? MLText("_NoNameScriptFile", "未命名脚本文件") : script.FilePath;
    const ScriptAnswer a = ScriptChangedAnswer(
        MsgBox(MLText("_CurrSQLFileIsChg", "当前SQL脚本内容已经变动,是否保存?"), kScriptChangedBoxFlags, title));
    // Any answer other than Drop goes on to save the script.
    if (a == ScriptAnswer::Drop) return true;
    // A save that was cancelled or failed keeps the script and stops the command.
    if (!SaveScript(conn, false)) return false;
    // Reached only after a successful save, so the command that asked goes ahead.
    SayMessage(xpMsgType_OK, MLText("_SaveSQLFileOK", "保存SQL脚本文件成功"), true, true, true);
    return true;
}

// ---------------------------------------------------------------- connecting

void frmMain::EventConnKelvo(DCItem& oWebDCItem, int32_t& Step, bool& IsReLogin, bool& IsChgInf, bool& IsExitSub,
                             std::string& OptString) {
    // Each Step value chooses one stage of the connect, and results go back through the reference
    // parameters. A failure inside the lambda is read back through OptStatus after the call.
    RunOpt("DBApp_EventConnKelvo", [&] {
        DCItem& c = oWebDCItem;
        switch (Step) {
        case 1: {
            // shared_from_this requires the item to be owned by a shared_ptr already; the login
            // dialog takes it in that form.
            std::shared_ptr<DCItem> sp = c.shared_from_this();
            // Credentials are copied before the dialog so that a change made in it can be detected
            // afterwards.
            const std::string uid = c.Uid, pwd = c.Pwd;
            const bool savePwd = c.IsSavePwd;
            const bool ok = LoginDialogHook ? LoginDialogHook(c) : KelvoShowLoginDialog(this, *app_, sp);
            IsReLogin = false;
            // A declined login sets IsExitSub, which ends the connect without a retry.
            IsExitSub = !ok;
            // Set only for an accepted login that changed something: a same uid and password with
            // the save-password box now ticked still counts as changed.
            IsChgInf = ok && (c.Uid != uid || c.Pwd != pwd || c.IsSavePwd != savePwd);
            break;
        }
        case 2: {
            // A gateway of another version: offer to deploy the current one
            // to the connection's site, then log in again.
            const std::string need = MLText("_SrvScriptNeedUpg", "服务器端脚本的版本需要升级");
            // Declining leaves the upgrade message in OptString and does not set IsReLogin.
            if (MsgBox(need + "\r\n" + MLText("_InstNow", "是否现在安装？"), 4 + 32, c.DBConnName) != 6) {
                OptString = need;
                break;
            }
            const std::string url = c.ConnUrl();
            std::string site = pax::GetURLPart(url, xpURLPart_WebSite);
            const std::size_t scheme = site.find("://");
            if (scheme != std::string::npos) site = site.substr(scheme + 3);
            const std::string path = pax::GetURLPart(url, xpURLPart_Path);
            // The hook and the wizard both return true when the install was cancelled; only a
            // finished install asks for the login again.
            const bool cancelled =
                InstWizardHook ? InstWizardHook(site, path) : KelvoShowInstWizard(this, *app_, site, path);
            if (cancelled) OptString = need;
            else IsReLogin = true;
            break;
        }
        case 3: {
            // Tooltip of the command tab in the form "[url][driver]"; TreeRename builds the same
            // text.
            const std::string tip = "[" + c.ConnUrl() + "][" + c.Driver + "]";
            // The editor's text goes to the script it belongs to before the
            // connection's own script (kept over a reconnect) comes in.
            if (editorConn_ != c.DBConnName) StoreEditorScript();
            // When AddTab adds nothing, the tab already under this connection's name is brought to
            // the front instead.
            const bool added = cmd_->AddTab(c.DBConnName, c.DBConnName, tip);
            if (!added) cmd_->SelectTab(c.DBConnName);
            LoadEditorScript(c);
            // Showing the toolbar and checking its menu item together keeps the two in step.
            if (bar_->ToolBar()->isHidden()) {
                SetToolBarShown(true);
                MenuItem("mnuView_ToolBar")->setChecked(true);
            }
            ArrangeWindowNow();
            break;
        }
        case 4: {
            // Only an existing connection node changes its images; a missing node is skipped
            // silently.
            const std::string key = app_->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, &c);
            if (Tree()->Node(key)) {
                Tree()->SetNodeImage(key, "DBConnOnline");
                Tree()->SetNodeSelectedImage(key, "DBConnOnline");
            }
            MenuItem("mnuView_CmdWindow")->setChecked(true);
            result_->SelectTab("Message");
            ShowRightView(true);
            SayMessage(xpMsgType_OK, MLText("_OK", "成功"), true, true, true);
            break;
        }
        case 5: {
            // Each fixed folder is keyed by its kind under this connection; its parent kind must
            // already have a node, so parents are created before their children.
            for (const FixedNode& n : ConnectionFolders(c.DBSType())) {
                const std::string parent = app_->GetTreeViewKey(static_cast<xpTreeViewKeyType>(n.ParentType),
                                                                xpDBConnType_Kelvo, &c);
                const std::string key =
                    app_->GetTreeViewKey(static_cast<xpTreeViewKeyType>(n.K), xpDBConnType_Kelvo, &c);
                // A reconnect finds the folders of the last connect.
                if (Tree()->Node(key) || !Tree()->Node(parent)) continue;
                // An empty selected-image name, tested by its first character, is passed as
                // "<Null>".
                tree_->NodesAdd(parent, xpTRC_tvwChild, key, MLText(n.TextKey, n.TextDefault), n.Image,
                                n.SelectedImage[0] ? n.SelectedImage : "<Null>");
            }
            break;
        }
        default: break;
        }
    });
    if (OptStatus() != 0) {
        // A window that cannot ask gives the connect up rather than loop.
        if (Step == 1) IsReLogin = false, IsExitSub = true;
        // Shows the status number in brackets ahead of the stored text, for example "(5)message".
        MsgBox("(" + std::to_string(OptStatus()) + ")" + this->OptString(), 16, "DBApp_EventConnKelvo");
    }
}

// ---------------------------------------------------------------- loading

void frmMain::Opt_vLeft_NodeClick() {
    if (!app_) return;
    RunOpt("Opt_vLeft_NodeClick", [&] {
        // Every decision below is keyed on the kind of the selected node.
        const int32_t K = app_->CurrTVKeyType();
        std::shared_ptr<DCItem> conn = CurrConn();
        // For kinds that need a connection, a live one just brings its tab to the front; any other
        // state connects first and then reads the connection's tree.
        if (ClickNeedsConnection(K) && conn) {
            if (conn->Status == xpDBConnStatus_Connected) {
                if (cmd_->CurrentKey() != conn->DBConnName) {
                    cmd_->SelectTab(conn->DBConnName);
                    ArrangeWindowNow();
                }
            } else {
                conn->ConnKelvo();
                // A connect that failed or was given up loads nothing more.
                if (conn->OptStatus() != 0 || conn->Status != xpDBConnStatus_Connected) return;
                bool show = true;
                // Reads the connection's contents after a successful connect from a node click.
                conn->Refresh(false, true, show);
            }
            // The database drop-down of the command pane follows the database of the clicked node.
            if (const auto& db = app_->CurrKelvoItem()) {
                cmd_->DBList()->setCurrentText(ToQ(db->DBName()));
            }
        }
        // ClickLoad tells which read the kind calls for (Read) and, for database folders, which
        // collection (What).
        const ClickPlan plan = ClickLoad(K);
        // Nothing is read without a read kind or a live connection, including when the connect
        // above failed.
        if (plan.Read == ClickRead::None || !conn || conn->Status != xpDBConnStatus_Connected) return;
        QTreeWidgetItem* node = Tree()->Node(Tree()->SelectedKey());
        // A node that cannot be found counts as having no children.
        const bool noChildren = !node || node->childCount() == 0;
        const auto db = app_->CurrKelvoItem();
        const auto tab = app_->CurrKelvoTabItem();
        const auto role = app_->CurrRoleItem();
        // A collection counts as read only when it exists and reports itself expanded.
        auto done = [](const auto& c) { return c && c->Expanded(); };
        bool expanded = false;
        // The first switch only finds out whether the target was already read; ClickReads then
        // decides from that and noChildren, and the second switch does the read.
        switch (plan.Read) {
        case ClickRead::DBRoleInf:
        case ClickRead::SrvRoleInf: expanded = role && role->Expanded; break;
        case ClickRead::DBRefresh:
            if (db) {
                // What picks the folder: 1 system tables, 2 tables, 3 views, and any other value
                // the stored procedures.
                if (plan.What == 1) expanded = done(db->SysTables());
                else if (plan.What == 2) expanded = done(db->Tables());
                else if (plan.What == 3) expanded = done(db->Views());
                else expanded = done(db->SPs());
            }
            break;
        case ClickRead::TabRefresh: expanded = tab && tab->Expanded; break;
        case ClickRead::DBUsers: expanded = db && done(db->DBUsers()); break;
        case ClickRead::Rules: expanded = db && done(db->DBRules()); break;
        case ClickRead::Defaults: expanded = db && done(db->DBDefaults()); break;
        case ClickRead::SrvRoles: expanded = done(conn->SrvRoles()); break;
        case ClickRead::SrvLogins: expanded = done(conn->SrvLogins()); break;
        case ClickRead::DBRoles: expanded = db && done(db->DBRoles()); break;
        case ClickRead::RemoteSrvs: expanded = done(conn->RemoteSrvs()); break;
        case ClickRead::None: break;
        }
        if (!ClickReads(plan, noChildren, expanded)) return;
        switch (plan.Read) {
        case ClickRead::DBRoleInf:
            if (role) conn->GetDBRoleInf(role, db);
            break;
        case ClickRead::SrvRoleInf:
            if (role) conn->GetSrvRoleInf(role);
            break;
        case ClickRead::DBRefresh:
            // The same What value that chose the collection above is passed on as the refresh
            // kind.
            if (db) db->Refresh(static_cast<xpWhatDBRefresh>(plan.What), false, true);
            break;
        case ClickRead::TabRefresh:
            if (tab) tab->Refresh(false);
            break;
        case ClickRead::DBUsers: conn->GetDBUsers(db, false, true); break;
        case ClickRead::Rules: conn->GetRulesAndDefaults(db, true, false, true); break;
        case ClickRead::Defaults: conn->GetRulesAndDefaults(db, false, false, true); break;
        case ClickRead::SrvRoles: conn->GetSrvRoles(false, true); break;
        case ClickRead::SrvLogins: conn->GetSrvLogins(false, true); break;
        case ClickRead::DBRoles: conn->GetDBRoles(db, false, true); break;
        case ClickRead::RemoteSrvs: conn->GetRemoteSrvs(false, true); break;
        case ClickRead::None: break;
        }
    });
    if (OptStatus() != 0) MsgBox("(" + std::to_string(OptStatus()) + ")" + OptString(), 16, "Opt_vLeft_NodeClick");
}

// ---------------------------------------------------------------- commands

void frmMain::RegisterTreeCommands() {
    // Each menu or popup command name is tied to one handler in commands_; the names must match
    // the names the menus use.
    auto on = [this](const char* command, CommandRegistry::Handler h) { commands_.Register(command, std::move(h)); };
    on("mnuView_Refresh", [this] { TreeRefresh(); });
    on("mnuEdit_Delete", [this] { TreeDelete(); });
    on("mnuEdit_Rename", [this] { TreeRename(); });
    // Reconnect passes true, so a live connection is dropped before connecting again.
    on("pmuBrowDB_ReConn", [this] { TreeConnect(true); });
    on("pmuBrowDB_DisConn", [this] { TreeDisconnect(); });
    on("pmuBrowDB_CopyRemark", [this] { TreeCopyRemark(); });
    on("pmuBrowDB_SQL_CreateIdx", [this] { TreeCopySQL(xpWhatSQL_CreateKeyAndIndex); });
    on("pmuBrowDB_SQL_CreateTab", [this] { TreeCopySQL(xpWhatSQL_CreateTable); });
    on("pmuBrowDB_SQL_Delete", [this] { TreeCopySQL(xpWhatSQL_DeleteTable); });
    on("pmuBrowDB_SQL_DropIdx", [this] { TreeCopySQL(xpWhatSQL_DropKeyAndIndex); });
    on("pmuBrowDB_SQL_DropTab", [this] { TreeCopySQL(xpWhatSQL_DropTable); });
    on("pmuBrowDB_SQL_Insert", [this] { TreeCopySQL(xpWhatSQL_InsertTable); });
    on("pmuBrowDB_SQL_Select", [this] { TreeCopySQL(xpWhatSQL_SelectTable); });
    on("pmuBrowDB_SQL_Update", [this] { TreeCopySQL(xpWhatSQL_UpdateTable); });
    on("mnuFile_ExportRem", [this] { TreeExportRemarks(); });
    on("mnuFile_ImportRem", [this] { TreeImportRemarks(); });
    on("mnuFile_ExportConnDef", [this] { TreeExportConnDef(); });
    on("mnuFile_NewConn", [this] { TreeNewConn(); });
    on("mnuFile_Property", [this] { TreeProperties(); });
    on("mnuEdit_New", [this] { TreeNewObject(); });
    on("mnuEdit_Edit", [this] { TreeEditObject(); });
    on("mnuFile_CreateRemDB", [this] {
        if (auto conn = CurrConn()) {
            bool ask = true;
            // ask is a local passed by reference; its value afterwards is not read.
            conn->CreateRemDB(ask, app_->CurrKelvoItem());
        }
    });
}

void frmMain::TreeRefresh() {
    if (!app_) return;
    const int32_t K = app_->CurrTVKeyType();
    // RefreshLoad maps the node kind to a read; unlike the node click, this reads even when the
    // data was already loaded.
    const RefreshPlan p = RefreshLoad(K);
    auto conn = CurrConn();
    const auto db = app_->CurrKelvoItem();
    const auto tab = app_->CurrKelvoTabItem();
    const auto role = app_->CurrRoleItem();
    if (p.Read != RefreshRead::None && conn) {
        switch (p.Read) {
        // Where a read has the flag that the node click leaves false, the refresh passes true in
        // that slot.
        case RefreshRead::Conn: {
            bool show = true;
            conn->Refresh(true, true, show);
            break;
        }
        case RefreshRead::DB:
            if (db) db->Refresh(static_cast<xpWhatDBRefresh>(p.What), true, true);
            break;
        case RefreshRead::Tab:
            if (tab) tab->Refresh(true);
            break;
        case RefreshRead::TableInf:
            // The node kind itself is passed, so the read matches the kind of table node selected.
            if (tab) conn->GetTableInf(tab, true, true, static_cast<xpTreeViewKeyType>(K));
            break;
        case RefreshRead::SrvLogins: conn->GetSrvLogins(true, true); break;
        case RefreshRead::DBUsers: conn->GetDBUsers(db, true, true); break;
        case RefreshRead::Databases: conn->GetDatabases(true, true, true); break;
        case RefreshRead::DBRoles: conn->GetDBRoles(db, true, true); break;
        case RefreshRead::Rules: conn->GetRulesAndDefaults(db, true, true, true); break;
        case RefreshRead::Defaults: conn->GetRulesAndDefaults(db, false, true, true); break;
        case RefreshRead::DBRoleInf:
            if (role) conn->GetDBRoleInf(role, db);
            break;
        case RefreshRead::SrvRoles: conn->GetSrvRoles(true, true); break;
        case RefreshRead::SrvRoleInf:
            if (role) conn->GetSrvRoleInf(role);
            break;
        case RefreshRead::None: break;
        }
    }
    // Menu state is refreshed after every refresh, including when nothing was read.
    OptMenuForTvLeft(false);
}

void frmMain::TreeDelete() {
    if (!app_) return;
    const int32_t K = app_->CurrTVKeyType();
    // Node kinds without a delete get no question and nothing happens.
    const auto q = DeleteQuestionOf(K);
    if (!q) return;
    auto conn = CurrConn();
    const auto tab = app_->CurrKelvoTabItem();
    const auto tri = app_->CurrTriItem();
    std::string title;
    // The title names the object in the question box and, for connections and groups, is also the
    // name sent in the delete request.
    switch (q->Title) {
    case DeleteTitle::ConnName: title = conn ? conn->DBConnName : std::string(); break;
    case DeleteTitle::FullTabName: title = tab ? tab->FullTabName() : std::string(); break;
    case DeleteTitle::FullSPName: title = tab ? tab->FullSPName() : std::string(); break;
    case DeleteTitle::GroupName: title = app_->CurrGroupName; break;
    case DeleteTitle::TriggerName: title = tri ? tri->TriggerName : std::string(); break;
    }
    if (MsgBox(MLText(q->Key, q->Default), kDeleteBoxFlags, title) != 6) return;
    switch (q->Action) {
    case DeleteAction::DelWebDCItem: {
        // The request is taken from the transaction template and filled with the connection name;
        // the application deletes by that name.
        auto rq = KelvoTxItems().Item(std::string("DelWebDCItem"))->SSReqTitle();
        rq->SubStrItems().Item(std::string("DBConnName"))->SetStrValue(title);
        app_->DelWebDCItem(*rq);
        // A failed delete is reported with the object's name as the box title.
        if (app_->OptStatus() != 0) MsgBox(app_->OptString(), 16, title);
        break;
    }
    case DeleteAction::DelGroup: {
        auto rq = KelvoTxItems().Item(std::string("DelGroup"))->SSReqTitle();
        rq->SubStrItems().Item(std::string("GroupName"))->SetStrValue(title);
        app_->DelGroup(*rq);
        if (app_->OptStatus() != 0) MsgBox(app_->OptString(), 16, title);
        break;
    }
    case DeleteAction::DropTable:
        // Tables and triggers are dropped on the server by the connection, and only when both the
        // connection and the item exist.
        if (conn && tab) conn->DropTable(tab, true);
        break;
    case DeleteAction::DropTrigger:
        if (conn && tri) conn->DropTrigger(tri, true);
        break;
    }
}

void frmMain::TreeRename() {
    if (!app_) return;
    const int32_t K = app_->CurrTVKeyType();
    // Groups are renamed by name alone; no connection is needed.
    if (K == xpTreeViewKeyType_Group) {
        const std::string old = app_->CurrGroupName;
        const std::string name =
            pax::Trim(InputBox(MLText("_InputNewGroup", "输入新的组名"), kProductTitle, old));
        if (name.empty() || name == old) return;
        auto rq = KelvoTxItems().Item(std::string("KelvoGroupRename"))->SSReqTitle();
        rq->SubStrItems().Item(std::string("OldGroupName"))->SetStrValue(old);
        rq->SubStrItems().Item(std::string("NewGroupName"))->SetStrValue(name);
        app_->KelvoGroupRename(*rq);
        if (app_->OptStatus() != 0) MsgBox(app_->OptString(), 16, old);
        return;
    }
    auto conn = CurrConn();
    // Besides groups, only a connection node can be renamed.
    if (K != xpTreeViewKeyType_DBConn || !conn) return;
    const std::string old = conn->DBConnName;
    const std::string name = pax::Trim(InputBox(MLText("_InputNewConnName", "输入新的连接名称"), kProductTitle, old));
    if (name.empty() || name == old) return;
    auto rq = KelvoTxItems().Item(std::string("KelvoConnRename"))->SSReqTitle();
    rq->SubStrItems().Item(std::string("OldDBConnName"))->SetStrValue(old);
    rq->SubStrItems().Item(std::string("NewDBConnName"))->SetStrValue(name);
    app_->KelvoConnRename(*rq);
    if (app_->OptStatus() != 0) {
        MsgBox(app_->OptString(), 16, old);
        return;
    }
    // The command tab follows the connection's new name.
    if (cmd_->RekeyTab(old, name, "[" + conn->ConnUrl() + "][" + conn->Driver + "]") &&
        conn->Status == xpDBConnStatus_Connected)
        ArrangeWindowNow();
}

void frmMain::TreeConnect(bool disconnectFirst) {
    auto conn = CurrConn();
    if (!app_ || !conn) return;
    // Connecting again keeps the script: nothing to ask first.
    if (disconnectFirst && conn->Status == xpDBConnStatus_Connected) app_->DisConnKelvo(conn->DBConnName);
    conn->ConnKelvo();
    // A connect that failed or was given up reads nothing.
    if (conn->OptStatus() != 0 || conn->Status != xpDBConnStatus_Connected) return;
    bool show = true;
    // After a successful connect the whole connection is read again, as on a refresh.
    conn->Refresh(true, true, show);
}

void frmMain::TreeDisconnect() {
    auto conn = CurrConn();
    if (!app_ || !conn) return;
    // At once: the script stays with the connection for its next connect.
    app_->DisConnKelvo(conn->DBConnName);
}

void frmMain::TreeCopyRemark() {
    if (!app_) return;
    const int32_t K = app_->CurrTVKeyType();
    std::string text;
    // An empty remark still replaces the clipboard with empty text; only a kind that matches no
    // branch, or a missing item, leaves the clipboard as it is.
    bool have = true;
    // Node kinds are tested by their raw numbers; kinds 7 to 10 read the table item and the listed
    // column kinds read the column item.
    if (K == 1 && CurrConn()) text = CurrConn()->Remark;
    else if (K == 2 && app_->CurrKelvoItem()) text = app_->CurrKelvoItem()->Remark();
    else if (K >= 7 && K <= 10 && app_->CurrKelvoTabItem()) text = app_->CurrKelvoTabItem()->Remark();
    else if ((K == 11 || K == 16 || K == 17 || K == 21 || K == 26) && app_->CurrKelvoColItem())
        text = app_->CurrKelvoColItem()->Remark();
    else if (K == 18 && app_->CurrKelvoIdxItem()) text = app_->CurrKelvoIdxItem()->Remark();
    else have = false;
    if (!have) return;  // the clipboard keeps what it holds
    QApplication::clipboard()->setText(ToQ(text));
}

void frmMain::TreeCopySQL(int32_t WhatSQL) {
    // No application object means no table, so nothing is copied.
    const auto tab = app_ ? app_->CurrKelvoTabItem() : nullptr;
    if (!tab) return;
    // The three trailing arguments are passed empty. An empty result leaves the clipboard
    // untouched.
    const std::string sql = tab->GetSQL(static_cast<xpWhatSQL>(WhatSQL), "", "", "");
    if (!sql.empty()) QApplication::clipboard()->setText(ToQ(sql));
}

std::string frmMain::RemarkFileFilter() {
    // Four pieces joined by '|', which QtFilter turns into two Qt filters: .dbr files and all
    // files.
    return MLText("_DBRemFiles", "数据库备注文件") + "(*.dbr)|*.dbr|" + MLText("_AllFiles", "所有文件") + "(*.*)|*.*";
}

// How a remarks export or import ended, told in the status bar and a box:
// an error, the warning of a cancelled one, or success.
void frmMain::EndRemarksTransfer(bool failed, const std::string& failure, const std::string& what) {
    if (failed) {
        SayLetRunStatus(xpRunStatus_Error, "", "");
        MsgBox(MLText("_Error", "错误") + ":\r\n" + failure, 16, what);
    } else {
        SayLetRunStatus(xpRunStatus_Free, "", "");
        // The cancel flag is reported only when the transfer did not fail, and it is cleared after
        // the warning so the next transfer starts clean.
        if (runIsCancel_) {
            MsgBox(MLText("_Canceled", "被取消!"), 48, what);
            runIsCancel_ = false;
        } else {
            MsgBox(MLText("_OK", "成功"), 64, what);
        }
    }
    // Menu state is refreshed on every outcome.
    OptMenuForTvLeft(false);
}

void frmMain::ShowProgressSplash(const std::string& text, int32_t steps) {
    // Any earlier splash is closed first, so at most one is open.
    CloseProgressSplash();
    splash_ = new frmSplash();
    {
        // The form wrapper exists only while the language texts are bound to the splash.
        QtMLForm form(splash_);
        ml_.RefreshBindForm(form, false);
    }
    splash_->SetProductName(MLText("_ProductName", "Kelvo浏览器"));
    splash_->SetStatusText(text);
    splash_->SetUpSteps(steps, steps, 0);
    // Over the window; at start-up, before it is on screen, in the middle
    // of the screen.
    if (isVisible())
        splash_->move(geometry().center() - splash_->rect().center());
    else if (QScreen* sc = QApplication::primaryScreen())
        splash_->move(sc->availableGeometry().center() - splash_->rect().center());
    splash_->show();
    splash_->raise();
    // Lets the splash paint before the long transfer blocks the event loop.
    pax::DoEvents();
}

void frmMain::CloseProgressSplash() {
    if (!splash_) return;
    splash_->close();
    // Deletion waits for the event loop; nulling the pointer makes a second close a no-op.
    splash_->deleteLater();
    splash_ = nullptr;
}

// Runs a remarks export or import of the file at path under the 100-step
// splash. No path (a cancelled dialog) writes nothing and says so; a
// mismatching file the user declined ends as cancelled too.
void frmMain::RunRemarksTransfer(DCItem& conn, const std::string& path, const std::string& splashText,
                                 const std::string& what,
                                 const std::function<void(const std::string& path)>& transfer) {
    if (path.empty()) {
        // A cancelled dialog ends as "cancelled" without showing the splash.
        runIsCancel_ = true;
        EndRemarksTransfer(false, "", what);
        return;
    }
    ShowProgressSplash(splashText, 100);
    SayLetRunStatus(xpRunStatus_Refreshing, splashText, "");
    transfer(path);
    CloseProgressSplash();
    // Read after the transfer, because the model records there whether the user declined a
    // mismatching file.
    const bool declined = conn.RemarksDeclined();
    if (declined) runIsCancel_ = true;
    // A decline is never reported as a failure even with a nonzero status: status 1 with a decline
    // gives the cancelled box, and status 1 without one gives the error box.
    EndRemarksTransfer(conn.OptStatus() != 0 && !declined, conn.OptString(), what);
}

void frmMain::TreeExportRemarks() {
    auto conn = CurrConn();
    const auto db = app_ ? app_->CurrKelvoItem() : nullptr;
    if (!conn || !db) return;
    // The file name offered is built from the database name.
    const std::string base = RemarkFileBase(db->DBName());
    const std::string what = MLText("_ExportDBRemark", "导出数据库备注信息");
    // Refusing to overwrite reopens the dialog with an empty name, since KeepNameOnNo is false.
    const std::string path = AskSavePath(
        "{" + base + "}" + MLText("_SaveDBRemFile", "保存数据库备注文件"), settings_.Sys("SQLFilePath"),
        RemarkFileFilter(),
        base + ".dbr", false);
    RunRemarksTransfer(*conn, path, MLText("_ExportingDBRem", "正在导出数据库备注信息..."), what,
                       [&](const std::string& p) { conn->ExportDBRemark(db->DBName(), p); });
}

void frmMain::TreeImportRemarks() {
    auto conn = CurrConn();
    const auto db = app_ ? app_->CurrKelvoItem() : nullptr;
    if (!conn || !db) return;
    const std::string base = RemarkFileBase(db->DBName());
    const std::string what = MLText("_ImportDBRemark", "导入数据库备注信息");
    // An open dialog (Save false), so no overwrite question is asked.
    const std::string path = FileDialog(
        "{" + base + "}" + MLText("_OpenDBRemFile", "打开数据库备注文件"), settings_.Sys("SQLFilePath"),
        RemarkFileFilter(),
        base + ".dbr", false);
    // The import asks only when the file is of another database (the
    // model's question); the file the user chose is the answer otherwise.
    RunRemarksTransfer(*conn, path, MLText("_ImportingDBRem", "正在导入数据库备注信息..."), what,
                       [&](const std::string& p) { conn->ImportDBRemark(db->DBName(), p); });
}

void frmMain::TreeExportConnDef() {
    if (!app_) return;
    const std::string what = MLText("_ExportDBConnDefFile", "导出数据库连接定义文件");
    // Starts with the name "KelvoFile"; after a refused overwrite the name is kept without its
    // extension.
    const std::string path = AskSavePath(
        MLText("_DBConnDefFileExportTo", "数据库连接定义文件导出为"), settings_.Sys("SQLFilePath"),
        MLText("_DBConnDefFile", "数据库连接定义文件") + "(*.dat)|*.dat|" + MLText("_AllFiles", "所有文件") +
            "(*.*)|*.*",
        "KelvoFile", true);
    // A cancelled dialog ends silently, with no status or box.
    if (path.empty()) return;
    const std::string text = what + "...[" + path + "]";
    SayLetRunStatus(xpRunStatus_Refreshing, text, "");
    SayMessage(xpMsgType_Text, text, true, true, true);
    std::error_code ec;
    // The target is overwritten because AskSavePath already confirmed it; errors come back in ec
    // instead of as exceptions.
    std::filesystem::copy_file(app_->ConnFilePath(), path, std::filesystem::copy_options::overwrite_existing, ec);
    SayLetRunStatus(xpRunStatus_Free, "", "");
    // A failed copy is told in the message pane and a box, and returns before the menu refresh.
    if (ec) {
        SayMessage(xpMsgType_Fail, ec.message(), true, true, true);
        MsgBox(ec.message(), 16, what);
        return;
    }
    SayMessage(xpMsgType_OK, MLText("_OK", "成功"), true, true, true);
    OptMenuForTvLeft(false);
    MsgBox(MLText("_OK", "成功"), 64, what);
}

void frmMain::TreeNewConn() {
    if (!app_) return;
    // A null connection with true opens the dialog for a new connection in the current group; its
    // result is not used, and the menu is refreshed either way.
    const bool saved = ConnSetDialogHook ? ConnSetDialogHook(nullptr, true, app_->CurrGroupName)
                                         : KelvoShowConnSetDialog(this, *app_, nullptr, true, app_->CurrGroupName);
    (void)saved;
    OptMenuForTvLeft(false);
}

void frmMain::TreeProperties() {
    if (!app_) return;
    const int32_t K = app_->CurrTVKeyType();
    auto conn = CurrConn();
    if (K == xpTreeViewKeyType_DBConn && conn) {
        // Taken before the dialog, because saving may change the connection's state.
        const bool wasConnected = conn->Status == xpDBConnStatus_Connected;
        const bool saved = ConnSetDialogHook ? ConnSetDialogHook(conn, false, conn->GroupName)
                                             : KelvoShowConnSetDialog(this, *app_, conn, false, conn->GroupName);
        // New settings of an open connection take effect by connecting
        // again (the script stays).
        if (saved && wasConnected) TreeConnect(true);
        OptMenuForTvLeft(false);
        return;
    }
    // Every other kind shows the property view for the selected node's key.
    const std::string key = Tree()->SelectedKey();
    if (PropertyHook) PropertyHook(key);
    else KelvoShowDBProperty(this, *app_, key);
}

// ---------------------------------------------------------------- views, procedures and triggers

bool frmMain::OpenScriptEditor(int32_t K, bool isNew, const std::shared_ptr<TabItem>& tab,
                               const std::shared_ptr<TriItem>& tri) {
    // When set, the hook replaces the editor entirely and its result is returned.
    if (ScriptEditHook) return ScriptEditHook(K, isNew, tab, tri);
    kelvo::script::ScriptTarget t;
    t.KeyType = K;
    t.IsNew = isNew;
    t.Tab = tab;
    t.Tri = tri;
    // The editor opens with the command editor's font.
    const QFont font = CmdEditor()->font();
    // "MsgOKColor"; a system colour stands for the editor's own text colour.
    const MsgColor c = ColorFromSetting(settings_.UserNumber("MsgOKColor"));
    const QColor color = c.IsSystem ? CmdEditor()->palette().color(QPalette::Text) : QColor(c.R, c.G, c.B);
    // The font and colour are passed by address to locals; they stay valid only for the duration
    // of this call.
    return KelvoShowScriptEdit(this, *app_, CurrConn(), t, &font, &color);
}

void frmMain::TreeNewObject() {
    if (!app_) return;
    const int32_t K = app_->CurrTVKeyType();
    auto conn = CurrConn();
    const auto db = app_->CurrKelvoItem();
    if (!conn) return;
    QAction* item = MenuItem("mnuEdit_New");
    // The menu item's text with '&' removed serves as box title; a fixed text is used when the
    // item is missing.
    const std::string title = pax::ReplaceAll(item ? FromQ(item->text()) : std::string("新建(&N)..."), "&", "");
    namespace se = kelvo::script;
    if (K == xpTreeViewKeyType_Views || K == xpTreeViewKeyType_SPs) {
        if (!db) return;
        const bool view = K == xpTreeViewKeyType_Views;
        const std::string prompt =
            view ? MLText("_InputViewName", "输入视图名称") : MLText("_InputSPName", "输入存储过程名称");
        // The default answer comes from the server type and the login user.
        const std::string def = se::NewObjectDefault(conn->DBSType(), conn->Uid);
        std::string answer;
        // An answer that names only the owner asks again.
        for (;;) {
            answer = pax::Trim(InputBox(prompt, conn->DBConnName, def));
            if (answer.empty()) return;
            if (!se::IsOwnerOnlyAnswer(answer, conn->Uid)) break;
        }
        std::string owner, name;
        // Splits the answer into owner and object name; a missing name is refused below.
        se::SplitNewName(*conn, answer, owner, name);
        if (name.empty()) {
            MsgBox(view ? MLText("_NotSpecifyViewName", "没有指定视图名称")
                        : MLText("_NotSpecifySPName", "没有指定存储过程名称"),
                   16, title);
            return;
        }
        auto tab = std::make_shared<TabItem>();
        // A fresh table item for the new view or procedure, tied to the current database.
        tab->FillProperties(owner, name, view ? xpTabType_View : xpTabType_SP, "", 0, 0, {}, {}, db);
        OpenScriptEditor(K, true, tab, nullptr);
        return;
    }
    if (K == xpTreeViewKeyType_TabTriggers) {
        const auto table = app_->CurrKelvoTabItem();
        if (!table) return;
        const std::string answer =
            pax::Trim(InputBox(MLText("_InputTriName", "输入触发器名称"), conn->DBConnName, ""));
        if (answer.empty()) return;
        std::string name = answer;
        // The name is cleaned in place; one that is empty afterwards is refused.
        conn->AutoClearLeftRight(name);
        if (name.empty()) {
            MsgBox(MLText("_NotSpecifyTriName", "没有指定触发器名称"), 16, title);
            return;
        }
        auto tri = std::make_shared<TriItem>();
        // The trigger gets its owner from the table it belongs to.
        tri->FillProperties("", name, false, false, false, {}, {}, "", "", table->DBUser, table);
        OpenScriptEditor(K, true, nullptr, tri);
    }
}

void frmMain::TreeEditObject() {
    if (!app_) return;
    const int32_t K = app_->CurrTVKeyType();
    auto conn = CurrConn();
    const auto tab = app_->CurrKelvoTabItem();
    if (!conn || !tab) return;
    // Only single views, procedures and triggers can be edited.
    if (K != xpTreeViewKeyType_View && K != xpTreeViewKeyType_SP && K != xpTreeViewKeyType_TabTrigger) return;
    const auto tri = K == xpTreeViewKeyType_TabTrigger ? app_->CurrTriItem() : nullptr;
    // A trigger node must have a current trigger item.
    if (K == xpTreeViewKeyType_TabTrigger && !tri) return;
    QAction* item = MenuItem("mnuEdit_Edit");
    const std::string title = pax::ReplaceAll(item ? FromQ(item->text()) : std::string("编辑(&E)..."), "&", "");
    {
        // The text is read again: someone may have changed the object.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Trigger nodes read with their own kind; views and procedures pass -1 as the key type.
        conn->GetTableInf(tab, true, true,
                          K == xpTreeViewKeyType_TabTrigger ? xpTreeViewKeyType_TabTrigger
                                                            : static_cast<xpTreeViewKeyType>(-1));
        QApplication::restoreOverrideCursor();
    }
    // A failed re-read opens no editor.
    if (conn->OptStatus() != 0) {
        MsgBox(conn->OptString(), 16, title);
        return;
    }
    // A re-read trigger list holds new records; edit the one listed now.
    std::shared_ptr<TriItem> current = tri;
    if (tri && tab->TriItems())
        if (auto listed = tab->TriItems()->TryItem(tri->TriggerName)) current = listed;
    // A trigger passes no table; views and procedures pass the table item and no trigger.
    OpenScriptEditor(K, false, current ? nullptr : tab, current);
}
