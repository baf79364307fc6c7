// The main window's tree against the private stack's PHP gateway and
// MariaDB, offscreen, driven by mouse clicks and keys on the tree: a
// connection opens from its node (login, command tab, online image,
// folders), the database, its tables folder (with the count) and a table's
// columns load on click; the trigger's delete question names the trigger
// and No keeps it; a remarks export cancelled in its save dialog writes
// nothing and says so; export and import run under their splash.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QAction>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "../model/StackConnection.h"
#include "ClientPaths.h"
#include "DCItem.h"
#include "PAXHttpItem.h"
#include "QtControls.h"
#include "QtEventLoop.h"
#include "QtKeyedTree.h"
#include "KelvoRecords.h"
#include "QtMfgGrid.h"
#include "ResultPane.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "KelvoTxTable.h"
#include "SubStr.h"
#include "paxCodePage.h"
#include "paxIni.h"
#include "QtTestMain.h"
#include "stack.h"

namespace fs = std::filesystem;
using kelvo::qt::FromQ;
using kelvo_it::RunResult;
using kelvo_it::StackValue;

namespace {

struct Box {
    std::string Prompt, Title;
    int32_t Buttons;
};

class TreeOnStack : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = kelvotest::MakeTempDir("kelvo_tree_stack");
        kelvotest::PointHomeAt(dir_);
        setenv("LANG", "zh_CN.UTF-8", 1);
        std::string opt;
        ASSERT_EQ(kelvotest::SaveClientPaths(dir_, true, opt), 0) << opt;
        db_ = kelvo_it::FreshDatabase("tree_" + kelvo_it::TestTag());
        const RunResult r = kelvo_it::Sql(
            db_,
            "CREATE TABLE t_items (id INT PRIMARY KEY, name VARCHAR(20), qty INT, KEY ix_name (name));"
            "CREATE TABLE t_log (id INT);"
            "CREATE TRIGGER trg_items AFTER INSERT ON t_items FOR EACH ROW INSERT INTO t_log VALUES (NEW.id);");
        ASSERT_EQ(r.exitCode, 0) << r.err;

        StartOptions o;
        o.LinkKelvoSrv = false;
        o.ShowTips = false;
        o.Maximize = false;
        w_ = std::make_unique<frmMain>(o);
        w_->MsgBoxHook = [this](const std::string& p, int32_t b, const std::string& t) {
            boxes_.push_back({p, t, b});
            return answer_;
        };
        w_->resize(1000, 700);
        ASSERT_TRUE(w_->FormLoad({}));
        w_->show();
        QApplication::processEvents();
        // The stack's connection in the shipped sample group, asking for the
        // password on every connect.
        conn_ = kelvo_it::AddStackConnection(*w_->App(), "Tree " + kelvo_it::TestTag(), db_,
                                             {{"GroupName", "Sample Group"}, {"IsSavePwd", "False"},
                                              {"IsPrompt", "True"}, {"Pwd", ""}});
        w_->EventLoadWebDCItemsOK();
        w_->LoginDialogHook = [this](DCItem& c) {
            ++logins_;
            c.Pwd = StackValue("KELVO_STACK_DB_PWD");
            return true;
        };
    }
    void TearDown() override {
        w_.reset();
        fs::remove_all(dir_);
    }

    QtKeyedTree* Tree() const { return w_->Tree(); }
    std::string ConnKey() const {
        return w_->App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn_.get());
    }
    // The first node below `under` whose text starts with `text`.
    std::string Find(const std::string& under, const std::string& text) const {
        QTreeWidgetItem* top = Tree()->Node(under);
        if (!top) return {};
        for (QTreeWidgetItemIterator it(top); *it; ++it) {
            if (*it != top && !(*it)->parent()) break;
            bool below = false;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) below |= p == top;
            if (below && FromQ((*it)->text(0)).rfind(text, 0) == 0) return Tree()->KeyOf(*it);
        }
        return {};
    }
    std::string Dump() const {
        std::string out;
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
            out += "\n" + std::string(depth * 2, ' ') + FromQ((*it)->text(0)) + "  " + Tree()->KeyOf(*it);
        }
        return out;
    }
    std::vector<std::string> ChildTexts(const std::string& key) const {
        std::vector<std::string> out;
        if (QTreeWidgetItem* n = Tree()->Node(key))
            for (int i = 0; i < n->childCount(); ++i) out.push_back(FromQ(n->child(i)->text(0)));
        return out;
    }
    // A click as the user makes it: on the node's row in the tree.
    void Click(const std::string& key) {
        QTreeWidgetItem* n = Tree()->Node(key);
        ASSERT_NE(n, nullptr) << key;
        // The user opens the nodes above it first.
        for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) p->setExpanded(true);
        Tree()->scrollToItem(n);
        QApplication::processEvents();
        const QRect r = Tree()->visualItemRect(n);
        ASSERT_FALSE(r.isEmpty()) << key;
        ASSERT_TRUE(Tree()->isEnabled());
        // Two clicks in quick succession would be a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // The narrow tree may cut a deep row's text: click its start.
        const QPoint at(std::min(r.left() + 6, Tree()->viewport()->width() - 2), r.center().y());
        ASSERT_EQ(Tree()->itemAt(at), n) << key;
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(Tree()->SelectedKey(), key) << Tree()->Tag();
        QApplication::processEvents();
    }

    // Connects from the connection's node and clicks down to the table
    // t_items as the user does; its node's key.
    std::string OpenItemsTable() {
        Click(ConnKey());
        EXPECT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
        const std::string dbNode = Find(Find(ConnKey(), "数据库"), db_);
        Click(dbNode);
        const std::string tables = Find(dbNode, "表");
        Click(tables);
        const std::string items = Find(tables, "t_items");
        EXPECT_FALSE(items.empty()) << Dump();
        Click(items);
        return items;
    }

    std::string dir_, db_;
    std::unique_ptr<frmMain> w_;
    std::shared_ptr<DCItem> conn_;
    std::vector<Box> boxes_;
    int32_t answer_ = 1;
    int logins_ = 0;
};

