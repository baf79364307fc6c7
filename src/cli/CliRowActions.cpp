// --count, --browse, --insert, --update and --delete: the rows of one table
// as the browser window handles them. A browse is the window's table
// browse; an edit goes the window's way: the row is read by its key, the
// columns named by --set and --set-null take their new values and the
// connection sends it as one INSERT, UPDATE or DELETE. --dry-run stops
// before that last step and prints the statement instead (the read by key
// still runs).
#include <cstdio>
#include <map>
#include <vector>

#include "CliModel.h"
#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"
#include "WebRecordset.h"
#include "dialect/KelvoDialect.h"
#include "paxText.h"

namespace kelvocli {

namespace {

// A marker the table's statement writer gives in place of a statement.
bool IsMarker(const std::string& sql) { return sql == "~TabNoKey~" || sql == "~ERROR~" || sql == "~RowNoChange~"; }

// The limit keyword of a system's browse ("" where the browse has none).
std::string LimitWord(int32_t sys) { return pax::LCaseAscii(kelvo::DialectOf(sys).BrowseLimitWord().word); }

int Count(ModelCliContext& ctx, const std::shared_ptr<TabItem>& t) {
    const int32_t n = ctx.conn.GetTabRows(t);
    if (ctx.conn.OptStatus() != 0) return ctx.Fail(ctx.conn.OptString());
    return ctx.PrintTable({"Rows"}, {{std::to_string(n)}});
}

int Browse(ModelCliContext& ctx, const std::shared_ptr<TabItem>& t) {
    const CliOptions& o = ctx.o;
    DBApp& app = ctx.app;
    if (t->TabType == xpTabType_SP) return ctx.Fail("kelvo-cli: --browse needs a table, view or system table");
    t->Where = o.where ? BrowseConditionText(*o.where) : std::string();
    const std::string orderBy = o.orderBy ? BrowseConditionText(*o.orderBy) : std::string();
    t->OrderBy = orderBy;
    t->Limit.clear();
    if (o.limit) {
        const std::string word = LimitWord(ctx.conn.DBSType());
        if (word.empty()) return ctx.Fail("kelvo-cli: --limit is not available for " + DBSTypeName(ctx.conn.DBSType()));
        t->Limit = std::string(" ") + word + " " + pax::TrimWhite(*o.limit) + " ";
    }
    // The right-hand pane as the window sets it for a table's content.
    const bool isView = t->TabType == xpTabType_View;
    const bool isSysTab = t->TabType == xpTabType_SysTable;
    app.CurrRightKelvoItemKey = o.db;
    app.CurrRightKelvoTabItemKey = t->Key();
    app.CurrRightView = isView ? xpRightView_ViewContent : isSysTab ? xpRightView_SysTabContent : xpRightView_TabContent;
    app.GetTabContent(orderBy, isView, isSysTab);
    if (app.OptStatus() != 0 || !app.RsExecSQL)
        return ctx.Fail(app.OptStatus() != 0 ? app.OptString() : std::string("kelvo-cli: no result"));
    return ctx.PrintRecordset(app.RsExecSQL);
}

// ---- row edits ----

class RowEdit {
public:
    RowEdit(ModelCliContext& ctx, std::shared_ptr<TabItem> t) : ctx_(ctx), c_(ctx.conn), t_(std::move(t)) {}

