// Export of the grid's result: every row of it, not only the pages shown,
// read through the same continuation the grid pages with, into a CSV, JSON
// or SQL file. The file is written beside its target and renamed into
// place at the end; a cancel or a failure removes it, so that no half file
// is ever left where the user looks for it.
#include <QApplication>
#include <QProgressDialog>
#include <QTextEdit>
#include <filesystem>

#include "CmdPane.h"
#include "CmdWindowLogic.h"
#include "DCItem.h"
#include "KelvoMainText.h"
#include "KelvoRecords.h"
#include "QtControls.h"
#include "WebRecordset.h"
#include "export/KelvoExport.h"
#include "export/KelvoExportRun.h"
#include "frmMain.h"
#include "paxText.h"

using kelvo::frame::IsResultView;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

constexpr const char* kProductTitle = "Tarvik Kelvo Browser";

}  // namespace

void frmMain::ExportResult() {
    if (!app_ || isBusy_) return;
    const std::string title = MLText("_ExportResult", "导出查询结果");
    std::shared_ptr<WebRecordset> rs = app_->RsExecSQL;
    if (!IsResultView(app_->CurrRightView) || !rs || rs->Fields().Count() == 0) {
        MsgBox(MLText("_ExportNoResult", "没有可以导出的查询结果"), 48, title);
        return;
    }

    // The table the grid shows names the file and the INSERT statements;
    // for a statement's result, the one table a simple select reads.
    auto tab = app_->CurrRightView == xpRightView_SQLResult ? nullptr : app_->CurrRightWebTabItem();
    std::string table = tab ? tab->TabName : kelvo::SingleTableOf(FromQ(cmd_->Editor()->toPlainText()));
    std::string filter;
    for (const kelvo::ExportFormatInfo& f : kelvo::ExportFormats()) {
        if (!filter.empty()) filter += "|";
        filter += KelvoMainText("Main", f.filterKey, f.filterText) + "(*." + f.name + ")|*." + f.name;
    }
    std::string path = AskSavePath(title, settings_.Sys("SQLFilePath"), filter,
                                   (table.empty() ? std::string("result") : table) + "." +
                                       kelvo::ExportFormats().front().name,
                                   true);
    if (path.empty()) return;
    // The format follows the name's extension; a name without one of the
    // formats' gets the first format's (".csv").
    std::string ext = pax::LCase(std::filesystem::path(path).extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    std::optional<kelvo::ExportFormat> format = kelvo::ExportFormatByName(ext);
    if (!format) {
        format = kelvo::ExportFormats().front().format;
        path += std::string(".") + kelvo::ExportFormatExtension(*format);
    }
    kelvo::ExportOptions opts;
    if (*format == kelvo::ExportFormat::Sql) {
        table = pax::Trim(InputBox(MLText("_ExportTableName", "INSERT 语句插入的表名"), title, table));
        if (table.empty()) return;
        opts.table = table;
        auto conn = app_->CurrRightWebDCItem();
        opts.dbsType = conn ? conn->DBSType() : 0;
    }

    kelvo::ExportFile file;
    if (!file.Open(path)) {
        MsgBox(file.Error(), 16, title);
        return;
    }
    std::unique_ptr<kelvo::ExportWriter> writer = kelvo::MakeExportWriter(*format, opts);

    // Busy while the rows come in: no statement may replace the result
    // being read. Cancel in the progress window or the toolbar stops it.
    SayUseTime(xpSayUseTime_Start);
    SayLetRunStatus(xpRunStatus_Running, title, "");
    runIsCancel_ = false;
    QProgressDialog progress(ToQ(MLText("_ExportRows", "已导出行数") + ": 0"), ToQ(MLText("_ExportCancelButton", "取消")), 0, 0,
                             this);
    progress.setWindowTitle(ToQ(title));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const kelvo::ExportOutcome r = kelvo::ExportRecordset(
        *rs, *writer,
        [&](std::string& text) {
            const bool ok = file.Write(text);
            text.clear();
            return ok;
        },
        [&](long rows) {
            progress.setLabelText(ToQ(MLText("_ExportRows", "已导出行数") + ": " + std::to_string(rows)));
            if (ExportProgressHook) ExportProgressHook(progress, rows);
            QApplication::processEvents();
            return !progress.wasCanceled() && !runIsCancel_;
        });
    progress.close();
    runIsCancel_ = false;

    if (r.cancelled) {
        file.Discard();
        SayLetRunStatus(xpRunStatus_Free, "", "");
        SayMessage(xpMsgType_Text, MLText("_ExportCancelled", "导出已取消，没有写入文件") + ": " + path, true, true, true);
        return;
    }
    std::string error = r.error;
    if (error.empty() && !file.Commit()) error = file.Error();
    if (!error.empty()) {
        if (!file.Error().empty() && error != file.Error()) error += "\n" + file.Error();
        file.Discard();
        SayLetRunStatus(xpRunStatus_Error, "", "");
        SayMessage(xpMsgType_Fail, error, true, true, true);
        MsgBox(error, 16, kProductTitle);
        return;
    }
    SayLetRunStatus(xpRunStatus_Free, "", "");
    SayMessage(xpMsgType_OK,
               MLText("_ExportDone", "导出完成") + ": " + std::to_string(r.rows) + " " +
                   MLText("_ExportRowsUnit", "行") + " -> " + path,
               true, true, true);
}