std::string Texts(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& t : v) s += "[" + t + "]";
    return s;
}

}  // namespace

TEST_F(TreeOnStack, AClickConnectsAndEachFolderLoadsOnItsClick) {
    const std::string key = ConnKey();
    Click(key);
    EXPECT_EQ(logins_, 1);
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    EXPECT_EQ(Tree()->NodeImage(key), "DBConnOnline");
    ASSERT_EQ(w_->CmdTabs()->count(), 1);
    EXPECT_EQ(FromQ(w_->CmdTabs()->tabText(0)), conn_->DBConnName);
    // The databases folder and the management folder with data types and
    // logins (MySQL has no server roles or remote servers).
    EXPECT_EQ(ChildTexts(key).size(), 2u) << Texts(ChildTexts(key));
    const std::string dbs = Find(key, "数据库");
    const std::string manager = Find(key, "管理");
    ASSERT_FALSE(manager.empty());
    const auto managed = ChildTexts(manager);
    ASSERT_EQ(managed.size(), 2u) << Texts(managed);
    EXPECT_EQ(managed[0].rfind("数据类型(", 0), 0u) << managed[0];
    EXPECT_EQ(managed[1], "登录");
    const std::string dbNode = Find(dbs, db_);
    ASSERT_FALSE(dbNode.empty()) << Texts(ChildTexts(dbs));

    Click(dbNode);
    const std::string tables = Find(dbNode, "表");
    ASSERT_FALSE(tables.empty()) << Texts(ChildTexts(dbNode));
    Click(tables);
    EXPECT_EQ(Tree()->NodeText(tables), "表(2)");
    const std::string items = Find(tables, "t_items");
    ASSERT_FALSE(items.empty()) << Texts(ChildTexts(tables));
    // Read once: a second click reads nothing and changes nothing.
    Click(tables);
    // MySQL lists the tables below their owner.
    const std::string owner = Tree()->KeyOf(Tree()->Node(items)->parent());
    EXPECT_EQ(ChildTexts(owner), (std::vector<std::string>{"t_items", "t_log"})) << Dump();

    Click(items);
    const std::string cols = Find(items, "列");
    ASSERT_FALSE(cols.empty()) << Dump();
    const auto colTexts = ChildTexts(cols);
    ASSERT_EQ(colTexts.size(), 3u) << Texts(colTexts);
    EXPECT_EQ(colTexts[0].rfind("id", 0), 0u) << colTexts[0];
    EXPECT_EQ(colTexts[1].rfind("name", 0), 0u) << colTexts[1];
    EXPECT_EQ(colTexts[2].rfind("qty", 0), 0u) << colTexts[2];
    // F5 re-reads the selected table: the columns come back.
    for (QTreeWidgetItem* n = Tree()->Node(cols); n->childCount() > 0;)
        Tree()->RemoveNode(Tree()->KeyOf(n->child(0)));
    ASSERT_TRUE(ChildTexts(cols).empty());
    Tree()->setFocus();
    QTest::keyClick(Tree(), Qt::Key_F5);
    EXPECT_EQ(ChildTexts(Find(items, "列")).size(), 3u) << Dump();

    // The trigger's delete question carries the trigger's own name; No
    // keeps it.
    const std::string triggers = Find(items, "触发器");
    ASSERT_FALSE(triggers.empty()) << Texts(ChildTexts(items));
    Click(triggers);
    const std::string trg = Find(triggers, "trg_items");
    ASSERT_FALSE(trg.empty()) << Texts(ChildTexts(triggers));
    Click(trg);
    boxes_.clear();
    answer_ = 7;
    w_->RunCommand("mnuEdit_Delete");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "您是否要删除当前触发器？");
    EXPECT_EQ(boxes_[0].Title, "trg_items");
    const RunResult r = kelvo_it::Sql(db_, "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='" +
                                               db_ + "' AND TRIGGER_NAME='trg_items'");
    EXPECT_NE(r.out.find("\n1\n"), std::string::npos) << r.out << r.err;

    // Clicking the connection again only brings its command tab to front.
    Click(key);
    EXPECT_EQ(logins_, 1);
}

