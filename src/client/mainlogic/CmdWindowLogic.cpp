/*
 * Turns the application object's current selection into grid content and answers the command
 * window's smaller questions without touching widgets. RightViewContent walks down from the
 * selected connection to its database and table, reading each level as needed. It raises a run
 * error as soon as a level is missing or a read fails, and the chosen view decides how far down it
 * goes. FillResultPage pulls rows from a recordset into a callback while keeping the page bounds.
 * The recovery functions write scripts as length-prefixed fields and read them back. The remaining
 * functions compute only from their arguments.
 */
#include "CmdWindowLogic.h"

#include <algorithm>

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"
#include "PropertyLogic.h"
#include "WebRecordset.h"
#include "paxRunError.h"
#include "paxText.h"

namespace kelvo::frame {

namespace {

// Strips spaces, tabs, CR and LF from the end only; leading blanks stay.
std::string RTrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

const char* YesNo(bool v) { return pax::BoolText(v); }

// The remark column is shown for objects of a connection that keeps
// remarks, outside the system databases.
bool ShowsRemark(DBApp& app) {
    // No connection, or a connection without remarks, gives no remark column. With no database
    // selected the column shows. Otherwise it shows unless the selected database is a system
    // database for the connection's database system.
    auto conn = app.CurrRightWebDCItem();
    if (!conn || !conn->IsUseRemDB) return false;
    if (app.CurrRightKelvoItemKey.empty()) return true;
    return !conn->KelvoApp().IsSysDB(app.CurrRightKelvoItemKey, conn->DBSType());
}

// Raises and never returns, so callers can follow a null check with it and go straight on.
[[noreturn]] void Fail(const std::string& text, int32_t number) { pax::RaiseRunError(number, text); }

void ThrowIfFailed(const pax::paxOptResult& o) {
    // Any nonzero status raises, using the status as the error number and the result's text as the
    // message.
    if (o.OptStatus() != 0) Fail(o.OptString(), o.OptStatus());
}

}  // namespace

std::string EditableColsType(const std::vector<int32_t>& cols) {
    std::string s;
    // Example: {3, 5} gives "<3>T</3><5>T</5>".
    for (int32_t c : cols) s += "<" + std::to_string(c) + ">T</" + std::to_string(c) + ">";
    return s;
}

bool IsResultView(xpRightView view) {
    return view == xpRightView_TabContent || view == xpRightView_SQLResult || view == xpRightView_ViewContent ||
           view == xpRightView_SysTabContent;
}

GridContent RightViewContent(DBApp& app, xpRightView view, const MLFn& T, bool refreshRows,
                             const std::function<void(const std::string&)>& onTable) {
    GridContent g;
    const std::string remarkTitle = T("_Remark", "备注");
    // Appends the remark title last and marks that column as the only editable one. Its 1-based
    // number equals the new title count, so four titles plus the remark make column 5 editable.
    // Without a remark, ColsType stays empty.
    auto withRemark = [&](std::vector<std::string> titles, bool remark) {
        if (remark) {
            titles.push_back(remarkTitle);
            g.ColsType = EditableColsType({static_cast<int32_t>(titles.size())});
        }
        g.Titles = std::move(titles);
    };
    auto date = [](const pax::paxDate& d) { return kelvo::props::DateText(d); };

    if (view == xpRightView_DBConnInf) {
        // Every colon is removed from the translated labels, so texts written for form fields also
        // serve as column titles.
        auto noColon = [&](const char* key, const char* def) { return pax::ReplaceAll(T(key, def), ":", ""); };
        g.Titles = {noColon("_ConnName", "连接名称"), noColon("_ConnUrl", "Kelvo URL:"),
                    noColon("_Driver", "驱动程序:"), noColon("_ConnStr", "详细连接信息:"), remarkTitle};
        // The connections view needs no selection and lists only the current group's connections.
        // Its remark column is never editable, because ColsType is not set. With no connection
        // list, the titles come back with no rows.
        if (!app.WebDCItems()) return g;
        for (const auto& c : *app.WebDCItems()) {
            if (!c || c->GroupName != app.CurrGroupName) continue;
            g.Rows.push_back({RTrim(c->DBConnName), RTrim(c->ConnUrl()), RTrim(c->Driver), RTrim(c->ConnStr),
                              RTrim(c->Remark)});
        }
        return g;
    }

    auto conn = app.CurrRightWebDCItem();
    // From here on, every view needs a selected connection.
    if (!conn) Fail(T("_DBConnNotFound", "数据库连接不存在"), pax::paxErr_InvalidArgument);
    const bool remark = ShowsRemark(app);

    if (view == xpRightView_DBInf) {
        withRemark({T("_ConnName", "连接名称"), T("_DBName", "数据库名称"), T("_Owner", "属主"),
                    T("_CrDate", "创建时间")},
                   remark);
        const auto& dbs = conn->KelvoItems();
        // The status is checked after KelvoItems, so a failure of the read it may trigger raises
        // here.
        ThrowIfFailed(*conn);
        for (const auto& d : *dbs) {
            std::vector<std::string> row = {RTrim(conn->DBConnName), RTrim(d->DBName()), RTrim(d->Owner),
                                            date(d->CrDate)};
            if (remark) row.push_back(RTrim(d->Remark()));
            g.Rows.push_back(std::move(row));
        }
        return g;
    }

    auto db = app.CurrRightKelvoItem();
    if (!db) Fail(T("_DBNotFound", "数据库不存在") + ":" + app.CurrRightKelvoItemKey,
                                     pax::paxErr_InvalidArgument);

    // The three object-list views share one path: the database refreshes only the kind of object
    // shown, and then the list of that kind is read.
    if (view == xpRightView_TabInf || view == xpRightView_ViewInf || view == xpRightView_SPInf) {
        const xpWhatDBRefresh what = view == xpRightView_TabInf    ? xpWhatDBRefresh_Tables
                                     : view == xpRightView_ViewInf ? xpWhatDBRefresh_Views
                                                                   : xpWhatDBRefresh_SPs;
        db->Refresh(what, false, false);
        ThrowIfFailed(*db);
        const auto& items = view == xpRightView_TabInf ? db->Tables() : view == xpRightView_ViewInf ? db->Views()
                                                                                                     : db->SPs();
        if (view == xpRightView_TabInf)
            withRemark({T("_UserName", "用户名"), T("_TabName", "表名"), T("_CrDate", "创建时间"), T("_Rows", "行")},
                       remark);
        else
            withRemark({T("_UserName", "用户名"),
                        view == xpRightView_ViewInf ? T("_ViewName", "视图名称") : T("_SPName", "存储过程"),
                        T("_CrDate", "创建时间")},
                       remark);
        // A missing list gives the titles with no rows.
        if (!items) return g;
        for (const auto& t : *items) {
            std::vector<std::string> row = {RTrim(t->DBUser), RTrim(t->TabName), date(t->CrDate)};
            if (view == xpRightView_TabInf) {
                // With refreshRows, each table's count is read again; onTable gets the full table
                // name before the count, so a caller can show progress.
                if (refreshRows) {
                    if (onTable) onTable(t->FullTabName());
                    conn->GetTabRows(t);
                }
                // A negative row count shows as an empty cell.
                row.push_back(t->Rows < 0 ? std::string() : std::to_string(t->Rows));
            }
            if (remark) row.push_back(RTrim(t->Remark()));
            g.Rows.push_back(std::move(row));
        }
        return g;
    }

    auto tab = app.CurrRightWebTabItem();
    if (!tab) Fail(T("_TableNotFound", "找不到要浏览的表") + ":" + app.CurrRightKelvoTabItemKey,
                                      pax::paxErr_InvalidArgument);
    // Columns are read only for a table not yet expanded, and a failed read raises before the
    // column list is used.
    if (!tab->Expanded) {
        conn->GetTableInf(tab, false, true, xpTreeViewKeyType(-1));
        ThrowIfFailed(*conn);
    }
    const auto& cols = tab->ColItems();

    if (view == xpRightView_TabColInf || view == xpRightView_ViewColInf || view == xpRightView_SysTabColInf) {
        const bool isTable = tab->TabType == xpTabType_Table;
        // System tables never get a remark column, even when the connection keeps remarks.
        const bool colRemark = remark && tab->TabType != xpTabType_SysTable;
        std::vector<std::string> titles = {T("_TabViewName", "表(视图)名"), T("_ColName", "列名"),
                                           T("_DataType", "数据类型"), T("_IsNull", "允许空")};
        // The default-value column appears only for ordinary tables, not for views or system
        // tables.
        if (isTable) titles.push_back(T("_DefaValue", "默认值"));
        withRemark(std::move(titles), colRemark);
        if (!cols) return g;
        for (const auto& c : *cols) {
            std::vector<std::string> row = {RTrim(tab->TabName), RTrim(c->ColName()), RTrim(c->DataTypeName()),
                                            YesNo(c->IsNull())};
            if (isTable) row.push_back(RTrim(c->DefaValue()));
            if (colRemark) row.push_back(RTrim(c->Remark()));
            g.Rows.push_back(std::move(row));
        }
        return g;
    }

    // The keys and indexes view never has a remark column or editable cells.
    if (view == xpRightView_KeyIdxInf) {
        g.Titles = {T("_TabName", "表名"),         T("_IdxName", "索引名"), T("_IsUnique", "是否键"),
                    T("_IsClustered", "是否簇式"), T("_ColName", "列名"),   T("_DataType", "数据类型")};
        if (!tab->IdxItems()) return g;
        for (const auto& idx : *tab->IdxItems()) {
            bool first = true;
            // Only the first row of each index carries the table, index name and flags; its other
            // columns leave them blank. An index over two columns therefore shows as one labelled
            // row and one continuation row.
            for (const auto& c : *idx->ColItems) {
                g.Rows.push_back({first ? RTrim(tab->TabName) : std::string(), first ? RTrim(idx->IndexName) : "",
                                  first ? YesNo(idx->IsUnique()) : "", first ? YesNo(idx->IsClustered) : "",
                                  RTrim(c->ColName()), RTrim(c->DataTypeName())});
                first = false;
            }
        }
        return g;
    }

    // A procedure's parameters are the column items of its table item.
    if (view == xpRightView_SPPara) {
        withRemark({T("_SPName", "存储过程"), T("_ParaName", "参数名"), T("_DataType", "数据类型"),
                    T("_IsNull", "允许空")},
                   remark);
        if (!cols) return g;
        for (const auto& c : *cols) {
            std::vector<std::string> row = {RTrim(tab->TabName), RTrim(c->ColName()), RTrim(c->DataTypeName()),
                                            YesNo(c->IsNull())};
            if (remark) row.push_back(RTrim(c->Remark()));
            g.Rows.push_back(std::move(row));
        }
        return g;
    }
    // Any other view, result views included, returns empty content, but only after the connection,
    // database and table have all been found.
    return g;
}

std::vector<std::string> ResultTitles(WebRecordset& rs) {
    std::vector<std::string> t;
    // Titles follow the recordset's field order.
    for (const auto& f : rs.Fields()) t.push_back(f->Name());
    return t;
}

int32_t FillResultPage(WebRecordset& rs, int32_t rowsPerPage, int32_t qryMaxRows, int32_t& PgBeginRowNo,
                       int32_t& PgEndRowNo, const std::function<void(std::vector<std::string>&&)>& addRow,
                       const std::function<void()>& pump) {
    // PgBeginRowNo starts one below the current row and rises with each row added, so it ends on
    // the last row shown. Example: current row 21 and 20 rows per page give begin 20 and end 40.
    // After rows 21 to 40 are handed over, the loop breaks with begin 40.
    PgBeginRowNo = rs.CurrRowNo() - 1;
    PgEndRowNo = PgBeginRowNo + rowsPerPage;
    int32_t added = 0;
    const int32_t n = rs.Fields().Count();
    while (!rs.IsEOF()) {
        ++PgBeginRowNo;
        // pump runs once per row, before that row's cells are read.
        if (pump) pump();
        std::vector<std::string> cells;
        cells.reserve(static_cast<std::size_t>(n));
        // Each cell is copied from the field's value and right-trimmed.
        for (const auto& f : rs.Fields()) cells.push_back(RTrim(std::string(f->ValueView())));
        addRow(std::move(cells));
        ++added;
        // The row shown last stays current: the next page moves on from it.
        if (rs.CurrRowNo() >= PgEndRowNo && qryMaxRows == 0) break;
        rs.MoveNext();
        // A failed move raises; rows already handed to addRow stay, and the page bounds count
        // them.
        ThrowIfFailed(rs);
    }
    return added;
}

// Example: {"[a]", "[b]"} with desc gives "[a] desc,[b] desc ". An empty list gives " ". The
// trailing space lets the caller append straight after it.
std::string OrderByColumns(const std::vector<std::string>& quotedNames, bool desc) {
    std::string s;
    for (std::size_t i = 0; i < quotedNames.size(); ++i) {
        if (i) s += ",";
        s += quotedNames[i];
        if (desc) s += " desc";
    }
    return s + " ";
}

std::string RecentScriptCaption(int32_t n, const std::string& path, bool isCurrent) {
    std::string shown = path;
    // Paths of up to 60 bytes are shown whole.
    if (path.size() > 60) {
        const std::size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        if (folder.size() > 56) folder.resize(56);
        // Never end inside a multi-byte character.
        while (!folder.empty() && (static_cast<unsigned char>(folder.back()) & 0xC0) == 0x80) folder.pop_back();
        if (!folder.empty() && static_cast<unsigned char>(folder.back()) >= 0xC0) folder.pop_back();
        const std::size_t cut = folder.find_last_of('/');
        // The folder is then cut back to its last '/'. If the cut part has no '/', it stays at the
        // byte cut.
        if (cut != std::string::npos) folder.resize(cut);
        shown = folder + "/.../" + name;
    }
    // Example: n 3, current, path "/a/b.sql" gives "&3 => /a/b.sql"; the '&' makes the digit the
    // menu accelerator.
    return "&" + std::to_string(n) + " " + (isCurrent ? "=> " : "") + shown;
}

EditCommandState EditCommands(const GridEditInfo& g) {
    EditCommandState s;
    // MultiRows depends only on the Grid tab being selected and visible, whatever the other checks
    // decide.
    s.MultiRows = g.GridTab && g.GridVisible;
    // All row commands stay off unless the view is table content with column types and a key.
    if (!(g.HasColsType && g.View == xpRightView_TabContent && g.HasKey)) return s;
    // While a new row is being added, adding is the only command offered.
    if (g.IsAddNewRow) {
        s.AddNewRow = g.GridTab;
        return s;
    }
    // In the read-only state, adding, deleting and the edit-mode toggle all follow the Grid tab.
    if (g.IsReadOnly) {
        s.AddNewRow = s.DelRow = s.EditMode = g.GridTab;
        return s;
    }
    // GridRows counts the title row, so above 2 means at least two data rows. Then the toggle is
    // on whatever the tab, and it reads as going back to browsing. With fewer rows, only adding is
    // offered.
    if (g.GridRows > 2) {
        s.EditMode = true;
        s.EditModeShowsBrowse = true;
        // In the edit state a cell editor is nearly always open: Ctrl+N and
        // Ctrl+Y still work (the row being edited is written first).
        s.AddNewRow = s.DelRow = g.GridTab;
        return s;
    }
    s.AddNewRow = g.GridTab;
    return s;
}

// ---- recovery file: a header line, then per script three length-prefixed
// fields, so any text (line breaks, NULs, the markers themselves) survives.

namespace {
// Parsing compares this header byte for byte, newline included.
constexpr const char* kRecoveryHead = "Kelvo scripts recovery 1\n";

// Example: PutField(out, "Name", "db1") appends "Name 3\ndb1\n".
void PutField(std::string& out, const char* name, const std::string& v) {
    out += name;
    out += " ";
    out += std::to_string(v.size());
    out += "\n";
    out += v;
    out += "\n";
}

bool GetField(const std::string& in, std::size_t& pos, const char* name, std::string& v) {
    const std::string head = std::string(name) + " ";
    // The field must start exactly at pos with its name and one space; the caller fixes the order
    // of names.
    if (in.compare(pos, head.size(), head) != 0) return false;
    pos += head.size();
    const std::size_t nl = in.find('\n', pos);
    // The length line must hold 1 to 12 characters, and all of them must be digits, so len cannot
    // overflow.
    if (nl == std::string::npos || nl == pos || nl - pos > 12) return false;
    std::size_t len = 0;
    for (std::size_t i = pos; i < nl; ++i) {
        if (in[i] < '0' || in[i] > '9') return false;
        len = len * 10 + static_cast<std::size_t>(in[i] - '0');
    }
    pos = nl + 1;
    // The value must end before the text does and be followed by a newline. The first test comes
    // first, so pos + len cannot wrap, and the second keeps the index in range.
    if (len > in.size() - pos || pos + len >= in.size() || in[pos + len] != '\n') return false;
    v = in.substr(pos, len);
    // pos moves past the value and its newline, onto the next field.
    pos += len + 1;
    return true;
}
}  // namespace

std::string RecoveryFileText(const std::vector<RecoveredScript>& scripts) {
    // The header is always written, and a header alone parses back as an empty list.
    std::string out = kRecoveryHead;
    for (const auto& s : scripts) {
        PutField(out, "Name", s.DBConnName);
        PutField(out, "Path", s.FilePath);
        PutField(out, "Text", s.SQLText);
    }
    return out;
}

bool ParseRecoveryFile(const std::string& text, std::vector<RecoveredScript>& scripts) {
    std::vector<RecoveredScript> out;
    const std::string head = kRecoveryHead;
    // If the header does not match, the result is false and scripts is left untouched.
    if (text.compare(0, head.size(), head) != 0) return false;
    std::size_t pos = head.size();
    while (pos < text.size()) {
        RecoveredScript s;
        // Each script needs Name, Path and Text, in that order. A partial script or stray trailing
        // text fails the whole parse.
        if (!GetField(text, pos, "Name", s.DBConnName) || !GetField(text, pos, "Path", s.FilePath) ||
            !GetField(text, pos, "Text", s.SQLText))
            return false;
        out.push_back(std::move(s));
    }
    // scripts is replaced only after the whole text has parsed.
    scripts = std::move(out);
    return true;
}

}  // namespace kelvo::frame
