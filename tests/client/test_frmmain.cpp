// The real main window, offscreen, in a home of its own: start-up with the
// shipped store, busy state (commands off, close refused), a language
// switch, the message pane, the splitter, the model's window values, the
// stored window state, start-up errors, "/shutdown" without a coordinator,
// and the command registry behind every menu item and button (every command
// built, an unknown one named). Message boxes are answered by the tests.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <fstream>

#include "TestFiles.h"
#include "TestHome.h"
#include "TestXdgOpen.h"
#include "FrmCommands.h"
#include "FrmMainLogic.h"
#include "QtControls.h"
#include "QtEventLoop.h"
#include "QtKeyedTree.h"
#include "ClientPaths.h"
#include "frmMain.h"
#include "paxIni.h"
#include "DCItem.h"
#include "KelvoItems.h"
#include "GatewayDouble.h"
#include "KelvoTreeKey.h"
#include "KelvoHistory.h"
#include "KelvoRecords.h"
#include "CmdPane.h"
#include "SqlEditorAssist.h"
#include "frmHistory.h"
#include "frmReplace.h"
#include "TreePane.h"
#include "QtTestMain.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextLayout>

namespace fs = std::filesystem;
using kelvo::qt::FromQ;

namespace {

struct Box {
    std::string Prompt, Title;
    int32_t Buttons;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = kelvotest::MakeTempDir("kelvo_frmmain");
        kelvotest::PointHomeAt(dir_);
        setenv("LANG", "zh_CN.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        // The store, temporary files and logs live in the test's home.
        std::string opt;
        ASSERT_EQ(kelvotest::SaveClientPaths(dir_, false, opt), 0) << opt;
    }
    void TearDown() override {
        w_.reset();
        fs::remove_all(dir_);
    }

    void SetUser(const char* name, paxIniValue v) {
        paxIniItems u;
        u.Add(name, std::move(v));
        std::string opt;
        ASSERT_EQ(pax::SaveIniItems(BrowserSettings::AppName(), u, "k", opt, BrowserSettings::BasePath(),
                                    xpRegRoot_HKEY_CURRENT_USER),
                  0)
            << opt;
    }

    frmMain& Load(std::vector<std::string> args = {}) {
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
        loaded_ = w_->FormLoad(args);
        QApplication::processEvents();
        return *w_;
    }

    static bool On(QAction* a) { return a && a->isEnabled(); }
    static std::string Text(QLabel* l) { return FromQ(l->text()); }

    std::string dir_;
    std::unique_ptr<frmMain> w_;
    std::vector<Box> boxes_;
    int32_t answer_ = 1;
    bool loaded_ = false;
};

// What the enabling rules say for a menu item or a toolbar button that runs
// a command. The control on screen is checked on the way: it stands enabled
// exactly while the rules want it and its command is built (a command
// without a handler stays off; the registry's own tests show that).
bool Wanted(const frmMain& w, kelvo::frame::ControlKind kind, const std::string& name) {
    const auto& c = w.Commands();
    EXPECT_TRUE(c.HasControl(kind, name)) << name;
    const bool rule = c.Wanted(kind, name);
    QAction* a = kind == kelvo::frame::ControlKind::Item ? w.MenuItem(name) : w.Button(name);
    EXPECT_EQ(a && a->isEnabled(), rule && c.IsBuilt(c.CommandOf(kind, name))) << name;
    return rule;
}
bool WantedItem(const frmMain& w, const std::string& name) { return Wanted(w, kelvo::frame::ControlKind::Item, name); }
bool WantedButton(const frmMain& w, const std::string& key) { return Wanted(w, kelvo::frame::ControlKind::Button, key); }

// The buttons other than the database list's slot.
std::vector<std::string> ButtonKeys() {
    std::vector<std::string> keys;
    for (const auto& b : kelvo::frame::ToolbarButtons())
        if (b.Key[0] && std::string(b.Key) != "CmdDB") keys.push_back(b.Key);
    return keys;
}

}  // namespace

TEST_F(MainWindow, StartsWithTheStoreInTheTreeAndReady) {
    frmMain& w = Load();
    ASSERT_TRUE(loaded_);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
    EXPECT_EQ(FromQ(w.windowTitle()), "Kelvo浏览器");
    QtKeyedTree* tv = w.Tree();
    const std::string root = tv->SelectedKey();
    EXPECT_EQ(tv->NodeText(root), "Kelvo");
    EXPECT_TRUE(tv->NodeExpanded(root));
    // The shipped store: three groups, the sample connection in its group.
    EXPECT_EQ(tv->Children(root), 3);
    QTreeWidgetItem* sample = tv->Node(tv->FirstChildKey(root));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(FromQ(sample->text(0)), "Sample Group");
    ASSERT_EQ(sample->childCount(), 1);
    const std::string conn = tv->KeyOf(sample->child(0));
    EXPECT_EQ(tv->NodeText(conn), "MySQL Sample");
    EXPECT_EQ(tv->NodeImage(conn), "DBConnOffline");

    EXPECT_EQ(Text(w.Panel("Status")), "状态:就绪");
    EXPECT_FALSE(w.IsBusy());
    EXPECT_TRUE(w.MenuItem("mnuView_ToolBar")->isChecked());
    EXPECT_FALSE(w.findChild<QToolBar*>("tbTop")->isHidden());
    // The root node's commands: new group and export; no editing, no run.
    EXPECT_TRUE(On(w.MenuItem("mnuFile")));
    EXPECT_TRUE(On(w.MenuItem("mnuFile_NewGroup")));
    EXPECT_TRUE(WantedItem(w, "mnuFile_ExportConnDef"));
    EXPECT_TRUE(On(w.MenuItem("mnuFile_Exit")));
    EXPECT_FALSE(WantedItem(w, "mnuFile_NewConn"));
    EXPECT_FALSE(WantedItem(w, "mnuEdit_Copy"));
    EXPECT_FALSE(WantedItem(w, "mnuQuery_Execute"));
    EXPECT_FALSE(WantedButton(w, "Execute"));
    EXPECT_TRUE(On(w.Button("Help")));
    EXPECT_TRUE(WantedButton(w, "Inst"));
    // The debug items stay hidden, the grid tab is in front, no command tab.
    EXPECT_FALSE(w.MenuItem("mnuFile_Debug")->isVisible());
    EXPECT_EQ(FromQ(w.ResultTabs()->tabText(w.ResultTabs()->currentIndex())), "网格");
    EXPECT_EQ(w.CmdTabs()->count(), 0);
    EXPECT_TRUE(w.MessagePane()->isHidden());
}

