// Statements of the command window and table browses, run on the right-hand
// pane's connection, and closing a connection.
#include "DBApp.h"
#include "KelvoMainText.h"
#include "KelvoTxTable.h"
#include "dialect/KelvoDialect.h"
#include "paxEventLoop.h"

namespace {

// The database a statement runs in travels with it only where the
// system's gateway switches databases; the others take theirs from the
// connection.
bool SendsDatabase(xpDBSType sys) { return kelvo::DialectOf(sys).SendsDatabase(); }

}  // namespace

// The main form's RunIsCancel value chooses the text. A cancelled run reports the cancel text with
// the Cancel status in place of the connection's error, and any other run reports text with the
// Error status. The message is shown before Fail records it with the given status.
void DBApp::RunFailed(const std::string& text, int32_t status) {
    const bool cancelled = pax::ZoCBool(RaiseFrmMainGetValue("RunIsCancel"));
    const std::string said = cancelled ? KelvoMainText("Main", "_Canceled", "被取消!") : text;
    RaiseFrmMainSayLetRunStatus(cancelled ? xpRunStatus_Cancel : xpRunStatus_Error, "", "");
    RaiseFrmMainSayMessage(xpMsgType_Fail, said, true, true, true);
    Fail(said, status);
}

// Does nothing while the main form reports itself busy. With no connection in the right-hand pane,
// only the run status goes back to Free. The selected command text is run when there is any, else
// the whole text, and IsUnix turns each CR LF into LF. An empty statement returns before the run
// status, the menus or the page are changed.
void DBApp::ExecSQL(bool IsUnix) {
    RunOpt("ExecSQL", [&] {
        if (pax::ZoCBool(RaiseFrmMainGetValue("IsBusy"))) return;
        if (!CurrRightWebDCItemKey.empty()) {
            RaiseFrmMainSetCurrRightView(xpRightView_SQLResult);
            std::string sql = RaiseFrmMainGetValue("RtbCmd_SelText");
            if (sql.empty()) sql = RaiseFrmMainGetValue("RtbCmd_Text");
            if (IsUnix) sql = pax::ReplaceAll(sql, "\r\n", "\n");
            if (sql.empty()) return;

            RaiseFrmMainSayUseTime(xpSayUseTime_Start);
            RaiseFrmMainSayLetRunStatus(xpRunStatus_Running, "", "");
            RaiseFrmMainDisableMenu(xpMainMenu_EditAndTbTop);
            RaiseFrmMainSetValue("TbTop_Buttons_Enabled", "False", "Inst");
            // Results start again from the first page.
            CurrPage = 1;
            auto conn = webDCItems_->TryItem(CurrRightWebDCItemKey);
            if (!conn) Fail(CurrRightWebDCItemKey + ": " + KelvoMainText("Main", "_DBConnNotFound", "数据库连接不存在"));
            // The statement type is judged by the connection's own application for its database
            // system.
            const xpSQLType type = conn->KelvoApp().GetSQLType(sql, conn->DBSType());
            // Only dialects that send the database get the right-hand database key; the others get
            // an empty text.
            const std::string db = SendsDatabase(conn->DBSType()) ? CurrRightKelvoItemKey : std::string();
            RaiseFrmMainSayMessage(xpMsgType_Text, sql, true, true, true);
            RsExecSQL = conn->ExecSQL(sql, db, type, "");
            if (conn->OptStatus() != 0) RunFailed(conn->OptString(), conn->OptStatus());
            RaiseFrmMainShowRightDBConnInf(true);
        }
        RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, "", "");
    });
}

void DBApp::GetTabContent(const std::string& OrderBy, bool IsView, bool IsSysTab) {
    RunOpt("GetTabContent", [&] {
        if (!CurrRightWebDCItemKey.empty()) {
            // IsView is tested first: with both IsView and IsSysTab set, the pane shows view
            // content.
            const xpRightView view =
                IsView ? xpRightView_ViewContent : IsSysTab ? xpRightView_SysTabContent : xpRightView_TabContent;
            RaiseFrmMainSetCurrRightView(view);
            RaiseFrmMainSayUseTime(xpSayUseTime_Start);
            RaiseFrmMainSayLetRunStatus(xpRunStatus_Running, "", "");
            auto fail = [this](const std::string& text, int32_t status) { RunFailed(text, status); };
            auto conn = webDCItems_->TryItem(CurrRightWebDCItemKey);
            auto tab = CurrRightWebTabItem();
            if (!conn || !tab)
                fail(KelvoMainText("Main", "_TableNotFound", "找不到要浏览的表") + ":" + CurrRightKelvoTabItemKey,
                     pax::paxErr_InvalidArgument);
            // An empty OrderBy keeps the order the table already has, so a plain refresh does not
            // undo a sort.
            if (!OrderBy.empty()) tab->OrderBy = OrderBy;
            const std::string sql = tab->GetSQL(xpWhatSQL_SelectTable, "ForBrowse", "", "");
            if (conn->OptStatus() != 0) fail(conn->OptString(), conn->OptStatus());
            // The field list goes with the query as statement type 0, and any records that come
            // back take the table's browse value forms.
            const std::string fields = tab->FieldListXml();
            CurrPage = 1;
            RaiseFrmMainSayMessage(xpMsgType_Text, sql, true, true, true);
            const std::string db = SendsDatabase(conn->DBSType()) ? CurrRightKelvoItemKey : std::string();
            RsExecSQL = conn->ExecSQL(sql, db, 0, fields);
            if (conn->OptStatus() != 0) fail(conn->OptString(), conn->OptStatus());
            if (RsExecSQL) tab->SetBrowseValueForms(*RsExecSQL);
            RaiseFrmMainShowRightDBConnInf(true);
        }
        RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, "", "");
    });
}

void DBApp::DisConnKelvo(const std::string& DBConnName) {
    RunOpt("DisConnKelvo", [&] {
        auto conn = webDCItems_->TryItem(DBConnName);
        if (!conn) Fail(DBConnName + ": " + KelvoMainText("Main", "_DBConnNotFound", "数据库连接不存在"));
        // Offline, and one open connection fewer in its group (a connection
        // that never opened was not counted).
        const bool wasConnected = conn->Status == xpDBConnStatus_Connected;
        conn->Status = xpDBConnStatus_Unknow;
        // The group count is lowered only for a connection that was connected, and never below
        // zero, so closing the same connection twice changes it once.
        if (wasConnected)
            if (auto g = groupItems_->TryItem(conn->GroupName); g && g->ConnectedDCItems() > 0)
                g->SetConnectedDCItems(g->ConnectedDCItems() - 1);
        // What was read through the connection may be stale by the next
        // connect: it counts as not loaded.
        conn->ClearExpanded();
        // The window shows the node offline and drops the command tab.
        RaiseDisConnKelvo(GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get()), DBConnName);
        RaiseFrmMainOptTsCmdClick();
        // The other windows no longer list it as open here.
        if (wasConnected) {
            // Other windows are told only when the connection was open, matching the group count
            // above.
            SubStr& rq = *KelvoTxItems().Item(std::string("DisConnKelvo"))->SSReqTitle();
            rq.SubStrItems().Item(std::string("DBConnName"))->SetStrValue(DBConnName);
            SendToKelvoSrv(rq.OutputXmlString(), 100);
        }
    });
}
