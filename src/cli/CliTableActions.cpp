// --describe: what the browser knows about one table, view or procedure
// after reading its details, one part at a time: the columns (default),
// the keys and indexes, the foreign keys in both directions, the triggers,
// the check constraints or the definition text. Each part prints its
// record's field names as columns, the record's name first, so that the
// rows read the same in text, tsv, csv and json.
#include <algorithm>
#include <string>
#include <vector>

#include "CliModel.h"
#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"
#include "SubStr.h"

namespace kelvocli {

namespace {

const char* B(bool v) { return v ? "True" : "False"; }

std::string Date(const pax::paxDate& d) { return d.ToString(); }

std::string IdxTypeWord(xpIdxType t) {
    switch (t) {
    case xpIdxType_PrimaryKey: return "PrimaryKey";
    case xpIdxType_Index: return "Index";
    case xpIdxType_TableConstraints: return "TableConstraints";
    case xpIdxType_FullText: return "FullText";
    case xpIdxType_UniqueIndex: return "UniqueIndex";
    case xpIdxType_ForeignKey: return "ForeignKey";
    default: return std::to_string(static_cast<int>(t));
    }
}

// The extra attributes a column of this system carries (SQL Server:
// IdentitySeed, IdentityIncrement; MySQL: Attributes, Extra; Informix:
// AppValue), by the form a fresh column gets.
std::shared_ptr<SubStr> ColumnAttrs(const ColItem& c) {
    if (c.ssMSSQL) return c.ssMSSQL;
    if (c.ssMySQL) return c.ssMySQL;
    return c.ssInformix;
}

std::vector<std::string> ColumnAttrNames(const TabItem& tab) {
    auto probeTab = std::make_shared<TabItem>();
    probeTab->Driver = tab.Driver;
    ColItems probe;
    auto c = probe.Add("-", "", 0, 0, 0, true, "", "", false, probeTab);
    std::vector<std::string> names;
    if (auto ss = ColumnAttrs(*c))
        for (const auto& it : ss->SubStrItems()) names.push_back(it->Name());
    return names;
}

int PrintColumns(ModelCliContext& ctx, const TabItem& tab) {
    const std::vector<std::string> attrs = ColumnAttrNames(tab);
    std::vector<std::string> names = {"ColName",   "DataTypeID", "DataTypeName", "DataLen", "Precision",
                                      "NumericScale", "IsNull",  "DefaValue",    "IsIdentity", "IsLong",
                                      "Remark"};
    names.insert(names.end(), attrs.begin(), attrs.end());
    std::vector<std::vector<Cell>> rows;
    for (const auto& c : *tab.ColItems()) {
        std::vector<Cell> row = {c->ColName(),
                                 c->DataTypeID(),
                                 c->DataTypeName(),
                                 c->DataLen(),
                                 std::to_string(c->Precision()),
                                 std::to_string(c->NumericScale()),
                                 std::string(B(c->IsNull())),
                                 c->DefaValue(),
                                 std::string(B(c->IsIdentity())),
                                 std::string(B(c->IsLong())),
                                 c->Remark()};
        const auto ss = ColumnAttrs(*c);
        for (const auto& n : attrs) row.push_back(ss ? SubStrField(ss, n) : std::string());
        rows.push_back(std::move(row));
    }
    return ctx.PrintTable(names, rows);
}

// One row per column of each key or index, in key order; a member without
// columns gets one row with no column.
int PrintIndexes(ModelCliContext& ctx, const TabItem& tab) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& idx : *tab.IdxItems()) {
        auto row = [&](Cell col, Cell pos, Cell type) {
            rows.push_back({idx->IndexName, IdxTypeWord(idx->IdxType), std::string(B(idx->IsClustered)),
                            std::string(B(idx->IsDesc)), std::move(pos), std::move(col), std::move(type)});
        };
        if (!idx->ColItems || idx->ColItems->Count() == 0) {
            row(std::nullopt, std::nullopt, std::nullopt);
            continue;
        }
        int32_t n = 0;
        for (const auto& c : *idx->ColItems) row(c->ColName(), std::to_string(++n), c->DataTypeName());
    }
    return ctx.PrintTable({"IndexName", "IdxType", "IsClustered", "IsDesc", "KeyNo", "ColName", "DataTypeName"},
                          rows);
}

