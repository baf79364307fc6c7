// Oracle: names in double quotes and upper case unless quoted, so a name
// with a lower-case letter must be quoted; owner.name; type names.
#include "dialect/KelvoDialects.h"
#include "paxText.h"

// The Oracle date mask of the user's short date (DCItemPrincipals.cpp).
std::string GetOracleDateMask();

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
    const char* GatewayFilePart() const override { return "_ora"; }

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

    // Names upper-cased: the catalogue gives them as written. LONG is
    // long text, so it is quoted like the other texts.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        const std::string n = pax::UCase(pax::Trim(DataTypeID));
        if (InNames(n, {"NCHAR", "NVARCHAR2", "NCLOB"})) return Lit("N" + TextLiteral(Value));
        if (InNames(n, {"NUMBER", "DECIMAL", "INTEGER", "FLOAT", "REAL"})) return NumberLiteral(Value);
        if (n == "DATE") {
            // The browse select shows dates in the user's short date order;
            // a text that reads as no date is left to the server's own
            // date format.
            const bool dayFirst = GetOracleDateMask().rfind("DD", 0) == 0;
            pax::paxDate d;
            if (ReadDateValue(Value, dayFirst, d))
                return Lit("TO_DATE('" + MonthDayYearText(d) + "','MM/DD/YYYY HH24:MI:SS')");
            // Digits and separators that make no date (30 February, month
            // 13) are refused rather than stored as some other day.
            if (IsDateTimeText(pax::TrimWhite(Value), "/-.: "))
                return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            return Lit("TO_DATE(" + TextLiteral(Value) + ")");
        }
        return Lit(TextLiteral(Value));
    }
    std::string BrowseColumn(std::string_view DataTypeID, const std::string& c) const override {
        if (pax::UCase(pax::Trim(DataTypeID)) == "DATE")
            return "TO_CHAR(" + c + "," + TextLiteral(GetOracleDateMask()) + ") as " + c;
        return c;
    }
    std::string BinaryLiteral(std::string_view hexDigits) const override {
        return "HEXTORAW('" + std::string(hexDigits) + "')";
    }
    std::string CreateKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " ADD" + NL + "\tCONSTRAINT " + k.name +
                   (k.type == xpIdxType_PrimaryKey ? " PRIMARY KEY " : " UNIQUE ") + NL + "\t(" + k.columns + ")";
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex)
            return "CREATE " + std::string(k.isUnique ? "UNIQUE " : "") + "INDEX " + k.name + " ON " + k.table +
                   "(" + k.columns + ")";
        return {};
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " DROP" + NL + "\tCONSTRAINT " + k.name;
        return Dialect::DropKeyStatement(k);
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "oracle"}; }
    std::string ProductName(int32_t) const override { return "Oracle"; }
    RemarksStoreRules RemarksStore(int32_t) const override {
        return {.ownedTables = true, .upperOwner = true, .remarkLimit = 2000};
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
