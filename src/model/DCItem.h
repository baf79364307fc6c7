// One connection definition and, once connected, its live connection and
// the catalogue records read through it. Each connection owns two gateway
// clients with the same connection parameters: the statement client for
// the user's statements and the catalogue client for everything the model
// reads or changes on its own, so that a catalogue read never disturbs the
// paging of a user's result.
//
// The catalogue operations below answer "not available" until the
// catalogue readers and the statement writer fill them in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KelvoApp.h"
#include "KelvoClassify.h"
#include "KelvoCollection.h"
#include "KelvoGrid.h"
#include "KelvoItems.h"
#include "KelvoModelTypes.h"
#include "KelvoRecords.h"
#include "KelvoRecordsConn.h"
#include "WebRecordset.h"
#include "paxErr.h"

class DBApp;
class SubStr;

// ---- remarks store ----
// What a remarks read or save covers (indexes and triggers carry no remark
// in the store: 11 to 14 read and save nothing).
enum xpRemType : int32_t {
    xpRemType_DBs = 1,
    xpRemType_DB = 2,
    xpRemType_Tables = 3,
    xpRemType_Views = 4,
    xpRemType_SPs = 5,
    xpRemType_Table = 6,
    xpRemType_View = 7,
    xpRemType_SP = 8,
    xpRemType_Columns = 9,
    xpRemType_Column = 10,
    xpRemType_Indexs = 11,
    xpRemType_Index = 12,
    xpRemType_Triggers = 13,
    xpRemType_Trigger = 14,
};
// The display name of a database system: 1 "Microsoft SQL Server", 2
// "Oracle" ... 12 "Excel", any other "Unknow".
std::string DBSTypeName(int32_t DBSType);
// ---- end remarks store ----

class DCItem : public pax::paxOptResult, public RecordsConnection, public std::enable_shared_from_this<DCItem> {
public:
    DCItem();
    ~DCItem() override;
    DCItem(const DCItem&) = delete;
    DCItem& operator=(const DCItem&) = delete;

    // ---- stored definition ----
    std::string DBConnName;  // the key in DCItems and in every tree key
    std::string Remark;
    std::string GroupName;
    xpConnType ConnType = xpConnType_Kelvo;
    std::string Driver;   // e.g. "[ASP]SQL Server"; the bracketed part names the gateway script kind
    std::string ConnStr;  // "key=value;" pairs; may hold the gateway's path markers
    bool IsUserConnStr = false;  // ConnStr is complete: no driver head in front
    std::string Uid;
    std::string Pwd;
    bool IsSavePwd = false;
    bool IsPrompt = false;
    std::string HandKey;
    // A certificate authority's file (PEM) trusted besides the system's for
    // an HTTPS gateway with a certificate of the site's own; the checks stay on.
    std::string CAFile;
    // Proxy: the stored values; SetProxy (and Update) hand them to both
    // gateway clients.
    xpAccessConstants AccessType = xpUseDefault;
    std::string ProxySrv;
    int32_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPwd;
    bool IsUseTran = false;
    bool IsDirtyRead = false;
    bool IsMultiPage = false;
    bool IsIncludeSysObj = false;
    bool IsShowOtherDB = false;
    bool IsUseRemDB = false;
    std::string RemDBUser;
    int32_t RemID = 0;

    // Held by the gateway clients: read from the statement client, written
    // to both.
    const std::string& ConnUrl() const noexcept { return kelvoApp_->ConnUrl(); }
    void SetConnUrl(const std::string& v);
    int32_t CmdTimeout() const noexcept { return kelvoApp_->CmdTimeout(); }
    void SetCmdTimeout(int32_t v);
    int32_t ConnTimeout() const noexcept { return kelvoApp_->ConnTimeout(); }
    void SetConnTimeout(int32_t v);
    // Rows per HTTP exchange: kept here and set on both clients.
    int32_t RowsPerComm() const noexcept { return rowsPerComm_; }
    void SetRowsPerComm(int32_t v);
    // Rows per page: read from the statement client; writing sets it on
    // both and sends RowsPerComm to both again.
    int32_t RowsPerPage() const noexcept { return kelvoApp_->RowsPerPage(); }
    void SetRowsPerPage(int32_t v);
    // Read from the catalogue client, written to both.
    bool IsRemoveSpace() const noexcept { return kelvoAppForSchema_->IsRemoveSpace(); }
    void SetIsRemoveSpace(bool v);
    // Hands the stored proxy values to both clients.
    void SetProxy();

