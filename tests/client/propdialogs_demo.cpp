// The properties window of a table and the browse-conditions window,
// offscreen, saved as pictures to look at by eye (not a test):
// propdialogs_demo <folder>.
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <string>

#include "DCItem.h"
#include "KelvoRecords.h"
#include "PropertyLogic.h"
#include "frmBrowTabSet.h"
#include "frmDBProperty.h"

// Builds one connection, database and table in memory, fills the table properties window and the
// browse-conditions window from them, then draws each window once and saves it as a PNG in the
// folder named by the first argument, or in the current folder when no argument is given.
int main(int argc, char** argv) {
    // The platform is forced offscreen only when QT_QPA_PLATFORM is unset or empty, and it must be
    // set before QApplication is built, because the platform plugin is picked there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : ".";

    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[PHP]MySQL";
    // Runs after Driver is assigned, so whatever it reads from the connection already sees the
    // MySQL gateway driver.
    conn->SetSignsFromDBSType();
    conn->IsUseRemDB = true;
    auto db = conn->KelvoItems()->Add("kelvo_demo", 0, false, "", {}, "", conn);
    auto tab = db->Tables()->Add("dbo", "orders", xpTabType_Table, "", 0, 1, {2026, 12, 1, 9, 30, 0},
                                 {2026, 12, 12, 18, 5, 41}, db);
    tab->Rows = 1280;
    tab->Expanded = true;
    auto id = tab->ColItems()->Add("id", "int", 11, 0, 0, false, "", "", true, tab);
    tab->ColItems()->Add("customer", "varchar", 40, 0, 0, false, "", "", false, tab);
    tab->ColItems()->Add("amount", "decimal", 12, 10, 2, true, "0.00", "", false, tab);
    tab->ColItems()->Add("ordered_at", "datetime", 19, 0, 0, true, "", "", false, tab);
    auto pk = tab->IdxItems()->Add("PRIMARY", true, xpIdxType_PrimaryKey, false, "");
    // The primary key gets its own copy of the id column rather than sharing the column object.
    pk->ColItems->AddCopy(*id, "", true, tab);
    tab->IdxItems()->Add("idx_customer", false, xpIdxType_Index, false, "");
    tab->SetRemark("订单表：每个客户的每一笔订单");

    kelvo::props::PropertyTarget t;
    t.KeyType = 8;
    t.Conn = conn;
    t.DB = db;
    t.Tab = tab;
    // Every text lookup returns the built-in default, so both windows show their own texts without
    // a loaded dictionary.
    auto text = [](const std::string&, const std::string& def, const std::string&) { return def; };

    frmDBProperty prop;
    // Set before Load is called.
    prop.IsEditRemark = kelvo::props::IsEditRemark(t);
    prop.Load(t, text);
    prop.show();
    // Lets show and layout take effect before grab; without this the picture can be taken of a
    // window that is not laid out yet.
    QApplication::processEvents();
    // The result of save is not checked: with a folder that does not exist, no picture is written
    // and the program still returns 0.
    prop.grab().save(QString::fromStdString(folder + "/properties_table.png"));

    frmBrowTabSet brow;
    brow.Load(tab, conn->DBSType());
    // The condition text carries an SQL comment and a second line, so the picture shows how the
    // box lays out both.
    brow.WhereBox()->setPlainText("amount > 100 -- large orders only\nand customer like 'A%'");
    brow.OrderByBox()->setPlainText("ordered_at desc");
    brow.LimitCheck()->setChecked(true);
    brow.show();
    QApplication::processEvents();
    brow.grab().save(QString::fromStdString(folder + "/browse_conditions.png"));
    // The event loop never runs; the processEvents calls before each grab are the only event
    // handling.
    return 0;
}
