// SQL statement generation: the statements a table, view or procedure
// writes about itself (script skeletons for the user to complete, and the
// browse statements that the row edits send), the check of a new row
// before an insert, and the key that addresses one row.
//
// Every name is written through the table's dialect (quoted where needed,
// the closing quote doubled) and every value through the dialect's typed
// literal writer, which escapes it exactly once. The browse forms answer a
// marker instead of a statement when none can be sent: "~TabNoKey~" (no
// key addresses a row), "~RowNoChange~" (an update with nothing to
// change) and "~ERROR~" (a value or key that cannot be written; the
// connection's OptString says why).
#include <string>

#include "DCItem.h"
#include "KelvoMainText.h"
#include "KelvoRecords.h"
#include "WebRecordset.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "paxCodePage.h"
#include "paxRunError.h"
#include "paxText.h"

namespace {

const std::string NL = "\r\n";
const std::string kTabNoKey = "~TabNoKey~";
const std::string kRowNoChange = "~RowNoChange~";
const std::string kError = "~ERROR~";

std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

[[noreturn]] void Stop(const std::string& text, int32_t line = __builtin_LINE()) {
    pax::RaiseRunError(pax::paxErr_NoNumber, text, line);
}

// The browse forms quote every name while they run; the table's own
// setting comes back afterwards, also when the statement fails.
class LeftRightOn {
public:
    explicit LeftRightOn(TabItem& t) : t_(t), old_(t.IsLeftRight) { t_.IsLeftRight = true; }
    ~LeftRightOn() { t_.IsLeftRight = old_; }
    LeftRightOn(const LeftRightOn&) = delete;
    LeftRightOn& operator=(const LeftRightOn&) = delete;

private:
    TabItem& t_;
    bool old_;
};

// A column an insert may leave out: the server gives it a value (a
// default, or a MySQL generated column, whose Extra says GENERATED).
bool HasDefault(const ColItem& c) {
    if (!c.DefaValue().empty() && !kelvo::IsNullValue(c.DefaValue())) return true;
    return pax::UCase(c.AppValue()).find("GENERATED") != std::string::npos;
}

bool IsBlank(const std::string& s) { return pax::TrimWhite(s).empty(); }

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// A value that cannot reach the database as it is (bytes that are no
// UTF-8, or U+FFFD where a gateway or its driver lost a character) ends the
// statement: as a key it could find another row, as a new value it would
// be stored altered.
void RefuseInexact(const ColItem& c, const std::string& value) {
    if (!pax::CanTravelExactly(value))
        Stop(c.ColName() + NL +
             T("_ValueNotExact", "这个值含有无法原样传送的字符（不是有效的UTF-8，或含有代表丢失字符的U+FFFD），"
                                 "不能用它查找或保存行"));
}

// The literal of one value of a column (NULL or the text as it stands); a
// value that cannot be written ends the statement with the column's name
// and the reason.
std::string LiteralOf(const TabItem& t, const ColItem& c, const std::string& value, bool isNull) {
    if (isNull) return "NULL";
    // The answers carry NULL as this text: stored, it would read back as
    // NULL, and the gateways refuse to send a row holding it.
    if (value == "<Null>")
        Stop(c.ColName() + NL + T("_NullMarkerText", "文本 \"<Null>\" 在浏览器中表示 NULL，不能作为文本写入"));
    RefuseInexact(c, value);
    const kelvo::Dialect::Literal l = t.SQLDialect().TypedLiteral(c.DataTypeID(), value, c.AppValue());
    if (!l.ok()) Stop(c.ColName() + NL + l.error);
    return l.text;
}

// " where " and one term per key column, the values as read (Value), each
// written so that it matches exactly the value the row holds. A NULL key
// value refuses the statement: "col=NULL" matches no row.
std::string KeyCondition(const TabItem& t) {
    const auto keys = t.GetKeyCols();
    if (!keys) return kTabNoKey;
    std::vector<std::string> terms;
    for (const auto& k : *keys) {
        const auto c = t.ColItems() ? t.ColItems()->TryItem(k->ColName()) : nullptr;
        if (!c) Stop(k->ColName() + NL + T("_KeyColNotInTable", "键列不在表的列中"));
        if (c->ValueIsNull())
            Stop(c->ColName() + NL + T("_KeyValueIsNull", "这一行的键值为空(NULL)，无法确定要修改或删除的行"));
        RefuseInexact(*c, c->Value);
        const kelvo::Dialect::Literal l = t.SQLDialect().KeyLiteral(c->DataTypeID(), c->Value, c->AppValue());
        if (!l.ok()) Stop(c->ColName() + NL + l.error);
        terms.push_back(c->ColName1() + "=" + l.text);
    }
    if (terms.empty()) return kTabNoKey;
    return " where " + Join(terms, " and ");
}

bool IsMarker(const std::string& s) { return s == kTabNoKey; }

// A name part of the key and index statements: quoted when the table
// quotes its names, when it is a reserved word, or when it must be.
std::string KeyName(const TabItem& t, const std::string& name) {
    const kelvo::Dialect& d = t.SQLDialect();
    return d.NamePart(name, t.IsLeftRight || d.IsReservedWord(name), t.SQLNameSigns());
}

kelvo::Dialect::KeyParts KeyPartsOf(const TabItem& t, const IdxItem& i) {
    const kelvo::Dialect& d = t.SQLDialect();
    kelvo::Dialect::KeyParts k;
    k.type = i.IdxType;
    k.system = t.DBSType();
    k.isUnique = i.IsUnique();
    k.isClustered = i.IsClustered;
    k.table = t.FullTabName();
    k.name = KeyName(t, i.IndexName);
    std::vector<std::string> cols;
    if (i.ColItems)
        for (const auto& c : *i.ColItems) cols.push_back(d.ColName1(c->ColName(), t.SQLNameSigns()));
    k.columns = Join(cols, ",");
    k.qualifiedIndex = KeyName(t, t.DBUser) + "." + KeyName(t, t.TabName) + "." + k.name;
    return k;
}

// Runs of blanks shrink to one, outside quoted names and text literals
// only: a name or a text between its quotes is written exactly as it is.
std::string CollapseBlanks(const std::string& s, const TabItem& t) {
    const kelvo::Dialect& d = t.SQLDialect();
    std::vector<std::pair<std::string, std::string>> signs;
    auto addSigns = [&](std::string_view l, std::string_view r) {
        if (!l.empty() && !r.empty()) signs.emplace_back(std::string(l), std::string(r));
    };
    addSigns("'", "'");
    addSigns(t.LeftSign, t.RightSign);
    addSigns(d.LeftSign(), d.RightSign());
    addSigns(d.LeftSign1(), d.RightSign1());
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        bool quoted = false;
        for (const auto& [l, r] : signs) {
            if (s.compare(i, l.size(), l) != 0) continue;
            // Copy up to the closing sign; a doubled one stays inside.
            std::size_t j = i + l.size();
            while (j < s.size()) {
                if (s.compare(j, r.size(), r) == 0) {
                    if (s.compare(j + r.size(), r.size(), r) == 0) {
                        j += 2 * r.size();
                        continue;
                    }
                    j += r.size();
                    break;
                }
                ++j;
            }
            out.append(s, i, j - i);
            i = j;
            quoted = true;
            break;
        }
        if (quoted) continue;
        if (s[i] == ' ' && !out.empty() && out.back() == ' ') {
            ++i;
            continue;
        }
        out += s[i++];
    }
    return out;
}

