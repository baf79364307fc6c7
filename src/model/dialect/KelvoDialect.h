// One dialect per database system: everything the model knows about how a
// system writes and reads SQL lives here, and callers ask the dialect
// instead of switching on the system themselves.
//
//   quote characters and quoting     LeftSign/RightSign, QuoteName, NamePart
//   names as written in SQL          TabName1, TabName2, FullTabName, ColName1 ...
//   value classes and literals       DataTypeType, TextLiteral (and the typed
//                                    literal writer beside it)
//   what exists                      SystemDatabases, ShowsFolder, RefreshAllReads
//   how statements travel            SendsDatabase, DirtyReadStatement
//   catalogue statements             Folder() names the folder of the system's
//                                    statement files (catalogue/KelvoCatalogue.h)
//
// Each system's rules are in a file of its own (Dialect<System>.cpp); the
// base class holds the rules of "any other system" and the shared
// mechanics. FoxPro, dBase, Visual FoxPro, Paradox, Excel and unknown
// drivers share the generic data-access dialect.
//
// Safety: a name is written either bare, when it is a plain identifier of
// its system, or between the system's quote characters with the closing
// character doubled inside, so that a name read from a catalogue or typed
// by a user never changes the shape of the statement around it. Text
// literals are escaped for their system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "KelvoClassify.h"
#include "KelvoModelTypes.h"
#include "paxText.h"

class ColItem;
class DBUserItem;
class SrvItem;
class SubStr;

namespace kelvo {

// A table, view or procedure name as a record holds it: database, owner
// and name as stored in the catalogue.
struct TableNameParts {
    std::string_view db, owner, name;
};

// The quote characters a record carries (copied from its connection) and
// its quoting switch. With both signs empty a part that must be quoted
// gets the dialect's own.
struct NameSigns {
    std::string_view ls, rs;
    bool isLeftRight = false;
};

// True for the words that force quoting on every system: "<" + upper-cased
// name + ">" in "<SELECT><UPDATE><INSERT><DELETE><FROM><ORDER><BY><GROUP><GRANT>".
bool IsQuotedReservedWord(std::string_view name);

// LS + name + RS with every RS inside the name doubled.
std::string QuoteIdentifier(std::string_view name, std::string_view LS, std::string_view RS);

class Dialect {
public:
    // What a system is: the data part of its dialect.
    struct Traits {
        xpDBSType dbsType;        // the system; xpDBSType_Unknow for the generic one
        const char* name;         // for messages
        const char* folder;       // catalogue folder name
        const char* ls;           // quote characters ("" when the system has none)
        const char* rs;
        const char* ls1;          // second pair, accepted when names are unquoted
        const char* rs1;
        const char* firstChars;   // besides letters: allowed first characters of a plain name
        const char* restChars;    // besides letters and digits: allowed further characters
        uint32_t folders;         // tree folders under a database, bits of xpWhatDBRefresh
        uint32_t refreshAll;      // parts DBItem.Refresh(All) reads, bits of xpWhatDBRefresh
        bool sendsDatabase;       // a statement carries the database it runs in
        const char* dirtyRead;    // statement that makes reads uncommitted ("" none)
        bool dirtyReadNeedsTran;  // only inside a transaction
    };

    explicit Dialect(const Traits& t) : t_(t) {}
    virtual ~Dialect() = default;
    Dialect(const Dialect&) = delete;
    Dialect& operator=(const Dialect&) = delete;

    xpDBSType DBSType() const noexcept { return t_.dbsType; }
    std::string_view Name() const noexcept { return t_.name; }
    std::string_view Folder() const noexcept { return t_.folder; }

