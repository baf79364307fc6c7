// What the object properties and browse-conditions dialogs decide, without
// a toolkit: the object a tree node stands for, what is read before its
// properties show, the property rows per object kind and database system,
// the text Ctrl+C copies, the remark save, and the browse conditions (the
// limit keyword and its default per system, WHERE, ORDER BY and the limit
// as the table object keeps them). The Qt dialogs (frmDBProperty,
// frmBrowTabSet) only show what these give.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DCItem.h"
#include "KelvoItems.h"
#include "KelvoModelTypes.h"
#include "KelvoRecords.h"

class DBApp;

namespace kelvo::props {

// A dictionary text of the set "Main": key and default text.
using TextFn = std::function<std::string(const std::string& key, const std::string& def)>;

// ---- the object of a node ----

// The records a node's properties are read from: the application's current
// records once the node is selected. Any may be null.
struct PropertyTarget {
    int32_t KeyType = 0;  // xpTreeViewKeyType
    std::shared_ptr<DCItem> Conn;
    std::shared_ptr<DBItem> DB;
    std::shared_ptr<TabItem> Tab;
    std::shared_ptr<ColItem> Col;
    std::shared_ptr<IdxItem> Idx;
    std::shared_ptr<DBUserItem> User;
    std::shared_ptr<TriItem> Tri;
    std::shared_ptr<MemberItem> Member;
    std::shared_ptr<FKItem> FK;
};

// Makes NodeKey the application's selection (its current records and the
// status texts, as selecting the node in the tree does) and returns
// GetTVKeyInf's OptString. Every other event still reaches the host.
std::string SelectNode(DBApp& app, const std::string& NodeKey);
// The application's current records for the current node kind.
PropertyTarget CurrentTarget(const DBApp& app);

// The remark type of a node kind (database 2, table 6, view 7, procedure 8,
// column or parameter 10); 0 for kinds without a remark.
int32_t RemarkTypeOf(int32_t KeyType);
// The text of "对象类型:" by node kind; empty for kinds without one.
std::string ObjectTypeText(int32_t KeyType, const TextFn& T);
// The text of "对象名称:".
std::string ObjectNameText(const PropertyTarget& t);
// The remark shown in the remark box.
std::string ObjectRemarkText(const PropertyTarget& t);
// The remark may be edited: a remark kind on a connection that keeps remarks.
bool IsEditRemark(const PropertyTarget& t);

// What the properties command reads before the dialog opens: a database
// not read yet, a table object not read yet, and the object's remark.
void PrepareProperties(PropertyTarget& t);

// ---- the rows ----

struct PropRow {
    std::string Name, Value;
    bool operator==(const PropRow&) const = default;
};
// The property rows of the object. With CountRows a table whose rows were
// not counted yet is counted through its connection first.
std::vector<PropRow> PropertyRows(const PropertyTarget& t, const TextFn& T, bool CountRows = true);
// A date as the rows show it; empty for a date the catalogue did not give
// (1900-01-01 and the zero date 1899-12-30).
std::string DateText(const pax::paxDate& d);
// The whole grid as Ctrl+C copies it: the title row, then one line per
// property; cells joined by a tab, every line ending in CR LF. A tab inside
// a cell becomes four blanks and a line break one blank, so that each
// property stays one line.
std::string PropertyCopyText(const std::string& NameTitle, const std::string& ValueTitle,
                             const std::vector<PropRow>& Rows);

// Saves the remark typed (trimmed) for the object. Returns 0 on success;
// otherwise the connection's OptStatus (or -1) with the message in Error.
// Kinds without a remark store nothing and succeed.
int32_t SaveRemark(const PropertyTarget& t, const std::string& Typed, std::string& Error);

// ---- browse conditions ----

struct LimitInfo {
    bool Visible = false;   // the system has a browse limit
    std::string Caption;    // the check box caption: "TOP", "FIRST", "LIMIT"
    std::string Default;    // the limit put into an empty box
};
LimitInfo BrowseLimitOf(int32_t DBSType);
// The column names joined by " , " (the "SELECT" box).
std::string BrowseSelectList(const TabItem& Tab);
// A WHERE or ORDER BY text as the table object keeps it: trimmed, its tabs
// and line breaks kept (they are the user's own SQL; a "--" comment must
// end where the user ended it). A text whose last line holds a line
// comment ends in a line break, so that what the browse select puts after
// it (ORDER BY, the limit) stays outside the comment.
std::string BrowseCondition(const std::string& Typed);
// The limit as the table object keeps it: " " + the caption in lower case
// + " " + the limit + " " when the limit is shown and checked on a system
// that has one; else empty.
std::string BrowseLimitText(int32_t DBSType, bool Checked, const std::string& Typed);
// "确定" of the browse-conditions dialog: the table object's Where,
// OrderBy and Limit from what was typed.
void ApplyBrowseConditions(TabItem& Tab, int32_t DBSType, const std::string& Where, const std::string& OrderBy,
                           bool LimitChecked, const std::string& Limit);

}  // namespace kelvo::props
