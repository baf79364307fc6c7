// The records of a connection's catalogue: databases, tables (and views,
// system tables and stored procedures), columns, keys and indexes, foreign
// keys, triggers, rules, defaults and checks, each with its collection.
//
// Records hold no connection of their own. Each reaches its connection
// through its parent chain (ColItem -> TabItem -> DBItem -> the connection,
// seen only as a RecordsConnection); parents are held weakly, so a record kept after its parent was
// released answers with empty names instead of reaching freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KelvoCollection.h"
#include "KelvoItems.h"
#include "KelvoModelTypes.h"
#include "KelvoRecordsConn.h"
#include "SubStr.h"
#include "paxErr.h"
#include "paxText.h"

namespace kelvo {
class Dialect;
struct NameSigns;
}

class DCItem;
class DBItem;
class TabItem;
class ColItem;
class WebRecordset;
class IdxItem;
class TabItems;
class ColItems;
class IdxItems;
class FKItems;
class TriItems;
class RuleItems;

// ---- columns ----

class ColItem : public std::enable_shared_from_this<ColItem> {
public:
    std::string Value;  // the value of the current row
    int32_t RemID = 0;
    // Extra attributes by database system; only the parent table's exists.
    std::shared_ptr<SubStr> ssMSSQL, ssMySQL, ssInformix;

    std::shared_ptr<TabItem> Parent() const { return parent_.lock(); }
    void SetParent(const std::shared_ptr<TabItem>& p) { parent_ = p; }

    // The edited value; on an identity column a value holding "(" becomes
    // the text between the first "(" and the next ")".
    const std::string& NewValue() const noexcept { return newValue_; }
    void SetNewValue(const std::string& v);

    // ---- what Value and NewValue mean ----
    // A text as a grid holds it follows the grid's rules: "<Null>" is NULL
    // (a text never reads so: the gateways refuse it); typed into a cell,
    // "NULL" is NULL as well; an empty cell of a new row is left out of
    // the insert, so that the column's default applies. A caller that knows
    // exactly what it holds (a value read from a result, a value named on
    // the command line) says so, and then a text is that text: "NULL" and
    // "" are texts, and NULL is NULL. Assigning Value or calling
    // SetNewValue afterwards returns to the grid's rules.
    void SetValueExact(const std::string& text, bool isNull);
    void SetNewValueExact(const std::string& text, bool isNull);
    // The column was not named: an insert leaves it out, an update keeps it.
    void SetNewValueUnset();
    bool ValueIsNull() const;
    bool NewValueIsNull() const;
    // An insert leaves the column out (nothing given, or an empty cell).
    bool NewValueLeftOut() const;
    // An update writes the column: its new value differs from the one read
    // (a cell left as it was shown never does; NULL and a text differ,
    // whatever the text).
    bool NewValueChanged() const;
    // Value and NewValue with their meaning, from another form.
    void CopyNewToValue();
    void CopyValueToNew();

    bool IsLong() const noexcept { return isLong_; }
    // MySQL: the Extra attribute; Informix: the AppValue attribute.
    std::string AppValue() const;
    bool IsIdentity() const noexcept { return isIdentity_; }
    const std::string& DefaValue() const noexcept { return defaValue_; }
    bool IsNull() const noexcept { return isNull_; }
    int32_t NumericScale() const noexcept { return numericScale_; }
    int32_t Precision() const noexcept { return precision_; }
    const std::string& DataLen() const noexcept { return dataLen_; }
    const std::string& DataTypeName() const noexcept { return dataTypeName_; }
    const std::string& DataTypeID() const noexcept { return dataTypeID_; }
    const std::string& ColName() const noexcept { return colName_; }
    // The parent table's FullTabName.
    std::string TabName() const;
    std::string Remark() const;
    void SetRemark(const std::string& v);
    std::string OldRemark() const;
    xpAdoDataTypeType DataTypeType() const;
    // The name as written in SQL.
    std::string ColName1() const;

    // For the catalogue readers, which name the type and mark long data.
    void SetDataTypeName(const std::string& v) { dataTypeName_ = v; }
    void SetIsLong(bool v) noexcept { isLong_ = v; }
    // An Access counter is found by its type name.
    void SetIsIdentity(bool v) noexcept { isIdentity_ = v; }

private:
    friend class ColItems;
    std::weak_ptr<TabItem> parent_;
    std::string newValue_;
    enum class Form : uint8_t { Grid, Text, Null, Unset };
    Form newForm_ = Form::Grid;
    // The exact meaning of Value, valid while Value still holds valueText_.
    Form valueForm_ = Form::Grid;
    std::string valueText_;
    Form ValueForm() const noexcept { return valueForm_ != Form::Grid && Value == valueText_ ? valueForm_ : Form::Grid; }
    bool isLong_ = false;
    bool isIdentity_ = false;
    std::string defaValue_;
    bool isNull_ = true;
    int32_t numericScale_ = 0, precision_ = 0;
    std::string dataLen_ = "0";
    std::string dataTypeName_, dataTypeID_;
    std::string colName_;
    std::string remark_, oldRemark_;  // stored form
};

