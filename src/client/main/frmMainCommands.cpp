// The handlers of the main window's commands.
//
// Every menu item, pop-up item and toolbar button runs a command of the
// registry (FrmCommands.h); this is where each built command gets its
// handler. A piece of the window that builds a command listed in
// PendingCommands() registers its handler here (or from its own pane) and
// takes the command off that list; the test of the registry fails while a
// command is both, or neither.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

#include "CmdPane.h"
#include "CommandBar.h"
#include "KelvoDialogs.h"
#include "KelvoTxTable.h"
#include "QtControls.h"
#include "ResultPane.h"
#include "TreePane.h"
#include "frmMain.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

constexpr const char* kProductTitle = "Tarvik Kelvo Browser";

// The edit buttons act on whatever has the focus, as the keys would.
void SendKeys(int key, Qt::KeyboardModifiers mods) {
    QWidget* w = QApplication::focusWidget();
    if (!w) return;
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace

void frmMain::RegisterCommands() {
    auto on = [this](const char* command, CommandRegistry::Handler h) { commands_.Register(command, std::move(h)); };

    // File
    on("mnuFile_Exit", [this] { close(); });
    on("mnuFile_Debug", [this] { ToggleDebug(); });
    on("mnuFile_ViewDebug", [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(settings_.Sys("DebugFilePath"))));
    });
    on("mnuFile_GetMLPackage", [this] { ShowMLPackage(); });
    on("mnuFile_Inst", [this] {
        if (InstWizardHook)
            InstWizardHook("", "");
        else if (app_)
            KelvoShowInstWizard(this, *app_, "", "");
    });
    on("mnuFile_NewGroup", [this] {
        const int32_t n = app_ && app_->KelvoGroupItems() ? app_->KelvoGroupItems()->Count() : 0;
        const std::string name = pax::Trim(InputBox(MLText("_InputNewGroup", "输入新建的组名"), kProductTitle,
                                                    std::to_string(n + 1) + "-" + MLText("_Group", "组")));
        if (name.empty() || !app_) return;
        auto rq = KelvoTxItems().Item(std::string("AddNewGroup"))->SSReqTitle();
        rq->SubStrItems().Item(std::string("GroupName"))->SetStrValue(name);
        app_->AddNewGroup(*rq);
        if (app_->OptStatus() != 0) MsgBox(app_->OptString(), 16, name);
    });

    // Edit: undo in the command editor; the buttons' keys to the focus.
    on("mnuEdit_Undo", [this] { cmd_->Undo(); });
    on("tbTop_Cut", [] { SendKeys(Qt::Key_X, Qt::ControlModifier); });
    on("tbTop_Copy", [] { SendKeys(Qt::Key_C, Qt::ControlModifier); });
    on("tbTop_Paste", [] { SendKeys(Qt::Key_V, Qt::ControlModifier); });
    on("tbTop_Delete", [] { SendKeys(Qt::Key_Delete, Qt::NoModifier); });

    // View
    on("mnuView_ToolBar", [this] {
        SetToolBarShown(MenuItem("mnuView_ToolBar")->isChecked());
        ArrangeWindowNow();
        SaveWindowState();
    });
    on("mnuView_StatusBar", [this] {
        SetStatusBarShown(MenuItem("mnuView_StatusBar")->isChecked());
        ArrangeWindowNow();
        SaveWindowState();
    });
    on("mnuView_CmdWindow", [this] {
        QAction* a = MenuItem("mnuView_CmdWindow");
        if (cmd_->TabCount() == 0) {
            a->setChecked(false);
            MsgBox(MLText("_NowNoConnectedConn", "当前没有已连通过的连接"), 48, FromQ(windowTitle()));
            return;
        }
        cmd_->SetUserHidden(!a->isChecked());
        ArrangeWindowNow();
        if (a->isChecked()) cmd_->Tabs()->setFocus();
    });

    // Query: the running statement stops at its next wait.
    on("mnuQuery_Cancel", [this] { runIsCancel_ = true; });

    // Help
    on("mnuHelp_Topics", [this] { Help(); });
    on("mnuHelp_HomePage", [this] { OpenWebPage(0); });
    on("mnuHelp_OnlineDoc", [this] { OpenWebPage(1); });
    on("mnuHelp_Support", [this] { OpenWebPage(2); });
    on("mnuHelp_Download", [this] { OpenWebPage(3); });
    on("mnuHelp_Tips", [this] { ShowTips(); });
    on("mnuHelp_About", [this] { ShowAbout(); });

    // The tree's and the grid's pop-up menus.
    on("pmuBrowDB_CopyName", [this] { tree_->CopyName(); });
    on("pmuQryResult_Copy", [this] { QApplication::clipboard()->setText(ToQ(result_->CopyArea())); });
    on("pmuQryResult_CopyColName", [this] { QApplication::clipboard()->setText(ToQ(result_->CopyColNames())); });
    on("pmuQryResult_CopyColNameData",
       [this] { QApplication::clipboard()->setText(ToQ(result_->CopyColNamesAndData())); });
    on("mnuFile_ExportResult", [this] { ExportResult(); });

    RegisterTreeCommands();
    RegisterCmdCommands();
    bar_->Refresh(MLText(kNotBuiltKey, kNotBuiltDefault));
}
