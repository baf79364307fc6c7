/*
 * Implements the coordinator's hidden main form and its tray icon, serving the KelvoSrvHost calls.
 * The constructor builds a read-only text box and a pop-up menu. Each menu action posts its
 * command to the core rather than running it, so the command runs from the top of the main loop.
 * ShowMainForm applies the dictionary's language and texts and then makes the tray icon;
 * OnMainTimer tries again on every tick until a notification area exists. Most commands and T need
 * core_ from SetCore: without it they do nothing or fall back to default texts.
 */
#include "frmKelvoSrv.h"

#include "TipText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QVBoxLayout>

#include "KelvoDesktop.h"
#include "KelvoQtLanguage.h"
#include "QtControls.h"
#include "QtMLForm.h"
#include "frmAbout.h"
#include "frmTip.h"
#include "paxAppPath.h"
#include "paxFile.h"
#include "paxText.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

// Cuts a text to at most max code-page (GB18030) bytes at a character boundary.
std::string CutToBytes(std::string s, int32_t max) {
    // Each pass drops the last whole character and measures again, so a 70-byte caption loses
    // trailing characters until LenA reports 63 or fewer; an empty text ends the loop.
    while (!s.empty() && pax::LenA(s) > max) {
        // Stepping back from the last byte over UTF-8 continuation bytes (10xxxxxx) finds the lead
        // byte of the last character, so erasing from n never splits one; with no lead byte, n
        // stops at 0 and the whole text goes.
        std::size_t n = s.size() - 1;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        s.erase(n);
    }
    return s;
}

}  // namespace

// The captions below are default texts that ShowMainForm later refreshes from the dictionary; the
// form stays hidden unless GetMLPackage shows it.
frmKelvoSrv::frmKelvoSrv() {
    setObjectName("frmKelvoSrv");
    setWindowTitle(QString::fromUtf8("Kelvo浏览器"));
    setWindowIcon(AppIcon());
    txtResult_ = new QPlainTextEdit(this);
    txtResult_->setObjectName("txtResult");
    txtResult_->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtResult_);
    resize(640, 480);

    mnuPopup_ = new QMenu(this);
    mnuPopup_->setObjectName("mnuPopup");
    AddAction("mnuPopup_OpenKelvoBrowser", "打开新的窗口", [this] { OpenKelvoBrowser(); });
    mnuPopup_->addSeparator();
    // The new-version download is not part of this program: its item stays
    // for the dictionary, hidden.
    AddAction("mnuPopup_DownNewVersion", "下载最新版本(&D)", [] {})->setVisible(false);
    // Hidden as well; its command fills txtResult_ and shows this form.
    AddAction("mnuFile_GetMLPackage", "获取全部窗体的多语言包", [this] { GetMLPackage(); })->setVisible(false);
    mnuPopup_->addSeparator();
    AddAction("mnuPopup_Help", "帮助(&H)", [this] { ShowHelp(); });
    AddAction("mnuPopup_ShowTips", "显示每日提示(&T)", [this] { ShowTips(false); });
    AddAction("mnuPopup_About", "关于Kelvo浏览器", [this] { ShowAbout(); });
    mnuPopup_->addSeparator();
    AddAction("mnuPopup_Exit", "退出(&E)", [this] { Exit(); });
}

frmKelvoSrv::~frmKelvoSrv() = default;

QIcon frmKelvoSrv::AppIcon() { return QIcon(":/kelvosrv/KelvoSrv.svg"); }

// Each action belongs to the menu and is returned so the caller can hide it. A click never runs
// cmd at once: it goes to core_->Post, and with no core set the click is dropped.
QAction* frmKelvoSrv::AddAction(const char* name, const char* caption, std::function<void()> cmd) {
    auto* a = new QAction(QString::fromUtf8(caption), mnuPopup_);
    a->setObjectName(name);
    mnuPopup_->addAction(a);
    // A command may open a window: it runs from the top of the event loop,
    // never inside an exchange request that happens to be waiting.
    connect(a, &QAction::triggered, this, [this, cmd = std::move(cmd)] {
        if (core_) core_->Post(cmd);
    });
    return a;
}

// Looks the text up in the dictionary section set ("Main" unless given); before SetCore the
// default def is returned as it is.
std::string frmKelvoSrv::T(const char* key, const char* def, const char* set) const {
    return core_ ? core_->MLText(key, def, set) : std::string(def);
}

// Ignoring the event keeps the form alive, so closing only hides it and ending the program is left
// to the core.
void frmKelvoSrv::closeEvent(QCloseEvent* e) {
    e->ignore();
    hide();
}

// ---- host ----

