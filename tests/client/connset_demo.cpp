// The connection settings window (new, expanded, a MySQL gateway filled in)
// and the login window, drawn into PNG files to look at by eye (not a test):
//   connset_demo OUTDIR
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>

#include "DBApp.h"
#include "DCItem.h"
#include "TestHome.h"
#include "frmKelvoConnSet.h"
#include "frmKelvoLogin.h"

// Points the settings home at a temporary folder, so both windows read and write their settings
// there; the folder is removed at the end.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const std::string home = kelvotest::MakeTempDir("kelvo_connset_demo");
    kelvotest::PointHomeAt(home);
    QApplication qapp(argc, argv);
    // Becomes 1 if either PNG fails to save.
    int rc = 0;
    {
        // The application and windows live in an inner block so they are destroyed before the
        // temporary home is removed.
        DBApp app;
        app.SetIsLinkKelvoSrv(false);
        app.LoadConnItems();
        KelvoMLTextFn ml = KelvoDialogMLText(app);

        frmKelvoConnSet set(app, ml);
        set.IsAddNew = true;
        set.GroupName = "My Group";
        set.Activate(nullptr);
        set.UrlBox()->setText("http://127.0.0.1:8080/kelvo/kelvo_mysql.php");
        set.DriverList()->setCurrentText("[PHP]MySQL");
        // Fills the first two value cells only when the driver grid has at least two rows.
        if (set.Grid()->rowCount() >= 2) {
            set.Grid()->item(0, 1)->setText("127.0.0.1");
            set.Grid()->item(1, 1)->setText("kelvo_demo");
        }
        set.show();
        set.ShowOptions();
        // Several event passes let layout and painting settle before grab.
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        if (!set.grab().save(QString::fromStdString(out + "/frmKelvoConnSet.png"))) rc = 1;

        auto conn = std::make_shared<DCItem>();
        conn->DBConnName = "Demo MySQL";
        conn->Driver = "[PHP]MySQL";
        conn->Uid = "kelvo";
        conn->Pwd = "secret";
        conn->IsSavePwd = true;
        frmKelvoLogin login;
        login.FillFrom(*conn);
        login.show();
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        if (!login.grab().save(QString::fromStdString(out + "/frmKelvoLogin.png"))) rc = 1;
    }
    // The error_code form keeps a failed removal from throwing; the return code ignores it.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