    // ---- quote characters and quoting ----
    std::string_view LeftSign() const noexcept { return t_.ls; }
    std::string_view RightSign() const noexcept { return t_.rs; }
    std::string_view LeftSign1() const noexcept { return t_.ls1; }
    std::string_view RightSign1() const noexcept { return t_.rs1; }
    // False for the generic dialect: it knows no quote characters.
    bool CanQuote() const noexcept { return !LeftSign().empty(); }
    // True when name can stand unquoted: it starts with a letter (or one of
    // the system's other first characters) and holds only letters, digits
    // and the system's identifier characters. Characters beyond ASCII count
    // as letters, except the Unicode blanks; text that is not UTF-8 is never
    // plain. The empty name counts as plain (nothing to quote).
    bool IsPlainIdentifier(std::string_view name) const;
    // True when name is a keyword or type word of the system (the word
    // lists of its SQL highlighter) or one of the words every system quotes
    // (IsQuotedReservedWord); letter case aside. Such a name is quoted
    // wherever it is written: bare it would read as the word.
    bool IsReservedWord(std::string_view name) const;
    // The name between the system's own quote characters, the closing one
    // doubled inside. A system without quote characters gets it unchanged;
    // check CanQuote() or IsPlainIdentifier() first where that matters.
    std::string QuoteName(std::string_view name) const;
    // One part of a name with a record's signs. Quoted: between the signs (a
    // part whose signs are both empty stays bare while it is plain). Not
    // quoted: bare while plain, otherwise quoted all the same, with the
    // record's signs or else the system's own.
    std::string NamePart(std::string_view name, bool quoted, const NameSigns& s) const;

    // ---- names as written in SQL (the records' derived names) ----
    // Whether FullTabName quotes: a case rule of the system, a blank or a
    // reserved word in any part, a written part that is no plain
    // identifier, or else the record's IsLeftRight.
    bool NeedQuoteTable(const TableNameParts& t, const NameSigns& s) const;
    virtual std::string TabName1(const TableNameParts& t, const NameSigns& s) const { return TabName2(t, s); }
    virtual std::string TabName2(const TableNameParts& t, const NameSigns& s) const { return P(t.name, s); }
    virtual std::string FullTabName(const TableNameParts& t, const NameSigns& s) const { return P(t.name, s); }
    // The procedure name without what the catalogue adds to it.
    virtual std::string SPName(std::string_view TabName) const { return std::string(TabName); }
    // t.name is the SPName.
    virtual std::string FullSPName(const TableNameParts& t, const NameSigns& s) const { return P(t.name, s); }
    virtual std::string ColName1(std::string_view col, const NameSigns& s) const;
    virtual std::string TriggerName2(std::string_view owner, std::string_view trigger, const NameSigns& s) const {
        (void)owner;
        return P(trigger, s);
    }
    virtual std::string FullTriName(std::string_view owner, std::string_view trigger, const NameSigns& s) const {
        (void)owner;
        return P(trigger, s);
    }

    // ---- value classes and literals ----
    // Value class of a column type: DataTypeID is a number (text that is not
    // a number counts as 0) unless the system names its types.
    virtual xpAdoDataTypeType DataTypeType(std::string_view DataTypeID) const;
    // A text literal: between single quotes, every single quote doubled
    // (MySQL also doubles the backslash). The literal writer per column
    // type (SQLValueText) belongs beside this one.
    virtual std::string TextLiteral(std::string_view value) const;
    // The literal of one value of a result column, for statements that
    // write a result back (the export's INSERT statements). TypeCode is the
    // type code of the result's field description (the gateway's data-access
    // code, "3", "200" ...), Value the value exactly as read: the text
    // "NULL" is text here, SQL NULL is the caller's to write. Numbers stand
    // bare only when they are plain numbers; binary values arrive as "0x"
    // and hex digits and become BinaryLiteral; everything else is a text
    // literal. Never refused: a value that fits no typed form is quoted.
    virtual std::string ResultValueLiteral(std::string_view TypeCode, std::string_view Value) const;
    // Why the values of a result column of this type code are not the
    // stored values exactly (so an export would store other values); empty
    // when they are.
    virtual std::string InexactResultType(std::string_view TypeCode) const {
        (void)TypeCode;
        return {};
    }
    // A binary literal from hex digits (without "0x"): X'...' as standard
    // SQL writes it.
    virtual std::string BinaryLiteral(std::string_view hexDigits) const;

