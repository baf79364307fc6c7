// The connection settings and login windows on real widgets, offscreen,
// over a real application object in a private home (driver templates from
// the shipped file, no coordinator).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <set>

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoDialogs.h"
#include "TestHome.h"
#include "ZoMLang.h"
#include "KelvoMsgBox.h"
#include "frmKelvoConnSet.h"
#include "frmKelvoLogin.h"
#include "QtTestMain.h"

namespace {

// Records each message as "title|prompt" and returns answer without showing anything, so a test
// reads exactly what was asked.
struct Boxes {
    std::vector<std::string> texts;
    // 7 is the No answer, so by default a question keeps the window open.
    int answer = 7;  // No
    // The returned function holds a pointer to this object, so the object must live as long as the
    // dialog may call it.
    std::function<int(const std::string&, int, const std::string&)> Fn() {
        return [this](const std::string& p, int, const std::string& t) {
            texts.push_back(t + "|" + p);
            return answer;
        };
    }
};

// Each test gets a new application object with the link to the server off and the driver templates
// loaded, so connections added in one test are not seen by the next.
class ConnDialogs : public ::testing::Test {
protected:
    ConnDialogs() {
        app.SetIsLinkKelvoSrv(false);
        app.LoadConnItems();
    }
    // The parent is set before the item joins the collection, so the item already belongs to the
    // application when the collection takes it.
    std::shared_ptr<DCItem> AddConn(const std::string& name, const std::string& group, const std::string& driver) {
        auto c = std::make_shared<DCItem>();
        c->DBConnName = name;
        c->GroupName = group;
        c->Driver = driver;
        c->SetParent(&app);
        app.WebDCItems()->AddDCItem(c);
        return c;
    }
    // Keys sent with QTest reach the active window, so a test stops here when the window never
    // becomes active.
    static void Show(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Several rounds let events posted while handling earlier events, such as focus changes and
    // field checks, run as well.
    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    DBApp app;
};

// Returns the built-in default for every key, which is why the expected texts below are the
// default Chinese ones.
KelvoMLTextFn Defaults() {
    return [](const std::string&, const std::string& d, const std::string&) { return d; };
}

}  // namespace

TEST_F(ConnDialogs, TheDriverListHoldsTheGatewayTemplates) {
    // More than five templates show that the shipped driver file was read.
    ASSERT_GT(app.ConnItems()->Count(), 5);
    frmKelvoConnSet dlg(app, Defaults());
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    // The check on the first character expects each entry in the list to be a driver name in
    // brackets.
    ASSERT_GT(dlg.DriverList()->count(), 5);
    for (int i = 0; i < dlg.DriverList()->count(); ++i)
        EXPECT_TRUE(dlg.DriverList()->itemText(i).startsWith('[')) << dlg.DriverList()->itemText(i).toStdString();
    // The first (sorted) driver is chosen and its parameters fill the grid.
    EXPECT_EQ(dlg.CurrDriver(), dlg.DriverList()->itemText(0).toStdString());
    EXPECT_GT(dlg.Grid()->rowCount(), 0);
    // Only an input parameter's value can be edited.
    dlg.DriverList()->setCurrentText("[ASP]MySQL ODBC 3.51 Driver");
    QTableWidget* g = dlg.Grid();
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(1, 0)->text(), "port");
    EXPECT_EQ(g->item(1, 1)->text(), "3306");
    EXPECT_FALSE(g->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(g->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(g->item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(ConnDialogs, ClosingAnUnfinishedNewDefinitionAsksFirst) {
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    dlg.MsgBox = boxes.Fn();
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    Show(dlg);
    dlg.UrlBox()->setText("http://h/kelvo.asp");
    dlg.Grid()->item(0, 1)->setText("srv");  // an edit enables OK
    ASSERT_TRUE(dlg.OKButton()->isEnabled());
    boxes.answer = 7;
    // With answer 7 (No), the close is refused and the window stays; with 6, it closes without OK
    // and stores nothing.
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Kelvo浏览器|操作还没有完成，是否放弃！");
    boxes.answer = 6;
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsOptOK);
    EXPECT_EQ(app.WebDCItems()->Count(), 0);
}

// ---- login ----

TEST_F(ConnDialogs, LoginCancelChangesNothing) {
    // FillFrom copies the connection's fields into the boxes; Cancel must drop everything typed,
    // including the save-password tick.
    auto c = AddConn("c1", "My Group", "[PHP]MySQL");
    c->Uid = "old";
    c->Pwd = "oldpw";
    c->IsSavePwd = false;
    frmKelvoLogin dlg;
    dlg.FillFrom(*c);
    Show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "c1");
    EXPECT_EQ(dlg.PwdBox()->echoMode(), QLineEdit::Password);
    dlg.UidBox()->setText("typed");
    dlg.PwdBox()->setText("typedpw");
    dlg.SavePwdBox()->setChecked(true);
    QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsLogin());
    EXPECT_EQ(c->Uid, "old");
    EXPECT_EQ(c->Pwd, "oldpw");
    EXPECT_FALSE(c->IsSavePwd);
}

// KelvoShowLoginDialog runs the dialog modally and returns only when it closes, so the typing is
// queued first on a zero-time timer. That timer fires inside the dialog's own event loop and finds
// the dialog as the active modal widget.
TEST_F(ConnDialogs, LoginEntryPointCancelAndOK) {
    auto c = AddConn("c1", "My Group", "[PHP]MySQL");
    c->Uid = "old";
    c->Pwd = "oldpw";
    // The real entry point: the user types, then Escape (Cancel) ...
    auto drive = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* dlg = dynamic_cast<frmKelvoLogin*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->UidBox()->setText(" newuser ");
            dlg->PwdBox()->setText("new;pw");
            dlg->SavePwdBox()->setChecked(true);
            if (ok)
                QTest::keyClick(dlg->PwdBox(), Qt::Key_Return);  // OK is the default button
            else
                QTest::keyClick(dlg->PwdBox(), Qt::Key_Escape);
        });
    };
    // Called before the entry point, because the entry point blocks until the dialog is closed.
    drive(false);
    EXPECT_FALSE(KelvoShowLoginDialog(nullptr, app, c));
    EXPECT_EQ(c->Uid, "old");
    EXPECT_EQ(c->Pwd, "oldpw");
    EXPECT_FALSE(c->IsSavePwd);
    // ... and again with OK, which stores what was typed.
    drive(true);
    EXPECT_TRUE(KelvoShowLoginDialog(nullptr, app, c));
    // The user name is stored trimmed, while the password keeps its semicolon and is not trimmed.
    EXPECT_EQ(c->Uid, "newuser");
    EXPECT_EQ(c->Pwd, "new;pw");
    EXPECT_TRUE(c->IsSavePwd);
}

