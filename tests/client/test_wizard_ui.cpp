// The deployment wizard offscreen: the script kinds and the shipped
// script's values, the field checks, the empty handshake question, a disk
// installation into a folder of the test, going back, a failed
// installation, a failed URL test, closing, the FTP warning and both
// shipped dictionaries.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DBApp.h"
#include "KelvoScriptPrep.h"
#include "QtControls.h"
#include "QtMLForm.h"
#include "QtTestMain.h"
#include "TestHome.h"
#include "KelvoMsgBox.h"
#include "WizardHarness.h"
#include "ZoMLang.h"

namespace fs = std::filesystem;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;
using wizardtest::Harness;

namespace {

class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = kelvotest::MakeTempDir("kelvo_wizard");
        h_ = std::make_unique<Harness>(dir_, nullptr);
    }
    void TearDown() override {
        h_.reset();
        fs::remove_all(dir_);
    }
    frmWZInstKelvo& W() { return *h_->w; }

    std::string dir_;
    std::unique_ptr<Harness> h_;
};

std::string Text(QLineEdit* e) { return FromQ(e->text()); }

// A loopback port that nothing listens on.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 9;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace

TEST_F(Wizard, ListsEveryKindSortedAndReadsTheShippedScriptOfTheSelectedOne) {
    h_->Load();
    EXPECT_TRUE(h_->boxes.empty()) << h_->Boxes();
    std::vector<std::string> want;
    for (const auto& k : kelvo::deploy::ScriptKinds()) want.push_back(k.Kind);
    std::sort(want.begin(), want.end());
    std::vector<std::string> shown;
    for (int i = 0; i < W().KindList()->count(); ++i) shown.push_back(FromQ(W().KindList()->itemText(i)));
    EXPECT_EQ(shown, want);
    // Only the MySQL gateway lies in this script folder: it is selected.
    EXPECT_EQ(FromQ(W().KindList()->currentText()), "PHP for MySQL");
    EXPECT_EQ(Text(W().ScriptPathBox()), dir_ + "/Script/kelvo_mysql.php");
    EXPECT_EQ(Text(W().VersionBox()), "2.2.0");
    EXPECT_EQ(Text(W().HandKeyBox()), "");
    EXPECT_EQ(Text(W().MaxConnErrBox()), "30");
    // On step 1: the picture, Back off, Next on, Cancel.
    EXPECT_EQ(W().Wizard().CurrStep(), 1);
    EXPECT_TRUE(W().StepPanel(0)->isVisible());
    EXPECT_FALSE(W().PrevButton()->isEnabled());
    EXPECT_TRUE(W().NextButton()->isEnabled());
    EXPECT_EQ(FromQ(W().FinishCancelButton()->text()), "取消");
    EXPECT_TRUE(W().NextButton()->isDefault());

    // A kind whose script is not in the folder says so, titled with the path.
    W().SelectKind("ASP");
    ASSERT_EQ(h_->boxes.size(), 1u);
    EXPECT_EQ(h_->boxes[0].Title, dir_ + "/Script/kelvo.asp");
    EXPECT_EQ(Text(W().VersionBox()), "");
    // ... and cannot be deployed.
    W().NextStep();
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 2);
    EXPECT_EQ(h_->boxes.size(), 2u);
}

TEST_F(Wizard, TheLimitMustBeFrom10To100WhenLeftAndAtNext) {
    h_->Load();
    W().NextStep();
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c : {Case{"9", false}, Case{"101", false}, Case{"10", true}, Case{"100", true},
                          Case{"", false}, Case{"3O", false}, Case{" 50 ", true}}) {
        h_->boxes.clear();
        W().MaxConnErrBox()->setText(c.text);
        EXPECT_EQ(W().CheckField(W().MaxConnErrBox()), c.ok) << c.text;
        if (!c.ok) {
            ASSERT_EQ(h_->boxes.size(), 1u) << c.text;
            EXPECT_EQ(h_->boxes[0].Prompt, "必须输入10到100的数字");
            EXPECT_EQ(h_->boxes[0].Title, "允许连接失败的最大次数：");
            EXPECT_EQ(h_->boxes[0].Buttons, 16);
        } else {
            EXPECT_TRUE(h_->boxes.empty()) << c.text << h_->Boxes();
        }
    }
    // Leaving the box with Tab runs the same check, and the focus stays.
    W().MaxConnErrBox()->setText("101");
    W().MaxConnErrBox()->setFocus();
    h_->boxes.clear();
    QTest::keyClick(W().MaxConnErrBox(), Qt::Key_Tab);
    QTest::qWait(20);
    ASSERT_EQ(h_->boxes.size(), 1u) << h_->Boxes();
    EXPECT_TRUE(W().MaxConnErrBox()->hasFocus());
    // Next refuses it too.
    W().HandKeyBox()->setText("k");
    h_->boxes.clear();
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 2);
    EXPECT_EQ(h_->boxes.size(), 1u);
}