// Placeholders of the insert and update skeletons.
std::string InsertPlaceholder(const ColItem& c) {
    const xpAdoDataTypeType k = c.DataTypeType();
    return (k == xpAdoDataTypeType_Char || k == xpAdoDataTypeType_Date || k == xpAdoDataTypeType_Bin) ? "''" : "0";
}

std::string UpdatePlaceholder(const TabItem& t, const ColItem& c) {
    const xpAdoDataTypeType k = c.DataTypeType();
    if (k == xpAdoDataTypeType_Char || k == xpAdoDataTypeType_Bin) return "''";
    if (k == xpAdoDataTypeType_Date) return t.SQLDialect().DatePlaceholder();
    return "0";
}

std::vector<std::shared_ptr<ColItem>> Columns(const TabItem& t) {
    std::vector<std::shared_ptr<ColItem>> v;
    if (t.ColItems())
        for (const auto& c : *t.ColItems()) v.push_back(c);
    return v;
}

// ---- script forms ----

std::string CreateTableScript(const TabItem& t) {
    const kelvo::Dialect& d = t.SQLDialect();
    std::string s = "CREATE TABLE\t" + t.FullTabName() + NL + "(" + NL;
    const auto cols = Columns(t);
    if (cols.empty()) return s + ")";
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const ColItem& c = *cols[i];
        s += "\t" + c.ColName1() + " " + c.DataTypeName() + (c.IsNull() ? " " : " NOT NULL");
        if (!c.DefaValue().empty() && c.DefaValue() != "<Null>") s += " DEFAULT " + d.CreateTableDefault(c.DefaValue());
        s += i + 1 < cols.size() ? "," + NL : NL + ")";
    }
    return s;
}