    // ---- run-time state ----
    // Identifier quote characters of the database system.
    std::string LeftSign, RightSign, LeftSign1, RightSign1;
    xpDBConnStatus Status = xpDBConnStatus_Unknow;
    std::string SeleDBName;  // the command window's database box
    // The command text of this connection; a new one on every connect.
    std::shared_ptr<SQLFileItem> CurrSQLFileItem = std::make_shared<SQLFileItem>();

    // Database system, from Driver.
    xpDBSType DBSType() const override { return pax::GetDBSType(Driver); }
    // Driver without its bracketed prefix.
    std::string ShorDriver() const;
    // Informix: the date order code found at connect time.
    const std::string& DBDate() const noexcept { return dbDate_; }
    // The connection text the statement client reported after connecting.
    const std::string& LiveConnStr() const noexcept { return liveConnStr_; }
    // Sets LeftSign/RightSign and LeftSign1/RightSign1 from the dialect of
    // DBSType.
    void SetSignsFromDBSType();

    // The connection text sent to the gateway (the password never is part
    // of it) and its display form for messages.
    std::string ConnectionText() const;
    std::string DisplayConnText() const;

    // The statement client (the user's statements, the version check, the
    // date probe) and the catalogue client (everything else).
    ::KelvoApp& KelvoApp() noexcept { return *kelvoApp_; }
    ::KelvoApp& KelvoAppForSchema() noexcept { return *kelvoAppForSchema_; }
    const std::shared_ptr<::KelvoApp>& KelvoAppPtr() const noexcept { return kelvoApp_; }
    const std::shared_ptr<::KelvoApp>& KelvoAppForSchemaPtr() const noexcept { return kelvoAppForSchema_; }

    DBApp* Parent() const noexcept { return parent_; }
    void SetParent(DBApp* p) noexcept { parent_ = p; }

    // ---- definition ----
    // Fills this new connection from a definition (the connection fields
    // of the "AddNewWebDCItem"/"UpdateWebDCItem" forms) and sets up both
    // clients. A RowsPerComm of 0 or less becomes 50, also in Definition.
    void FillFromDefinition(SubStr& Definition, DBApp* Parent);
    // Writes every stored property into the items of Definition that it has.
    void SaveToDefinition(SubStr& Definition);

    // ---- lifecycle ----
    // Opens the connection (login loop, version check, handshake, both
    // clients, the events of steps 1 to 5). Result in OptStatus/OptString
    // and Status.
    void ConnKelvo();
    // Re-reads databases and data types and expands the tree (connected
    // connections only).
    void Refresh(bool IsReload, bool IsRefLeftTree, bool& IsShowMsg);
    // In a window: sends this definition to the coordinator as
    // "UpdateWebDCItem" (ssWebDCItem is filled; it may come in empty).
    // In the coordinator or while a change from the coordinator is applied:
    // takes every property from ssWebDCItem; the coordinator then saves.
    void Update(std::shared_ptr<SubStr>& ssWebDCItem);
    void Update();
    // Runs a user statement on the statement client; null on failure.
    std::shared_ptr<WebRecordset> ExecSQL(const std::string& SQL, const std::string& Database, int32_t lngSQLType,
                                          const std::string& KnownedFieldList);
    void ChangeLangInf(int32_t LangID);
    // A parameter of this connection's driver template: from ConnStr
    // (IsFromDef) or from the live connection text; "~ERROR~" when the
    // template does not know the key.
    std::string GetConnParaValue(const std::string& ParaKey, bool IsFromDef);

    // ---- collections ----
    // Databases; created on first use.
    const std::shared_ptr<DBItems>& KelvoItems();
    void SetKelvoItems(std::shared_ptr<DBItems> v) { kelvoItems_ = std::move(v); }
    const std::shared_ptr<::DTItems>& DTItems() const noexcept { return dtItems_; }
    const std::shared_ptr<DBUserItems>& SrvLogins() const noexcept { return srvLogins_; }
    const std::shared_ptr<RoleItems>& SrvRoles() const noexcept { return srvRoles_; }
    const std::shared_ptr<SrvItems>& RemoteSrvs() const noexcept { return remoteSrvs_; }
    // Monitor entries; created on first use.
    const std::shared_ptr<::MonItems>& MonItems();
    const std::shared_ptr<::SQLFileItems>& SQLFileItems() const noexcept { return sqlFileItems_; }
    // Marks every loaded list as not loaded (after a disconnect).
    void ClearExpanded();

