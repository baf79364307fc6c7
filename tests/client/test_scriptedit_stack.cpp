// The script editor against the private stack's PHP gateway and MariaDB,
// offscreen: a new view made by its first save, its text replaced by the
// next (read back with the mariadb client), a failing text that keeps the
// window open and leaves the stored view as it was, and a close with a
// changed text answered No that stores nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <filesystem>

#include "../model/AppTestSupport.h"
#include "../model/StackConnection.h"
#include "DBApp.h"
#include "QtControls.h"
#include "frmScriptEdit.h"
#include "QtTestMain.h"
#include "stack.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvo::qt::FromQ;
using kelvo_it::RunResult;

namespace {

std::string Def(const std::string&, const std::string& def, const std::string&) { return def; }

class StackScript : public ::testing::Test {
protected:
    StackScript() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.KelvoGroupItems()->Add("My Group");
        db = kelvo_it::FreshDatabase("script_" + kelvo_it::TestTag());
        RunResult r = kelvo_it::Sql(db,
                                    "CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
                                    "INSERT INTO items VALUES (1,'apple'),(2,'pear'),(3,'fig'),(4,'kiwi');");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    std::shared_ptr<DCItem> Connect() {
        return kelvo_it::OpenStackConnection(app, "script", db, {{"GroupName", "My Group"}});
    }

    // The stored definition of the view, as the server keeps it.
    std::string ViewDefinition(const std::string& view) {
        RunResult r = kelvo_it::Sql(db, "SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = '" +
                                            db + "' AND TABLE_NAME = '" + view + "'");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    TempHome home;
    AppHost host;
    DBApp app;
    std::string db;
};

}  // namespace

TEST_F(StackScript, ANewViewIsMadeThenSavedAFailedSaveKeepsTheWindowAndNoStoresNothing) {
    auto c = Connect();
    auto d = c->KelvoItems()->TryItem(db);
    if (!d) d = c->KelvoItems()->Add(db, 0, false, "", {}, "", c);
    c->GetTables(d, xpTabType_View, true, false);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();

    auto view = std::make_shared<TabItem>();
    view->FillProperties("dbo", "v_items", xpTabType_View, "", 0, 0, {}, {}, d);
    frmScriptEdit dlg;
    dlg.IsNew = true;
    dlg.CurrTVKeyType = 5;
    dlg.oTabItem = view;
    dlg.Conn = c;
    std::vector<std::string> boxes;
    int answer = 7;
    dlg.MsgBox = [&](const std::string& p, int, const std::string&) {
        boxes.push_back(p);
        return answer;
    };
    dlg.Load(Def);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_NE(FromQ(dlg.EditorBox()->toPlainText()).find("v_items"), std::string::npos);
    EXPECT_FALSE(dlg.Button("Save")->isEnabled());

    // The first save makes the view.
    dlg.EditorBox()->setPlainText("create view v_items as\nselect id, name from items where id < 3");
    ASSERT_TRUE(dlg.Button("Save")->isEnabled());
    dlg.Button("Save")->trigger();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(dlg.Saved());
    EXPECT_FALSE(dlg.Button("Save")->isEnabled());
    EXPECT_FALSE(dlg.IsNew);
    EXPECT_NE(ViewDefinition("v_items").find("< 3"), std::string::npos) << ViewDefinition("v_items");
    ASSERT_TRUE(d->Views()->TryItem("dbo.v_items"));

    // The next replaces its text.
    dlg.EditorBox()->setPlainText("create view v_items as\nselect id, name from items where id < 5");
    dlg.Button("Save")->trigger();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_NE(ViewDefinition("v_items").find("< 5"), std::string::npos) << ViewDefinition("v_items");
    EXPECT_EQ(dlg.Target().Tab, d->Views()->TryItem("dbo.v_items"));

    // A text the server refuses: the error box, the window and the text
    // stay, and the stored view is the one before.
    const QString bad = "create view v_items as\nselec id frm items";
    dlg.EditorBox()->setPlainText(bad);
    dlg.Button("Save")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(dlg.OptStatus(), 0);
    EXPECT_EQ(boxes[0], dlg.OptString());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.EditorBox()->toPlainText(), bad);
    EXPECT_NE(ViewDefinition("v_items").find("< 5"), std::string::npos) << ViewDefinition("v_items");

    // Closing asks; Yes saves, and a save that fails keeps the window.
    boxes.clear();
    answer = 6;
    dlg.close();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "内容已变动,是否保存?");
    EXPECT_TRUE(dlg.isVisible());

    // No closes without storing anything.
    boxes.clear();
    answer = 7;
    dlg.EditorBox()->setPlainText("create view v_items as\nselect id from items where id < 2");
    dlg.close();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_NE(ViewDefinition("v_items").find("< 5"), std::string::npos) << ViewDefinition("v_items");
}

int main(int argc, char** argv) {
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    return kelvotest::RunQtTestsInOwnHome(argc, argv, "kelvo_scriptstack_home");
}