// A connection made in this window is selected by the window; the user's
// click on it opens it (the node is read on every click, also when it was
// selected already).
TEST_F(TreeOnStack, ANewConnectionOpensByClickingIt) {
    std::shared_ptr<SubStr> rq;
    KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(rq, 0);
    for (const auto& [k, v] : std::map<std::string, std::string>{
             {"DBConnName", "New " + kelvo_it::TestTag()}, {"ConnType", "1"}, {"Driver", conn_->Driver},
             {"ConnUrl", conn_->ConnUrl()}, {"ConnStr", conn_->ConnStr}, {"Uid", conn_->Uid},
             {"HandKey", conn_->HandKey}, {"CmdTimeout", "60"}, {"ConnTimeout", "10"}, {"RowsPerComm", "50"},
             {"IsSavePwd", "False"}, {"IsPrompt", "True"}, {"IsUseRemDB", "False"}, {"GroupName", "Sample Group"}})
        rq->SubStrItems().Item(k)->SetStrValue(v);
    w_->App()->AddNewWebDCItem(*rq);
    ASSERT_EQ(w_->App()->OptStatus(), 0) << w_->App()->OptString();
    auto added = w_->App()->WebDCItems()->Item("New " + kelvo_it::TestTag());
    const std::string key = w_->App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, added.get());
    ASSERT_EQ(Tree()->SelectedKey(), key);
    Click(key);
    EXPECT_EQ(logins_, 1);
    EXPECT_EQ(added->Status, xpDBConnStatus_Connected) << added->OptString();
    EXPECT_EQ(Tree()->NodeImage(key), "DBConnOnline");
}

// After a node's first load the toolbar follows the node as the menus do.
TEST_F(TreeOnStack, TheToolbarFollowsTheNodeAfterItsFirstLoad) {
    OpenItemsTable();
    ASSERT_TRUE(w_->App()->CurrKelvoTabItem() && w_->App()->CurrKelvoTabItem()->Expanded);
    for (const auto& [item, button] : {std::pair<const char*, const char*>{"mnuFile_Property", "Property"},
                                       std::pair<const char*, const char*>{"mnuView_Refresh", "Refresh"}}) {
        EXPECT_TRUE(w_->MenuItem(item)->isEnabled()) << item;
        EXPECT_TRUE(w_->Button(button)->isEnabled()) << button;
    }
}

// Disconnecting drops at once what came through the connection: its
// subtree, its command tab, a table of it in the grid (in the edit state).
// Its script stays and is there again after the next connect.
TEST_F(TreeOnStack, DisconnectDropsWhatCameThroughItAndAReconnectKeepsTheScript) {
    ASSERT_EQ(kelvo_it::Sql(db_, "INSERT INTO t_items VALUES (1,'a',1),(2,'b',2),(3,'c',3)").exitCode, 0);
    const std::string key = ConnKey();
    OpenItemsTable();
    w_->BrowTabSetHook = [](const std::shared_ptr<TabItem>&) { return true; };
    w_->RunCommand("pmuBrowDB_Brow_TabContent");
    ZoMfgItem& mfg = w_->Results().GridItem();
    ASSERT_EQ(w_->App()->CurrRightView, xpRightView_TabContent) << w_->MessageText();
    ASSERT_FALSE(mfg.IsReadOnly());
    ASSERT_GT(mfg.Grid()->Rows(), 3);
    // Typed, not saved.
    w_->CmdEditor()->setFocus();
    w_->CmdEditor()->setPlainText("SELECT * FROM t_items -- mine");
    w_->Tree()->setFocus();
    QApplication::processEvents();

    Click(key);
    boxes_.clear();
    w_->RunCommand("pmuBrowDB_DisConn");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;  // at once: nothing asked
    EXPECT_EQ(conn_->Status, xpDBConnStatus_Unknow);
    EXPECT_EQ(Tree()->NodeImage(key), "DBConnOffline");
    EXPECT_EQ(Tree()->Children(key), 0) << Dump();
    EXPECT_EQ(w_->CmdTabs()->count(), 0);
    EXPECT_TRUE(mfg.IsReadOnly());
    EXPECT_LE(mfg.Grid()->Rows(), 2);
    EXPECT_TRUE(mfg.ColsType().empty());
    EXPECT_FALSE(w_->Button("EditMode")->isEnabled());
    EXPECT_EQ(conn_->CurrSQLFileItem->SQLText, "SELECT * FROM t_items -- mine");

    w_->RunCommand("pmuBrowDB_ReConn");
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
    EXPECT_EQ(w_->CmdTabs()->count(), 1);
    EXPECT_EQ(FromQ(w_->CmdEditor()->toPlainText()), "SELECT * FROM t_items -- mine");
    EXPECT_FALSE(Find(key, "数据库").empty()) << Dump();
}