    // ---- typed literals and statement pieces (SQL statement generation) ----
    // The literal of one value of a column, or why none can be written.
    // Value is the text as read or as typed (never pre-escaped): escaping
    // happens here, once. "NULL" and "<Null>" give NULL for every type. A
    // literal written without quotes must be a plain number (or a hex
    // string for binary types), so that a value never changes the shape of
    // the statement around it; anything else is refused with a message.
    struct Literal {
        std::string text;   // the literal
        std::string error;  // empty when the literal could be written
        bool ok() const noexcept { return error.empty(); }
    };
    Literal SQLValueText(std::string_view DataTypeID, std::string_view Value, std::string_view AppValue) const;
    // The literal of a value that is text as it stands: "NULL" here is the
    // four letters (the caller writes NULL itself for a NULL value).
    virtual Literal TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                                 std::string_view AppValue) const;
    // The literal that a key term compares a key column with, so that
    // exactly the row holding Value matches: TypedLiteral, except where
    // the system compares a type only approximately (MySQL's FLOAT and
    // DOUBLE), or refuses a key it cannot compare exactly.
    virtual Literal KeyLiteral(std::string_view DataTypeID, std::string_view Value,
                               std::string_view AppValue) const {
        return TypedLiteral(DataTypeID, Value, AppValue);
    }
    // How the browse select reads a column (ColName1 as written): dates as
    // the text the grid shows on the systems that need a conversion.
    virtual std::string BrowseColumn(std::string_view DataTypeID, const std::string& ColName1) const {
        (void)DataTypeID;
        return ColName1;
    }
    // How a browsed value of a column is shown when the browse reads it in
    // another form (BrowseColumn): a function from the text read to the
    // text shown, or null for the value as it came.
    using ValueForm = std::string (*)(std::string_view);
    virtual ValueForm BrowseValueForm(std::string_view DataTypeID) const {
        (void)DataTypeID;
        return nullptr;
    }
    // Where the table's Limit text goes in the browse select.
    enum class LimitPlace { None, AfterSelect, AtEnd };
    virtual LimitPlace BrowseLimitPlace() const { return LimitPlace::None; }
    // A statement that answers the identity value of the row just inserted
    // (sent in the same request after the insert).
    virtual std::string NewIdentityStatement(const std::string& ColName1, const std::string& TabName1) const {
        return "select max(" + ColName1 + ") from " + TabName1;
    }
    // Placeholder of a date value in the update skeleton.
    virtual std::string DatePlaceholder() const { return "''"; }
    // A column default in the create skeleton, as the catalogue gave it.
    virtual std::string CreateTableDefault(std::string_view DefaValue) const { return std::string(DefaValue); }
    // The procedure skeleton after "create procedure " + name.
    virtual std::string ProcedureSkeletonTail() const { return ""; }
    // The word that limits the rows of a browse and the limit an empty box
    // gets, as the table's browse conditions offer them; no word where the
    // window offers no limit.
    struct LimitWord {
        const char* word = "";
        const char* example = "";
    };
    virtual LimitWord BrowseLimitWord() const { return {}; }
    // The part of a PHP or JSP gateway file's name that names the system
    // ("_mysql" of kelvo_mysql.php); null when it has no such gateway.
    virtual const char* GatewayFilePart() const { return nullptr; }
    // Defaults of a new connection definition: whether it shows the other
    // databases of the server, and whether it reads system objects.
    virtual bool ShowsOtherDatabases() const { return false; }
    virtual bool ReadsSystemObjects() const { return true; }
    // Whether a gateway of this kind takes a connect timeout for the system.
    virtual bool TakesConnTimeout(xpScriptType kind) const { return kind == xpScriptType_ASP; }
    // Whether the window makes and edits views, procedures and triggers
    // through their scripts on this system.
    virtual bool EditsObjectScripts() const { return false; }
    // What the name asked for a new view or procedure starts with: the
    // owner the system puts it under (userName: the connection's login).
    virtual std::string NewObjectOwnerPrefix(const std::string& userName) const {
        (void)userName;
        return {};
    }
    // The trigger skeleton on table TabName2, the trigger name quoted as
    // written; empty on the systems without one.
    virtual std::string TriggerSkeleton(const std::string& QuotedTrigger, const std::string& TabName2) const {
        (void)QuotedTrigger;
        (void)TabName2;
        return "";
    }
    // One key or index of the key and index statements, its names already
    // written for SQL.
    struct KeyParts {
        int32_t type = 0;    // xpIdxType
        int32_t system = 0;  // the table's xpDBSType (the generic dialect serves several)
        bool isUnique = false, isClustered = false;
        std::string table;           // FullTabName
        std::string name;            // the index name
        std::string columns;         // the columns, comma-joined
        std::string qualifiedIndex;  // owner.table.index
    };
    // The statement that creates or removes one key or index; empty when
    // the system has no form for its kind.
    virtual std::string CreateKeyStatement(const KeyParts& k) const;
    virtual std::string DropKeyStatement(const KeyParts& k) const;