    // ---- what the records ask of their connection (RecordsConnection) ----
    int32_t ConnOptStatus() const noexcept override { return OptStatus(); }
    const std::string& ConnOptString() const noexcept override { return OptString(); }
    bool IncludesSysObjects() const noexcept override { return IsIncludeSysObj; }
    void CopyNameSigns(std::string& Left, std::string& Right, std::string& DriverText) const override {
        Left = LeftSign;
        Right = RightSign;
        DriverText = Driver;
    }
    void SayDBRefreshDone(const std::string& DBName) override;
    void SayDBRefreshFailed(const std::string& Failure) override;

    // ---- catalogue, row and statement operations used by the records ----
    // Each reports through OptStatus/OptString.
    virtual void GetDatabases(bool IsReload, bool IsRefLeftTree, bool IsShowMsg);
    virtual void GetDTItems();
    void GetTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, bool IsReload,
                           bool IsRefLeftTree) override;
    void GetDBUsers(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree) override;
    void GetDBRoles(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree) override;
    // IsRule true: rules; false: defaults.
    void GetRulesAndDefaults(const std::shared_ptr<DBItem>& oDBItem, bool IsRule, bool IsReload,
                                     bool IsRefLeftTree) override;
    void GetTableInf(const std::shared_ptr<TabItem>& oTabItem, bool IsReload, bool IsRefLeftTree,
                             xpTreeViewKeyType DetTVKey) override;
    // Row count, also stored in Rows; -1 on failure.
    int32_t GetTabRows(const std::shared_ptr<TabItem>& oTabItem) override;
    // ---- SQL statement generation (DCItemSQL.cpp) ----
    // Statement text of a table about itself (xpWhatSQL 1 to 15). With
    // AppData1 "ForBrowse", forms 3, 6, 7 and 8 are the statements of one
    // row: delete and update address it by the key values in the columns'
    // Value (GetKeyCols), update and insert write the columns' NewValue,
    // each value escaped once by the dialect's typed literal writer (a
    // value holds the text as typed, never pre-escaped). Instead of a
    // statement they answer "~TabNoKey~" (no key addresses a row),
    // "~RowNoChange~" (an update with no changed column) or "~ERROR~" (no
    // statement can be built: a value the column's type cannot take, a
    // NULL key value, details that could not be read), and then OptString
    // says why (the column's name, CR LF, the reason). Form 11 answers the
    // statement that reads the identity value of the row just inserted
    // (send it in the same request after the insert); empty without an
    // identity column. AppData1 names one index for forms 1 and 4 (empty:
    // all) and the trigger for 14 and 15; AppData2 "IsWhere" makes the
    // browse select read the current row by its key.
    //
    // ChkColsValueForInsert: "OK", or the first column that an insert of
    // the NewValues cannot take (its name, CR LF, the reason): a value for
    // an identity column, a value its type cannot take, an empty NOT NULL
    // column without default (one with a default is left out of the insert
    // and the default applies).
    // ---- end SQL statement generation ----
    std::string GetSQL(const std::shared_ptr<TabItem>& oTabItem, xpWhatSQL WhatSQL,
                               const std::string& AppData1, const std::string& AppData2,
                               const std::string& AppData3) override;
    std::string ChkColsValueForInsert(const std::shared_ptr<TabItem>& oTabItem) override;

    // ---- data types, logins, users, roles, rules, defaults, remote servers (DCItemPrincipals.cpp) ----
    // Names a column's type from DTItems: sets and returns its DataTypeName
    // (with the length, precision and scale or qualifier its type takes) and
    // its IsLong; on Access a counter column becomes an identity column.
    std::string FindDataTypeName(const std::shared_ptr<ColItem>& oColItem);
    // The server's logins, server roles and remote servers, each with its
    // tree folder when IsRefLeftTree; read again only when IsReload or not
    // read yet. A system without them gets an empty list.
    virtual void GetSrvLogins(bool IsReload, bool IsRefLeftTree);
    virtual void GetSrvRoles(bool IsReload, bool IsRefLeftTree);
    virtual void GetRemoteSrvs(bool IsReload, bool IsRefLeftTree);
    // A server role's members and permissions, a database role's members,
    // always with their tree branch; nothing at all while not connected.
    virtual void GetSrvRoleInf(const std::shared_ptr<RoleItem>& oRoleItem);
    virtual void GetDBRoleInf(const std::shared_ptr<RoleItem>& oRoleItem, const std::shared_ptr<DBItem>& oDBItem);
    // ---- end data types, logins, users, roles ... ----

    // ---- remarks store (DCItemRemarks.cpp) ----
    // Remarks of databases, tables, views, procedures and columns live in
    // three tables ("kvddbinf", "kvdtabinf", "kvdcolinf") inside the browsed
    // database. Every statement runs in the database of the record it is
    // about; the operations given no database record use the application's
    // current database (CurrKelvoItem). Each reports through
    // OptStatus/OptString.
    //
    // Switches the store on for this connection (the remarks owner and the
    // table names); false when IsUseRemDB is off.
    bool OpenRemDB();
    bool IsRemDBOpen() const noexcept { return remOpen_; }
    // While true every read is skipped and every save fails: set when a
    // read failed although all three tables exist, cleared by CreateRemDB
    // and by a check that finds tables missing. Kept across reconnects.
    bool IsRemSuspended() const noexcept { return remSuspended_; }
    // At least one of the three tables exists in the database.
    bool IsRemDBCreated(const std::shared_ptr<DBItem>& oDBItem = nullptr);
    // The remarks tables that exist in the database, each as "<" + name +
    // ">" (with its owner where the system has one).
    std::string GetRemTables(const std::shared_ptr<DBItem>& oDBItem = nullptr);
    // All three tables exist (true on the systems without a lookup, and
    // when no database is given or current).
    bool ChkRemDB(const std::shared_ptr<DBItem>& oDBItem = nullptr);
    // Creates the tables, or drops and creates them again; with IsAsk the
    // user is asked first when some exist.
    void CreateRemDB(bool& IsAsk, const std::shared_ptr<DBItem>& oDBItem = nullptr);
    // Reads remarks into the records; always returns 0.
    int32_t GetRemInf(xpRemType RemType, const std::shared_ptr<DBItem>& oDBItem,
                      const std::shared_ptr<TabItem>& oTabItem, const std::shared_ptr<ColItem>& oColItem,
                      bool IsSayOK, bool IsShowMsg);
    // Saves one remark (the rows of its database and object first when they
    // are missing); always returns 0.
    int32_t SaveRemInf(xpRemType RemType, const std::string& NewRemark, const std::shared_ptr<DBItem>& oDBItem,
                       const std::shared_ptr<TabItem>& oTabItem, const std::shared_ptr<ColItem>& oColItem,
                       bool IsSayOK, bool IsShowMsg, bool IsSayMsg);
    // " not in ('...','...','...')" (IsNotIn) or " in (...)" with the three
    // table names as text literals.
    std::string RemTabList(bool IsNotIn);
    // True when an object of a catalogue list is one of the remarks tables:
    // the name matches (letter case ignored) and, on the systems that keep
    // the tables under an owner, so does the owner.
    bool IsRemTable(const std::string& DBUser, const std::string& TabName) const;
    // The remarks of one database to a remarks file, and back (the store is
    // then replaced by the file's remarks).
    void ExportDBRemark(const std::string& DBName, const std::string& DBRemFile);
    void ImportDBRemark(const std::string& DBName, const std::string& DBRemFile);
    // True when the last export or import ended because the user declined
    // a file of another database (OptStatus 1, "被取消!"): no failure.
    bool RemarksDeclined() const noexcept { return remDeclined_; }
    // ---- end remarks store ----

    // ---- object creation and removal (DCItemObjects.cpp) ----
    // Databases, tables, views, procedures and triggers made and dropped,
    // and the saved text of views, procedures and triggers; the lists and
    // the window's tree follow without a new read. Every statement runs in
    // the object's own database (a server-wide one for databases), never in
    // whatever the catalogue client was left in. Each reports through
    // OptStatus/OptString; with IsShowMsg the window hears what runs and
    // how it ended.
    virtual void AddNewDatabase(const std::shared_ptr<DBItem>& oDBItem, bool IsShowMsg);
    virtual void DropDatabase(const std::shared_ptr<DBItem>& oDBItem, bool IsShowMsg);
    // oTabItem: a table, view or procedure with DBUser, TabName, Parent and
    // NewScriptValue (the script that creates it).
    virtual void AddNewTable(const std::shared_ptr<TabItem>& oTabItem, bool IsShowMsg);
    // A view's or procedure's NewScriptValue replaces the object; nothing is
    // sent when it equals ScriptValue. A failed save leaves both texts.
    virtual void SaveTableText(const std::shared_ptr<TabItem>& oTabItem);
    virtual void DropTable(const std::shared_ptr<TabItem>& oTabItem, bool IsShowMsg);
    // oTriItem: TriggerName, Parent (the table) and NewTriggerText.
    virtual void AddNewTrigger(const std::shared_ptr<TriItem>& oTriItem, bool IsShowMsg);
    virtual void SaveTriText(const std::shared_ptr<TriItem>& oTriItem);
    virtual void DropTrigger(const std::shared_ptr<TriItem>& oTriItem, bool IsShowMsg);
    // A name as the user typed it, put between the connection's quotes (a
    // name already so quoted stays; a closing quote inside is doubled), or
    // taken out of them (a doubled closing quote inside becomes one).
    void AutoAddLeftRight(std::string& ObjName) const;
    void AutoClearLeftRight(std::string& ObjName) const;
    // Statements waiting to travel before the next catalogue statement;
    // empty again after every operation that fills it, however it ended.
    const std::string& PendingPreSQL() const noexcept { return pendingPreSQL_; }
    // ---- end object creation and removal ----

    // ---- table rows and row edits (DCItemRows.cpp) ----
    // One row of a table between a grid and the columns' Value (the row as
    // read) and NewValue (the row as edited). The grid's header must name
    // the table's columns in order (horizontal: cell (0, i); IsVertical, one
    // row shown as a two-column grid: cell (i, 0)); a header that does not
    // match makes the table's details be read again once, and still not
    // matching fails the operation. Nothing happens while the grid has no
    // current row (Row 0 or less); reading from it then fails, so that no
    // edit goes out with the values of an earlier row.
    //
    // Writes GetGridText of every column's Value into the current row.
    void PutValueToGrid(const std::shared_ptr<TabItem>& oTabItem, KelvoGrid& Grid, bool& IsVertical);
    // Reads the current row's cells, as typed, into the columns' NewValue.
    void GetValueFromGrid(const std::shared_ptr<TabItem>& oTabItem, KelvoGrid& Grid, bool& IsVertical);
    // Insert, update and delete of one row, in the table's own database on
    // the catalogue client. Update and delete address the row by the key
    // values in Value and succeed only when exactly one row was affected;
    // a NULL key value is refused. After an insert the columns' Value is
    // the new row, the identity column holding the value the database gave.
    void AddNewRow(const std::shared_ptr<TabItem>& oTabItem);
    void UpdateTabInf(const std::shared_ptr<TabItem>& oTabItem);
    void DelRow(const std::shared_ptr<TabItem>& oTabItem);
    // ---- end table rows and row edits ----

