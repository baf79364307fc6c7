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
