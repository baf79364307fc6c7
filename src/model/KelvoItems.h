// The small records of the object model (roles and their members, logins
// and users, remote servers, devices, monitor entries, user queries, data
// types) and the records of the connection store (groups, driver templates
// and their parameters, recent script files), each with its collection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KelvoCollection.h"
#include "KelvoModelTypes.h"
#include "SubStr.h"
#include "paxText.h"

// ---- roles ----

class MemberItem {
public:
    std::string ID;
    std::string MemName;
    xpMemType MemType = xpMemType_RoleMem;
};

class MemberItems : public KelvoExpCollection<MemberItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    std::shared_ptr<MemberItem> Add(const std::string& ID, const std::string& MemName, xpMemType MemType);
};

class RoleItem {
public:
    std::string RoleName;
    std::shared_ptr<::MemberItems> MemberList = std::make_shared<::MemberItems>();
    std::shared_ptr<::MemberItems> PermissionList = std::make_shared<::MemberItems>();
    std::string Remark;
    xpRoleType RoleType = xpRoleType_DB;
    pax::paxDate CrDate, RefDate;
    bool Expanded = false;

    const std::string& ID() const noexcept { return id_; }

private:
    friend class RoleItems;
    std::string id_;
};

class RoleItems : public KelvoExpCollection<RoleItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    std::shared_ptr<RoleItem> Add(const std::string& ID, const std::string& RoleName, const std::string& Remark,
                                  xpRoleType RoleType, const pax::paxDate& CrDate, const pax::paxDate& RefDate);
};

// ---- logins and database users ----

class DBUserItem {
public:
    std::string ID;
    std::string UserName;
    int32_t DBSType = 0;  // xpDBSType
    bool IsDBUser = false;  // true: a database user; false: a server login
    // Extra attributes; only the one of the user's database system exists
    // (SQL Server: ssMSSQL, Informix: ssInformix, MySQL: ssMySQL).
    std::shared_ptr<SubStr> ssMSSQL, ssInformix, ssMySQL;
};

class DBUserItems : public KelvoExpCollection<DBUserItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    std::shared_ptr<DBUserItem> Add(const std::string& ID, const std::string& UserName, int32_t DBSType,
                                    bool IsDBUser);
};

// ---- remote servers ----

class SrvItem {
public:
    std::string ID;
    std::string SrvName;
    int32_t DBSType = 0;
    std::string NetworkName;
    std::string CollationName;
    int32_t ConnectTimeout = 0;
    int32_t QueryTimeout = 0;
    // SQL Server only: attributes and status flags.
    std::shared_ptr<SubStr> ssMSSQL, ssMSSQL_Status;
};

class SrvItems : public KelvoExpCollection<SrvItem, xpMissingKey::Error, xpKeyCase::Exact> {
public:
    std::shared_ptr<SrvItem> Add(const std::string& ID, const std::string& SrvName, int32_t DBSType);
};

// ---- devices ----

class DeviceItem {
public:
    std::string ID;
    std::string DevName;
    std::string FileName;
    int32_t Size = 0;
    int32_t MaxSize = 0;
    int32_t UsedSize = 0;
    xpDeviceType DevType = xpDeviceType_Unknow;
};

class DeviceItems : public KelvoExpCollection<DeviceItem, xpMissingKey::Error> {
public:
    std::shared_ptr<DeviceItem> Add(const std::string& ID, const std::string& DevName, const std::string& FileName,
                                    int32_t Size, int32_t UsedSize, xpDeviceType DevType);
};

// ---- monitor entries (named queries under a connection's monitor node) ----

class MonItem {
public:
    std::string MonItemName;
    std::string MonSQLText;
    int32_t MonType = 0;
    const std::string& ID() const noexcept { return id_; }

private:
    friend class MonItems;
    std::string id_;
};

class MonItems : public KelvoExpCollection<MonItem, xpMissingKey::Error> {
public:
    std::shared_ptr<MonItem> Add(const std::string& ID, const std::string& MonItemName,
                                 const std::string& MonSQLText, int32_t MonType);
};

// ---- user queries of a table ----

class CustQryItem {
public:
    std::string CustQryName;
    xpCustQryType CustQryType = xpCustQryType_NoPara;
    std::string CustQryText;
};

class CustQryItems : public KelvoExpCollection<CustQryItem, xpMissingKey::Error> {
public:
    std::shared_ptr<CustQryItem> Add(const std::string& CustQryName, xpCustQryType CustQryType,
                                     const std::string& CustQryText);
};

