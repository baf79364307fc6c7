// Start-up and shut-down of the main window.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTextEdit>
#include <cstdlib>
#include <QCloseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include "QtControls.h"
#include "QtKeyedTree.h"
#include "QtMLForm.h"
#include "QtMfgGrid.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "frmTip.h"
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

void frmMain::ApplyCmdTextFont() {
    QFont f(ToQ(settings_.User("TextFontName")));
    const double size = std::atof(settings_.User("TextFontSize").c_str());
    // A family this desktop does not have (the stored default is a Windows
    // one) gives way to the desktop's fixed-width font at the stored size.
    if (QFontInfo(f).family().compare(f.family(), Qt::CaseInsensitive) != 0) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::Monospace);
    }
    if (size > 0) f.setPointSizeF(size);
    f.setBold(settings_.UserBool("TextFontBold"));
    f.setItalic(settings_.UserBool("TextFontItalic"));
    f.setStrikeOut(settings_.UserBool("TextFontStrikethru"));
    f.setUnderline(settings_.UserBool("TextFontUnderline"));
    rtbCmd_->setFont(f);
}

void frmMain::SplashStep(int32_t Pause) {
    if (splash_) splash_->ShowStep(Pause);
}

bool frmMain::FormLoad(const std::vector<std::string>& args) {
    // 1. Nothing of an older installation lives in fixed folders here, so
    //    there is nothing to clean up before the start.
    SetPointer(1);
    // 2. Settings, dictionary, transaction table.
    InitSettings();
    // 3. The application object.
    app_ = std::make_unique<DBApp>();
    app_->SetListener(this);
    app_->SetIsServer(false);
    // 4. "/shutdown": ask the coordinator to end, and no window.
    if (HasShutdownArg(args)) {
        app_->DownKelvoSrv();
        if (app_->OptStatus() != 0)
            pax::ZoOptLogInf("DownKelvoSrv Fail:" + app_->OptString(), settings_.Sys("LogFilePath"), true);
        SetPointer(0);
        return false;
    }
    // 5. Splash.
    splash_ = new frmSplash();
    splash_->SetProductName(MLText("_ProductName", "Kelvo浏览器"));
    splash_->SetStatusText(MLText("_Starting", "正在启动..."));
    splash_->SetUpSteps(10, 10, 0);
    {
        QtMLForm form(splash_);
        ml_.RefreshBindForm(form, false);
    }
    if (QScreen* sc = QApplication::primaryScreen())
        splash_->move(sc->availableGeometry().center() - splash_->rect().center());
    splash_->show();
    splash_->raise();
    pax::DoEvents();
    // 6. Driver templates.
    app_->LoadConnItems();
    if (app_->OptStatus() != 0)
        MsgBox(MLText("_LoadConnItemsErr", "导入数据库连接定义出错") + app_->OptString(), 16, kProductTitle);
    // 7. The window's texts and its error reporter.
    SplashStep(5);
    {
        QtMLForm form(this);
        ml_.RefreshBindForm(form, false);
    }
    m_Err.SetLogFileName(settings_.Sys("LogFilePath"));
    SplashStep(5);
    // 8. No command tabs yet.
    while (tsCmd_->count() > 0) tsCmd_->removeTab(0);
    SplashStep(5);
    // 9. Languages, the tree's root and the connection store. The store is
    //    read without the coordinator link: the window links once it
    //    stands on screen (AfterFirstPaint), so that its waits never hold
    //    the first picture back.
    FillLanguageMenu();
    tvLeft_->SetTag("~SeeMeExit~");
    tvLeft_->ClearNodes();
    const std::string root = app_->GetTreeViewKey(xpTreeViewKeyType_Root, xpDBConnType_Kelvo);
    tvLeft_->AddNode("", kelvo::qt::xpTRC_tvwChild, root, MLText("_Kelvo", "Kelvo"), "Root1", "Root1");
    tvLeft_->SetTag("");
    app_->SetIsLinkKelvoSrv(false);
    app_->LoadWebDCItems(false);
    SplashStep(5);
    // 10. Caption.
    setWindowTitle(ToQ((settings_.SysBool("IsDebug") ? "[PID=" + pax::ThreadIdText() + "]" : std::string()) +
                       MLText("_ProductName", "Kelvo浏览器")));
    // 11. Window state, status, the commands of the root node.
    LoadWindowState();
    SayLetRunStatus(xpRunStatus_Free, "", "");
    for (int32_t g : {1, 2, 3, 6, 7, 10}) DisableMenu(g, false);
    tvLeft_->SetTag("~SeeMeExit~");
    tvLeft_->SelectNode(root);
    tvLeft_->SetTag("");
    app_->GetTVKeyInf();
    OptMenuForTvLeft(false);
    SplashStep(5);
    // 12. Debug items.
    if (splash_) splash_->ToMax();
    const bool debug = settings_.SysBool("IsDebug");
    for (const char* n : {"mnuFile_Debug", "mnuFile_ViewDebug", "mnuFile_GetMLPackage", "mnuFile_DebugSep"})
        MenuItem(n)->setVisible(debug);
    MenuItem("mnuFile_Debug")->setChecked(app_->IsDebug());
    // 13. The grid and tree wrappers.
    txtCellAdapter_ = std::make_unique<QtTextBox>(txtCell_, gridHost_);
    cboCellAdapter_ = std::make_unique<QtComboBox>(cboCell_, gridHost_);
    mfg_.SetLogFilePath(settings_.Sys("LogFilePath"));
    mfg_.MLText = [this](const std::string& k, const std::string& d, const std::string& s) { return MLText(k, d, s); };
    mfg_.AskYesNo = [this](const std::string& prompt, const std::string& title) {
        return MsgBox(prompt, 4 + 32, title) == 6;
    };
    mfg_.CurrRowFlag = "*";
    mfg_.BindControl(mfgRight_, txtCellAdapter_.get(), cboCellAdapter_.get());
    mfg_.SetEvents(&gridEvents_);
    ApplyCmdTextFont();
    tv_.ShowError = [this](const std::string& text, const std::string& title) { MsgBox(text, 16, title); };
    tv_.BindControl(tvLeft_);
    tv_.SetEvents(&treeEvents_);
    SplashStep(5);
    // 14. On screen. The coordinator link follows the first paint.
    if (splash_) {
        splash_->close();
        splash_->deleteLater();
    }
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
        // The script-save check of the command window: no changed script
        // is kept by this window yet, so the question always comes.
        const bool changedScriptFound = false;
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