    // ---- records ----
    // The extra attributes the records of this system carry (a record's
    // ss<System> form), made as the record is added; none by default.
    virtual void AddColumnAttrs(ColItem& c) const { (void)c; }
    virtual void AddUserAttrs(DBUserItem& u) const { (void)u; }
    virtual void AddServerAttrs(SrvItem& s) const { (void)s; }
    // A column's automatic value as the system's catalogue describes it.
    virtual std::string ColumnAppValue(const ColItem& c) const {
        (void)c;
        return {};
    }
    // The second line the property bar shows for a login, a database user
    // and a linked server.
    virtual std::string LoginDetail(const DBUserItem& u) const {
        (void)u;
        return {};
    }
    virtual std::string DBUserDetail(const DBUserItem& u) const {
        (void)u;
        return {};
    }
    virtual std::string RemoteServerDetail(const SrvItem& s) const {
        (void)s;
        return {};
    }
    // What the catalogue may add to a procedure's name when it lists it
    // (SQL Server's ";1"): a procedure not found by its name is looked for
    // with it.
    virtual std::string_view ListedProcedureSuffix() const { return {}; }
    // The grid's text of a value as the gateway sent it (quotes of text
    // and dates dropped, binary with "0x", times as "hh:mm:ss").
    virtual std::string GridText(std::string_view DataTypeID, const std::string& Value) const;
    // What follows the table's name in the create statement the server
    // writes for a table (its catalogue statement "createtable"); nullopt
    // when the text is no such statement.
    virtual std::optional<std::string> CreateTableAfterName(const std::string& ServerText) const {
        (void)ServerText;
        return std::nullopt;
    }
    // In the create statements of its views, procedures and triggers a name
    // may be followed directly by "(" (a view's columns, a procedure's
    // parameters), and a trigger's event stands between its name and ON.
    virtual bool ScriptNamesBeforeParen() const { return false; }
    // The owner of a new view or procedure whose name gives none.
    virtual std::string DefaultObjectOwner(const std::string& userName) const {
        (void)userName;
        return "dbo";
    }
    // The user name the login dialog offers when the definition has none.
    virtual const char* DefaultLoginUser() const { return ""; }
    // Statements travel with Unix line ends (the server refuses CR).
    virtual bool SendsUnixLineEnds() const { return false; }
    // A backslash escapes the next character inside a quoted text.
    virtual bool BackslashEscapesInText() const { return false; }
    // What the property pane shows of this system's records.
    struct PropertyTraits {
        bool dbOwner = false;         // a database's owner
        bool objectCounts = true;     // views, procedures and system tables of a database; foreign
                                      // keys, triggers and checks of a table
        bool dbUsers = true;          // a database's users
        bool dbRoles = false;         // a database's roles, rules and defaults
        bool columnDefault = false;   // a column's default
        bool columnIdentity = true;   // whether a column counts up by itself
    };
    virtual PropertyTraits Properties() const { return {}; }
    // A record's extra attributes as the property pane lists them: the form
    // and which of its items it shows (isLogin: the user is a server login).
    struct AttrRows {
        std::shared_ptr<SubStr> form;
        bool (*shown)(std::string_view name, bool isLogin) = nullptr;
    };
    virtual AttrRows ColumnAttrRows(const ColItem& c) const {
        (void)c;
        return {};
    }
    virtual AttrRows UserAttrRows(const DBUserItem& u) const {
        (void)u;
        return {};
    }

