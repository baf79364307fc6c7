// Informix: names in double quotes, an owner with capitals quoted (owners
// are stored as written), names otherwise written bare; dirty reads only
// inside a transaction; numeric type codes.
#include "dialect/KelvoDialects.h"
#include "SubStr.h"
#include "KelvoRecords.h"
#include "KelvoItems.h"
#include "paxText.h"

namespace kelvo::dialects {

namespace {

// This tests plain ASCII ranges, with no locale involved, so only the letters a–z and A–Z and the
// digits 0–9 pass.
bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Informix writes an owner before every table, procedure and trigger name, and its types are known
// by numeric codes held as text.
class InformixDialect final : public Dialect {
public:
    // Double quotes serve as the name signs, and "_$" is given as the second character set. The
    // statement passed near the end is the dirty-read setting.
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

    // The owner always goes through `Q` and the name through `P`, joined by a dot.
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.owner, s) + "." + P(t.name, s);
    }
    // This quotes exactly as `TabName2` does when `NeedQuoteTable` says so; otherwise it writes
    // the bare owner.name.
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        if (NeedQuoteTable(t, s)) return Q(t.owner, s) + "." + P(t.name, s);
        return std::string(t.owner) + "." + std::string(t.name);
    }
    // `OwnerDotProcedure` is called with both of its flags false.
    std::string FullSPName(const TableNameParts& t, const NameSigns& s) const override {
        return OwnerDotProcedure(t, s, false, false);
    }
    // Column names are written bare unless that is unsafe.
    std::string ColName1(std::string_view col, const NameSigns& s) const override {
        // For example, a plain name like "col1" is written as it is.
        return Plain(col) ? std::string(col) : Q(col, s);
    }
    std::string TriggerName2(std::string_view w, std::string_view g, const NameSigns& s) const override {
        return Q(w, s) + "." + P(g, s);
    }
    std::string FullTriName(std::string_view w, std::string_view g, const NameSigns& s) const override {
        // Both parts are written bare only when neither sign mode `isLeftRight` is set and the
        // owner and trigger name are both plain.
        if (s.isLeftRight || !Plain(w) || !Plain(g)) return Q(w, s) + "." + P(g, s);
        return std::string(w) + "." + std::string(g);
    }

    // The code is read by `TypeNumber`, and the same groups come back in `TypedLiteral` and
    // `GridText`. For example, "262" (serial in `FixedDataTypes`) counts as a number and "11"
    // (byte) as binary.
    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if ((id >= 1 && id <= 5) || id == 262) return xpAdoDataTypeType_Number;
        if (InList(id, {0, 12, 13, 15})) return xpAdoDataTypeType_Char;
        if (InList(id, {7, 10, 14})) return xpAdoDataTypeType_Date;
        if (id == 11) return xpAdoDataTypeType_Bin;
        if (id == 8) return xpAdoDataTypeType_Money;
        return xpAdoDataTypeType_Other;
    }

    // Date, DATETIME and INTERVAL values: a DATE goes through date('...');
    // DATETIME and INTERVAL literals carry their value without quotes, so
    // only the characters of a date or a time may stand there, and the
    // column's qualifier only words, digits and parentheses.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {0, 12, 13, 15})) {
            // Informix takes no line break inside a literal.
            std::string v = pax::ReplaceAll(Value, "\r\n", " ");
            // CRLF is replaced before a lone LF, so each pair gives one space rather than two; a
            // lone CR is left as it is.
            v = pax::ReplaceAll(v, "\n", " ");
            return Lit(TextLiteral(v));
        }
        // Money (8) and serial (262) are written as numbers, the same as codes 1 to 5.
        if ((id >= 1 && id <= 5) || id == 262 || id == 8) return NumberLiteral(Value);
        // The date checks use the trimmed text, while the fallback at the end still quotes the
        // untrimmed `Value`.
        const std::string v = pax::TrimWhite(Value);
        if (id == 7) {
            // "/-. " lists the separators a DATE value may hold.
            if (!IsDateTimeText(v, "/-. ")) return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            return Lit("date(" + TextLiteral(v) + ")");
        }
        if (id == 10 || id == 14) {
            // DATETIME and INTERVAL also allow ':' so a time can stand in the value.
            if (!IsDateTimeText(v, "-/:. ")) return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            // The column's qualifier comes from `AppValue` and is stripped of white space and then
            // trimmed again before its characters are checked.
            const std::string q = pax::Trim(pax::TrimWhite(AppValue));
            for (char c : q)
                if (!(IsAsciiLetterOrDigit(c) || c == ' ' || c == '(' || c == ')'))
                    return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            // For example, the value "10:15:00" with `AppValue` " hour to second " gives
            // "datetime(10:15:00) hour to second".
            return Lit((id == 10 ? "datetime(" : "interval(") + v + ") " + q);
        }
        // Every other code, such as byte (11), is written as a quoted text.
        return Lit(TextLiteral(Value));
    }
    std::string BrowseColumn(std::string_view DataTypeID, const std::string& c) const override {
        // For a column d, this gives "''||d||''d": concatenating with empty texts turns the value
        // into a text, and the trailing name serves as its alias.
        if (InList(TypeNumber(DataTypeID), {7, 10, 14})) return "''||" + c + "||''" + c;
        return c;
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    // With `BrowseLimitPlace`, the browse statement takes FIRST 10 right after SELECT.
    LimitWord BrowseLimitWord() const override { return {"FIRST", "10"}; }
    const char* GatewayFilePart() const override { return "_ifx"; }
    // Appended after a new procedure's name, this gives an empty parameter list and the closing
    // "end procedure;" line.
    std::string ProcedureSkeletonTail() const override { return " ()" + NL + "end procedure;" + NL; }
    bool EditsObjectScripts() const override { return true; }
    std::string NewObjectOwnerPrefix(const std::string& userName) const override { return userName + "."; }
    std::string CreateKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " ADD CONSTRAINT" + NL + "\t" +
                   (k.type == xpIdxType_PrimaryKey ? " PRIMARY KEY " : " UNIQUE ") + "(" + k.columns + ")" +
                   " CONSTRAINT " + k.name;
        // UNIQUE and CLUSTER are each added only when the key is a unique index or is clustered.
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex)
            return "CREATE " + std::string(k.type == xpIdxType_UniqueIndex ? "UNIQUE " : "") +
                   (k.isClustered ? "CLUSTER " : "") + "INDEX " + k.name + " ON " + k.table + "(" + k.columns + ")";
        // Foreign keys, full-text keys and any other type get no create statement.
        return {};
    }


    // records
    PropertyTraits Properties() const override {
        // The database owner and column default traits are switched on; the rest keep their
        // defaults.
        PropertyTraits p;
        p.dbOwner = true;
        p.columnDefault = true;
        return p;
    }
    // Its AppValue is shown as the column's automatic value.
    AttrRows ColumnAttrRows(const ColItem& c) const override {
        // The filter drops the AppValue row from the listed attributes, matching its name
        // regardless of case.
        return {c.ssInformix, [](std::string_view n, bool) { return !pax::IEquals(n, "AppValue"); }};
    }
    bool ScriptNamesBeforeParen() const override { return true; }
    std::string DefaultObjectOwner(const std::string& userName) const override { return userName; }
    bool SendsUnixLineEnds() const override { return true; }
    void AddColumnAttrs(ColItem& c) const override {
        static const KelvoAttrDef d[] = {{"AppValue", "附加值", xpSubStrVarType_String}};
        // The count 1 must match the one entry in `d`.
        c.ssInformix = NewAttrSubStr("ColItem.ssInformix", d, 1);
    }
    // Informix users use the layout from `SqlServerUserAttrs`, stored under their own key.
    void AddUserAttrs(DBUserItem& u) const override { u.ssInformix = SqlServerUserAttrs("DBUserItem.ssInformix"); }
    // This reads the same field that `ColumnAttrRows` keeps out of the attribute list.
    std::string ColumnAppValue(const ColItem& c) const override { return SubStrField(c.ssInformix, "AppValue"); }
    std::string GridText(std::string_view DataTypeID, const std::string& v) const override {
        // The code is read with `GridTypeCode`, not `TypeNumber`. Text codes lose their quotes,
        // date codes go through `NoQuotes`, and any other value is shown unchanged.
        const int32_t t = GridTypeCode(DataTypeID);
        if (InList(t, {0, 12, 13, 15})) return StripQuotes(v);
        if (InList(t, {7, 10, 14})) return NoQuotes(v);
        return v;
    }
    // principals
    std::span<const FixedDataType> FixedDataTypes() const override {
        // The same qualifier list serves both datetime and interval, the only `PFunction` entries
        // below.
        static constexpr const char* kQualifiers =
            "<year to year><year to month><year to day><year to hour><year to minute><year to second>"
            "<year to fraction(3)><month to month><month to day><month to hour><month to minute><month to second>"
            "<month to fraction(3)><hour to hour><hour to minute><hour to second><hour to fraction(3)>"
            "<second to second><second to fraction(3)>";
        // Each entry begins with its numeric code as text, the same codes `DataTypeType` and
        // `TypedLiteral` test. `ColumnTypeNamedBy` says columns are matched by these codes.
        static constexpr DataType types[] = {
            {"0", "char", PLength, 32767, 1, true, "", "", true},
            {"15", "nchar", PLength, 32767, 1, true, "", "", true},
            {"2", "integer", PNone, 0, 0, false, "", "<int>", true},
            {"1", "smallint", PNone, 0, 0, false, "", "", true},
            {"5", "decimal", PNone, 0, 0, false, "", "", true},
            {"4", "smallfloat", PNone, 0, 0, false, "", "", true},
            {"3", "float", PNone, 0, 0, false, "", "", true},
            {"262", "serial", PNone, 0, 0, false, "", "", true},
            {"7", "date", PNone, 0, 0, false, "", "", true},
            {"8", "money", POptPrecScale, 32, 1, false, "", "", true},
            {"10", "datetime", PFunction, 0, 0, false, kQualifiers, "", true},
            {"14", "interval", PFunction, 0, 0, false, kQualifiers, "", true},
            {"12", "text", PNone, 0, 0, true, "", "", true},
            {"13", "varchar", PLength, 255, 1, false, "", "", true},
            {"11", "byte", PNone, 0, 0, false, "", "", true},
        };
        return types;
    }
    ColumnTypeNaming ColumnTypeNamedBy() const override { return ColumnTypeNaming::ById; }
    // datetime and interval carry their qualifier ("year to second").
    std::string TypeArguments(xpCREATE_PARAMS params, std::string_view typeName,
                              std::string_view AppValue) const override {
        // Only `PFunction` types take an argument.
        if (params != xpCREATE_PARAMS_Funciton) return {};
        const std::string t = pax::LCase(typeName);
        // The type name is compared in lower case, so "DATETIME" also matches. `AppValue` is
        // appended after a space, so "year to second" gives " year to second".
        if (t == "datetime" || t == "interval") return " " + std::string(AppValue);
        return {};
    }
    // Roles are read (and counted) but the tree lists no role of Informix.
    PrincipalRead PrincipalReadOf(PrincipalKind k) const override {
        PrincipalRead r;
        // Users are read by "username" and listed. Roles are read by "rolename" but keep the
        // default `listsEntries`, and every other kind gets a default record.
        if (k == PrincipalKind::DBUsers) {
            r.kind = "users";
            r.nameField = "username";
            r.listsEntries = true;
        } else if (k == PrincipalKind::DBRoles) {
            r.kind = "roles";
            r.nameField = "rolename";
        }
        return r;
    }

    // table details
    TableDetails TableDetailsRead() const override {
        // Everything is read from the system tables, including foreign keys, triggers and
        // procedure text.
        return {.form = DetailsForm::SysTables, .columns = true, .keys = true, .foreignKeys = true, .triggers = true,
                .procedureColumns = true, .objectFoldersAskColumns = true, .procedureFromText = true};
    }

    // objects and catalogue
    DefaultDatabaseKeys DefaultDatabase(xpScriptType) const override { return {{"db"}, false, ""}; }
    // The list of databases lives in sysmaster.
    DatabaseListRead DatabaseList(bool includeSystem, bool, std::string_view) const override {
        DatabaseListRead r;
        // The database list is read from the catalogue while connected to "sysmaster".
        r.fromCatalogue = true;
        r.listDatabase = "sysmaster";
        r.variant = includeSystem ? "all" : "no_system";
        // The default database is passed only when system databases are left out.
        r.passDefault = !includeSystem;
        // The columns are read by name and position, 0 to 3.
        r.name = {"name", 0};
        r.remID = {"partnum", 1};
        r.owner = {"owner", 2};
        r.crDate = {"created", 3};
        r.emptyGetsDefault = true;
        r.emptyReadsSchema = false;
        return r;
    }
    ObjectListRead ObjectList(xpTabType type, bool includeSystem, const ObjectListContext& c,
                              SqlParams& params) const override {
        ObjectListRead r;
        r.from = ObjectListRead::From::Catalogue;
        // With system objects, the tables variant becomes "tables_all"; views use "views" either
        // way.
        r.variant = ListVariant(type, includeSystem, "systables", includeSystem ? "tables_all" : "tables", "views",
                                "views", "procs_all", "procs");
        // Only the plain "tables" variant receives the remarks tables, passed as the "remtabs"
        // list.
        if (r.variant == "tables") params.Texts("remtabs", c.remarksTables);
        r.id = {"tabid", 0};
        r.owner = {"owner", 1};
        r.name = {"tabname", 2};
        // Procedures have no creation date column, so `crDate` is set for every other type.
        if (type != xpTabType_SP) r.crDate = {"created", 3};
        return r;
    }
    std::optional<NewObjectRead> NewObject(xpTabType type, std::string_view, std::string_view owner,
                                           std::string_view name, SqlParams& params) const override {
        // The new object is looked up by its owner and name, and is shown as owner.name.
        params.Text("user", std::string(owner)).Text("name", std::string(name));
        NewObjectRead r;
        r.statement = NewObjectStatement(type);
        r.shownName = std::string(owner) + "." + std::string(name);
        r.id = {"tabid", 0};
        r.owner = {"owner", 1, false, true};
        r.name = {"tabname", 2, false, true};
        return r;
    }
    // Definitions are transactional: dropped and made again in one request.
    ObjectTextSave SaveObjectText(xpTabType type, std::string_view, std::string_view owner, std::string_view name,
                                  const std::string&, const std::string&, SqlParams& params) const override {
        params.Text("user", std::string(owner)).Text("name", std::string(name));
        // A view is saved by the "saved_view" statement; every other type by "saved_procedure".
        return {ObjectTextSave::Way::DropAndCreate, type == xpTabType_View ? "saved_view" : "saved_procedure", ""};
    }
    bool DropsProcedures() const override { return true; }
    bool MakesTriggers() const override { return true; }
    bool DropsTriggers() const override { return true; }
    NewTriggerRead NewTrigger(std::string_view, std::string_view, int32_t tableId, std::string_view trigger,
                              SqlParams& params) const override {
        // The trigger is found by its table's id and its own name.
        params.Int("id", tableId).Text("trig", std::string(trigger));
        NewTriggerRead r;
        r.name = {"trigname", 0, false, true};
        r.id = {"trigid", 1};
        r.owner = {"owner", 2, false, true};
        r.event = {"event", 3, false, true};
        return r;
    }
    TriggerEventSet TriggerEvents(std::string_view event) const override {
        // One-letter event codes set a single flag; any other text sets none.
        return {event == "I", event == "U", event == "D"};
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "informix"}; }
    std::string ProductName(int32_t) const override { return "Informix"; }
    // A remark may be at most 1000 long and is padded.
    RemarksStoreRules RemarksStore(int32_t) const override { return {.remarkLimit = 1000, .paddedRemark = true}; }

protected:
    // Any upper-case letter in the owner forces the name to be quoted.
    bool CaseForcesTableQuotes(const TableNameParts& t) const override { return pax::HasUCase(t.owner); }
    // Only the owner and name count; the database is not checked.
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.owner) && Plain(t.name); }
};

}  // namespace

// The dialect is a single static instance, built on the first call.
const Dialect& Informix() {
    static const InformixDialect d;
    return d;
}

}  // namespace kelvo::dialects
