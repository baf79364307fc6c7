// One connection definition and, once connected, its live connection and
// the catalogue records read through it.
//
// What stands here is the part the records and the tree keys rest on: the
// properties they read, the collections they live in, and the catalogue,
// row and statement operations they call. The definition's remaining
// properties, its two gateway clients, connecting, Update and ExecSQL are
// added by the connection lifecycle work; the catalogue operations below
// answer "not available" until the catalogue readers and the statement
// writer fill them in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KelvoApp.h"
#include "KelvoClassify.h"
#include "KelvoCollection.h"
#include "KelvoItems.h"
#include "KelvoModelTypes.h"
#include "KelvoRecords.h"
#include "paxErr.h"

class DBApp;

class DCItem : public pax::paxOptResult, public std::enable_shared_from_this<DCItem> {
public:
    DCItem();
    ~DCItem() override;

    // ---- definition (the part the records and keys read) ----
    std::string DBConnName;  // the key in DCItems and in every tree key
    std::string GroupName;
    std::string Driver;   // e.g. "[ASP]SQL Server"
    std::string ConnStr;  // may hold the gateway's path markers
    bool IsUseRemDB = false;
    bool IsIncludeSysObj = false;
    // Identifier quote characters of the database system.
    std::string LeftSign, RightSign, LeftSign1, RightSign1;
    xpDBConnStatus Status = xpDBConnStatus_Unknow;

    // The gateway URL. Held here until the gateway clients exist; then it
    // lives in them.
    const std::string& ConnUrl() const noexcept { return connUrl_; }
    void SetConnUrl(const std::string& v) { connUrl_ = v; }
    // Database system, from Driver.
    xpDBSType DBSType() const { return pax::GetDBSType(Driver); }
    // Sets LeftSign/RightSign and LeftSign1/RightSign1 from DBSType.
    void SetSignsFromDBSType();

    DBApp* Parent() const noexcept { return parent_; }
    void SetParent(DBApp* p) noexcept { parent_ = p; }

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

    // ---- catalogue, row and statement operations used by the records ----
    // Each reports through OptStatus/OptString.
    virtual void GetTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, bool IsReload,
                           bool IsRefLeftTree);
    virtual void GetDBUsers(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree);
    virtual void GetDBRoles(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree);
    // IsRule true: rules; false: defaults.
    virtual void GetRulesAndDefaults(const std::shared_ptr<DBItem>& oDBItem, bool IsRule, bool IsReload,
                                     bool IsRefLeftTree);
    virtual void GetTableInf(const std::shared_ptr<TabItem>& oTabItem, bool IsReload, bool IsRefLeftTree,
                             xpTreeViewKeyType DetTVKey);
    // Row count, also stored in Rows; -1 on failure.
    virtual int32_t GetTabRows(const std::shared_ptr<TabItem>& oTabItem);
    // Statement text of a table about itself, and the check of new values
    // before an insert.
    virtual std::string GetSQL(const std::shared_ptr<TabItem>& oTabItem, xpWhatSQL WhatSQL,
                               const std::string& AppData1, const std::string& AppData2,
                               const std::string& AppData3);
    virtual std::string ChkColsValueForInsert(const std::shared_ptr<TabItem>& oTabItem);

protected:
    // For the operations that are not built yet.
    [[noreturn]] static void NotAvailable(const char* operation);

private:
    DBApp* parent_ = nullptr;
    std::string connUrl_;
    std::shared_ptr<DBItems> kelvoItems_;
    std::shared_ptr<::DTItems> dtItems_ = std::make_shared<::DTItems>();
    std::shared_ptr<DBUserItems> srvLogins_ = std::make_shared<DBUserItems>();
    std::shared_ptr<RoleItems> srvRoles_ = std::make_shared<RoleItems>();
    std::shared_ptr<SrvItems> remoteSrvs_ = std::make_shared<SrvItems>();
    std::shared_ptr<::MonItems> monItems_;
    std::shared_ptr<::SQLFileItems> sqlFileItems_ = std::make_shared<::SQLFileItems>();
};

// The connection definitions, keyed by DBConnName; a name that is not there
// yields no record.
class DCItems : public KelvoExpCollection<DCItem, xpMissingKey::NoRecord> {
public:
    // Stores an existing definition under its name.
    std::shared_ptr<DCItem> AddDCItem(const std::shared_ptr<DCItem>& oDCItem);
};