// With the Access driver and IsPrompt set, the user box shows "Admin", the saved password is not
// shown, and saving it is switched off and cannot be changed.
TEST_F(ConnDialogs, LoginPromptAndAccess) {
    auto c = AddConn("acc", "My Group", "[ASP]Microsoft Access Driver (*.mdb)");
    c->Pwd = "kept";
    c->IsSavePwd = true;
    c->IsPrompt = true;
    frmKelvoLogin dlg;
    dlg.FillFrom(*c);
    EXPECT_EQ(dlg.UidBox()->text(), "Admin");
    EXPECT_TRUE(dlg.PwdBox()->text().isEmpty());
    EXPECT_FALSE(dlg.SavePwdBox()->isChecked());
    EXPECT_FALSE(dlg.SavePwdBox()->isEnabled());
}

// ---- settings ----

// After a refused value the field keeps the focus; the next wrong value
// typed there is checked again when the field is left. The window's own
// message box is used: the dialog must take the keyboard back from it by
// itself (the offscreen platform, like a display without a window manager,
// does not hand it back).
TEST_F(ConnDialogs, AFieldIsCheckedAgainAfterARefusedValue) {
    frmKelvoConnSet dlg(app, Defaults());
    std::vector<std::string> said;
    // A real message box is shown through KelvoMsgBox, and a timer closes the active modal widget
    // after 30 ms so the call returns.
    dlg.MsgBox = [&](const std::string& p, int b, const std::string& t) {
        said.push_back(p);
        QTimer::singleShot(30, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        return KelvoMsgBox(&dlg, p, b, t);
    };
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    Show(dlg);
    dlg.ShowOptions();
    dlg.CmdTimeoutBox()->setFocus();
    Settle();
    // The three values are not a number, below the range and above it. Each round begins by
    // checking that the focus came back to the field after the previous refusal.
    for (const char* value : {"abc", "0", "5000"}) {
        QWidget* field = QApplication::focusWidget();
        ASSERT_EQ(field, dlg.CmdTimeoutBox()) << value;
        dlg.CmdTimeoutBox()->selectAll();
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Tab);
        // The wait is longer than the 30 ms after which the box is closed.
        QTest::qWait(200);
        Settle();
    }
    // "0" and "5000" are both outside 1 to 3600, so they get the same range message.
    EXPECT_EQ(said, (std::vector<std::string>{"必须输入数字", "请输入1到3600的数字", "请输入1到3600的数字"}));
}