private:
    class ClientEvents;
    // ---- database and table catalogue (DCItemCatalogue.cpp) ----
    // Reads the databases into List; shows KelvoItems in the tree.
    void ReadDatabases(DBItems& List);
    void ShowDatabases();
    // Reads one list of a database into List; shows a list in the tree.
    void ReadTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, TabItems& List);
    void ShowTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, const TabItems& List);
    // ---- end database and table catalogue ----
    // ConnKelvo's steps; each returns false when the connect ends there.
    bool ConnectAttempt(const std::string& key, bool& IsReLogin, bool& IsChgInf, bool& IsExitSub);
    bool LoginLoop(bool& IsReLogin, bool& IsChgInf, bool& IsExitSub);
    void ConnFailed(const std::string& key);
    void OnNowRunning(bool& IsCancel);
    void SetImages(const std::string& key, const char* image);
    void ReadDefinitionFields(SubStr& d);

    DBApp* parent_ = nullptr;
    std::shared_ptr<::KelvoApp> kelvoApp_;
    std::shared_ptr<::KelvoApp> kelvoAppForSchema_;
    std::unique_ptr<ClientEvents> clientEvents_;
    int32_t rowsPerComm_ = 50;
    std::string dbDate_;
    std::string liveConnStr_;
    std::shared_ptr<DBItems> kelvoItems_;
    std::shared_ptr<::DTItems> dtItems_ = std::make_shared<::DTItems>();
    std::shared_ptr<DBUserItems> srvLogins_ = std::make_shared<DBUserItems>();
    std::shared_ptr<RoleItems> srvRoles_ = std::make_shared<RoleItems>();
    std::shared_ptr<SrvItems> remoteSrvs_ = std::make_shared<SrvItems>();
    std::shared_ptr<::MonItems> monItems_;
    std::shared_ptr<::SQLFileItems> sqlFileItems_ = std::make_shared<::SQLFileItems>();

    // ---- remarks store (DCItemRemarks.cpp) ----
    class RemarkStore;
    friend class RemarkStore;
    bool remOpen_ = false;
    bool remSuspended_ = false;
    bool remCreating_ = false;  // no store is offered while one is being made
    bool remDeclined_ = false;
    // ---- end remarks store ----

    // A database's node under the databases node dbsKey, with the folders
    // of its parts that the system shows.
    void AddDatabaseNode(const std::string& dbsKey, const std::shared_ptr<DBItem>& db);

    // ---- object creation and removal (DCItemObjects.cpp) ----
    class ObjectOps;
    friend class ObjectOps;
    std::string pendingPreSQL_;
    // ---- end object creation and removal ----
};