TEST_F(MainWindow, BusyStateDisablesEverythingButCancelHelpAndInstallAndRefusesClose) {
    frmMain& w = Load();
    w.SayLetRunStatus(xpRunStatus_Running, "http://localhost/kelvo.php", "");
    EXPECT_TRUE(w.IsBusy());
    EXPECT_EQ(Text(w.Panel("Status")), "状态:正在执行查询...");
    EXPECT_EQ(Text(w.Panel("OtherInf")), "http://localhost/kelvo.php");
    for (const auto& k : ButtonKeys()) {
        const bool want = k == "Cancel" || k == "Help" || k == "Inst";
        EXPECT_EQ(WantedButton(w, k), want) << k;
    }
    EXPECT_TRUE(On(w.Button("Cancel")));
    EXPECT_TRUE(On(w.Button("Help")));
    for (const auto& m : kelvo::frame::TopMenuNames()) EXPECT_FALSE(On(w.MenuItem(m))) << m;
    EXPECT_TRUE(On(w.MenuItem("mnuQuery_Cancel")));
    EXPECT_FALSE(WantedItem(w, "mnuQuery_Execute"));
    EXPECT_FALSE(w.Tree()->isEnabled());
    EXPECT_FALSE(w.ResultTabs()->isEnabled());
    EXPECT_FALSE(w.CmdTabs()->isEnabled());
    EXPECT_FALSE(reinterpret_cast<QWidget*>(w.Grid())->isEnabled());

    // The close box does nothing, not even ask.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(boxes_.empty());

    // Filling keeps the busy state; the model asks through its value.
    w.SayLetRunStatus(xpRunStatus_Filling, "", "");
    EXPECT_TRUE(w.IsBusy());
    EXPECT_EQ(Text(w.Panel("Status")), "状态:已返回数据...");
    EXPECT_EQ(Text(w.Panel("OtherInf")), "http://localhost/kelvo.php");
    std::string what = "IsBusy", value, key;
    w.EventFrmMainGetValue(what, value, key);
    EXPECT_EQ(value, "True");

    w.SayLetRunStatus(xpRunStatus_Free, "", "");
    EXPECT_FALSE(w.IsBusy());
    for (const auto& m : kelvo::frame::TopMenuNames()) EXPECT_TRUE(On(w.MenuItem(m))) << m;
    EXPECT_FALSE(On(w.Button("Cancel")));
    EXPECT_FALSE(On(w.MenuItem("mnuQuery_Cancel")));
    EXPECT_TRUE(w.Tree()->isEnabled());
    EXPECT_EQ(Text(w.Panel("UseTime")).rfind("使用时间:00:00:", 0), 0u) << Text(w.Panel("UseTime"));

    // Now the close asks, and Cancel keeps the window.
    answer_ = 2;
    EXPECT_FALSE(w.close());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "是否确定退出？");
    EXPECT_EQ(boxes_[0].Buttons, 1 + 32 + 256);
    EXPECT_TRUE(w.isVisible());

    // The coordinator's hard close asks nothing.
    std::string set = "CloseKelvo", hard = "True", none;
    w.EventFrmMainSetValue(set, hard, none);
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(MainWindow, ALanguageSwitchRetextsTheWindow) {
    frmMain& w = Load();
    ASSERT_EQ(w.Dictionary().CurrentLangID(), 2052);
    EXPECT_EQ(FromQ(w.Menu("mnuFile")->title()), "文件(&F)");

    w.ChangeLanguage(1033);
    EXPECT_EQ(FromQ(w.Menu("mnuFile")->title()), "&File");
    EXPECT_EQ(FromQ(w.MenuItem("mnuQuery_Execute")->text()), "&Run SQL statement");
    EXPECT_EQ(FromQ(w.ResultTabs()->tabText(0)), "Grid");
    EXPECT_EQ(FromQ(w.ResultTabs()->tabToolTip(1)), "Shows the messages of the running work");
    EXPECT_EQ(FromQ(w.Button("Execute")->toolTip()), "Run SQL statement");
    EXPECT_EQ(Text(w.Panel("Status")), "Status:Ready");
    EXPECT_EQ(FromQ(w.windowTitle()), "Kelvo Browser");
    // The language menu marks the new language.
    w.FillLanguageMenu();
    int checked = 0;
    for (QAction* a : w.LanguageMenu()->actions())
        if (a->isChecked()) {
            ++checked;
            EXPECT_EQ(a->data().toInt(), 1033);
        }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(w.LanguageMenu()->actions().size(), 2);

    w.ChangeLanguage(2052);
    EXPECT_EQ(FromQ(w.Menu("mnuFile")->title()), "文件(&F)");
    EXPECT_EQ(Text(w.Panel("Status")), "状态:就绪");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindow, MessagesAreColouredStampedAndTrimmed) {
    frmMain& w = Load();
    w.SayMessage(xpMsgType_Text, "SELECT * FROM orders", true, true, true);
    w.SayMessage(xpMsgType_OK, "成功", true, true, true);
    // The message tab comes to the front.
    EXPECT_EQ(FromQ(w.ResultTabs()->tabData(w.ResultTabs()->currentIndex()).toString()), "Message");
    EXPECT_FALSE(w.MessagePane()->isHidden());
    const std::string text = w.MessageText();
    EXPECT_NE(text.find(":>"), std::string::npos);
    EXPECT_NE(text.find("SELECT * FROM orders"), std::string::npos);
    // A blank line stands before the result line.
    EXPECT_NE(text.find("orders\n\n"), std::string::npos) << text;
    QTextCursor c(w.MessagePane()->document());
    c.setPosition(static_cast<int>(w.MessagePane()->toPlainText().indexOf(QStringLiteral("成功"))) + 1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
    c.setPosition(static_cast<int>(w.MessagePane()->toPlainText().indexOf(QStringLiteral(":>"))));
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0x80, 0));

    // A line longer than the pane leaves the beginnings of the lines in view.
    w.SayMessage(xpMsgType_Text, "http://example.com/" + std::string(600, 'x'), false, true, true);
    QApplication::processEvents();
    EXPECT_GT(w.MessagePane()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(w.MessagePane()->horizontalScrollBar()->value(), 0);

    for (int i = 0; i < 130; ++i) w.SayMessage(xpMsgType_Text, "第" + std::to_string(i) + "行 消息", true, false, false);
    const int blocks = w.MessagePane()->document()->blockCount();
    EXPECT_LE(blocks, 101);
    EXPECT_GE(blocks, 50);
    // Cut at a line start: the first line is a whole message.
    const std::string first = FromQ(w.MessagePane()->document()->firstBlock().text());
    EXPECT_TRUE(first.empty() || first.rfind("第", 0) == 0) << first;
    EXPECT_NE(w.MessageText().find("第129行 消息"), std::string::npos);
}

// No window state yet: the tree takes what a first session's deep names
// need (within a quarter and two fifths of the width), the command editor a
// third of the height; the positions are what the next save stores.
TEST_F(MainWindow, TheFirstStartPlacesTheSplittersForAFirstSession) {
    frmMain& w = Load();
    const int width = w.centralWidget()->width();
    EXPECT_GE(w.Tree()->width(), std::min(w.TreeSide().WantedWidth(), width * 2 / 5) - 1);
    EXPECT_GE(w.Tree()->width(), width / 4 - 1);
    EXPECT_LE(w.Tree()->width(), width * 2 / 5 + 1);
    // The horizontal splitter stands a third of the way down the area below
    // the toolbar (whose height the positions count in).
    const int tb = w.findChild<QToolBar*>("tbTop")->height();
    const int32_t editorTop = w.HandleTop() / kelvo::frame::kTwipsPerPixel - tb;
    EXPECT_NEAR(editorTop, w.centralWidget()->height() / 3, 2);
}

