// A small window to look at the Qt layer by eye: the keyed tree with its
// images, a toolbar, and the result grid with a page of rows and its cell
// editor open. Not a test; run it under Xvfb and take a screenshot:
//   xvfb-run -s "-screen 0 1280x800x24" sh -c './grid_demo 4 & sleep 2; import -window root shot.png'
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "KelvoIcons.h"
#include "QtControls.h"
#include "QtEventLoop.h"
#include "QtKeyedTree.h"
#include "QtMfgGrid.h"
#include "ZoMfgItem.h"

// An optional first argument gives the seconds before the window quits; 0 or a non-number keeps it
// open.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The event loop is installed before any widget is made.
    QtEventLoop loop;
    loop.Install();

    QMainWindow win;
    win.setObjectName("frmMain");
    win.setWindowTitle("Kelvo浏览器");
    win.resize(1200, 720);

    QToolBar* tb = win.addToolBar("tbTop");
    tb->setIconSize(QSize(22, 22));
    // Each key fetches its toolbar image and also serves as the action's text.
    for (const char* k : {"Inst", "New", "Open", "Save", "Property", "Cut", "Copy", "Paste", "Delete", "Undo", "Find",
                          "Refresh", "BrowTabContent", "AddNewRow", "EditMode", "SQL_Select", "SQL_Update",
                          "SQL_Insert", "SQL_Delete", "UCase", "LCase", "FUCase", "Execute", "Cancel",
                          "NextRecordset", "Help"})
        tb->addAction(kelvo::qt::ToolbarImage(k), k);

    auto* split = new QSplitter(&win);
    auto* tree = new QtKeyedTree(split);
    // Each node names its parent by key, so parents are added before their children. The last two
    // image keys differ only for folder nodes.
    tree->AddNode("", 4, "root", "Kelvo", "Root1", "Root1");
    tree->AddNode("root", 4, "g", "演示组", "Group", "Group");
    tree->AddNode("g", 4, "c", "demo (MariaDB)", "DBConnOnline", "DBConnOnline");
    tree->AddNode("c", 4, "dbs", "数据库(2)", "CloseFolder", "OpenFolder");
    tree->AddNode("dbs", 4, "db", "kelvo_demo", "DB1", "DB1");
    tree->AddNode("dbs", 4, "db2", "mysql", "DB2", "DB2");
    tree->AddNode("db", 4, "tabs", "用户表(3)", "CloseFolder", "OpenFolder");
    tree->AddNode("tabs", 4, "t1", "customers", "Table", "Table");
    tree->AddNode("t1", 4, "k1", "PK_customers", "PKey", "PKey");
    tree->AddNode("t1", 4, "i1", "IX_name", "Index", "Index");
    tree->AddNode("t1", 4, "tr", "trg_audit", "Trigger", "Trigger");
    tree->AddNode("tabs", 4, "t2", "orders", "Table", "Table");
    tree->AddNode("tabs", 4, "t3", "products", "Table", "Table");
    tree->AddNode("db", 4, "views", "视图(1)", "CloseFolder", "OpenFolder");
    tree->AddNode("views", 4, "v1", "v_orders", "View", "View");
    tree->AddNode("db", 4, "sps", "存储过程(1)", "CloseFolder", "OpenFolder");
    tree->AddNode("sps", 4, "sp1", "sp_report", "SP", "SP");
    tree->AddNode("c", 4, "mgr", "管理", "Manager", "Manager");
    tree->AddNode("mgr", 4, "users", "登录", "CloseFolder", "OpenFolder");
    tree->AddNode("users", 4, "u1", "root", "User", "User");
    tree->AddNode("g", 4, "c2", "archive (SQL Server)", "DBConnOffline", "DBConnOffline");
    tree->expandAll();
    tree->SelectNode("t1");

    auto* right = new QWidget(split);
    auto* grid = new QtMfgGrid(right);
    grid->setObjectName("mfgRight");
    // The layout holds the grid only; the cell editors float over it.
    auto* lay = new QVBoxLayout(right);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(grid);
    // Editor controls are children of the right pane but not of its layout, so they float over the
    // grid.
    auto* edit = new QLineEdit(right);
    auto* combo = new QComboBox(right);
    split->addWidget(tree);
    split->addWidget(right);
    split->setSizes({260, 940});
    win.setCentralWidget(split);
    auto* status = new QLabel("状态:就绪");
    win.statusBar()->addWidget(status, 1);
    win.statusBar()->addPermanentWidget(new QLabel("使用时间:00:00:01"));

    // The wrappers hand the line edit and combo box to the grid object as its cell editors.
    QtTextBox txt(edit, right);
    QtComboBox cbo(combo, right);
    ZoMfgItem mfg;
    mfg.CurrRowFlag = "*";
    mfg.BindControl(grid, &txt, &cbo);

    win.show();
    QApplication::processEvents();
    // Redraw stays off while the title and 60 rows go in; it is switched back on only after
    // ReSize.
    grid->SetRedraw(false);
    mfg.AddTitle({"id", "name", "城市", "email", "balance", "created"}, 6, 1,
                 "<1>T</1><2>T</2><3>T</3><4>T</4><5>T</5><6>T</6>");
    const char* cities[] = {"北京", "上海", "Zürich", "São Paulo", "深圳", "Reykjavík"};
    const char* names[] = {"Ann Lee", "王小明", "Bob O'Brien", "李娜", "Carla Souza", "张伟"};
    // Names and cities cycle through i % 6. For i = 10 the balance is "1370.10" (10 * 137 % 10000
    // and 10 % 100), and the day is 10 + 10 % 18 = 20.
    for (int i = 1; i <= 60; ++i) {
        mfg.AddRow({std::to_string(i), names[i % 6], cities[i % 6], "user" + std::to_string(i) + "@example.com",
                    std::to_string(i * 137 % 10000) + "." + std::to_string(i % 100), "2024-03-" +
                    std::to_string(10 + i % 18) + " 09:30:00"},
                   -1, false);
    }
    mfg.OptEndRow(true, 0);
    mfg.SetIsReadOnly(false);
    mfg.MaxDispCols(-1, true, true);
    mfg.ReSize();
    grid->SetRedraw(true);
    // Focus first, then the current cell moves to row 3, column 2. Only after that is the editor
    // text set, so it shows the edited value.
    grid->SetFocus();
    grid->SetRowCol(3, 2);
    edit->setText("王小明 (edited)");

    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    // Without a positive count, the demo runs until the window is closed.
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