    int Run() {
        const Action a = ctx_.o.action;
        // Fresh details: the columns, the key and the identity column.
        c_.GetTableInf(t_, true, false, xpTreeViewKeyType_Unknow);
        if (c_.OptStatus() != 0) return ctx_.Fail(c_.OptString());
        if (!t_->ColItems() || t_->ColItems()->Count() == 0)
            return ctx_.Fail("kelvo-cli: no columns read for " + t_->TabName);
        if (int r = CheckNames()) return r;

        if (a == Action::Insert) {
            for (const auto& col : *t_->ColItems()) col->Value.clear();
        } else if (int r = ReadByKey()) {
            return r;
        }
        // What the command line says is exact: --set is the text as given
        // ("", "NULL" and "<Null>" included), --set-null is NULL, a column
        // not named is left out of an insert and keeps its value in an
        // update.
        const std::size_t n = static_cast<std::size_t>(t_->ColItems()->Count());
        std::vector<const std::string*> given(n + 1, nullptr);
        std::vector<bool> toNull(n + 1, false);
        for (const auto& [name, value] : ctx_.o.sets) given[Position(name)] = &value;
        for (const auto& name : ctx_.o.setNull) toNull[Position(name)] = true;
        std::size_t i = 0;
        for (const auto& col : *t_->ColItems()) {
            ++i;
            if (given[i]) col->SetNewValueExact(*given[i], false);
            else if (toNull[i]) col->SetNewValueExact(std::string(), true);
            else if (a == Action::Insert) col->SetNewValueUnset();
            else col->CopyValueToNew();
        }
        if (a == Action::Delete) t_->CopyValues(true);

        if (ctx_.o.dryRun) return DryRun();
        if (a == Action::Insert) c_.AddNewRow(t_);
        else if (a == Action::Update) c_.UpdateTabInf(t_);
        else c_.DelRow(t_);
        if (c_.OptStatus() != 0) return ctx_.Fail(c_.OptString());
        if (a == Action::Insert && t_->IdentityColIndex() > 0) {
            const auto id = t_->ColItems()->Item(t_->IdentityColIndex());
            return ctx_.PrintTable({id->ColName()}, {{id->Value}});
        }
        return 0;
    }

private:
    // A column named on the command line: exactly, or else without regard
    // to letter case when that names one column only (MySQL column names
    // are not case sensitive; two that differ in case only are told apart).
    int32_t Position(const std::string& name) const {
        int32_t i = 0, folded = 0, foldedCount = 0;
        for (const auto& col : *t_->ColItems()) {
            ++i;
            if (col->ColName() == name) return i;
            if (pax::IEquals(col->ColName(), name)) folded = i, ++foldedCount;
        }
        return foldedCount == 1 ? folded : 0;
    }

    // Every column named exists; the identity column takes no value; a
    // column is either set or set to NULL.
    int CheckNames() {
        const CliOptions& o = ctx_.o;
        std::map<int32_t, int> named;  // by column position
        auto known = [&](const std::string& name) {
            return Position(name) > 0 ? 0 : ctx_.Fail("kelvo-cli: no column named " + name + " in " + t_->TabName);
        };
        for (const auto& [name, value] : o.keys)
            if (int r = known(name)) return r;
        for (const auto& [name, value] : o.sets) {
            if (int r = known(name)) return r;
            ++named[Position(name)];
        }
        for (const auto& name : o.setNull) {
            if (int r = known(name)) return r;
            ++named[Position(name)];
        }
        for (const auto& [pos, count] : named) {
            const auto col = t_->ColItems()->Item(pos);
            if (count > 1) return ctx_.Fail("kelvo-cli: column " + col->ColName() + " is given more than one value");
            if (col->IsIdentity())
                return ctx_.Fail(col->ColName() + "\r\n" +
                                 Text(ctx_, "_ThisColNotNeedSpecifyValue", "这一列不需要指定值"));
        }
        return 0;
    }