// The tree keeps every name whole: a name longer than the tree is wide
// gets a horizontal scroll bar.
TEST_F(MainWindow, ANameWiderThanTheTreeScrollsSideways) {
    frmMain& w = Load();
    QtKeyedTree* tv = w.Tree();
    ASSERT_FALSE(tv->horizontalScrollBar()->isVisible());
    const std::string root = tv->SelectedKey();
    ASSERT_TRUE(tv->AddNode(root, kelvo::qt::xpTRC_tvwChild, "long", std::string(200, 'n'), "Table", "Table"));
    QTest::qWait(100);
    EXPECT_GT(tv->columnWidth(0), tv->viewport()->width());
    EXPECT_TRUE(tv->horizontalScrollBar()->isVisible());
    EXPECT_GT(tv->horizontalScrollBar()->maximum(), 0);
    tv->RemoveNode("long");
    QTest::qWait(100);
    EXPECT_EQ(tv->columnWidth(0), tv->viewport()->width());
}

// "Reading the data types[...]" tells of a step: it goes when the window is
// ready again. A text the model sets for the selection stays.
TEST_F(MainWindow, AStepsStatusTextGoesWhenTheStepEnds) {
    frmMain& w = Load();
    w.SayLetRunStatus(xpRunStatus_Refreshing, "读取数据类型信息[demo]", "");
    EXPECT_EQ(Text(w.Panel("OtherInf")), "读取数据类型信息[demo]");
    w.SayLetRunStatus(xpRunStatus_Free, "", "");
    EXPECT_EQ(Text(w.Panel("OtherInf")), "");
    std::string what = "SbBottom_Panels_Text", value = "http://h/kelvo.php{[PHP]MySQL}", key = "OtherInf";
    w.EventFrmMainSetValue(what, value, key);
    w.SayLetRunStatus(xpRunStatus_Free, "", "");
    EXPECT_EQ(Text(w.Panel("OtherInf")), value);
}

// "查找下一个(&N)" (F3) is there exactly while the find window holds a text to
// look for, and each F3 selects the next occurrence in the command editor.
TEST_F(MainWindow, FindNextFollowsTheFindTextAndMovesTheSelection) {
    frmMain& w = Load();
    const QString text = QStringLiteral("select name from t where name > 'a'");
    w.CmdEditor()->setPlainText(text);
    w.RunCommand("mnuEdit_Find");
    auto* find = w.findChild<frmReplace*>();
    ASSERT_NE(find, nullptr);
    find->FindBox()->clear();
    w.OptMenuForRtbCmd(false);
    EXPECT_FALSE(WantedItem(w, "mnuEdit_FindNext"));
    find->FindBox()->setText("name");
    EXPECT_TRUE(WantedItem(w, "mnuEdit_FindNext"));
    EXPECT_EQ(w.MenuItem("mnuEdit_FindNext")->shortcut(), QKeySequence(Qt::Key_F3));
    find->hide();
    QTextCursor c = w.CmdEditor()->textCursor();
    c.setPosition(0);
    w.CmdEditor()->setTextCursor(c);
    for (int at : {static_cast<int>(text.indexOf("name")), static_cast<int>(text.indexOf("name", 10))}) {
        w.RunCommand("mnuEdit_FindNext");
        EXPECT_EQ(w.CmdEditor()->textCursor().selectionStart(), at);
        EXPECT_EQ(w.CmdEditor()->textCursor().selectedText(), "name");
    }
    find->FindBox()->setText("  ");
    EXPECT_FALSE(WantedItem(w, "mnuEdit_FindNext"));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
}

// Deleting a definition that has no command tab leaves the open tab's
// database list alone.
TEST_F(MainWindow, DeletingAnotherDefinitionKeepsTheOpenTabsDatabases) {
    frmMain& w = Load();
    w.AddCmdTab("open", "open", "");
    w.CmdDB()->addItem("shop");
    std::string other = "never opened";
    w.EventDelWebDCItem(other);
    EXPECT_EQ(w.CmdTabs()->count(), 1);
    EXPECT_EQ(w.CmdDB()->count(), 1);
    std::string open = "open";
    w.EventDelWebDCItem(open);
    EXPECT_EQ(w.CmdTabs()->count(), 0);
    EXPECT_EQ(w.CmdDB()->count(), 0);
}