TEST_F(ConnDialogs, EscapeFromAnInvalidFieldCloses) {
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    // A real message box, which takes the focus from the field while it is
    // up and gives it back when it closes.
    dlg.MsgBox = [&boxes, &dlg](const std::string& p, int b, const std::string& t) {
        boxes.texts.push_back(t + "|" + p);
        // Past four messages, no more boxes are shown, so a focus loop ends the test instead of
        // hanging it.
        if (boxes.texts.size() > 4) return 1;  // a loop: seen enough
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(t), QString::fromStdString(p), QMessageBox::Ok,
                        &dlg);
        // The timer belongs to the box, so it cannot fire after the box is gone.
        QTimer::singleShot(30, &box, &QMessageBox::accept);
        box.exec();
        // The window is active again before the box's caller goes on, as
        // under a window manager.
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        (void)b;
        return 1;
    };
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    // With [PHP]MySQL the command timeout is off according to its rules, so this driver is chosen
    // to have the number fields checked.
    dlg.DriverList()->setCurrentText("[ASP]SQL Server");
    Show(dlg);
    dlg.ShowOptions();
    dlg.CmdTimeoutBox()->setFocus();
    Settle();
    // setText does not move the focus, so no check runs yet.
    dlg.CmdTimeoutBox()->setText("abc");
    // The next field is wrong as well: the focus must not go back and forth
    // between the two with a message each time.
    dlg.RowsPerCommBox()->setText("0");
    // Leaving the field: one message, and the focus comes back. The box
    // taking the focus itself does not check the field again.
    ASSERT_TRUE(dlg.CmdTimeoutBox()->hasFocus());
    QTest::keyClick(dlg.CmdTimeoutBox(), Qt::Key_Tab);
    Settle();
    QTest::qWait(150);
    Settle();
    // The second invalid field, RowsPerComm, is never entered, so only the command timeout's
    // message appears.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("必须输入数字"), std::string::npos);
    // The field keeps the focus (the offscreen platform does not give the
    // window back its activation by itself).
    EXPECT_EQ(dlg.focusWidget(), dlg.CmdTimeoutBox());
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_TRUE(dlg.CmdTimeoutBox()->hasFocus());
    // Escape closes at once, without another message.
    QTest::keyClick(dlg.CmdTimeoutBox(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(dlg.isVisible());
    // Escape rejects the dialog and nothing is stored.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.IsOptOK);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(app.WebDCItems()->Count(), 0);
}

// CheckField is called directly. Each refused value gives false and exactly one message, and the
// field is reset to "5" so the next case starts from a valid field.
TEST_F(ConnDialogs, RangeTextsOfTheNumberFields) {
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    dlg.MsgBox = boxes.Fn();
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    dlg.DriverList()->setCurrentText("[ASP]SQL Server");
    dlg.ShowOptions();
    struct Case {
        QLineEdit* box;
        const char* text;
        const char* msg;
    };
    const Case cases[] = {{dlg.CmdTimeoutBox(), "0", "请输入1到3600的数字"},
                          {dlg.CmdTimeoutBox(), "3601", "请输入1到3600的数字"},
                          {dlg.RowsPerCommBox(), "501", "请输入1到500的数字"},
                          {dlg.ConnTimeoutBox(), "61", "请输入1到60的数字"}};
    for (const Case& c : cases) {
        boxes.texts.clear();
        c.box->setText(c.text);
        EXPECT_FALSE(dlg.CheckField(c.box)) << c.text;
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find(c.msg), std::string::npos) << boxes.texts[0];
        c.box->setText("5");
    }
}