std::string KeyScripts(const TabItem& t, const std::string& only, bool create) {
    std::string s;
    if (!t.IdxItems()) return s;
    const kelvo::Dialect& d = t.SQLDialect();
    for (const auto& i : *t.IdxItems()) {
        if (!only.empty() && i->IndexName != only) continue;
        const auto k = KeyPartsOf(t, *i);
        const std::string st = create ? d.CreateKeyStatement(k) : d.DropKeyStatement(k);
        if (!st.empty()) s += st + NL;
    }
    return create ? CollapseBlanks(s, t) : s;
}

std::string InsertScript(const TabItem& t) {
    std::vector<std::string> names, values;
    for (const auto& c : Columns(t)) {
        names.push_back(c->ColName1());
        values.push_back(InsertPlaceholder(*c));
    }
    return "INSERT INTO " + t.FullTabName() + "(" + Join(names, ",") + ")VALUES(" + Join(values, ",") + ")" + NL;
}

std::string SelectScript(const TabItem& t) {
    std::vector<std::string> names;
    for (const auto& c : Columns(t)) names.push_back(c->ColName1());
    return "SELECT " + Join(names, ",") + NL + "FROM " + t.FullTabName() + NL;
}

std::string UpdateScript(const TabItem& t) {
    std::string s = "UPDATE " + t.FullTabName() + NL + "SET";
    const auto cols = Columns(t);
    for (std::size_t i = 0; i < cols.size(); ++i)
        s += "\t" + cols[i]->ColName1() + " = " + UpdatePlaceholder(t, *cols[i]) + (i + 1 < cols.size() ? "," : "") + NL;
    return s;
}

// A procedure is named without the number the catalogue may add to it.
std::string ProcedureName2(const TabItem& t) {
    const auto db = t.Parent();
    const std::string dbName = db ? db->DBName() : std::string();
    const std::string sp = t.SPName();
    return t.SQLDialect().TabName2({dbName, t.DBUser, sp}, t.SQLNameSigns());
}

std::string DropTriggerScript(const TabItem& t, const std::string& trigger) {
    if (trigger.empty()) return "drop trigger " + t.TabName2();
    if (t.TriItems())
        if (const auto tri = t.TriItems()->TryItem(trigger)) return "drop trigger " + tri->TriggerName2();
    return "drop trigger " + t.SQLDialect().TriggerName2(t.DBUser, trigger, t.SQLNameSigns());
}

// ---- browse forms ----

std::string BrowseDelete(TabItem& t) {
    LeftRightOn on(t);
    if (!t.IsHasKey()) return kTabNoKey;
    const std::string where = KeyCondition(t);
    if (IsMarker(where)) return where;
    return "delete from " + t.TabName1() + where;
}

