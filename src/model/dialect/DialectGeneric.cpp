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
};

}  // namespace

const Dialect& Generic() {
    static const GenericDialect d;
    return d;
}

}  // namespace kelvo::dialects
