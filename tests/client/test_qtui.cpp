// The Qt layer on real widgets, offscreen: the URL box, a language switch
// on a bound window, the grid widget with its cell editor, the keyed tree,
// the icon set and the event-loop adapter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "IETextItem.h"
#include "KelvoIcons.h"
#include "QtControls.h"
#include "QtEventLoop.h"
#include "QtKeyedTree.h"
#include "QtMLForm.h"
#include "QtMfgGrid.h"
#include "ZoMLang.h"
#include "ZoMfgItem.h"
#include "ZoTreeViewItem.h"

namespace fs = std::filesystem;
using kelvo::qt::FromQ;

namespace {

void Activate(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

}  // namespace

// ---- completion box ----

TEST(QtUrlBox, TypingDropsTheListAndEnterTakesTheEntry) {
    // Builds a window holding a line edit at the top, a list widget with no geometry of its own so
    // the binding has to place it, and a button lower down that takes focus when the edit is left.
    QWidget w;
    w.resize(400, 300);
    auto* edit = new QLineEdit(&w);
    edit->setGeometry(10, 10, 300, 24);
    auto* list = new QListWidget(&w);
    auto* next = new QPushButton("next", &w);
    next->setGeometry(10, 200, 80, 24);
    QtTextBox box(edit, nullptr, false);
    QtListBox lst(list);
    IETextItem item;
    item.IsUrl = true;
    item.BindControl(&box, &lst);
    // Two history entries, of which only the second contains a "b", so typing "b" must filter the
    // list down to one line.
    item.AddList("http://a/x.asp");
    item.AddList("http://b/y.asp");
    Activate(w);
    edit->setFocus();
    QApplication::processEvents();

    QTest::keyClicks(edit, "b");
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "http://b/y.asp");
    // QRect::bottom() is inclusive, so bottom() + 1 is the first pixel row under the edit: the
    // list must sit flush below it with the same width.
    EXPECT_EQ(list->geometry().top(), edit->geometry().bottom() + 1);
    EXPECT_EQ(list->width(), edit->width());

    // Return with one match copies it into the edit, hides the list and moves focus on in tab
    // order, here to the button.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "http://b/y.asp");
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(next->hasFocus());  // one match: on to the next field

    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, "host/k.asp");
    // Moving focus away triggers the completion of the address; processEvents lets the focus-out
    // be handled before the text is checked.
    next->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), "http://host/k.asp");
}

// ---- form binding ----

namespace {

// A main window with one control of each kind the binding handles.
struct BoundWindow {
    // The object names are the keys the dictionary is written against: the window is the
    // "{frmMain}" section and "Me", and each other widget appears as "<name>_Caption",
    // "<name>_Tabs(n)_Caption" and so on.
    BoundWindow() {
        win.setObjectName("frmMain");
        win.setWindowTitle("Kelvo浏览器");
        auto* central = new QWidget(&win);
        auto* lay = new QVBoxLayout(central);
        title = new QLabel("标题", central);
        title->setObjectName("lblTitle");
        note = new QLabel("第一行\n第二行", central);
        note->setObjectName("lblNote");
        tabs = new QTabWidget(central);
        tabs->setObjectName("tsRight");
        tabs->addTab(new QWidget, "网格");
        tabs->addTab(new QWidget, "消息");
        lay->addWidget(title);
        lay->addWidget(note);
        lay->addWidget(tabs);
        win.setCentralWidget(central);
        auto* tb = win.addToolBar("tb");
        tb->setObjectName("tbTop");
        run = tb->addAction("Execute");
        run->setToolTip("执行SQL语句");
        // The menu and its action carry "&" mnemonics; the test checks the marker survives into
        // the translated text ("&File", "E&xit").
        auto* menu = win.menuBar()->addMenu("文件(&F)");
        menu->setObjectName("mnuFile");
        exit = new QAction("退出(&X)", &win);
        exit->setObjectName("mnuFile_Exit");
        menu->addAction(exit);
        // The status label gets no object name; the dictionary reaches it as panel 1 of the status
        // bar, which the test names only later.
        auto* status = new QLabel("状态");
        status->setToolTip("状态");
        win.statusBar()->addWidget(status);
        panel = status;
    }
    // The pointers below do not own anything: every widget and action is parented under win,
    // directly or through the layout, toolbar, menu or status bar, so they stay valid as long as
    // the struct does.
    QMainWindow win;
    QLabel *title, *note, *panel;
    QTabWidget* tabs;
    QAction *run, *exit;
};

// Gives each test its own temporary directory for dictionary files and points the log there;
// TearDown uses the error_code overload of remove_all so a failed removal does not throw.
class Dict : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, which is why the string's own buffer is
        // passed rather than a copy.
        std::string t = (fs::temp_directory_path() / "kelvo-qtui-XXXXXX").string();
        dir = mkdtemp(t.data());
        MultiLangApp::SetIniItem("LogFilePath", (dir / "ZoMLang.log").string());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode writes the "\r\n" line ends of the dictionary text unchanged.
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
    }
    fs::path dir;
};

}  // namespace