class ColItems : public KelvoExpCollection<ColItem, xpMissingKey::NoRecord, xpKeyCase::Exact> {
public:
    // DataType is kept as DataTypeID; the remark is stored as given.
    std::shared_ptr<ColItem> Add(const std::string& ColName, const std::string& DataType, int32_t DataLen,
                                 int32_t Precision, int32_t NumericScale, bool IsNull, const std::string& DefaValue,
                                 const std::string& Remark, bool IsIdentity, const std::shared_ptr<TabItem>& Parent);
    // ---- table details ----
    // A copy of a table's column for a key, index or foreign key: the same
    // name, type (and type name, long-data flag), length, precision, scale,
    // nullability, remark and extra attributes, with the default and the
    // identity flag the reader gives; its parent is the table.
    std::shared_ptr<ColItem> AddCopy(const ColItem& From, const std::string& DefaValue, bool IsIdentity,
                                     const std::shared_ptr<TabItem>& Parent);
    // ---- end table details ----
};

// ---- keys, indexes and constraints ----

class IdxItem {
public:
    std::string IndexName;
    bool IsClustered = false;
    xpIdxType IdxType = xpIdxType_Index;
    bool IsDesc = false;
    std::shared_ptr<::ColItems> ColItems = std::make_shared<::ColItems>();
    pax::paxDate CrDate, RefDate;

    std::shared_ptr<TabItem> Parent() const { return parent_.lock(); }
    void SetParent(const std::shared_ptr<TabItem>& p) { parent_ = p; }
    // Primary keys, table constraints and unique indexes.
    bool IsUnique() const noexcept;
    std::string Remark() const;
    void SetRemark(const std::string& v);
    std::string OldRemark() const;
    // Each column's ColName (ColumnList) or ColName1 (ColumnList1) and CR LF.
    std::string ColumnList() const;
    std::string ColumnList1() const;

private:
    friend class IdxItems;
    std::weak_ptr<TabItem> parent_;
    std::string remark_, oldRemark_;
};

class IdxItems : public KelvoExpCollection<IdxItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    // The new member's parent is the table that owns this collection.
    std::shared_ptr<IdxItem> Add(const std::string& IndexName, bool IsClustered, xpIdxType IdxType, bool IsDesc,
                                 const std::string& Remark);
    void SetOwner(const std::weak_ptr<TabItem>& owner) { owner_ = owner; }

private:
    std::weak_ptr<TabItem> owner_;
};

// ---- foreign keys ----

class FKItem {
public:
    std::string FKName;
    std::string PKDBName, PKDBUser, PKTabName;  // referenced side
    std::shared_ptr<IdxItem> PUKeyItem;         // the referenced key
    std::string FKDBName, FKDBUser, FKTabName;  // referencing side
    std::shared_ptr<IdxItem> FKeyItem;          // the referencing columns
};

class FKItems : public KelvoExpCollection<FKItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    std::shared_ptr<FKItem> Add(const std::string& FKName, const std::string& FKDBName, const std::string& FKDBUser,
                                const std::string& FKTabName, const std::shared_ptr<IdxItem>& FKeyItem,
                                const std::string& PKDBName, const std::string& PKDBUser,
                                const std::string& PKTabName, const std::shared_ptr<IdxItem>& PUKeyItem);
};

// ---- triggers ----

class TriItem {
public:
    std::string Owner;
    std::string TriggerName;
    bool ForInsert = false, ForDelete = false, ForUpdate = false;
    std::string TriggerText, NewTriggerText;
    pax::paxDate CrDate, RefDate;
    std::string Status;

    std::shared_ptr<TabItem> Parent() const { return parent_.lock(); }
    void SetParent(const std::shared_ptr<TabItem>& p) { parent_ = p; }
    const std::string& ID() const noexcept { return id_; }
    // Names as written in SQL, with the parent table's quote characters.
    std::string TriggerName2() const;
    std::string FullTriName() const;
    void FillProperties(const std::string& ID, const std::string& TriggerName, bool ForInsert, bool ForDelete,
                        bool ForUpdate, const pax::paxDate& CrDate, const pax::paxDate& RefDate,
                        const std::string& TriggerText, const std::string& Status, const std::string& Owner,
                        const std::shared_ptr<TabItem>& Parent);

private:
    std::weak_ptr<TabItem> parent_;
    std::string id_;
};