TEST_F(MainWindow, DraggingTheSplitterShowsTheGhostWithinLimitsAndLaysOut) {
    SetUser("LastStatus", std::string("<TB>1</TB><SB>1</SB><x>2280</x><y>1800</y>"));
    frmMain& w = Load();
    QWidget* h = w.VSplitterHandle();
    ASSERT_TRUE(h->isVisible());
    EXPECT_EQ(w.HandleLeft(), kelvo::frame::kDesignLeft);
    const QPoint start = h->mapToGlobal(h->rect().center());
    auto send = [&](QEvent::Type t, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(t, h->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(h, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_TRUE(w.VGhostBar()->isVisible());
    // Dragged towards x = 200 twips: the ghost stops at 500.
    const int toPx = 200 / kelvo::frame::kTwipsPerPixel;
    const QPoint far(start.x() - (h->x() - toPx), start.y());
    send(QEvent::MouseMove, far, Qt::LeftButton);
    EXPECT_EQ(w.GhostLeft(), 500);
    send(QEvent::MouseButtonRelease, far, Qt::NoButton);
    EXPECT_FALSE(w.VGhostBar()->isVisible());
    EXPECT_EQ(w.HandleLeft(), 1500);
    EXPECT_EQ(w.GhostLeft(), 1500);
    EXPECT_EQ(w.Tree()->width(), 1500 / kelvo::frame::kTwipsPerPixel);
}

TEST_F(MainWindow, TheModelReadsAndChangesWindowValues) {
    frmMain& w = Load();
    QtKeyedTree* tv = w.Tree();
    QTreeWidgetItem* sample = tv->Node(tv->FirstChildKey(tv->SelectedKey()));
    const std::string conn = tv->KeyOf(sample->child(0));
    auto set = [&](std::string what, std::string value, std::string key) {
        w.EventFrmMainSetValue(what, value, key);
        return w.OptStatus();
    };
    auto get = [&](std::string what, std::string key) {
        std::string value;
        w.EventFrmMainGetValue(what, value, key);
        return value;
    };
    // Connecting and failed icons arrive as image values.
    EXPECT_EQ(set("TvLeft_Nodes_Image", "DBConnecting", conn), 0);
    EXPECT_EQ(set("TvLeft_Nodes_SelectedImage", "DBConnecting", conn), 0);
    EXPECT_EQ(tv->NodeImage(conn), "DBConnecting");
    EXPECT_EQ(tv->NodeSelectedImage(conn), "DBConnecting");
    EXPECT_EQ(set("TvLeft_Nodes_Image", "DBConnOffline", conn), 0);
    EXPECT_EQ(tv->NodeImage(conn), "DBConnOffline");

    EXPECT_EQ(set("SbBottom_Panels_Text", "kelvo_demo", "OtherInf1"), 0);
    EXPECT_EQ(get("SbBottom_Panels_Text", "OtherInf1"), "kelvo_demo");
    EXPECT_EQ(set("SbBottom_Panels_Visible", "False", "OtherInf1"), 0);
    EXPECT_EQ(get("SbBottom_Panels_Visible", "OtherInf1"), "False");
    EXPECT_EQ(set("TbTop_Buttons_Enabled", "True", "Execute"), 0);
    EXPECT_TRUE(WantedButton(w, "Execute"));
    EXPECT_EQ(set("TbTop_Buttons_Enabled", "True", "Undo"), 0);
    EXPECT_TRUE(On(w.Button("Undo")));
    EXPECT_EQ(set("TbTop_Buttons_Enabled", "False", "Undo"), 0);
    EXPECT_FALSE(On(w.Button("Undo")));
    EXPECT_EQ(set("TvLeft_Nodes_Text", "MySQL 示例", conn), 0);
    EXPECT_EQ(get("TvLeft_Nodes_Text", conn), "MySQL 示例");
    EXPECT_EQ(set("TvLeft_Nodes_Expanded", "True", tv->KeyOf(sample)), 0);
    EXPECT_TRUE(sample->isExpanded());
    EXPECT_EQ(get("TvLeft_SelectedItem_Key", ""), tv->SelectedKey());
    EXPECT_EQ(get("RunIsCancel", ""), "False");
    w.CmdEditor()->setPlainText("select 1\nfrom dual");
    EXPECT_EQ(get("RtbCmd_Text", ""), "select 1\r\nfrom dual");
    EXPECT_EQ(get("NoSuchValue", ""), "");

    // A key that is not there fails the handler, not the window.
    EXPECT_NE(set("TvLeft_Nodes_Image", "DBConnOnline", "~!1!~/~!1!~/~!nobody!~/"), 0);
    EXPECT_NE(set("SbBottom_Panels_Text", "x", "NoPanel"), 0);
    EXPECT_EQ(set("SbBottom_Panels_Text", "still", "OtherInf"), 0);
    EXPECT_TRUE(boxes_.empty());

    std::string sorted = "<Item>b</Item><Item>A</Item><Item>a</Item>";
    w.EventDoSort(sorted);
    EXPECT_EQ(sorted, "<Item>A</Item><Item>a</Item><Item>b</Item>");
}

TEST_F(MainWindow, SelectingANodeSwitchesTheTreeCommands) {
    frmMain& w = Load();
    QtKeyedTree* tv = w.Tree();
    const std::string root = tv->SelectedKey();
    QTreeWidgetItem* sample = tv->Node(tv->FirstChildKey(root));
    // The user selects the shipped group: new connection yes, delete and
    // rename no (a shipped group), new group yes.
    tv->setCurrentItem(sample);
    EXPECT_EQ(w.App()->CurrTVKeyType(), xpTreeViewKeyType_Group);
    EXPECT_EQ(w.App()->CurrGroupName, "Sample Group");
    EXPECT_TRUE(WantedItem(w, "mnuFile_NewConn"));
    EXPECT_TRUE(On(w.MenuItem("mnuFile_NewGroup")));
    EXPECT_FALSE(WantedItem(w, "mnuEdit_Delete"));
    EXPECT_FALSE(WantedItem(w, "mnuEdit_Rename"));
    EXPECT_FALSE(WantedItem(w, "mnuFile_ExportConnDef"));
    // Its connection, not connected: delete, rename and properties.
    tv->setCurrentItem(sample->child(0));
    EXPECT_EQ(w.App()->CurrTVKeyType(), xpTreeViewKeyType_DBConn);
    EXPECT_TRUE(WantedItem(w, "mnuEdit_Delete"));
    EXPECT_TRUE(WantedItem(w, "mnuEdit_Rename"));
    EXPECT_TRUE(WantedItem(w, "mnuFile_Property"));
    EXPECT_TRUE(WantedButton(w, "Property"));
    EXPECT_FALSE(WantedItem(w, "mnuFile_NewConn"));
    EXPECT_FALSE(WantedItem(w, "mnuFile_OpenScript"));
    // Back at the root.
    tv->setCurrentItem(tv->Node(root));
    EXPECT_TRUE(WantedItem(w, "mnuFile_ExportConnDef"));
    EXPECT_FALSE(WantedItem(w, "mnuFile_Property"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindow, StoredWindowStateComesBack) {
    SetUser("LastStatus", std::string("<TB>0</TB><SB>1</SB><x>4000</x><y>3000</y>"));
    frmMain& w = Load();
    EXPECT_FALSE(w.MenuItem("mnuView_ToolBar")->isChecked());
    EXPECT_TRUE(w.findChild<QToolBar*>("tbTop")->isHidden());
    EXPECT_TRUE(w.MenuItem("mnuView_StatusBar")->isChecked());
    EXPECT_EQ(w.HandleLeft(), 4000);
    EXPECT_EQ(w.GhostLeft(), 4000);
    // The View command brings the toolbar back.
    w.MenuItem("mnuView_ToolBar")->trigger();
    EXPECT_TRUE(w.MenuItem("mnuView_ToolBar")->isChecked());
    EXPECT_FALSE(w.findChild<QToolBar*>("tbTop")->isHidden());
}

TEST_F(MainWindow, StartupErrorsAreShownOnceInTheBoxAndThePane) {
    const std::string key = dir_ + "/userreg/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems";
    fs::create_directories(key);
    std::ofstream(key + "/.values") << "garbage\n";
    frmMain& w = Load();
    ASSERT_TRUE(loaded_);
    int startupBoxes = 0;
    for (const auto& b : boxes_)
        if (b.Prompt.rfind("16=", 0) == 0) {
            ++startupBoxes;
            EXPECT_EQ(b.Title, "Tarvik Kelvo Browser");
            EXPECT_EQ(b.Buttons, 16);
        }
    EXPECT_EQ(startupBoxes, 1);
    EXPECT_NE(w.MessageText().find("16="), std::string::npos);
    // The window still starts, with the defaults.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Text(w.Panel("Status")), "状态:就绪");
}

TEST_F(MainWindow, ShutdownWithoutACoordinatorEndsWithoutAWindow) {
    frmMain& w = Load({"/SHUTDOWN"});
    EXPECT_FALSE(loaded_);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(boxes_.empty());
    std::ifstream log(dir_ + "/log/Kelvo.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DownKelvoSrv Fail:"), std::string::npos) << text;
}

// Every menu item, pop-up item and toolbar button of the window runs a
// command of the registry, and every command is either built or waits for
// the piece of the window that builds it.
TEST_F(MainWindow, EveryMenuItemAndButtonRunsARegisteredCommand) {
    frmMain& w = Load();
    using kelvo::frame::ControlKind;
    const auto& c = w.Commands();
    int items = 0, buttons = 0;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            const std::string name = FromQ(a->objectName());
            // The language entries are made at run time from the dictionaries.
            if (m == w.LanguageMenu()) continue;
            ++items;
            EXPECT_TRUE(c.HasControl(ControlKind::Item, name)) << "menu item " << name;
        }
    };
    for (const auto& top : kelvo::frame::TopMenuNames()) walk(w.Menu(top));
    walk(w.findChild<QMenu*>("pmuBrowDB"));
    walk(w.findChild<QMenu*>("pmuQryResult"));
    for (QAction* a : w.findChild<QToolBar*>("tbTop")->actions()) {
        const std::string key = FromQ(a->data().toString());
        if (a->isSeparator() || a == w.Button("CmdDB")) continue;
        ++buttons;
        EXPECT_TRUE(c.HasControl(ControlKind::Button, key)) << "button " << key;
    }
    EXPECT_EQ(items + buttons, static_cast<int>(c.Controls().size()));
    for (const auto& command : c.Commands())
        EXPECT_NE(c.IsBuilt(command), kelvo::frame::IsPendingCommand(command))
            << command
            << (c.IsBuilt(command) ? " is built and still listed as pending" : " has no handler and is not pending");
}

TEST_F(MainWindow, EveryCommandIsBuiltSoNoControlSaysNotBuiltAndAnUnknownOneIsNamed) {
    const std::string note = "此命令尚未提供，暂时不能使用";
    frmMain& w = Load();
    using kelvo::frame::ControlKind;
    QtKeyedTree* tv = w.Tree();
    // A group node: the rules want the deployment wizard, which is built
    // now: on, with its own tool tip and no note.
    tv->setCurrentItem(tv->Node(tv->FirstChildKey(tv->SelectedKey())));
    QAction* wizard = w.MenuItem("mnuFile_Inst");
    EXPECT_TRUE(w.Commands().Wanted(ControlKind::Item, "mnuFile_Inst"));
    EXPECT_TRUE(wizard->isEnabled());
    EXPECT_EQ(w.ShownToolTip(ControlKind::Item, "mnuFile_Inst"), "");
    QAction* inst = w.Button("Inst");
    EXPECT_TRUE(inst->isEnabled());
    EXPECT_EQ(FromQ(inst->toolTip()), "Kelvo脚本部署向导");
    EXPECT_EQ(w.ShownToolTip(ControlKind::Button, "Inst"), "Kelvo脚本部署向导");
    // What the pointer resting on the button shows.
    QWidget* instButton = w.findChild<QToolBar*>("tbTop")->widgetForAction(inst);
    ASSERT_NE(instButton, nullptr);
    const QPoint at = instButton->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, instButton->mapToGlobal(at));
    QApplication::sendEvent(instButton, &help);
    EXPECT_EQ(FromQ(QToolTip::text()), "Kelvo脚本部署向导");
    QToolTip::hideText();
    // No control of the window carries the note.
    for (const auto& c : w.Commands().Controls())
        EXPECT_EQ(w.ShownToolTip(c.Kind, c.Name).find(note), std::string::npos) << c.Name;

    // The menu item, the button and code reach the wizard, with nothing to
    // fill in.
    std::vector<std::pair<std::string, std::string>> opened;
    w.InstWizardHook = [&](const std::string& server, const std::string& path) {
        opened.emplace_back(server, path);
        return true;
    };
    wizard->trigger();
    inst->trigger();
    EXPECT_EQ(w.RunCommand("mnuFile_Inst"), kelvo::frame::CommandRegistry::RunResult::Ran);
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>(3, {"", ""})));
    EXPECT_EQ(w.MessageText().find(note), std::string::npos);

    // Code that runs a name the window does not know hears why in the
    // message pane, without a box, in the window's language.
    EXPECT_EQ(w.RunCommand("mnuNoSuch"), kelvo::frame::CommandRegistry::RunResult::Unknown);
    EXPECT_NE(w.MessageText().find("没有这个命令: mnuNoSuch"), std::string::npos) << w.MessageText();
    EXPECT_EQ(FromQ(w.ResultTabs()->tabData(w.ResultTabs()->currentIndex()).toString()), "Message");
    EXPECT_TRUE(boxes_.empty());
    w.ChangeLanguage(1033);
    EXPECT_EQ(w.ShownToolTip(ControlKind::Button, "Inst"), "Kelvo script deployment wizard");
    EXPECT_EQ(w.RunCommand("mnuNoSuch"), kelvo::frame::CommandRegistry::RunResult::Unknown);
    EXPECT_NE(w.MessageText().find("No such command: mnuNoSuch"), std::string::npos);
}