// With the wizard's own message box: after a refused limit the box keeps
// the focus, and the next wrong limit typed is checked again on leaving it.
TEST_F(Wizard, TheLimitIsCheckedAgainAfterARefusedValue) {
    h_->Load();
    W().NextStep();
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    W().MsgBox = [this](const std::string& p, int b, const std::string& t) {
        h_->boxes.push_back({p, t, b});
        QTimer::singleShot(30, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        return KelvoMsgBox(&W(), p, b, t);
    };
    W().MaxConnErrBox()->setFocus();
    QApplication::processEvents();
    for (const char* value : {"9", "101"}) {
        QWidget* field = QApplication::focusWidget();
        ASSERT_EQ(field, W().MaxConnErrBox()) << value;
        W().MaxConnErrBox()->selectAll();
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Tab);
        QTest::qWait(200);
    }
    ASSERT_EQ(h_->boxes.size(), 2u) << h_->Boxes();
    EXPECT_EQ(h_->boxes[1].Prompt, "必须输入10到100的数字");
}

TEST_F(Wizard, AnEmptyHandshakeIsKeptOnlyWhenTheUserConfirmsWhatItMeans) {
    h_->Load();
    W().NextStep();
    W().LocalOption()->setChecked(true);
    ASSERT_EQ(Text(W().HandKeyBox()), "");
    // No (the default): a random handshake is put in, the wizard stays.
    h_->answers = {7};
    W().NextStep();
    ASSERT_EQ(h_->boxes.size(), 1u);
    EXPECT_EQ(h_->boxes[0].Buttons, 4 + 48 + 256);
    EXPECT_NE(h_->boxes[0].Prompt.find("本机"), std::string::npos) << h_->boxes[0].Prompt;
    EXPECT_EQ(W().Wizard().CurrStep(), 2);
    const std::string proposed = Text(W().HandKeyBox());
    EXPECT_EQ(proposed.size(), 32u);
    EXPECT_EQ(kelvo::deploy::CheckHandKey(proposed), "");
    // Emptied again and confirmed: on to the next step, no second question.
    W().HandKeyBox()->clear();
    h_->answers = {6};
    h_->boxes.clear();
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 3);
    EXPECT_EQ(h_->boxes.size(), 1u);
    // The deployed copy carries the empty handshake.
    h_->folder = dir_ + "/site";
    fs::create_directories(h_->folder);
    W().BrowseButton()->click();
    W().NextStep();
    ASSERT_EQ(W().Wizard().CurrStep(), 5);
    ASSERT_TRUE(W().Wizard().IsFinish()) << h_->Boxes();
    const std::string deployed = kelvotest::ReadBytes(h_->folder + "/kelvo_mysql.php");
    EXPECT_NE(deployed.find("define (\"HAND_KEY\",\"\")"), std::string::npos);
}

// A short handshake is guessed in few tries: the wizard says so and
// deploys it only when the user confirms (No, the default, goes back to
// the field). The result names who may read the deployed script.
TEST_F(Wizard, AShortHandshakeIsDeployedOnlyWhenConfirmed) {
    h_->Load();
    W().NextStep();
    W().LocalOption()->setChecked(true);
    W().HandKeyBox()->setText("short-key");
    h_->answers = {7};
    W().NextStep();
    ASSERT_EQ(h_->boxes.size(), 1u) << h_->Boxes();
    EXPECT_EQ(h_->boxes[0].Buttons, 4 + 48 + 256);
    EXPECT_NE(h_->boxes[0].Prompt.find("9"), std::string::npos) << h_->boxes[0].Prompt;
    EXPECT_EQ(W().Wizard().CurrStep(), 2);
    EXPECT_TRUE(W().HandKeyBox()->hasFocus());
    h_->answers = {6};
    h_->boxes.clear();
    W().NextStep();
    ASSERT_EQ(W().Wizard().CurrStep(), 3) << h_->Boxes();
    h_->folder = dir_ + "/site";
    fs::create_directories(h_->folder);
    W().BrowseButton()->click();
    W().NextStep();
    ASSERT_TRUE(W().Wizard().IsFinish()) << h_->Boxes();
    EXPECT_NE(kelvotest::ReadBytes(h_->folder + "/kelvo_mysql.php").find("define (\"HAND_KEY\",\"short-key\")"),
              std::string::npos);
    EXPECT_NE(FromQ(W().InstResultBox()->toPlainText()).find("0644"), std::string::npos)
        << FromQ(W().InstResultBox()->toPlainText());
    // A changed handshake is asked about again.
    W().PrevButton()->click();
    W().PrevButton()->click();
    W().HandKeyBox()->setText("other-key");
    h_->answers = {7};
    h_->boxes.clear();
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 2);
    EXPECT_EQ(h_->boxes.size(), 1u) << h_->Boxes();
}

