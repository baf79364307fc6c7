// The deployment wizard through all six steps against the private stack:
// the MySQL gateway deployed by disk copy into a folder of the stack's web
// root, then tested at its URL there (the deployed copy answers), the URL
// kept in the used-URL list; a page that is not a gateway fails the test.
// With KELVO_WIZARD_SHOTS=<folder> every step is also drawn into
// <folder>/wizard_step_N.png.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <filesystem>

#include "DBApp.h"
#include "KelvoItems.h"
#include "QtControls.h"
#include "QtTestMain.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "WizardHarness.h"
#include "stack.h"

namespace fs = std::filesystem;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;
using wizardtest::Harness;

namespace {

void Shot(QWidget* w, int step) {
    const char* dir = std::getenv("KELVO_WIZARD_SHOTS");
    if (!dir || !*dir) return;
    QApplication::processEvents();
    w->grab().save(ToQ(std::string(dir) + "/wizard_step_" + std::to_string(step) + ".png"));
}

// The web root's base URL: the gateway URL without its file name.
std::string BaseUrl() {
    const std::string url = kelvo_it::StackValue("KELVO_STACK_URL");
    return url.substr(0, url.rfind('/'));
}

class WizardStack : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = kelvotest::MakeTempDir("kelvo_wizard_stack");
        site_ = "wz_" + kelvo_it::TestTag();
        target_ = kelvo_it::StackValue("KELVO_STACK_WEB_ROOT") + "/" + site_;
        fs::remove_all(target_);
        fs::create_directories(target_);
    }
    void TearDown() override {
        fs::remove_all(target_);
        fs::remove_all(dir_);
    }
    std::string dir_, site_, target_;
};

}  // namespace

TEST_F(WizardStack, DeploysByDiskAndTestsTheDeployedScriptAtItsUrl) {
    DBApp app;
    // A model that writes its store at once (as the coordinator's does): a
    // URL handed to the store would stand in the connection file.
    app.SetIsServer(true);
    ASSERT_TRUE(app.UsedUrls());
    const std::string url = BaseUrl() + "/" + site_ + "/kelvo_mysql.php";
    for (const auto& u : *app.UsedUrls()) ASSERT_NE(u->Value, url);
    Harness h(dir_, &app);
    h.Load();
    frmWZInstKelvo& w = *h.w;
    Shot(&w, 1);

    w.NextStep();
    ASSERT_EQ(w.Wizard().CurrStep(), 2);
    w.LocalOption()->setChecked(true);
    w.HandKeyBox()->setText("wizard-key-" + ToQ(kelvo_it::TestTag()));
    w.MaxConnErrBox()->setText("20");
    Shot(&w, 2);
    w.NextButton()->click();
    ASSERT_EQ(w.Wizard().CurrStep(), 3) << h.Boxes();
    h.folder = target_;
    w.BrowseButton()->click();
    Shot(&w, 3);

    // Step 4 is the FTP step: looked at on the way, through Back.
    w.PrevButton()->click();
    w.FtpOption()->setChecked(true);
    w.NextButton()->click();
    ASSERT_EQ(w.Wizard().CurrStep(), 4);
    w.FtpServerBox()->setText("ftp.example.org");
    w.FtpUserBox()->setText("web");
    w.FtpPwdBox()->setText("secret");
    Shot(&w, 4);
    w.PrevButton()->click();
    w.LocalOption()->setChecked(true);
    w.NextButton()->click();
    ASSERT_EQ(w.Wizard().CurrStep(), 3);
    EXPECT_EQ(FromQ(w.InstPathBox()->text()), target_);

    w.NextButton()->click();
    ASSERT_EQ(w.Wizard().CurrStep(), 5);
    ASSERT_TRUE(w.Wizard().IsFinish()) << h.Boxes();
    EXPECT_TRUE(fs::exists(target_ + "/kelvo_mysql.php"));
    w.TestUrlBox()->setText(ToQ(url));
    Shot(&w, 5);

    w.NextButton()->click();
    EXPECT_EQ(w.Wizard().CurrStep(), 6);
    EXPECT_TRUE(h.boxes.empty()) << h.Boxes();
    const std::string result = FromQ(w.TestResultBox()->toPlainText());
    EXPECT_NE(result.find("测试URL...通过\n版本:2.2.0"), std::string::npos) << result;
    EXPECT_EQ(w.TestProgress()->value(), w.TestProgress()->maximum());
    EXPECT_TRUE(w.FinishCancelButton()->isDefault());
    EXPECT_FALSE(w.NextButton()->isEnabled());
    bool kept = false;
    for (const auto& u : *app.UsedUrls()) kept = kept || u->Value == url;
    EXPECT_TRUE(kept);
    // Kept in the window's own list only, not in the connection file.
    EXPECT_EQ(kelvotest::ReadBytes(app.ConnFilePath()).find(url), std::string::npos);
    Shot(&w, 6);

    // A second passing test adds no second entry.
    int before = 0;
    for (const auto& u : *app.UsedUrls()) before += u->Value == url;
    w.NextStep();
    int after = 0;
    for (const auto& u : *app.UsedUrls()) after += u->Value == url;
    EXPECT_EQ(after, before);

    w.FinishCancelButton()->click();
    EXPECT_FALSE(w.IsCancel());
}

TEST_F(WizardStack, APageThatIsNotTheGatewayFailsTheTestAndIsNotKept) {
    // A long answer that does not start with OK.
    kelvotest::WriteBytes(target_ + "/not_a_gateway.php",
                          "<?php echo 'This page is something else entirely, not a gateway';\n");
    DBApp app;
    Harness h(dir_, &app);
    h.Load();
    h.ToDiskStep();
    h.folder = target_;
    h.w->BrowseButton()->click();
    h.w->NextStep();
    ASSERT_TRUE(h.w->Wizard().IsFinish()) << h.Boxes();
    const std::string url = BaseUrl() + "/" + site_ + "/not_a_gateway.php";
    h.w->TestUrlBox()->setText(ToQ(url));
    h.w->NextStep();
    ASSERT_EQ(h.boxes.size(), 1u) << h.Boxes();
    EXPECT_EQ(h.boxes[0].Prompt.rfind("测试URL过程发生错误:", 0), 0u) << h.boxes[0].Prompt;
    EXPECT_NE(h.boxes[0].Prompt.find("not a gateway"), std::string::npos) << h.boxes[0].Prompt;
    // The result text says so too: the answer (too long to show, so the
    // word for error) and the hint.
    const std::string result = FromQ(h.w->TestResultBox()->toPlainText());
    EXPECT_NE(result.find("测试URL...错误\n请检查URL是否正确。"), std::string::npos) << result;
    EXPECT_LT(h.w->TestProgress()->value(), h.w->TestProgress()->maximum());
    EXPECT_TRUE(h.w->StepPanel(4)->isVisible());
    for (const auto& u : *app.UsedUrls()) EXPECT_NE(u->Value, url);
}

int main(int argc, char** argv) { return kelvotest::RunQtTestsInOwnHome(argc, argv, "kelvo_wizard_stack_home"); }