// The table's own foreign keys ("FKItems") and those of other tables that
// refer to it ("RefFKItems"): one row per pair of columns, the n-th
// referencing column beside the n-th referenced one (a side whose columns
// the system does not read shows none).
int PrintForeignKeys(ModelCliContext& ctx, const TabItem& tab) {
    std::vector<std::vector<Cell>> rows;
    auto list = [&](const char* which, const std::shared_ptr<FKItems>& fks) {
        if (!fks) return;
        for (const auto& f : *fks) {
            const auto fcols = f->FKeyItem ? f->FKeyItem->ColItems : nullptr;
            const auto pcols = f->PUKeyItem ? f->PUKeyItem->ColItems : nullptr;
            const int32_t nf = fcols ? fcols->Count() : 0, np = pcols ? pcols->Count() : 0;
            const int32_t n = std::max<int32_t>(1, std::max(nf, np));
            for (int32_t i = 1; i <= n; ++i) {
                Cell fc, pc;
                if (i <= nf) fc = fcols->Item(i)->ColName();
                if (i <= np) pc = pcols->Item(i)->ColName();
                rows.push_back({f->FKName, std::string(which), f->FKDBName, f->FKDBUser, f->FKTabName, fc,
                                f->PKDBName, f->PKDBUser, f->PKTabName,
                                f->PUKeyItem ? Cell(f->PUKeyItem->IndexName) : std::nullopt, pc});
            }
        }
    };
    list("FKItems", tab.FKItems());
    list("RefFKItems", tab.RefFKItems());
    return ctx.PrintTable({"FKName", "List", "FKDBName", "FKDBUser", "FKTabName", "FKColName", "PKDBName",
                           "PKDBUser", "PKTabName", "PKName", "PKColName"},
                          rows);
}

int PrintTriggers(ModelCliContext& ctx, const TabItem& tab) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& t : *tab.TriItems())
        rows.push_back({t->TriggerName, t->ID(), t->Owner, std::string(B(t->ForInsert)), std::string(B(t->ForUpdate)),
                        std::string(B(t->ForDelete)), Date(t->CrDate), Date(t->RefDate), t->Status, t->TriggerText});
    return ctx.PrintTable({"TriggerName", "ID", "Owner", "ForInsert", "ForUpdate", "ForDelete", "CrDate", "RefDate",
                           "Status", "TriggerText"},
                          rows);
}

int PrintChecks(ModelCliContext& ctx, const TabItem& tab) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& k : *tab.CheckItems())
        rows.push_back({k->RuleName, k->ID(), k->DBUser, Date(k->CrDate), Date(k->RefDate), k->RuleText});
    return ctx.PrintTable({"RuleName", "ID", "DBUser", "CrDate", "RefDate", "RuleText"}, rows);
}

int PrintText(ModelCliContext& ctx, const TabItem& tab) {
    return ctx.PrintTable({"TabName", "DBUser", "ScriptValue"}, {{tab.TabName, tab.DBUser, tab.ScriptValue}});
}

}  // namespace

int RunDescribeAction(ModelCliContext& ctx) {
    int exitCode = 0;
    const std::shared_ptr<TabItem> tab = FindTableWithDetails(ctx, exitCode);
    if (!tab) return exitCode;
    tab->NewItems();

    const std::string& part = ctx.o.part;
    if (part.empty() || part == "columns") return PrintColumns(ctx, *tab);
    if (part == "indexes") return PrintIndexes(ctx, *tab);
    if (part == "foreign-keys") return PrintForeignKeys(ctx, *tab);
    if (part == "triggers") return PrintTriggers(ctx, *tab);
    if (part == "checks") return PrintChecks(ctx, *tab);
    if (part == "text") return PrintText(ctx, *tab);
    return ctx.Fail("kelvo-cli: --part must be columns, indexes, foreign-keys, triggers, checks or text");
}

}  // namespace kelvocli