    // ---- principals ----
    // A data type the system always offers: its list is fixed here instead
    // of being asked of the data-access provider. A null id: the name is
    // the id.
    struct FixedDataType {
        const char* id;
        const char* name;
        xpCREATE_PARAMS params;
        int32_t maxSize, minSize;
        bool isLong;
        const char* appParaValue;
        const char* otherName;
        bool isNullable;
    };
    // The fixed data types of the system, in the order the tree lists them;
    // empty when the provider's type schema lists them.
    virtual std::span<const FixedDataType> FixedDataTypes() const { return {}; }
    // How a column's type is named from the connection's type list: by the
    // type number (the list entry of the column's type id), by the name the
    // catalogue gives, or matched against the provider's types by number
    // and size.
    enum class ColumnTypeNaming { ByProvider, ById, ByName };
    virtual ColumnTypeNaming ColumnTypeNamedBy() const { return ColumnTypeNaming::ByProvider; }
    // The system's own name of a type matched among the provider's types
    // (isCounter: the type numbers the rows itself); nullopt where the
    // provider's name stands.
    virtual std::optional<std::string> OwnProviderTypeName(const std::string& providerName, bool& isCounter) const {
        (void)providerName;
        isCounter = false;
        return std::nullopt;
    }
    // What follows a type name whose arguments are a qualifier, an enum or a
    // set list (AppValue: the column's own text of them); empty where the
    // system writes none.
    virtual std::string TypeArguments(xpCREATE_PARAMS params, std::string_view typeName,
                                      std::string_view AppValue) const {
        (void)params;
        (void)typeName;
        (void)AppValue;
        return {};
    }
    // The administration lists of a server and its databases.
    enum class PrincipalKind {
        Logins,
        DBUsers,
        ServerRoles,
        ServerRoleMembers,
        ServerRolePermissions,
        DBRoles,
        DBRoleMembers,
        Rules,
        Defaults,
        RemoteServers
    };
    // A field of a catalogue row copied into the record's attribute of the
    // same name; a flag field is read as yes or no.
    struct PrincipalAttribute {
        const char* name;
        bool isFlag = false;
    };
    // How the system's catalogue reads one list, and whether the tree shows
    // its entries. Statements are catalogue files (kind, statement name).
    struct PrincipalRead {
        const char* kind = nullptr;       // null: the system keeps no such list
        const char* statement = "";
        const char* nameField = nullptr;  // null: the first column (the id the second)
        const char* idField = nullptr;    // null: the name is the id; "": no id
        const char* remarkField = nullptr;
        std::span<const PrincipalAttribute> attributes;  // copied in this order
        bool allAttributes = false;  // every attribute of the record from the field of its name
        bool takesDatabase = false;  // the statement names the database (parameter "db")
        bool takesDateMask = false;  // parameter "mask": the date mask of the user's locale
        // The statement that leaves out the system's own entries when system
        // objects are not read (parameter "uid": the login, upper case).
        const char* withoutSystem = nullptr;
        // A role every member belongs to, the statement that lists all
        // memberships for it, and the member it holds besides them.
        const char* everyoneRole = nullptr;
        const char* everyoneStatement = "";
        const char* everyoneExtraId = "";
        const char* everyoneExtraName = "";
        bool listsEntries = false;  // the tree shows each entry under the folder
        bool reads() const noexcept { return kind != nullptr; }
    };
    virtual PrincipalRead PrincipalReadOf(PrincipalKind k) const {
        (void)k;
        return {};
    }

    // ---- table details ----
    // How the catalogue answers about one table, view or procedure: the
    // form of its answers (the table reader has a reading for each form)
    // and which of the sections it reads. A section a system does not read
    // stays empty and gets no folder in the tree.
    enum class DetailsForm {
        None,            // nothing is read
        SysObjects,      // sysobjects, syscolumns, syscomments (numeric ids)
        DataDictionary,  // owner and name in the dictionary views
        ShowStatements,  // SHOW statements and information_schema
        SchemaRowsets,   // the data-access schema rowsets
        SysTables,       // systables and syscolumns with numeric type codes
    };
    struct TableDetails {
        DetailsForm form = DetailsForm::None;
        bool columns = false, keys = false, foreignKeys = false, triggers = false, checks = false;
        // A procedure's parameters are read as its columns.
        bool procedureColumns = false;
        // The columns folder of a view and the parameters folder of a
        // procedure ask for columns (else only a table's folders do).
        bool objectFoldersAskColumns = false;
        // A procedure's parameters come from its text, read on every call.
        bool procedureFromText = false;
        // A column's type name starts as the type read (the systems that
        // name their types).
        bool namesTypes = false;
    };
    virtual TableDetails TableDetailsRead() const { return {}; }