// ---- data types, logins, users, roles ... (DCItemPrincipals.cpp) ----
// True for "yes", "y", "true" and "t" in any letter case.
bool ParseFlagText(const std::string& Text);
// An Oracle date mask in the order of the user's short date (say
// "DD.MM.YYYY HH24:MI:SS"); "MM/DD/YYYY HH24:MI:SS" when that order cannot be
// read. ...From reads it off the short date text of 2004-11-18.
std::string GetOracleDateMask();
std::string GetOracleDateMaskFrom(const std::string& ShortDate);
// The word of a CREATE_PARAMS value ("Null", "Length" ... "Set").
const char* CreateParasTypeText(xpCREATE_PARAMS v);
// ---- end data types, logins, users, roles ... ----

// ---- table rows and row edits (DCItemRows.cpp) ----
// A column value as a grid shows it: "NULL" becomes "<Null>"; by the
// system of Driver and the column's type, text types lose one leading and
// one trailing single quote, date types every single quote, binary types
// get "0x" in front, a MySQL time reads "hh:mm:ss" and a date of the
// data-access types the date text. A value that does not read as the type
// expects is shown as far as it could be taken.
std::string GetGridText(const std::string& DataTypeID, const std::string& Value, const std::string& Driver);
// ---- end table rows and row edits ----

