// IBM DB2: names in double quotes (the only delimiter it knows), plain
// names folded to upper case by the server; the platform's data-access
// type codes.
#include "dialect/KelvoDialects.h"

namespace kelvo::dialects {

namespace {

// DB2 names are quoted with double quotes only; everything else about it is the catalogue
// statements and the fixed type list.
class DB2Dialect final : public Dialect {
public:
    // Double quotes stand as both name signs. Both part masks hold the same four bits (system
    // tables, tables, views and procedures), only listed in a different order.
    DB2Dialect()
        : Dialect({xpDBSType_DB2, "DB2", "db2", "\"", "\"", "", "", "", "_",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   false, "", false}) {}
    // This is the part of the gateway file's name that marks DB2.
    const char* GatewayFilePart() const override { return "_db2"; }

    // principals
    std::span<const FixedDataType> FixedDataTypes() const override {
        // No entry has a type code (`nullptr`), so each DB2 type is known by its name alone.
        // VARCHAR and VARGRAPHIC must be given a length, while CHAR, GRAPHIC and FLOAT take one
        // optionally.
        static constexpr DataType types[] = {
            {nullptr, "INT", PNone, 0, 0, false, "", "", true},
            {nullptr, "SMALLINT", PNone, 0, 0, false, "", "", true},
            {nullptr, "FLOAT", POptLength, 53, 2, false, "", "", true},
            {nullptr, "NUMERIC", POptPrecScale, 31, 30, false, "", "", true},
            {nullptr, "DECIMAL", POptPrecScale, 31, 30, false, "", "", true},
            {nullptr, "CHAR", POptLength, 254, 1, true, "", "", true},
            {nullptr, "VARCHAR", PLength, 32672, 0, false, "", "", true},
            {nullptr, "LONG VARCHAR", PNone, 0, 0, false, "", "", true},
            {nullptr, "TIMESTAMP", PNone, 0, 0, false, "", "", true},
            {nullptr, "GRAPHIC", POptLength, 127, 0, false, "", "", true},
            {nullptr, "VARGRAPHIC", PLength, 16336, 0, false, "", "", true},
            {nullptr, "LONG VARGRAPHIC", PNone, 0, 0, false, "", "", true},
            {nullptr, "REAL", PNone, 0, 0, false, "", "", true},
            {nullptr, "DOUBLE", PNone, 0, 0, false, "", "", true},
        };
        // The array is static, so the span returned over it stays valid after the call.
        return types;
    }
    // objects and catalogue
    // One database: the data source the live connection names, for the
    // driver that names one.
    DatabaseListRead DatabaseList(bool, bool, std::string_view Driver) const override {
        // Every driver gets this record with `emptyReadsSchema` off; only one driver adds
        // anything.
        DatabaseListRead r;
        r.emptyReadsSchema = false;
        // The comparison is exact and case-sensitive. That one driver string alone reads the
        // database name from the "dsn" key and shows it with the "(DSN)" suffix.
        if (Driver == "[ASP]IBM DB2 ODBC DRIVER") r.keys = {"dsn"}, r.suffix = "(DSN)";
        return r;
    }
    ObjectListRead ObjectList(xpTabType type, bool includeSystem, const ObjectListContext&,
                              SqlParams&) const override {
        ObjectListRead r;
        r.from = ObjectListRead::From::Catalogue;
        // `ListVariant` picks the catalogue statement from the object type and from whether system
        // objects are wanted.
        r.variant = ListVariant(type, includeSystem, "systables", "tables", "views_all", "views", "procs_all", "procs");
        // Owner and name are taken by position, columns 0 and 1, since no column names are given.
        r.owner = {"", 0, true};
        r.name = {"", 1, true};
        return r;
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "db2"}; }
    std::string ProductName(int32_t) const override { return "DB2"; }
};

}  // namespace

// The dialect is a single static instance, built on the first call.
const Dialect& DB2() {
    static const DB2Dialect d;
    return d;
}

}  // namespace kelvo::dialects