TEST_F(MainWindow, ABuiltCommandRunsItsHandlerFromMenuButtonAndCode) {
    frmMain& w = Load();
    // While a statement runs, the Cancel button and the Query menu's item
    // both reach the one handler, which asks the run to stop.
    w.SayLetRunStatus(xpRunStatus_Running, "", "");
    ASSERT_TRUE(On(w.Button("Cancel")));
    EXPECT_FALSE(w.RunIsCancel());
    w.Button("Cancel")->trigger();
    EXPECT_TRUE(w.RunIsCancel());
    w.SetRunIsCancel(false);
    w.MenuItem("mnuQuery_Cancel")->trigger();
    EXPECT_TRUE(w.RunIsCancel());
    w.SetRunIsCancel(false);
    EXPECT_EQ(w.RunCommand("mnuQuery_Cancel"), kelvo::frame::CommandRegistry::RunResult::Ran);
    EXPECT_TRUE(w.RunIsCancel());
    w.SayLetRunStatus(xpRunStatus_Free, "", "");
    // The pop-up's "new group" (switched on as for a right click on the
    // root) is the File menu's command.
    w.OptMenuForTvLeft(true);
    std::vector<std::string> asked;
    w.InputBoxHook = [&](const std::string& prompt, const std::string&, const std::string&) {
        asked.push_back(prompt);
        return std::string();
    };
    w.MenuItem("pmuBrowDB_NewGroup")->trigger();
    w.MenuItem("mnuFile_NewGroup")->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"输入新建的组名", "输入新建的组名"}));
    EXPECT_TRUE(boxes_.empty());
}

// ---- the tree: connections, scripts, store reloads ----

namespace {

// The shipped sample connection, shown as open with its command tab and a
// changed script in the editor, and selected in the tree.
std::shared_ptr<DCItem> OpenWithChangedScript(frmMain& w) {
    QtKeyedTree* tv = w.Tree();
    auto conn = w.App()->WebDCItems()->TryItem("MySQL Sample");
    EXPECT_TRUE(conn);
    if (!conn) return nullptr;
    conn->Status = xpDBConnStatus_Connected;
    w.AddCmdTab(conn->DBConnName, conn->DBConnName, "");
    w.CmdEditor()->setPlainText("SELECT 1;");
    w.CmdEditor()->document()->setModified(true);
    tv->setCurrentItem(tv->Node(w.App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get())));
    EXPECT_EQ(w.App()->CurrTVKeyType(), xpTreeViewKeyType_DBConn);
    return conn;
}

}  // namespace