// Two items already in "My Group" make the offered name "My Group-2". OK stays disabled until a
// parameter is edited.
TEST_F(ConnDialogs, NewConnectionOKAddsItToTheModelAndItsGroup) {
    AddConn("a", "My Group", "[PHP]MySQL");
    AddConn("b", "My Group", "[PHP]MySQL");
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    dlg.MsgBox = boxes.Fn();
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    Show(dlg);
    EXPECT_EQ(dlg.NameBox()->text(), "My Group-2");
    EXPECT_FALSE(dlg.OKButton()->isEnabled());

    // The URL chooses the driver when the driver list is entered.
    dlg.UrlBox()->setFocus();
    QTest::keyClicks(dlg.UrlBox(), "127.0.0.1/kelvo/kelvo_mysql.php");
    dlg.DriverList()->setFocus();
    Settle();
    EXPECT_EQ(dlg.UrlBox()->text(), "http://127.0.0.1/kelvo/kelvo_mysql.php");
    EXPECT_EQ(dlg.CurrDriver(), "[PHP]MySQL");
    QTableWidget* grid = dlg.Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "host");
    grid->item(0, 1)->setText("db.local");
    grid->item(1, 1)->setText("books");
    EXPECT_TRUE(dlg.OKButton()->isEnabled());

    // A complete form gives no message at all; OK stores the definition under the offered name in
    // the dialog's group.
    QTest::mouseClick(dlg.OKButton(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_TRUE(dlg.IsOptOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.DBConnName, "My Group-2");
    auto c = app.WebDCItems()->TryItem("My Group-2");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GroupName, "My Group");
    EXPECT_EQ(c->Driver, "[PHP]MySQL");
    EXPECT_EQ(c->ConnUrl(), "http://127.0.0.1/kelvo/kelvo_mysql.php");
    EXPECT_EQ(c->ConnStr, "host=db.local;database=books;");
    // The command timeout was never typed, so the new definition keeps the default of 300.
    EXPECT_EQ(c->CmdTimeout(), 300);
}

TEST_F(ConnDialogs, ANameDifferingInCaseIsRefusedBeforeOK) {
    AddConn("Books", "My Group", "[PHP]MySQL");
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    dlg.MsgBox = boxes.Fn();
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    Show(dlg);
    dlg.UrlBox()->setText("http://h/kelvo_mysql.php");
    dlg.NameBox()->setFocus();
    Settle();
    dlg.NameBox()->setText("BOOKS");
    QTest::keyClick(dlg.NameBox(), Qt::Key_Tab);
    Settle();
    ASSERT_EQ(boxes.texts.size(), 1u);
    // The message ends with the stored spelling of the name, not with the typed "BOOKS".
    EXPECT_EQ(boxes.texts[0], "Kelvo浏览器|数据库连接已存在！ Books");
    EXPECT_TRUE(dlg.NameBox()->hasFocus());
    EXPECT_FALSE(dlg.OKButton()->isEnabled());
    // OK itself refuses it too, and nothing is added.
    dlg.DoOK();
    EXPECT_FALSE(dlg.IsOptOK);
    EXPECT_EQ(app.WebDCItems()->Count(), 1);
    // An empty name stops OK without a message trap in the box.
    boxes.texts.clear();
    dlg.NameBox()->setText("  ");
    // An empty name passes the field check without a message, so the focus is not held in the box;
    // OK stays disabled and DoOK refuses it.
    EXPECT_TRUE(dlg.CheckField(dlg.NameBox()));
    EXPECT_FALSE(dlg.OKButton()->isEnabled());
    dlg.DoOK();
    EXPECT_FALSE(dlg.IsOptOK);
    EXPECT_EQ(app.WebDCItems()->Count(), 1);
    EXPECT_TRUE(boxes.texts.empty());
    // A numeric name is refused titled with the name.
    boxes.texts.clear();
    dlg.NameBox()->setText("123");
    EXPECT_FALSE(dlg.CheckField(dlg.NameBox()));
    ASSERT_EQ(boxes.texts.size(), 1u);
    // For a numeric name, the name itself is the title of the message.
    EXPECT_EQ(boxes.texts[0], "123|数据库连接名称不可以为数字！");
}