// What a splash window on the screen showed while a command ran: its
// status text and the end of its progress, and how far it came.
struct SplashSeen {
    std::string Text;
    double Max = 0;
    int32_t Value = 0;
};

// Runs a command and watches the splash meanwhile (the command's waits run
// the watch's timer).
std::vector<SplashSeen> WatchSplash(const std::function<void()>& run) {
    std::vector<SplashSeen> seen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = dynamic_cast<frmSplash*>(w); s && s->isVisible()) {
                if (seen.empty() || seen.back().Text != s->StatusText()) seen.push_back({s->StatusText(), s->Maximum()});
                seen.back().Value = std::max(seen.back().Value, s->ShownValue());
            }
    });
    watch.start();
    run();
    watch.stop();
    return seen;
}

TEST_F(TreeOnStack, RemarksExportAndImportShowTheirProgressAndACancelledDialogSaysSo) {
    conn_->IsUseRemDB = true;
    Click(ConnKey());
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    const std::string dbNode = Find(Find(ConnKey(), "数据库"), db_);
    ASSERT_FALSE(dbNode.empty());
    Click(dbNode);
    bool ask = false;
    conn_->CreateRemDB(ask, w_->App()->CurrKelvoItem());
    ASSERT_EQ(conn_->OptStatus(), 0) << conn_->OptString();
    boxes_.clear();

    // Cancelling the save dialog writes nothing and says it was cancelled.
    std::string title;
    w_->FileDialogHook = [&](const std::string& t, const std::string&, const std::string&, const std::string& name,
                             bool save) {
        title = t;
        EXPECT_TRUE(save);
        EXPECT_EQ(name, db_ + ".dbr");
        return std::string();
    };
    w_->RunCommand("mnuFile_ExportRem");
    EXPECT_EQ(title, "{" + db_ + "}保存数据库备注文件");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "被取消!");
    EXPECT_EQ(boxes_[0].Title, "导出数据库备注信息");
    EXPECT_EQ(boxes_[0].Buttons, 48);
    EXPECT_FALSE(w_->RunIsCancel());
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        EXPECT_NE(e.path().extension(), ".dbr") << e.path();

    // A real export under the splash and its 100 steps.
    const std::string file = dir_ + "/sql/" + db_ + ".dbr";
    w_->FileDialogHook = [&](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return file;
    };
    boxes_.clear();
    answer_ = 1;
    auto seen = WatchSplash([&] { w_->RunCommand("mnuFile_ExportRem"); });
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "成功");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, "正在导出数据库备注信息...");
    EXPECT_EQ(seen[0].Max, 100);
    EXPECT_GT(seen[0].Value, 0);

    // The import of the file the user chose starts at once (nothing asked
    // for a file of the same database), under its splash.
    boxes_.clear();
    answer_ = 7;
    seen = WatchSplash([&] { w_->RunCommand("mnuFile_ImportRem"); });
    ASSERT_EQ(boxes_.size(), 1u) << boxes_[0].Prompt;
    EXPECT_EQ(boxes_[0].Prompt, "成功");
    EXPECT_EQ(boxes_[0].Title, "导入数据库备注信息");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, "正在导入数据库备注信息...");
    EXPECT_EQ(seen[0].Max, 100);
    EXPECT_GT(seen[0].Value, 0);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(dynamic_cast<frmSplash*>(w) && w->isVisible());

    // Cancelling the open dialog says so too.
    w_->FileDialogHook = [&](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return std::string();
    };
    boxes_.clear();
    w_->RunCommand("mnuFile_ImportRem");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "被取消!");
    EXPECT_EQ(boxes_[0].Title, "导入数据库备注信息");
}

// ---- the command window ----

namespace {

std::string Cell(frmMain& w, int r, int c) { return w.Results().GridItem().Grid()->TextMatrix(r, c); }

// Selects a database in the command window's list as the user does.
void ChooseDB(frmMain& w, const std::string& db) {
    QComboBox* box = w.CmdDB();
    const int i = box->findText(QString::fromStdString(db));
    ASSERT_GE(i, 0) << db;
    box->setCurrentIndex(i);
    emit box->activated(i);
}

}  // namespace