    // ---- objects and catalogue ----
    // (SqlParams, filled by some of these, is declared in
    // dialect/KelvoSqlTemplate.h, which includes this header; hence the
    // "class SqlParams&" below.)
    //
    // Where a value is in a catalogue answer: the field of that name (or,
    // when the answer has none, the one at position), or with byPosition
    // the field at position alone; blanks around it dropped with trim. A
    // field with neither name nor position is one the answer does not give.
    struct CatalogueField {
        std::string name;
        int32_t position = -1;
        bool byPosition = false;
        bool trim = false;
        bool Given() const noexcept { return !name.empty() || position >= 0; }
    };
    // The database a connection works in when it names none: the first of
    // keys that the driver template knows (else the first the connection
    // text holds), of the definition's text or (fromDefinition false) the
    // live one; orElse when none gives one.
    struct DefaultDatabaseKeys {
        std::vector<const char*> keys;
        bool fromDefinition = true;
        const char* orElse = "";
    };
    virtual DefaultDatabaseKeys DefaultDatabase(xpScriptType kind) const {
        (void)kind;
        return {};
    }
    // How the list of databases is read: either the "databases" catalogue
    // statement (variant), run in listDatabase (empty: where the catalogue
    // client is), with the default database's name as {{default}} when
    // passDefault, its rows mapped by the fields; or one database named by
    // the live connection text: the first of keys with a value, then
    // suffix. A list that comes out empty holds the default database
    // (emptyGetsDefault), or the catalogue of the connection's system
    // tables (emptyReadsSchema).
    struct DatabaseListRead {
        bool fromCatalogue = false;
        const char* listDatabase = "";
        std::string variant;
        bool passDefault = false;
        CatalogueField name, remID, owner, crDate;
        // Left out unless it is the default or system objects are shown.
        const char* hiddenDatabase = "";
        std::vector<const char*> keys;
        const char* suffix = "";
        bool emptyGetsDefault = false;
        bool emptyReadsSchema = true;
    };
    virtual DatabaseListRead DatabaseList(bool includeSystem, bool showOthers, std::string_view Driver) const;
    // Whether the browser keeps a list of objects of this kind at all; a
    // list it does not keep is never read, stored or shown.
    virtual bool KeepsObjectList(xpTabType type) const {
        (void)type;
        return true;
    }
    // How a list of tables, system tables, views or procedures of database
    // db is read: the "tables" catalogue statement (variant, with the
    // parameters it fills into params), or a schema rowset with its fourth
    // restriction; its rows mapped by the fields, every object under
    // fixedOwner when that is set. From::Nothing: the system has no way.
    struct ObjectListRead {
        enum class From { Nothing, Catalogue, SchemaTables, SchemaProcedures } from = From::Nothing;
        std::string variant;
        std::string restriction;
        CatalogueField id, owner, name, crDate, refDate;
        const char* fixedOwner = nullptr;
        // The remarks store's tables are left out unless system objects are.
        bool hidesRemarksTables = true;
    };
    struct ObjectListContext {
        std::string_view db;     // the database read
        std::string_view login;  // the connection's login
        const std::vector<std::string>& remarksTables;
    };
    virtual ObjectListRead ObjectList(xpTabType type, bool includeSystem, const ObjectListContext& c,
                                      class SqlParams& params) const;
    // The database from which databases are made and dropped; empty on the
    // systems where the browser makes none.
    virtual const char* ServerDatabase() const { return ""; }
    // The "objects" catalogue read that finds a table, view or procedure
    // just made by its script (owner.name in database db), with the
    // parameters it fills into params; how its answer maps onto the object
    // (under fixedOwner when set), and the name a failure shows. Nothing on
    // the systems where the browser makes none.
    struct NewObjectRead {
        std::string statement;
        std::string shownName;
        CatalogueField id, owner, name, crDate, refDate;
        const char* fixedOwner = nullptr;
    };
    virtual std::optional<NewObjectRead> NewObject(xpTabType type, std::string_view db, std::string_view owner,
                                                   std::string_view name, class SqlParams& params) const;
    // How a changed view or procedure text is saved: dropped and made again
    // in one request (the old text sent again when that fails), then found
    // by the "objects" statement findStatement with params; or replaced by
    // the one statement replaceSQL; or (Way::None) not at all. name2 is the
    // object's name as TabName2 writes it.
    struct ObjectTextSave {
        enum class Way { None, DropAndCreate, Replace } way = Way::None;
        std::string findStatement;
        std::string replaceSQL;
    };
    virtual ObjectTextSave SaveObjectText(xpTabType type, std::string_view db, std::string_view owner,
                                          std::string_view name, const std::string& name2, const std::string& text,
                                          class SqlParams& params) const;
    // Whether the browser drops procedures, and makes, saves and drops
    // triggers, on this system.
    virtual bool DropsProcedures() const { return false; }
    virtual bool MakesTriggers() const { return false; }
    virtual bool DropsTriggers() const { return false; }
    // The "objects" catalogue statement "new_trigger" finds a trigger just
    // made on table (id tableId) of database db: the parameters it takes,
    // and how its answer maps onto the trigger; event is the field that
    // TriggerEvents reads. Only asked where MakesTriggers().
    struct NewTriggerRead {
        CatalogueField name, id, owner, status, crDate, refDate, event;
    };
    virtual NewTriggerRead NewTrigger(std::string_view db, std::string_view table, int32_t tableId,
                                      std::string_view trigger, class SqlParams& params) const;
    struct TriggerEventSet {
        bool insert = false, update = false, remove = false;
    };
    virtual TriggerEventSet TriggerEvents(std::string_view event) const {
        (void)event;
        return {};
    }