TEST_F(Wizard, FtpPathsTakeForwardSlashesAndMustBeAbsolute) {
    struct Case {
        const char* typed;
        const char* becomes;
        bool ok;
    };
    for (const Case& c : {Case{"\\web\\kelvo", "/web/kelvo", true}, Case{"/", "/", true},
                          Case{"web/kelvo", "web/kelvo", false}, Case{"web\\kelvo", "web/kelvo", false}}) {
        std::string p = c.typed;
        EXPECT_EQ(frmWZInstKelvo::NormaliseFtpPath(p), c.ok) << c.typed;
        EXPECT_EQ(p, c.becomes);
    }
    h_->Load();
    W().NextStep();
    W().HandKeyBox()->setText("k3y-of-sixteen-chars");
    W().NextStep();
    ASSERT_EQ(W().Wizard().CurrStep(), 4);  // FTP is the default method
    EXPECT_TRUE(W().FtpServerBox()->hasFocus());
    W().FtpUserBox()->setText("web");
    W().FtpPathBox()->setText("web\\kelvo");
    h_->boxes.clear();
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 4);
    ASSERT_EQ(h_->boxes.size(), 1u);
    EXPECT_EQ(h_->boxes[0].Prompt, "必须填写绝对路径");
    EXPECT_EQ(h_->boxes[0].Buttons, 0);
    EXPECT_EQ(Text(W().FtpPathBox()), "web/kelvo");
    // An empty user is asked for, with the field's label.
    W().FtpPathBox()->setText("\\web\\kelvo");
    W().FtpUserBox()->setText("  ");
    h_->boxes.clear();
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 4);
    ASSERT_EQ(h_->boxes.size(), 1u);
    EXPECT_EQ(h_->boxes[0].Prompt, "必需输入FTP 用户");
    EXPECT_EQ(Text(W().FtpPathBox()), "/web/kelvo");
}

TEST_F(Wizard, TheTestUrlIsProposedFromTheTarget) {
    struct Case {
        bool ftp;
        const char* server;
        const char* path;
        const char* url;
    };
    for (const Case& c : {Case{true, "ftp://example.org", "/web/", "http://example.org/web/kelvo.php"},
                          Case{true, "ftps://example.org", "/", "http://example.org/kelvo.php"},
                          Case{true, "example.org", "/a//b", "http://example.org/a/b/kelvo.php"},
                          Case{false, "example.org", "/web", "http://localhost/kelvo.php"}})
        EXPECT_EQ(frmWZInstKelvo::ProposedTestUrl(c.ftp, c.server, c.path, "kelvo.php"), c.url) << c.server;
}

