// Start-up and shut-down of the main window.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>

#include "CmdPane.h"
#include "CommandBar.h"
#include "QtControls.h"
#include "QtMLForm.h"
#include "ResultPane.h"
#include "TreePane.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "frmKelvoLogin.h"
#include "frmTip.h"
#include "KelvoQtLanguage.h"
#include "KelvoTxTable.h"
#include "paxAppPath.h"
#include "paxEventLoop.h"
#include "paxFile.h"

#ifndef KELVO_VERSION
#define KELVO_VERSION "3.0.0"
#endif

using namespace kelvo::frame;
using kelvo::qt::ToQ;

namespace {
constexpr const char* kProductTitle = "Tarvik Kelvo Browser";
// Windows whose texts come from the dictionary.
constexpr const char* kBoundForms[] = {"frmAbout",    "frmBrowTabSet",   "frmDBProperty", "frmMain",
                                       "frmRowEdit",  "frmReplace",      "frmScriptEdit", "frmSplash",
                                       "frmTip",      "frmKelvoConnSet", "frmKelvoLogin", "frmWZInstKelvo",
                                       "frmMultiEdit"};
}  // namespace

void frmMain::InitSettings() {
    settings_.StartupErrors.clear();
    settings_.AddDefaultSettings(pax::ProgramFolder(), KELVO_VERSION);
    settings_.Load();
    const std::string mark = settings_.SaveVersionMark(KELVO_VERSION);
    if (mark != "OK") pax::ZoOptLogInf("SaveVersionMark: " + mark, settings_.Sys("LogFilePath"), true);
    InitMultiLang();
    KelvoTxItems();
    if (!settings_.StartupErrors.empty()) {
        SayMessage(xpMsgType_Fail, settings_.StartupErrors, true, true, true);
        MsgBox(settings_.StartupErrors, 16, kProductTitle);
    }
}

void frmMain::InitMultiLang() {
    ml_.ClearBindForm();
    for (const char* f : kBoundForms) ml_.BindForm(f);
    const std::string log = settings_.Sys("LogFilePath");
    const int32_t st = ml_.LoadDictFile(settings_.Sys("MLDictFilePath"), "Kelvo", 0);
    // Qt's own texts (box buttons, file dialogs) speak the same language.
    KelvoUseQtLanguage(ml_.CurrentLangID());
    // The dialogs of the tree (login, connection settings, properties,
    // browse conditions) take their texts from the window's dictionary.
    KelvoSetDialogDictionary(&ml_);
    if (st == 1) {
        MsgBox("Init MultiLang File Error,Detail Information view log file=" + log, 64,
               MLText("_ProductName", "Kelvo浏览器"));
        pax::ZoOptLogInf(ml_.OptString(), log, true);
    } else if (st != 0) {
        const std::string text = "Init MultiLang File Fail:" + ml_.OptString();
        MsgBox(text, 16, MLText("_ProductName", "Kelvo浏览器"));
        pax::ZoOptLogInf(text, log, true);
    }
}

void frmMain::SplashStep(int32_t Pause) {
    if (splash_) splash_->ShowStep(Pause);
}