// ---- data types of a database system ----

class DTItem {
public:
    xpDataType DTType = xpDataType_Unknow;

    bool IsLong() const noexcept { return isLong_; }
    const std::string& AppParaValue() const noexcept { return appParaValue_; }
    int32_t MaxSize() const noexcept { return maxSize_; }
    int32_t MinSize() const noexcept { return minSize_; }
    bool IsNullable() const noexcept { return isNullable_; }
    const std::string& DBTypeName() const noexcept { return dbTypeName_; }
    const std::string& OtherDBTypeName() const noexcept { return otherDBTypeName_; }
    xpCREATE_PARAMS CreateParasType() const noexcept { return createParasType_; }
    const std::string& ID() const noexcept { return id_; }

private:
    friend class DTItems;
    bool isLong_ = false;
    std::string appParaValue_;
    int32_t maxSize_ = 0, minSize_ = 0;
    bool isNullable_ = true;
    std::string dbTypeName_, otherDBTypeName_;
    xpCREATE_PARAMS createParasType_ = xpCREATE_PARAMS_Null;
    std::string id_;
};

class DTItems : public KelvoExpCollection<DTItem, xpMissingKey::NoRecord> {
public:
    std::shared_ptr<DTItem> Add(const std::string& ID, const std::string& DBTypeName, xpCREATE_PARAMS CreateParasType,
                                int32_t MaxSize, int32_t MinSize, bool IsNullable, bool IsLong,
                                const std::string& AppParaValue, const std::string& OtherDBTypeName,
                                xpDataType DTType);
};

// ---- the connection store's records ----

// A script file in a connection's recent list.
class SQLFileItem {
public:
    std::string SQLText;
    int32_t SelStart = 0;
    int32_t SelLength = 0;
    std::string FilePath;
    bool IsChgText = false;
    // The file is GB18030, not UTF-8: it is written back as it was read.
    bool IsGb18030 = false;
    void FillProperties(int32_t SelStart, int32_t SelLength, const std::string& FilePath);
};

class SQLFileItems : public KelvoCollection<SQLFileItem, xpMissingKey::Error> {
public:
    std::shared_ptr<SQLFileItem> Add(int32_t SelStart, int32_t SelLength, const std::string& FilePath);
};

class GroupItem {
public:
    std::string GroupName;
    int32_t TotalDCItems() const noexcept { return totalDCItems_; }
    int32_t ConnectedDCItems() const noexcept { return connectedDCItems_; }
    // For the store and the connections, which keep the counts.
    void SetTotalDCItems(int32_t v) noexcept { totalDCItems_ = v; }
    void SetConnectedDCItems(int32_t v) noexcept { connectedDCItems_ = v; }

private:
    int32_t totalDCItems_ = 0;
    int32_t connectedDCItems_ = 0;
};

class GroupItems : public KelvoExpCollection<GroupItem, xpMissingKey::Error> {
public:
    std::shared_ptr<GroupItem> Add(const std::string& GroupName);
};

class ConnParaItem {
public:
    std::string Key;
    std::string Value;
    bool IsInput = false;  // the user must supply the value
};

class ConnParaItems : public KelvoCollection<ConnParaItem, xpMissingKey::Error> {
public:
    // Stored under Key, or under the next free running number ("1", "2", ...)
    // when Key is empty.
    std::shared_ptr<ConnParaItem> Add(const std::string& Key, const std::string& Value, bool IsInput);

private:
    int32_t nextNumber_ = 1;
};

// A driver template.
class ConnItem {
public:
    std::string Driver;
    std::string ConnStr;
    std::shared_ptr<::ConnParaItems> ConnParaItems = std::make_shared<::ConnParaItems>();
    xpConnType ConnType = xpConnType_Kelvo;
    // ConnType in decimal + "." + Driver
    std::string Key() const { return std::to_string(static_cast<int32_t>(ConnType)) + "." + Driver; }
};

class ConnItems : public KelvoCollection<ConnItem, xpMissingKey::Error> {
public:
    std::shared_ptr<ConnItem> Add(xpConnType ConnType, const std::string& Driver, const std::string& ConnStr);
};

// ---- extra-attribute forms ----

struct KelvoAttrDef {
    const char* name;
    const char* remark;
    xpSubStrVarType type;
};

// A tagged-form SubStr for a record's extra attributes: debug title, the
// library's debug file, and each item's LangKey "_" + title + "_" + name.
std::shared_ptr<SubStr> NewAttrSubStr(const std::string& title, const KelvoAttrDef* defs, std::size_t count);
