// What the records of a database ask of the connection they were read
// through: reading their parts, their rows and their statements, and the
// word to the window when a refresh ends. DCItem implements it; the records
// know nothing else of the connection or of the application above it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KelvoClassify.h"
#include "KelvoModelTypes.h"

class DBItem;
class TabItem;

class RecordsConnection {
public:
    virtual xpDBSType DBSType() const = 0;
    // The outcome of the last operation (OptStatus/OptString).
    virtual int32_t ConnOptStatus() const noexcept = 0;
    virtual const std::string& ConnOptString() const noexcept = 0;
    virtual bool IncludesSysObjects() const noexcept = 0;
    // Quote characters and driver that a table's names travel with.
    virtual void CopyNameSigns(std::string& LeftSign, std::string& RightSign, std::string& Driver) const = 0;

    virtual void GetTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, bool IsReload,
                           bool IsRefLeftTree) = 0;
    virtual void GetDBUsers(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree) = 0;
    virtual void GetDBRoles(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree) = 0;
    virtual void GetRulesAndDefaults(const std::shared_ptr<DBItem>& oDBItem, bool IsRule, bool IsReload,
                                     bool IsRefLeftTree) = 0;
    virtual void GetTableInf(const std::shared_ptr<TabItem>& oTabItem, bool IsReload, bool IsRefLeftTree,
                             xpTreeViewKeyType DetTVKey) = 0;
    virtual int32_t GetTabRows(const std::shared_ptr<TabItem>& oTabItem) = 0;
    virtual std::string GetSQL(const std::shared_ptr<TabItem>& oTabItem, xpWhatSQL WhatSQL,
                               const std::string& AppData1, const std::string& AppData2,
                               const std::string& AppData3) = 0;
    virtual std::string ChkColsValueForInsert(const std::shared_ptr<TabItem>& oTabItem) = 0;

    // A database refresh ended: the status bar and the message line say so.
    virtual void SayDBRefreshDone(const std::string& DBName) = 0;
    virtual void SayDBRefreshFailed(const std::string& Failure) = 0;

protected:
    ~RecordsConnection() = default;
};
