// The application object: the root of the object model in each process.
// It owns the connection definitions and groups, holds the window's current
// selection (set from the selected tree node's key), builds and reads tree
// node keys, and reaches its host window only through DBAppEvents.
//
// What stands here is the part the records and the tree keys rest on. The
// settings, the dictionary, the transaction handling, the coordinator link,
// the store operations, ExecSQL and GetTabContent are added by the
// application object work; they extend this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DBAppEvents.h"
#include "DCItem.h"
#include "KelvoItems.h"
#include "KelvoModelTypes.h"
#include "KelvoRecords.h"
#include "KelvoTreeKey.h"
#include "paxErr.h"

class DBApp : public pax::paxOptResult {
public:
    DBApp();
    ~DBApp() override;
    DBApp(const DBApp&) = delete;
    DBApp& operator=(const DBApp&) = delete;

    // The host window; not owned, null for none (the coordinator's copy).
    void SetListener(DBAppEvents* listener) noexcept { listener_ = listener; }
    DBAppEvents* Listener() const noexcept { return listener_; }

    // ---- owned state ----
    const std::shared_ptr<DCItems>& WebDCItems() const noexcept { return webDCItems_; }
    void SetWebDCItems(std::shared_ptr<DCItems> v) { webDCItems_ = std::move(v); }
    const std::shared_ptr<GroupItems>& KelvoGroupItems() const noexcept { return groupItems_; }
    void SetKelvoGroupItems(std::shared_ptr<GroupItems> v) { groupItems_ = std::move(v); }
    std::string CurrGroupName;

    // ---- current selection (set by GetTVKeyInf) ----
    const std::shared_ptr<DCItem>& CurrWebDCItem() const noexcept { return currWebDCItem_; }
    const std::shared_ptr<DBItem>& CurrKelvoItem() const noexcept { return currKelvoItem_; }
    const std::shared_ptr<TabItem>& CurrKelvoTabItem() const noexcept { return currKelvoTabItem_; }
    const std::shared_ptr<ColItem>& CurrKelvoColItem() const noexcept { return currKelvoColItem_; }
    const std::shared_ptr<IdxItem>& CurrKelvoIdxItem() const noexcept { return currKelvoIdxItem_; }
    const std::shared_ptr<FKItem>& CurrKelvoFKItem() const noexcept { return currKelvoFKItem_; }
    const std::shared_ptr<DBUserItem>& CurrDBUserItem() const noexcept { return currDBUserItem_; }
    const std::shared_ptr<RoleItem>& CurrRoleItem() const noexcept { return currRoleItem_; }
    const std::shared_ptr<RuleItem>& CurrRuleItem() const noexcept { return currRuleItem_; }
    const std::shared_ptr<MonItem>& CurrMonItem() const noexcept { return currMonItem_; }
    const std::shared_ptr<MemberItem>& CurrMemberItem() const noexcept { return currMemberItem_; }
    const std::shared_ptr<CustQryItem>& CurrCustQryItem() const noexcept { return currCustQryItem_; }
    const std::shared_ptr<TriItem>& CurrTriItem() const noexcept { return currTriItem_; }
    const std::shared_ptr<DTItem>& CurrDTItem() const noexcept { return currDTItem_; }
    const std::shared_ptr<SrvItem>& CurrRemoteSrvItem() const noexcept { return currRemoteSrvItem_; }
    xpTreeViewKeyType CurrTVKeyType() const noexcept { return currTVKeyType_; }
    xpDBConnType CurrDBConnType() const noexcept { return currDBConnType_; }
    // KelvoGroupItems(CurrGroupName); none when it does not resolve.
    std::shared_ptr<GroupItem> CurrGroupItem() const;

    // ---- tree node keys ----
    // The key of a node of that kind; records the kind does not need may be
    // null. A kind without a key gives "~ERROR~".
    std::string GetTreeViewKey(xpTreeViewKeyType KeyType, xpDBConnType DBConnType, const DCItem* oDCItem = nullptr,
                               const DBItem* oDBItem = nullptr, const TabItem* oTabItem = nullptr,
                               const ColItem* oColItem = nullptr, const IdxItem* oIdxItem = nullptr,
                               const FKItem* oFKItem = nullptr, const GroupItem* oGroupItem = nullptr);
    // The model's own form, which takes every kind of record.
    std::string GetTreeViewKey(xpTreeViewKeyType KeyType, xpDBConnType DBConnType, const TVKeyRecords& Records);
    // The node kind: the number in the key's first segment (0 when none).
    xpTreeViewKeyType GetTVKeyType(const std::string& Key);
    // Reads the selected node's key from the window, sets the current
    // records and the status-bar texts, and returns OptString.
    std::string GetTVKeyInf();

    // The text of Key in the dictionary set MLSetKey, or DefaultValue.
    std::string GetMLText(const std::string& Key, const std::string& DefaultValue, const std::string& MLSetKey);

    // ---- raising the events (for the records and connections) ----
    // Each raises one event on the host and hands back what it returned.
    void RaiseFrmMainSayMessage(xpMsgType MsgType, std::string MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg);
    void RaiseFrmMainSayLetRunStatus(xpRunStatus lRunStatus, std::string OtherInf, std::string OtherInf1);
    std::string RaiseFrmMainGetValue(std::string GetWhat, std::string Key = "");
    void RaiseFrmMainSetValue(std::string SetWhat, std::string Value, std::string Key);

private:
    void ClearCurrRecords();
    void ResolveKey(std::string key);
    void SayOtherInf(const std::string& text);
    void SayOtherInf1(const std::string& text);
    void HideOtherInf1();
    void SayRemark(const DCItem& conn, const std::string& remark);

    DBAppEvents* listener_ = nullptr;
    std::shared_ptr<DCItems> webDCItems_ = std::make_shared<DCItems>();
    std::shared_ptr<GroupItems> groupItems_ = std::make_shared<GroupItems>();

    std::shared_ptr<DCItem> currWebDCItem_;
    std::shared_ptr<DBItem> currKelvoItem_;
    std::shared_ptr<TabItem> currKelvoTabItem_;
    std::shared_ptr<ColItem> currKelvoColItem_;
    std::shared_ptr<IdxItem> currKelvoIdxItem_;
    std::shared_ptr<FKItem> currKelvoFKItem_;
    std::shared_ptr<DBUserItem> currDBUserItem_;
    std::shared_ptr<RoleItem> currRoleItem_;
    std::shared_ptr<RuleItem> currRuleItem_;
    std::shared_ptr<MonItem> currMonItem_;
    std::shared_ptr<MemberItem> currMemberItem_;
    std::shared_ptr<CustQryItem> currCustQryItem_;
    std::shared_ptr<TriItem> currTriItem_;
    std::shared_ptr<DTItem> currDTItem_;
    std::shared_ptr<SrvItem> currRemoteSrvItem_;
    xpTreeViewKeyType currTVKeyType_ = xpTreeViewKeyType_Root;
    xpDBConnType currDBConnType_ = static_cast<xpDBConnType>(0);
};