TEST_F(Dict, ALanguageSwitchReTextsABoundWindow) {
    BoundWindow b;
    QtMLForm form(&b.win);
    MultiLangApp ml;
    // The Chinese dictionary is made from the window itself.
    Write("Kelvo_2052.ml", ml.MKDictString(form, false));
    // A hand-written dictionary: "<!--...-->" wraps a value spread over two lines, and the
    // Tabs(n), Buttons(n) and Panels(n) indexes count from one, so Tabs(2) becomes tabText(1).
    Write("Kelvo_1033.ml",
          "{frmMain}\r\n"
          "[Me_Caption]=Kelvo Browser\r\n"
          "[lblTitle_Caption]=Title\r\n"
          "[lblNote_Caption]=<!--first line\r\nsecond line-->\r\n"
          "[tsRight_Tabs(1)_Caption]=Grid\r\n"
          "[tsRight_Tabs(2)_Caption]=Messages\r\n"
          "[tbTop_Buttons(1)_ToolTipText]=Execute the statement\r\n"
          "[mnuFile_Caption]=&File\r\n"
          "[mnuFile_Exit_Caption]=E&xit\r\n"
          "[sbBottom_Panels(1)_ToolTipText]=unused\r\n");
    // The status bar is named only here, after the 2052 text above was generated, so its panel key
    // is matched through this name when the 1033 dictionary is applied.
    b.win.statusBar()->setObjectName("sbBottom");
    ml.BindForm("frmMain");

    // Both calls return zero on success; on failure OptString supplies the message printed with
    // the assertion.
    ASSERT_EQ(ml.LoadDictFile(dir.string(), "Kelvo", 1033), 0) << ml.OptString();
    ASSERT_EQ(ml.RefreshBindForm(form, false), 0) << ml.OptString();
    EXPECT_EQ(b.win.windowTitle(), "Kelvo Browser");
    EXPECT_EQ(b.title->text(), "Title");
    EXPECT_EQ(b.note->text(), "first line\nsecond line");
    EXPECT_EQ(b.tabs->tabText(1), "Messages");
    EXPECT_EQ(b.run->toolTip(), "Execute the statement");
    // The dictionary gives this toolbar entry only a ToolTipText, so its visible text keeps its
    // old value.
    EXPECT_EQ(b.run->text(), "Execute");  // a button's caption is not its menu text
    EXPECT_EQ(b.exit->text(), "E&xit");
    EXPECT_EQ(b.win.menuBar()->actions().at(0)->text(), "&File");
    EXPECT_EQ(b.panel->toolTip(), "unused");

    // After ChangLang the same bound form is refreshed again; the generated dictionary must bring
    // back the two-line label and the mnemonic in the menu action.
    ASSERT_EQ(ml.ChangLang(2052), 0) << ml.OptString();
    ASSERT_EQ(ml.RefreshBindForm(form, false), 0) << ml.OptString();
    EXPECT_EQ(b.win.windowTitle(), "Kelvo浏览器");
    EXPECT_EQ(b.title->text(), "标题");
    EXPECT_EQ(b.note->text(), "第一行\n第二行");
    EXPECT_EQ(b.tabs->tabText(0), "网格");
    EXPECT_EQ(b.run->toolTip(), "执行SQL语句");
    EXPECT_EQ(b.exit->text(), "退出(&X)");
}

