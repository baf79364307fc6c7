// The main window's language, help, tip, about and debug commands.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

#include "CmdPane.h"
#include "CommandBar.h"
#include "KelvoDesktop.h"
#include "KelvoIcons.h"
#include "KelvoQtLanguage.h"
#include "QtControls.h"
#include "QtMLForm.h"
#include "TipText.h"
#include "TreePane.h"
#include "frmAbout.h"
#include "frmBrowTabSet.h"
#include "frmDBProperty.h"
#include "frmHistory.h"
#include "frmKelvoConnSet.h"
#include "frmKelvoLogin.h"
#include "frmMain.h"
#include "frmMultiEdit.h"
#include "frmReplace.h"
#include "frmScriptEdit.h"
#include "frmSplash.h"
#include "frmTip.h"
#include "frmWZInstKelvo.h"
#include "paxAppPath.h"
#include "paxFile.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

// ---------------------------------------------------------------- language

void frmMain::FillLanguageMenu() {
    QMenu* menu = LanguageMenu();
    const std::vector<int32_t> ids = ParseLangIDList(ml_.LangIDList());
    QList<QAction*> acts = menu->actions();
    // Actions are reused by position, so each refill leaves exactly one action per language ID.
    // For example, with three IDs and five actions, the first three are retexted here and the last
    // two are removed below.
    for (std::size_t n = 0; n < ids.size(); ++n) {
        QAction* a;
        if (static_cast<int>(n) < acts.size()) {
            a = acts[static_cast<int>(n)];
        } else {
            a = menu->addAction(QString());
            a->setCheckable(true);
            // The handler reads the ID from the action's data when it fires, not when it is
            // connected, so a reused action switches to whatever ID it was last given.
            connect(a, &QAction::triggered, this, [this, a] {
                Command("mnuFile_Language_Click", FromQ(a->text()), [this, a] {
                    // The tab guard brackets both the language change and the menu refill, and is
                    // lifted only after both have run.
                    cmd_->GuardTabs(true);
                    ChangeLanguage(a->data().toInt());
                    FillLanguageMenu();
                    cmd_->GuardTabs(false);
                });
            });
        }
        a->setText(ToQ(pax::GetLangInf(ids[n])));
        a->setData(ids[n]);
        a->setChecked(ids[n] == ml_.CurrentLangID());
    }
    // The list is read again because actions may have been added above; everything past the last
    // ID is surplus.
    acts = menu->actions();
    for (int i = static_cast<int>(ids.size()); i < acts.size(); ++i) {
        menu->removeAction(acts[i]);
        // deleteLater defers deletion to the event loop, which matters because this refill can run
        // inside the triggered handler of one of these same actions.
        acts[i]->deleteLater();
    }
}

void frmMain::ChangeLanguage(int32_t LangID) {
    SetPointer(1);
    // Status 0 and status 1 both count as a change. Any other status keeps the old texts and shows
    // the dictionary's message with the number.
    const int32_t st = ml_.ChangLang(LangID);
    if (st == 0 || st == 1) {
        KelvoUseQtLanguage(ml_.CurrentLangID());
        // Only top-level windows with an object name are retexted; unnamed ones are skipped.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName().isEmpty()) continue;
            QtMLForm form(w);
            ml_.RefreshBindForm(form, false);
        }
        // The caption follows the same rule as at start-up, with the process prefix only in debug
        // mode.
        setWindowTitle(ToQ((settings_.SysBool("IsDebug") ? "[PID=" + pax::ThreadIdText() + "]" : std::string()) +
                           MLText("_ProductName", "Kelvo浏览器")));
        if (app_) app_->ChangeLangInf(LangID);
        SayLetRunStatus(xpRunStatus_SayStatus, "", "");
        tree_->RetextFolders();
        // The note on commands not built yet speaks the new language too.
        bar_->Refresh(MLText(kNotBuiltKey, kNotBuiltDefault));
    } else {
        MsgBox(ml_.OptString() + "(" + std::to_string(st) + ")", 16, MLText("_ProductName", "Kelvo浏览器"));
    }
    SetPointer(0);
}

// ---------------------------------------------------------------- help, tips, about

void frmMain::OpenLangFile(const char* ext, const char* askKey, const char* askDefault, const char* titleKey,
                           const char* titleDefault, const char* filterKey, const char* filterDefault,
                           const char* filterExt, const std::function<void(const std::string&)>& open) {
    // A current language ID of 0 falls back to the user's language.
    const int32_t lang = ml_.CurrentLangID() ? ml_.CurrentLangID() : pax::GetUserLangID();
    const auto names = LangFileCandidates(settings_.Sys("MLDictFilePath"), "Kelvo", lang, ext,
                                          pax::GetAboutLangIDList(lang));
    // The first candidate that exists is opened, and no question is asked.
    for (const auto& n : names)
        if (QFileInfo::exists(ToQ(n))) return open(n);
    // Any answer other than 6 ends here without opening anything.
    if (MsgBox(MLText(askKey, askDefault), 4 + 32, MLText("_ProductName", "Kelvo浏览器")) != 6) return;
    const QString filter = ToQ(MLText(filterKey, filterDefault) + "(*." + filterExt + ");;" +
                               MLText("_AllFiles", "所有文件") + "(*)");
    const QString chosen = QFileDialog::getOpenFileName(
        this, ToQ(MLText(titleKey, titleDefault)), QFileInfo(ToQ(names.back())).absolutePath(), filter);
    // If the dialog is cancelled or returns a name that does not exist, nothing is opened.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen)) return;
    open(FromQ(chosen));
}

