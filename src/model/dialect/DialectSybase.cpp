// Sybase ASE: names in [brackets], which the server accepts whatever its
// quoted_identifier setting (double quotes only with it on, so they are
// the second pair); names otherwise written as the other systems write
// them; numeric type ids of its own.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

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
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {1, 2, 18, 19, 24, 25, 12, 15, 22})) return Lit(TextLiteral(Value));
        if (InList(id, {3, 4})) return HexLiteral(Value);
        if (id == 98) return IsHexValue(Value) && !Value.empty() ? HexLiteral(Value) : Lit(TextLiteral(Value));
        if (id == 16) return LogicLiteral(Value, "1");
        if ((id >= 5 && id <= 8) || InList(id, {10, 13, 14, 23, 11, 17, 21}) || (id >= 26 && id <= 28))
            return NumberLiteral(Value);
        return Lit(TextLiteral(Value));
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    LimitWord BrowseLimitWord() const override { return {"TOP", "10"}; }
    const char* GatewayFilePart() const override { return "_syb"; }
    bool ShowsOtherDatabases() const override { return true; }
    std::string BinaryLiteral(std::string_view hexDigits) const override { return "0x" + std::string(hexDigits); }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "sybase", .bracketNames = true}; }
    std::string ProductName(int32_t) const override { return "SyBase SQL Server"; }
    RemarksStoreRules RemarksStore(int32_t) const override {
        return {.remarkLimit = 2000, .createsAsOneStatement = true};
    }
};

}  // namespace

const Dialect& Sybase() {
    static const SybaseDialect d;
    return d;
}

}  // namespace kelvo::dialects
