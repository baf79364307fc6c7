// Oracle: names in double quotes and upper case unless quoted, so a name
// with a lower-case letter must be quoted; owner.name; type names.
#include "dialect/KelvoDialects.h"
#include "paxText.h"

namespace kelvo::dialects {

namespace {

class OracleDialect final : public Dialect {
public:
    OracleDialect()
        : Dialect({xpDBSType_Oracle, "Oracle", "oracle", "\"", "\"", "", "", "", "_$#",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   false, "", false}) {}

    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return P(t.owner, s) + "." + Q(t.name, s);
    }
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        if (NeedQuoteTable(t, s)) return P(t.owner, s) + "." + Q(t.name, s);
        return std::string(t.owner) + "." + std::string(t.name);
    }
    std::string FullSPName(const TableNameParts& t, const NameSigns& s) const override {
        return OwnerDotProcedure(t, s, false, true);
    }
    std::string ColName1(std::string_view col, const NameSigns& s) const override {
        if (pax::HasLCase(col)) return Q(col, s);
        return Dialect::ColName1(col, s);
    }
    std::string TriggerName2(std::string_view w, std::string_view g, const NameSigns& s) const override {
        return P(w, s) + "." + Q(g, s);
    }
    std::string FullTriName(std::string_view w, std::string_view g, const NameSigns& s) const override {
        if (s.isLeftRight || !Plain(w) || !Plain(g)) return P(w, s) + "." + Q(g, s);
        return std::string(w) + "." + std::string(g);
    }

    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const std::string n = pax::UCase(DataTypeID);
        if (InNames(n, {"LONG", "NUMBER", "DECIMAL", "INTEGER", "FLOAT", "REAL"})) return xpAdoDataTypeType_Number;
        if (InNames(n, {"CHAR", "VARCHAR2", "NCHAR", "NVARCHAR2", "CLOB", "NCLOB", "ROWID", "NROWID"}))
            return xpAdoDataTypeType_Char;
        if (n == "DATE") return xpAdoDataTypeType_Date;
        if (InNames(n, {"RAW", "LONG RAW", "BLOB", "BFILE"})) return xpAdoDataTypeType_Bin;
        return xpAdoDataTypeType_Other;
    }

protected:
    bool CaseForcesTableQuotes(const TableNameParts& t) const override { return pax::HasLCase(t.name); }
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.owner) && Plain(t.name); }
};

}  // namespace

const Dialect& Oracle() {
    static const OracleDialect d;
    return d;
}

}  // namespace kelvo::dialects