// ---- the grid widget ----

namespace {
// Records the row number of each CommitRow call in order and leaves the bool argument untouched.
class Recorder : public ZoMfgItemEvents {
public:
    void CommitRow(int32_t Row, bool&) override { rows.push_back(Row); }
    std::vector<int32_t> rows;
};
}  // namespace

TEST(QtGrid, FillEnterACellEditAndMoveOn) {
    QWidget w;
    w.resize(640, 400);
    auto* grid = new QtMfgGrid(&w);
    grid->setObjectName("mfgRight");
    grid->setGeometry(10, 10, 600, 360);
    auto* edit = new QLineEdit(&w);
    auto* combo = new QComboBox(&w);
    // The line edit and combo box become the grid's cell editors; the line edit is the one checked
    // below, placed over the current cell.
    QtTextBox txt(edit, &w);
    QtComboBox cbo(combo, &w);
    ZoMfgItem mfg;
    Recorder rec;
    mfg.SetEvents(&rec);
    // CurrRowFlag is appended to the vertical header text of the current row, so row 1 reads "1*".
    mfg.CurrRowFlag = "*";
    mfg.BindControl(grid, &txt, &cbo);
    Activate(w);

    // Redraw is switched off around the bulk fill of 30 rows and switched back on once the columns
    // are sized.
    grid->SetRedraw(false);
    mfg.AddTitle({"id", "name"}, 2, 1, "<1>T</1><2>T</2>");
    for (int i = 1; i <= 30; ++i) mfg.AddRow({std::to_string(i), "名字" + std::to_string(i)}, -1, false);
    // The 30 added rows plus the blank end row give 31 model rows; model indexes count from zero,
    // so index (1, 1) is the second row's second column, "名字2".
    mfg.OptEndRow(true, 0);
    mfg.MaxDispCols(-1, true, true);
    grid->SetRedraw(true);
    ASSERT_EQ(grid->model()->rowCount(), 31);  // and the blank end row of an editable grid
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "id");
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 1)).toString(), "名字2");
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_GT(grid->ColWidth(2), grid->ColWidth(1));  // the last column takes the rest

    grid->SetFocus();
    // Grid rows and columns count from one here: (1, 1) is model index (0, 0), the cell whose
    // rectangle is taken below.
    grid->SetRowCol(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical).toString(), "1*");
    ASSERT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), "1");
    // The editor lies over the cell.
    const QRect cell = grid->visualRect(grid->model()->index(0, 0)).translated(grid->viewport()->mapTo(&w, QPoint()));
    EXPECT_EQ(edit->geometry().topLeft(), cell.topLeft());
    EXPECT_EQ(edit->height(), cell.height());

    QTest::keyClicks(edit, "01");  // the cell's text was selected: typing replaces it
    EXPECT_EQ(grid->TextMatrix(1, 1), "01");
    // Down leaves row 1, which is committed through CommitRow exactly once, and the "*" mark moves
    // from the first header to the second.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(rec.rows, std::vector<int32_t>{1});
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical).toString(), "1");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString(), "2*");

    // A click on another cell moves the editor there.
    const QRect target = grid->visualRect(grid->model()->index(4, 1));
    // Model index (4, 1) is grid row 5, column 2, so the editor moves there and shows that cell's
    // text.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, target.center());
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(edit->text(), "名字5");
}

