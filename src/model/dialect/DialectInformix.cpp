// Informix: names in double quotes, an owner with capitals quoted (owners
// are stored as written), names otherwise written bare; dirty reads only
// inside a transaction; numeric type codes.
#include "dialect/KelvoDialects.h"
#include "paxText.h"

namespace kelvo::dialects {

namespace {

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
