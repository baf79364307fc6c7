// The rows of one table: counting them, moving one row between a grid and
// the table's column records, and sending an edited, new or deleted row as
// one INSERT, UPDATE or DELETE. The statement texts come from the table's
// GetSQL; this file decides when they are asked for, what travels with
// them and what counts as done.
//
// Every statement runs on the catalogue client in the table's own
// database, set just before it is sent: the statement writer itself may
// read the table's details first, and any read may leave the client in
// another database.
//
// A grid cell holds the value as the user typed it. Escaping is the literal
// writer's job, done once when the statement is built; doubling quotes here
// as well would store O'Brien as O''Brien and make a key holding a quote
// address no row, or another one.
//
// An update or a delete addresses its row by key and is done only when
// exactly one row was affected: a row changed or deleted by someone else
// since it was read is a failure the user must hear about, not "done".
#include <cstdio>

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoMainText.h"
#include "KelvoRecords.h"
#include "dialect/KelvoDialect.h"
#include "paxIni.h"
#include "paxRunError.h"
#include "paxText.h"

namespace {

std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

[[noreturn]] void Stop(const std::string& text, int32_t number = pax::paxErr_NoNumber,
                       int32_t line = __builtin_LINE()) {
    throw pax::paxRunError(number, text, line);
}
[[noreturn]] void Raise91() { pax::RaiseRunError(91, "Object variable or With block variable not set"); }

constexpr const char* kCrLf = "\r\n";
constexpr const char* kTabNoKey = "~TabNoKey~";
constexpr const char* kError = "~ERROR~";
constexpr const char* kRowNoChange = "~RowNoChange~";
// The marks that cut statement-list sections out of a request (KelvoApp).
constexpr const char* kListBegin = "<#SQL~>";
constexpr const char* kListEnd = "</~SQL#>";

// ---- grid ----

enum class Header { Match, RefreshFailed, Mismatch };

bool HeaderMatches(const TabItem& t, const KelvoGrid& g, bool vertical) {
    if (!t.ColItems()) return true;
    int32_t i = 0;
    for (const auto& c : *t.ColItems()) {
        ++i;
        std::string h;
        try {
            h = vertical ? g.TextMatrix(i, 0) : g.TextMatrix(0, i);
        } catch (...) {
            return false;
        }
        if (h != c->ColName()) return false;
    }
    return true;
}

// The grid's header against the table's columns; on the first mismatch
// the table's details are read again (the table may have changed since
// the grid was filled) and the header checked once more.
Header CheckHeader(const std::shared_ptr<TabItem>& t, const KelvoGrid& g, bool vertical, std::string& refreshError) {
    if (HeaderMatches(*t, g, vertical)) return Header::Match;
    const auto db = t->Parent();
    if (!db) {
        refreshError = "Object variable or With block variable not set";
        return Header::RefreshFailed;
    }
    db->RefreshTab(t, true);
    if (db->OptStatus() != 0) {
        refreshError = db->OptString();
        return Header::RefreshFailed;
    }
    return HeaderMatches(*t, g, vertical) ? Header::Match : Header::Mismatch;
}

std::string TrimRightBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ---- statements ----

void Say(DCItem& conn, xpMsgType type, const std::string& text) {
    if (DBApp* app = conn.Parent()) app->RaiseFrmMainSayMessage(type, text, true, true, false);
}

// The table's database, for the systems whose gateway switches databases.
void UseTableDatabase(DCItem& conn, const TabItem& t) {
    const auto db = t.Parent();
    if (!db) Raise91();
    if (kelvo::DialectOf(conn.DBSType()).SendsDatabase()) conn.KelvoAppForSchema().SetCurrDatabase(db->DBName());
}

// A browse statement from the table's statement writer; its markers and
// failures end the operation.
std::string BrowseStatement(DCItem& conn, TabItem& t, xpWhatSQL what) {
    const std::string sql = t.GetSQL(what, "ForBrowse", "", "");
    if (sql == kTabNoKey) Stop(T("_TabNotHasKey", "表没有唯一索引或主键"));
    // The writer's own reason (a value or key it cannot write) first.
    if (conn.OptStatus() != 0)
        Stop(T("_CannoGetSQL", "无法生成SQL语句") + ":" + conn.OptString(), conn.OptStatus());
    if (sql.empty() || sql == kError || (sql == kRowNoChange && what != xpWhatSQL_UpdateTable))
        Stop(T("_CannoGetSQL", "无法生成SQL语句"));
    return sql;
}

// The gateway's failure of a statement, with the statement texts after it.
[[noreturn]] void GatewayFailed(KelvoApp& c, const std::string& texts) {
    const int32_t status = c.OptStatus() != 0 ? c.OptStatus() : pax::paxErr_NoNumber;
    Stop((c.OptStatus() != 0 ? c.OptString() : std::string("no answer")) + kCrLf + texts, status);
}

// An update or a delete of the row addressed by the key values in Value.
void SendKeyedEdit(DCItem& conn, const std::shared_ptr<TabItem>& t, xpWhatSQL what) {
    if (!t) Raise91();
    const std::string sql = BrowseStatement(conn, *t, what);
    if (what == xpWhatSQL_UpdateTable && sql == kRowNoChange) {
        Say(conn, xpMsgType_OK, T("_OK", "成功"));
        return;
    }
    Say(conn, xpMsgType_Text, sql);
    KelvoApp& c = conn.KelvoAppForSchema();
    UseTableDatabase(conn, *t);
    std::string none;
    const auto rs = c.Execute(sql, none, false, false, false);
    if (c.OptStatus() != 0 || !rs) GatewayFailed(c, sql);
    const int32_t n = rs->RowsAffected();
    if (n == 0) Stop(T("_EditNoRowMatched", "没有找到这一行（它可能已被修改或删除），什么也没有改变") + kCrLf + sql);
    if (n != 1)
        Stop(T("_EditRowsNotOne", "受影响的行数不是一行，请检查表的键") + ":" + std::to_string(n) + kCrLf + sql);
    Say(conn, xpMsgType_OK, T("_OK", "成功"));
}

void InsertRow(DCItem& conn, const std::shared_ptr<TabItem>& t) {
    const std::string check = t->ChkColsValueForInsert();
    if (check != "OK") Stop(!check.empty() ? check : conn.OptString());
    const std::string insert = BrowseStatement(conn, *t, xpWhatSQL_InsertTable);
    const std::string probe = t->GetSQL(xpWhatSQL_MaxIdentity, "", "", "");
    if (conn.OptStatus() != 0) Stop(conn.OptString(), conn.OptStatus());
    Say(conn, xpMsgType_Text, insert);
    KelvoApp& c = conn.KelvoAppForSchema();
    std::shared_ptr<WebRecordset> rs;
    if (!probe.empty()) {
        // The insert travels as a list statement ahead of the probe, so that
        // both run on one connection and the probe sees this insert. A value
        // holding a list mark would cut the insert apart.
        if (pax::FindBytes(insert, kListBegin) != std::string::npos ||
            pax::FindBytes(insert, kListEnd) != std::string::npos)
            Stop(T("_ValueHasListMark", "值中不能含有 <#SQL~> 或 </~SQL#>") + kCrLf + insert);
        std::string list = std::string(kListBegin) + insert + kListEnd;
        UseTableDatabase(conn, *t);
        rs = c.Execute(probe, list, conn.IsUseTran, false, false);
    } else {
        std::string none;
        UseTableDatabase(conn, *t);
        rs = c.Execute(insert, none, false, false, false);
    }
    if (c.OptStatus() != 0 || !rs) GatewayFailed(c, insert + kCrLf + probe);
    if (!probe.empty() && !rs->IsEOF() && rs->Fields().Count() > 0) {
        const int32_t idx = t->IdentityColIndex();
        const auto field = rs->Fields().Item(0);
        if (idx > 0 && field && t->ColItems() && idx <= t->ColItems()->Count())
            t->ColItems()->Item(idx)->SetNewValueExact(field->Value(), field->IsNull());
    }
    t->CommitNewValues();
    Say(conn, xpMsgType_OK, T("_OK", "成功"));
}

}  // namespace

