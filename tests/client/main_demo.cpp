// The real main window to look at by eye (not a test): it starts like the
// browser in the current settings home, opens the groups, selects the
// first connection of the group named on the command line and writes a few
// lines into the message pane the way the object model does when a
// statement runs. Run it under Xvfb and take a screenshot:
//   xvfb-run -s "-screen 0 1280x800x24" sh -c './main_demo 6 "Kelvo Demo" & sleep 4; import -window root shot.png'
// A fourth argument "tip" shows the tool tip of the deployment wizard's
// button, a command that is not built yet, as the pointer resting on it
// would.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <cstdlib>

#include "QtControls.h"
#include "QtEventLoop.h"
#include "QtKeyedTree.h"
#include "frmMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtEventLoop loop;
    loop.Install();
    StartOptions o;
    o.LinkKelvoSrv = false;
    o.ShowTips = false;
    o.Maximize = false;
    frmMain w(o);
    if (!w.FormLoad({})) return 0;
    w.move(0, 0);
    w.resize(1280, 800);

    const std::string group = argc > 2 ? argv[2] : "Sample Group";
    QtKeyedTree* tv = w.Tree();
    tv->expandAll();
    for (QTreeWidgetItemIterator it(tv); *it; ++it)
        if (kelvo::qt::FromQ((*it)->text(0)) == group && (*it)->childCount() > 0) {
            tv->SelectNode(tv->KeyOf((*it)->child(0)));
            break;
        }
    // With a third argument "cmd", a command tab stands over the editor as
    // it does once a connection is open.
    if (argc > 3 && std::string(argv[3]) == "cmd") {
        w.AddCmdTab("kelvo_demo (MariaDB)", "kelvo_demo (MariaDB)", "[http://127.0.0.1/kelvo_mysql.php][[PHP]MySQL]");
        w.CmdDB()->addItem("kelvo_demo");
        w.CmdEditor()->setPlainText("SELECT c.name, o.ordered, o.status, o.total\nFROM orders o JOIN customers c ON c.id = o.customer_id");
    }
    const std::string url = "http://127.0.0.1/kelvo_mysql.php";
    w.SayLetRunStatus(xpRunStatus_Running, url, "kelvo_demo");
    w.SayMessage(xpMsgType_Text,
                 "SELECT c.name, o.ordered, o.status, o.total\r\nFROM orders o JOIN customers c ON c.id = o.customer_id",
                 true, true, true);
    w.SayLetRunStatus(xpRunStatus_Free, "", "");
    w.SayMessage(xpMsgType_OK, w.MLText("_OK", "成功") + " (4)", true, true, true);
    w.SayMessage(xpMsgType_Text, "SELECT * FROM order_archive", true, true, true);
    w.SayMessage(xpMsgType_Fail, "Table 'kelvo_demo.order_archive' doesn't exist", true, true, true);

    if (argc > 4 && std::string(argv[4]) == "tip") {
        QTimer::singleShot(1500, &w, [&w] {
            QAction* inst = w.Button("Inst");
            QWidget* button = w.findChild<QToolBar*>("tbTop")->widgetForAction(inst);
            if (!button) return;
            const QPoint at = button->rect().center();
            QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
            QApplication::sendEvent(button, &help);
        });
    }

    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
