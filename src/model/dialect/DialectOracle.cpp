// Oracle: names in double quotes and upper case unless quoted, so a name
// with a lower-case letter must be quoted; owner.name; type names.
#include "dialect/KelvoDialects.h"
#include "paxText.h"

// The Oracle date mask of the user's short date (DCItemPrincipals.cpp).
std::string GetOracleDateMask();

namespace kelvo::dialects {

namespace {

// Oracle's dialect. It overrides only what differs from the base Dialect: name quoting, literals
// for each column type, key statements, catalogue reads and driver-specific database keys.
class OracleDialect final : public Dialect {
public:
    // The descriptor uses a double quote as both the opening and the closing name quote and allows
    // the extra name characters _$#. The first refresh mask includes DBUsers and the second leaves
    // it out.
    OracleDialect()
        : Dialect({xpDBSType_Oracle, "Oracle", "oracle", "\"", "\"", "", "", "", "_$#",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs),
                   false, "", false}) {}
    const char* GatewayFilePart() const override { return "_ora"; }

    // Both parts always go through P and Q, whatever their case. FullTabName below does this only
    // when NeedQuoteTable asks for it.
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return P(t.owner, s) + "." + Q(t.name, s);
    }
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        // When no quoting is needed, owner and name are joined as written, so SCOTT and EMP give
        // SCOTT.EMP.
        if (NeedQuoteTable(t, s)) return P(t.owner, s) + "." + Q(t.name, s);
        return std::string(t.owner) + "." + std::string(t.name);
    }
    std::string FullSPName(const TableNameParts& t, const NameSigns& s) const override {
        return OwnerDotProcedure(t, s, false, true);
    }
    std::string ColName1(std::string_view col, const NameSigns& s) const override {
        // A lower-case letter means Oracle would upper-case the bare name, so it must be quoted:
        // Emp goes through Q, while EMP falls to the base rule.
        if (pax::HasLCase(col)) return Q(col, s);
        return Dialect::ColName1(col, s);
    }
    std::string TriggerName2(std::string_view w, std::string_view g, const NameSigns& s) const override {
        return P(w, s) + "." + Q(g, s);
    }
    std::string FullTriName(std::string_view w, std::string_view g, const NameSigns& s) const override {
        // Quoting is used when left/right signs are set or when either part is not Plain;
        // otherwise the parts are joined unquoted with a dot.
        if (s.isLeftRight || !Plain(w) || !Plain(g)) return P(w, s) + "." + Q(g, s);
        return std::string(w) + "." + std::string(g);
    }

    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        // The id is upper-cased but not trimmed, so varchar2 matches and a padded name does not.
        // Unlisted types such as TIMESTAMP come out as Other.
        const std::string n = pax::UCase(DataTypeID);
        if (InNames(n, {"LONG", "NUMBER", "DECIMAL", "INTEGER", "FLOAT", "REAL"})) return xpAdoDataTypeType_Number;
        if (InNames(n, {"CHAR", "VARCHAR2", "NCHAR", "NVARCHAR2", "CLOB", "NCLOB", "ROWID", "NROWID"}))
            return xpAdoDataTypeType_Char;
        if (n == "DATE") return xpAdoDataTypeType_Date;
        if (InNames(n, {"RAW", "LONG RAW", "BLOB", "BFILE"})) return xpAdoDataTypeType_Bin;
        return xpAdoDataTypeType_Other;
    }

    // Names upper-cased: the catalogue gives them as written. LONG is
    // long text, so it is quoted like the other texts.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        // Unlike DataTypeType, this trims as well, so " date " still reaches the DATE branch.
        const std::string n = pax::UCase(pax::Trim(DataTypeID));
        // National text types put an N before the quoted text, for example abc becomes N followed
        // by the literal TextLiteral makes of abc.
        if (InNames(n, {"NCHAR", "NVARCHAR2", "NCLOB"})) return Lit("N" + TextLiteral(Value));
        // Numeric types go to NumberLiteral; what it does with non-numeric text is decided there.
        if (InNames(n, {"NUMBER", "DECIMAL", "INTEGER", "FLOAT", "REAL"})) return NumberLiteral(Value);
        if (n == "DATE") {
            // The browse select shows dates in the user's short date order;
            // a text that reads as no date is left to the server's own
            // date format.
            const bool dayFirst = GetOracleDateMask().rfind("DD", 0) == 0;
            pax::paxDate d;
            // A date that parses is rewritten in one fixed MM/DD/YYYY HH24:MI:SS form, so the
            // server reads it the same whatever its session format.
            if (ReadDateValue(Value, dayFirst, d))
                return Lit("TO_DATE('" + MonthDayYearText(d) + "','MM/DD/YYYY HH24:MI:SS')");
            // Digits and separators that make no date (30 February, month
            // 13) are refused rather than stored as some other day.
            if (IsDateTimeText(pax::TrimWhite(Value), "/-.: "))
                return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
            // Any other text is handed to the one-argument TO_DATE, which uses the server's
            // default format.
            return Lit("TO_DATE(" + TextLiteral(Value) + ")");
        }
        // Everything else, including LONG, CHAR and RAW, becomes a plain text literal.
        return Lit(TextLiteral(Value));
    }
    std::string BrowseColumn(std::string_view DataTypeID, const std::string& c) const override {
        // DATE columns are selected through TO_CHAR with the user's mask and aliased back to their
        // own name. The grid therefore shows them in the same order that TypedLiteral later reads
        // back.
        if (pax::UCase(pax::Trim(DataTypeID)) == "DATE")
            return "TO_CHAR(" + c + "," + TextLiteral(GetOracleDateMask()) + ") as " + c;
        return c;
    }
    std::string BinaryLiteral(std::string_view hexDigits) const override {
        // The digits are placed inside the quotes unchanged; nothing here checks that they are
        // hex.
        return "HEXTORAW('" + std::string(hexDigits) + "')";
    }
    std::string CreateKeyStatement(const KeyParts& k) const override {
        // Primary keys and table constraints are added to the table as named constraints. A
        // TableConstraints key becomes UNIQUE.
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " ADD" + NL + "\tCONSTRAINT " + k.name +
                   (k.type == xpIdxType_PrimaryKey ? " PRIMARY KEY " : " UNIQUE ") + NL + "\t(" + k.columns + ")";
        // The UNIQUE keyword comes from k.isUnique, not from the index type.
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex)
            return "CREATE " + std::string(k.isUnique ? "UNIQUE " : "") + "INDEX " + k.name + " ON " + k.table +
                   "(" + k.columns + ")";
        // Any other key type yields an empty statement.
        return {};
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        // Constraints are dropped through ALTER TABLE; indexes and other types use the base
        // statement.
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " DROP" + NL + "\tCONSTRAINT " + k.name;
        return Dialect::DropKeyStatement(k);
    }


    // records
    PropertyTraits Properties() const override {
        PropertyTraits p;
        // Column defaults are offered, identity columns are not; every other trait keeps its
        // default.
        p.columnDefault = true;
        p.columnIdentity = false;
        return p;
    }
    std::string GridText(std::string_view DataTypeID, const std::string& v) const override {
        // The type id is upper-cased without trimming. Text types go through StripQuotes, DATE
        // through NoQuotes, and other values are returned as given.
        const std::string t = pax::UCase(std::string(DataTypeID));
        if (InNames(t, {"CHAR", "VARCHAR2", "NCHAR", "NVARCHAR2", "CLOB", "NCLOB", "ROWID", "NROWID"}))
            return StripQuotes(v);
        if (t == "DATE") return NoQuotes(v);
        return v;
    }
    // principals
    std::span<const FixedDataType> FixedDataTypes() const override {
        // The array is static, so the span returned below stays valid after the call.
        static constexpr DataType types[] = {
            {nullptr, "BINARY_INTEGER", PNone, 0, 0, false, "", "", true},
            {nullptr, "NATURAL", PNone, 0, 0, false, "", "", true},
            {nullptr, "NATURALN", PNone, 0, 0, false, "", "", true},
            {nullptr, "POSITIVE", PNone, 0, 0, false, "", "", true},
            {nullptr, "POSITIVEN", PNone, 0, 0, false, "", "", true},
            {nullptr, "PLS_INTEGER", PNone, 0, 0, false, "", "", true},
            {nullptr, "INT", PNone, 255, 0, false, "", "", true},
            {nullptr, "INTEGER", PNone, 255, 0, false, "", "", true},
            {nullptr, "SMALLINT", PNone, 255, 0, false, "", "", true},
            {nullptr, "SIGNTYPE", PNone, 255, 0, false, "", "", true},
            {nullptr, "DEC", POptPrecScale, 38, 1, false, "", "", true},
            {nullptr, "DECIMAL", POptPrecScale, 38, 1, false, "", "", true},
            {nullptr, "NUMBER", POptPrecScale, 38, 1, false, "", "", true},
            {nullptr, "DOUBLE PRECISION", PNone, 0, 0, false, "", "", true},
            {nullptr, "FLOAT", PNone, 4, 2, false, "", "", true},
            {nullptr, "REAL", PNone, 255, 0, false, "", "", true},
            {nullptr, "CHAR", PNone, 2000, 1, true, "", "", true},
            {nullptr, "CHARACTER", PNone, 2000, 1, true, "", "", true},
            {nullptr, "ROWID", PNone, 0, 0, false, "", "", true},
            {nullptr, "UROWID", PNone, 0, 0, false, "", "", true},
            {nullptr, "STRING", PNone, 0, 0, false, "", "", true},
            {nullptr, "VARCHAR", PNone, 0, 0, false, "", "", true},
            {nullptr, "VARCHAR2", PNone, 0, 0, false, "", "", true},
            {nullptr, "NCHAR", PNone, 1000, 1, false, "", "", true},
            {nullptr, "NVARCHAR2", PNone, 2000, 1, false, "", "", true},
            {nullptr, "LONG", PNone, 0, 0, true, "", "", true},
            {nullptr, "LONG RAW", PNone, 0, 0, true, "", "", true},
            {nullptr, "RAW", PNone, 2000, 1, false, "", "", true},
            {nullptr, "BOOLEAN", PNone, 0, 0, false, "", "", true},
            {nullptr, "DATE", PNone, 0, 0, false, "", "", true},
            {nullptr, "INTERVAL DAY TO SECOND", PNone, 0, 0, false, "", "", true},
            {nullptr, "INTERVAL YEAR TO MONTH", PNone, 0, 0, false, "", "", true},
            {nullptr, "TIMESTAMP", PNone, 0, 0, false, "", "", true},
            {nullptr, "TIMESTAMP WITH LOCAL TIME ZONE", PNone, 0, 0, false, "", "", true},
            {nullptr, "TIMESTAMP WITH TIME ZONE", PNone, 0, 0, false, "", "", true},
            {nullptr, "BLOB", PNone, 0, 0, true, "", "", true},
            {nullptr, "CLOB", PNone, 0, 0, true, "", "", true},
            {nullptr, "NCLOB", PNone, 0, 0, true, "", "", true},
            {nullptr, "BFILE", PNone, 0, 0, true, "", "", true},
        };
        return types;
    }
    ColumnTypeNaming ColumnTypeNamedBy() const override { return ColumnTypeNaming::ByName; }
    // Users come as name and id columns; their dates in the user's date mask.
    PrincipalRead PrincipalReadOf(PrincipalKind k) const override {
        // Only DBUsers is filled in; any other kind gets a default-constructed PrincipalRead.
        PrincipalRead r;
        if (k == PrincipalKind::DBUsers) {
            r.kind = "users";
            r.statement = "all";
            r.takesDateMask = true;
            r.withoutSystem = "without_system";
            r.listsEntries = true;
        }
        return r;
    }

    // table details
    TableDetails TableDetailsRead() const override {
        // Fields that are not named keep their default values.
        return {.form = DetailsForm::DataDictionary, .columns = true, .keys = true, .foreignKeys = true,
                .objectFoldersAskColumns = true, .namesTypes = true};
    }

    // objects and catalogue
    // One database: the one the live connection names, by driver.
    DatabaseListRead DatabaseList(bool, bool, std::string_view Driver) const override {
        DatabaseListRead r;
        // Driver names are matched exactly. An unmatched driver leaves keys empty, and only the
        // ODBC DSN driver adds the (DSN) suffix.
        r.emptyReadsSchema = false;
        if (Driver == "[ASP]Microsoft ODBC for Oracle") r.keys = {"server"};
        else if (Driver == "[iSQL*Plus]Oracle 9i" || Driver == "[PHP]Oracle") r.keys = {"sid"};
        else if (Driver == "[ASP]Oracle in OraHome90 (ODBC)") r.keys = {"dsn"}, r.suffix = "(DSN)";
        else if (Driver == "[ASP.NET]Microsoft OLE DB Provider for Oracle" ||
                 Driver == "[ASP.NET]Oracle Provider for OLE DB")
            r.keys = {"Data Source"};
        else if (Driver == "[JSP]oracle.jdbc.driver.OracleDriver") r.keys = {"SERVICE_NAME"};
        return r;
    }
    // The login's own objects count as the user's (Oracle names logins in
    // capitals).
    ObjectListRead ObjectList(xpTabType type, bool includeSystem, const ObjectListContext& c,
                              SqlParams& params) const override {
        ObjectListRead r;
        r.from = ObjectListRead::From::Catalogue;
        r.variant = ListVariant(type, includeSystem, "systables", "tables", "views_all", "views", "procs_all", "procs");
        // The views_all and procs_all variants take no uid parameter. Every other variant binds
        // the login upper-cased, so scott is bound as SCOTT.
        if (r.variant != "views_all" && r.variant != "procs_all") params.Text("uid", pax::UCase(c.login));
        // The owner is read from result column 0 and the name from column 1.
        r.owner = {"", 0, true};
        r.name = {"", 1, true};
        return r;
    }
    std::optional<NewObjectRead> NewObject(xpTabType type, std::string_view, std::string_view owner,
                                           std::string_view name, SqlParams& params) const override {
        // Only the owner is upper-cased for the lookup. For owner scott and name Emp, the
        // parameters are SCOTT and Emp, while shownName stays scott.Emp.
        params.Text("user", pax::UCase(owner)).Text("name", std::string(name));
        NewObjectRead r;
        r.statement = NewObjectStatement(type);
        r.shownName = std::string(owner) + "." + std::string(name);
        r.owner = {"", 0};
        r.name = {"", 1};
        return r;
    }
    // One statement replaces the view or leaves it as it was.
    ObjectTextSave SaveObjectText(xpTabType type, std::string_view, std::string_view, std::string_view,
                                  const std::string& name2, const std::string& text, SqlParams&) const override {
        // Only views are saved here; every other type returns an empty save.
        if (type != xpTabType_View) return {};
        // The CRLF keeps the user's text starting on its own line.
        return {ObjectTextSave::Way::Replace, "", "CREATE OR REPLACE VIEW " + name2 + " AS \r\n" + text};
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "oracle"}; }
    std::string ProductName(int32_t) const override { return "Oracle"; }
    RemarksStoreRules RemarksStore(int32_t) const override {
        // The owner is upper-cased before remarks are stored, and each remark is limited to 2000.
        return {.ownedTables = true, .upperOwner = true, .remarkLimit = 2000};
    }

protected:
    // Only the table name's case is checked here; the owner's case does not force quotes.
    bool CaseForcesTableQuotes(const TableNameParts& t) const override { return pax::HasLCase(t.name); }
    // The written parts count as plain only when both the owner and the name are Plain.
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.owner) && Plain(t.name); }
};

}  // namespace

const Dialect& Oracle() {
    // The function-local static is built once, on the first call, and every caller receives the
    // same instance.
    static const OracleDialect d;
    return d;
}

}  // namespace kelvo::dialects
