// --drop: removes the table, view or procedure named by --db, --table,
// --owner and --kind through the object model, after the question the
// window asks (answered Yes only with --yes; otherwise nothing is sent).
#include "CliModel.h"

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"

namespace kelvocli {

namespace {

struct DropKind {
    const char* name;
    xpTabType type;
    const char* questionKey;
    const char* question;
};
constexpr DropKind kDropKinds[] = {
    {"table", xpTabType_Table, "_IsDelTable", "您是否要删除当前用户表？"},
    {"view", xpTabType_View, "_IsDelView", "您是否要删除当前视图？"},
    {"proc", xpTabType_SP, "_IsDelSP", "您是否要删除当前存储过程？"},
};

// The object to drop. A system that keeps no list of this kind (MySQL
// views and procedures) gets a record made from the names given, as its
// catalogue would name it; the server says whether it exists.
std::shared_ptr<TabItem> FindObject(ModelCliContext& ctx, const DropKind& kind, int& exitCode) {
    std::shared_ptr<DBItem> db = FindDatabase(ctx, ctx.o.db, exitCode);
    if (!db) return nullptr;
    ctx.conn.GetTables(db, kind.type, false, false);
    if (ctx.conn.OptStatus() != 0) {
        exitCode = ctx.Fail(ctx.conn.OptString());
        return nullptr;
    }
    if (const auto list = db->TabList(kind.type); list && list->Expanded()) return FindTable(ctx, exitCode);
    auto t = std::make_shared<TabItem>();
    t->FillProperties(ctx.o.owner.empty() ? "dbo" : ctx.o.owner, ctx.o.table, kind.type, "", 0, 0, {}, {}, db);
    return t;
}

}  // namespace

int RunObjectAction(ModelCliContext& ctx) {
    const std::string kindName = ctx.o.kind.empty() ? "table" : ctx.o.kind;
    const DropKind* kind = nullptr;
    for (const auto& k : kDropKinds)
        if (kindName == k.name) kind = &k;
    if (!kind) return ctx.Fail("kelvo-cli: --drop takes --kind table, view or proc");

    int exitCode = 0;
    std::shared_ptr<TabItem> t = FindObject(ctx, *kind, exitCode);
    if (!t) return exitCode;

    // The window's question, titled with the object's name; No (the
    // default) drops nothing.
    const std::string title = kind->type == xpTabType_SP ? t->FullSPName() : t->FullTabName();
    constexpr int32_t kYesNoWarningNoFirst = 4 + 48 + 256, kYes = 6;
    if (ctx.app.RaiseMsgBox(ctx.app.GetMLText(kind->questionKey, kind->question, "Main"), kYesNoWarningNoFirst,
                            title) != kYes)
        return ctx.Fail("kelvo-cli: nothing dropped");

    ctx.conn.DropTable(t, true);
    if (ctx.conn.OptStatus() != 0) return ctx.Fail(ctx.conn.OptString());
    return ctx.PrintTable({"Database", "Owner", "Name", "Kind", "Dropped"},
                          {{ctx.o.db, t->DBUser, t->TabName, std::string(kind->name), std::string("True")}});
}

}  // namespace kelvocli
