#include "CliModel.h"

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"
#include "dialect/KelvoDialect.h"

namespace kelvocli {

std::string Text(ModelCliContext& ctx, const char* key, const char* def) { return ctx.app.GetMLText(key, def, "Main"); }

bool NoStatement(ModelCliContext& ctx, const std::string& sql, std::string& why) {
    if (ctx.conn.OptStatus() != 0) return why = ctx.conn.OptString(), true;
    if (sql == "~TabNoKey~") return why = Text(ctx, "_TabNotHasKey", "表没有唯一索引或主键"), true;
    if (sql == "~ERROR~") return why = Text(ctx, "_CannoGetSQL", "无法生成SQL语句"), true;
    return false;
}

bool Statement(ModelCliContext& ctx, TabItem& t, xpWhatSQL what, const char* app2, std::string& sql,
               std::string& why) {
    sql = t.GetSQL(what, what == xpWhatSQL_MaxIdentity ? "" : "ForBrowse", app2, "");
    if (NoStatement(ctx, sql, why)) return false;
    if (sql.empty() && what != xpWhatSQL_MaxIdentity) return why = Text(ctx, "_CannoGetSQL", "无法生成SQL语句"), false;
    return true;
}

std::shared_ptr<DBItem> FindDatabase(ModelCliContext& ctx, const std::string& db, int& exitCode) {
    // The driver templates tell which database the connection names.
    if (!ctx.app.ConnItems()) ctx.app.LoadConnItems();
    ctx.conn.GetDatabases(false, false, false);
    if (ctx.conn.OptStatus() != 0) {
        exitCode = ctx.Fail(ctx.conn.OptString());
        return nullptr;
    }
    // Found exactly: "casedb" is not "CaseDb", even when only one of them
    // exists (the databases are keyed by their names as the catalogue gives them).
    std::shared_ptr<DBItem> item = ctx.conn.KelvoItems()->TryItem(db);
    if (!item) exitCode = ctx.Fail("kelvo-cli: no database named " + db + " on " + ctx.conn.DBConnName);
    return item;
}

std::shared_ptr<TabItem> FindTable(ModelCliContext& ctx, int& exitCode) {
    std::shared_ptr<DBItem> db = FindDatabase(ctx, ctx.o.db, exitCode);
    if (!db) return nullptr;
    // The object's columns are named with the connection's type list (the
    // window reads it when it connects): without it a varchar(50) would be
    // named varchar and a table made from the name would not be created.
    if (!ctx.conn.DTItems() || ctx.conn.DTItems()->Count() == 0) {
        ctx.conn.GetDTItems();
        if (ctx.conn.OptStatus() != 0) {
            exitCode = ctx.Fail(ctx.conn.OptString());
            return nullptr;
        }
    }
    const xpTabType type = CliTabType(ctx.o.kind);
    ctx.conn.GetTables(db, type, false, false);
    if (ctx.conn.OptStatus() != 0) {
        exitCode = ctx.Fail(ctx.conn.OptString());
        return nullptr;
    }
    const std::shared_ptr<TabItems> list = db->TabList(type);
    std::shared_ptr<TabItem> found;
    int matches = 0;
    for (const auto& t : *list) {
        if (t->TabName != ctx.o.table || (!ctx.o.owner.empty() && t->DBUser != ctx.o.owner)) continue;
        if (!found) found = t;
        ++matches;
    }
    if (!found) {
        exitCode = ctx.Fail("kelvo-cli: no " + std::string(CliKindName(type)) + " named " + (ctx.o.owner.empty() ? "" : ctx.o.owner + ".") +
                            ctx.o.table + " in " + ctx.o.db);
        return nullptr;
    }
    if (matches > 1) {
        exitCode = ctx.Fail("kelvo-cli: " + ctx.o.table + " exists under several owners in " + ctx.o.db +
                            "; name one with --owner");
        return nullptr;
    }
    return found;
}

std::shared_ptr<TabItem> FindTableWithDetails(ModelCliContext& ctx, int& exitCode) {
    std::shared_ptr<TabItem> tab = FindTable(ctx, exitCode);
    if (!tab) return nullptr;
    ctx.conn.GetTableInf(tab, true, false, xpTreeViewKeyType_Unknow);
    if (ctx.conn.OptStatus() != 0) {
        exitCode = ctx.Fail(ctx.conn.OptString());
        return nullptr;
    }
    return tab;
}

}  // namespace kelvocli