// An insert needs no key: a table without one takes new rows too (only
// finding a row again needs a key).
std::string BrowseInsert(TabItem& t) {
    LeftRightOn on(t);
    std::vector<std::string> names, values;
    for (const auto& c : Columns(t)) {
        // The server fills identity columns; a column given no value is
        // left out, so that its default applies. An empty text and a NULL
        // that were given are written.
        if (c->IsIdentity() || c->NewValueLeftOut()) continue;
        names.push_back(c->ColName1());
        values.push_back(LiteralOf(t, *c, c->NewValue(), c->NewValueIsNull()));
    }
    return "insert into " + t.TabName1() + "(" + Join(names, ",") + ")" + " values " + "(" + Join(values, ",") + ")";
}

std::string BrowseUpdate(TabItem& t) {
    LeftRightOn on(t);
    if (!t.IsHasKey()) return kTabNoKey;
    std::vector<std::string> sets;
    for (const auto& c : Columns(t)) {
        if (c->IsIdentity() || !c->NewValueChanged()) continue;
        sets.push_back(c->ColName1() + "=" + LiteralOf(t, *c, c->NewValue(), c->NewValueIsNull()));
    }
    if (sets.empty()) return kRowNoChange;
    const std::string where = KeyCondition(t);
    if (IsMarker(where)) return where;
    return "update " + t.TabName1() + " set " + Join(sets, ",") + where;
}

// The browse's Limit text is the system's limit word and a number (on
// MySQL also "offset,count"): the where and order-by texts are SQL by
// design, but a limit is a count and must never carry a statement.
void CheckLimit(const TabItem& t) {
    if (IsBlank(t.Limit)) return;
    const std::string l = pax::TrimWhite(t.Limit);
    const std::size_t sp = l.find_first_of(" \t");
    const std::string word = pax::LCaseAscii(l.substr(0, sp));
    std::string rest = sp == std::string::npos ? std::string() : pax::TrimWhite(l.substr(sp));
    auto digits = [](const std::string& x) {
        return !x.empty() && x.size() <= 18 && x.find_first_not_of("0123456789") == std::string::npos;
    };
    const kelvo::Dialect& d = t.SQLDialect();
    const std::string own = d.BrowseLimitPlace() == kelvo::Dialect::LimitPlace::AtEnd ? std::string("limit")
                            : *d.BrowseLimitWord().word ? pax::LCaseAscii(d.BrowseLimitWord().word)
                                                        : std::string("top");
    bool ok = word == own && !rest.empty();
    if (ok) {
        const std::size_t comma = rest.find(',');
        if (comma != std::string::npos && word == "limit")
            ok = digits(pax::TrimWhite(rest.substr(0, comma))) && digits(pax::TrimWhite(rest.substr(comma + 1)));
        else
            ok = digits(rest);
    }
    if (!ok) Stop(T("_LimitNotNumber", "行数限制只能是一个数字（MySQL 也可以是“起始行,行数”）") + ":" + l);
}

std::string BrowseSelect(TabItem& t, bool isWhere) {
    LeftRightOn on(t);
    if (isWhere && !t.IsHasKey()) return kTabNoKey;
    CheckLimit(t);
    const kelvo::Dialect& d = t.SQLDialect();
    std::string s = "select ";
    if (d.BrowseLimitPlace() == kelvo::Dialect::LimitPlace::AfterSelect && !IsBlank(t.Limit)) {
        s += t.Limit;
        if (s.back() != ' ') s += ' ';
    }
    std::vector<std::string> cols;
    for (const auto& c : Columns(t)) cols.push_back(d.BrowseColumn(c->DataTypeID(), c->ColName1()));
    s += Join(cols, ",") + " from " + t.TabName1();
    if (isWhere) {
        const std::string where = KeyCondition(t);
        if (IsMarker(where)) return where;
        s += where;
    } else {
        if (!IsBlank(t.Where)) s += " where " + t.Where;
        if (!IsBlank(t.OrderBy)) s += " order by " + t.OrderBy;
    }
    if (d.BrowseLimitPlace() == kelvo::Dialect::LimitPlace::AtEnd && !IsBlank(t.Limit)) {
        if (t.Limit.front() != ' ') s += ' ';
        s += t.Limit;
    }
    return s;
}