    // ---- remarks and SQL text ----
    // The functions of this block take the caller's system number: the
    // generic dialect serves several systems that differ here; the others
    // ignore it.
    //
    // How the system's statements read, for the tokenizer, the highlighter
    // and the masking of secrets.
    struct SqlTextRules {
        const char* wordsFile = nullptr;   // its word list beside the common one (sqlwords/<name>.txt)
        bool doubleQuoteIsString = false;  // "..." is a text, not a quoted name
        bool hashComment = false;          // "#" starts a comment
        bool backslashEscapes = false;     // a backslash escapes the next character inside a text
        bool backQuoteNames = false;       // `name`
        bool bracketNames = false;         // [name]
    };
    virtual SqlTextRules SqlText(int32_t system) const {
        (void)system;
        return {};
    }
    // The system's name in messages and in a remarks file's question;
    // "Unknow" for a system without one.
    virtual std::string ProductName(int32_t system) const {
        (void)system;
        return "Unknow";
    }
    // Where the remarks store's three tables sit and how its columns count.
    struct RemarksStoreRules {
        bool ownedTables = false;             // under an owner, listed as owner.name
        const char* defaultOwner = nullptr;   // the owner when none is set; null: the login in lower case
        bool upperOwner = false;              // the owner as the server keeps unquoted names: upper case
        bool utf8Widths = false;              // names count UTF-8 characters, the remark UTF-8 bytes
                                              // (otherwise both count GB18030 bytes)
        uint32_t remarkLimit = 0;             // widest remark the store keeps; 0: no limit worth checking
        bool paddedRemark = false;            // the remark column pads with blanks
        bool schemaLookup = false;            // its tables are found in the driver's table list
        bool lookupAddsOwner = false;         // the lookup statement answers bare names: the owner is added
        bool createsAsOneStatement = false;   // the statements that make it travel as one, CR LF joined
    };
    virtual RemarksStoreRules RemarksStore(int32_t system) const {
        (void)system;
        return {};
    }

    // ---- what exists ----
    // The system databases (one list, kept where the gateway client's
    // IsSysDB reads it); exact comparison.
    std::span<const std::string_view> SystemDatabases() const { return pax::SysDBNames(t_.dbsType); }
    bool IsSystemDatabase(std::string_view DBName) const { return pax::IsSysDB(DBName, t_.dbsType); }
    // The folders the tree shows under a database of this system (the
    // system tables folder only when system objects are included).
    bool ShowsFolder(xpWhatDBRefresh part) const noexcept { return Has(t_.folders, part); }
    // The parts that refreshing a whole database reads, in the order
    // tables, system tables (when included), views, procedures, users,
    // roles, rules, defaults.
    bool RefreshAllReads(xpWhatDBRefresh part) const noexcept { return Has(t_.refreshAll, part); }

    // ---- how statements travel ----
    // The database a statement runs in is sent for the systems whose
    // gateway switches databases; the others take theirs from the
    // connection.
    bool SendsDatabase() const noexcept { return t_.sendsDatabase; }
    // The statement sent before a user's statement when the connection
    // reads uncommitted data; empty when the system has none or it does not
    // apply outside a transaction.
    std::string_view DirtyReadStatement(bool IsUseTran) const noexcept {
        return (t_.dirtyReadNeedsTran && !IsUseTran) ? std::string_view() : std::string_view(t_.dirtyRead);
    }

protected:
    // Quoted and written-as-is parts with a record's signs.
    std::string Q(std::string_view name, const NameSigns& s) const { return NamePart(name, true, s); }
    std::string P(std::string_view name, const NameSigns& s) const { return NamePart(name, false, s); }
    bool Plain(std::string_view name) const { return IsPlainIdentifier(name); }

