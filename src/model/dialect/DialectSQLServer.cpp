// Microsoft SQL Server: names in [brackets] (double quotes accepted too),
// database.owner.name, numbered procedures, numeric type ids.
#include "dialect/KelvoDialects.h"
#include "SubStr.h"
#include "KelvoRecords.h"
#include "KelvoItems.h"

namespace kelvo::dialects {

namespace {

// A single instance lives in SQLServer() below and every member is const, so the object carries no
// state beyond what its constructor hands to Dialect; each override answers one question the rest
// of the program puts to a dialect, from how names and literals are written to which catalogue
// statements and result columns to read.
class SQLServerDialect final : public Dialect {
public:
    // Brackets form the first quote pair and double quotes the second; both refresh masks list the
    // same eight parts, unlike Sybase where the second mask is a subset of the first, and the
    // statement string is passed through unchanged to Dialect.
    SQLServerDialect()
        : Dialect({xpDBSType_SQLServer, "SQL Server", "sqlserver", "[", "]", "\"", "\"", "_", "_@$#",
                   PartBit(xpWhatDBRefresh_SysTables) | PartBit(xpWhatDBRefresh_Tables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers) | PartBit(xpWhatDBRefresh_Roles) |
                       PartBit(xpWhatDBRefresh_Rules) | PartBit(xpWhatDBRefresh_Defaults),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_SysTables) |
                       PartBit(xpWhatDBRefresh_Views) | PartBit(xpWhatDBRefresh_SPs) |
                       PartBit(xpWhatDBRefresh_DBUsers) | PartBit(xpWhatDBRefresh_Roles) |
                       PartBit(xpWhatDBRefresh_Rules) | PartBit(xpWhatDBRefresh_Defaults),
                   true, "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", false}) {}