void frmMain::Help() {
    // The desktop's viewer (its web browser for the HTML guide).
    auto open = [this](const std::string& path) {
        // If the desktop cannot open the file, the callback shows the file name in a warning box.
        KelvoOpenWithDesktop(ToQ(path), [this](const QString& file) {
            MsgBox(MLText("_OpenFileFail", "打开文件失败:") + FromQ(file), 48, MLText("_ProductName", "Kelvo浏览器"));
        });
    };
    // A compiled help file of the language (or of its group) first, else
    // the user guide that ships with the program.
    const std::string found = pax::FindHelpFile(settings_.Sys("MLDictFilePath"), "Kelvo", ml_.CurrentLangID());
    // A help file found for the language wins, and the candidate search below is skipped.
    if (!found.empty()) return open(found);
    OpenLangFile(".chm", "_ThisLangChmFileNotFound", "当前语言版本的帮助文件找不到,是否打开其他语言版本的帮助文件?",
                 "_OpenHelpFile", "打开帮助文件", "_CHM_File", "CHM文件", "chm", open);
}

void frmMain::OpenWebPage(int32_t page) {
    QDesktopServices::openUrl(QUrl(ToQ(WebPageUrl(page, ml_.CurrentLangID()))));
}

void frmMain::ShowTips() {
    OpenLangFile(".tip", "_ThisLangTipFileNotFound",
                 "当前语言版本的每日提示文件找不到,是否打开其他语言版本的每日提示文件?", "_OpenTipFile",
                 "打开每日提示文件", "_TIP_File", "TIP文件", "tip", [this](const std::string& path) {
                     std::vector<std::string> tips;
                     std::string err;
                     // A tip file that fails to load ends here silently; err is not shown.
                     if (LoadTips(path, tips, err) != 0) return;
                     // A window without tips closes itself: none is shown.
                     if (tips.empty()) return;
                     // Only one tip window stands at a time. It deletes itself on close, so tip_
                     // can point at a window that is already closing.
                     if (tip_) tip_->close();
                     tip_ = new frmTip(std::move(tips), false, settings_.UserBool("IsShowTips"), this);
                     tip_->setAttribute(Qt::WA_DeleteOnClose);
                     // The form is bound before the refresh, so the tip window gets its texts from
                     // the dictionary.
                     ml_.BindForm("frmTip");
                     QtMLForm form(tip_);
                     ml_.RefreshBindForm(form, false);
                     connect(tip_, &QDialog::finished, this, [this](int) {
                         // The user setting is written and saved only when the checkbox was
                         // actually changed in the dialog.
                         if (!tip_ || !tip_->IsShowTipsChanged()) return;
                         settings_.SetUser("IsShowTips", tip_->IsShowTips());
                         std::string opt;
                         settings_.SaveUser(opt);
                     });
                     tip_->show();
                 });
}

void frmMain::ShowAbout() {
    const std::string product = MLText("_ProductName", "Kelvo浏览器");
    std::string license, err;
    pax::ReadTextFile(pax::ProgramFolder() + "/License.txt", license, err, paxCodePage_Auto);
    // The box is modal, so the texts must be set before exec below.
    frmAbout about(kelvo::qt::TreeImage("Root1"), this);
    ml_.BindForm("frmAbout");
    QtMLForm form(&about);
    ml_.RefreshBindForm(form, false);
    frmAbout::Texts t;
    t.ProductName = product;
    t.About = MLText("_About", "关于");
    t.Version = MLText("_Version", "版本");
    t.VersionNumber = settings_.Sys("Version");
    t.License = license;
    about.SetTexts(t);
    about.exec();
}

void frmMain::ToggleDebug() {
    QAction* a = MenuItem("mnuFile_Debug");
    // The model's debug flag follows the menu item's check state; with no model, only the check
    // changes.
    if (app_) app_->SetIsDebug(a->isChecked());
}

std::string frmMain::MLPackage() {
    std::string out;
    // Each window contributes its own dictionary section, appended in the order the windows are
    // listed here.
    auto section = [&](QWidget* w) {
        QtMLForm form(w);
        out += ml_.MKDictString(form, true);
    };
    section(this);
    frmSplash splash;
    section(&splash);
    // These windows are built only to be read for their texts; none of them is shown.
    frmTip tip({"-"}, false, true);
    section(&tip);
    frmAbout about(QIcon{});
    section(&about);
    frmReplace replace(nullptr);
    replace.SetIsReplace(true);
    section(&replace);
    frmMultiEdit cell;
    section(&cell);
    frmHistory history;
    section(&history);
    // The dialogs of the tree and the wizard; those that read the model get
    // one of their own before the window has made its own.
    std::unique_ptr<DBApp> own;
    // A model of its own is made only when the window has none yet. It is declared before the
    // dialogs that take a reference to it, so it is destroyed after them.
    DBApp* app = app_.get();
    if (!app) {
        own = std::make_unique<DBApp>();
        app = own.get();
    }
    frmKelvoConnSet connSet(*app, KelvoDialogMLText(*app));
    section(&connSet);
    frmKelvoLogin login;
    section(&login);
    frmDBProperty props;
    section(&props);
    frmBrowTabSet brow;
    section(&brow);
    frmScriptEdit script;
    section(&script);
    // The wizard takes the model by pointer, not by reference; it is the same model either way.
    frmWZInstKelvo wizard(app, KelvoDialogMLText(*app));
    section(&wizard);
    return out;
}

void frmMain::ShowMLPackage() {
    QDialog d(this);
    d.setWindowTitle(MenuItem("mnuFile_GetMLPackage")->text());
    auto* text = new QPlainTextEdit(&d);
    // CRLF line ends become LF for the plain-text editor.
    text->setPlainText(ToQ(pax::ReplaceAll(MLPackage(), "\r\n", "\n")));
    // The text box and the layout belong to the dialog and are freed with it when this function
    // returns.
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(text);
    d.resize(700, 500);
    d.exec();
}