void frmKelvoSrv::ShowStartNote(bool IsError, const std::string& Title, const std::string& Text) {
    // The box is modeless and deletes itself when closed, so show returns at once and start-up
    // goes on while the note is on screen.
    auto* box = new QMessageBox(IsError ? QMessageBox::Critical : QMessageBox::Information, ToQ(Title), ToQ(Text),
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// The language is set before the form is refreshed, so Qt's own texts change together with the
// form's; the tray is made even without a core, then with the default title as its tip.
void frmKelvoSrv::ShowMainForm() {
    if (core_) {
        // Qt's own texts (box buttons, dialogs) in the dictionary's language.
        KelvoUseQtLanguage(core_->Dictionary().CurrentLangID());
        setWindowTitle(ToQ(core_->ProductName()));
        QtMLForm form(this);
        core_->Dictionary().RefreshBindForm(form, false);
    }
    MakeTray();
}

// A 70-byte title, for example, is cut by CutToBytes to at most 63 bytes before it becomes the
// tooltip.
QString frmKelvoSrv::TrayTip() const { return ToQ(CutToBytes(FromQ(windowTitle()), 63)); }

// Called from ShowMainForm and on every main-timer tick, so the early return keeps a single icon.
// trayNoted_ makes the missing-tray line appear once, and the found line appear only after such a
// miss.
void frmKelvoSrv::MakeTray() {
    if (tray_) return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!trayNoted_ && core_) core_->LogLine("KelvoSrv: no notification area; running without an icon");
        trayNoted_ = true;
        return;
    }
    tray_ = std::make_unique<QSystemTrayIcon>(AppIcon());
    tray_->setToolTip(TrayTip());
    tray_->setContextMenu(mnuPopup_);
    connect(tray_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) { OnActivated(r); });
    tray_->show();
    if (trayNoted_ && core_) core_->LogLine("KelvoSrv: notification area found; icon shown");
}

// The icon is hidden before it is destroyed; tray_ is then empty, so MakeTray may build a new one.
void frmKelvoSrv::RemoveTray() {
    if (!tray_) return;
    tray_->hide();
    tray_.reset();
}

// inMouse_ is set here and cleared inside the posted command only after OpenKelvoBrowser returns,
// so clicks that arrive before it has run are dropped instead of opening several windows.
void frmKelvoSrv::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // One mouse command at a time; the right button opens the menu (Qt does
    // that itself), a double click does nothing.
    if (reason != QSystemTrayIcon::Trigger || inMouse_ || !core_) return;
    inMouse_ = true;
    core_->Post([this] {
        OpenKelvoBrowser();
        inMouse_ = false;
    });
}

