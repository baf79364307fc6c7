// Sybase ASE: names in [brackets], which the server accepts whatever its
// quoted_identifier setting (double quotes only with it on, so they are
// the second pair); names otherwise written as the other systems write
// them; numeric type ids of its own.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

// The naming methods are not overridden here, so table, procedure and trigger names come from
// Dialect itself; the first refresh mask has five parts and the second four.
class SybaseDialect final : public Dialect {
public:
    SybaseDialect()
        : Dialect({xpDBSType_SyBase, "Sybase", "sybase", "[", "]", "\"", "\"", "_", "_@$#",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   true, "", false}) {}

    // As in the FixedDataTypes table below: 5 to 8 are tinyint, smallint, int and float; 10, 13,
    // 14 and 23 are numeric, intn, floatn and real; 26 to 28 are decimal, decimaln and numericn.
    // bit (16) and image (20) count as Bin, while timestamp (80) falls to Other.
    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if ((id >= 5 && id <= 8) || InList(id, {10, 13, 14, 23}) || (id >= 26 && id <= 28))
            return xpAdoDataTypeType_Number;
        if (InList(id, {1, 2, 18, 19, 24, 25})) return xpAdoDataTypeType_Char;
        if (InList(id, {12, 15, 22})) return xpAdoDataTypeType_Date;
        if (InList(id, {3, 4, 16, 20, 98})) return xpAdoDataTypeType_Bin;
        if (InList(id, {11, 17, 21})) return xpAdoDataTypeType_Money;
        return xpAdoDataTypeType_Other;
    }

    // Dates are quoted and escaped like text; numbers must be plain
    // numbers; binary values hex strings.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        // The checks run in order: character types and the three date types become text literals;
        // binary (3) and varbinary (4) go through HexLiteral; sql_variant (98) is hex when
        // non-empty and hex, otherwise text, and unlike SQL Server it never takes an N prefix.
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {1, 2, 18, 19, 24, 25, 12, 15, 22})) return Lit(TextLiteral(Value));
        if (InList(id, {3, 4})) return HexLiteral(Value);
        if (id == 98) return IsHexValue(Value) && !Value.empty() ? HexLiteral(Value) : Lit(TextLiteral(Value));
        // bit is handed to LogicLiteral with "1", the same argument SQL Server passes.
        if (id == 16) return LogicLiteral(Value, "1");
        // The money types are written as plain numbers alongside the integer, float and decimal
        // ids; image, timestamp and any unknown id fall through to text.
        if ((id >= 5 && id <= 8) || InList(id, {10, 13, 14, 23, 11, 17, 21}) || (id >= 26 && id <= 28))
            return NumberLiteral(Value);
        return Lit(TextLiteral(Value));
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    LimitWord BrowseLimitWord() const override { return {"TOP", "10"}; }
    const char* GatewayFilePart() const override { return "_syb"; }
    bool ShowsOtherDatabases() const override { return true; }
    // The hex digits follow 0x unquoted, so "FF" becomes 0xFF.
    std::string BinaryLiteral(std::string_view hexDigits) const override { return "0x" + std::string(hexDigits); }

    // records
    std::string GridText(std::string_view DataTypeID, const std::string& v) const override {
        // image (20) has its quotes stripped like the text types here, even though DataTypeType
        // counts it as Bin.
        const int32_t t = GridTypeCode(DataTypeID);
        if (InList(t, {1, 2, 18, 19, 20, 24, 25})) return StripQuotes(v);
        if (InList(t, {3, 4, 98})) return With0x(v);
        if (InList(t, {12, 15, 22})) return NoQuotes(v);
        return v;
    }

    // principals
    std::span<const FixedDataType> FixedDataTypes() const override {
        // Lengths stop at 255 and decimal and numeric precision at 17; bit is the only row whose
        // last field is false.
        static constexpr DataType types[] = {
            {"3", "binary", PLength, 255, 1, false, "", "", true},
            {"16", "bit", PNone, 0, 0, false, "", "", false},
            {"1", "char", PLength, 255, 1, false, "", "", true},
            {"12", "datetime", PNone, 0, 0, false, "", "", true},
            {"15", "datetimn", PNone, 0, 0, false, "", "", true},
            {"26", "decimal", POptPrecScale, 17, 1, false, "", "", true},
            {"27", "decimaln", POptPrecScale, 17, 1, false, "", "", true},
            {"8", "float", PNone, 0, 0, false, "", "", true},
            {"14", "floatn", PNone, 0, 0, false, "", "", true},
            {"20", "image", PNone, 0, 0, true, "", "", true},
            {"7", "int", PNone, 0, 0, false, "", "", true},
            {"13", "intn", PNone, 0, 0, false, "", "", true},
            {"11", "money", PNone, 0, 0, false, "", "", true},
            {"17", "moneyn", PNone, 0, 0, false, "", "", true},
            {"24", "nchar", PLength, 255, 1, false, "", "", true},
            {"10", "numeric", POptPrecScale, 17, 1, false, "", "", true},
            {"28", "numericn", POptPrecScale, 17, 1, false, "", "", true},
            {"25", "nvarchar", PLength, 255, 1, false, "", "", true},
            {"23", "real", PNone, 0, 0, false, "", "", true},
            {"22", "smalldatetime", PNone, 0, 0, false, "", "", true},
            {"6", "smallint", PNone, 0, 0, false, "", "", true},
            {"21", "smallmoney", PNone, 0, 0, false, "", "", true},
            {"98", "sql_variant", PNone, 0, 0, false, "", "", true},
            {"18", "sysname", PNone, 0, 0, false, "", "", true},
            {"19", "text", PNone, 0, 0, true, "", "", true},
            {"80", "timestamp", PNone, 0, 0, false, "", "", true},
            {"5", "tinyint", PNone, 0, 0, false, "", "", true},
            {"4", "varbinary", PLength, 255, 1, false, "", "", true},
            {"2", "varchar", PLength, 255, 1, false, "", "", true},
        };
        return types;
    }
    ColumnTypeNaming ColumnTypeNamedBy() const override { return ColumnTypeNaming::ById; }
    // Database users are shown, though none are read.
    PrincipalRead PrincipalReadOf(PrincipalKind k) const override {
        // Every other field keeps its default, so no statement or field names are set for any
        // kind.
        PrincipalRead r;
        r.listsEntries = k == PrincipalKind::DBUsers;
        return r;
    }
    // objects and catalogue
    DefaultDatabaseKeys DefaultDatabase(xpScriptType kind) const override {
        // ASP connections name the default database under the key DB, and every other script kind
        // uses database.
        if (kind == xpScriptType_ASP) return {{"DB"}, true, ""};
        return {{"database"}, true, ""};
    }
    // The other databases only when they are to be shown; the system
    // databases only with the system objects.
    DatabaseListRead DatabaseList(bool includeSystem, bool showOthers, std::string_view) const override {
        // Unlike SQL Server, includeSystem matters only when other databases are shown; for
        // example showOthers false gives "only_default" either way, and passDefault is false only
        // for "all".
        DatabaseListRead r;
        r.fromCatalogue = true;
        r.variant = !showOthers ? "only_default" : (includeSystem ? "all" : "no_system");
        r.passDefault = r.variant != "all";
        r.name = {"name", 0};
        r.crDate = {"crdate", 1};
        return r;
    }
    ObjectListRead ObjectList(xpTabType type, bool includeSystem, const ObjectListContext& c,
                              SqlParams& params) const override {
        // The type is bound as "type" here, not "xtype"; only id, owner and name are mapped, so no
        // creation or reference dates are read.
        params.Id("db", std::string(c.db)).Text("type", SysObjectsType(type));
        ObjectListRead r;
        r.from = ObjectListRead::From::Catalogue;
        r.variant = includeSystem ? "all" : "no_system";
        r.id = {"id", 0};
        r.owner = {"username", 1};
        r.name = {"name", 2};
        return r;
    }
    // Procedures and triggers can be dropped, but MakesTriggers is not overridden here, unlike SQL
    // Server.
    bool DropsProcedures() const override { return true; }
    bool DropsTriggers() const override { return true; }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "sybase", .bracketNames = true}; }
    std::string ProductName(int32_t) const override { return "SyBase SQL Server"; }
    // Only the remark limit and the one-batch creation are set; the owner-related fields that SQL
    // Server sets keep their defaults.
    RemarksStoreRules RemarksStore(int32_t) const override {
        return {.remarkLimit = 2000, .createsAsOneStatement = true};
    }
};

}  // namespace

const Dialect& Sybase() {
    // Built once on first call, like SQLServer() above; callers hold a reference to this single
    // instance.
    static const SybaseDialect d;
    return d;
}

}  // namespace kelvo::dialects
