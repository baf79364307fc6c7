// Export of a result from the main window against the private stack,
// offscreen: a result of several pages (five rows a page, five a slice) is
// exported whole, though the grid shows only its first page, and the grid
// then pages on from where it was; Cancel in the progress window leaves no
// file (nor a temporary one) and says so; the SQL form asks for its table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QProgressDialog>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <fstream>

#include "../model/StackConnection.h"
#include "ClientPaths.h"
#include "DCItem.h"
#include "QtControls.h"
#include "QtEventLoop.h"
#include "QtKeyedTree.h"
#include "QtMfgGrid.h"
#include "ResultPane.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "frmMain.h"
#include "paxIni.h"
#include "QtTestMain.h"
#include "stack.h"

namespace fs = std::filesystem;
using kelvo::qt::FromQ;
using kelvo_it::RunResult;
using kelvo_it::StackValue;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
    return n;
}

class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = kelvotest::MakeTempDir("kelvo_export_window");
        kelvotest::PointHomeAt(dir_);
        setenv("LANG", "zh_CN.UTF-8", 1);
        fs::create_directories(dir_ + "/out");
        std::string opt;
        ASSERT_EQ(kelvotest::SaveClientPaths(dir_, true, opt), 0) << opt;
        db_ = kelvo_it::FreshDatabase("export_win_" + kelvo_it::TestTag());
        std::string rows;
        for (int i = 1; i <= kRows; ++i)
            rows += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ",'名字 " + std::to_string(i) + "')";
        const RunResult r = kelvo_it::Sql(db_, "CREATE TABLE t_rows (id INT PRIMARY KEY, name VARCHAR(20)) DEFAULT "
                                               "CHARSET=utf8mb4; INSERT INTO t_rows VALUES " + rows + ";");
        ASSERT_EQ(r.exitCode, 0) << r.err;

        StartOptions o;
        o.LinkKelvoSrv = false;
        o.ShowTips = false;
        o.Maximize = false;
        w_ = std::make_unique<frmMain>(o);
        w_->MsgBoxHook = [this](const std::string& p, int32_t, const std::string&) {
            boxes_.push_back(p);
            return 1;
        };
        w_->resize(1000, 700);
        ASSERT_TRUE(w_->FormLoad({}));
        w_->show();
        QApplication::processEvents();
        conn_ = kelvo_it::AddStackConnection(*w_->App(), "Export " + kelvo_it::TestTag(), db_,
                                             {{"GroupName", "Sample Group"}});
        w_->EventLoadWebDCItemsOK();

        // Connect from the connection's node, as the user does.
        const std::string key = w_->App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn_.get());
        QtKeyedTree* tree = w_->Tree();
        QTreeWidgetItem* n = tree->Node(key);
        ASSERT_NE(n, nullptr);
        for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) p->setExpanded(true);
        tree->scrollToItem(n);
        QApplication::processEvents();
        const QRect rect = tree->visualItemRect(n);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(std::min(rect.left() + 6, tree->viewport()->width() - 2), rect.center().y()));
        QApplication::processEvents();
        ASSERT_EQ(conn_->Status, xpDBConnStatus_Connected) << conn_->OptString();
        QComboBox* box = w_->CmdDB();
        const int i = box->findText(QString::fromStdString(db_));
        ASSERT_GE(i, 0) << db_;
        box->setCurrentIndex(i);
        emit box->activated(i);
        conn_->SetRowsPerComm(5);
        conn_->SetRowsPerPage(5);
    }
    void TearDown() override {
        w_.reset();
        fs::remove_all(dir_);
    }

    // Runs a statement with Ctrl+E: its first page is in the grid.
    void Run(const std::string& sql) {
        QTextEdit* ed = w_->CmdEditor();
        ed->setFocus();
        ed->setPlainText(QString::fromStdString(sql));
        QTest::keyClick(ed, Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(w_->App()->CurrRightView, xpRightView_SQLResult) << w_->MessageText();
        ASSERT_EQ(Grid()->Rows(), 6) << w_->MessageText();
    }
    UiGrid* Grid() const { return w_->Results().GridItem().Grid(); }
    // What is in the export folder (temporary files included).
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir_ + "/out")) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    // The export command as the result pop-up runs it, saving to name.
    void Export(const std::string& name) {
        w_->FileDialogHook = [this, name](const std::string&, const std::string&, const std::string& filter,
                                          const std::string&, bool save) {
            EXPECT_TRUE(save);
            EXPECT_NE(filter.find("*.json"), std::string::npos);
            return dir_ + "/out/" + name;
        };
        ASSERT_TRUE(w_->Commands().Enabled(kelvo::frame::ControlKind::Item, "pmuQryResult_ExportResult"));
        w_->RunCommand(w_->Commands().CommandOf(kelvo::frame::ControlKind::Item, "pmuQryResult_ExportResult"));
        EXPECT_FALSE(w_->IsBusy());
    }

    static constexpr int kRows = 230;
    std::string dir_, db_;
    std::unique_ptr<frmMain> w_;
    std::shared_ptr<DCItem> conn_;
    std::vector<std::string> boxes_;
};