TEST_F(Wizard, ADiskInstallationDeploysThePreparedCopyAndBackMakesItUnfinished) {
    // The proposed folder: the first web root that exists.
    fs::create_directories(dir_ + "/www");
    W().WebRootCandidates = {dir_ + "/none", dir_ + "/www"};
    h_->Load();
    h_->ToDiskStep("s3cret-Key-of-this-test");
    EXPECT_EQ(Text(W().InstPathBox()), dir_ + "/www");
    EXPECT_TRUE(W().StepPanel(2)->isVisible());
    EXPECT_FALSE(W().StepPanel(1)->isVisible());
    // The chooser picks the site's folder.
    h_->folder = dir_ + "/site";
    fs::create_directories(h_->folder);
    W().BrowseButton()->click();
    EXPECT_EQ(Text(W().InstPathBox()), h_->folder);
    W().NextStep();
    ASSERT_EQ(W().Wizard().CurrStep(), 5);
    EXPECT_TRUE(h_->boxes.empty()) << h_->Boxes();
    const std::string deployed = kelvotest::ReadBytes(h_->folder + "/kelvo_mysql.php");
    EXPECT_NE(deployed.find("define (\"HAND_KEY\",\"s3cret-Key-of-this-test\")"), std::string::npos);
    EXPECT_NE(deployed.find("define (\"MAX_CONN_ERR\",30)"), std::string::npos);
    // The prepared copy was in the private folder and is gone.
    EXPECT_FALSE(W().CopyPath().empty());
    EXPECT_EQ(fs::path(W().CopyPath()).parent_path().parent_path(), fs::path(dir_ + "/temp"));
    EXPECT_FALSE(fs::exists(fs::path(W().CopyPath()).parent_path()));
    EXPECT_FALSE(fs::exists(W().CopyPath()));
    // Finished: the finish button, the test URL, Next and Back on.
    EXPECT_TRUE(W().Wizard().IsFinish());
    EXPECT_EQ(FromQ(W().FinishCancelButton()->text()), "完成(&F)");
    EXPECT_TRUE(W().TestUrlBox()->isVisible());
    EXPECT_EQ(Text(W().TestUrlBox()), "http://localhost/kelvo_mysql.php");
    EXPECT_TRUE(W().NextButton()->isEnabled());
    EXPECT_TRUE(W().PrevButton()->isEnabled());
    EXPECT_EQ(W().InstProgress()->value(), W().InstProgress()->maximum());
    EXPECT_NE(FromQ(W().InstResultBox()->toPlainText()).find("kelvo_mysql.php已复制"), std::string::npos)
        << FromQ(W().InstResultBox()->toPlainText());

    // Back from the installation: not finished, on the disk step.
    W().PrevButton()->click();
    EXPECT_EQ(W().Wizard().CurrStep(), 3);
    EXPECT_FALSE(W().Wizard().IsFinish());
    EXPECT_EQ(FromQ(W().FinishCancelButton()->text()), "取消");
    // Forward again: a new installation with the new limit. The file is
    // there already: the user is asked (No preselected); No keeps it.
    W().PrevButton()->click();
    W().MaxConnErrBox()->setText("100");
    W().NextStep();
    W().NextStep();
    ASSERT_EQ(W().Wizard().CurrStep(), 5);
    ASSERT_EQ(h_->boxes.size(), 2u) << h_->Boxes();
    EXPECT_EQ(h_->boxes[0].Buttons, 4 + 32 + 256);
    EXPECT_NE(h_->boxes[0].Prompt.find(h_->folder + "/kelvo_mysql.php"), std::string::npos) << h_->boxes[0].Prompt;
    EXPECT_EQ(h_->boxes[1].Prompt.rfind("安装过程发生错误:", 0), 0u) << h_->boxes[1].Prompt;
    EXPECT_FALSE(W().Wizard().IsFinish());
    EXPECT_NE(kelvotest::ReadBytes(h_->folder + "/kelvo_mysql.php").find("define (\"MAX_CONN_ERR\",30)"),
              std::string::npos);
    // Back and forward, Yes this time: replaced.
    h_->boxes.clear();
    W().PrevStep();
    h_->answers = {6};
    W().NextStep();
    ASSERT_TRUE(W().Wizard().IsFinish()) << h_->Boxes();
    EXPECT_NE(kelvotest::ReadBytes(h_->folder + "/kelvo_mysql.php").find("define (\"MAX_CONN_ERR\",100)"),
              std::string::npos);
    // Finish: no question, not cancelled.
    h_->boxes.clear();
    W().FinishCancelButton()->click();
    EXPECT_TRUE(h_->boxes.empty()) << h_->Boxes();
    EXPECT_FALSE(W().IsCancel());
    EXPECT_FALSE(W().isVisible());
}

TEST_F(Wizard, TheLimitIsCheckedAgainBeforeDeploying) {
    h_->Load();
    h_->ToDiskStep();
    h_->folder = dir_ + "/site";
    fs::create_directories(h_->folder);
    W().BrowseButton()->click();
    // Changed behind the window's back after its check.
    W().MaxConnErrBox()->setText("101");
    W().NextStep();
    EXPECT_FALSE(W().Wizard().IsFinish());
    EXPECT_FALSE(fs::exists(h_->folder + "/kelvo_mysql.php"));
    ASSERT_EQ(h_->boxes.size(), 1u);
    EXPECT_EQ(h_->boxes[0].Prompt.rfind("安装过程发生错误:", 0), 0u) << h_->boxes[0].Prompt;
    EXPECT_FALSE(W().NextButton()->isEnabled());
    EXPECT_TRUE(W().PrevButton()->isEnabled());
}

