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
    // objects and catalogue
    // One database: the data source the live connection names, for the
    // driver that names one.
    DatabaseListRead DatabaseList(bool, bool, std::string_view Driver) const override {
        DatabaseListRead r;
        r.emptyReadsSchema = false;
        if (Driver == "[ASP]IBM DB2 ODBC DRIVER") r.keys = {"dsn"}, r.suffix = "(DSN)";
        return r;
    }
    ObjectListRead ObjectList(xpTabType type, bool includeSystem, const ObjectListContext&,
                              SqlParams&) const override {
        ObjectListRead r;
        r.from = ObjectListRead::From::Catalogue;
        r.variant = ListVariant(type, includeSystem, "systables", "tables", "views_all", "views", "procs_all", "procs");
        r.owner = {"", 0, true};
        r.name = {"", 1, true};
        return r;
    }
};

}  // namespace

const Dialect& DB2() {
    static const DB2Dialect d;
    return d;
}

}  // namespace kelvo::dialects