TEST_F(ConnDialogs, ASemicolonInAParameterIsRefusedWithAMessage) {
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    dlg.MsgBox = boxes.Fn();
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    dlg.DriverList()->setCurrentText("[PHP]MySQL");
    dlg.UrlBox()->setText("http://h/kelvo_mysql.php");
    dlg.NameBox()->setText("semi");
    dlg.Grid()->item(0, 1)->setText("h");
    // The second row of the MySQL template is "database", which the message below must name.
    dlg.Grid()->item(1, 1)->setText("a;b");
    dlg.DoOK();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("分号"), std::string::npos);
    EXPECT_NE(boxes.texts[0].find("database"), std::string::npos);
    EXPECT_FALSE(dlg.IsOptOK);
    EXPECT_FALSE(app.WebDCItems()->Exists("semi"));
}

// An existing definition opens with its name read-only and the driver list disabled. OK is enabled
// at once, and the name's own check passes without a message.
TEST_F(ConnDialogs, PropertiesKeepTheirNameAndShowTheStoredValues) {
    auto c = AddConn("Books", "My Group", "[ASP]Microsoft Access Driver (*.mdb)");
    c->ConnStr = "dbq=\\~MapPath~//Books/books.mdb\\~/MapPath~/;";
    c->SetConnUrl("http://h/kelvo.asp");
    c->ProxyPwd = "proxysecret";
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    dlg.MsgBox = boxes.Fn();
    dlg.IsAddNew = false;
    dlg.Activate(c);
    EXPECT_TRUE(dlg.NameBox()->isReadOnly());
    EXPECT_FALSE(dlg.DriverList()->isEnabled());
    EXPECT_EQ(dlg.DriverList()->currentText(), "[ASP]Microsoft Access Driver (*.mdb)");
    // The Access driver's rules exclude other databases, so that box stays unticked.
    EXPECT_FALSE(dlg.ShowOtherDBBox()->isChecked());
    EXPECT_TRUE(dlg.OKButton()->isEnabled());
    EXPECT_TRUE(dlg.CheckField(dlg.NameBox()));  // its own name passes
    EXPECT_TRUE(boxes.texts.empty());
}

// Choosing the iSQL*Plus driver replaces the URL path with /isqlplus, keeping host and port, and
// disables rows-per-comm and the hand-key box. Going back to another driver restores the URL typed
// before.
TEST_F(ConnDialogs, ISqlPlusUrlAndTheMismatchQuestion) {
    frmKelvoConnSet dlg(app, Defaults());
    Boxes boxes;
    dlg.MsgBox = boxes.Fn();
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    dlg.ShowOptions();
    dlg.UrlBox()->setText("http://ora.example:8080/kelvo/kelvo_ora.php");
    dlg.DriverList()->setCurrentText("[iSQL*Plus]Oracle 9i");
    EXPECT_EQ(dlg.UrlBox()->text(), "http://ora.example:8080/isqlplus");
    EXPECT_FALSE(dlg.RowsPerCommBox()->isEnabled());
    EXPECT_FALSE(dlg.HandKeyBox()->isEnabled());
    dlg.DriverList()->setCurrentText("[PHP]MySQL");
    EXPECT_EQ(dlg.UrlBox()->text(), "http://ora.example:8080/kelvo/kelvo_ora.php");
    EXPECT_TRUE(dlg.RowsPerCommBox()->isEnabled());

    // An Oracle script with the MySQL driver: asked, and No keeps the window.
    dlg.NameBox()->setText("ora");
    dlg.Grid()->item(0, 1)->setText("h");
    dlg.Grid()->item(1, 1)->setText("d");
    boxes.answer = 7;
    // An Oracle script with the MySQL driver raises the mismatch question; answer 7 keeps the
    // window and stores nothing.
    dlg.DoOK();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("不匹配"), std::string::npos);
    EXPECT_NE(boxes.texts[0].find("[PHP]MySQL"), std::string::npos);
    EXPECT_FALSE(dlg.IsOptOK);
    EXPECT_FALSE(app.WebDCItems()->Exists("ora"));
    // Yes goes on and stores.
    boxes.answer = 6;
    dlg.DoOK();
    EXPECT_TRUE(dlg.IsOptOK);
    EXPECT_TRUE(app.WebDCItems()->Exists("ora"));
}