bool frmMain::FormLoad(const std::vector<std::string>& args) {
    // Nothing of an older installation lives in fixed folders here, so
    // there is nothing to clean up before the start; the pointer says the
    // program is busy until the window stands.
    SetPointer(1);
    // Settings first: the dictionary folder, the log and the data folder
    // that everything after reads come from them.
    InitSettings();
    app_ = std::make_unique<DBApp>();
    app_->SetListener(this);
    app_->SetIsServer(false);
    // "/shutdown" only asks the coordinator to end; no window opens, and a
    // failure can only be logged, as nobody is there to see a box.
    if (HasShutdownArg(args)) {
        app_->DownKelvoSrv();
        if (app_->OptStatus() != 0)
            pax::ZoOptLogInf("DownKelvoSrv Fail:" + app_->OptString(), settings_.Sys("LogFilePath"), true);
        SetPointer(0);
        return false;
    }
    // The splash covers the time until the window can be drawn.
    ShowProgressSplash(MLText("_Starting", "正在启动..."), 10);
    // The driver templates: a failure is shown, and the window starts with
    // none rather than not at all.
    app_->LoadConnItems();
    if (app_->OptStatus() != 0)
        MsgBox(MLText("_LoadConnItemsErr", "导入数据库连接定义出错") + app_->OptString(), 16, kProductTitle);
    SplashStep(5);
    // The window's texts in the user's language, and the note on commands
    // not built yet in the same language; the error reporter logs where the
    // settings say.
    {
        QtMLForm form(this);
        ml_.RefreshBindForm(form, false);
    }
    bar_->Refresh(MLText(kNotBuiltKey, kNotBuiltDefault));
    m_Err.SetLogFileName(settings_.Sys("LogFilePath"));
    SplashStep(5);
    // No connection is open yet, so no command tab stands.
    cmd_->ClearTabs();
    SplashStep(5);
    // Languages, the tree's root and the connection store. The store is
    // read without the coordinator link: the window links once it stands
    // on screen (AfterFirstPaint), so that its waits never hold the first
    // picture back.
    FillLanguageMenu();
    const std::string root = app_->GetTreeViewKey(xpTreeViewKeyType_Root, xpDBConnType_Kelvo);
    tree_->ResetRoot(root, MLText("_Kelvo", "Kelvo"));
    app_->SetIsLinkKelvoSrv(false);
    app_->LoadWebDCItems(false);
    SplashStep(5);
    // In debug mode the caption names the process, so that the log lines
    // of several windows can be told apart.
    setWindowTitle(ToQ((settings_.SysBool("IsDebug") ? "[PID=" + pax::ThreadIdText() + "]" : std::string()) +
                       MLText("_ProductName", "Kelvo浏览器")));
    // The window as the user left it, ready, with only what the root node
    // allows switched on: nothing is selected that the others could act on.
    LoadWindowState();
    SayLetRunStatus(xpRunStatus_Free, "", "");
    for (int32_t g : {1, 2, 3, 6, 7, 10}) DisableMenu(g, false);
    tree_->SelectQuietly(root);
    app_->GetTVKeyInf();
    OptMenuForTvLeft(false);
    SplashStep(5);
    // The debug items are there only in debug mode.
    if (splash_) splash_->ToMax();
    const bool debug = settings_.SysBool("IsDebug");
    for (const char* n : {"mnuFile_Debug", "mnuFile_ViewDebug", "mnuFile_GetMLPackage", "mnuFile_DebugSep"})
        MenuItem(n)->setVisible(debug);
    MenuItem("mnuFile_Debug")->setChecked(app_->IsDebug());
    // The grid and tree wrappers take over their controls.
    result_->BindGrid(
        settings_.Sys("LogFilePath"),
        [this](const std::string& k, const std::string& d, const std::string& s) { return MLText(k, d, s); },
        [this](const std::string& prompt, const std::string& title) { return MsgBox(prompt, 4 + 32, title) == 6; });
    cmd_->ApplyFont(settings_);
    tree_->BindWrapper();
    SplashStep(5);
    // On screen. The coordinator link follows the first paint.
    CloseProgressSplash();
    loaded_ = true;
    installEventFilter(this);
    if (opts_.Maximize) showMaximized();
    else show();
    ArrangeWindowNow();
    SetPointer(0);
    return true;
}

void frmMain::AfterFirstPaint() {
    if (opts_.OnFirstPaint) opts_.OnFirstPaint();
    if (opts_.ShowTips && settings_.UserBool("IsShowTips")) ShowTips();
    OfferRecoveredScripts();
    if (!opts_.LinkKelvoSrv || !app_ || closing_) return;
    linking_ = true;
    app_->SetIsLinkKelvoSrv(true);
    app_->LinkKelvoSrv();
    linking_ = false;
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void frmMain::closeEvent(QCloseEvent* e) {
    // While the shut-down runs its waits, or while a run is busy, another
    // close is refused; a close during the first link comes when it is done.
    if (closing_ || isBusy_) {
        e->ignore();
        return;
    }
    if (linking_) {
        closePending_ = true;
        e->ignore();
        return;
    }
    if (!closeWithoutAsking_) {
        // Changed scripts are offered for saving first; then the exit
        // question comes only when there was none.
        const bool changedScriptFound = OptSQLCmdSave();
        if (!changedScriptFound &&
            MsgBox(MLText("_IsExit", "是否确定退出？"), 1 + 32 + 256, MLText("_ProductName", "Kelvo浏览器")) != 1) {
            e->ignore();
            return;
        }
        closing_ = true;
        SaveWindowState();
        SetPointer(1);
        hide();
        if (tip_) tip_->close();
        frmSplash bye;
        bye.SetProductName(MLText("_ProductName", "Kelvo浏览器"));
        bye.SetStatusText(MLText("_Exiting", "正在退出..."));
        bye.SetUpSteps(10, 10, 10);
        {
            QtMLForm form(&bye);
            ml_.RefreshBindForm(form, false);
        }
        if (QScreen* sc = QApplication::primaryScreen())
            bye.move(sc->availableGeometry().center() - bye.rect().center());
        bye.show();
        pax::DoEvents();
        bye.close();
        pax::DoEvents();
        pax::Delay(100);
        if (app_) app_->NewCloseWindow(false);
        pax::Delay(100);
    }
    // A close from the coordinator asks nothing: changed scripts go to the
    // recovery file that the next start offers back.
    if (closeWithoutAsking_) WriteRecoveryFile();
    closing_ = true;
    if (settings_.SysBool("IsDebug")) pax::ZoOptLogInf("Close Kelvo Window", settings_.Sys("LogFilePath"), true);
    pax::Delay(10);
    if (tip_) tip_->close();
    e->accept();
    // The model and the window are released when the event loop has
    // returned (main), never inside one of the model's own waits.
    SetPointer(0);
    // exit(), not quit(): quit() would offer every window a close again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}