TEST_F(Wizard, AFailedInstallationNamesTheCopyAndKeepsIt) {
    h_->Load();
    h_->ToDiskStep();
    // A target that cannot take a file: it is a file itself.
    kelvotest::WriteBytes(dir_ + "/not_a_folder", "x");
    h_->folder = dir_ + "/not_a_folder";
    W().BrowseButton()->click();
    W().NextStep();
    ASSERT_EQ(W().Wizard().CurrStep(), 5);
    EXPECT_FALSE(W().Wizard().IsFinish());
    ASSERT_EQ(h_->boxes.size(), 1u) << h_->Boxes();
    const std::string& p = h_->boxes[0].Prompt;
    EXPECT_EQ(p.rfind("安装过程发生错误:", 0), 0u) << p;
    EXPECT_NE(p.find("或请手工将下列文件上传到您的网站\r\n" + W().CopyPath()), std::string::npos) << p;
    EXPECT_TRUE(fs::exists(W().CopyPath()));
    EXPECT_NE(kelvotest::ReadBytes(W().CopyPath()).find("define (\"HAND_KEY\",\"s3cret-Key-of-this-test\")"), std::string::npos);
    EXPECT_FALSE(W().NextButton()->isEnabled());
    EXPECT_TRUE(W().PrevButton()->isEnabled());
    EXPECT_FALSE(W().TestUrlBox()->isVisible());
}

TEST_F(Wizard, AFailedUrlTestKeepsTheUserOnTheUrl) {
    h_->Load();
    h_->ToDiskStep();
    h_->folder = dir_ + "/site";
    fs::create_directories(h_->folder);
    W().BrowseButton()->click();
    W().NextStep();
    ASSERT_TRUE(W().Wizard().IsFinish()) << h_->Boxes();
    W().TestUrlBox()->setText(ToQ("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/kelvo_mysql.php"));
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 6);
    ASSERT_EQ(h_->boxes.size(), 1u);
    EXPECT_EQ(h_->boxes[0].Prompt.rfind("测试URL过程发生错误:", 0), 0u) << h_->boxes[0].Prompt;
    EXPECT_EQ(h_->boxes[0].Buttons, 16);
    // The installation's panel again, with the URL to correct; Next retries.
    EXPECT_TRUE(W().StepPanel(4)->isVisible());
    EXPECT_FALSE(W().StepPanel(5)->isVisible());
    EXPECT_TRUE(W().NextButton()->isEnabled());
    EXPECT_TRUE(W().TestUrlBox()->hasFocus());
    W().NextStep();
    EXPECT_EQ(W().Wizard().CurrStep(), 6);
    EXPECT_EQ(h_->boxes.size(), 2u);
    // Still finished: the deployment itself succeeded.
    W().FinishCancelButton()->click();
    EXPECT_FALSE(W().IsCancel());
}

TEST_F(Wizard, ClosingBeforeTheInstallationAsksAndReportsCancelled) {
    // On step 1: no question.
    h_->Load();
    W().FinishCancelButton()->click();
    EXPECT_TRUE(h_->boxes.empty());
    EXPECT_TRUE(W().IsCancel());
    EXPECT_FALSE(W().isVisible());

    // On step 2: asked; No keeps it open, Yes closes it as cancelled.
    Harness h(dir_ + "/again", nullptr);
    h.Load();
    h.w->NextStep();
    h.answers = {7};
    h.w->FinishCancelButton()->click();
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].Prompt, "安装还没有完成，是否放弃？");
    EXPECT_EQ(h.boxes[0].Buttons, 4 + 48 + 256);
    EXPECT_EQ(h.boxes[0].Title, "Kelvo脚本部署向导");
    EXPECT_TRUE(h.w->isVisible());
    // Escape is the cancel button while not finished; the window's close too.
    h.answers = {7};
    QTest::keyClick(h.w.get(), Qt::Key_Escape);
    EXPECT_EQ(h.boxes.size(), 2u);
    EXPECT_TRUE(h.w->isVisible());
    h.answers = {6};
    h.w->close();
    EXPECT_EQ(h.boxes.size(), 3u);
    EXPECT_FALSE(h.w->isVisible());
    EXPECT_TRUE(h.w->IsCancel());
}

