// Microsoft Access: names in [brackets], no owner and no database in a
// name (the database is the file), the platform's data-access type codes.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

class AccessDialect final : public Dialect {
public:
    AccessDialect()
        : Dialect({xpDBSType_Access, "Access", "access", "[", "]", "\"", "\"", "_", "_",
                   PartBit(xpWhatDBRefresh_Tables), PartBit(xpWhatDBRefresh_Tables), false, "", false}) {}

    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override { return Q(t.name, s); }
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        return NeedQuoteTable(t, s) ? Q(t.name, s) : std::string(t.name);
    }

    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    LimitWord BrowseLimitWord() const override { return {"TOP", "10"}; }
    bool ReadsSystemObjects() const override { return false; }
    std::string DatePlaceholder() const override { return "##"; }
    std::string CreateKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey)
            return "ALTER TABLE " + k.table + " ADD" + NL + "\tCONSTRAINT " + k.name + " PRIMARY KEY" + NL + "\t(" +
                   k.columns + ")";
        return Dialect::CreateKeyStatement(k);
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_FullText || k.type == xpIdxType_ForeignKey) return {};
        return "DROP INDEX " + k.name + " ON " + k.table;
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "access", .bracketNames = true}; }
    std::string ProductName(int32_t) const override { return "Access"; }
    RemarksStoreRules RemarksStore(int32_t) const override { return {.schemaLookup = true}; }
};

}  // namespace

const Dialect& Access() {
    static const AccessDialect d;
    return d;
}

}  // namespace kelvo::dialects
