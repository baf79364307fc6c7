// The coordinator's windows under the offscreen platform: it runs without
// a notification area, its menu is translated, the tip window stores its
// check box, the end is never held up by an open window, and exiting from
// the menu asks only while browser windows are open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include "KelvoSrv.h"
#include "KelvoTxTable.h"
#include "QtEventLoop.h"
#include "SrvTestSupport.h"
#include "frmAbout.h"
#include "frmKelvoSrv.h"
#include "frmTip.h"
#include "paxAppPath.h"
#include "paxEventLoop.h"
#include "QtTestMain.h"
#include "TestXdgOpen.h"

using srvtest::TempHome;
using srvtest::WriteBytes;

namespace {

std::string Request(const char* code, const std::map<std::string, std::string>& fields) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string(code))->CopySubStr(ss, 0);
    ss->SubStrItems().Item(std::string("TxCode"))->SetStrValue(code);
    for (const auto& [k, v] : fields) ss->SubStrItems().Item(k)->SetStrValue(v);
    return ss->OutputXmlString();
}

// Runs fn once a modal window of type W is up, then hands it to fn.
template <class W>
void WhenModal(std::function<void(W*)> fn) {
    // A timer polls every 20 ms because a modal window's exec blocks its caller, so fn can only
    // run from the event loop that exec spins. The timer has no parent and deletes itself through
    // deleteLater once it finds a match. If no modal window of type W ever appears, it keeps
    // polling.
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, fn] {
        // The dynamic_cast yields null when no window is modal or the modal one is of another
        // type, so such windows are passed over and polling goes on.
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget())) {
            // Stopping before fn runs makes the watcher one-shot: a window that fn leaves open, or
            // a later one, is not handed over again.
            t->stop();
            t->deleteLater();
            fn(w);
        }
    });
    t->start();
}

class SrvUi : public ::testing::Test {
protected:
    // LC_ALL and LC_MESSAGES are cleared because either would take precedence over LANG when the
    // language is picked.
    SrvUi() {
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        // The shipped dictionaries beside the programs, and a tip file.
        paxIniItems l;
        // The dictionary folder setting is saved first, so the form reads dictionaries from
        // home.LangPath, where the shipped files are copied next.
        l.Add("MLDictFilePath", home.LangPath, "", xpIniItemDataType_TextValue);
        std::string opt;
        pax::SaveIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE);
        std::filesystem::create_directories(home.LangPath);
        for (const char* f : {"Kelvo_1033.ml", "Kelvo_2052.ml"})
            std::filesystem::copy_file(pax::ProgramFolder() + "/Lang/" + f, home.LangPath + "/" + f);
        // The tip file holds exactly three CRLF-ended lines; the modulo 3 checks in the tip test
        // depend on this count.
        WriteBytes(home.LangPath + "/Kelvo_1033.tip", "one\r\ntwo\r\nthree\r\n");
        // core is declared after form because it takes form by reference, so the form only learns
        // of its core here, in the body.
        form.SetCore(&core);
    }
    // A test that did not end the core has it ended here, and its pending work is run so that
    // nothing posted outlives the fixture.
    ~SrvUi() override {
        if (!core.Ended()) {
            core.RequestEnd(false);
            core.RunPending();
        }
    }
    TempHome home;
    frmKelvoSrv form;
    KelvoSrv core{form};
};

// The offscreen platform has no notification area, so Tray() is null and the log says so, yet the
// tip text is still set and the form stays hidden.
TEST_F(SrvUi, RunsWithoutANotificationAreaWithItsMenuTranslated) {
    core.StartUp();
    EXPECT_EQ(form.Tray(), nullptr);
    EXPECT_NE(home.Log().find("no notification area"), std::string::npos);
    EXPECT_EQ(form.TrayTip(), "Kelvo Browser");
    EXPECT_FALSE(form.isVisible());

    std::vector<std::string> items;
    // Each action becomes "-" for a separator, or objectName, " (hidden)" if invisible, "=" and
    // the translated text, so the expected list pins order, visibility and captions together.
    for (QAction* a : form.PopupMenu()->actions())
        items.push_back(a->isSeparator() ? "-"
                                         : a->objectName().toStdString() + (a->isVisible() ? "" : " (hidden)") +
                                               "=" + a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{
                         "mnuPopup_OpenKelvoBrowser=Open a new window", "-",
                         "mnuPopup_DownNewVersion (hidden)=&Download the latest version",
                         "mnuFile_GetMLPackage (hidden)=Get the language package of all windows", "-",
                         "mnuPopup_Help=&Help", "mnuPopup_ShowTips=Show the &tip of the day",
                         "mnuPopup_About=About Kelvo Browser", "-", "mnuPopup_Exit=&Exit"}));

    // The dictionary sections of the program's windows.
    form.GetMLPackage();
    const QString text = form.findChild<QPlainTextEdit*>("txtResult")->toPlainText();
    for (const char* s : {"{frmAbout}", "{frmKelvoSrv}", "{frmTip}", "[mnuPopup_Exit_Caption]=&Exit",
                          "[cmdNextTip_Caption]=&Next tip"})
        EXPECT_TRUE(text.contains(s)) << s;
    form.hide();
}