TEST_F(ExportWindow, EveryPageIsExportedAndTheGridPagesOn) {
    Run("SELECT id, name FROM t_rows ORDER BY id");
    Export("rows.csv");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_EQ(OutFiles(), std::vector<std::string>{"rows.csv"});
    const std::string csv = kelvotest::ReadBytes(dir_ + "/out/rows.csv");
    EXPECT_EQ(Count(csv, "\r\n"), std::size_t(kRows + 1));
    EXPECT_EQ(csv.rfind("id,name\r\n1,名字 1\r\n2,名字 2\r\n", 0), 0u) << csv.substr(0, 80);
    EXPECT_NE(csv.find("\r\n230,名字 230\r\n"), std::string::npos);
    EXPECT_NE(w_->MessageText().find("导出完成: 230"), std::string::npos) << w_->MessageText();

    // The grid still shows its first page and pages on from there.
    ASSERT_EQ(Grid()->Rows(), 6);
    Grid()->SetRowCol(5, 1);
    w_->Grid()->setFocus();
    QTest::keyClick(w_->Grid(), Qt::Key_Down);
    ASSERT_EQ(Grid()->Rows(), 11) << w_->MessageText();
    EXPECT_EQ(Grid()->TextMatrix(6, 1), "6");
    EXPECT_EQ(Grid()->TextMatrix(10, 2), "名字 10");

    // The SQL form asks for its table, proposing the one the select reads.
    std::string proposed;
    w_->InputBoxHook = [&](const std::string&, const std::string&, const std::string& def) {
        proposed = def;
        return std::string("t_copy");
    };
    Export("rows.sql");
    EXPECT_EQ(proposed, "t_rows");
    const std::string sql = kelvotest::ReadBytes(dir_ + "/out/rows.sql");
    EXPECT_EQ(Count(sql, "INSERT INTO `t_copy` (`id`, `name`) VALUES ("), std::size_t(kRows));
    EXPECT_NE(sql.find("VALUES (7, '名字 7');\n"), std::string::npos);
}

TEST_F(ExportWindow, CancelLeavesNoFile) {
    Run("SELECT id, name FROM t_rows ORDER BY id");
    long seen = 0;
    w_->ExportProgressHook = [&](QProgressDialog& p, long rows) {
        seen = rows;
        // The user presses Cancel once the first hundred rows are out.
        if (rows >= 100) p.cancel();
    };
    Export("rows.json");
    EXPECT_EQ(seen, 100);
    EXPECT_TRUE(OutFiles().empty()) << OutFiles().front();
    EXPECT_NE(w_->MessageText().find("导出已取消"), std::string::npos) << w_->MessageText();
    // The grid is as it was.
    EXPECT_EQ(Grid()->Rows(), 6);
    EXPECT_EQ(Grid()->TextMatrix(5, 1), "5");

    // A file already there stays whole when the export is cancelled.
    { std::ofstream(dir_ + "/out/rows.json") << "old"; }
    w_->MsgBoxHook = [](const std::string&, int32_t, const std::string&) { return 6; };  // replace it: Yes
    Export("rows.json");
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"rows.json"});
    EXPECT_EQ(kelvotest::ReadBytes(dir_ + "/out/rows.json"), "old");
}

}  // namespace

int main(int argc, char** argv) { return kelvotest::RunQtTestsWithEventLoop(argc, argv); }