TEST_F(TreeOnStack, StatementsRunAPageAtATimeAndSayWhatTheyChanged) {
    std::string rows;
    for (int i = 1; i <= 12; ++i) rows += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ",'n" +
                                          std::to_string(i) + "'," + std::to_string(i * 10) + ")";
    ASSERT_EQ(kelvo_it::Sql(db_, "INSERT INTO t_items VALUES " + rows).exitCode, 0);
    Click(ConnKey());
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    ChooseDB(*w_, db_);
    conn_->SetRowsPerComm(5);
    conn_->SetRowsPerPage(5);
    QTextEdit* ed = w_->CmdEditor();

    // Ctrl+E in the editor: the first page of five rows.
    ed->setFocus();
    ed->setPlainText("SELECT id, name FROM t_items ORDER BY id");
    QTest::keyClick(ed, Qt::Key_E, Qt::ControlModifier);
    QtMfgGrid* grid = w_->Grid();
    ASSERT_EQ(w_->App()->CurrRightView, xpRightView_SQLResult);
    ASSERT_EQ(w_->Results().GridItem().Grid()->Rows(), 6) << w_->MessageText();
    EXPECT_EQ(Cell(*w_, 0, 1), "id");
    EXPECT_EQ(Cell(*w_, 1, 1), "1");
    EXPECT_EQ(Cell(*w_, 5, 2), "n5");
    EXPECT_NE(w_->MessageText().find("影响行数:5"), std::string::npos) << w_->MessageText();
    EXPECT_EQ(w_->Results().TabKey(), "Grid");
    // Down on the last row fetches the next page below it.
    UiGrid* g = w_->Results().GridItem().Grid();
    g->SetRowCol(5, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(g->Rows(), 11) << w_->MessageText();
    EXPECT_EQ(Cell(*w_, 10, 1), "10");

    // Only the selection runs.
    ed->setPlainText("SELECT 1 AS a;\nSELECT 2 AS b");
    QTextCursor c = ed->textCursor();
    c.setPosition(15);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
    w_->RunCommand("mnuQuery_Execute");
    EXPECT_EQ(Cell(*w_, 0, 1), "b") << w_->MessageText();
    EXPECT_EQ(Cell(*w_, 1, 1), "2");

    // A refused statement leaves the grid as it was and says why.
    ed->setPlainText("SELECT nosuchcolumn FROM t_items");
    w_->RunCommand("mnuQuery_Execute");
    EXPECT_EQ(Cell(*w_, 0, 1), "b");
    EXPECT_NE(w_->MessageText().find("nosuchcolumn"), std::string::npos);
    EXPECT_FALSE(w_->IsBusy());

    // A statement without rows says how many it changed, on the message tab.
    ed->setPlainText("UPDATE t_items SET qty = 7 WHERE id <= 3");
    w_->RunCommand("mnuQuery_Execute");
    const std::string m = w_->MessageText();
    EXPECT_NE(m.find("影响行数:3"), std::string::npos) << m;
    EXPECT_NE(m.find("执行命令成功"), std::string::npos) << m;
    EXPECT_EQ(w_->Results().TabKey(), "Message");
    EXPECT_NE(kelvo_it::Sql(db_, "SELECT COUNT(*) FROM t_items WHERE qty = 7").out.find("3"), std::string::npos);

}

TEST_F(TreeOnStack, ATableBrowsedWithConditionsIsEditedInTheGrid) {
    ASSERT_EQ(kelvo_it::Sql(db_, "INSERT INTO t_items VALUES (1,'a',1),(2,'b',2),(3,'c',3),(4,'d',4),(5,'e',5)")
                  .exitCode,
              0);
    OpenItemsTable();

    // The conditions keep their line breaks: a comment ends at its line and
    // the ORDER BY and the limit still apply.
    // A condition the database refuses says why and opens the conditions
    // again.
    int asked = 0;
    w_->BrowTabSetHook = [&](const std::shared_ptr<TabItem>& t) {
        ++asked;
        t->Where = asked == 1 ? "nosuchcolumn = 1" : "id > 1 -- not the first\r\nAND id < 5";
        t->OrderBy = "id DESC";
        t->Limit = "LIMIT 2";
        return asked <= 2;
    };
    boxes_.clear();
    w_->RunCommand("pmuBrowDB_Brow_TabContent");
    ASSERT_EQ(asked, 2);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].Prompt.find("nosuchcolumn"), std::string::npos) << boxes_[0].Prompt;
    ASSERT_EQ(w_->App()->CurrRightView, xpRightView_TabContent) << w_->MessageText();
    ZoMfgItem& mfg = w_->Results().GridItem();
    UiGrid* g = mfg.Grid();
    EXPECT_EQ(Cell(*w_, 1, 1), "4") << w_->MessageText();
    EXPECT_EQ(Cell(*w_, 2, 1), "3") << w_->MessageText();
    EXPECT_EQ(mfg.EndRow(), 2) << g->Rows();
    // A keyed table opens for editing.
    EXPECT_FALSE(mfg.IsReadOnly());

    // A cell typed and the row left: the row is written once.
    QtMfgGrid* grid = w_->Grid();
    grid->setFocus();
    g->SetRowCol(1, 2);
    mfg.DoEnterCell("test");
    QLineEdit* txt = w_->Results().CellEditor();
    ASSERT_TRUE(txt->isVisible());
    txt->selectAll();
    // A quote and a trailing backslash arrive exactly as typed.
    QTest::keyClicks(txt, "O'Brien\\");
    QTest::keyClick(txt, Qt::Key_Down);
    EXPECT_NE(kelvo_it::Sql(db_, "SELECT name = 'O''Brien\\\\' AS same FROM t_items WHERE id = 4").out.find("\n1"),
              std::string::npos)
        << w_->MessageText() << kelvo_it::Sql(db_, "SELECT HEX(name) FROM t_items WHERE id = 4").out;

    // The cell window edits the current cell: its text goes back into the
    // cell editor, and the grid writes it as typed text.
    g->SetRowCol(1, 3);
    mfg.DoEnterCell("test");
    std::string shownCaption, shownText;
    w_->MultiEditHook = [&](const std::string& caption, const std::string& text, bool edit) {
        shownCaption = caption, shownText = text;
        EXPECT_TRUE(edit);
        return std::optional<std::string>("77");
    };
    w_->RunCommand("mnuQuery_MultiRows");
    EXPECT_EQ(shownCaption, "[列:qty][行:1]");
    EXPECT_EQ(shownText, "4");
    EXPECT_EQ(FromQ(w_->Results().CellEditor()->text()), "77");
    QTest::keyClick(w_->Results().CellEditor(), Qt::Key_Down);
    EXPECT_NE(kelvo_it::Sql(db_, "SELECT qty FROM t_items WHERE id = 4").out.find("77"), std::string::npos);

    // Delete asks, No preselected; No keeps the row.
    g->SetRowCol(2, 1);
    mfg.DoEnterCell("test");
    boxes_.clear();
    answer_ = 7;
    w_->RunCommand("mnuQuery_DelRow");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Buttons & 0x300, 256);
    EXPECT_NE(kelvo_it::Sql(db_, "SELECT COUNT(*) FROM t_items WHERE id = 3").out.find("1"), std::string::npos);

    // Ctrl+Y belongs to the grid: typed in the command editor it asks
    // nothing and deletes nothing; in the grid it asks.
    boxes_.clear();
    w_->CmdEditor()->setFocus();
    QTest::keyClick(w_->CmdEditor(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
    g->SetRowCol(2, 1);
    mfg.SetCellStatus(0);  // no cell editor over the grid
    grid->setFocus();
    QApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Buttons & 0x300, 256);

    // An edited key cell does not redirect the delete: the row goes as it was read.
    txt = w_->Results().CellEditor();
    g->SetRowCol(2, 1);
    mfg.DoEnterCell("test");
    if (txt->isVisible()) {
        txt->selectAll();
        QTest::keyClicks(txt, "1");
    }
    answer_ = 6;
    w_->RunCommand("mnuQuery_DelRow");
    const std::string left = kelvo_it::Sql(db_, "SELECT id FROM t_items ORDER BY id").out;
    EXPECT_EQ(left.find("\n3\n"), std::string::npos) << left;
    EXPECT_NE(left.find("\n1\n"), std::string::npos) << left;

    // Ordering by the selected column re-reads with the quoted name.
    g->SetRowCol(1, 2);
    g->SetColSel(2);
    w_->RunCommand("pmuQryResult_OrderAsc");
    EXPECT_NE(w_->MessageText().find("`name`"), std::string::npos) << w_->MessageText();
}