// Disconnecting, connecting again and new settings for an open connection
// ask nothing: the connection's script, changed or not, stays with it.
TEST_F(MainWindow, DisconnectAndReconnectAskNothingAndKeepTheScript) {
    frmMain& w = Load();
    auto conn = OpenWithChangedScript(w);
    ASSERT_TRUE(conn);
    int connects = 0;
    w.LoginDialogHook = [&](DCItem&) {
        ++connects;
        return false;
    };
    boxes_.clear();
    EXPECT_EQ(w.RunCommand("pmuBrowDB_DisConn"), kelvo::frame::CommandRegistry::RunResult::Ran);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
    EXPECT_NE(conn->Status, xpDBConnStatus_Connected);
    EXPECT_EQ(w.CmdTabs()->count(), 0);
    EXPECT_EQ(conn->CurrSQLFileItem->SQLText, "SELECT 1;");
    EXPECT_TRUE(conn->CurrSQLFileItem->IsChgText);
    // "连接": the login comes at once (given up here).
    w.RunCommand("pmuBrowDB_ReConn");
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
    // New settings saved for an open connection reconnect it, asking nothing.
    conn->Status = xpDBConnStatus_Connected;
    w.AddCmdTab(conn->DBConnName, conn->DBConnName, "");
    w.ConnSetDialogHook = [](const std::shared_ptr<DCItem>&, bool isNew, const std::string&) {
        EXPECT_FALSE(isNew);
        return true;
    };
    w.RunCommand("mnuFile_Property");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(conn->CurrSQLFileItem->SQLText, "SELECT 1;");
}

TEST_F(MainWindow, ExitOffersChangedScriptsAndAHardCloseKeepsThem) {
    frmMain& w = Load();
    auto conn = OpenWithChangedScript(w);
    ASSERT_TRUE(conn);
    // The exit asks about the changed script instead of the exit question;
    // No leaves the script unsaved, and the window stays for the test.
    answer_ = 7;
    boxes_.clear();
    EXPECT_TRUE(w.OptSQLCmdSave());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "SQL脚本文件的内容已变动,是否保存?");

    // The coordinator's hard close asks nothing and keeps the script.
    boxes_.clear();
    std::string set = "CloseKelvo", hard = "True", none;
    w.EventFrmMainSetValue(set, hard, none);
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(boxes_.empty());
    const std::string kept = kelvotest::ReadBytes(w.RecoveryFilePath());
    EXPECT_NE(kept.find("SELECT 1;"), std::string::npos) << kept;
    EXPECT_NE(kept.find(conn->DBConnName), std::string::npos) << kept;
}

TEST_F(MainWindow, TheEditorsCommandsActOnTheCommandEditor) {
    frmMain& w = Load();
    auto conn = OpenWithChangedScript(w);
    ASSERT_TRUE(conn);
    w.OptTsCmdClick();
    QTextEdit* ed = w.CmdEditor();
    ed->setFocus();
    ed->selectAll();
    QTest::keyClicks(ed, "select name_x from orders");
    // Case conversions keep the selection; word capitals touch ASCII words.
    QTextCursor c = ed->textCursor();
    c.setPosition(7);
    c.setPosition(13, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
    w.RunCommand("mnuEdit_UCase");
    EXPECT_EQ(FromQ(ed->toPlainText()), "select NAME_X from orders");
    EXPECT_EQ(FromQ(ed->textCursor().selectedText()), "NAME_X");
    ed->selectAll();
    w.RunCommand("mnuEdit_FUCase");
    EXPECT_EQ(FromQ(ed->toPlainText()), "Select Name_X From Orders");
    // Undo steps back through the editor's own history.
    w.RunCommand("mnuEdit_Undo");
    EXPECT_EQ(FromQ(ed->toPlainText()), "select NAME_X from orders");
    w.RunCommand("mnuEdit_Undo");
    EXPECT_EQ(FromQ(ed->toPlainText()), "select name_x from orders");

    // The find window takes the selection; F3 finds the next one.
    ed->setPlainText("a-b-a-b");
    c = ed->textCursor();
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
    w.RunCommand("mnuEdit_Find");
    QDialog* find = w.findChild<QDialog*>("frmReplace");
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    w.RunCommand("mnuEdit_FindNext");
    EXPECT_EQ(ed->textCursor().selectionStart(), 4);
    find->hide();

    // A script typed here is the connection's: switching away and back
    // keeps it with its selection.
    c.setPosition(2);
    c.setPosition(3, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
    w.OptTsCmdClick();
    EXPECT_EQ(FromQ(ed->toPlainText()), "a-b-a-b");
    EXPECT_EQ(ed->textCursor().selectionStart(), 2);
    EXPECT_EQ(ed->textCursor().selectionEnd(), 3);
}

// A new script over a changed one asks Yes/No: No drops the changes, Yes
// saves first and a cancelled save keeps everything; an unchanged script
// is not asked for.
TEST_F(MainWindow, ANewScriptAsksYesNoAboutAChangedOne) {
    frmMain& w = Load();
    auto conn = OpenWithChangedScript(w);
    ASSERT_TRUE(conn);
    w.OptTsCmdClick();
    auto changed = [&] {
        w.CmdEditor()->setPlainText("SELECT 1;");
        conn->CurrSQLFileItem->IsChgText = true;
    };
    changed();
    answer_ = 6;  // Yes, and the save dialog cancelled: nothing changes
    w.FileDialogHook = [](const std::string&, const std::string&, const std::string&, const std::string&, bool) {
        return std::string();
    };
    boxes_.clear();
    w.RunCommand("mnuFile_NewScript");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "当前SQL脚本内容已经变动,是否保存?");
    EXPECT_EQ(boxes_[0].Title, "未命名脚本文件");
    EXPECT_EQ(boxes_[0].Buttons, 4 + 32);
    EXPECT_EQ(FromQ(w.CmdEditor()->toPlainText()), "SELECT 1;");
    answer_ = 7;  // No: the script is emptied
    boxes_.clear();
    w.RunCommand("mnuFile_NewScript");
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(FromQ(w.CmdEditor()->toPlainText()), "");
    EXPECT_FALSE(conn->CurrSQLFileItem->IsChgText);
    boxes_.clear();
    w.RunCommand("mnuFile_NewScript");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
}

TEST_F(MainWindow, ALoginGivenUpLoadsNothingMore) {
    frmMain& w = Load();
    QtKeyedTree* tv = w.Tree();
    auto conn = w.App()->WebDCItems()->TryItem("MySQL Sample");
    ASSERT_TRUE(conn);
    conn->IsPrompt = true;
    int logins = 0;
    w.LoginDialogHook = [&](DCItem&) {
        ++logins;
        return false;
    };
    const std::string key = w.App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get());
    tv->setCurrentItem(tv->Node(key));
    w.Opt_vLeft_NodeClick();
    EXPECT_EQ(logins, 1);
    EXPECT_NE(conn->Status, xpDBConnStatus_Connected);
    EXPECT_EQ(tv->Children(key), 0);
    EXPECT_EQ(tv->NodeImage(key), "DBConnOffline");
    EXPECT_EQ(w.CmdTabs()->count(), 0);
    // "连接" from the pop-up: the same, no tab and no folders.
    w.RunCommand("pmuBrowDB_ReConn");
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(tv->Children(key), 0);
    EXPECT_EQ(w.CmdTabs()->count(), 0);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().Prompt;
}