// The cells keep their texts exactly through every change of shape: rows
// written in any order, inserted and removed, columns added and taken away,
// empty and binary-looking texts, a text set back to what it was.
TEST(QtGrid, CellsKeepTheirTextsThroughEveryChangeOfShape) {
    // An unbound grid of 3 columns and 4 rows, indexed directly; cells never written read as "".
    QtMfgGrid grid;
    grid.SetCols(3);
    grid.SetRows(4);
    // The length constructor keeps the embedded zero byte, giving a three-byte text that must come
    // back whole.
    const std::string nul("a\0b", 3);
    grid.SetTextMatrix(2, 1, "二一");
    grid.SetTextMatrix(1, 2, nul);
    grid.SetTextMatrix(2, 0, "x");  // back to a row written before
    // 70000 bytes is more than a 16-bit length could hold.
    grid.SetTextMatrix(3, 2, std::string(70000, 'z'));
    grid.SetTextMatrix(1, 0, "");
    EXPECT_EQ(grid.TextMatrix(2, 1), "二一");
    EXPECT_EQ(grid.TextMatrix(1, 2), nul);
    EXPECT_EQ(grid.TextMatrix(2, 0), "x");
    EXPECT_EQ(grid.TextMatrix(3, 2).size(), 70000u);
    EXPECT_EQ(grid.TextMatrix(0, 0), "");
    // Inserting a row at 1 shifts the old rows 1 and 2 down to 2 and 3; RemoveItem(2) then drops
    // the row holding nul, so "二一" is back at row 2.
    grid.AddItem(1);  // a row before those written
    EXPECT_EQ(grid.TextMatrix(1, 2), "");
    EXPECT_EQ(grid.TextMatrix(2, 2), nul);
    EXPECT_EQ(grid.TextMatrix(3, 1), "二一");
    grid.RemoveItem(2);
    EXPECT_EQ(grid.TextMatrix(2, 1), "二一");
    // Widening to 5 columns keeps existing texts and adds empty ones; narrowing to 2 discards
    // columns 2 to 4, so row 3's long text and "new" are gone.
    grid.SetCols(5);
    grid.SetTextMatrix(2, 4, "new");
    EXPECT_EQ(grid.TextMatrix(2, 0), "x");
    EXPECT_EQ(grid.TextMatrix(2, 4), "new");
    grid.SetCols(2);
    EXPECT_EQ(grid.TextMatrix(2, 1), "二一");
    EXPECT_EQ(grid.TextMatrix(2, 4), "");
    EXPECT_EQ(grid.TextMatrix(3, 1), "");
    // With one row inserted and one removed the grid is back at 4 rows; Clear empties the texts
    // but keeps that shape.
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(2, 1), "");
}

TEST(QtGrid, SelectionCopyAndColumnHeaderClicks) {
    QtMfgGrid grid;
    grid.resize(500, 300);
    ZoMfgItem mfg;
    // Bound with no cell editors, so clicks and keys act on the grid itself.
    mfg.BindControl(&grid, nullptr, nullptr);
    grid.show();
    mfg.AddTitle({"a", "b", "c"}, 3, 1, "");
    mfg.AddRow({"1", "x", "it's"});
    // A "<Null>" cell is copied as SQL NULL, and the apostrophe in "it's" is doubled when quoted.
    mfg.AddRow({"2", "<Null>", "z"});
    mfg.OptEndRow(true, 0);
    QApplication::processEvents();

    // A click on the title of column b selects the column.
    QHeaderView* hh = grid.horizontalHeader();
    // Clicks the middle of the second header section, column b: the whole column is selected,
    // current cell row 1 column 2 and RowSel the last data row, so the copy lists both values in
    // one IN clause.
    const int x = hh->sectionViewportPosition(1) + hh->sectionSize(1) / 2;
    QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, QPoint(x, hh->height() / 2));
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.RowSel(), 2);
    EXPECT_EQ(mfg.CopyMfgColNameAndData(), "b IN('x',NULL)\r\n");
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 2);

    // Shift and an arrow extend the selection without moving the current cell.
    grid.SetRowCol(1, 2);
    // Shift+Right extends ColSel to 3 while the current column stays 2; with one row and two
    // columns the copy gives one equality line per column.
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.ColSel(), 3);
    EXPECT_EQ(mfg.CopyMfgArea("\t", "\r\n"), "x\tit's\r\n");
    EXPECT_EQ(mfg.CopyMfgColNameAndData(), "b = 'x'\r\nc = 'it''s'\r\n");
}

