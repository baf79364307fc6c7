// The application object: the root of the object model in each process.
// Every browser window creates one and keeps it for its life; the
// coordinator creates one too and marks it as the server copy (IsServer).
// It owns the connection definitions, groups, used URLs and driver
// templates and loads and saves them (the connection store), holds the
// window's current selection (set from the selected tree node's key),
// builds and reads tree node keys, runs the command window's statements,
// links a browser window to the coordinator, and reaches its host window
// only through DBAppEvents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "DBAppEvents.h"
#include "DCItem.h"
#include "FileTx.h"
#include "KelvoItems.h"
#include "KelvoModelTypes.h"
#include "KelvoRecords.h"
#include "KelvoTreeKey.h"
#include "SubStr.h"
#include "WebRecordset.h"
#include "paxErr.h"

class paxZoTimer;

class DBApp : public pax::paxOptResult {
public:
    // Loads the library's settings and dictionary and builds the
    // transaction table; OptString holds "OK" or what failed there.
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
    // What the right-hand pane shows: connection name, database name,
    // table key and view; empty keys for none.
    std::string CurrRightWebDCItemKey;
    std::string CurrRightKelvoItemKey;
    std::string CurrRightKelvoTabItemKey;
    xpRightView CurrRightView = xpRightView_DBConnInf;
    int32_t CurrPage = 1;  // 1 whenever a statement or a table browse starts
    int32_t PgBeginRowNo = 0, PgEndRowNo = 0;
    std::string strSQL;
    std::shared_ptr<WebRecordset> RsExecSQLForSchema;
    // Result of the last ExecSQL or GetTabContent.
    std::shared_ptr<WebRecordset> RsExecSQL;
    // True only in the coordinator's copy: selects the server behaviour of
    // every store operation.
    bool IsServer() const noexcept { return isServer_; }
    void SetIsServer(bool v) noexcept { isServer_ = v; }
    // Recently used gateway URLs; each item's Value is one URL.
    const std::shared_ptr<ConnParaItems>& UsedUrls() const noexcept { return usedUrls_; }
    // "Sample Group" and the groups of the shipped database systems.
    bool IsLocalGroup(const std::string& GroupName) const;
    // "My Group" and "Sample Group".
    bool IsSysGroup(const std::string& GroupName) const;
    // The process-wide debug flag; setting it also tells every
    // connection's gateway clients.
    bool IsDebug() const noexcept { return isDebug_; }
    void SetIsDebug(bool v);
    // The Version text of the loaded connection file.
    const std::string& DataVersion() const noexcept { return dataVersion_; }
    // Driver templates.
    const std::shared_ptr<::ConnItems>& ConnItems() const noexcept { return connItems_; }

    // ---- statements ----
    // Runs the command window's selection (or whole text) on the
    // right-hand pane's connection; the result lands in RsExecSQL.
    void ExecSQL(bool IsUnix);
    // Browses the right-hand pane's table, view or system table.
    void GetTabContent(const std::string& OrderBy, bool IsView, bool IsSysTab);
    void ChangeLangInf(int32_t LangID);
    // Closes a connection: status, group count, loaded-list flags, the
    // events, and the "DisConnKelvo" transaction.
    void DisConnKelvo(const std::string& DBConnName);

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
    // Computed on each read; none when a key does not resolve.
    std::shared_ptr<GroupItem> CurrGroupItem() const;
    std::shared_ptr<DCItem> CurrRightWebDCItem() const;
    std::shared_ptr<DBItem> CurrRightKelvoItem() const;
    std::shared_ptr<TabItem> CurrRightWebTabItem() const;
    // SetWhat 1, 2, 3: Key into CurrRightWebDCItemKey, CurrRightKelvoItemKey,
    // CurrRightKelvoTabItemKey; 4: CurrRightView; others: nothing.
    void SetCurrRight(int32_t SetWhat, const std::string& Key, xpRightView View);

    // ---- the connection store ----
    // (Re)loads groups, used URLs and definitions from the connection file.
    void LoadWebDCItems(bool IsOrderBy);
    // Writes the connection file (coordinator only).
    void SaveWebDCItems(bool IsOrderBy);
    // Loads the driver templates into ConnItems.
    void LoadConnItems();
    // The store operations. Each takes the request form of its transaction
    // (the entry's request title): a window changes its copy, shows the
    // change and passes the form's text to the coordinator; the
    // coordinator changes its copy and saves.
    void AddNewWebDCItem(SubStr& ssWebDCItem);
    void DelWebDCItem(SubStr& ssWebDCItem);
    void KelvoConnRename(SubStr& ssWebDCItem);
    void AddNewGroup(SubStr& ssGroup);
    void DelGroup(SubStr& ssGroup);
    void KelvoGroupRename(SubStr& ssGroup);
    void AddNewUsedUrl(const std::string& Url);
    // Url added to this copy's UsedUrls unless it is there (no store, no
    // message); true when it was added.
    bool KeepUsedUrl(const std::string& Url);
    void AddNewSQLFile(SubStr& ssSQLFile);
    // Window import and export of the whole connection file: a copy to or
    // from FilePath; the import then reloads. The coordinator notices the
    // replaced file and reloads it before its next change.
    void ImportWebDCItems(const std::string& FilePath);
    void ExportWebDCItems(const std::string& FilePath);
    // Coordinator: when the connection file is no longer the one it last
    // loaded or wrote (a window imported another), loads it again. True
    // when it reloaded.
    bool ReloadIfReplaced();
    // The files of the store.
    std::string ConnFilePath() const;
    std::string TemplateFilePath() const;
    std::string ConnItemsFilePath() const;
    std::string BackupFilePath() const;

