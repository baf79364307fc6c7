// The properties and browse-conditions windows against the private stack's
// PHP gateway and MariaDB, offscreen: a table's remark saved from its
// properties window lands in the remarks store (read back with the mariadb
// client), and a browse with WHERE (ending in a "--" comment), ORDER BY and
// LIMIT returns exactly the rows asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "../model/AppTestSupport.h"
#include "DBApp.h"
#include "KelvoTxTable.h"
#include "PropertyLogic.h"
#include "QtControls.h"
#include "QtMfgGrid.h"
#include "frmBrowTabSet.h"
#include "frmDBProperty.h"
#include "QtTestMain.h"
#include "stack.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvo::qt::FromQ;
using kelvo_it::RunResult;
using kelvo_it::StackValue;
namespace props = kelvo::props;

namespace {

// Returns the default unchanged, so property names are the built-in Chinese texts, such as "行".
std::string Def(const std::string&, const std::string& def, const std::string&) { return def; }

// Each test gets its own fresh database, tagged by name, holding "items" with six rows whose ids
// run 1 to 6.
class StackProps : public ::testing::Test {
protected:
    StackProps() {
        // The members home, host, app and db are built in that order before this body runs, so the
        // listener passed here already exists.
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        // The group must exist because the connection definition below names "My Group" as its
        // GroupName.
        app.KelvoGroupItems()->Add("My Group");
        db = kelvo_it::FreshDatabase("props_" + kelvo_it::TestTag());
        RunResult r = kelvo_it::Sql(db,
                                    "CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
                                    "INSERT INTO items VALUES (1,'apple'),(2,'pear'),(3,'fig'),(4,'kiwi'),"
                                    "(5,'date'),(6,'lime');");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    std::shared_ptr<DCItem> Connect() {
        std::shared_ptr<SubStr> ss;
        // The connection starts as a copy of the "AddNewWebDCItem" record. Each field is then set
        // by name from the stack's values.
        KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
        const std::map<std::string, std::string> d = {
            {"DBConnName", "props"},
            {"ConnUrl", StackValue("KELVO_STACK_URL")},
            {"ConnType", "1"},
            {"Driver", StackValue("KELVO_STACK_DRIVER")},
            {"ConnStr", "host=127.0.0.1:" + StackValue("KELVO_STACK_DB_PORT") + ";database=" + db + ";"},
            {"Uid", StackValue("KELVO_STACK_DB_USER")},
            {"Pwd", StackValue("KELVO_STACK_DB_PWD")},
            {"HandKey", StackValue("KELVO_STACK_HANDKEY")},
            {"IsSavePwd", "True"},
            {"CmdTimeout", "60"},
            {"ConnTimeout", "10"},
            {"RowsPerComm", "50"},
            {"IsUseRemDB", "True"},
            {"GroupName", "My Group"}};
        for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*ss, &app);
        // The connection is registered with the app before connecting.
        app.WebDCItems()->AddDCItem(c);
        c->ConnKelvo();
        // EXPECT rather than ASSERT lets a failed connection still be returned. The later
        // OptStatus checks then report the cause.
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        return c;
    }

    // The database and its table as the tree reads them.
    std::shared_ptr<TabItem> ReadTable(DCItem& c) {
        // The database is reused if it is already listed, otherwise it is added before its tables
        // are read.
        auto d = c.KelvoItems()->TryItem(db);
        if (!d) d = c.KelvoItems()->Add(db, 0, false, "", {}, "", c.shared_from_this());
        c.GetTables(d, xpTabType_Table, true, false);
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString();
        for (const auto& t : *d->Tables())
            if (t->TabName == "items") return t;
        // The failure is recorded and nullptr is returned. Each caller asserts the pointer, so the
        // test stops there.
        ADD_FAILURE() << "items not listed";
        return nullptr;
    }

    TempHome home;
    AppHost host;
    DBApp app;
    std::string db;
};

}  // namespace