// ---- keyed tree ----

TEST(QtTree, KeyedNodesImagesAndTheWrapper) {
    QtKeyedTree tree;
    // Each call gives the parent key, a relation, the new key, the text and the closed and open
    // image keys; relation 4 adds a child.
    ASSERT_TRUE(tree.AddNode("", 4, "root", "Kelvo", "Root1", "Root1"));
    ASSERT_TRUE(tree.AddNode("root", 4, "g1", "组", "Group", "Group"));
    ASSERT_TRUE(tree.AddNode("g1", 4, "c1", "连接", "DBConnOffline", "<Null>"));
    ASSERT_TRUE(tree.AddNode("c1", 4, "dbs", "数据库(2)", "CloseFolder", "OpenFolder"));
    ASSERT_TRUE(tree.AddNode("dbs", 4, "db1", "a", "DB1", "<Null>"));
    // Relations 2 and 3 are taken against db1 and add siblings after and before it, which gives
    // the child order db0, db1, db2 checked below.
    ASSERT_TRUE(tree.AddNode("db1", 2, "db2", "b", "DB1", "<Null>"));
    ASSERT_TRUE(tree.AddNode("db1", 3, "db0", "0", "DB2", "<Null>"));
    // A duplicate key and an unknown parent key are both refused.
    EXPECT_FALSE(tree.AddNode("dbs", 4, "db1", "dup", "DB1", ""));
    EXPECT_FALSE(tree.AddNode("nowhere", 4, "x", "x", "", ""));
    QTreeWidgetItem* dbs = tree.Node("dbs");
    ASSERT_EQ(dbs->childCount(), 3);
    EXPECT_EQ(tree.KeyOf(dbs->child(0)), "db0");
    EXPECT_EQ(tree.KeyOf(dbs->child(2)), "db2");
    EXPECT_FALSE(dbs->icon(0).isNull());

    ASSERT_TRUE(tree.SetNodeImage("c1", "DBConnecting"));
    EXPECT_EQ(tree.NodeImage("c1"), "DBConnecting");
    // After a key change the old key no longer finds the node.
    ASSERT_TRUE(tree.SetNodeKey("c1", "c1x"));
    EXPECT_EQ(tree.Node("c1"), nullptr);

    ZoTreeViewItem tv;
    tv.BindControl(&tree);
    // Replaces the number between "(" and ")" in the node's text, "数据库(2)" becoming "数据库(3)".
    tv.ChgChildrenText("dbs", "3", "(", ")");
    EXPECT_EQ(tree.NodeText("dbs"), "数据库(3)");
    // With false only the children go: db0, db1 and db2 are removed, leaving root, g1, c1x and
    // dbs, four nodes.
    tv.DelNodes("dbs", false);
    EXPECT_EQ(tree.Node("dbs")->childCount(), 0);
    EXPECT_EQ(tree.Node("db1"), nullptr);
    EXPECT_EQ(tree.NodeCount(), 4);
    tree.SetNodeExpanded("g1", false);
    tree.SetNodeExpanded("g1", true);
    tree.SetNodeExpanded("g1", false);
    EXPECT_TRUE(tv.IsNowExpand);
    EXPECT_EQ(tv.NowCollapseNodeKey, "g1");
}

// ---- icons ----