std::string NewIdentity(TabItem& t) {
    LeftRightOn on(t);
    const int32_t i = t.IdentityColIndex();
    if (i <= 0 || !t.ColItems()) return {};
    const auto c = t.ColItems()->Item(i);
    return t.SQLDialect().NewIdentityStatement(c->ColName1(), t.TabName1());
}

// A MySQL table as the server writes it (SHOW CREATE TABLE), under the
// table's name as this browser writes it: defaults exactly as they are
// (the text 'CURRENT_TIMESTAMP' and the function, DEFAULT (1+1),
// DEFAULT ''), AUTO_INCREMENT with its key, generated columns, character
// sets and table options, none of which the column list carries. Empty
// where the server writes none (systems without the catalogue statement,
// views, a refusal): the skeleton from the columns then.
std::string ServerCreateTable(DCItem& conn, const TabItem& t) {
    const kelvo::Dialect& d = t.SQLDialect();
    if (t.TabType != xpTabType_Table) return {};
    const auto db = t.Parent();
    if (!db) return {};
    kelvo::SqlParams p;
    p.Id("db", db->DBName()).Id("table", t.TabName);
    std::string sql, error;
    if (!kelvo::CatalogueSQL(d, "createtable", "", p, sql, error)) return {};
    KelvoApp& c = conn.KelvoAppForSchema();
    if (d.SendsDatabase()) c.SetCurrDatabase(db->DBName());
    std::string none;
    const auto rs = c.Execute(sql, none, false, false, false);
    if (c.OptStatus() != 0 || !rs || rs->IsEOF() || rs->Fields().Count() < 2) return {};
    const std::string text = rs->Fields().Item(1)->Value();
    // The name is replaced; everything after it stays as written.
    const std::optional<std::string> rest = d.CreateTableAfterName(text);
    if (!rest) return {};
    return "CREATE TABLE\t" + t.FullTabName() + *rest;
}

bool IsBrowseForm(xpWhatSQL w) {
    return w == xpWhatSQL_DeleteTable || w == xpWhatSQL_InsertTable || w == xpWhatSQL_SelectTable ||
           w == xpWhatSQL_UpdateTable;
}

}  // namespace

// ===================== TabItem =====================

std::shared_ptr<::ColItems> TabItem::GetKeyCols() const {
    if (!idxItems_) return nullptr;
    auto usable = [](const IdxItem& i) { return i.IsUnique() && i.ColItems && i.ColItems->Count() > 0; };
    // A unique index over nullable columns holds several rows whose key is
    // NULL; its columns as the table has them decide.
    auto notNull = [this](const IdxItem& i) {
        for (const auto& k : *i.ColItems) {
            const auto c = colItems_ ? colItems_->TryItem(k->ColName()) : nullptr;
            if (c ? c->IsNull() : k->IsNull()) return false;
        }
        return true;
    };
    if (const auto pk = PrimaryKey(); pk && usable(*pk)) return pk->ColItems;
    for (const auto& i : *idxItems_)
        if (usable(*i) && notNull(*i)) return i->ColItems;
    for (const auto& i : *idxItems_)
        if (usable(*i)) return i->ColItems;
    return nullptr;
}

// ===================== DCItem =====================

