// The generic data-access dialect: FoxPro, dBase, Visual FoxPro, Paradox,
// Excel and drivers of no known system. Their drivers differ in how they
// quote, so no quote characters are assumed: names are written as they
// are, and a catalogue statement refuses a name it cannot write bare.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

class GenericDialect final : public Dialect {
public:
    GenericDialect()
        : Dialect({xpDBSType_Unknow, "generic data access", "generic", "", "", "", "", "_", "_",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   false, "", false}) {}

    // remarks and SQL text
    // The systems served here differ: the caller's system number tells
    // them apart.
    SqlTextRules SqlText(int32_t system) const override {
        return {.bracketNames = system == xpDBSType_Excel || system == xpDBSType_FoxPro || system == xpDBSType_VFP};
    }
    std::string ProductName(int32_t system) const override {
        switch (system) {
        case xpDBSType_FoxPro: return "FoxPro";
        case xpDBSType_dBase3: return "dBase III";
        case xpDBSType_VFP: return "Visual FoxPro";
        case xpDBSType_Paradox: return "Paradox";
        case xpDBSType_Excel: return "Excel";
        default: return Dialect::ProductName(system);
        }
    }
    // dBase and Visual FoxPro find the store's tables in the driver's table
    // list.
    RemarksStoreRules RemarksStore(int32_t system) const override {
        return {.schemaLookup = system == xpDBSType_dBase3 || system == xpDBSType_VFP};
    }
};

}  // namespace

const Dialect& Generic() {
    static const GenericDialect d;
    return d;
}

}  // namespace kelvo::dialects
