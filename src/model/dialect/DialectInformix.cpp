// Informix: names in double quotes, an owner with capitals quoted (owners
// are stored as written), names otherwise written bare; dirty reads only
// inside a transaction; numeric type codes.
#include "dialect/KelvoDialects.h"
#include "paxText.h"

namespace kelvo::dialects {

namespace {

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

class InformixDialect final : public Dialect {
public:
    InformixDialect()
        : Dialect({xpDBSType_Informix, "Informix", "informix", "\"", "\"", "", "", "_", "_$",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers) | PartBit(xpWhatDBRefresh_Roles) |
                       PartBit(xpWhatDBRefresh_Rules) | PartBit(xpWhatDBRefresh_Defaults),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers),
                   true, "set isolation to dirty read", true}) {}

    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.owner, s) + "." + P(t.name, s);
    }
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        if (NeedQuoteTable(t, s)) return Q(t.owner, s) + "." + P(t.name, s);
        return std::string(t.owner) + "." + std::string(t.name);
    }
    std::string FullSPName(const TableNameParts& t, const NameSigns& s) const override {
        return OwnerDotProcedure(t, s, false, false);
    }
    // Column names are written bare unless that is unsafe.
    std::string ColName1(std::string_view col, const NameSigns& s) const override {
        return Plain(col) ? std::string(col) : Q(col, s);
    }
    std::string TriggerName2(std::string_view w, std::string_view g, const NameSigns& s) const override {
        return Q(w, s) + "." + P(g, s);
    }
    std::string FullTriName(std::string_view w, std::string_view g, const NameSigns& s) const override {
        if (s.isLeftRight || !Plain(w) || !Plain(g)) return Q(w, s) + "." + P(g, s);
        return std::string(w) + "." + std::string(g);
    }

    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if ((id >= 1 && id <= 5) || id == 262) return xpAdoDataTypeType_Number;
        if (InList(id, {0, 12, 13, 15})) return xpAdoDataTypeType_Char;
        if (InList(id, {7, 10, 14})) return xpAdoDataTypeType_Date;
        if (id == 11) return xpAdoDataTypeType_Bin;
        if (id == 8) return xpAdoDataTypeType_Money;
        return xpAdoDataTypeType_Other;
    }

    // Date, DATETIME and INTERVAL values: a DATE goes through date('...');
    // DATETIME and INTERVAL literals carry their value without quotes, so
    // only the characters of a date or a time may stand there, and the
    // column's qualifier only words, digits and parentheses.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {0, 12, 13, 15})) {
            // Informix takes no line break inside a literal.
            std::string v = pax::ReplaceAll(Value, "\r\n", " ");
            v = pax::ReplaceAll(v, "\n", " ");
            return Lit(TextLiteral(v));
        }
        if ((id >= 1 && id <= 5) || id == 262 || id == 8) return NumberLiteral(Value);
        const std::string v = pax::TrimWhite(Value);
        if (id == 7) {
            if (!IsDateTimeText(v, "/-. ")) return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            return Lit("date(" + TextLiteral(v) + ")");
        }
        if (id == 10 || id == 14) {
            if (!IsDateTimeText(v, "-/:. ")) return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            const std::string q = pax::Trim(pax::TrimWhite(AppValue));
            for (char c : q)
                if (!(IsAsciiLetterOrDigit(c) || c == ' ' || c == '(' || c == ')'))
                    return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            return Lit((id == 10 ? "datetime(" : "interval(") + v + ") " + q);
        }
        return Lit(TextLiteral(Value));
    }
    std::string BrowseColumn(std::string_view DataTypeID, const std::string& c) const override {
        if (InList(TypeNumber(DataTypeID), {7, 10, 14})) return "''||" + c + "||''" + c;
        return c;
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    LimitWord BrowseLimitWord() const override { return {"FIRST", "10"}; }
    const char* GatewayFilePart() const override { return "_ifx"; }
    std::string ProcedureSkeletonTail() const override { return " ()" + NL + "end procedure;" + NL; }
    bool EditsObjectScripts() const override { return true; }
    std::string NewObjectOwnerPrefix(const std::string& userName) const override { return userName + "."; }
    std::string CreateKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " ADD CONSTRAINT" + NL + "\t" +
                   (k.type == xpIdxType_PrimaryKey ? " PRIMARY KEY " : " UNIQUE ") + "(" + k.columns + ")" +
                   " CONSTRAINT " + k.name;
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex)
            return "CREATE " + std::string(k.type == xpIdxType_UniqueIndex ? "UNIQUE " : "") +
                   (k.isClustered ? "CLUSTER " : "") + "INDEX " + k.name + " ON " + k.table + "(" + k.columns + ")";
        return {};
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "informix"}; }
    std::string ProductName(int32_t) const override { return "Informix"; }
    RemarksStoreRules RemarksStore(int32_t) const override { return {.remarkLimit = 1000, .paddedRemark = true}; }

protected:
    bool CaseForcesTableQuotes(const TableNameParts& t) const override { return pax::HasUCase(t.owner); }
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.owner) && Plain(t.name); }
};

}  // namespace

const Dialect& Informix() {
    static const InformixDialect d;
    return d;
}

}  // namespace kelvo::dialects