class TriItems : public KelvoExpCollection<TriItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    std::shared_ptr<TriItem> Add(const std::string& ID, const std::string& TriggerName, bool ForInsert,
                                 bool ForDelete, bool ForUpdate, const pax::paxDate& CrDate,
                                 const pax::paxDate& RefDate, const std::string& TriggerText,
                                 const std::string& Status, const std::string& Owner,
                                 const std::shared_ptr<TabItem>& Parent);
};

// ---- rules, defaults and check constraints ----

class RuleItem {
public:
    std::string RuleName;
    std::string DBUser;
    std::string RuleText;
    std::string BindUDTList, BindColList;
    pax::paxDate CrDate, RefDate;
    bool IsDefault = false;  // a default, not a rule
    bool IsCheck = false;    // a check constraint of a table

    std::shared_ptr<TabItem> Parent() const { return parent_.lock(); }
    void SetParent(const std::shared_ptr<TabItem>& p) { parent_ = p; }
    const std::string& ID() const noexcept { return id_; }
    // DBUser + "." + RuleName
    std::string Key() const { return DBUser + "." + RuleName; }

private:
    friend class RuleItems;
    std::weak_ptr<TabItem> parent_;
    std::string id_;
};

class RuleItems : public KelvoExpCollection<RuleItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    std::shared_ptr<RuleItem> Add(const std::string& ID, const std::string& DBUser, const std::string& RuleName,
                                  const std::string& RuleText, const std::string& BindUDTList,
                                  const std::string& BindColList, const pax::paxDate& CrDate,
                                  const pax::paxDate& RefDate, bool IsDefault, bool IsCheck,
                                  const std::shared_ptr<TabItem>& Parent);
};

// ---- tables, views, system tables, stored procedures ----

class TabItem : public std::enable_shared_from_this<TabItem> {
public:
    TabItem();

    std::string LeftSign, RightSign;  // the connection's quote characters
    int32_t ID = 0;
    std::string TabName;  // as stored in the catalogue
    std::string DBUser;   // owner; "-" when the catalogue gives none
    xpTabType TabType = xpTabType_Table;
    int32_t RemID = 0;
    bool Expanded = false;  // details (columns, keys ...) have been read
    int32_t Rows = -1;      // -1: not counted
    std::string Driver;     // the connection's driver text
    bool IsLeftRight = false;  // quote this table's names in generated SQL
    std::string ScriptValue, NewScriptValue;
    std::string Where, OrderBy, Limit;  // browse conditions
    pax::paxDate CrDate, RefDate;

    std::shared_ptr<DBItem> Parent() const { return parent_.lock(); }
    void SetParent(const std::shared_ptr<DBItem>& p) { parent_ = p; }

    // The collections; a reader may replace one or drop it (NewItems makes
    // whichever is missing again).
    const std::shared_ptr<::ColItems>& ColItems() const noexcept { return colItems_; }
    const std::shared_ptr<::IdxItems>& IdxItems() const noexcept { return idxItems_; }
    const std::shared_ptr<::TriItems>& TriItems() const noexcept { return triItems_; }
    const std::shared_ptr<::CustQryItems>& CustQryItems() const noexcept { return custQryItems_; }
    const std::shared_ptr<::FKItems>& FKItems() const noexcept { return fkItems_; }
    const std::shared_ptr<::FKItems>& RefFKItems() const noexcept { return refFKItems_; }
    const std::shared_ptr<::RuleItems>& CheckItems() const noexcept { return checkItems_; }
    void SetColItems(std::shared_ptr<::ColItems> v) { colItems_ = std::move(v); }
    void SetIdxItems(std::shared_ptr<::IdxItems> v);
    void SetTriItems(std::shared_ptr<::TriItems> v) { triItems_ = std::move(v); }
    void SetCustQryItems(std::shared_ptr<::CustQryItems> v) { custQryItems_ = std::move(v); }
    void SetFKItems(std::shared_ptr<::FKItems> v) { fkItems_ = std::move(v); }
    void SetRefFKItems(std::shared_ptr<::FKItems> v) { refFKItems_ = std::move(v); }
    void SetCheckItems(std::shared_ptr<::RuleItems> v) { checkItems_ = std::move(v); }