    // ---- the coordinator link (browser windows) ----
    // Sends the window's layout (the "SaveLastStatus" form) and waits for
    // the answer.
    void SaveLastStatus(SubStr& ssLastStatus);
    // Sends the command window's font (the "SetCmdTextFont" form).
    void SetCmdTextFont(SubStr& ssTextFont);
    // Announces that this window opened (true) or closes (false).
    void NewCloseWindow(bool IsOpen);
    // Asks the coordinator to shut down and waits up to 5 seconds for its
    // answer.
    void DownKelvoSrv();
    // Passes a request text to the coordinator without waiting, then
    // pauses PauseMs; nothing is sent while a request from the coordinator
    // is handled or when there is no link. True when it was sent.
    bool SendToKelvoSrv(const std::string& ReqString, int32_t PauseMs);
    // Passes a change to the coordinator and goes on as soon as its answer
    // has arrived, after MaxWaitMs at the most; without a working link it
    // does not wait at all. True when it was sent.
    bool SendChangeToKelvoSrv(const std::string& ReqString, int32_t MaxWaitMs);
    // True while a request from the coordinator is being handled.
    bool IsInDownTx() const noexcept { return inDownTx_; }
    // "<name>" for each connection another window has open.
    const std::string& ConnOpenElsewhere() const noexcept { return openElsewhere_; }
    // Whether a browser window links to the coordinator when it loads the
    // connection file (true by default). A program that only reads the
    // store (kelvo-cli) turns it off: it then neither starts nor talks to
    // the coordinator.
    bool IsLinkKelvoSrv() const noexcept { return linkKelvoSrv_; }
    void SetIsLinkKelvoSrv(bool v) noexcept { linkKelvoSrv_ = v; }
    // Whether loading the store may write beside the connection file (the
    // shipped template copied in on a first start, the copy kept of a
    // damaged file); on by default. A program that only reads the store
    // (kelvo-cli) turns it off: damage is then logged and reported only.
    bool IsStoreWritable() const noexcept { return storeWritable_; }
    void SetIsStoreWritable(bool v) noexcept { storeWritable_ = v; }
    // Makes the link now, as LoadWebDCItems does after a load: the
    // heartbeat, a coordinator start when its work file is missing or stale,
    // the connect and the announcement. For a window that loads its store
    // with IsLinkKelvoSrv off so that it stands on screen first, then turns
    // it on and links. Does nothing while IsLinkKelvoSrv is off.
    void LinkKelvoSrv();
    // One heartbeat: reconnects a lost link and starts the coordinator when
    // its work file is missing or stale (at most one start per tick and
    // five per process). The 60-second timer calls it.
    void HeartbeatTick();
    // The coordinator program started by the heartbeat: "KelvoSrv3" beside
    // the program unless set.
    const std::string& KelvoSrvProgram() const noexcept { return srvProgram_; }
    void SetKelvoSrvProgram(const std::string& Path) { srvProgram_ = Path; }
    // Coordinator starts made by this process so far.
    static int32_t KelvoSrvStartCount();
    // The coordinator's work file.
    std::string WorkFilePath() const;
    // Pacing of the exchange, applied when the link is made.
    FileTxPacing LinkPacing;
    // The link; null until the first connect.
    FileTxCli* KelvoSrvLink() const noexcept { return link_.get(); }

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
    void RaiseFrmMainSayUseTime(xpSayUseTime Opt);
    void RaiseFrmMainOptMenuForTvLeft(bool IsShowRightMenu);
    void RaiseFrmMainShowRightDBConnInf(bool IsSetFocus);
    std::string RaiseFrmMainGetValue(std::string GetWhat, std::string Key = "");
    void RaiseFrmMainSetValue(std::string SetWhat, std::string Value, std::string Key);
    void RaiseDelWebDCItem(std::string DBConnName);
    void RaiseFrmMainDelTVLeftNodes(std::string Key, bool IncludeKeyNode);
    void RaiseLoadWebDCItemsOK();
    void RaiseFrmSplashShowStep();
    // Without a host, step 1 gives up (IsExitSub true).
    void RaiseConnKelvo(DCItem& oWebDCItem, int32_t Step, bool& IsReLogin, bool& IsChgInf, bool& IsExitSub,
                        std::string& OptString);
    void RaiseAddNewWebDCItem(DCItem& oWebDCItem);
    void RaiseFrmMainSetCurrRightView(xpRightView View);
    // A statement run (or table browse) failed: the window hears why, in the
    // user's words when the user cancelled it, and the run ends so.
    [[noreturn]] void RunFailed(const std::string& text, int32_t status);
    void RaiseDisConnKelvo(std::string Key, std::string DBConnName);
    void RaiseFrmMainOptTsCmdClick();
    void RaiseFrmMainTvLeftNodesAdd(std::string Repltive, xpTreeRelationshipConstants Relationship, std::string Key,
                                    std::string Text, std::string Image, std::string SelectedImage);
    void RaiseFrmMainTvLeftChgChildrenText(std::string Key, int32_t Children);
    void RaiseFrmMainDisableMenu(xpMenu lMenu);
    int32_t RaiseMsgBox(std::string Prompt, int32_t Buttons, std::string Title);
    std::string RaiseInputBox(std::string Prompt, std::string Title, std::string Default, int32_t XPos = 0,
                              int32_t YPos = 0);

