// --remark, --set-remark, --export-remarks and --import-remarks: the remarks
// store of one database through the object model. The model's questions
// (create the store? import a file of another database?) are answered by
// the host: Yes with --yes, otherwise they are printed and answered No.
#include <cstdio>
#include <iostream>
#include <iterator>

#include "CliModel.h"
#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"

namespace kelvocli {

namespace {

xpRemType ObjectType(xpTabType t) {
    return t == xpTabType_View ? xpRemType_View : t == xpTabType_SP ? xpRemType_SP : xpRemType_Table;
}

// What a remark action is about: the database, maybe one of its objects,
// maybe one of that object's columns.
struct Target {
    std::shared_ptr<DBItem> db;
    std::shared_ptr<TabItem> tab;
    std::shared_ptr<ColItem> col;
};

// The object named by --object in the database's list of --kind, as the
// catalogue lists it (OWNER.NAME, exactly).
bool FindTarget(ModelCliContext& ctx, Target& t, int& exitCode) {
    if (ctx.o.object.empty()) return true;
    DCItem& c = ctx.conn;
    const xpTabType kind = CliTabType(ctx.o.kind);
    c.GetTables(t.db, kind, false, false);
    if (c.OptStatus() != 0) {
        exitCode = ctx.Fail(c.OptString());
        return false;
    }
    const auto list = t.db->TabList(kind);
    if (list && list->Expanded())
        for (const auto& item : *list)
            if (item->Key() == ctx.o.object) t.tab = item;
    if (!t.tab) {
        exitCode = ctx.Fail("kelvo-cli: no " + (ctx.o.kind.empty() ? std::string("table") : ctx.o.kind) + " named " +
                            ctx.o.object + " in " + t.db->DBName());
        return false;
    }
    if (ctx.o.column.empty()) return true;
    // The column as named: the table's details (its columns) are read by
    // the table details reader, which this action does not need.
    if (auto cols = t.tab->ColItems()) {
        t.col = cols->TryItem(ctx.o.column);
        if (t.col && t.col->ColName() != ctx.o.column) t.col = nullptr;
    }
    if (!t.col) {
        auto fresh = std::make_shared<ColItems>();
        t.col = fresh->Add(ctx.o.column, "", 0, 0, 0, true, "", "", false, t.tab);
    }
    return true;
}

// Reads the remark of the target (its database's row first: the object's
// row hangs on it, the column's on the object's).
bool ReadRemark(ModelCliContext& ctx, const Target& t, int& exitCode) {
    DCItem& c = ctx.conn;
    auto failed = [&] {
        if (c.OptStatus() == 0) return false;
        exitCode = ctx.Fail(c.OptString());
        return true;
    };
    c.GetRemInf(xpRemType_DB, t.db, nullptr, nullptr, false, true);
    if (failed()) return false;
    if (t.tab) {
        c.GetRemInf(ObjectType(t.tab->TabType), nullptr, t.tab, nullptr, false, true);
        if (failed()) return false;
    }
    if (t.col) {
        c.GetRemInf(xpRemType_Column, nullptr, nullptr, t.col, false, true);
        if (failed()) return false;
    }
    return true;
}

// One row: where the remark is and the remark (NULL when none is stored).
int PrintRemark(ModelCliContext& ctx, const Target& t) {
    std::vector<std::string> names = {"Database"};
    std::vector<Cell> row = {t.db->DBName()};
    int32_t remID = t.db->RemID;
    std::string remark = t.db->Remark();
    if (t.tab) {
        names.insert(names.end(), {"Object", "Kind"});
        row.insert(row.end(), {t.tab->Key(), ctx.o.kind.empty() ? std::string("table") : ctx.o.kind});
        remID = t.tab->RemID, remark = t.tab->Remark();
    }
    if (t.col) {
        names.push_back("Column");
        row.push_back(t.col->ColName());
        remID = t.col->RemID, remark = t.col->Remark();
    }
    names.push_back("Remark");
    row.push_back(remID != 0 ? Cell(remark) : Cell());
    return ctx.PrintTable(names, {row});
}

// TEXT, or with "-" standard input (without the line end that closes it).
std::string RemarkText(const std::string& arg) {
    if (arg != "-") return arg;
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace

int RunRemarkAction(ModelCliContext& ctx) {
    // The driver templates tell which database the connection names.
    if (!ctx.app.ConnItems()) ctx.app.LoadConnItems();
    int exitCode = 0;
    Target t;
    t.db = FindDatabase(ctx, ctx.o.db, exitCode);
    if (!t.db) return exitCode;
    DCItem& c = ctx.conn;

    switch (ctx.o.action) {
    case Action::Remark:
        if (!FindTarget(ctx, t, exitCode) || !ReadRemark(ctx, t, exitCode)) return exitCode;
        return PrintRemark(ctx, t);
    case Action::SetRemark: {
        const std::string text = RemarkText(ctx.o.remarkText);
        if (!FindTarget(ctx, t, exitCode)) return exitCode;
        const xpRemType type = t.col ? xpRemType_Column : t.tab ? ObjectType(t.tab->TabType) : xpRemType_DB;
        c.SaveRemInf(type, text, t.db, t.tab, t.col, true, true, true);
        if (c.OptStatus() != 0) return ctx.Fail(c.OptString());
        return PrintRemark(ctx, t);
    }
    case Action::ExportRemarks:
        c.ExportDBRemark(t.db->DBName(), ctx.o.file2);
        return c.OptStatus() != 0 ? ctx.Fail(c.OptString()) : 0;
    case Action::ImportRemarks:
        c.ImportDBRemark(t.db->DBName(), ctx.o.file2);
        return c.OptStatus() != 0 ? ctx.Fail(c.OptString()) : 0;
    default:
        return ctx.Fail("kelvo-cli: not a remarks action");
    }
}

}  // namespace kelvocli