// The stored URLs are trimmed and filtered by the typed text, so "db" leaves one entry. Return
// takes it, hides the list, and moves on to the driver list.
TEST_F(ConnDialogs, TheUrlBoxCompletesFromTheUsedUrls) {
    app.UsedUrls()->Clear();
    app.UsedUrls()->Add("", " http://db.example/kelvo/kelvo_mysql.php ", false);
    app.UsedUrls()->Add("", "http://other.example/kelvo.asp", false);
    frmKelvoConnSet dlg(app, Defaults());
    dlg.IsAddNew = true;
    dlg.GroupName = "My Group";
    dlg.Activate(nullptr);
    Show(dlg);
    dlg.UrlBox()->setFocus();
    Settle();
    QTest::keyClicks(dlg.UrlBox(), "db");
    QListWidget* list = dlg.UsedUrlList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "http://db.example/kelvo/kelvo_mysql.php");
    QTest::keyClick(dlg.UrlBox(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(dlg.UrlBox()->text(), "http://db.example/kelvo/kelvo_mysql.php");
    EXPECT_FALSE(list->isVisible());
    // Enter moved on to the driver list, which took the driver from the URL.
    EXPECT_EQ(dlg.CurrDriver(), "[PHP]MySQL");
}

// ---- dictionaries ----

TEST_F(ConnDialogs, BothDictionariesTextTheDialogs) {
    // The dictionary keys used by each language are gathered per form, so the two dictionaries can
    // be compared key for key at the end.
    std::map<int, std::set<std::string>> keys;
    for (int lang : {2052, 1033}) {
        MultiLangApp ml;
        ASSERT_EQ(ml.LoadDictFile(KELVO_LANG_DIR, "Kelvo", lang), 0) << ml.OptString();
        ASSERT_EQ(ml.CurrentLangID(), lang);
        // The dictionary is set only while the dialogs are built and retexted, then cleared, so
        // later tests see the default texts.
        KelvoSetDialogDictionary(&ml);
        frmKelvoLogin login;
        KelvoRetextDialog(&login);
        // KelvoDialogMLText is used here instead of Defaults, so the dialog's own texts also come
        // from the loaded dictionary.
        frmKelvoConnSet set(app, KelvoDialogMLText(app));
        KelvoRetextDialog(&set);
        set.IsAddNew = true;
        set.GroupName = "My Group";
        set.Activate(nullptr);
        KelvoSetDialogDictionary(nullptr);
        const bool en = lang == 1033;
        EXPECT_EQ(login.CancelButton()->text(), en ? "Cancel" : "取消");
        EXPECT_EQ(set.windowTitle(), en ? "New database connection" : "新建数据库连接");
        EXPECT_EQ(set.Grid()->horizontalHeaderItem(1)->text(), en ? "Value" : "值");
        // Only the English tooltip is expected to start with "When set".
        EXPECT_EQ(set.HandKeyBox()->toolTip().startsWith("When set"), en);
        for (const char* form : {"frmKelvoConnSet", "frmKelvoLogin"}) {
            auto items = ml.MLSetItems().TryItem(form);
            ASSERT_NE(items, nullptr) << form;
            for (const auto& i : items->MLItems()) keys[lang].insert(std::string(form) + "." + i->Key());
        }
    }
    EXPECT_EQ(keys[2052], keys[1033]);
}

// Runs every test in its own temporary home named after this program.
int main(int argc, char** argv) { return kelvotest::RunQtTestsInOwnHome(argc, argv, "kelvo_connset_ui"); }