// ---- display texts ----

std::string GetGridText(const std::string& DataTypeID, const std::string& Value, const std::string& Driver) {
    if (Value == "NULL") return "<Null>";
    try {
        return kelvo::DialectForDriver(Driver).GridText(DataTypeID, Value);
    } catch (...) {
        return Value;
    }
}

// ---- row count ----

int32_t DCItem::GetTabRows(const std::shared_ptr<TabItem>& oTabItem) {
    int32_t rows = -1;
    RunOpt("GetTabRows", [&] {
        if (!oTabItem) Raise91();
        oTabItem->Rows = -1;
        ::KelvoApp& c = *kelvoAppForSchema_;
        const std::string sql = "select count(*) from " + oTabItem->TabName1();
        UseTableDatabase(*this, *oTabItem);
        std::string none;
        const auto rs = c.Execute(sql, none, false, false, false);
        if (c.OptStatus() != 0 || !rs) GatewayFailed(c, sql);
        if (rs->IsEOF() || rs->Fields().Count() == 0)
            Stop(T("_NoRowCount", "没有读到表的行数") + kCrLf + sql);
        rows = pax::ZoCLng(rs->Fields().Item(0)->Value());
        oTabItem->Rows = rows;
    });
    if (OptStatus() != 0) {
        rows = -1;
        if (oTabItem) oTabItem->Rows = -1;
    }
    return rows;
}

