// PostgreSQL: schemas stand as the owners of objects (schema.name); names
// in double quotes, always: the server folds an unquoted name to lower case
// and reserves many words, so a quoted name is the only one that is exactly
// the name read from the catalogue. Text literals are written so that they
// read the same whether the server takes standard strings or not; bytea as
// E'\\x…' hexadecimal digits (the same '\x…' either way).
#include "dialect/KelvoDialects.h"
#include "paxText.h"

namespace kelvo::dialects {

namespace {

// A name written "…" back to the name: the quotes gone, doubled quotes single.
std::string Unquoted(std::string_view written) {
    if (written.size() < 2 || written.front() != '"' || written.back() != '"') return std::string(written);
    std::string out;
    for (std::size_t i = 1; i + 1 < written.size(); ++i) {
        out += written[i];
        if (written[i] == '"' && i + 2 < written.size() && written[i + 1] == '"') ++i;
    }
    return out;
}

class PostgreSQLDialect final : public Dialect {
public:
    PostgreSQLDialect()
        : Dialect({xpDBSType_PostgreSQL, "PostgreSQL", "pgsql", "\"", "\"", "", "", "_", "_$",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers) | PartBit(xpWhatDBRefresh_Roles) |
                       PartBit(xpWhatDBRefresh_Seqs) | PartBit(xpWhatDBRefresh_DBUserDTs),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   true, "", false}) {}

    std::string TabName1(const TableNameParts& t, const NameSigns& s) const override { return FullTabName(t, s); }
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override { return FullTabName(t, s); }
    std::string FullTabName(const TableNameParts& t, const NameSigns&) const override { return SchemaDot(t); }
    std::string FullSPName(const TableNameParts& t, const NameSigns&) const override { return SchemaDot(t); }
    std::string ColName1(std::string_view col, const NameSigns&) const override { return QuoteName(col); }
    // A trigger belongs to its table: DROP TRIGGER "name" ON table.
    std::string TriggerName2(std::string_view, std::string_view trigger, const NameSigns&) const override {
        return QuoteName(trigger);
    }
    std::string FullTriName(std::string_view, std::string_view trigger, const NameSigns&) const override {
        return QuoteName(trigger);
    }

    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const std::string n = Base(DataTypeID);
        if (IsNumberType(n)) return xpAdoDataTypeType_Number;
        if (InNames(n, {"character varying", "varchar", "character", "char", "bpchar", "text", "name", "citext",
                        "json", "jsonb", "xml", "uuid"}))
            return xpAdoDataTypeType_Char;
        if (n == "date" || n.rfind("time", 0) == 0) return xpAdoDataTypeType_Date;
        if (n == "bytea") return xpAdoDataTypeType_Bin;
        return xpAdoDataTypeType_Other;
    }

    // A literal that reads the same with standard_conforming_strings on or
    // off: without a backslash '…' (quotes doubled), with one E'…' (the
    // backslash doubled too).
    std::string TextLiteral(std::string_view value) const override {
        const bool escaped = value.find('\\') != std::string_view::npos;
        std::string out = escaped ? "E'" : "'";
        out.reserve(value.size() + 3);
        for (char c : value) {
            if (c == '\'' || (escaped && c == '\\')) out += c;
            out += c;
        }
        out += '\'';
        return out;
    }
    std::string BinaryLiteral(std::string_view hexDigits) const override {
        return "E'\\\\x" + std::string(hexDigits) + "'::bytea";
    }