// Runs modally; No is the default button, so pressing Enter keeps the windows open and returns
// false.
bool frmKelvoSrv::AskCloseAllWindows() {
    QMessageBox box(QMessageBox::Warning, ToQ(T("_ProductName", "Kelvo浏览器")),
                    ToQ(T("_CloseTrayNeedCloseAllWindowsAndIsDo",
                          "关闭托盘程序同时会关闭全部Kelvo浏览器窗口，是否关闭？")),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// An empty queued call gives the event queue something to deliver, so
// processEvents(WaitForMoreEvents) in the main loop returns and RunPending gets its turn.
void frmKelvoSrv::WakeUp() {
    if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

// Dialogs are rejected so that a waiting exec returns; other visible top-level windows are closed.
// The form itself and hidden windows are skipped.
void frmKelvoSrv::CloseModalWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible()) continue;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
}

void frmKelvoSrv::OnMainTimer() { MakeTray(); }

// ---- commands ----

void frmKelvoSrv::OpenKelvoBrowser() {
    // The browser is sought as Kelvo3 in the program's own folder; on failure the message names
    // the full path that was tried.
    const QString program = ToQ(pax::ProgramFolder() + "/Kelvo3");
    // An argument list and no shell.
    if (!QProcess::startDetached(program, {}))
        QMessageBox::warning(nullptr, ToQ(T("_ProductName", "Kelvo浏览器")),
                             ToQ(T("_OpenKelvoBrowserFail", "打开新的Kelvo浏览器窗口失败:")) + program);
}

QString frmKelvoSrv::ChooseLangFile(const KelvoLangFile& f, const char* questionKey, const char* questionDefault,
                                    const char* titleKey, const char* titleDefault, const char* filterKey,
                                    const char* filterDefault, const char* ext) {
    // A file of the current language is used at once, without asking. Otherwise a No or a
    // cancelled file dialog gives an empty path. The dialog opens at LastTried and offers *.ext
    // first, then all files.
    if (!f.Found.empty()) return ToQ(f.Found);
    if (QMessageBox::question(nullptr, windowTitle(), ToQ(T(questionKey, questionDefault)),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return {};
    const QString filter = ToQ(T(filterKey, filterDefault)) + QString("(*.%1);;").arg(ext) +
                           ToQ(T("_AllFiles", "所有文件")) + "(*.*)";
    return QFileDialog::getOpenFileName(nullptr, ToQ(T(titleKey, titleDefault)), ToQ(f.LastTried), filter);
}

void frmKelvoSrv::OpenWithDesktop(const QString& path) {
    // Opening is left to KelvoOpenWithDesktop; the callback only reports the file that could not
    // be opened.
    KelvoOpenWithDesktop(path, [this](const QString& file) {
        QMessageBox::warning(nullptr, windowTitle(), ToQ(T("_OpenFileFail", "打开文件失败:")) + file);
    });
}

void frmKelvoSrv::ShowHelp() {
    if (!core_) return;
    // A compiled help file of the language (or of its group) first, else the
    // user guide that ships with the program; neither: the question.
    if (const std::string guide = core_->FindHelpOrGuide(); !guide.empty()) {
        OpenWithDesktop(ToQ(guide));
        return;
    }
    // Reached only when neither a help file nor the guide was found, so the user may pick a CHM
    // file of another language.
    const QString path = ChooseLangFile(core_->FindHelpFile(), "_ThisLangChmFileNotFound",
                                        "当前语言版本的帮助文件找不到,是否打开其他语言版本的帮助文件?",
                                        "_OpenHelpFile", "打开帮助文件", "_CHM_File", "CHM文件", "chm");
    if (!path.isEmpty()) OpenWithDesktop(path);
}

void frmKelvoSrv::ShowTips(bool IsRandom) {
    if (!core_) return;
    const QString path = ChooseLangFile(core_->FindTipFile(), "_ThisLangTipFileNotFound",
                                        "当前语言版本的每日提示文件找不到,是否打开其他语言版本的每日提示文件?",
                                        "_OpenTipFile", "打开每日提示文件", "_TIP_File", "TIP文件", "tip");
    // An empty path means the user declined or cancelled, and nothing is shown.
    if (path.isEmpty()) return;
    std::vector<std::string> tips;
    std::string err;
    if (LoadTips(FromQ(path), tips, err) != 0) {
        QMessageBox::warning(nullptr, windowTitle(), ToQ(err) + "\n" + path);
        return;
    }
    // A window without tips closes at once.
    if (tips.empty()) return;
    // The dialog starts from the stored IsShowTips choice; IsRandom comes from the caller, and the
    // menu passes false.
    frmTip dlg(std::move(tips), IsRandom, core_->Settings().UserBool("IsShowTips"));
    dlg.setWindowIcon(AppIcon());
    QtMLForm form(&dlg);
    core_->Dictionary().RefreshBindForm(form, false);
    dlg.exec();
    // Only a changed check box is saved; a failed save is logged, not shown.
    if (dlg.IsShowTipsChanged()) {
        std::string opt;
        if (core_->SaveIsShowTips(dlg.IsShowTips(), opt) != 0) core_->LogLine("Save IsShowTips Error:" + opt);
    }
}

void frmKelvoSrv::ShowAbout() {
    if (!core_) return;
    frmAbout dlg(AppIcon());
    dlg.setWindowIcon(AppIcon());
    QtMLForm form(&dlg);
    core_->Dictionary().RefreshBindForm(form, false);
    std::string license, err;
    pax::ReadTextFile(pax::ProgramFolder() + "/License.txt", license, err, paxCodePage_Auto);
    // The texts come from the dictionary, except the version, which is the program's own number,
    // and the license, which is read from License.txt in the program folder.
    frmAbout::Texts t;
    t.ProductName = core_->ProductName();
    t.About = T("_About", "关于");
    t.Version = T("_Version", "版本");
    t.VersionNumber = KelvoSrvSettings::ProgramVersion();
    t.License = license;
    t.Thanks = T("_Thanks", "感谢每一位使用和帮助改进Kelvo浏览器的朋友！");
    dlg.SetTexts(t);
    dlg.exec();
}

void frmKelvoSrv::GetMLPackage() {
    if (!core_) return;
    // Every form of the program, loaded hidden, as dictionary sections.
    std::string text;
    frmAbout about(AppIcon());
    frmTip tip({}, false, true);
    // The about and tip dialogs are built only to be read and are never shown. This form is taken
    // as ShowMainForm left it, so only the other two are refreshed first.
    for (QWidget* w : std::initializer_list<QWidget*>{&about, this, &tip}) {
        // As each form is when it loads: with the dictionary's texts.
        QtMLForm form(w);
        if (w != this) core_->Dictionary().RefreshBindForm(form, false);
        text += core_->Dictionary().MKDictString(form, true);
    }
    // The sections (about, then this form, then tips) go into the read-only box, and the hidden
    // form is shown and raised so the text can be copied.
    txtResult_->setPlainText(ToQ(text));
    show();
    raise();
}

void frmKelvoSrv::Exit() {
    // Passes true, where the signal handler in main passes false; what the flag does is up to the
    // core.
    if (core_) core_->RequestEnd(true);
}
