// IBM DB2: names in double quotes (the only delimiter it knows), plain
// names folded to upper case by the server; the platform's data-access
// type codes.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

class DB2Dialect final : public Dialect {
public:
    DB2Dialect()
        : Dialect({xpDBSType_DB2, "DB2", "db2", "\"", "\"", "", "", "", "_",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   false, "", false}) {}
    const char* GatewayFilePart() const override { return "_db2"; }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "db2"}; }
    std::string ProductName(int32_t) const override { return "DB2"; }
};

}  // namespace

const Dialect& DB2() {
    static const DB2Dialect d;
    return d;
}

}  // namespace kelvo::dialects
