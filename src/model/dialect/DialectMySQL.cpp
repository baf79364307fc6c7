// MySQL: names in `back quotes`, database.name, type names. The backslash
// is an escape character inside its string literals unless the server runs
// with NO_BACKSLASH_ESCAPES: the literals written here mean the same in
// both modes.
#include <cerrno>
#include <cstdlib>

#include "dialect/KelvoDialects.h"
#include "SubStr.h"
#include "KelvoRecords.h"
#include "KelvoItems.h"
#include "KelvoMainText.h"
#include "paxText.h"

namespace kelvo::dialects {

namespace {

// The value classes the literal writer tells apart.
enum class Kind { Integer, Decimal, Float, Double, Bit, Binary, Text };

// By the type's name: the catalogue's bare name ("int") or the server's
// whole text of the type ("int(11) unsigned", "double precision").
Kind ClassOf(std::string_view DataTypeID) {
    std::string n = pax::LCase(pax::TrimWhite(DataTypeID));
    if (const std::size_t p = n.find_first_of("( "); p != std::string::npos) n = n.substr(0, p);
    if (InNames(n, {"tinyint", "smallint", "mediumint", "int", "integer", "bigint", "bool", "boolean"}))
        return Kind::Integer;
    if (InNames(n, {"decimal", "numeric", "dec", "fixed"})) return Kind::Decimal;
    if (n == "float") return Kind::Float;
    if (InNames(n, {"double", "real"})) return Kind::Double;
    if (n == "bit") return Kind::Bit;
    if (InNames(n, {"binary", "varbinary", "tinyblob", "blob", "mediumblob", "longblob", "geometry", "point",
                    "linestring", "polygon", "multipoint", "multilinestring", "multipolygon",
                    "geometrycollection"}))
        return Kind::Binary;
    return Kind::Text;
}

bool IsHex0x(std::string_view v) {
    return v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X') && IsHexValue(v.substr(2));
}

// A text as its bytes: _utf8mb4 X'..' (the texts of the model are UTF-8).
std::string HexText(std::string_view value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "_utf8mb4 X'";
    out.reserve(value.size() * 2 + 13);
    for (unsigned char c : value) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out + "'";
}

// A whole number written out in full; refused when it has a fraction.
Literal IntegerLiteral(std::string_view Value) {
    const auto d = PlainDecimalText(Value);
    if (!d) return Refuse("_ThisColNeedSpecifyNumeric", "这一列需要指定数字值");
    const std::size_t point = d->find('.');
    if (point != std::string::npos) {
        if (d->find_first_not_of('0', point + 1) != std::string::npos)
            return Refuse("_ThisColNeedSpecifyInteger", "这一列需要指定整数值");
        return Lit(d->substr(0, point));
    }
    return Lit(*d);
}

// A FLOAT column's value: refused unless the text names a FLOAT number,
// else the float written by write.
template <class Write>
Literal FloatLiteral(std::string_view Value, Write write) {
    float f = 0;
    if (!ReadFloatValue(Value, f)) return Refuse("_ThisColNeedSpecifyFloat", "这一列需要指定 FLOAT 范围内的数字值");
    return write(f);
}

class MySQLDialect final : public Dialect {
public:
    MySQLDialect()
        : Dialect({xpDBSType_MySQL, "MySQL", "mysql", "`", "`", "", "", "_$", "_$",
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_DBUsers),
                   PartBit(xpWhatDBRefresh_Tables) | PartBit(xpWhatDBRefresh_DBUsers), true, "", false}) {}

    std::string TabName1(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.db, s) + "." + Q(t.name, s);
    }
    std::string TabName2(const TableNameParts& t, const NameSigns& s) const override {
        return Q(t.db, s) + "." + Q(t.name, s);
    }
    // Quoted, the whole is written `db`.`table`: the record's signs around
    // it and the fixed "`.`" in the middle.
    std::string FullTabName(const TableNameParts& t, const NameSigns& s) const override {
        if (!NeedQuoteTable(t, s)) return std::string(t.db) + "." + std::string(t.name);
        const std::string_view ls = s.ls.empty() ? LeftSign() : s.ls;
        const std::string_view rs = s.rs.empty() ? RightSign() : s.rs;
        const std::string dq = QuoteIdentifier(t.db, "", rs);
        const std::string tq = QuoteIdentifier(t.name, "", rs);
        return std::string(ls) + dq.substr(0, dq.size() - rs.size()) + "`.`" + tq;
    }

    xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const override {
        const std::string n = pax::LCase(DataTypeID);
        if (InNames(n, {"tinyint", "smallint", "mediumint", "int", "bigint", "float", "double", "decimal"}))
            return xpAdoDataTypeType_Number;
        if (InNames(n, {"varchar", "text", "char", "enum", "set", "longtext", "longblob", "mediumtext",
                        "mediumblob", "blob", "tinytext", "tinyblob"}))
            return xpAdoDataTypeType_Char;
        if (InNames(n, {"date", "datetime", "timestamp", "time", "year"})) return xpAdoDataTypeType_Date;
        return xpAdoDataTypeType_Other;
    }

    // Type names in lower case. Numbers are written exactly (an integer
    // or decimal typed with an exponent is written out in full, so no digit
    // goes through a double on the server); binary columns take their
    // bytes as 0x and hex digits, BIT columns a number or 0x and hex digits;
    // every other type is text.
    Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                         std::string_view AppValue) const override {
        (void)AppValue;
        return LiteralOfKind(ClassOf(DataTypeID), Value);
    }
    // A FLOAT column is compared as a double: the key is the float's own
    // value as a double, so that exactly the row holding that float
    // matches (0.1 is no FLOAT value; the FLOAT 0.1 is 0.10000000149011612).
    Literal KeyLiteral(std::string_view DataTypeID, std::string_view Value,
                       std::string_view AppValue) const override {
        (void)AppValue;
        const Kind k = ClassOf(DataTypeID);
        if (k == Kind::Float)
            return FloatLiteral(Value, [](float f) { return Lit(ExactDoubleLiteral(static_cast<double>(f))); });
        return LiteralOfKind(k, Value);
    }
    // The browse reads a FLOAT column as the double it widens to: the
    // server writes a FLOAT with six digits only, which may name another
    // row's value (16777216 reads 16777200).
    std::string BrowseColumn(std::string_view DataTypeID, const std::string& ColName1) const override {
        if (ClassOf(DataTypeID) == Kind::Float) return "(" + ColName1 + "+0e0) as " + ColName1;
        return ColName1;
    }
    // ... and shows it as the float's shortest digits again.
    ValueForm BrowseValueForm(std::string_view DataTypeID) const override {
        return ClassOf(DataTypeID) == Kind::Float ? &ShortestFloatOfDoubleText : nullptr;
    }
    // A column typed by name (the browse's own field list names the
    // table's types) writes its value as an edit would. Exported INSERT
    // statements are read back mostly by the mysql/mariadb client, which
    // drops a carriage return before a line feed and refuses a NUL byte in
    // its input: such a text travels as its bytes, which read the same
    // whatever the server's escaping mode (see TextLiteral).
    std::string ResultValueLiteral(std::string_view TypeCode, std::string_view Value) const override {
        if (!TypeCode.empty() && !IsStrictNumber(TypeCode)) {
            if (const Kind k = ClassOf(TypeCode); k != Kind::Text) {
                const Literal l = LiteralOfKind(k, Value);
                if (l.ok()) return l.text;
            }
        }
        std::string lit = Dialect::ResultValueLiteral(TypeCode, Value);
        if (lit.size() < 2 || lit.front() != '\'' || lit.find_first_of(std::string_view("\r\0\x1a", 3)) == std::string::npos)
            return lit;
        return HexText(Value);
    }
    // The server writes a FLOAT of a result with six significant digits:
    // 16777216 reads 16777200, which is another FLOAT.
    std::string InexactResultType(std::string_view TypeCode) const override {
        if (pax::TrimWhite(TypeCode) != "4") return {};
        return KelvoMainText("Main", "_FloatNotExact",
                             "MySQL 服务器只用 6 位有效数字写出 FLOAT 值，写出的值可能不是存储的值；"
                             "请用 CAST(列 AS DOUBLE) 读出这一列，或浏览表的内容后导出");
    }
    LimitPlace BrowseLimitPlace() const override { return LimitPlace::AtEnd; }
    LimitWord BrowseLimitWord() const override { return {"LIMIT", "0,10"}; }
    const char* GatewayFilePart() const override { return "_mysql"; }
    // "select max(...)" could answer another session's row: the value this
    // session's insert generated, read in the same request.
    std::string NewIdentityStatement(const std::string&, const std::string&) const override {
        return "select LAST_INSERT_ID()";
    }
    // Defaults are shown as bare values; the current-time default is a
    // function, not a text.
    std::string CreateTableDefault(std::string_view DefaValue) const override {
        const std::string l = pax::LCase(pax::Trim(DefaValue));
        if (l.rfind("current_timestamp", 0) == 0 &&
            l.find_first_not_of("0123456789()", sizeof "current_timestamp" - 1) == std::string::npos)
            return std::string(DefaValue);
        return TextLiteral(DefaValue);
    }
    // A MySQL primary key has no name of its own; a unique key is written
    // with UNIQUE.
    std::string CreateKeyStatement(const KeyParts& k) const override {
        const std::string head = "ALTER TABLE " + k.table + " ADD ";
        switch (k.type) {
        case xpIdxType_PrimaryKey: return head + "PRIMARY KEY(" + k.columns + ")";
        case xpIdxType_TableConstraints:
        case xpIdxType_UniqueIndex: return head + "UNIQUE " + k.name + "(" + k.columns + ")";
        case xpIdxType_Index: return head + "INDEX " + k.name + "(" + k.columns + ")";
        case xpIdxType_FullText: return head + "FULLTEXT " + k.name + "(" + k.columns + ")";
        default: return {};
        }
    }
    std::string DropKeyStatement(const KeyParts& k) const override {
        if (k.type == xpIdxType_PrimaryKey) return "ALTER TABLE " + k.table + " DROP PRIMARY KEY";
        if (k.type == xpIdxType_ForeignKey) return {};
        return "DROP INDEX " + k.name + " ON " + k.table;
    }

    // The quote doubled. A backslash means something else with and without
    // NO_BACKSLASH_ESCAPES, so a text holding one (or a NUL byte) is written
    // as its UTF-8 bytes with the character set named, which reads the same
    // in both modes and can never leave its quotes.
    std::string TextLiteral(std::string_view value) const override {
        if (value.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return HexText(value);
        std::string out = "'";
        out.reserve(value.size() + 2);
        for (char c : value) {
            if (c == '\'') out += c;
            out += c;
        }
        out += '\'';
        return out;
    }


    // records
    PropertyTraits Properties() const override {
        PropertyTraits p;
        p.objectCounts = false;
        p.columnDefault = true;
        return p;
    }
    AttrRows ColumnAttrRows(const ColItem& c) const override {
        return {c.ssMySQL, [](std::string_view, bool) { return true; }};
    }
    AttrRows UserAttrRows(const DBUserItem& u) const override {
        return {u.ssMySQL, [](std::string_view n, bool isLogin) {
                    for (const char* a : {"Host", "Select_priv", "Insert_priv", "Update_priv", "Delete_priv",
                                          "Create_priv", "Drop_priv", "Grant_priv", "References_priv", "Index_priv",
                                          "Alter_priv", "Create_tmp_table_priv", "Lock_tables_priv"})
                        if (pax::IEquals(n, a)) return true;
                    return isLogin;
                }};
    }
    bool BackslashEscapesInText() const override { return true; }
    void AddColumnAttrs(ColItem& c) const override {
        static const KelvoAttrDef d[] = {{"Attributes", "属性", xpSubStrVarType_String},
                                         {"Extra", "额外", xpSubStrVarType_String}};
        c.ssMySQL = NewAttrSubStr("ColItem.ssMySQL", d, 2);
    }
    void AddUserAttrs(DBUserItem& u) const override {
        constexpr xpSubStrVarType S = xpSubStrVarType_String;
        static const KelvoAttrDef d[] = {
            {"Host", "主机", S},
            {"Select_priv", "SELECT", S},
            {"Insert_priv", "INSERT", S},
            {"Update_priv", "UPDATE", S},
            {"Delete_priv", "DELETE", S},
            {"Create_priv", "CREATE", S},
            {"Drop_priv", "DROP", S},
            {"Grant_priv", "GRANT", S},
            {"References_priv", "REFERENCES", S},
            {"Index_priv", "INDEX", S},
            {"Alter_priv", "ALTER", S},
            {"Create_tmp_table_priv", "CREATE TEMPORARY TABLES", S},
            {"Lock_tables_priv", "LOCK TABLES", S},
            {"Reload_priv", "RELOAD", S},
            {"Shutdown_priv", "SHUTDOWN", S},
            {"Process_priv", "PROCESS", S},
            {"File_priv", "FILE", S},
            {"Show_db_priv", "SHOW DATABASES", S},
            {"Super_priv", "SUPER", S},
            {"Execute_priv", "EXECUTE", S},
            {"Repl_slave_priv", "REPLICATION SLAVE", S},
            {"Repl_client_priv", "REPLICATION CLIENT", S},
            {"max_questions", "MAX QUERIES PER HOUR", S},
            {"max_updates", "MAX UPDATES PER HOUR", S},
            {"max_connections", "MAX CONNECTIONS PER HOUR", S},
        };
        u.ssMySQL = NewAttrSubStr("DBUserItem.ssMySQL", d, std::size(d));
    }
    std::string ColumnAppValue(const ColItem& c) const override { return SubStrField(c.ssMySQL, "Extra"); }
    std::string LoginDetail(const DBUserItem& u) const override {
        return u.UserName + "@" + SubStrField(u.ssMySQL, "Host");
    }
    std::string GridText(std::string_view DataTypeID, const std::string& Value) const override {
        const std::string t = pax::LCase(std::string(DataTypeID));
        if (InNames(t, {"varchar", "text", "char", "enum", "set", "longtext", "longblob", "mediumtext", "mediumblob",
                        "blob", "tinytext", "tinyblob"}))
            return StripQuotes(Value);
        if (t == "date" || t == "datetime") return NoQuotes(Value);
        if (t == "time") return TimeText(NoQuotes(Value));
        return Value;
    }
    // "CREATE TABLE `name` (...": the name back-quoted with its back quotes
    // doubled, or bare.
    std::optional<std::string> CreateTableAfterName(const std::string& text) const override {
        static const std::string head = "CREATE TABLE ";
        if (text.compare(0, head.size(), head) != 0) return std::nullopt;
        std::size_t i = head.size();
        if (i < text.size() && text[i] == '`') {
            for (++i; i < text.size(); ++i) {
                if (text[i] != '`') continue;
                if (i + 1 < text.size() && text[i + 1] == '`') {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
        } else {
            i = text.find(' ', i);
            if (i == std::string::npos) return std::nullopt;
        }
        return text.substr(i);
    }
    // principals
    std::span<const FixedDataType> FixedDataTypes() const override {
        static constexpr const char* kNumberAttrs = "<UNSIGNED><UNSIGNED ZEROFILL>";
        static constexpr DataType types[] = {
            {nullptr, "varchar", PLength, 255, 0, false, "<BINARY>", "", true},
            {nullptr, "tinyint", POptLength, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "text", PNone, 0, 0, true, "", "", true},
            {nullptr, "date", PNone, 0, 0, false, "", "", true},
            {nullptr, "smallint", POptLength, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "mediumint", POptLength, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "int", POptLength, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "bigint", POptLength, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "float", POptPrecScale, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "double", POptPrecScale, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "decimal", POptPrecScale, 255, 0, false, kNumberAttrs, "", true},
            {nullptr, "datetime", PNone, 0, 0, false, "", "", true},
            {nullptr, "timestamp", POptLength, 14, 2, false, "<2><4><6><8><10><12><14>", "", true},
            {nullptr, "time", PNone, 0, 0, false, "", "", true},
            {nullptr, "year", POptLength, 4, 2, false, "<2><4>", "", true},
            {nullptr, "char", PLength, 255, 0, false, "<BINARY>", "", true},
            {nullptr, "tinyblob", PNone, 0, 0, true, "", "", true},
            {nullptr, "tinytext", PNone, 0, 0, true, "", "", true},
            {nullptr, "blob", PNone, 0, 0, true, "", "", true},
            {nullptr, "mediumblob", PNone, 0, 0, true, "", "", true},
            {nullptr, "mediumtext", PNone, 0, 0, true, "", "", true},
            {nullptr, "longblob", PNone, 0, 0, true, "", "", true},
            {nullptr, "longtext", PNone, 0, 0, true, "", "", true},
            {nullptr, "enum", PEnum, 0, 0, true, "", "", true},
            {nullptr, "set", PSet, 0, 0, true, "", "", true},
        };
        return types;
    }
    ColumnTypeNaming ColumnTypeNamedBy() const override { return ColumnTypeNaming::ByName; }
    std::string TypeArguments(xpCREATE_PARAMS params, std::string_view typeName,
                              std::string_view AppValue) const override {
        (void)typeName;
        if (params == xpCREATE_PARAMS_Enum || params == xpCREATE_PARAMS_Set) return "(" + std::string(AppValue) + ")";
        return {};
    }
    // A row per user and host; only the columns the records keep, never
    // the password hashes. Remote servers are shown, though none are read.
    PrincipalRead PrincipalReadOf(PrincipalKind k) const override {
        static constexpr PrincipalAttribute user[] = {
            {"Host"},       {"Select_priv"}, {"Insert_priv"}, {"Update_priv"},     {"Delete_priv"},
            {"Create_priv"}, {"Drop_priv"},  {"Grant_priv"},  {"References_priv"}, {"Index_priv"},
            {"Alter_priv"}, {"Create_tmp_table_priv"},        {"Lock_tables_priv"}};
        PrincipalRead r;
        if (k == PrincipalKind::Logins) {
            r.kind = "logins";
            r.nameField = "User";
            r.allAttributes = true;
            r.listsEntries = true;
        } else if (k == PrincipalKind::DBUsers) {
            r.kind = "users";
            r.nameField = "User";
            r.attributes = user;
            r.takesDatabase = true;
            r.listsEntries = true;
        } else if (k == PrincipalKind::RemoteServers) {
            r.listsEntries = true;
        }
        return r;
    }

    // table details
    TableDetails TableDetailsRead() const override {
        return {.form = DetailsForm::ShowStatements, .columns = true, .keys = true, .foreignKeys = true,
                .triggers = true, .procedureColumns = true, .namesTypes = true};
    }

    // objects and catalogue
    // Without a database named, a connection works in "mysql".
    DefaultDatabaseKeys DefaultDatabase(xpScriptType) const override { return {{"database"}, true, "mysql"}; }
    // Sent in the database the connection is in: the list does not need
    // rights on any particular database.
    DatabaseListRead DatabaseList(bool, bool, std::string_view) const override {
        DatabaseListRead r;
        r.fromCatalogue = true;
        r.name = {"Database", 0};
        r.hiddenDatabase = "mysql";
        return r;
    }
    // The browser keeps no MySQL views or procedures.
    bool KeepsObjectList(xpTabType type) const override { return type != xpTabType_View && type != xpTabType_SP; }
    // Every object is listed under "dbo".
    ObjectListRead ObjectList(xpTabType, bool, const ObjectListContext& c, SqlParams&) const override {
        ObjectListRead r;
        r.from = ObjectListRead::From::Catalogue;
        r.name = {"Tables_in_" + std::string(c.db), 0};
        r.fixedOwner = "dbo";
        return r;
    }
    const char* ServerDatabase() const override { return "information_schema"; }
    std::optional<NewObjectRead> NewObject(xpTabType type, std::string_view db, std::string_view,
                                           std::string_view name, SqlParams& params) const override {
        params.Text("schema", std::string(db)).Text("name", std::string(name));
        NewObjectRead r;
        r.statement = NewObjectStatement(type);
        r.shownName = std::string(db) + "." + std::string(name);
        r.name = {type == xpTabType_SP ? "routine_name" : "table_name", 1};
        r.fixedOwner = "dbo";
        return r;
    }
    ObjectTextSave SaveObjectText(xpTabType type, std::string_view db, std::string_view, std::string_view name,
                                  const std::string&, const std::string&, SqlParams& params) const override {
        params.Text("schema", std::string(db)).Text("name", std::string(name));
        return {ObjectTextSave::Way::DropAndCreate, NewObjectStatement(type), ""};
    }
    bool DropsProcedures() const override { return true; }
    bool MakesTriggers() const override { return true; }
    bool DropsTriggers() const override { return true; }
    NewTriggerRead NewTrigger(std::string_view db, std::string_view table, int32_t, std::string_view trigger,
                              SqlParams& params) const override {
        params.Text("schema", std::string(db)).Text("table", std::string(table)).Text("trig", std::string(trigger));
        NewTriggerRead r;
        r.name = {"trigger_name", 0};
        r.event = {"event_manipulation", 1};
        return r;
    }
    TriggerEventSet TriggerEvents(std::string_view event) const override {
        const std::string ev = pax::UCase(event);
        return {ev == "INSERT", ev == "UPDATE", ev == "DELETE"};
    }

    // remarks and SQL text
    // "..." is a text, "#" a comment, a backslash escapes inside texts and
    // `name` is quoted.
    SqlTextRules SqlText(int32_t) const override {
        return {.wordsFile = "mysql",
                .doubleQuoteIsString = true,
                .hashComment = true,
                .backslashEscapes = true,
                .backQuoteNames = true};
    }
    std::string ProductName(int32_t) const override { return "MySQL"; }
    // The store's names are varchar of characters, its remark a text
    // column of at most 65535 bytes.
    RemarksStoreRules RemarksStore(int32_t) const override { return {.utf8Widths = true, .remarkLimit = 65535}; }

protected:
    bool WrittenPartsPlain(const TableNameParts& t) const override { return Plain(t.db) && Plain(t.name); }

private:
    // A value of a column of the class k, as an edit writes it.
    Literal LiteralOfKind(Kind k, std::string_view Value) const {
        switch (k) {
        case Kind::Integer: return IntegerLiteral(Value);
        case Kind::Decimal: {
            const auto d = PlainDecimalText(Value);
            if (!d) return Refuse("_ThisColNeedSpecifyNumeric", "这一列需要指定数字值");
            return Lit(*d);
        }
        case Kind::Float:
            // The server reads the digits as a double first and then rounds
            // that to a float: the shortest digits of the float are written
            // when that double rounding gives the same float, the float's
            // own value as a double otherwise.
            return FloatLiteral(Value, [](float f) {
                const std::string shortest = ShortestFloatText(f);
                if (static_cast<float>(std::strtod(shortest.c_str(), nullptr)) == f) return Lit(shortest);
                return Lit(ExactDoubleLiteral(static_cast<double>(f)));
            });
        case Kind::Double: {
            double d = 0;
            if (!ReadDoubleValue(Value, d)) return Refuse("_ThisColNeedSpecifyNumeric", "这一列需要指定数字值");
            return Lit(ExactDoubleLiteral(d));
        }
        case Kind::Bit: {
            // Written as its number: a BIT column compares with a number, not
            // with a hex string (b = X'05' finds no row holding b'101').
            const std::string v = pax::TrimWhite(Value);
            std::string digits = IsHex0x(v) ? v.substr(2) : std::string();
            while (digits.size() > 1 && digits.front() == '0') digits.erase(0, 1);
            if (IsHex0x(v) && !digits.empty() && digits.size() <= 16)
                return Lit(std::to_string(std::stoull(digits, nullptr, 16)));
            if (!v.empty() && v.size() <= 20 && v.find_first_not_of("0123456789") == std::string::npos) {
                errno = 0;
                const unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
                if (errno != ERANGE) return Lit(std::to_string(n));
            }
            return Refuse("_ThisColNeedSpecifyBit", "这一列需要指定数字或以 0x 开头的十六进制值（如 5 或 0x05）");
        }
        case Kind::Binary: {
            if (!IsHex0x(Value) || Value.size() % 2 != 0)
                return Refuse("_ThisColNeedSpecifyHex", "这一列需要指定十六进制值（如 0x1A2B）");
            return Lit(BinaryLiteral(Value.substr(2)));
        }
        case Kind::Text: break;
        }
        return Lit(TextLiteral(Value));
    }
};

}  // namespace

const Dialect& MySQL() {
    static const MySQLDialect d;
    return d;
}

}  // namespace kelvo::dialects
