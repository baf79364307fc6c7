// Microsoft Access: names in [brackets], no owner and no database in a
// name (the database is the file), the platform's data-access type codes.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

// Access keeps no owner and no database in its names, so every name method below works from
// `t.name` alone.
class AccessDialect final : public Dialect {
public:
    // Square brackets serve as the left and right name signs, and both part masks hold the tables
    // bit alone. The empty text and the two `false` flags take the base record's remaining fields.
    AccessDialect()
        : Dialect({xpDBSType_Access, "Access", "access", "[", "]", "\"", "\"", "_", "_",
                   PartBit(xpWhatDBRefresh_Tables), PartBit(xpWhatDBRefresh_Tables), false, "", false}) {}

    // The name is always quoted, whatever it holds; the owner and database of `t` are ignored.
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override { return Q(t.name, s); }
    // The name is quoted only when `NeedQuoteTable` asks for it and is otherwise written bare, so
    // it never gains an owner or database prefix.
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        return NeedQuoteTable(t, s) ? Q(t.name, s) : std::string(t.name);
    }

    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    // With `BrowseLimitPlace`, the browse statement takes TOP 10 right after SELECT.
    LimitWord BrowseLimitWord() const override { return {"TOP", "10"}; }
    bool ReadsSystemObjects() const override { return false; }
    std::string DatePlaceholder() const override { return "##"; }
    std::string CreateKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey)
            return "ALTER TABLE " + k.table + " ADD" + NL + "\tCONSTRAINT " + k.name + " PRIMARY KEY" + NL + "\t(" +
                   k.columns + ")";
        return Dialect::CreateKeyStatement(k);
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        // No drop statement is written for full-text or foreign keys; every other key is dropped
        // as an index on its table.
        if (k.type == xpIdxType_FullText || k.type == xpIdxType_ForeignKey) return {};
        return "DROP INDEX " + k.name + " ON " + k.table;
    }
    // records
    PropertyTraits Properties() const override {
        // Object counts and database users are switched off; every other trait keeps its
        // `PropertyTraits` default.
        PropertyTraits p;
        p.objectCounts = false;
        p.dbUsers = false;
        return p;
    }
    const char* DefaultLoginUser() const override { return "Admin"; }

    // principals
    // Access names some provider types otherwise; its counter numbers the rows.
    std::optional<std::string> OwnProviderTypeName(const std::string& name, bool& isCounter) const override {
        // Cleared first, so every answer except COUNTER reports false.
        isCounter = false;
        if (name == "TinyInt") return "BYTE";
        if (name == "Numeric") return "CURRENCY";
        if (name == "INTEGER[COUNTER]") {
            isCounter = true;
            return "COUNTER";
        }
        if (name == "VARCHAR[CHAR]") return "VARCHAR";
        if (name == "WChar") return "VARCHAR";
        if (name == "Char") return "LONGCHAR";
        if (name == "VARBINARY[BINARY]") return "VARBINARY";
        if (name == "Binary") return "LONGBINARY";
        // An unmatched name comes back unchanged, so this method never returns an empty optional.
        // For example, "WChar" becomes "VARCHAR" while "Date" stays "Date".
        return name;
    }

    // table details
    TableDetails TableDetailsRead() const override {
        return {.form = DetailsForm::SchemaRowsets, .columns = true, .keys = true, .procedureColumns = true};
    }
    // objects and catalogue
    // The lists come from the driver's schema rowsets, every object under "dbo".
    ObjectListRead ObjectList(xpTabType type, bool, const ObjectListContext&, SqlParams&) const override {
        ObjectListRead r;
        r.fixedOwner = "dbo";
        r.hidesRemarksTables = false;
        if (type == xpTabType_SP) {
            r.from = ObjectListRead::From::SchemaProcedures;
            r.name = {"PROCEDURE_NAME"};
            return r;
        }
        r.from = ObjectListRead::From::SchemaTables;
        // Any type that is neither a view nor a system table, including those not named here, is
        // read with the TABLE restriction.
        r.restriction = type == xpTabType_View ? "VIEW" : type == xpTabType_SysTable ? "SYSTEM TABLE" : "TABLE";
        r.name = {"TABLE_NAME"};
        return r;
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "access", .bracketNames = true}; }
    std::string ProductName(int32_t) const override { return "Access"; }
    RemarksStoreRules RemarksStore(int32_t) const override { return {.schemaLookup = true}; }
};

}  // namespace

// The dialect is a function-local static, built once on the first call, and the same reference is
// returned on every call.
const Dialect& Access() {
    static const AccessDialect d;
    return d;
}

}  // namespace kelvo::dialects