TEST_F(TreeOnStack, ScriptsSaveOpenAndSurviveAHardClose) {
    Click(ConnKey());
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    QTextEdit* ed = w_->CmdEditor();
    ed->setFocus();
    QTest::keyClicks(ed, "SELECT 42");
    ASSERT_TRUE(conn_->CurrSQLFileItem->IsChgText);

    // New with the save dialog cancelled keeps the script.
    answer_ = 6;
    w_->FileDialogHook = [](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return std::string();
    };
    w_->RunCommand("mnuFile_NewScript");
    EXPECT_EQ(ed->toPlainText().toStdString(), "SELECT 42");

    // Saved to a file, then New empties the editor; Open brings it back.
    const std::string file = dir_ + "/sql/one.sql";
    w_->FileDialogHook = [&](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return file;
    };
    w_->RunCommand("mnuFile_SaveScript");
    EXPECT_FALSE(conn_->CurrSQLFileItem->IsChgText);
    EXPECT_EQ(kelvotest::ReadBytes(file), "SELECT 42");
    w_->RunCommand("mnuFile_NewScript");
    EXPECT_TRUE(ed->toPlainText().isEmpty());
    w_->RunCommand("mnuFile_OpenScript");
    EXPECT_EQ(ed->toPlainText().toStdString(), "SELECT 42");

    // A GB18030 file opens as its text and is written back in GB18030.
    const std::string gbFile = dir_ + "/sql/gb.sql";
    kelvotest::WriteBytes(gbFile, pax::Utf8ToGb18030("SELECT '中文'"));
    w_->FileDialogHook = [&](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return gbFile;
    };
    answer_ = 7;  // the changed script before: not saved
    w_->RunCommand("mnuFile_OpenScript");
    EXPECT_EQ(FromQ(ed->toPlainText()), "SELECT '中文'");
    ed->moveCursor(QTextCursor::End);
    ed->insertPlainText(QString::fromUtf8(" -- 汉字"));
    w_->RunCommand("mnuFile_SaveScript");
    EXPECT_EQ(kelvotest::ReadBytes(gbFile), pax::Utf8ToGb18030("SELECT '中文' -- 汉字"));
    w_->FileDialogHook = [&](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return file;
    };
    w_->RunCommand("mnuFile_OpenScript");
    ASSERT_EQ(ed->toPlainText().toStdString(), "SELECT 42");

    // A hard close keeps a changed script for the next start.
    ed->moveCursor(QTextCursor::End);
    QTest::keyClicks(ed, " -- more");
    w_->WriteRecoveryFile();
    ASSERT_TRUE(fs::exists(w_->RecoveryFilePath()));
    const std::string to = dir_ + "/sql/recovered.sql";
    w_->FileDialogHook = [&](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return to;
    };
    boxes_.clear();
    answer_ = 6;
    w_->OfferRecoveredScripts();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_[0].Prompt.find(conn_->DBConnName), std::string::npos);
    EXPECT_EQ(kelvotest::ReadBytes(to), "SELECT 42 -- more");
    EXPECT_FALSE(fs::exists(w_->RecoveryFilePath()));
}