std::string DCItem::GetSQL(const std::shared_ptr<TabItem>& oTabItem, xpWhatSQL WhatSQL, const std::string& AppData1,
                           const std::string& AppData2, const std::string& AppData3) {
    (void)AppData3;
    const bool browse = AppData1 == "ForBrowse" && IsBrowseForm(WhatSQL);
    std::string sql = RunOpt("GetSQL", [&]() -> std::string {
        if (!oTabItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        TabItem& t = *oTabItem;
        switch (WhatSQL) {
        case xpWhatSQL_CreateSP: {
            if (!t.ScriptValue.empty()) return t.ScriptValue;
            return "create procedure " + ProcedureName2(t) + t.SQLDialect().ProcedureSkeletonTail();
        }
        case xpWhatSQL_DropSP: return "drop procedure " + ProcedureName2(t);
        case xpWhatSQL_CreateView:
            if (!t.ScriptValue.empty()) return t.ScriptValue;
            return "create view " + t.TabName2() + " as " + NL;
        case xpWhatSQL_DropView: return "drop view " + t.TabName2();
        case xpWhatSQL_CreateTrigger: {
            const kelvo::Dialect& d = t.SQLDialect();
            return d.TriggerSkeleton(d.NamePart(AppData1, true, t.SQLNameSigns()), t.TabName2());
        }
        case xpWhatSQL_DropTrigger: return DropTriggerScript(t, AppData1);
        case xpWhatSQL_CreateKeyAndIndex:
        case xpWhatSQL_CreateTable:
        case xpWhatSQL_DeleteTable:
        case xpWhatSQL_DropKeyAndIndex:
        case xpWhatSQL_DropTable:
        case xpWhatSQL_InsertTable:
        case xpWhatSQL_SelectTable:
        case xpWhatSQL_UpdateTable:
        case xpWhatSQL_MaxIdentity:
            break;
        default: return {};
        }

        // The table forms need the table's columns and keys.
        if (!t.Expanded) {
            t.EnsureDetails();
            // A statement about a row must not be built from what could not
            // be read.
            if (browse && OptStatus() != 0) Stop(OptString());
        }
        switch (WhatSQL) {
        case xpWhatSQL_CreateKeyAndIndex: return KeyScripts(t, AppData1, true);
        case xpWhatSQL_CreateTable: {
            const std::string server = ServerCreateTable(*this, t);
            return server.empty() ? CreateTableScript(t) : server;
        }
        case xpWhatSQL_DeleteTable: return browse ? BrowseDelete(t) : "DELETE FROM " + t.FullTabName() + NL;
        case xpWhatSQL_DropKeyAndIndex: return KeyScripts(t, AppData1, false);
        case xpWhatSQL_DropTable: return "DROP TABLE " + t.FullTabName();
        case xpWhatSQL_InsertTable: return browse ? BrowseInsert(t) : InsertScript(t);
        case xpWhatSQL_SelectTable: return browse ? BrowseSelect(t, AppData2 == "IsWhere") : SelectScript(t);
        case xpWhatSQL_UpdateTable: return browse ? BrowseUpdate(t) : UpdateScript(t);
        case xpWhatSQL_MaxIdentity: return NewIdentity(t);
        default: return {};
        }
    });
    if (browse && OptStatus() != 0) return kError;
    return sql;
}

std::string DCItem::ChkColsValueForInsert(const std::shared_ptr<TabItem>& oTabItem) {
    std::string r = RunOpt("ChkColsValueForInsert", [&]() -> std::string {
        if (!oTabItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        const TabItem& t = *oTabItem;
        for (const auto& c : Columns(t)) {
            const bool none = c->NewValueLeftOut(), isNull = !none && c->NewValueIsNull();
            if (c->IsIdentity()) {
                if (!none && !isNull)
                    return c->ColName() + NL + T("_ThisColNotNeedSpecifyValue", "这一列不需要指定值");
                continue;
            }
            if (none) {
                // A column left out takes its default.
                if (!c->IsNull() && !HasDefault(*c))
                    return c->ColName() + NL + T("_ThisColNotAllowNull", "这一列不允许空值");
                continue;
            }
            if (isNull) {
                if (!c->IsNull()) return c->ColName() + NL + T("_ThisColNotAllowNull", "这一列不允许空值");
                continue;
            }
            // The same rule as the insert's literal: a value the insert
            // could not write is refused here with its reason.
            const kelvo::Dialect::Literal l =
                t.SQLDialect().TypedLiteral(c->DataTypeID(), c->NewValue(), c->AppValue());
            if (!l.ok()) return c->ColName() + NL + l.error;
        }
        return "OK";
    });
    if (OptStatus() != 0) return OptString();
    return r;
}
