// The properties and browse-conditions windows on real widgets, offscreen:
// the rows in the grid, Ctrl+C copying the whole grid, the remark box and
// its save (a failing save keeps the window open with the typed remark),
// Escape, and the browse conditions with the limit keyword per system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoDialogs.h"
#include "KelvoRecords.h"
#include "QtControls.h"
#include "QtMfgGrid.h"
#include "QtMLForm.h"
#include "TestHome.h"
#include "ZoMLang.h"
#include "frmBrowTabSet.h"
#include "frmDBProperty.h"
#include "frmKelvoLogin.h"
#include "QtTestMain.h"

using kelvo::qt::FromQ;
namespace props = kelvo::props;

namespace {

std::string Def(const std::string&, const std::string& def, const std::string&) { return def; }

// One connection of the given driver holding database "shop" with table "dbo.orders". Each test
// declares it before its windows, so these records outlive the windows that read them.
struct Objects {
    std::shared_ptr<DCItem> conn = std::make_shared<DCItem>();
    std::shared_ptr<DBItem> db;
    std::shared_ptr<TabItem> tab;

    explicit Objects(const std::string& driver) {
        conn->Driver = driver;
        // Driver is set first. The per-system results below (TOP for SQL Server, "shop.orders" for
        // MySQL) vary only with that string.
        conn->SetSignsFromDBSType();
        db = conn->KelvoItems()->Add("shop", 0, false, "", {}, "", conn);
        // The first date shows as "2024-05-06 07:08:09" in the "创建时间" row. The second, 1900-01-01
        // at midnight, is the value DateText prints as empty.
        tab = db->Tables()->Add("dbo", "orders", xpTabType_Table, "", 0, 1, {2024, 5, 6, 7, 8, 9},
                                {1900, 1, 1, 0, 0, 0}, db);
        // The properties grid shows this count in its "行" row as "12".
        tab->Rows = 12;
        tab->Expanded = true;
        // These two columns give the browse window its select list "id , note".
        tab->ColItems()->Add("id", "int", 4, 10, 0, false, "", "", true, tab);
        tab->ColItems()->Add("note", "varchar", 20, 0, 0, true, "", "", false, tab);
        // The remark keeps its line break, and the properties window shows it as two lines.
        tab->SetRemark("first\nsecond");
    }
    // KeyType 8 is the user-table kind, shown as "用户表". Connection, database and table are all
    // filled, as a table node would have them.
    props::PropertyTarget Table() const {
        props::PropertyTarget t;
        t.KeyType = 8;
        t.Conn = conn;
        t.DB = db;
        t.Tab = tab;
        return t;
    }
};

// Focus checks and key clicks need an active window. The ASSERT only leaves this helper, so a
// caller keeps running after a failure here.
void Activate(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

}  // namespace

TEST(frmDBProperty, RowsInTheGridAndCtrlCCopiesTheWholeGrid) {
    Objects o("[ASP]SQL Server");
    frmDBProperty dlg;
    // Def makes the texts the defaults, so the header is "参数"/"值" and the kind is "用户表".
    dlg.Load(o.Table(), Def);
    Activate(dlg);
    EXPECT_EQ(FromQ(dlg.NameBox()->text()), "dbo.orders");
    EXPECT_EQ(FromQ(dlg.TypeBox()->text()), "用户表");
    EXPECT_EQ(FromQ(dlg.RemarkBox()->toPlainText()), "first\nsecond");
    EXPECT_FALSE(dlg.RemarkBox()->isEnabled());  // the connection keeps no remarks
    // Save stays disabled until the remark is edited. The second test shows that typing is what
    // enables it.
    EXPECT_FALSE(dlg.SaveButton()->isEnabled());

    QtMfgGrid* g = dlg.Grid();
    // There is one header row, then one grid row per entry the window built in Rows().
    ASSERT_EQ(g->Rows(), 1 + static_cast<int32_t>(dlg.Rows().size()));
    EXPECT_EQ(g->TextMatrix(0, 0), "参数");
    EXPECT_EQ(g->TextMatrix(0, 1), "值");
    EXPECT_EQ(g->TextMatrix(1, 0), "创建时间");
    EXPECT_EQ(g->TextMatrix(1, 1), "2024-05-06 07:08:09");
    EXPECT_EQ(g->TextMatrix(2, 0), "行");
    EXPECT_EQ(g->TextMatrix(2, 1), "12");

    // The clipboard is seeded first, so a Ctrl+C that copied nothing would leave "old" and fail
    // the comparison.
    QApplication::clipboard()->setText("old");
    g->setFocus();
    // Only one cell is current, yet the copy still holds every row.
    g->SetRowCol(2, 1);
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    const std::string copied = FromQ(QApplication::clipboard()->text());
    EXPECT_EQ(copied, dlg.CopyText());
    // rfind(text, 0) == 0 is a prefix test. It checks a tab between name and value, CR LF after
    // each line and the header first; later rows may follow.
    EXPECT_EQ(copied.rfind("参数\t值\r\n创建时间\t2024-05-06 07:08:09\r\n行\t12\r\n", 0), 0u) << copied;

    // Escape pressed on the grid closes the whole dialog as rejected.
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(frmDBProperty, AFailingSaveKeepsTheWindowAndTheTypedRemark) {
    Objects o("[PHP]MySQL");
    // Nothing in this test connects the connection, so the save below must fail.
    o.conn->IsUseRemDB = true;  // keeps remarks, but is not connected
    frmDBProperty dlg;
    std::vector<std::string> boxes;
    // The hook replaces the message box with a recorder of "title|prompt", so a failing save
    // cannot block the test on a modal box.
    dlg.ErrorBox = [&](const std::string& prompt, const std::string& title) { boxes.push_back(title + "|" + prompt); };
    // The value is true here only because IsUseRemDB was set. Without it the remark box stays
    // disabled, as in the first test.
    dlg.IsEditRemark = props::IsEditRemark(o.Table());
    ASSERT_TRUE(dlg.IsEditRemark);
    dlg.Load(o.Table(), Def);
    Activate(dlg);
    EXPECT_TRUE(dlg.RemarkBox()->isEnabled());
    // When editing is allowed, focus starts in the remark box.
    EXPECT_TRUE(dlg.RemarkBox()->hasFocus());
    EXPECT_FALSE(dlg.SaveButton()->isEnabled());

    // Selecting all first makes the typed text replace "first\nsecond" entirely.
    dlg.RemarkBox()->selectAll();
    QTest::keyClicks(dlg.RemarkBox(), "new remark");
    EXPECT_TRUE(dlg.SaveButton()->isEnabled());
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    // The title must be "数据库对象属性". The next check requires a non-empty prompt after the bar.
    EXPECT_EQ(boxes[0].rfind("数据库对象属性|", 0), 0u) << boxes[0];
    EXPECT_GT(boxes[0].size(), std::string("数据库对象属性|").size());
    // A failed save leaves the window open and the typed remark in place. Save is disabled again
    // until the next edit.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(FromQ(dlg.RemarkBox()->toPlainText()), "new remark");
    EXPECT_FALSE(dlg.SaveButton()->isEnabled());

    // Escape from the remark box closes the window.
    dlg.RemarkBox()->setFocus();
    // The key goes to the remark box itself, so Escape still closes the window from inside the
    // text editor.
    QTest::keyClick(dlg.RemarkBox(), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(frmBrowTabSet, TopOnSqlServerKeepsTheLinesTypedAndCancelChangesNothing) {
    Objects o("[ASP]SQL Server");
    {
        frmBrowTabSet dlg;
        // The system type is passed apart from the table, and it alone picks the limit keyword.
        dlg.Load(o.tab, xpDBSType_SQLServer);
        Activate(dlg);
        // The select box joins the column names with " , ". The from box shows the table name
        // without its owner.
        EXPECT_EQ(FromQ(dlg.SelectBox()->text()), "id , note");
        EXPECT_EQ(FromQ(dlg.FromBox()->text()), "orders");
        EXPECT_EQ(FromQ(dlg.LimitCheck()->text()), "TOP");
        // "10" is SQL Server's default. The check starts unchecked, so the box is disabled.
        EXPECT_EQ(FromQ(dlg.LimitBox()->text()), "10");
        EXPECT_FALSE(dlg.LimitBox()->isEnabled());
        EXPECT_TRUE(dlg.OKButton()->hasFocus());

        // Checking the box enables the limit box and moves focus into it, so typing "25" replaces
        // the default.
        QTest::mouseClick(dlg.LimitCheck(), Qt::LeftButton);
        EXPECT_TRUE(dlg.LimitBox()->isEnabled());
        EXPECT_TRUE(dlg.LimitBox()->hasFocus());
        dlg.LimitBox()->selectAll();
        QTest::keyClicks(dlg.LimitBox(), "25");
        // The first line ends in a "--" comment and a second line follows. The test expects both
        // lines kept exactly.
        dlg.WhereBox()->setPlainText("id > 1 -- not the first\nand note is not null");
        dlg.OrderByBox()->setPlainText("note desc");
        QTest::mouseClick(dlg.OKButton(), Qt::LeftButton);
        EXPECT_FALSE(dlg.IsCancel());
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(o.tab->Where, "id > 1 -- not the first\nand note is not null");
    EXPECT_EQ(o.tab->OrderBy, "note desc");
    // The typed "25" is kept with the lowercase keyword, padded with a space on each side.
    EXPECT_EQ(o.tab->Limit, " top 25 ");

    // Shown again: the conditions as kept; Escape leaves them.
    frmBrowTabSet again;
    again.Load(o.tab, xpDBSType_SQLServer);
    Activate(again);
    EXPECT_EQ(FromQ(again.WhereBox()->toPlainText()), "id > 1 -- not the first\nand note is not null");
    again.WhereBox()->setPlainText("x = 1");
    // Escape marks the window cancelled. The edited "x = 1" never reaches the table, which keeps
    // the earlier condition.
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_TRUE(again.IsCancel());
    EXPECT_EQ(o.tab->Where, "id > 1 -- not the first\nand note is not null");
}

TEST(frmBrowTabSet, OracleHidesTheLimitAndNoTableFillsNothing) {
    Objects o("[ASP]Oracle");
    frmBrowTabSet dlg;
    dlg.Load(o.tab, xpDBSType_Oracle);
    Activate(dlg);
    // Oracle gets no limit keyword, so both limit controls are hidden. OK then leaves Limit empty.
    EXPECT_FALSE(dlg.LimitCheck()->isVisible());
    EXPECT_FALSE(dlg.LimitBox()->isVisible());
    QTest::mouseClick(dlg.OKButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.IsCancel());
    EXPECT_EQ(o.tab->Limit, "");

    frmBrowTabSet none;
    // Without a table nothing is filled, and OK still ends the window as not cancelled.
    none.Load(nullptr, xpDBSType_MySQL);
    Activate(none);
    EXPECT_FALSE(none.LimitCheck()->isVisible());
    EXPECT_EQ(FromQ(none.SelectBox()->text()), "");
    QTest::mouseClick(none.OKButton(), Qt::LeftButton);
    EXPECT_FALSE(none.IsCancel());
}

TEST(PropertyTexts, BothShippedDictionariesLoadCleanAndTextTheWindows) {
    struct Case {
        int32_t lang;
        const char* save;
        const char* title;
        const char* table;
        const char* seed;
    };
    // Language IDs 2052 and 1033 are each paired with the texts their dictionary must give.
    for (const Case& c : {Case{2052, "保存(&S)", "设置浏览表内容的条件", "用户表", "种子"},
                          Case{1033, "&Save", "Conditions for browsing the table", "User table", "Identity seed"}}) {
        MultiLangApp ml;
        // The directory needs its trailing slash. On failure OptString explains why.
        ASSERT_EQ(ml.LoadDictFile(std::string(KELVO_LANG_DIR) + "/", "Kelvo", c.lang), 0) << ml.OptString();
        ASSERT_EQ(ml.CurrentLangID(), c.lang);
        frmDBProperty prop;
        frmBrowTabSet brow;
        for (QWidget* w : {static_cast<QWidget*>(&prop), static_cast<QWidget*>(&brow)}) {
            // Each window binds by its objectName, then refreshes through a form wrapper. Zero
            // means every bound text was applied.
            ml.BindForm(FromQ(w->objectName()));
            QtMLForm form(w);
            EXPECT_EQ(ml.RefreshBindForm(form, false), 0) << ml.OptString();
        }
        EXPECT_EQ(FromQ(prop.SaveButton()->text()), c.save);
        EXPECT_EQ(FromQ(brow.windowTitle()), c.title);
        // The "?" fallback means a missing key yields "?", which fails the comparison.
        EXPECT_EQ(ml.GetText("Main", "_Table", "?"), c.table);
        EXPECT_EQ(ml.GetText("Main", "_ColItem.ssMSSQL_IdentitySeed", "?"), c.seed);
        // Every property label and kind text has its entry.
        for (const char* k : {"_DB", "_SysTable", "_View", "_SP", "_Column", "_SPPara", "_Index", "_Login", "_Trigger",
                              "_DBUser1", "_Role", "_Default", "_SrvRole", "_Key", "_TabFK", "_TabCheck",
                              "_RemoteSrv", "_Seq", "_Function", "_ConnPara", "_Value", "_CrDate", "_Owner",
                              "_SysTables", "_Tables", "_Views", "_Sps", "_DBUsers", "_Roles", "_Rules",
                              "_Defaults", "_RefDate", "_Rows", "_Cols", "_KeysAndIdxs", "_IsHasKey", "_FKItems",
                              "_TriItems", "_CheckItems", "_DataType", "_DefaValue", "_IsIdentity", "_IsNull",
                              "_IdxType", "_PKey", "_Constraints", "_FullTextIdx", "_UniqueIndex", "_IsClustered",
                              "_IsUnique", "_Type", "_Permissions", "_RefTab", "_ByRefTab"})
            EXPECT_TRUE(ml.FindText("Main", k)) << c.lang << " " << k;
    }
}

// The entry points the main window calls: the node's key selects the
// object, the windows speak the dialog dictionary's language.
TEST(PropertyEntryPoints, PropertiesOfANodeKeyAndBrowseConditionsOfATable) {
    MultiLangApp ml;
    ASSERT_EQ(ml.LoadDictFile(std::string(KELVO_LANG_DIR) + "/", "Kelvo", 1033), 0) << ml.OptString();
    // The dictionary is shared by the entry points' windows. It is reset to nullptr at the end so
    // later tests see the defaults again.
    KelvoSetDialogDictionary(&ml);
    DBApp app;
    Objects o("[PHP]MySQL");
    o.conn->DBConnName = "local";
    // The connection must be registered with the app for the tree key built next to resolve to
    // this table.
    app.WebDCItems()->AddDCItem(o.conn);
    const std::string key =
        app.GetTreeViewKey(xpTreeViewKeyType_Table, xpDBConnType_Kelvo, o.conn.get(), o.db.get(), o.tab.get());

    std::string name, type, save;
    // KelvoShowDBProperty blocks in a modal loop. This zero-delay timer fires inside that loop,
    // reads the widgets by objectName, and presses Escape to end the loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        name = FromQ(dlg->findChild<QLineEdit*>("txtName")->text());
        type = FromQ(dlg->findChild<QLineEdit*>("txtType")->text());
        save = FromQ(dlg->findChild<QPushButton*>("cmdSave")->text());
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    KelvoShowDBProperty(nullptr, app, key);
    EXPECT_EQ(name, "shop.orders");  // MySQL names a table by its database
    EXPECT_EQ(type, "User table");
    EXPECT_EQ(save, "&Save");
    // Showing the properties also leaves this table as the app's current table.
    EXPECT_EQ(app.CurrKelvoTabItem(), o.tab);

    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        // The condition is typed without a trailing newline. Because it ends in a "--" comment, it
        // is stored with one added.
        dlg->findChild<QPlainTextEdit*>("txtWhere")->setPlainText("id > 1 -- skip one");
        QTest::mouseClick(dlg->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    // The call returns true when the window closes with OK.
    EXPECT_TRUE(KelvoShowBrowTabSet(nullptr, app, o.tab));
    EXPECT_EQ(o.tab->Where, "id > 1 -- skip one\n");
    // On MySQL an unchecked limit keeps nothing.
    EXPECT_EQ(o.tab->Limit, "");

    QTimer::singleShot(0, [&] {
        auto* dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    // Escape makes the call return false.
    EXPECT_FALSE(KelvoShowBrowTabSet(nullptr, app, o.tab));
    KelvoSetDialogDictionary(nullptr);
}

// A home of its own: the model may write its log and settings.
int main(int argc, char** argv) { return kelvotest::RunQtTestsInOwnHome(argc, argv, "kelvo_propdlg_home"); }