    std::string Key() const { return DBUser + "." + TabName; }
    std::string Remark() const;
    void SetRemark(const std::string& v);
    std::string OldRemark() const;

    // Names as written in SQL, by the dialect of the table's system with
    // the table's quote characters and IsLeftRight.
    std::string TabName1() const;
    std::string TabName2() const;
    std::string SPName() const;
    std::string FullTabName() const;
    std::string FullSPName() const;
    // The table's database system (from Driver) and its dialect.
    int32_t DBSType() const;
    const kelvo::Dialect& SQLDialect() const;
    kelvo::NameSigns SQLNameSigns() const;

    void MkTableNewScriptValue() {}
    // Members of IdxItems of type 1 or 3 (Keys), of type 1, 3 or 6 (Indexes).
    int32_t Keys() const;
    int32_t Indexes() const;
    std::shared_ptr<IdxItem> PrimaryKey() const;
    // 1-based position of the first identity column; 0 if none.
    int32_t IdentityColIndex() const;
    bool IsHasKey() const;
    // The columns that address one row (DCItemSQL.cpp): the primary key's,
    // else those of the first unique member whose columns are all NOT NULL,
    // else those of the first unique member; none if none.
    std::shared_ptr<::ColItems> GetKeyCols() const;
    // Every column's NewValue becomes the text "NULL".
    void NewRow();
    // true: every Value = its NewValue; false: every NewValue = its Value.
    void CopyValues(bool IsNewToOld);
    // Every column: Value = NewValue, then NewValue = empty.
    void CommitNewValues();
    // The fields of a result of the browse select (one per column, in
    // order) show their values as the table's dialect shows them.
    void SetBrowseValueForms(WebRecordset& rs) const;
    // Element i holds column i + 1's ColName1, Value or NewValue.
    void GetColNameValues(std::vector<std::string>& Values) const;
    void GetValues(std::vector<std::string>& Values) const;
    void GetNewValues(std::vector<std::string>& NewValues) const;
    // Column i + 1's NewValue from element i (columns beyond the array are
    // left alone).
    void SetNewValues(const std::vector<std::string>& NewValues);
    // The browse field list handed to the gateway client with a browse.
    std::string FieldListXml() const;

    // Through the connection.
    int32_t GetRows();
    void Refresh(bool IsReload);
    void EnsureDetails();
    std::string GetSQL(xpWhatSQL WhatSQL, const std::string& AppData1, const std::string& AppData2,
                       const std::string& AppData3);
    std::string ChkColsValueForInsert();

    void FillProperties(const std::string& DBUser, const std::string& TabName, xpTabType TabType,
                        const std::string& Remark, int32_t RemID, int32_t ID, const pax::paxDate& CrDate,
                        const pax::paxDate& RefDate, const std::shared_ptr<DBItem>& Parent);
    void NewItems();

private:
    std::shared_ptr<RecordsConnection> Connection() const;
    std::string DBNameOfParent() const;

    std::weak_ptr<DBItem> parent_;
    std::shared_ptr<::ColItems> colItems_;
    std::shared_ptr<::IdxItems> idxItems_;
    std::shared_ptr<::TriItems> triItems_;
    std::shared_ptr<::CustQryItems> custQryItems_;
    std::shared_ptr<::FKItems> fkItems_, refFKItems_;
    std::shared_ptr<::RuleItems> checkItems_;
    std::string remark_, oldRemark_;  // stored form
};

// A browse condition (a table's Where or OrderBy) as typed: trimmed, its
// tabs and line breaks kept (they are the user's own SQL). When its last
// line holds a line comment ("--", or "#" as MySQL reads it), a line break
// ends it, so that the clause the browse select puts after it is not
// swallowed by the comment; inside a string literal the break is harmless.
std::string BrowseConditionText(const std::string& Typed);

class TabItems : public KelvoExpCollection<TabItem, xpMissingKey::NoRecord, xpKeyCase::Exact> {
public:
    std::string UserTablesList;  // per owner "<owner>count</owner>"
    std::string UserList;        // "<owner>" per owner

    std::shared_ptr<TabItem> Add(const std::string& DBUser, const std::string& TabName, xpTabType TabType,
                                 const std::string& Remark, int32_t RemID, int32_t ID, const pax::paxDate& CrDate,
                                 const pax::paxDate& RefDate, const std::shared_ptr<DBItem>& Parent);
    // Rewrites UserList in ascending order of the owner names (by byte).
    void GetSortUserList();
};

// ---- databases ----

