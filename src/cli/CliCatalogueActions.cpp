// --databases and --tables: the connection's database list and one object
// list of a database, as the object model reads them (with their remarks
// when the connection keeps remarks).
#include "CliModel.h"

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"

namespace kelvocli {

namespace {

int Databases(ModelCliContext& ctx) {
    DCItem& c = ctx.conn;
    c.GetDatabases(true, false, false);
    if (c.OptStatus() != 0) return ctx.Fail(c.OptString());
    // Remarks only when the connection keeps them, from the store of the
    // default database; a store that cannot be read leaves the remarks
    // empty (the model says why).
    std::shared_ptr<DBItem> home;
    for (const auto& db : *c.KelvoItems())
        if (db->IsDefaultDB && !home) home = db;
    c.GetRemInf(xpRemType_DBs, home, nullptr, nullptr, false, false);
    std::vector<std::vector<Cell>> rows;
    for (const auto& db : *c.KelvoItems())
        rows.push_back({db->DBName(), std::string(pax::BoolText(db->IsDefaultDB)), db->Remark(), db->CrDate.ToString(),
                        db->Owner, std::to_string(db->RemID)});
    return ctx.PrintTable({"Name", "IsDefault", "Remark", "CrDate", "Owner", "RemID"}, rows);
}

int Tables(ModelCliContext& ctx) {
    int exitCode = 0;
    std::shared_ptr<DBItem> db = FindDatabase(ctx, ctx.o.db, exitCode);
    if (!db) return exitCode;
    const xpTabType kind = CliTabType(ctx.o.kind);
    DCItem& c = ctx.conn;
    // The list's remarks hang on the database's row of the store.
    if (kind != xpTabType_SysTable) c.GetRemInf(xpRemType_DB, db, nullptr, nullptr, false, false);
    c.GetTables(db, kind, true, false);
    if (c.OptStatus() != 0) return ctx.Fail(c.OptString());
    std::vector<std::vector<Cell>> rows;
    // A system without a list of this kind (MySQL views and procedures)
    // reads nothing: the header alone.
    if (const auto list = db->TabList(kind); list && list->Expanded())
        for (const auto& t : *list)
            rows.push_back({t->DBUser, t->TabName, std::string(CliKindName(kind)),
                            t->Remark(), std::to_string(t->ID), t->CrDate.ToString(), t->RefDate.ToString(),
                            std::to_string(t->RemID)});
    return ctx.PrintTable({"Owner", "Name", "Kind", "Remark", "ID", "CrDate", "RefDate", "RemID"}, rows);
}

}  // namespace

int RunCatalogueAction(ModelCliContext& ctx) {
    // The driver templates tell which database the connection names.
    if (!ctx.app.ConnItems()) ctx.app.LoadConnItems();
    return ctx.o.action == Action::Databases ? Databases(ctx) : Tables(ctx);
}

}  // namespace kelvocli