    // Appends a line to the library's log (secrets masked).
    void LogLine(const std::string& text) const;

private:
    // The link's events, handed to the application object.
    class LinkEvents : public FileTxCliEvents {
    public:
        explicit LinkEvents(DBApp& app) : app_(app) {}
        void DownTxReq(std::string& ReqString, std::string& ResString, std::string& OptString) override {
            app_.OnDownTxReq(ReqString, ResString, OptString);
        }
        void UpTxRes(std::string& ResString, std::string& OptString) override {
            app_.OnUpTxRes(ResString, OptString);
        }

    private:
        DBApp& app_;
    };

    // What a window does with each transaction code (DBAppLink.cpp).
    class LinkHandlers;

    void ClearCurrRecords();
    void ResolveKey(std::string key);
    void SayOtherInf(const std::string& text);
    void SayOtherInf1(const std::string& text);
    void HideOtherInf1();
    void SayRemark(const DCItem& conn, const std::string& remark);

    // Store helpers (DBAppStore.cpp).
    enum class ReadResult { OK, Missing, Failed };
    ReadResult ReadConnFile(std::string& text, std::string& err);
    void ParseConnFile(const std::string& text, bool IsOrderBy);
    std::string BuildConnFileText(std::string& pwdText, std::string& pwd1Text);
    void KeepDamagedCopy(const std::string& why);
    void NoteConnFileIdentity();
    bool ConnFileReplaced() const;
    void SortGroups();
    void SortDCItems();
    // Saves the store (coordinator) and fails with what in front when that fails.
    void SaveStore(bool IsOrderBy, const std::string& what);
    std::string GroupKey(const GroupItem& group);
    void Send(SubStr& ss, const char* code);

    // Link helpers (DBAppLink.cpp).
    void SetUpLink();
    void ConnectSrv();
    void OnDownTxReq(std::string& ReqString, std::string& ResString, std::string& OptString);
    void OnUpTxRes(std::string& ResString, std::string& OptString);
    bool WorkFileStale() const;
    void StartKelvoSrv();
    void ReapChildren();

    DBAppEvents* listener_ = nullptr;
    std::shared_ptr<DCItems> webDCItems_ = std::make_shared<DCItems>();
    std::shared_ptr<GroupItems> groupItems_ = std::make_shared<GroupItems>();
    std::shared_ptr<ConnParaItems> usedUrls_ = std::make_shared<ConnParaItems>();
    std::shared_ptr<::ConnItems> connItems_ = std::make_shared<::ConnItems>();
    bool isServer_ = false;
    bool isDebug_ = false;
    std::string dataVersion_;

    // The connection file as last loaded or written: a coordinator that
    // finds another file there reloads before it saves.
    struct FileIdentity {
        bool exists = false;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    FileIdentity connFileId_;
    // Set when the connection file exists but could not be read: it is
    // never saved over until it reads again.
    bool connFileUnreadable_ = false;

    // Coordinator link.
    std::unique_ptr<FileTxCli> link_;
    std::unique_ptr<LinkEvents> linkEvents_;
    std::unique_ptr<paxZoTimer> heartbeat_;
    bool linkKelvoSrv_ = true;
    bool storeWritable_ = true;
    bool inHeartbeat_ = false;
    bool inDownTx_ = false;
    std::string openElsewhere_;
    bool shutdownAnswered_ = false;
    std::string srvProgram_;
    std::vector<pid_t> children_;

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