TEST_F(MainWindow, AGatewayOfAnotherVersionOffersTheWizardForItsSite) {
    frmMain& w = Load();
    QtKeyedTree* tv = w.Tree();
    kelvotest::GatewayDouble gw;
    gw.Replay("T", "OK<Version>3.0.0</Version><KelvoScript>PHP</KelvoScript><WebSite>Apache</WebSite>");
    auto conn = w.App()->WebDCItems()->TryItem("MySQL Sample");
    ASSERT_TRUE(conn);
    conn->SetConnUrl(gw.Url("/web/kelvo/kelvo_mysql.php"));
    conn->IsPrompt = false;
    int logins = 0;
    w.LoginDialogHook = [&](DCItem&) {
        ++logins;
        return true;
    };
    std::vector<std::pair<std::string, std::string>> wizards;
    // Installed the first time (the login runs again and meets the same
    // version), given up the second.
    w.InstWizardHook = [&](const std::string& site, const std::string& path) {
        wizards.emplace_back(site, path);
        return wizards.size() > 1;
    };
    answer_ = 6;
    const std::string key = w.App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get());
    tv->setCurrentItem(tv->Node(key));
    w.Opt_vLeft_NodeClick();
    ASSERT_EQ(wizards.size(), 2u);
    // After the installation the connection logs in again.
    EXPECT_GE(logins, 1);
    EXPECT_EQ(wizards[0].first, "127.0.0.1:" + std::to_string(gw.Port()));
    EXPECT_EQ(wizards[0].second, "/web/kelvo");
    ASSERT_GE(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].Prompt, "服务器端脚本的版本需要升级\r\n是否现在安装？");
    EXPECT_NE(conn->Status, xpDBConnStatus_Connected);
    EXPECT_NE(w.MessageText().find("服务器端脚本的版本需要升级"), std::string::npos) << w.MessageText();
    // No: no wizard, the connect stops with the same words.
    wizards.clear();
    answer_ = 7;
    w.RunCommand("pmuBrowDB_ReConn");
    EXPECT_TRUE(wizards.empty());
    EXPECT_NE(conn->Status, xpDBConnStatus_Connected);
}

TEST_F(MainWindow, AStoreReloadDropsNodesOfGroupsAndConnectionsThatAreGone) {
    frmMain& w = Load();
    QtKeyedTree* tv = w.Tree();
    DBApp& app = *w.App();
    const std::string root = tv->SelectedKey();
    // Nodes of a group and a connection the store does not have (left by
    // a rename or removal elsewhere).
    GroupItem gone;
    gone.GroupName = "Gone Group";
    TVKeyRecords r;
    r.oGroupItem = &gone;
    const std::string groupKey = app.GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, r);
    ASSERT_TRUE(tv->AddNode(root, kelvo::qt::xpTRC_tvwChild, groupKey, "Gone Group", "Group", "Group"));
    auto ghost = std::make_shared<DCItem>();
    ghost->DBConnName = "Ghost";
    ghost->GroupName = "Sample Group";
    const std::string connKey = app.GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, ghost.get());
    const std::string sampleGroup = tv->FirstChildKey(root);
    ASSERT_TRUE(tv->AddNode(sampleGroup, kelvo::qt::xpTRC_tvwChild, connKey, "Ghost", "DBConnOnline",
                            "DBConnOnline"));
    ASSERT_TRUE(tv->AddNode(connKey, kelvo::qt::xpTRC_tvwChild, connKey + "x", "数据库", "CloseFolder",
                            "OpenFolder"));
    w.EventLoadWebDCItemsOK();
    EXPECT_EQ(tv->Node(groupKey), nullptr);
    EXPECT_EQ(tv->Node(connKey), nullptr);
    EXPECT_EQ(tv->Node(connKey + "x"), nullptr);
    // What the store has is all there, in store order.
    EXPECT_EQ(tv->Children(root), 3);
    EXPECT_EQ(tv->NodeText(tv->FirstChildKey(root)), "Sample Group");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindow, KeysOnTheTreeLoadAndOpenThePopup) {
    frmMain& w = Load();
    QtKeyedTree* tv = w.Tree();
    auto conn = w.App()->WebDCItems()->TryItem("MySQL Sample");
    ASSERT_TRUE(conn);
    int logins = 0;
    w.LoginDialogHook = [&](DCItem&) {
        ++logins;
        return false;
    };
    conn->IsPrompt = true;
    tv->setCurrentItem(tv->Node(w.App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get())));
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(logins, 1);
    QTest::keyClick(tv, Qt::Key_Right);
    EXPECT_EQ(logins, 2);
    QMenu* pop = w.findChild<QMenu*>("pmuBrowDB");
    ASSERT_NE(pop, nullptr);
    QTimer::singleShot(0, pop, [pop] { pop->close(); });
    QTest::keyClick(tv, Qt::Key_Menu);
    EXPECT_TRUE(w.MenuItem("pmuBrowDB_ReConn")->isEnabled());
    EXPECT_EQ(FromQ(w.MenuItem("pmuBrowDB_ReConn")->text()), "连接");
    EXPECT_EQ(logins, 2);
}

int main(int argc, char** argv) { return kelvotest::RunQtTestsWithEventLoop(argc, argv); }

// ---- SQL helpers of the command editor and the statement history ----

namespace {

// The highlighter's format at a position of the editor's text.
QTextCharFormat FormatAt(QTextEdit* e, int pos) {
    const QTextBlock b = e->document()->findBlock(pos);
    for (const auto& r : b.layout()->formats())
        if (pos - b.position() >= r.start && pos - b.position() < r.start + r.length) return r.format;
    return {};
}

}  // namespace