TEST(QtIcons, EveryImageKeyHasAPictureSharpAtEveryScale) {
    const char* keys[] = {"Root",      "SP",         "PKey",     "DBConn",       "Relation",      "Structure",
                          "Index",     "Table",      "Browse",   "View",         "SQL",           "CloseFolder",
                          "OpenFolder", "DBConnOnline", "DBConnOffline", "DB1",   "DB2",           "DBConnecting",
                          "Number",    "Time",       "Text",     "Date",         "Money",         "Char",
                          "Logic",     "Bin",        "Other",    "Number1",      "UniIdx",        "Group",
                          "Root1",     "Trigger",    "Default",  "Rule",         "Monitor",       "User",
                          "Role",      "CustQuery",  "Monitor1", "Role1",        "Manager",       "CustQuery1",
                          "Manager1",  "DisUser",    "Permi",    "Trigger1",     "User1",         "Role2",
                          "Role3",     "Group1",     "Edit",     "Edit1",        "Edit2",         "Edit3",
                          "User2",     "Script",     "RemoteSrv"};
    // Both the list here and TreeImageKeys must hold 57 keys, so neither can gain or lose one
    // unnoticed.
    EXPECT_EQ(std::size(keys), 57u);
    EXPECT_EQ(kelvo::qt::TreeImageKeys().size(), 57u);
    // Renders the icon at size × dpr pixels and counts pixels with nonzero alpha; it passes only
    // when the width is exactly size × dpr (16 at scale 1, 32 at scale 2) and something is drawn.
    auto inked = [](const QIcon& icon, int size, qreal dpr) {
        QImage img = icon.pixmap(QSize(size, size), dpr).toImage();
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 0;
        return img.width() == static_cast<int>(size * dpr) && opaque > 0;
    };
    for (const char* k : keys) {
        const QIcon icon = kelvo::qt::TreeImage(k);
        ASSERT_FALSE(icon.isNull()) << k;
        EXPECT_TRUE(inked(icon, 16, 1.0)) << k;
        EXPECT_TRUE(inked(icon, 16, 2.0)) << k;
    }
    // Lookup ignores case, and "<Null>", used above as a node's open image, gives an empty icon.
    EXPECT_FALSE(kelvo::qt::TreeImage("table").isNull());  // keys without case
    EXPECT_TRUE(kelvo::qt::TreeImage("<Null>").isNull());
    // Toolbar images are checked at 22 pixels and scale 2, so each must render 44 pixels wide with
    // some ink.
    for (const char* k : {"Inst", "Execute", "Cancel", "EditMode", "ViewMode", "MultiRows", "Help", "SQL_Select"})
        EXPECT_TRUE(inked(kelvo::qt::ToolbarImage(k), 22, 2.0)) << k;
}

// ---- event loop ----

TEST(QtLoop, WaitsKeepProcessingEventsAndTimersFire) {
    QtEventLoop loop;
    // Install makes this loop the one pax::CurrentEventLoop returns, which the waits below rely
    // on.
    loop.Install();
    EXPECT_EQ(&pax::CurrentEventLoop(), &loop);

    bool posted = false;
    // A zero-delay Qt timer only runs when events are dispatched, so it proves DoEvents does that.
    QTimer::singleShot(0, [&] { posted = true; });
    pax::DoEvents();
    EXPECT_TRUE(posted);

    int ticks = 0;
    {
        paxZoTimer t;
        t.SetInterval(0.02);
        t.OnTimer = [&] { ++ticks; };
        t.SetEnabled(true);
        bool late = false;
        QTimer::singleShot(10, [&] { late = true; });
        // Delay must keep dispatching events, so both the 10 ms Qt timer and the paxZoTimer get to
        // fire while it waits.
        pax::Delay(150);  // a wait that keeps the program responsive
        EXPECT_TRUE(late);
    }
    // The timer is destroyed at the end of the block; the ticks counted during the wait are
    // checked afterwards.
    EXPECT_GT(ticks, 0);
}

int main(int argc, char** argv) {
    // These tests never need a display of their own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
