// MySQL: names in `back quotes`, database.name, type names; the backslash
// is an escape character inside its string literals.
#include "dialect/KelvoDialects.h"
#include "paxText.h"

namespace kelvo::dialects {

namespace {

class MySQLDialect final : public Dialect {
public:
    MySQLDialect()
        : Dialect({xpDBSType_MySQL, "MySQL", "mysql", "`", "`", "", "", "_$", "_$",
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_DBUsers),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_DBUsers), true, "", false}) {}

    std::string TabName1(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.db, s) + "." + Q(t.name, s);
    }
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.db, s) + "." + Q(t.name, s);
    }
    // Quoted, the whole is written `db`.`table`: the record's signs around
    // it and the fixed "`.`" in the middle.
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        if (!NeedQuoteTable(t, s)) return std::string(t.db) + "." + std::string(t.name);
        const std::string_view ls = s.ls.empty() ? LeftSign() : s.ls;
        const std::string_view rs = s.rs.empty() ? RightSign() : s.rs;
        const std::string dq = QuoteIdentifier(t.db, "", rs);
        const std::string tq = QuoteIdentifier(t.name, "", rs);
        return std::string(ls) + dq.substr(0, dq.size() - rs.size()) + "`.`" + tq;
    }

    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const std::string n = pax::LCase(DataTypeID);
        if (InNames(n, {"tinyint", "smallint", "mediumint", "int", "bigint", "float", "double", "decimal"}))
            return xpAdoDataTypeType_Number;
        if (InNames(n, {"varchar", "text", "char", "enum", "set", "longtext", "longblob", "mediumtext",
                        "mediumblob", "blob", "tinytext", "tinyblob"}))
            return xpAdoDataTypeType_Char;
        if (InNames(n, {"date", "datetime", "timestamp", "time", "year"})) return xpAdoDataTypeType_Date;
        return xpAdoDataTypeType_Other;
    }

    // Type names in lower case; every type but the number types quoted
    // (backslash doubled too, see TextLiteral).
    Literal SQLValueText(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        if (IsNullValue(Value)) return Lit("NULL");
        const std::string n = pax::LCase(pax::Trim(DataTypeID));
        if (InNames(n, {"tinyint", "smallint", "mediumint", "int", "bigint", "float", "double", "decimal"}))
            return NumberLiteral(Value);
        return Lit(TextLiteral(Value));
    }
    // Exported INSERT statements are read back mostly by the mysql/mariadb
    // client, which drops a carriage return before a line feed and refuses
    // a NUL byte in its input: inside a text literal those become escapes
    // (the backslash is an escape character here anyway, see TextLiteral).
    std::string ResultValueLiteral(std::string_view TypeCode, std::string_view Value) const override {
        std::string lit = Dialect::ResultValueLiteral(TypeCode, Value);
        if (lit.find_first_of(std::string_view("\r\0\x1a", 3)) == std::string::npos) return lit;
        std::string out;
        out.reserve(lit.size() + 8);
        for (char c : lit) {
            if (c == '\r') out += "\\r";
            else if (c == '\0') out += "\\0";
            else if (c == '\x1a') out += "\\Z";
            else out += c;
        }
        return out;
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AtEnd; }
    // "select max(...)" could answer another session's row: the value this
    // session's insert generated, read in the same request.
    std::string NewIdentityStatement(const std::string&, const std::string&) const override {
        return "select LAST_INSERT_ID()";
    }
    // Defaults are shown as bare values; the current-time default is a
    // function, not a text.
    std::string CreateTableDefault(std::string_view DefaValue) const override {
        const std::string l = pax::LCase(pax::Trim(DefaValue));
        if (l.rfind("current_timestamp", 0) == 0 &&
            l.find_first_not_of("0123456789()", sizeof "current_timestamp" - 1) == std::string::npos)
            return std::string(DefaValue);
        return TextLiteral(DefaValue);
    }
    // A MySQL primary key has no name of its own; a unique key is written
    // with UNIQUE.
    std::string CreateKeyStatement(const KeyParts& k) const override {
        const std::string head = "ALTER TABLE " + k.table + " ADD ";
        switch (k.type) {
        case xpIdxType_PrimaryKey: return head + "PRIMARY KEY(" + k.columns + ")";
        case xpIdxType_TableConstraints:
        case xpIdxType_UniqueIndex: return head + "UNIQUE " + k.name + "(" + k.columns + ")";
        case xpIdxType_Index: return head + "INDEX " + k.name + "(" + k.columns + ")";
        case xpIdxType_FullText: return head + "FULLTEXT " + k.name + "(" + k.columns + ")";
        default: return {};
        }
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey) return "ALTER TABLE " + k.table + " DROP PRIMARY KEY";
        if (k.type == xpIdxType_ForeignKey) return {};
        return "DROP INDEX " + k.name + " ON " + k.table;
    }

    // Both the quote and the backslash doubled: with the server's default
    // escaping a backslash would otherwise take the next character with it
    // (a trailing backslash would swallow the closing quote); with
    // NO_BACKSLASH_ESCAPES the text still cannot leave its quotes.
    std::string TextLiteral(std::string_view value) const override {
        std::string out = "'";
        out.reserve(value.size() + 2);
        for (char c : value) {
            if (c == '\'' || c == '\\') out += c;
            out += c;
        }
        out += '\'';
        return out;
    }

protected:
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.db) && Plain(t.name); }
};

}  // namespace

const Dialect& MySQL() {
    static const MySQLDialect d;
    return d;
}

}  // namespace kelvo::dialects