TEST_F(MainWindow, StatementsRunAreKeptAndTheHistoryFiltersAndRunsAgain) {
    frmMain& w = Load();
    kelvotest::GatewayDouble gw;
    auto conn = OpenWithChangedScript(w);
    ASSERT_TRUE(conn);
    conn->SetConnUrl(gw.Url("/kelvo_mysql.php"));
    w.OptTsCmdClick();
    QApplication::processEvents();

    // Ctrl+E keeps what ran: the selection only, a password masked.
    for (const char* sql : {"select 1 from dual", "CREATE USER u IDENTIFIED BY 'NoOneSees'", "select 2 -- two"}) {
        w.CmdEditor()->setPlainText(QString::fromUtf8(sql));
        w.RunCommand("mnuQuery_Execute");
    }
    w.CmdEditor()->setPlainText("select 3;\nselect 4;");
    QTextCursor c = w.CmdEditor()->textCursor();
    c.setPosition(0);
    c.setPosition(8, QTextCursor::KeepAnchor);
    w.CmdEditor()->setTextCursor(c);
    w.RunCommand("mnuQuery_Execute");
    const auto kept = kelvo::ReadHistoryAt(dir_ + "/data", "MySQL Sample");
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[1].SQL, "CREATE USER u IDENTIFIED BY '***'");
    EXPECT_EQ(kept[3].SQL, "select 3");

    // The window: newest first, the filter narrows, Run puts the statement
    // into the editor and runs it (so it is kept once more).
    int shown = 0;
    w.HistoryHook = [&](frmHistory& h) {
        ++shown;
        EXPECT_EQ(h.VisibleRows(), 4);
        EXPECT_EQ(h.SelectedSQL(), "select 3");
        h.FilterBox()->setText("SELECT  two");
        EXPECT_EQ(h.VisibleRows(), 1);
        EXPECT_EQ(h.SelectedSQL(), "select 2 -- two");
        h.FilterBox()->setText("nothing like it");
        EXPECT_EQ(h.VisibleRows(), 0);
        EXPECT_FALSE(h.RunButton()->isEnabled());
        h.FilterBox()->setText("two");
        QTest::mouseClick(h.RunButton(), Qt::LeftButton);
    };
    w.RunCommand("mnuQuery_History");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(FromQ(w.CmdEditor()->toPlainText()), "select 2 -- two");
    const auto after = kelvo::ReadHistoryAt(dir_ + "/data", "MySQL Sample");
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after.back().SQL, "select 2 -- two");
    // The run is one undo step away from what the editor held.
    w.RunCommand("mnuEdit_Undo");
    EXPECT_EQ(FromQ(w.CmdEditor()->toPlainText()), "select 3;\nselect 4;");

    // The editor highlights for MySQL: keyword, text, comment.
    w.CmdEditor()->setPlainText("select 'x' # note");
    QApplication::processEvents();
    EXPECT_EQ(FormatAt(w.CmdEditor(), 0).fontWeight(), QFont::Bold);
    const QColor text = FormatAt(w.CmdEditor(), 8).foreground().color();
    const QColor note = FormatAt(w.CmdEditor(), 12).foreground().color();
    EXPECT_TRUE(text.isValid() && note.isValid());
    EXPECT_NE(text, note);
    EXPECT_TRUE(FormatAt(w.CmdEditor(), 12).fontItalic());
}

TEST_F(MainWindow, CtrlSpaceOffersTheColumnsReadWithoutAskingTheGateway) {
    frmMain& w = Load();
    auto conn = OpenWithChangedScript(w);
    ASSERT_TRUE(conn);
    // Nothing answers at this address: a request would fail the test.
    conn->SetConnUrl("http://127.0.0.1:9/none.php");
    auto dbItem = conn->KelvoItems()->Add("demo", 0, true, "", pax::paxDate(), "", conn);
    ASSERT_TRUE(dbItem);
    auto tab = dbItem->Tables()->Add("demo", "orders", xpTabType_Table, "", 0, 0, pax::paxDate(), pax::paxDate(), dbItem);
    ASSERT_TRUE(tab);
    tab->ColItems()->Add("customer_id", "int", 4, 0, 0, false, "", "", false, tab);
    tab->ColItems()->Add("city", "varchar", 20, 0, 0, true, "", "", false, tab);
    w.OptTsCmdClick();
    w.CmdDB()->clear();
    w.CmdDB()->addItem("demo");
    w.CmdDB()->setCurrentIndex(0);
    w.CmdEditor()->setPlainText("select o.c from orders o");
    QTextCursor c = w.CmdEditor()->textCursor();
    c.setPosition(10);
    w.CmdEditor()->setTextCursor(c);
    w.CmdEditor()->setFocus();
    QTest::keyClick(w.CmdEditor(), Qt::Key_Space, Qt::ControlModifier);
    QAbstractItemView* list = w.CmdSide().Assist()->Completer()->popup();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(FromQ(list->model()->index(0, 0).data().toString()), "customer_id");
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(FromQ(w.CmdEditor()->toPlainText()), "select o.customer_id from orders o");
    // A "." typed after a table or alias opens the list by itself; Escape
    // closes it and leaves the text.
    w.CmdEditor()->setPlainText("select o from orders o");
    c = w.CmdEditor()->textCursor();
    c.setPosition(8);
    w.CmdEditor()->setTextCursor(c);
    QTest::keyClick(w.CmdEditor(), Qt::Key_Period, Qt::NoModifier);
    QApplication::processEvents();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 2);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(FromQ(w.CmdEditor()->toPlainText()), "select o. from orders o");
    EXPECT_EQ(conn->Status, xpDBConnStatus_Connected);
}

// Help opens the language's compiled help file when there is one, else the
// user guide that ships as HTML, in the desktop's viewer: xdg-open with the
// file's absolute path as its one argument, no shell. Neither file: the
// question, and No opens nothing.
TEST_F(MainWindow, HelpOpensTheGuideWithXdgOpenWhenNoCompiledHelpIsThere) {
    kelvotest::FakeXdgOpen xdg(dir_);
    auto opened = [&](int tries = 100) { return xdg.Opened([](int ms) { QTest::qWait(ms); }, tries); };

    frmMain& w = Load();
    // A dictionary folder whose name a shell would split.
    const std::string lang = dir_ + "/Lang $(touch x); 'dir'";
    fs::create_directories(lang + "/Help");
    w.Settings().MachineSettings.Item("MLDictFilePath")->SetValue(lang);
    std::ofstream(lang + "/Help/Kelvo_2052.html") << "<html></html>";
    std::ofstream(lang + "/Help/Kelvo_1033.html") << "<html></html>";

    w.MenuItem("mnuHelp_Topics")->trigger();
    EXPECT_EQ(opened(), "1\n" + lang + "/Help/Kelvo_2052.html\n");
    std::ofstream(lang + "/Kelvo_2052.chm") << "chm";
    w.Button("Help")->trigger();
    EXPECT_EQ(opened(), "1\n" + lang + "/Kelvo_2052.chm\n");
    EXPECT_TRUE(boxes_.empty());

    // Only another language's files: the question; No opens nothing.
    fs::remove(lang + "/Kelvo_2052.chm");
    fs::remove(lang + "/Help/Kelvo_2052.html");
    answer_ = 7;
    w.MenuItem("mnuHelp_Topics")->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Prompt, "当前语言版本的帮助文件找不到,是否打开其他语言版本的帮助文件?");
    EXPECT_EQ(opened(20), "");
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}