TEST_F(TreeOnStack, CancelStopsTheStatementInFlightAndLeavesTheWindowReady) {
    Click(ConnKey());
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    ChooseDB(*w_, db_);
    w_->CmdEditor()->setPlainText("SELECT SLEEP(3)");
    bool cancelOn = false;
    QTimer::singleShot(400, [&] {
        // The busy state keeps Cancel at hand while the request runs.
        cancelOn = w_->Button("Cancel")->isEnabled() && w_->MenuItem("mnuQuery_Cancel")->isEnabled();
        w_->Button("Cancel")->trigger();
    });
    const auto start = std::chrono::steady_clock::now();
    w_->RunCommand("mnuQuery_Execute");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(cancelOn);
    // Back long before the statement would have ended.
    EXPECT_LT(took, 2.0);
    EXPECT_FALSE(w_->IsBusy());
    EXPECT_TRUE(w_->Button("Execute")->isEnabled());
    EXPECT_NE(w_->MessageText().find("被取消!"), std::string::npos) << w_->MessageText();
    // The window runs the next statement (once the server is free again).
    w_->CmdEditor()->setPlainText("SELECT 5 AS five");
    w_->RunCommand("mnuQuery_Execute");
    EXPECT_EQ(Cell(*w_, 1, 1), "5") << w_->MessageText();
}

TEST_F(TreeOnStack, NewRowsGetTheirIdentityAndRemarksAreEditedInTheLists) {
    ASSERT_EQ(kelvo_it::Sql(db_, "CREATE TABLE t_auto (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10));"
                                 "INSERT INTO t_auto (v) VALUES ('one')")
                  .exitCode,
              0);
    conn_->IsUseRemDB = true;
    const std::string key = ConnKey();
    Click(key);
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    const std::string dbNode = Find(Find(key, "数据库"), db_);
    Click(dbNode);
    bool ask = false;
    conn_->CreateRemDB(ask, w_->App()->CurrKelvoItem());
    ASSERT_EQ(conn_->OptStatus(), 0) << conn_->OptString();
    const std::string tables = Find(dbNode, "表");
    Click(tables);
    const std::string autoNode = Find(tables, "t_auto");
    ASSERT_FALSE(autoNode.empty()) << Dump();
    Click(autoNode);
    w_->BrowTabSetHook = [](const std::shared_ptr<TabItem>&) { return true; };
    w_->RunCommand("pmuBrowDB_Brow_TabContent");
    ZoMfgItem& mfg = w_->Results().GridItem();
    UiGrid* g = mfg.Grid();
    ASSERT_EQ(Cell(*w_, 1, 2), "one") << w_->MessageText();

    // A new row: the identity column is not typed; the database's value
    // shows once the row is written.
    w_->RunCommand("mnuQuery_AddNewRow");
    ASSERT_TRUE(mfg.IsAddNewRow);
    ASSERT_EQ(mfg.NewRowNo, 1);
    g->SetRowCol(1, 1);
    mfg.DoEnterCell("test");
    EXPECT_FALSE(w_->Results().CellEditor()->isVisible());
    g->SetRowCol(1, 2);
    mfg.DoEnterCell("test");
    QLineEdit* txt = w_->Results().CellEditor();
    ASSERT_TRUE(txt->isVisible());
    txt->selectAll();
    QTest::keyClicks(txt, "two");
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_FALSE(mfg.IsAddNewRow) << w_->MessageText();
    const std::string rows = kelvo_it::Sql(db_, "SELECT id, v FROM t_auto ORDER BY id").out;
    EXPECT_NE(rows.find("2\ttwo"), std::string::npos) << rows;
    EXPECT_EQ(Cell(*w_, 1, 1), "2");
    EXPECT_EQ(Cell(*w_, 1, 2), "two");

    // The tables list: the remark column is the one to edit, stored under
    // the table's owner-qualified name.
    Click(dbNode);
    answer_ = 7;  // no row recount
    w_->RunCommand("pmuBrowDB_Brow_UserTabs");
    ASSERT_EQ(w_->App()->CurrRightView, xpRightView_TabInf);
    int row = 0;
    for (int r = 1; r < g->Rows(); ++r)
        if (Cell(*w_, r, 2) == "t_items") row = r;
    ASSERT_GT(row, 0) << w_->MessageText();
    const int remarkCol = g->Cols() - 1;
    EXPECT_EQ(Cell(*w_, 0, remarkCol), "备注");
    EXPECT_EQ(mfg.GetColsType(remarkCol), 1);
    EXPECT_EQ(mfg.GetColsType(2), 0);
    g->SetRowCol(row, remarkCol);
    mfg.DoEnterCell("test");
    ASSERT_TRUE(txt->isVisible());
    txt->insert(QString::fromUtf8("物品表"));
    QTest::keyClick(txt, Qt::Key_Up);
    const std::string rem = kelvo_it::Sql(db_, "SELECT dbuser, remark FROM kvdtabinf WHERE name = 't_items'").out;
    EXPECT_NE(rem.find("物品表"), std::string::npos) << rem << w_->MessageText();
}