class DBItem : public pax::paxOptResult, public std::enable_shared_from_this<DBItem> {
public:
    DBItem();

    std::string UserList;  // "<owner>" per owner seen in this database
    int32_t RemID = 0;
    bool Expanded = false;
    bool IsDefaultDB = false;
    std::string DataFile;
    pax::paxDate CrDate;
    std::string Owner;

    // The connection it was read through (defined beside DCItem, which
    // alone knows that it is one); Connection() is what the records use.
    std::shared_ptr<DCItem> Parent() const;
    std::shared_ptr<RecordsConnection> Connection() const { return parent_.lock(); }

    const std::shared_ptr<TabItems>& SysTables() const noexcept { return sysTables_; }
    const std::shared_ptr<TabItems>& Tables() const noexcept { return tables_; }
    const std::shared_ptr<TabItems>& Views() const noexcept { return views_; }
    const std::shared_ptr<TabItems>& SPs() const noexcept { return sps_; }
    const std::shared_ptr<::DBUserItems>& DBUsers() const noexcept { return dbUsers_; }
    const std::shared_ptr<::RoleItems>& DBRoles() const noexcept { return dbRoles_; }
    const std::shared_ptr<::RuleItems>& DBRules() const noexcept { return dbRules_; }
    const std::shared_ptr<::RuleItems>& DBDefaults() const noexcept { return dbDefaults_; }
    // None until filled.
    const std::shared_ptr<::DeviceItems>& DataDeviceItems() const noexcept { return dataDevices_; }
    const std::shared_ptr<::DeviceItems>& LogDeviceItems() const noexcept { return logDevices_; }
    void SetSysTables(std::shared_ptr<TabItems> v) { sysTables_ = std::move(v); }
    void SetTables(std::shared_ptr<TabItems> v) { tables_ = std::move(v); }
    void SetViews(std::shared_ptr<TabItems> v) { views_ = std::move(v); }
    void SetSPs(std::shared_ptr<TabItems> v) { sps_ = std::move(v); }
    void SetDBUsers(std::shared_ptr<::DBUserItems> v) { dbUsers_ = std::move(v); }
    void SetDBRoles(std::shared_ptr<::RoleItems> v) { dbRoles_ = std::move(v); }
    void SetDBRules(std::shared_ptr<::RuleItems> v) { dbRules_ = std::move(v); }
    void SetDBDefaults(std::shared_ptr<::RuleItems> v) { dbDefaults_ = std::move(v); }
    void SetDataDeviceItems(std::shared_ptr<::DeviceItems> v) { dataDevices_ = std::move(v); }
    void SetLogDeviceItems(std::shared_ptr<::DeviceItems> v) { logDevices_ = std::move(v); }
    // The list of one kind of table (a user table for any kind not listed).
    std::shared_ptr<TabItems> TabList(xpTabType t) const;
    void SetTabList(xpTabType t, std::shared_ptr<TabItems> list);

    const std::string& DBName() const noexcept { return dbName_; }
    std::string Remark() const;
    void SetRemark(const std::string& v);
    std::string OldRemark() const;
    // The file-name part of DBName when it is a file path ("X:\..."),
    // else DBName.
    std::string ShortDBName() const;

    void FillProperties(const std::string& DBName, int32_t RemID, bool IsDefaultDB, const std::string& Remark,
                        const pax::paxDate& CrDate, const std::string& Owner,
                        const std::shared_ptr<RecordsConnection>& Parent);
    void NewItems();
    void Refresh(xpWhatDBRefresh WhatRefresh, bool IsReload, bool IsRefLeftTree);
    void RefreshTab(const std::shared_ptr<TabItem>& oTabItem, bool IsReload);

private:
    std::weak_ptr<RecordsConnection> parent_;
    std::string dbName_;
    std::string remark_, oldRemark_;  // stored form
    std::shared_ptr<TabItems> sysTables_, tables_, views_, sps_;
    std::shared_ptr<::DBUserItems> dbUsers_;
    std::shared_ptr<::RoleItems> dbRoles_;
    std::shared_ptr<::RuleItems> dbRules_, dbDefaults_;
    std::shared_ptr<::DeviceItems> dataDevices_, logDevices_;
};

class DBItems : public KelvoExpCollection<DBItem, xpMissingKey::NoRecord, xpKeyCase::Exact> {
public:
    std::shared_ptr<DBItem> Add(const std::string& DBName, int32_t RemID, bool IsDefaultDB, const std::string& Remark,
                                const pax::paxDate& CrDate, const std::string& Owner,
                                const std::shared_ptr<RecordsConnection>& Parent);
};