TEST_F(SrvUi, TipWindowStepsAndStoresItsCheckBox) {
    core.StartUp();
    ASSERT_TRUE(core.Settings().UserBool("IsShowTips"));
    std::vector<std::string> seen;
    WhenModal<frmTip>([&](frmTip* tip) {
        EXPECT_EQ(tip->windowTitle(), "Tip of the day");
        // The starting tip is not fixed, so the checks are relative. With first = 2: Next gives 0,
        // then Prev gives 2 and Prev again gives 1, which is (2 + 2) % 3.
        const std::size_t first = tip->Cursor().Index();
        tip->NextTip();
        EXPECT_EQ(tip->Cursor().Index(), (first + 1) % 3) << "in order from the tray menu";
        tip->PrevTip();
        tip->PrevTip();
        EXPECT_EQ(tip->Cursor().Index(), (first + 2) % 3);
        tip->findChild<QCheckBox*>("chkShowTips")->setChecked(false);
        tip->findChild<QPushButton*>("cmdOK")->click();
    });
    // ShowTips runs the tip window modally; the WhenModal callback drives it, and the call returns
    // once cmdOK closes it.
    form.ShowTips(false);
    EXPECT_FALSE(core.Settings().UserBool("IsShowTips"));
    // The choice must reach both the in-memory settings and the stored user value, as DWord 0.
    EXPECT_EQ(TempHome::StoredUser("IsShowTips")->DWord, 0u);
}

// Help from the tray menu: the language's user guide in the desktop's
// viewer (xdg-open, the path as its one argument) when no compiled help file
// is there.
TEST_F(SrvUi, HelpOpensTheShippedGuide) {
    kelvotest::FakeXdgOpen xdg(home.LangPath + "/..");
    std::filesystem::create_directories(home.LangPath + "/Help");
    WriteBytes(home.LangPath + "/Help/Kelvo_1033.html", "<html></html>");
    core.StartUp();
    form.ShowHelp();
    const std::string got = xdg.Opened([](int ms) {
        QApplication::processEvents();
        usleep(static_cast<useconds_t>(ms) * 1000);
    });
    EXPECT_EQ(got, "1\n" + home.LangPath + "/Help/Kelvo_1033.html\n");
}

TEST_F(SrvUi, AnEndRequestClosesAnOpenWindowFirst) {
    core.StartUp();
    bool aboutShown = false;
    WhenModal<frmAbout>([&](frmAbout* about) {
        aboutShown = true;
        EXPECT_TRUE(about->TitleText().startsWith("Kelvo Browser\nVersion:"));
        std::string rq = Request("DownKelvoSrv", {{"IsHard", "True"}}), res, opt;
        core.UpTxReq("AbCd1234", rq, res, opt);
    });
    // The about window is opened from a posted task, so its modal loop runs inside RunPending and
    // the end request arrives while it is open; RunPending returning with the core ended shows the
    // window did not hold the end up.
    core.Post([&] { form.ShowAbout(); });
    core.RunPending();
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(core.Ended());
}

TEST_F(SrvUi, ExitFromTheMenuAsksOnlyWhileWindowsAreOpen) {
    core.StartUp();
    const std::string pid = std::to_string(::getpid());
    // This process's pid is registered as an open browser window, and OpenWindowList shows it in
    // angle brackets.
    std::string rq = Request("NewCloseWindow", {{"PID", pid}, {"IsOpen", "True"}}), res, opt;
    core.UpTxReq("AbCd1234", rq, res, opt);
    ASSERT_EQ(core.OpenWindowList(), "<" + pid + ">");

    int asked = 0;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        ++asked;
        // No must be the default button, and clicking it cancels the exit, so the core keeps
        // running.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
    form.Exit();
    core.RunPending();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(core.Ended());

    // Once the window is reported closed, Exit ends without a question; the one-shot watcher was
    // already used, so asked staying 1 shows no box was raised.
    rq = Request("NewCloseWindow", {{"PID", pid}, {"IsOpen", "False"}});
    core.UpTxReq("AbCd1234", rq, res, opt);
    form.Exit();
    core.RunPending();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(core.Ended());
}

}  // namespace

int main(int argc, char** argv) { return kelvotest::RunQtTestsWithEventLoop(argc, argv); }