// The requests a user's steps cost: from the login of a connection to the
// first page of a table in the grid, from a click on a second table to its
// first page, and from Ctrl+E to the first page of a result. On a real link
// each is a round trip; the counts may only fall. The details of a table
// (columns, keys and indexes, foreign keys, triggers) come in one request.
TEST_F(TreeOnStack, RequestsFromLoginToTheFirstPageAndFromCtrlE) {
    ASSERT_EQ(kelvo_it::Sql(db_, "INSERT INTO t_items VALUES (1,'a',1),(2,'b',2)").exitCode, 0);
    std::vector<std::string> sent;
    const int64_t start = PAXHttpItem::AllRequests();
    const std::string key = ConnKey();
    Click(key);
    ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
    const int64_t login = PAXHttpItem::AllRequests() - start;
    const std::string dbNode = Find(Find(key, "数据库"), db_);
    Click(dbNode);
    const std::string tables = Find(dbNode, "表");
    Click(tables);
    const std::string items = Find(tables, "t_items");
    Click(items);
    w_->BrowTabSetHook = [](const std::shared_ptr<TabItem>&) { return true; };
    w_->RunCommand("pmuBrowDB_Brow_TabContent");
    ASSERT_EQ(Cell(*w_, 1, 1), "1") << w_->MessageText();
    const int64_t toTable = PAXHttpItem::AllRequests() - start;
    // What the single request brought is what the reads one by one bring.
    auto tab = w_->App()->CurrKelvoTabItem();
    ASSERT_TRUE(tab && tab->ColItems() && tab->IdxItems() && tab->TriItems());
    EXPECT_EQ(tab->ColItems()->Count(), 3);
    EXPECT_TRUE(tab->IdxItems()->TryItem("ix_name"));
    EXPECT_TRUE(tab->TriItems()->TryItem("trg_items"));

    const int64_t beforeSecond = PAXHttpItem::AllRequests();
    Click(Find(tables, "t_log"));
    w_->RunCommand("pmuBrowDB_Brow_TabContent");
    const int64_t secondTable = PAXHttpItem::AllRequests() - beforeSecond;

    ChooseDB(*w_, db_);
    const int64_t before = PAXHttpItem::AllRequests();
    w_->CmdEditor()->setPlainText("SELECT id, name FROM t_items ORDER BY id");
    w_->RunCommand("mnuQuery_Execute");
    ASSERT_EQ(Cell(*w_, 2, 2), "b") << w_->MessageText();
    const int64_t ctrlE = PAXHttpItem::AllRequests() - before;

    RecordProperty("login_requests", static_cast<int>(login));
    RecordProperty("login_to_first_table_page_requests", static_cast<int>(toTable));
    RecordProperty("second_table_to_first_page_requests", static_cast<int>(secondTable));
    RecordProperty("ctrl_e_to_first_page_requests", static_cast<int>(ctrlE));
    std::printf("requests: login %lld, login to the first page of a table %lld, a second table to its first page "
                "%lld, Ctrl+E to the first page %lld\n",
                static_cast<long long>(login), static_cast<long long>(toTable), static_cast<long long>(secondTable),
                static_cast<long long>(ctrlE));
    EXPECT_EQ(login, 3);
    EXPECT_LE(toTable, 6);
    EXPECT_LE(secondTable, 2);
    EXPECT_EQ(ctrlE, 1);
}

int main(int argc, char** argv) { return kelvotest::RunQtTestsWithEventLoop(argc, argv); }
