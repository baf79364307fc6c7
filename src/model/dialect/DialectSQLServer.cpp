// Microsoft SQL Server: names in [brackets] (double quotes accepted too),
// database.owner.name, numbered procedures, numeric type ids.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

class SQLServerDialect final : public Dialect {
public:
    SQLServerDialect()
        : Dialect({xpDBSType_SQLServer, "SQL Server", "sqlserver", "[", "]", "\"", "\"", "_", "_@$#",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers) | PartBit(xpWhatDBRefresh_Roles) |
                       PartBit(xpWhatDBRefresh_Rules) | PartBit(xpWhatDBRefresh_Defaults),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers) | PartBit(xpWhatDBRefresh_Roles) |
                       PartBit(xpWhatDBRefresh_Rules) | PartBit(xpWhatDBRefresh_Defaults),
                   true, "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", false}) {}

    std::string TabName1(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.db, s) + "." + Q(t.owner, s) + "." + Q(t.name, s);
    }
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.owner, s) + "." + Q(t.name, s);
    }
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        if (NeedQuoteTable(t, s)) return Q(t.owner, s) + "." + Q(t.name, s);
        return std::string(t.owner) + "." + std::string(t.name);
    }
    // The catalogue lists a procedure as name;1; the ";1" is its first
    // (and usually only) number, not part of the name.
    std::string SPName(std::string_view TabName) const override {
        if (TabName.size() >= 2 && TabName.substr(TabName.size() - 2) == ";1")
            return std::string(TabName.substr(0, TabName.size() - 2));
        return std::string(TabName);
    }
    // A numbered procedure is written name;n: the number stays outside the
    // quotes.
    std::string FullSPName(const TableNameParts& t, const NameSigns& s) const override {
        return OwnerDotProcedure(t, s, true, false);
    }
    std::string TriggerName2(std::string_view, std::string_view g, const NameSigns& s) const override {
        return Q(g, s);
    }
    std::string FullTriName(std::string_view, std::string_view g, const NameSigns& s) const override {
        return (s.isLeftRight || !Plain(g)) ? Q(g, s) : std::string(g);
    }

    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {36, 48, 52, 56, 59, 62, 106, 108, 127})) return xpAdoDataTypeType_Number;
        if (InList(id, {35, 99, 167, 175, 231, 239, 256})) return xpAdoDataTypeType_Char;
        if (InList(id, {58, 61})) return xpAdoDataTypeType_Date;
        if (InList(id, {34, 98, 104, 165, 173})) return xpAdoDataTypeType_Bin;
        if (InList(id, {60, 122})) return xpAdoDataTypeType_Money;
        return xpAdoDataTypeType_Other;
    }

    // Unicode columns take N'...' so that characters outside the
    // database's code page are stored as typed. Dates are quoted and
    // escaped like text; numbers must be plain numbers.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {99, 231, 239, 256})) return Lit("N" + TextLiteral(Value));
        if (InList(id, {34, 35, 167, 175, 36, 58, 61})) return Lit(TextLiteral(Value));
        if (id == 104) return LogicLiteral(Value, "1");
        if (InList(id, {48, 52, 56, 59, 62, 106, 108, 127, 60, 122})) return NumberLiteral(Value);
        if (InList(id, {165, 173})) return HexLiteral(Value);
        // sql_variant: a hex string as binary, anything else as text.
        if (id == 98) return IsHexValue(Value) && !Value.empty() ? HexLiteral(Value) : Lit("N" + TextLiteral(Value));
        return Lit(TextLiteral(Value));
    }
    std::string BrowseColumn(std::string_view DataTypeID, const std::string& c) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if (id == 58 || id == 61) return "Convert(varchar(23)," + c + ",121) as " + c;
        return c;
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    LimitWord BrowseLimitWord() const override { return {"TOP", "10"}; }
    const char* GatewayFilePart() const override { return "_mssql"; }
    bool ShowsOtherDatabases() const override { return true; }
    // The ASP.NET gateway passes a connect timeout to SQL Server's provider only.
    bool TakesConnTimeout(xpScriptType kind) const override {
        return kind == xpScriptType_ASP || kind == xpScriptType_ASP_NET;
    }
    std::string BinaryLiteral(std::string_view hexDigits) const override { return "0x" + std::string(hexDigits); }
    std::string ProcedureSkeletonTail() const override { return " as " + NL; }
    bool EditsObjectScripts() const override { return true; }
    std::string NewObjectOwnerPrefix(const std::string& userName) const override {
        (void)userName;
        return "dbo.";
    }
    std::string TriggerSkeleton(const std::string& trigger, const std::string& table) const override {
        return "CREATE  TRIGGER " + trigger + " ON " + table + NL + "FOR INSERT, UPDATE, DELETE" + NL + "AS" + NL;
    }
    std::string CreateKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " ADD" + NL + "\tCONSTRAINT " + k.name +
                   (k.type == xpIdxType_PrimaryKey ? " PRIMARY KEY " : " UNIQUE ") +
                   (k.isClustered ? "CLUSTERED " : "NONCLUSTERED ") + NL + "\t(" + k.columns + ")";
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex)
            return "CREATE " + std::string(k.isUnique ? "UNIQUE " : "") + (k.isClustered ? "CLUSTERED " : "") +
                   "INDEX " + k.name + " ON " + k.table + "(" + k.columns + ")";
        return {};
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " DROP" + NL + "\tCONSTRAINT " + k.name;
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex) return "DROP INDEX " + k.qualifiedIndex;
        return {};
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "sqlserver", .bracketNames = true}; }
    std::string ProductName(int32_t) const override { return "Microsoft SQL Server"; }
    // The store belongs to dbo unless another owner is set; the lookup
    // statement answers bare names; the statements that make the store
    // travel as one batch.
    RemarksStoreRules RemarksStore(int32_t) const override {
        return {.ownedTables = true,
                .defaultOwner = "dbo",
                .remarkLimit = 2000,
                .lookupAddsOwner = true,
                .createsAsOneStatement = true};
    }

protected:
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.owner) && Plain(t.name); }
};

}  // namespace

const Dialect& SQLServer() {
    static const SQLServerDialect d;
    return d;
}

}  // namespace kelvo::dialects