TEST_F(StackProps, ATableRemarkSavedFromItsPropertiesWindowIsStored) {
    auto c = Connect();
    auto tab = ReadTable(*c);
    ASSERT_TRUE(tab);
    bool ask = false;
    // This creates the remarks store in the table's database. The ask flag is passed by reference
    // and its result is not used here.
    c->CreateRemDB(ask, tab->Parent());
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();

    // What "属性(&R)" does on the table's node.
    const std::string key = app.GetTreeViewKey(xpTreeViewKeyType_Table, xpDBConnType_Kelvo, c.get(),
                                               tab->Parent().get(), tab.get());
    // This does what the tree does: the key selects the node, then CurrentTarget must name this
    // very table.
    ASSERT_EQ(props::SelectNode(app, key), "OK");
    props::PropertyTarget t = props::CurrentTarget(app);
    ASSERT_EQ(t.Tab, tab);
    props::PrepareProperties(t);
    ASSERT_TRUE(props::IsEditRemark(t));

    frmDBProperty dlg;
    dlg.IsEditRemark = true;
    std::vector<std::string> boxes;
    dlg.ErrorBox = [&](const std::string& p, const std::string&) { boxes.push_back(p); };
    dlg.Load(t, Def);
    dlg.show();
    // The window only needs to be exposed, not active, since the test sets text and clicks
    // directly.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The row count was read on the way.
    std::string rowsShown;
    // Row 0 is the header, so the scan starts at 1 and takes the value next to "行".
    for (int32_t r = 1; r < dlg.Grid()->Rows(); ++r)
        if (dlg.Grid()->TextMatrix(r, 0) == "行") rowsShown = dlg.Grid()->TextMatrix(r, 1);
    // "6" matches the six rows inserted by the fixture.
    EXPECT_EQ(rowsShown, "6");

    // The remark mixes CJK text, angle brackets, an apostrophe and a backslash, all of which the
    // store must keep as typed.
    const std::string remark = "水果 <fruit> it's \\ the list";
    // Two leading spaces and a trailing newline are added. Remark() must equal the remark without
    // them.
    dlg.RemarkBox()->setPlainText(QString::fromUtf8(("  " + remark + "\n").c_str()));
    ASSERT_TRUE(dlg.SaveButton()->isEnabled());
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    EXPECT_FALSE(dlg.isVisible());
    // A successful save closes the window as accepted, with no error box.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(tab->Remark(), remark);

    // The store is read through the mariadb client. The test checks for substrings rather than
    // parsing the client's output.
    RunResult r = kelvo_it::Sql(db, "SELECT remark FROM kvdtabinf WHERE name = 'items' AND tabtype = 1", true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("水果"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("it's"), std::string::npos) << r.out;

    // Read back from the store into the record: the remark as typed, trimmed.
    tab->SetRemark("");
    // Clearing the remark first means the value checked next can only have come from the store.
    c->GetRemInf(xpRemType_Table, nullptr, tab, nullptr, false, false);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(tab->Remark(), remark);
}

TEST_F(StackProps, ABrowseAfterACommentInWhereStillOrdersAndLimits) {
    auto c = Connect();
    auto tab = ReadTable(*c);
    ASSERT_TRUE(tab);

    frmBrowTabSet dlg;
    dlg.Load(tab, c->DBSType());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // MySQL's keyword is LIMIT.
    EXPECT_EQ(FromQ(dlg.LimitCheck()->text()), "LIMIT");
    dlg.WhereBox()->setPlainText("id > 1 -- not the first row");
    dlg.OrderByBox()->setPlainText("name desc -- by name");
    dlg.LimitCheck()->setChecked(true);
    // "0,3" means offset 0 and three rows.
    dlg.LimitBox()->setText("0,3");
    QTest::mouseClick(dlg.OKButton(), Qt::LeftButton);
    ASSERT_FALSE(dlg.IsCancel());

    // The browse of the table's content, as the window starts it.
    app.CurrRightWebDCItemKey = c->DBConnName;
    app.CurrRightKelvoItemKey = db;
    app.CurrRightKelvoTabItemKey = tab->Key();
    app.CurrRightView = xpRightView_TabContent;
    app.GetTabContent("", false, false);
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    ASSERT_TRUE(app.RsExecSQL);
    std::vector<std::string> rows;
    // Each row is read as its first two fields, "id name".
    for (auto& rs = *app.RsExecSQL; !rs.IsEOF(); rs.MoveNext())
        rows.push_back(rs.Fields().Item(0)->Value() + " " + rs.Fields().Item(1)->Value());
    // Not the first row; by name, last first; three of them.
    EXPECT_EQ(rows, (std::vector<std::string>{"2 pear", "6 lime", "4 kiwi"}));
}

int main(int argc, char** argv) {
    // The locale is set for the whole process, overwriting any value, before the runner starts.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    return kelvotest::RunQtTestsInOwnHome(argc, argv, "kelvo_propstack_home");
}
