// What the command window and the result grid decide, without the window:
// the titles, column types and rows of every right-hand view, the filling
// of one result page, the ORDER BY text of the selected columns, the
// captions of the recent-script list, the state of the row-edit commands,
// and the recovery file of scripts left changed at a hard close. The Qt
// window asks these and moves widgets; the tests check them by tables and
// against the live stack.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KelvoModelTypes.h"

class DBApp;
class WebRecordset;

namespace kelvo::frame {

using MLFn = std::function<std::string(const std::string& key, const std::string& def)>;

// What one right-hand view puts into the grid.
struct GridContent {
    std::vector<std::string> Titles;
    std::string ColsType;  // the grid's column types as tagged text ("" when nothing is editable)
    std::vector<std::vector<std::string>> Rows;
};

// The column types text that makes the given 1-based columns editable
// through the text box.
std::string EditableColsType(const std::vector<int32_t>& cols);

// The object views (everything but the result views 9, 10, 13 and 14)
// from what the application object has read: connections, databases,
// tables, views, procedures, columns, keys and indexes, procedure
// parameters. The objects are read first when they have not been yet.
// For the tables view, refreshRows re-reads each row count (onTable names
// each table while it is counted). Failures of the reads raise.
GridContent RightViewContent(DBApp& app, xpRightView view, const MLFn& T, bool refreshRows,
                             const std::function<void(const std::string&)>& onTable = {});

// True for the views whose rows come from a statement's result.
bool IsResultView(xpRightView view);

// Fills one page of a result: rows are handed to addRow from the
// recordset's current row on, until PgEndRowNo is reached (unless
// qryMaxRows is not 0, which takes every row held) or the recordset ends.
// PgBeginRowNo and PgEndRowNo are kept as the application object keeps
// them. pump runs after every row (pending interface events). Returns the
// number of rows added.
int32_t FillResultPage(WebRecordset& rs, int32_t rowsPerPage, int32_t qryMaxRows, int32_t& PgBeginRowNo,
                       int32_t& PgEndRowNo, const std::function<void(std::vector<std::string>&&)>& addRow,
                       const std::function<void()>& pump = {});

// The field names of a result as grid titles.
std::vector<std::string> ResultTitles(WebRecordset& rs);

// "a,b " or "a desc,b desc " from column names already quoted for the
// database system.
std::string OrderByColumns(const std::vector<std::string>& quotedNames, bool desc);

// Entry n of the recent-script list: "&n", "=> " for the current script,
// and the path; a path longer than 60 bytes shows its folder cut to 56
// bytes and back to its last separator, then ".../" and the file name.
std::string RecentScriptCaption(int32_t n, const std::string& path, bool isCurrent);

// The row-edit commands of a keyed table's content (view 9).
struct EditCommandState {
    bool AddNewRow = false;
    bool DelRow = false;
    bool EditMode = false;
    bool EditModeShowsBrowse = false;  // the toggle reads "进入浏览状态"
    bool MultiRows = false;
};
struct GridEditInfo {
    bool HasColsType = false;
    xpRightView View = xpRightView_DBConnInf;
    bool HasKey = false;
    bool GridTab = false;  // the "Grid" result tab is selected
    bool GridVisible = false;
    bool IsAddNewRow = false;
    bool IsReadOnly = true;
    int32_t GridRows = 0;  // title row included
    bool CellEditorVisible = false;  // shown; it does not switch the row commands off
};
EditCommandState EditCommands(const GridEditInfo& g);

// Changed scripts written at a hard close and offered back at the next
// start: one entry per connection.
struct RecoveredScript {
    std::string DBConnName;
    std::string FilePath;  // "" for an unnamed script
    std::string SQLText;
    bool operator==(const RecoveredScript&) const = default;
};
std::string RecoveryFileText(const std::vector<RecoveredScript>& scripts);
// False when the text is not a recovery file (nothing is taken from it).
bool ParseRecoveryFile(const std::string& text, std::vector<RecoveredScript>& scripts);

}  // namespace kelvo::frame