// ---- table details (DCItemTableInf.cpp) ----
// A MySQL column type as "show columns" writes it, taken apart: the type
// name (an enumeration or set keeps its value list: enum('a','b')), the
// length, or the precision and scale, and the attribute text after the
// parentheses ("unsigned", "unsigned zerofill" ...).
struct MySQLTypeParts {
    std::string Type;
    int32_t DataLen = 0, Precision = 0, NumericScale = 0;
    std::string Attributes;
};
MySQLTypeParts ParseMySQLType(const std::string& TypeText);
// The qualifier of an Informix DATETIME or INTERVAL column from its
// collength (length * 256 + first field * 16 + last field): "year to
// second", "day to second", "minute to fraction(3)" ...; an INTERVAL whose
// first field has other than its usual digits says so ("day(5) to
// second"). Empty when the number names no qualifier.
std::string GetDateTimeQualifier(int32_t CollLength, bool IsInterval = false);
// The default of an Informix column as written in SQL from its kind in
// sysdefaults ("L" literal, "T" today, "C" current), the stored text and
// the column's qualifier; empty for the other kinds.
std::string GetInformixDefault(const std::string& Kind, const std::string& Stored, const std::string& Qualifier);
// ---- end table details ----

// Date order code of an Informix date text: "MDY4", "DMY4", "Y4MD", "Y4DM",
// "MDY2", "DMY2", "Y2MD" or "Y2DM" followed by the separator (the first
// character of Sample that is not a digit); empty when none matches.
std::string GetDateFormat(const std::string& Sample, int32_t Year, int32_t Month, int32_t Day);

// The connection definitions, keyed by DBConnName; a name that is not there
// yields no record.
class DCItems : public KelvoExpCollection<DCItem, xpMissingKey::NoRecord> {
public:
    // Stores an existing definition under its name.
    std::shared_ptr<DCItem> AddDCItem(const std::shared_ptr<DCItem>& oDCItem);
};
