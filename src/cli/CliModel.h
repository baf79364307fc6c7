// kelvo-cli's catalogue and remarks actions: they run through the object
// model's connection (a stored definition, or one made in memory from
// --url/--driver/--conn that is never saved), one action per run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliOptions.h"

class DBApp;
class DCItem;
class DBItem;
class TabItem;
class WebRecordset;

namespace kelvocli {

// A value of a printed row; nullopt is an SQL NULL.
using Cell = std::optional<std::string>;

struct ModelCliContext {
    const CliOptions& o;
    DBApp& app;
    DCItem& conn;
    // Prints one table: a header row of the names, then the rows. Returns
    // the exit code (0, or 1 when standard output failed).
    std::function<int(const std::vector<std::string>& names, const std::vector<std::vector<Cell>>& rows)> PrintTable;
    // Prints the message on standard error and returns the exit code (1, or
    // 130 after Ctrl+C).
    std::function<int(const std::string& message)> Fail;
    // ---- table rows ----
    // Prints a result and every further one as -e does (moving through all
    // its rows); the exit code.
    std::function<int(std::shared_ptr<WebRecordset> rs)> PrintRecordset;
    // ---- end table rows ----
};

// The database of the connection named db (the list is read when it is
// not yet); null after ctx.Fail has been called with the reason.
std::shared_ptr<DBItem> FindDatabase(ModelCliContext& ctx, const std::string& db, int& exitCode);

// The object named by --db, --table, --owner and --kind (table when no
// kind is given): the database's list of that kind is read when it is not
// yet; an object of that name under several owners needs --owner. Null
// after ctx.Fail has been called with the reason.
std::shared_ptr<TabItem> FindTable(ModelCliContext& ctx, int& exitCode);
// The same, with every section of its details read afresh.
std::shared_ptr<TabItem> FindTableWithDetails(ModelCliContext& ctx, int& exitCode);

// A text of the program's dictionary (section Main), def when it has none.
std::string Text(ModelCliContext& ctx, const char* key, const char* def);
// True when the writer gave no statement for a reason of its own: the
// connection's failure, or the model's texts for "~TabNoKey~" and
// "~ERROR~" (why). "~RowNoChange~" is left to the caller, which says what
// it means there.
bool NoStatement(ModelCliContext& ctx, const std::string& sql, std::string& why);
// A statement of the table's statement writer ("ForBrowse", app2), or the
// reason there is none (an empty statement is none, except for the new
// identity's, which a system may not have).
bool Statement(ModelCliContext& ctx, TabItem& t, xpWhatSQL what, const char* app2, std::string& sql,
               std::string& why);

// --databases, --tables (CliCatalogueActions.cpp).
int RunCatalogueAction(ModelCliContext& ctx);
// --datatypes, --logins, --db-users, --db-roles, --srv-roles, --rules,
// --defaults, --remote-servers (CliPrincipalActions.cpp).
int RunPrincipalAction(ModelCliContext& ctx);
// --remark, --set-remark, --export-remarks, --import-remarks (CliRemarkActions.cpp).
int RunRemarkAction(ModelCliContext& ctx);
// --describe (CliTableActions.cpp).
int RunDescribeAction(ModelCliContext& ctx);
// --gen-sql (CliSqlActions.cpp).
int RunGenSqlAction(ModelCliContext& ctx);
// --count, --browse, --insert, --update, --delete (CliRowActions.cpp).
int RunRowAction(ModelCliContext& ctx);
// --drop (CliObjectActions.cpp).
int RunObjectAction(ModelCliContext& ctx);

}  // namespace kelvocli