    // Three parts with the database first, each passed through Q with the same signs; TabName2
    // below is the same form without the database.
    std::string TabName1(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.db, s) + "." + Q(t.owner, s) + "." + Q(t.name, s);
    }
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.owner, s) + "." + Q(t.name, s);
    }
    // When NeedQuoteTable answers no, the parts go out exactly as read, e.g. owner dbo and name
    // Orders give dbo.Orders; otherwise each part passes through Q.
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        if (NeedQuoteTable(t, s)) return Q(t.owner, s) + "." + Q(t.name, s);
        return std::string(t.owner) + "." + std::string(t.name);
    }
    // The catalogue lists a procedure as name;1; the ";1" is its first
    // (and usually only) number, not part of the name.
    std::string SPName(std::string_view TabName) const override {
        // Only a trailing ";1" is cut: "GetOrders;1" gives "GetOrders", while "GetOrders;2" and
        // names shorter than two characters come back whole.
        if (TabName.size() >= 2 && TabName.substr(TabName.size() - 2) == ";1")
            return std::string(TabName.substr(0, TabName.size() - 2));
        return std::string(TabName);
    }
    // A numbered procedure is written name;n: the number stays outside the
    // quotes.
    std::string FullSPName(const TableNameParts& t, const NameSigns& s) const override {
        return OwnerDotProcedure(t, s, true, false);
    }
    std::string TriggerName2(std::string_view, std::string_view g, const NameSigns& s) const override {
        return Q(g, s);
    }
    // The table argument is ignored; the name passes through Q when isLeftRight is set or Plain
    // rejects it, and otherwise goes out bare, whereas TriggerName2 always passes it through Q.
    std::string FullTriName(std::string_view, std::string_view g, const NameSigns& s) const override {
        return (s.isLeftRight || !Plain(g)) ? Q(g, s) : std::string(g);
    }

    // The ids are the ones in the FixedDataTypes table below, e.g. 56 int is Number, 167 varchar
    // is Char, 61 datetime is Date, 165 varbinary is Bin and 60 money is Money; an id in no list,
    // such as 189 timestamp, falls to Other.
    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {36, 48, 52, 56, 59, 62, 106, 108, 127})) return xpAdoDataTypeType_Number;
        if (InList(id, {35, 99, 167, 175, 231, 239, 256})) return xpAdoDataTypeType_Char;
        if (InList(id, {58, 61})) return xpAdoDataTypeType_Date;
        if (InList(id, {34, 98, 104, 165, 173})) return xpAdoDataTypeType_Bin;
        if (InList(id, {60, 122})) return xpAdoDataTypeType_Money;
        return xpAdoDataTypeType_Other;
    }

    // Unicode columns take N'...' so that characters outside the
    // database's code page are stored as typed. Dates are quoted and
    // escaped like text; numbers must be plain numbers.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        // The tests run in this order and the first match wins: ntext, nvarchar, nchar and sysname
        // take an N before TextLiteral's output, so a value typed into an nvarchar column becomes
        // N followed by the quoted text.
        const int32_t id = TypeNumber(DataTypeID);
        if (InList(id, {99, 231, 239, 256})) return Lit("N" + TextLiteral(Value));
        // image, text, varchar, char, uniqueidentifier, smalldatetime and datetime all go through
        // TextLiteral with no N.
        if (InList(id, {34, 35, 167, 175, 36, 58, 61})) return Lit(TextLiteral(Value));
        // bit is handed to LogicLiteral with "1" as its second argument.
        if (id == 104) return LogicLiteral(Value, "1");
        // Integers, float, real, decimal, numeric, money and smallmoney must pass NumberLiteral,
        // which returns the refusal for a value that is not a plain number.
        if (InList(id, {48, 52, 56, 59, 62, 106, 108, 127, 60, 122})) return NumberLiteral(Value);
        if (InList(id, {165, 173})) return HexLiteral(Value);
        // sql_variant: a hex string as binary, anything else as text.
        if (id == 98) return IsHexValue(Value) && !Value.empty() ? HexLiteral(Value) : Lit("N" + TextLiteral(Value));
        // Anything else, timestamp included, is written as ordinary text.
        return Lit(TextLiteral(Value));
    }
    std::string BrowseColumn(std::string_view DataTypeID, const std::string& c) const override {
        const int32_t id = TypeNumber(DataTypeID);
        // Style 121 writes yyyy-mm-dd hh:mi:ss.mmm, which is exactly 23 characters, so the
        // milliseconds survive the browse; the alias keeps the result field under the column's own
        // name.
        if (id == 58 || id == 61) return "Convert(varchar(23)," + c + ",121) as " + c;
        return c;
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AfterSelect; }
    // Browsing asks for TOP 10, placed right after SELECT rather than at the end of the statement
    // as PostgreSQL does.
    LimitWord BrowseLimitWord() const override { return {"TOP", "10"}; }
    const char* GatewayFilePart() const override { return "_mssql"; }
    bool ShowsOtherDatabases() const override { return true; }
    // The ASP.NET gateway passes a connect timeout to SQL Server's provider only.
    bool TakesConnTimeout(xpScriptType kind) const override {
        return kind == xpScriptType_ASP || kind == xpScriptType_ASP_NET;
    }
    // The digits go out unquoted after 0x, so "1F2A" becomes 0x1F2A.
    std::string BinaryLiteral(std::string_view hexDigits) const override { return "0x" + std::string(hexDigits); }
    std::string ProcedureSkeletonTail() const override { return " as " + NL; }
    bool EditsObjectScripts() const override { return true; }
    // The user name is ignored: every new object is prefixed with dbo.
    std::string NewObjectOwnerPrefix(const std::string& userName) const override {
        (void)userName;
        return "dbo.";
    }
    std::string TriggerSkeleton(const std::string& trigger, const std::string& table) const override {
        return "CREATE  TRIGGER " + trigger + " ON " + table + NL + "FOR INSERT, UPDATE, DELETE" + NL + "AS" + NL;
    }
    // Keys become constraints with CLUSTERED or NONCLUSTERED always spelled out; for example name
    // PK_Orders, columns OrderID and isClustered true give ALTER TABLE t ADD, then CONSTRAINT
    // PK_Orders PRIMARY KEY CLUSTERED and (OrderID) on two further tab-indented lines.
    std::string CreateKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " ADD" + NL + "\tCONSTRAINT " + k.name +
                   (k.type == xpIdxType_PrimaryKey ? " PRIMARY KEY " : " UNIQUE ") +
                   (k.isClustered ? "CLUSTERED " : "NONCLUSTERED ") + NL + "\t(" + k.columns + ")";
        // UNIQUE is taken from k.isUnique rather than from the type, and NONCLUSTERED is never
        // written for an index, only CLUSTERED when asked.
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex)
            return "CREATE " + std::string(k.isUnique ? "UNIQUE " : "") + (k.isClustered ? "CLUSTERED " : "") +
                   "INDEX " + k.name + " ON " + k.table + "(" + k.columns + ")";
        // Foreign keys and any other type give an empty string.
        return {};
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey || k.type == xpIdxType_TableConstraints)
            return "ALTER TABLE " + k.table + " DROP" + NL + "\tCONSTRAINT " + k.name;
        // Indexes are dropped by k.qualifiedIndex, not k.name; foreign keys give an empty string
        // here, while PostgreSQL drops them as constraints.
        if (k.type == xpIdxType_Index || k.type == xpIdxType_UniqueIndex) return "DROP INDEX " + k.qualifiedIndex;
        return {};
    }


    // records
    PropertyTraits Properties() const override {
        // Only these two traits are set; every other field keeps PropertyTraits' default.
        PropertyTraits p;
        p.dbRoles = true;
        p.columnDefault = true;
        return p;
    }
    AttrRows ColumnAttrRows(const ColItem& c) const override {
        // The filter accepts every name, so every attribute of ssMSSQL is shown.
        return {c.ssMSSQL, [](std::string_view, bool) { return true; }};
    }
    AttrRows UserAttrRows(const DBUserItem& u) const override {
        // Names compare without regard to case: LoginName, SID and DefDBName show for logins and
        // users alike, DefLangName, AUser and ARemote only for logins, and UserName, GroupName and
        // UserID only for users; any other name stays hidden.
        return {u.ssMSSQL, [](std::string_view n, bool isLogin) {
                    for (const char* a : {"LoginName", "SID", "DefDBName"})
                        if (pax::IEquals(n, a)) return true;
                    for (const char* a : {"DefLangName", "AUser", "ARemote"})
                        if (pax::IEquals(n, a)) return isLogin;
                    for (const char* a : {"UserName", "GroupName", "UserID"})
                        if (pax::IEquals(n, a)) return !isLogin;
                    return false;
                }};
    }
    void AddColumnAttrs(ColItem& c) const override {
        static const KelvoAttrDef d[] = {{"IdentitySeed", "种子", xpSubStrVarType_Long},
                                         {"IdentityIncrement", "递增量", xpSubStrVarType_Long}};
        // The count 2 has to match the two rows of d, since it is written out here rather than
        // taken with std::size.
        c.ssMSSQL = NewAttrSubStr("ColItem.ssMSSQL", d, 2);
    }
    void AddUserAttrs(DBUserItem& u) const override { u.ssMSSQL = SqlServerUserAttrs("DBUserItem.ssMSSQL"); }
    void AddServerAttrs(SrvItem& s) const override {
        // One-letter aliases keep the attribute tables below to a row per line.
        constexpr xpSubStrVarType S = xpSubStrVarType_String, L = xpSubStrVarType_Long,
                                  B = xpSubStrVarType_Boolean;
        static const KelvoAttrDef srv[] = {
            {"NetworkName", "", S},
            {"CollationName", "", S},
            {"ConnectTimeout", "", L},
            {"QueryTimeout", "", L},
        };
        static const KelvoAttrDef status[] = {
            {"collation compatible", "", B}, {"data access", "", B}, {"dist", "", B},   {"dpub", "", B},
            {"lazy schema validation", "", B}, {"pub", "", B},       {"rpc", "", B},    {"rpc out", "", B},
            {"sub", "", B},                  {"system", "", B},      {"use remote collation", "", B},
        };
        // std::size keeps each count tied to its array, so a row added to srv or status is picked
        // up without further change.
        s.ssMSSQL = NewAttrSubStr("SrvItem.ssMSSQL", srv, std::size(srv));
        s.ssMSSQL_Status = NewAttrSubStr("SrvItem.ssMSSQL_Status", status, std::size(status));
    }
    // A login's detail is its default database, while a database user's detail, on the next line,
    // is the login it maps to.
    std::string LoginDetail(const DBUserItem& u) const override { return SubStrField(u.ssMSSQL, "DefDBName"); }
    std::string DBUserDetail(const DBUserItem& u) const override { return SubStrField(u.ssMSSQL, "LoginName"); }
    std::string RemoteServerDetail(const SrvItem& s) const override { return s.NetworkName; }
    // The same ";1" that SPName strips from listed procedure names.
    std::string_view ListedProcedureSuffix() const override { return ";1"; }
    std::string GridText(std::string_view DataTypeID, const std::string& v) const override {
        // Text types, image included, have their quotes stripped, datetimes pass through NoQuotes,
        // and sql_variant and the binary types through With0x; the ids come from GridTypeCode, not
        // TypeNumber.
        const int32_t t = GridTypeCode(DataTypeID);
        if (InList(t, {34, 35, 99, 167, 175, 231, 239, 256})) return StripQuotes(v);
        if (InList(t, {58, 61})) return NoQuotes(v);
        if (InList(t, {98, 165, 173})) return With0x(v);
        return v;
    }
    // principals
    std::span<const FixedDataType> FixedDataTypes() const override {
        // Rows are sorted by name, and the id strings are the numbers that DataTypeType,
        // TypedLiteral and GridText test, joined to the names because ColumnTypeNamedBy answers
        // ById; the length types carry 8000 and 1, while decimal and numeric take POptPrecScale
        // with 38 and 1.
        static constexpr DataType types[] = {
            {"127", "bigint", PNone, 0, 0, false, "", "", true},
            {"173", "binary", PLength, 8000, 1, false, "", "", true},
            {"104", "bit", PNone, 0, 0, false, "", "", true},
            {"175", "char", PLength, 8000, 1, false, "", "", true},
            {"61", "datetime", PNone, 0, 0, false, "", "", true},
            {"106", "decimal", POptPrecScale, 38, 1, false, "", "", true},
            {"62", "float", PNone, 0, 0, false, "", "", true},
            {"34", "image", PNone, 0, 0, true, "", "", true},
            {"56", "int", PNone, 0, 0, false, "", "", true},
            {"60", "money", PNone, 0, 0, false, "", "", true},
            {"239", "nchar", PLength, 8000, 1, false, "", "", true},
            {"99", "ntext", PNone, 0, 0, true, "", "", true},
            {"108", "numeric", POptPrecScale, 38, 1, false, "", "", true},
            {"231", "nvarchar", PLength, 8000, 1, false, "", "", true},
            {"59", "real", PNone, 0, 0, false, "", "", true},
            {"58", "smalldatetime", PNone, 0, 0, false, "", "", true},
            {"52", "smallint", PNone, 0, 0, false, "", "", true},
            {"122", "smallmoney", PNone, 0, 0, false, "", "", true},
            {"98", "sql_variant", PNone, 0, 0, false, "", "", true},
            {"256", "sysname", PNone, 0, 0, false, "", "", true},
            {"35", "text", PNone, 0, 0, true, "", "", true},
            {"189", "timestamp", PNone, 0, 0, false, "", "", true},
            {"48", "tinyint", PNone, 0, 0, false, "", "", true},
            {"36", "uniqueidentifier", PNone, 0, 0, false, "", "", true},
            {"165", "varbinary", PLength, 8000, 1, false, "", "", true},
            {"167", "varchar", PLength, 8000, 1, false, "", "", true},
        };
        return types;
    }
    ColumnTypeNaming ColumnTypeNamedBy() const override { return ColumnTypeNaming::ById; }
    // listsEntries is true for each kind handled; logins are keyed by SID and database users by
    // UserID, and since neither sets a statement they are read differently from the role, rule,
    // default and server kinds, which each name one.
    PrincipalRead PrincipalReadOf(PrincipalKind k) const override {
        static constexpr PrincipalAttribute login[] = {{"LoginName"},   {"SID"},         {"DefDBName"},
                                                       {"DefLangName"}, {"AUser", true}, {"ARemote", true}};
        static constexpr PrincipalAttribute user[] = {{"UserName"},  {"GroupName"}, {"LoginName"},
                                                      {"DefDBName"}, {"UserID"},    {"SID"}};
        PrincipalRead r;
        r.listsEntries = true;
        switch (k) {
        case PrincipalKind::Logins:
            r.kind = "logins";
            r.nameField = "LoginName";
            r.idField = "SID";
            r.attributes = login;
            break;
        case PrincipalKind::DBUsers:
            r.kind = "users";
            r.nameField = "UserName";
            r.idField = "UserID";
            r.attributes = user;
            break;
        case PrincipalKind::ServerRoles:
            r.kind = "roles";
            r.statement = "server_roles";
            r.nameField = "ServerRole";
            // Server roles, and the permissions further down, have no id field, so the empty
            // string is set.
            r.idField = "";
            r.remarkField = "Description";
            break;
        case PrincipalKind::ServerRoleMembers:
            r.kind = "roles";
            r.statement = "server_role_members";
            r.nameField = "MemberName";
            r.idField = "MemberSID";
            break;
        case PrincipalKind::ServerRolePermissions:
            r.kind = "roles";
            r.statement = "server_role_permissions";
            r.nameField = "Permission";
            r.idField = "";
            break;
        case PrincipalKind::DBRoles:
            r.kind = "roles";
            r.statement = "database_roles";
            r.nameField = "RoleName";
            r.idField = "RoleId";
            break;
        // "public" holds everybody: asked without a role, every membership
        // of the database comes back, each member once, and guest besides.
        case PrincipalKind::DBRoleMembers:
            r.kind = "roles";
            r.statement = "database_role_members";
            r.nameField = "MemberName";
            r.idField = "MemberSID";
            r.everyoneRole = "public";
            r.everyoneStatement = "all_role_members";
            // The extra guest row's id is this fixed value, not one read from the catalogue.
            r.everyoneExtraId = "0x00";
            r.everyoneExtraName = "guest";
            break;
        case PrincipalKind::Rules:
            r.kind = "rules";
            r.nameField = "rulename";
            r.idField = "id";
            break;
        case PrincipalKind::Defaults:
            r.kind = "defaults";
            r.nameField = "defaname";
            r.idField = "id";
            break;
        case PrincipalKind::RemoteServers:
            r.kind = "servers";
            r.nameField = "name";
            r.idField = "id";
            break;
        }
        return r;
    }

    // table details
    TableDetails TableDetailsRead() const override {
        // Fields not named here keep their defaults.
        return {.form = DetailsForm::SysObjects, .columns = true, .keys = true, .foreignKeys = true,
                .triggers = true, .checks = true, .procedureColumns = true, .objectFoldersAskColumns = true};
    }

    // objects and catalogue
    DefaultDatabaseKeys DefaultDatabase(xpScriptType) const override {
        // The script kind is ignored: the same three connection keys are offered for the default
        // database in every case.
        return {{"database", "Initial Catalog", "DatabaseName"}, true, ""};
    }
    // The other databases only when they are to be shown; the system
    // databases only with the system objects.
    DatabaseListRead DatabaseList(bool includeSystem, bool showOthers, std::string_view) const override {
        // includeSystem and showOthers pick one of four variants; for example, system objects
        // hidden and other databases shown give "no_system". passDefault is true for every variant
        // except "all", and the third argument is ignored.
        DatabaseListRead r;
        r.fromCatalogue = true;
        r.variant = includeSystem ? (showOthers ? "all" : "only_default")
                                  : (showOthers ? "no_system" : "no_system_only_default");
        r.passDefault = r.variant != "all";
        r.name = {"name", 0};
        r.crDate = {"crdate", 1};
        return r;
    }
    ObjectListRead ObjectList(xpTabType type, bool includeSystem, const ObjectListContext& c,
                              SqlParams& params) const override {
        // The database goes in as an identifier and the object type as the sysobjects xtype text;
        // the five result columns are read at positions 0 to 4.
        params.Id("db", std::string(c.db)).Text("xtype", SysObjectsType(type));
        ObjectListRead r;
        r.from = ObjectListRead::From::Catalogue;
        r.variant = includeSystem ? "all" : "no_system";
        r.id = {"id", 0};
        r.owner = {"username", 1};
        r.name = {"name", 2};
        r.crDate = {"crdate", 3};
        r.refDate = {"refdate", 4};
        return r;
    }
    const char* ServerDatabase() const override { return "master"; }
    // A value is returned for every type; the shown name joins owner and name bare, so dbo and
    // Orders give dbo.Orders.
    std::optional<NewObjectRead> NewObject(xpTabType type, std::string_view db, std::string_view owner,
                                           std::string_view name, SqlParams& params) const override {
        params.Id("db", std::string(db))
            .Text("xtype", SysObjectsType(type))
            .Text("user", std::string(owner))
            .Text("name", std::string(name));
        NewObjectRead r;
        r.statement = "new_object";
        r.shownName = std::string(owner) + "." + std::string(name);
        r.id = {"id", 0};
        r.owner = {"username", 1};
        r.name = {"name", 2};
        r.crDate = {"crdate", 3};
        r.refDate = {"refdate", 4};
        return r;
    }
    // Definitions are transactional: dropped and made again in one request.
    ObjectTextSave SaveObjectText(xpTabType type, std::string_view, std::string_view owner, std::string_view name,
                                  const std::string&, const std::string&, SqlParams& params) const override {
        // Only owner, name and type are bound; the database and both text arguments are ignored,
        // and the work is done by the saved_object statement with DropAndCreate.
        params.Text("user", std::string(owner)).Text("name", std::string(name)).Text("xtype", SysObjectsType(type));
        return {ObjectTextSave::Way::DropAndCreate, "saved_object", ""};
    }
    bool DropsProcedures() const override { return true; }
    bool MakesTriggers() const override { return true; }
    bool DropsTriggers() const override { return true; }
    NewTriggerRead NewTrigger(std::string_view, std::string_view, int32_t tableId, std::string_view trigger,
                              SqlParams& params) const override {
        // The trigger is looked up by its table's numeric id and its own name.
        params.Int("id", tableId).Text("trig", std::string(trigger));
        NewTriggerRead r;
        r.name = {"name", 0};
        r.id = {"id", 1};
        r.owner = {"uid", 2};
        r.status = {"status", 3};
        r.crDate = {"crdate", 4};
        r.refDate = {"refdate", 5};
        // The event reads the same column as status, because TriggerEvents derives the events from
        // the status value.
        r.event = r.status;
        return r;
    }
    // The events are the status less 536870912: 256 delete, 512 update,
    // 1024 insert; any other status names none.
    TriggerEventSet TriggerEvents(std::string_view status) const override {
        // All seven non-empty combinations are tried and each sum is compared as text with the
        // status; for example "536871680" is 536870912 plus 768, matched when events is 3, so
        // remove and update are set. Leading zeros, spaces or any unlisted value match nothing and
        // leave every flag false.
        TriggerEventSet e;
        for (int32_t events = 1; events <= 7; ++events) {
            const int32_t sum = (events & 1 ? 256 : 0) + (events & 2 ? 512 : 0) + (events & 4 ? 1024 : 0);
            if (status != std::to_string(536870912 + sum)) continue;
            e.remove = events & 1;
            e.update = events & 2;
            e.insert = events & 4;
        }
        return e;
    }

    // remarks and SQL text
    SqlTextRules SqlText(int32_t) const override { return {.wordsFile = "sqlserver", .bracketNames = true}; }
    std::string ProductName(int32_t) const override { return "Microsoft SQL Server"; }
    // The store belongs to dbo unless another owner is set; the lookup
    // statement answers bare names; the statements that make the store
    // travel as one batch.
    RemarksStoreRules RemarksStore(int32_t) const override {
        return {.ownedTables = true,
                .defaultOwner = "dbo",
                .remarkLimit = 2000,
                .lookupAddsOwner = true,
                .createsAsOneStatement = true};
    }

protected:
    // Only owner and name are checked; the database part is not.
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.owner) && Plain(t.name); }
};

}  // namespace

// Nine string attributes whose names are the ones UserAttrRows filters and PrincipalReadOf lists;
// the function sits outside the unnamed namespace so that it can be called from other files, and
// AddUserAttrs uses it.
std::shared_ptr<SubStr> SqlServerUserAttrs(const std::string& title) {
    constexpr xpSubStrVarType S = xpSubStrVarType_String;
    static const KelvoAttrDef d[] = {
        {"LoginName", "登录", S}, {"SID", "SID", S},       {"DefDBName", "默认数据库", S},
        {"DefLangName", "默认语言", S}, {"AUser", "", S},   {"ARemote", "", S},
        {"UserName", "用户名", S},  {"GroupName", "组名", S}, {"UserID", "用户标识", S},
    };
    return NewAttrSubStr(title, d, std::size(d));
}

const Dialect& SQLServer() {
    // A function-local static is built once, on first call, with initialisation serialised under
    // C++11, and the returned reference stays valid for the rest of the program.
    static const SQLServerDialect d;
    return d;
}

}  // namespace kelvo::dialects