TEST_F(Wizard, PlainFtpWithAPasswordSaysItTravelsInTheClearAndOffersFtps) {
    h_->Load();
    W().NextStep();
    W().HandKeyBox()->setText("k3y-of-sixteen-chars");
    W().NextStep();
    ASSERT_EQ(W().Wizard().CurrStep(), 4);
    W().FtpServerBox()->setText("ftp.example.org");
    W().FtpPwdBox()->setText("secret");
    EXPECT_TRUE(W().FtpWarningLabel()->isVisible());
    EXPECT_FALSE(FromQ(W().FtpWarningLabel()->text()).empty());
    EXPECT_EQ(W().FtpPwdBox()->echoMode(), QLineEdit::Password);
    W().UseFtpsButton()->click();
    EXPECT_EQ(Text(W().FtpServerBox()), "ftps://ftp.example.org");
    EXPECT_FALSE(W().FtpWarningLabel()->isVisible());
    EXPECT_FALSE(W().UseFtpsButton()->isEnabled());
}

TEST(WizardTexts, BothShippedDictionariesTextTheWindow) {
    struct Case {
        int32_t lang;
        const char* caption;
        const char* next;
        const char* finish;
    };
    const std::string dir = kelvotest::MakeTempDir("kelvo_wizard_texts");
    for (const Case& c : {Case{2052, "Kelvo脚本部署向导", "下一步(&N)", "完成(&F)"},
                          Case{1033, "Kelvo script deployment wizard", "&Next >", "&Finish"}}) {
        MultiLangApp ml;
        ASSERT_EQ(ml.LoadDictFile(std::string(KELVO_LANG_DIR) + "/", "Kelvo", c.lang), 0) << ml.OptString();
        // Every text of the window's messages is in the dictionary.
        std::vector<std::string> missing;
        Harness h(dir + "/" + std::to_string(c.lang), nullptr,
                  [&](const std::string& key, const std::string& def, const std::string& set) {
                      auto t = ml.FindText(set, key);
                      if (!t) missing.push_back(set + ":" + key);
                      return t ? *t : def;
                  });
        ml.BindForm("frmWZInstKelvo");
        QtMLForm form(h.w.get());
        EXPECT_EQ(ml.RefreshBindForm(form, false), 0) << ml.OptString();
        h.Load();
        EXPECT_EQ(FromQ(h.w->windowTitle()), c.caption);
        EXPECT_EQ(FromQ(h.w->NextButton()->text()), c.next);
        h.w->Wizard().SetIsFinish(true);
        EXPECT_EQ(FromQ(h.w->FinishCancelButton()->text()), c.finish);
        h.w->Wizard().SetIsFinish(false);
        // Walk a disk installation and a failed test, closing on the way.
        h.w->NextStep();
        h.w->LocalOption()->setChecked(true);
        h.answers = {6};
        h.w->NextStep();  // the empty handshake question
        h.folder = dir + "/" + std::to_string(c.lang) + "/site";
        fs::create_directories(h.folder);
        h.w->BrowseButton()->click();
        h.w->NextStep();
        h.w->TestUrlBox()->setText(ToQ("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x.php"));
        h.w->NextStep();
        h.w->PrevStep();
        h.w->PrevStep();
        h.w->NextStep();
        h.w->FtpUserBox()->clear();
        h.w->NextStep();
        h.w->MaxConnErrBox()->setText("1");
        h.w->CheckField(h.w->MaxConnErrBox());
        h.w->FtpPathBox()->setText("x");
        h.w->CheckField(h.w->FtpPathBox());
        h.w->close();
        std::sort(missing.begin(), missing.end());
        missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
        EXPECT_TRUE(missing.empty()) << c.lang << ": " << ::testing::PrintToString(missing);
    }
    fs::remove_all(dir);
    // The texts a run reaches only with a server: there in both.
    for (int32_t lang : {2052, 1033}) {
        MultiLangApp ml;
        ASSERT_EQ(ml.LoadDictFile(std::string(KELVO_LANG_DIR) + "/", "Kelvo", lang), 0) << ml.OptString();
        for (const char* k : {"_Pass", "_Error", "_ChkUrl", "_Version", "_AskOverwrite", "_InstFileHandicraft",
                              "_InstOKAndInputTestUrl", "_Copied", "_TestUrl", "_TestUrlFail", "_EmptyHandKeyAsk",
                              "_ShortHandKeyAsk"})
            EXPECT_TRUE(ml.FindText("Main", k)) << lang << " " << k;
    }
}

int main(int argc, char** argv) { return kelvotest::RunQtTestsInOwnHome(argc, argv, "kelvo_wizard_home"); }