    // Type names as the catalogue writes them (format_type), or the type
    // codes of a result's fields. Numbers stand bare; truth values as true
    // and false; bytea from hexadecimal digits; every other value as a
    // text literal, which the server reads as the column's type (dates and
    // times in any order its DateStyle takes, exactly as typed).
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        const bool coded = !DataTypeID.empty() && IsStrictNumber(DataTypeID);
        const int32_t id = coded ? TypeNumber(DataTypeID) : 0;
        const std::string n = coded ? std::string() : Base(DataTypeID);
        if (coded ? (id == 11) : (n == "boolean" || n == "bool")) return Truth(Value);
        if (coded ? InList(id, {128, 204, 205}) : n == "bytea") {
            std::string v = pax::TrimWhite(Value);
            if (v.rfind("\\x", 0) == 0) v = "0x" + v.substr(2);
            const Literal hex = HexLiteral(v);
            if (!hex.ok()) return hex;
            return Lit(BinaryLiteral(hex.text.substr(2)));
        }
        if (coded ? ((id >= 2 && id <= 6) || id == 14 || (id >= 16 && id <= 21) || id == 131) : IsNumberType(n))
            return NumberLiteral(Value);
        return Lit(TextLiteral(Value));
    }

    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AtEnd; }
    const char* GatewayFilePart() const override { return "_pgsql"; }
    // The value this session's insert took from the column's sequence (an
    // identity or serial column); another session's rows cannot answer.
    std::string NewIdentityStatement(const std::string& ColName1, const std::string& TabName1) const override {
        return "select currval(pg_get_serial_sequence(" + TextLiteral(TabName1) + "," + TextLiteral(Unquoted(ColName1)) +
               "))";
    }
    std::string ProcedureSkeletonTail() const override {
        return "()" + NL + "LANGUAGE plpgsql" + NL + "AS $$" + NL + "BEGIN" + NL + NL + "END" + NL + "$$";
    }
    std::string TriggerSkeleton(const std::string& QuotedTrigger, const std::string& TabName2) const override {
        return "CREATE TRIGGER " + QuotedTrigger + " AFTER INSERT OR UPDATE OR DELETE ON " + TabName2 + NL +
               "FOR EACH ROW EXECUTE FUNCTION function_name()";
    }
    // Keys are constraints of their table; an index lives in a schema of its own.
    std::string CreateKeyStatement(const KeyParts& k) const override {
        const std::string head = "ALTER TABLE " + k.table + " ADD ";
        switch (k.type) {
        case xpIdxType_PrimaryKey: return head + "PRIMARY KEY (" + k.columns + ")";
        case xpIdxType_TableConstraints: return head + "CONSTRAINT " + k.name + " UNIQUE (" + k.columns + ")";
        case xpIdxType_UniqueIndex: return "CREATE UNIQUE INDEX " + k.name + " ON " + k.table + " (" + k.columns + ")";
        case xpIdxType_Index: return "CREATE INDEX " + k.name + " ON " + k.table + " (" + k.columns + ")";
        default: return {};
        }
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        switch (k.type) {
        case xpIdxType_PrimaryKey:
        case xpIdxType_TableConstraints:
        case xpIdxType_ForeignKey: return "ALTER TABLE " + k.table + " DROP CONSTRAINT " + k.name;
        case xpIdxType_UniqueIndex:
        case xpIdxType_Index: return "DROP INDEX " + k.name;
        default: return {};
        }
    }

private:
    std::string SchemaDot(const TableNameParts& t) const {
        return t.owner.empty() ? QuoteName(t.name) : QuoteName(t.owner) + "." + QuoteName(t.name);
    }
    // The type's name without its length or precision, in lower case.
    static std::string Base(std::string_view DataTypeID) {
        std::string n = pax::LCase(pax::Trim(DataTypeID));
        const auto paren = n.find('(');
        if (paren != std::string::npos) n = pax::Trim(n.substr(0, paren));
        return n;
    }
    static bool IsNumberType(const std::string& n) {
        return InNames(n, {"smallint", "integer", "int", "bigint", "int2", "int4", "int8", "real", "float4",
                           "double precision", "float8", "float", "numeric", "decimal", "smallserial", "serial",
                           "bigserial", "oid"});
    }
    // The words the server takes for a truth value; anything else is refused.
    static Literal Truth(std::string_view Value) {
        const std::string v = pax::LCase(pax::TrimWhite(Value));
        if (InNames(v, {"t", "true", "1", "-1", "y", "yes", "on"})) return Lit("true");
        if (InNames(v, {"f", "false", "0", "n", "no", "off"})) return Lit("false");
        return Refuse("_ThisColNeedSpecifyLogic", "这一列需要指定逻辑值（true 或 false）");
    }
};

}  // namespace

const Dialect& PostgreSQL() {
    static const PostgreSQLDialect d;
    return d;
}

}  // namespace kelvo::dialects