    // Reads the row named by --key: the key columns must be named, each
    // once, and exactly one row must have those values.
    int ReadByKey() {
        const CliOptions& o = ctx_.o;
        const auto keys = t_->GetKeyCols();
        if (!keys || keys->Count() == 0)
            return ctx_.Fail(Text(ctx_, "_TabNotHasKey", "表没有唯一索引或主键") + ": " + t_->TabName);
        std::string keyList;
        for (const auto& k : *keys) keyList += (keyList.empty() ? "" : ", ") + k->ColName();
        bool exact = o.keys.size() == static_cast<std::size_t>(keys->Count());
        for (const auto& [name, value] : o.keys)
            exact = exact && Position(name) > 0 && keys->TryItem(t_->ColItems()->Item(Position(name))->ColName());
        if (!exact)
            return ctx_.Fail("kelvo-cli: the key of " + t_->TabName + " is " + keyList +
                             ": give --key COL=VALUE for each of its columns and no other");
        for (const auto& col : *t_->ColItems()) col->Value.clear();
        // A key value is the text given: the key "NULL" is the four letters.
        for (const auto& [name, value] : o.keys) t_->ColItems()->Item(Position(name))->SetValueExact(value, false);

        std::string sql, why;
        if (!Statement(ctx_, *t_, xpWhatSQL_SelectTable, "IsWhere", sql, why) || IsMarker(sql)) return ctx_.Fail(why);
        const std::string db = kelvo::DialectOf(c_.DBSType()).SendsDatabase() ? ctx_.o.db : std::string();
        const auto rs = c_.ExecSQL(sql, db, 0, t_->FieldListXml());
        if (c_.OptStatus() != 0 || !rs) return ctx_.Fail(c_.OptStatus() != 0 ? c_.OptString() : "kelvo-cli: no answer");
        // The values as the browse shows them (a FLOAT read as its double
        // shows as the float's shortest digits).
        t_->SetBrowseValueForms(*rs);
        std::vector<std::pair<std::string, bool>> values;
        int rows = 0;
        while (!rs->IsEOF() && rows < 2) {
            if (rows == 0)
                for (const auto& f : rs->Fields()) values.emplace_back(f->Value(), f->IsNull());
            ++rows;
            rs->MoveNext();
            if (rs->OptStatus() != 0) return ctx_.Fail(rs->OptString());
        }
        if (rows == 0) return ctx_.Fail("kelvo-cli: no row of " + t_->TabName + " has that key");
        if (rows > 1) return ctx_.Fail("kelvo-cli: several rows of " + t_->TabName + " have that key");
        if (values.size() != static_cast<std::size_t>(t_->ColItems()->Count()))
            return ctx_.Fail("kelvo-cli: the row read does not match the columns of " + t_->TabName);
        std::size_t i = 0;
        for (const auto& col : *t_->ColItems()) {
            const auto& [text, isNull] = values[i++];
            col->SetValueExact(text, isNull);
        }
        return 0;
    }

    // The statement the edit would send, checked as the connection checks it.
    int DryRun() {
        const Action a = ctx_.o.action;
        std::string out, sql, why;
        if (a == Action::Insert) {
            const std::string check = t_->ChkColsValueForInsert();
            if (check != "OK") return ctx_.Fail(!check.empty() ? check : c_.OptString());
            if (!Statement(ctx_, *t_, xpWhatSQL_InsertTable, "", sql, why) || IsMarker(sql)) return ctx_.Fail(why);
            out = sql + "\n";
            if (!Statement(ctx_, *t_, xpWhatSQL_MaxIdentity, "", sql, why)) return ctx_.Fail(why);
            if (!sql.empty()) out += sql + "\n";
        } else {
            const xpWhatSQL what = a == Action::Update ? xpWhatSQL_UpdateTable : xpWhatSQL_DeleteTable;
            if (!Statement(ctx_, *t_, what, "", sql, why)) return ctx_.Fail(why);
            if (sql == "~RowNoChange~") {
                std::fputs("kelvo-cli: no value changes: nothing would be sent\n", stderr);
                return 0;
            }
            if (IsMarker(sql)) return ctx_.Fail(Text(ctx_, "_CannoGetSQL", "无法生成SQL语句"));
            out = sql + "\n";
        }
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) return 1;
        return 0;
    }

    ModelCliContext& ctx_;
    DCItem& c_;
    std::shared_ptr<TabItem> t_;
};

}  // namespace

int RunRowAction(ModelCliContext& ctx) {
    int exitCode = 0;
    std::shared_ptr<TabItem> t = FindTable(ctx, exitCode);
    if (!t) return exitCode;
    switch (ctx.o.action) {
    case Action::Count: return Count(ctx, t);
    case Action::Browse: return Browse(ctx, t);
    default: return RowEdit(ctx, std::move(t)).Run();
    }
}

}  // namespace kelvocli
