// --gen-sql FORM: the statement a table, view or procedure writes about
// itself, printed byte for byte after its details have been read. A browse
// form that gives a marker instead of a statement prints no statement: the
// reason goes to standard error and the exit code says it failed.
#include <cstdio>

#include "CliModel.h"
#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"

namespace kelvocli {

namespace {

bool IsBrowseForm(int form) {
    return form == xpWhatSQL_DeleteTable || form == xpWhatSQL_InsertTable || form == xpWhatSQL_SelectTable ||
           form == xpWhatSQL_UpdateTable;
}

// The forms whose first argument names an index or a trigger.
bool TakesName(int form) {
    return form == xpWhatSQL_CreateKeyAndIndex || form == xpWhatSQL_DropKeyAndIndex ||
           form == xpWhatSQL_CreateTrigger || form == xpWhatSQL_DropTrigger;
}

}  // namespace

int RunGenSqlAction(ModelCliContext& ctx) {
    const CliOptions& o = ctx.o;
    const int form = GenSqlFormNumber(o.genForm);
    if (o.forBrowse && !IsBrowseForm(form))
        return ctx.Fail("kelvo-cli: --for-browse goes with the forms delete, insert, select and update");
    if (o.isWhere && !(o.forBrowse && form == xpWhatSQL_SelectTable))
        return ctx.Fail("kelvo-cli: --is-where goes with select --for-browse");
    if (!o.index.empty() && !TakesName(form))
        return ctx.Fail("kelvo-cli: --index goes with the forms create-keys, drop-keys, create-trigger and "
                        "drop-trigger");

    int exitCode = 0;
    // Every section: the forms read columns, keys, triggers and the
    // object's text.
    const std::shared_ptr<TabItem> tab = FindTableWithDetails(ctx, exitCode);
    if (!tab) return exitCode;
    DCItem& c = ctx.conn;

    const std::string appData1 = o.forBrowse ? std::string("ForBrowse") : o.index;
    const std::string appData2 = o.isWhere ? std::string("IsWhere") : std::string();
    const std::string sql = tab->GetSQL(static_cast<xpWhatSQL>(form), appData1, appData2, "");
    if (o.forBrowse) {
        std::string why;
        const bool none = NoStatement(ctx, sql, why);
        if (none && sql == "~TabNoKey~") return ctx.Fail(why + ": " + tab->TabName);
        // Nothing of a row is given here: the statements that address a row
        // by its key take the row from the row edits.
        const bool oneRow = form == xpWhatSQL_DeleteTable || form == xpWhatSQL_UpdateTable ||
                            (form == xpWhatSQL_SelectTable && o.isWhere);
        const std::string hint = oneRow ? "\nkelvo-cli: a statement about one row is written for its key and its "
                                          "new values by --delete or --update --key COL=V [--set COL=V] --dry-run"
                                        : std::string();
        if (none) return ctx.Fail(why + hint);
        if (sql == "~RowNoChange~") return ctx.Fail("kelvo-cli: no value changes: nothing to update" + hint);
    }
    std::fwrite(sql.data(), 1, sql.size(), stdout);
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (c.OptStatus() != 0) return ctx.Fail(c.OptString());
    return written ? 0 : 1;
}

}  // namespace kelvocli