// ---- grid ----

void DCItem::PutValueToGrid(const std::shared_ptr<TabItem>& oTabItem, KelvoGrid& Grid, bool& IsVertical) {
    RunOpt("PutValueToGrid", [&] {
        if (!oTabItem) Raise91();
        std::string why;
        switch (CheckHeader(oTabItem, Grid, IsVertical, why)) {
        case Header::RefreshFailed: {
            const std::string text = T("_CannotRefreshTab", "无法刷新表的信息") + ":" + why;
            if (parent_) parent_->RaiseMsgBox(text, 16, oTabItem->TabName);
            Stop(text);
        }
        case Header::Mismatch:
            Stop(T("_GridNotMatchTab", "表格的标题与表的列不一致") + ":" + oTabItem->TabName);
        case Header::Match:
            break;
        }
        const int32_t row = Grid.Row();
        if (row <= 0 || !oTabItem->ColItems()) return;
        const std::string& driver = oTabItem->Driver.empty() ? Driver : oTabItem->Driver;
        const bool trim = IsRemoveSpace();
        int32_t i = 0;
        for (const auto& c : *oTabItem->ColItems()) {
            ++i;
            // A value read exactly shows NULL as "<Null>" and the text
            // "NULL" as that text.
            std::string text = c->ValueIsNull() ? std::string("<Null>")
                               : c->Value == "NULL"
                                   ? c->Value
                                   : pax::ReplaceAll(GetGridText(c->DataTypeID(), c->Value, driver), "\t", "    ");
            if (trim) text = TrimRightBlanks(std::move(text));
            if (IsVertical) Grid.SetTextMatrix(i, 1, text);
            else Grid.SetTextMatrix(row, i, text);
        }
    });
}

void DCItem::GetValueFromGrid(const std::shared_ptr<TabItem>& oTabItem, KelvoGrid& Grid, bool& IsVertical) {
    RunOpt("GetValueFromGrid", [&] {
        if (!oTabItem) Raise91();
        std::string why;
        switch (CheckHeader(oTabItem, Grid, IsVertical, why)) {
        case Header::RefreshFailed:
            Say(*this, xpMsgType_Fail, why);
            Stop(why);
        case Header::Mismatch:
            Stop(T("_GridNotMatchTab", "表格的标题与表的列不一致") + ":" + oTabItem->TabName);
        case Header::Match:
            break;
        }
        const int32_t row = Grid.Row();
        if (row <= 0) Stop(T("_GridNoCurrentRow", "表格中没有当前行"));
        if (!oTabItem->ColItems()) return;
        const bool trim = IsRemoveSpace();
        int32_t i = 0;
        for (const auto& c : *oTabItem->ColItems()) {
            ++i;
            try {
                std::string text = IsVertical ? Grid.TextMatrix(i, 1) : Grid.TextMatrix(row, i);
                if (trim) text = TrimRightBlanks(std::move(text));
                c->SetNewValue(text);
            } catch (...) {
                // A cell that cannot be read keeps the column's NewValue.
            }
        }
    });
}

// ---- row edits ----

void DCItem::AddNewRow(const std::shared_ptr<TabItem>& oTabItem) {
    RunOpt("AddNewRow", [&] {
        if (oTabItem) InsertRow(*this, oTabItem);
    });
    if (OptStatus() != 0 && parent_) parent_->RaiseFrmMainSayMessage(xpMsgType_Fail, OptString(), true, true, false);
}

void DCItem::UpdateTabInf(const std::shared_ptr<TabItem>& oTabItem) {
    RunOpt("UpdateTabInf", [&] { SendKeyedEdit(*this, oTabItem, xpWhatSQL_UpdateTable); });
    if (OptStatus() != 0 && parent_) parent_->RaiseFrmMainSayMessage(xpMsgType_Fail, OptString(), true, true, false);
}

void DCItem::DelRow(const std::shared_ptr<TabItem>& oTabItem) {
    RunOpt("DelRow", [&] { SendKeyedEdit(*this, oTabItem, xpWhatSQL_DeleteTable); });
    if (OptStatus() != 0 && parent_) parent_->RaiseFrmMainSayMessage(xpMsgType_Fail, OptString(), true, true, false);
}