    // A system's letter-case rule that forces quoting of a table name.
    virtual bool CaseForcesTableQuotes(const TableNameParts&) const { return false; }
    // Whether the parts the system writes of a table name are plain.
    virtual bool WrittenPartsPlain(const TableNameParts& t) const { return Plain(t.name); }
    // owner.procedure for the systems that write the owner: quoted when a
    // part holds a blank, is no plain identifier, (lowerForces) holds a
    // lower-case letter, or IsLeftRight is on. With splitNumber a trailing
    // ";n" is written after the quoted name: it is no part of the name.
    std::string OwnerDotProcedure(const TableNameParts& t, const NameSigns& s, bool splitNumber,
                                  bool lowerForces) const;

private:
    static bool Has(uint32_t bits, xpWhatDBRefresh part) noexcept {
        return part >= 0 && part < 32 && (bits & (1u << static_cast<uint32_t>(part))) != 0;
    }
    Traits t_;
};

// ---- typed literals ----
// "NULL" or "<Null>": the value is SQL NULL.
bool IsNullValue(std::string_view Value);
// A plain decimal number: an optional sign, digits with an optional
// decimal point (or a point and digits), an optional exponent; blanks
// around it allowed. Nothing else (no grouping commas, no hex, no words).
bool IsStrictNumber(std::string_view Value);
// A date and time read from a value: "yyyy-mm-dd", "yyyy/mm/dd",
// "yyyy.mm.dd", "yyyymmdd", or three parts with a four-digit year last in
// the order month/day (dayFirst false) or day/month (dayFirst true); then
// optionally a time "hh:mm[:ss[.fraction]]" with AM or PM. Surrounding "#"
// of an Access date is accepted. False for anything else or an impossible
// date.
bool ReadDateValue(std::string_view Value, bool dayFirst, pax::paxDate& out);
// "MM/DD/YYYY hh:mm:ss" of a date (the form the date literals carry).
std::string MonthDayYearText(const pax::paxDate& d);
// ---- numbers that travel exactly (KelvoNumbers.cpp) ----
// The shortest digits that read back to the same 32-bit float or 64-bit
// double, laid out as the MySQL server writes numbers ("0.1", "16777216",
// "3.4e38", "0.0000001").
std::string ShortestFloatText(float v);
std::string ShortestDoubleText(double v);
// A double that is exactly a 32-bit float (a FLOAT widened by the server)
// as the shortest digits of that float; any other text unchanged.
std::string ShortestFloatOfDoubleText(std::string_view Value);
// A plain number read as the nearest float or double; false for anything
// else or a value beyond the type's range.
bool ReadFloatValue(std::string_view Value, float& out);
bool ReadDoubleValue(std::string_view Value, double& out);
// A double as its shortest digits with an exponent, which reads back as
// exactly that double (and, in MySQL, as a double, not a decimal).
std::string ExactDoubleLiteral(double v);
// A plain number as an exact decimal without an exponent ("1.5e3" ->
// "1500", "-2.50" -> "-2.50"); nullopt for anything else.
std::optional<std::string> PlainDecimalText(std::string_view Value);

// The literal writer of a driver's system (the model's SQLValueText): the
// literal, or "~ERROR~" when the value cannot be written for that type.
std::string SQLValueText(std::string_view DataTypeID, std::string_view Value, std::string_view Driver,
                         std::string_view AppValue);

// Bit of a part of a database in Traits::folders and Traits::refreshAll.
constexpr uint32_t PartBit(xpWhatDBRefresh part) { return 1u << static_cast<uint32_t>(part); }

// The dialect of a database system; the generic data-access one for every
// system without a dialect of its own.
const Dialect& DialectOf(int32_t DBSType);
// The dialect of the system a driver text names.
inline const Dialect& DialectForDriver(std::string_view Driver) { return DialectOf(pax::GetDBSType(Driver)); }

}  // namespace kelvo
