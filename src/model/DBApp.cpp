/*
 * Sets up the process's settings, dictionary and transaction table, then serves the main window as
 * its application object. Each construction runs that setup again and stores its outcome in
 * OptStatus and OptString. The Raise methods forward every event to the listener when one is set;
 * without a listener they do nothing, or return an empty or zero answer. GetTVKeyInf clears the
 * current records and then has ResolveKey walk the selected tree node's key, segment by segment,
 * through the loaded connections, databases and objects. ResolveKey sets the matching current
 * records and writes a summary to the two status bar panels.
 */
#include "DBApp.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "KelvoApp.h"
#include "KelvoMainSettings.h"
#include "KelvoMainText.h"
#include "KelvoSettings.h"
#include "KelvoSqlText.h"
#include "KelvoTxTable.h"
#include "ZoMLang.h"
#include "dialect/KelvoDialect.h"
#include "paxAppPath.h"
#include "paxEventLoop.h"
#include "paxRunError.h"

namespace {

using pax::BoolText;

// The connection text without the gateway's path markers.
std::string WithoutPathMarkers(std::string s) {
    // Removes each marker wherever it occurs, so "~RootPath~/data/a.mdb" becomes "data/a.mdb". No
    // marker is part of another, so the order of the list does not change the result.
    for (const char* m : {"~RootPath~/", "~/RootPath~/", "~MapPath~/", "~/MapPath~/"}) s = pax::ReplaceAll(s, m, "");
    return s;
}

// A collection a reader dropped reads like a record that is not there.
template <class C>
C& Req(const std::shared_ptr<C>& p) {
    // A null collection raises run error 91 instead of being dereferenced. A key that is missing
    // from a collection that does exist is handled by the callers, which test the returned item.
    if (!p) pax::RaiseRunError(91, "Object variable or With block variable not set");
    return *p;
}

}  // namespace

namespace {

// The library's dictionary, shared by every application object of the
// process.
MultiLangApp& Dictionary() {
    // Function-local static, built on first use. The lookup installed in InitKelvoMain calls
    // Dictionary() on every lookup, so a later ChangLang switches the text that every caller sees.
    static MultiLangApp ml;
    return ml;
}

// Loads the settings and the dictionary and builds the transaction table.
// "OK" or the text of what failed (also logged).
std::string InitKelvoMain() {
    std::string result = "OK";
    // A failed settings load is only logged and does not stop the rest. The log path comes from
    // whatever KelvoMainSettings holds after the attempt.
    const std::string loaded = LoadKelvoMainSettings();
    const std::string& log = KelvoMainSettings().LogFilePath;
    KelvoEnsureFileFolder(log);
    if (loaded != "OK") pax::ZoOptLogInf("LoadIniItems: " + loaded, log, true);

    MultiLangApp& ml = Dictionary();
    // Language id 0 makes LoadDictFile take the user's language with its fallbacks.
    const int32_t st = ml.LoadDictFile(KelvoMainSettings().MLDictFilePath, "KelvoMain", 0);
    // The lookup is installed only when the file loaded (status 0 or 1). After any other status,
    // the previous lookup and dictionary stay in place.
    if (st == 0 || st == 1)
        SetKelvoMainTextLookup([](const char* set, const char* key) { return Dictionary().FindText(set, key); });
    // Status 1 means the file loaded but some lines were skipped. Their details go only to the
    // log, and the result text points to that log file.
    if (st == 1) {
        result = "Init MultiLang File Error,Detail Information view log file=" + log;
        pax::ZoOptLogInf(ml.OptString(), log, true);
    } else if (st != 0) {
        result = "Init MultiLang File Fail:" + ml.OptString();
        pax::ZoOptLogInf(result, log, true);
    }
    // Called at this point so that the transaction table is built during init, after the
    // dictionary load.
    KelvoTxItems();
    // A failed statement's text is kept and logged without its secrets.
    SetKelvoSecretsMasker(&kelvo::sql::MaskQuotedSecrets);
    return result;
}

}  // namespace

// Any exception from the init becomes the status text. The status is 0 only when the init returned
// exactly "OK", and -1 otherwise.
DBApp::DBApp() : paxOptResult("DBApp") {
    std::string init;
    try {
        init = InitKelvoMain();
    } catch (const std::exception& e) {
        init = e.what();
    }
    // Read after the init, so these fields reflect the settings file that the init just loaded.
    m_Err.SetLogFileName(KelvoMainSettings().LogFilePath);
    isDebug_ = KelvoMainSettings().IsDebug;
    srvProgram_ = pax::ProgramFolder() + "/KelvoSrv3";
    SetOpt(init == "OK" ? 0 : -1, init);
}

// These Curr getters never report an error. They give null when the collection is not loaded or
// the stored key is not in it.
std::shared_ptr<GroupItem> DBApp::CurrGroupItem() const {
    return groupItems_ ? groupItems_->TryItem(CurrGroupName) : nullptr;
}

std::shared_ptr<DCItem> DBApp::CurrRightWebDCItem() const {
    return webDCItems_ ? webDCItems_->TryItem(CurrRightWebDCItemKey) : nullptr;
}

std::shared_ptr<DBItem> DBApp::CurrRightKelvoItem() const {
    const auto conn = CurrRightWebDCItem();
    if (!conn) return nullptr;
    const auto& dbs = conn->KelvoItems();
    return dbs ? dbs->TryItem(CurrRightKelvoItemKey) : nullptr;
}

std::shared_ptr<TabItem> DBApp::CurrRightWebTabItem() const {
    const auto db = CurrRightKelvoItem();
    if (!db) return nullptr;
    std::shared_ptr<TabItems> list;
    // The right-hand view decides which of the database's collections holds the current object. A
    // view that is not listed here has no current object.
    switch (CurrRightView) {
    case xpRightView_TabInf:
    case xpRightView_TabColInf:
    case xpRightView_KeyIdxInf:
    case xpRightView_RefInf:
    case xpRightView_TabContent:
        list = db->Tables();
        break;
    case xpRightView_ViewInf:
    case xpRightView_ViewColInf:
    case xpRightView_ViewContent:
        list = db->Views();
        break;
    case xpRightView_SPInf:
    case xpRightView_SPPara:
        list = db->SPs();
        break;
    case xpRightView_SysTabContent:
        list = db->SysTables();
        break;
    default:
        return nullptr;
    }
    return list ? list->TryItem(CurrRightKelvoTabItemKey) : nullptr;
}

void DBApp::SetCurrRight(int32_t SetWhat, const std::string& Key, xpRightView View) {
    RunOpt("SetCurrRight", [&] {
        // Only one field changes per call. View is used only for xpCR_CurrRightView and Key for
        // the others, and an unknown SetWhat changes nothing.
        switch (SetWhat) {
        case xpCR_CurrRightWebDCItemKey: CurrRightWebDCItemKey = Key; break;
        case xpCR_CurrRightKelvoItemKey: CurrRightKelvoItemKey = Key; break;
        case xpCR_CurrRightKelvoTabItemKey: CurrRightKelvoTabItemKey = Key; break;
        case xpCR_CurrRightView: CurrRightView = View; break;
        default: break;
        }
    });
}

bool DBApp::IsLocalGroup(const std::string& GroupName) const {
    // Exact, case-sensitive match against fixed group names. "Sample Group" is both local and a
    // system group (see IsSysGroup).
    static const char* const kLocal[] = {"Sample Group",     "Microsoft SQL Server Group", "Oracle Group",
                                         "IBM DB2 Group",    "IBM Informix Group",         "Sybase SQL Server Group",
                                         "Mysql Group",      "Microsoft Access Group"};
    for (const char* g : kLocal)
        if (GroupName == g) return true;
    return false;
}

bool DBApp::IsSysGroup(const std::string& GroupName) const {
    return GroupName == "My Group" || GroupName == "Sample Group";
}

void DBApp::SetIsDebug(bool v) {
    isDebug_ = v;
    // The gateway clients read the process-wide switch of their library.
    KelvoSettings().IsDebug = v;
}

void DBApp::ChangeLangInf(int32_t LangID) {
    // On a failed language change, the dictionary's status and text become this object's own. On
    // success, the connection at position 1 changes language too, and its status replaces the one
    // that RunOpt set.
    RunOpt("ChangeLangInf", [&] {
        MultiLangApp& ml = Dictionary();
        const int32_t st = ml.ChangLang(LangID);
        if (st != 0 && st != 1) {
            SetOpt(st, ml.OptString());
            return;
        }
        if (webDCItems_ && webDCItems_->Count() > 0) {
            auto first = webDCItems_->Item(1);
            first->ChangeLangInf(LangID);
            SetOpt(first->OptStatus(), first->OptString());
        }
    });
}

void DBApp::LogLine(const std::string& text) const {
    const std::string& log = KelvoMainSettings().LogFilePath;
    KelvoEnsureFileFolder(log);
    // The text passes through MaskSecrets before it reaches the log file.
    pax::ZoOptLogInf(pax::MaskSecrets(text), log, true);
}

// ---- events ----

void DBApp::RaiseFrmMainSayMessage(xpMsgType MsgType, std::string MsgText, bool IsCrlf, bool IsTime,
                                   bool IsShowMsg) {
    if (listener_) listener_->EventFrmMainSayMessage(MsgType, MsgText, IsCrlf, IsTime, IsShowMsg);
    // The debug file records only the IsShowMsg flag, not the message itself.
    if (KelvoMainSettings().IsDebug) {
        const std::string& dbg = KelvoMainSettings().DebugFilePath;
        KelvoEnsureFileFolder(dbg);
        pax::ZoOptLogInf(std::string("FrmMain_SayMessage=") + BoolText(IsShowMsg), dbg, true);
    }
}

void DBApp::RaiseFrmMainSayLetRunStatus(xpRunStatus lRunStatus, std::string OtherInf, std::string OtherInf1) {
    if (listener_) listener_->EventFrmMainSayLetRunStatus(lRunStatus, OtherInf, OtherInf1);
}

void DBApp::RaiseFrmMainSayUseTime(xpSayUseTime Opt) {
    if (listener_) listener_->EventFrmMainSayUseTime(Opt);
}

void DBApp::RaiseFrmMainOptMenuForTvLeft(bool IsShowRightMenu) {
    if (listener_) listener_->EventFrmMainOptMenuForTvLeft(IsShowRightMenu);
}

void DBApp::RaiseFrmMainShowRightDBConnInf(bool IsSetFocus) {
    if (listener_) listener_->EventFrmMainShowRightDBConnInf(IsSetFocus);
}

std::string DBApp::RaiseFrmMainGetValue(std::string GetWhat, std::string Key) {
    std::string value;
    // Stays empty when there is no listener or the listener leaves it unset.
    if (listener_) listener_->EventFrmMainGetValue(GetWhat, value, Key);
    return value;
}

void DBApp::RaiseFrmMainSetValue(std::string SetWhat, std::string Value, std::string Key) {
    if (listener_) listener_->EventFrmMainSetValue(SetWhat, Value, Key);
}

void DBApp::RaiseDelWebDCItem(std::string DBConnName) {
    if (listener_) listener_->EventDelWebDCItem(DBConnName);
}

void DBApp::RaiseFrmMainDelTVLeftNodes(std::string Key, bool IncludeKeyNode) {
    if (listener_) listener_->EventFrmMainDelTVLeftNodes(Key, IncludeKeyNode);
}

void DBApp::RaiseLoadWebDCItemsOK() {
    if (listener_) listener_->EventLoadWebDCItemsOK();
}

void DBApp::RaiseFrmSplashShowStep() {
    if (listener_) listener_->EventFrmSplashShowStep();
    // Lets pending window events run so that the splash screen repaints between steps.
    pax::DoEvents();
}

void DBApp::RaiseConnKelvo(DCItem& oWebDCItem, int32_t Step, bool& IsReLogin, bool& IsChgInf, bool& IsExitSub,
                           std::string& OptString) {
    // Without a listener, step 1 ends the connect with no re-login. Other steps leave the caller's
    // flags as they were.
    if (listener_) {
        listener_->EventConnKelvo(oWebDCItem, Step, IsReLogin, IsChgInf, IsExitSub, OptString);
    } else if (Step == 1) {
        // No one to ask for a login: give up.
        IsReLogin = false;
        IsExitSub = true;
    }
}

void DBApp::RaiseAddNewWebDCItem(DCItem& oWebDCItem) {
    if (listener_) listener_->EventAddNewWebDCItem(oWebDCItem);
}

void DBApp::RaiseFrmMainSetCurrRightView(xpRightView View) {
    if (listener_) listener_->EventFrmMainSetCurrRightView(View);
}

void DBApp::RaiseDisConnKelvo(std::string Key, std::string DBConnName) {
    if (listener_) listener_->EventDisConnKelvo(Key, DBConnName);
}

void DBApp::RaiseFrmMainOptTsCmdClick() {
    if (listener_) listener_->EventFrmMainOptTsCmdClick();
}

void DBApp::RaiseFrmMainTvLeftNodesAdd(std::string Repltive, xpTreeRelationshipConstants Relationship,
                                       std::string Key, std::string Text, std::string Image,
                                       std::string SelectedImage) {
    if (listener_) listener_->EventFrmMainTvLeftNodesAdd(Repltive, Relationship, Key, Text, Image, SelectedImage);
}

void DBApp::RaiseFrmMainTvLeftChgChildrenText(std::string Key, int32_t Children) {
    if (listener_) listener_->EventFrmMainTvLeftChgChildrenText(Key, Children);
}

void DBApp::RaiseFrmMainDisableMenu(xpMenu lMenu) {
    if (listener_) listener_->EventFrmMainDisableMenu(lMenu);
}

int32_t DBApp::RaiseMsgBox(std::string Prompt, int32_t Buttons, std::string Title) {
    // 0 when no listener answers. DoEvents runs in either case.
    int32_t res = 0;
    if (listener_) listener_->EventMsgBox(Prompt, Buttons, Title, res);
    pax::DoEvents();
    return res;
}

std::string DBApp::RaiseInputBox(std::string Prompt, std::string Title, std::string Default, int32_t XPos,
                                 int32_t YPos) {
    std::string res;
    if (listener_) listener_->EventInputBox(Prompt, Title, Default, XPos, YPos, res);
    pax::DoEvents();
    return res;
}

std::string DBApp::GetMLText(const std::string& Key, const std::string& DefaultValue, const std::string& MLSetKey) {
    // Note the order: KelvoMainText takes the set first, while this method takes the key first and
    // the set last.
    return RunOpt("GetMLText", [&] { return KelvoMainText(MLSetKey.c_str(), Key.c_str(), DefaultValue.c_str()); });
}

// ---- tree node keys ----

std::string DBApp::GetTreeViewKey(xpTreeViewKeyType KeyType, xpDBConnType DBConnType, const DCItem* oDCItem,
                                  const DBItem* oDBItem, const TabItem* oTabItem, const ColItem* oColItem,
                                  const IdxItem* oIdxItem, const FKItem* oFKItem, const GroupItem* oGroupItem) {
    TVKeyRecords r;
    r.oDCItem = oDCItem;
    r.oDBItem = oDBItem;
    r.oTabItem = oTabItem;
    r.oColItem = oColItem;
    r.oIdxItem = oIdxItem;
    r.oFKItem = oFKItem;
    r.oGroupItem = oGroupItem;
    return GetTreeViewKey(KeyType, DBConnType, r);
}

std::string DBApp::GetTreeViewKey(xpTreeViewKeyType KeyType, xpDBConnType DBConnType, const TVKeyRecords& Records) {
    // The key is built from the packed records. BuildTreeViewKey does the formatting.
    return RunOpt("GetTreeViewKey", [&] { return BuildTreeViewKey(KeyType, DBConnType, Records); });
}

xpTreeViewKeyType DBApp::GetTVKeyType(const std::string& Key) {
    return RunOpt("GetTVKeyType", [&] {
        const auto segs = TVKeySegments(Key);
        // A key's type is the number in its first segment, and an empty key gives type 0.
        return static_cast<xpTreeViewKeyType>(segs.empty() ? 0 : TVKeyNumber(segs.front()));
    });
}

void DBApp::ClearCurrRecords() {
    // Resets every current record, but CurrGroupName, the key type and the connection type are
    // left as they are.
    currWebDCItem_.reset();
    currKelvoItem_.reset();
    currKelvoTabItem_.reset();
    currKelvoColItem_.reset();
    currKelvoIdxItem_.reset();
    currKelvoFKItem_.reset();
    currDBUserItem_.reset();
    currRoleItem_.reset();
    currRuleItem_.reset();
    currMonItem_.reset();
    currMemberItem_.reset();
    currCustQryItem_.reset();
    currTriItem_.reset();
    currDTItem_.reset();
    currRemoteSrvItem_.reset();
}

// Asks the main window, through the listener, to set the text of the status bar panel with key
// "OtherInf".
void DBApp::SayOtherInf(const std::string& text) { RaiseFrmMainSetValue("SbBottom_Panels_Text", text, "OtherInf"); }

void DBApp::SayOtherInf1(const std::string& text) {
    // The second panel is made visible before its text is set, because HideOtherInf1 may have
    // hidden it.
    RaiseFrmMainSetValue("SbBottom_Panels_Visible", BoolText(true), "OtherInf1");
    RaiseFrmMainSetValue("SbBottom_Panels_Text", text, "OtherInf1");
}

void DBApp::HideOtherInf1() { RaiseFrmMainSetValue("SbBottom_Panels_Visible", BoolText(false), "OtherInf1"); }

void DBApp::SayRemark(const DCItem& conn, const std::string& remark) {
    // The remark is shown only for a connection that uses a remark database. Otherwise the second
    // panel is hidden, so no stale text from another node remains.
    if (conn.IsUseRemDB)
        SayOtherInf1(KelvoMainText("Main", "_Remark", "备注") + std::string(":") + remark);
    else
        HideOtherInf1();
}

std::string DBApp::GetTVKeyInf() {
    RunOpt("GetTVKeyInf", [&] {
        // Clears first so that no record from the previously selected node survives into the new
        // one.
        ClearCurrRecords();
        ResolveKey(RaiseFrmMainGetValue("TvLeft_SelectedItem_Key"));
    });
    // On failure, only the connection and table records are dropped. Any other record that
    // ResolveKey set before the failure stays.
    if (OptStatus() != 0) {
        currWebDCItem_.reset();
        currKelvoTabItem_.reset();
    }
    return OptString();
}

void DBApp::ResolveKey(std::string key) {
    // Segments are read strictly in order through seg(). Once the key runs out, seg() gives "", so
    // a short key makes the lookups try an empty name rather than read past the end.
    const std::vector<std::string> segs = TVKeySegments(key);
    std::size_t next = 0;
    // The next segment's value; empty once the key has no more.
    auto seg = [&]() -> std::string { return next < segs.size() ? segs[next++] : std::string(); };

    // The first segment gives the node type and the second gives the connection type. Both are
    // stored before the range check, even when that check fails.
    currTVKeyType_ = static_cast<xpTreeViewKeyType>(TVKeyNumber(seg()));
    const int32_t connType = TVKeyNumber(seg());
    currDBConnType_ = static_cast<xpDBConnType>(connType);
    if (connType < xpDBConnType_Kelvo || connType > xpDBConnType_DBA)
        Fail("DBConnType error:" + std::to_string(connType));
    // Only Kelvo connections are resolved further. For any other connection type, only the two
    // types are set.
    if (connType != xpDBConnType_Kelvo) return;

    const int32_t kind = currTVKeyType_;
    auto kindIn = [kind](std::initializer_list<int32_t> l) {
        for (int32_t k : l)
            if (k == kind) return true;
        return false;
    };
    if (kind == xpTreeViewKeyType_Root) return;
    if (kind == xpTreeViewKeyType_Group) {
        // Example: a group node sets CurrGroupName to its third segment and shows that name in the
        // first panel.
        CurrGroupName = seg();
        SayOtherInf(CurrGroupName);
        return;
    }

    // Every other kind with a key starts with the connection.
    static constexpr int32_t kKnown[] = {
        1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 26, 28, 29, 30, 31, 32, 33,
        34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53, 54, 56, 57, 58, 59, 61, 62, 63,
        65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 81, 82, 83, 84, 85, 88, 89, 90, 91, 92, 93};
    // A type that is not in kKnown is reported through Fail with its number.
    if (std::find(std::begin(kKnown), std::end(kKnown), kind) == std::end(kKnown))
        Fail("KeyType Error:" + std::to_string(kind));

    const std::string connName = seg();
    // A connection that is not loaded leaves every record null and sets no status.
    currWebDCItem_ = webDCItems_ ? webDCItems_->Item(connName) : nullptr;
    if (!currWebDCItem_) return;  // a connection that is gone: no current record
    DCItem& conn = *currWebDCItem_;
    // The dialect is chosen by the connection's server type. It supplies the login, user and
    // remote server details and the procedure name suffix.
    const kelvo::Dialect& dialect = kelvo::DialectOf(conn.DBSType());

    // ---- server-level kinds ----
    if (kindIn({xpTreeViewKeyType_DBConn, xpTreeViewKeyType_Logines, xpTreeViewKeyType_DBs, xpTreeViewKeyType_Manager,
                xpTreeViewKeyType_Monitor, xpTreeViewKeyType_SrvRoles, xpTreeViewKeyType_RemoteSrvs,
                xpTreeViewKeyType_SrvDevices, xpTreeViewKeyType_DataTypes})) {
        // Every server-level folder node shows the same thing: the connection URL with the driver
        // in braces, and the connection text without path markers.
        SayOtherInf(conn.ConnUrl() + "{" + conn.Driver + "}");
        SayOtherInf1(WithoutPathMarkers(conn.ConnStr));
        return;
    }
    if (kind == xpTreeViewKeyType_MonItem) {
        currMonItem_ = Req(conn.MonItems()).Item(seg());
        SayOtherInf(currMonItem_->MonItemName);
        SayOtherInf1("");
        return;
    }
    if (kind == xpTreeViewKeyType_Login) {
        currDBUserItem_ = Req(conn.SrvLogins()).Item(seg());
        SayOtherInf(currDBUserItem_->UserName);
        SayOtherInf1(dialect.LoginDetail(*currDBUserItem_));
        return;
    }
    if (kindIn({xpTreeViewKeyType_SrvRole, xpTreeViewKeyType_SrvRoleMems, xpTreeViewKeyType_SrvRolePremis,
                xpTreeViewKeyType_SrvRoleMem, xpTreeViewKeyType_SrvRolePremi})) {
        // The role comes from the next segment. The member and permission kinds read one more
        // segment, from the role's member or permission list, into currMemberItem_.
        currRoleItem_ = Req(conn.SrvRoles()).Item(seg());
        if (kind == xpTreeViewKeyType_SrvRoleMem)
            currMemberItem_ = Req(currRoleItem_->MemberList).Item(seg());
        else if (kind == xpTreeViewKeyType_SrvRolePremi)
            currMemberItem_ = Req(currRoleItem_->PermissionList).Item(seg());
        SayOtherInf(currRoleItem_->RoleName);
        SayOtherInf1(currRoleItem_->Remark);
        return;
    }
    if (kind == xpTreeViewKeyType_DataType) {
        currDTItem_ = Req(conn.DTItems()).Item(seg());
        if (!currDTItem_) return;
        SayOtherInf(currDTItem_->DBTypeName());
        SayOtherInf1(currDTItem_->ID());
        return;
    }
    if (kind == xpTreeViewKeyType_RemoteSrv) {
        currRemoteSrvItem_ = Req(conn.RemoteSrvs()).Item(seg());
        SayOtherInf(currRemoteSrvItem_->SrvName);
        SayOtherInf1(dialect.RemoteServerDetail(*currRemoteSrvItem_));
        return;
    }

    // ---- database-level kinds ----
    currKelvoItem_ = Req(conn.KelvoItems()).Item(seg());
    if (!currKelvoItem_) return;
    DBItem& db = *currKelvoItem_;
    if (kindIn({xpTreeViewKeyType_DB, xpTreeViewKeyType_SysTables, xpTreeViewKeyType_Tables, xpTreeViewKeyType_Views,
                xpTreeViewKeyType_SPs, xpTreeViewKeyType_DBUsers, xpTreeViewKeyType_Roles, xpTreeViewKeyType_Rules,
                xpTreeViewKeyType_Defaults})) {
        SayOtherInf(db.DBName());
        SayRemark(conn, db.Remark());
        return;
    }
    // Owner folder nodes resolve only the connection and database, and leave both panels as they
    // were.
    if (kindIn({xpTreeViewKeyType_SysTableUser, xpTreeViewKeyType_TableUser, xpTreeViewKeyType_ViewUser,
                xpTreeViewKeyType_SPUser, xpTreeViewKeyType_FunctionUser}))
        return;
    if (kind == xpTreeViewKeyType_DBUser) {
        currDBUserItem_ = Req(db.DBUsers()).Item(seg());
        SayOtherInf(currDBUserItem_->UserName);
        SayOtherInf1(dialect.DBUserDetail(*currDBUserItem_));
        return;
    }
    if (kindIn({xpTreeViewKeyType_Role, xpTreeViewKeyType_RoleMems, xpTreeViewKeyType_RoleMem})) {
        currRoleItem_ = Req(db.DBRoles()).Item(seg());
        if (kind == xpTreeViewKeyType_RoleMem) currMemberItem_ = Req(currRoleItem_->MemberList).Item(seg());
        SayOtherInf(currRoleItem_->RoleName);
        SayOtherInf1(currRoleItem_->Remark);
        return;
    }
    if (kind == xpTreeViewKeyType_Rule || kind == xpTreeViewKeyType_Default) {
        // Rules and defaults are keyed "owner.name" from two segments. For example, "dbo" and "r1"
        // give "dbo.r1".
        const std::string owner = seg();
        const std::string name = seg();
        const auto& list = kind == xpTreeViewKeyType_Rule ? db.DBRules() : db.DBDefaults();
        currRuleItem_ = Req(list).Item(owner + "." + name);
        SayOtherInf(currRuleItem_->Key());
        SayOtherInf1("");
        return;
    }

    // ---- object-level kinds: owner and name of a table, view or procedure ----
    const std::string owner = seg();
    const std::string objName = seg();
    // Kinds that are not listed below (tables and their sub-nodes) fall to Tables. The key is
    // "owner.name", taken from the next two segments.
    std::shared_ptr<TabItems> list;
    if (kindIn({xpTreeViewKeyType_SysTable, xpTreeViewKeyType_SysTabCols, xpTreeViewKeyType_SysTabIdxs,
                xpTreeViewKeyType_SysTabKeys, xpTreeViewKeyType_SysTabTriggers, xpTreeViewKeyType_SysTabCol,
                xpTreeViewKeyType_SysTabIdx, xpTreeViewKeyType_SysTabKey, xpTreeViewKeyType_SysTabIdxCol,
                xpTreeViewKeyType_SysTabKeyCol}))
        list = db.SysTables();
    else if (kindIn({xpTreeViewKeyType_View, xpTreeViewKeyType_ViewCol}))
        list = db.Views();
    else if (kindIn({xpTreeViewKeyType_SP, xpTreeViewKeyType_SPPara}))
        list = db.SPs();
    else
        list = db.Tables();
    currKelvoTabItem_ = Req(list).Item(owner + "." + objName);
    // A procedure the catalogue lists with a suffix ("name;1") has a node
    // that holds its name without it.
    if (!currKelvoTabItem_ && list == db.SPs() && !dialect.ListedProcedureSuffix().empty())
        currKelvoTabItem_ = Req(list).Item(owner + "." + objName + std::string(dialect.ListedProcedureSuffix()));
    if (!currKelvoTabItem_) return;
    TabItem& tab = *currKelvoTabItem_;

    // Object nodes and their folder nodes show the full object name and, where used, its remark.
    if (kindIn({xpTreeViewKeyType_SysTable, xpTreeViewKeyType_SysTabCols, xpTreeViewKeyType_SysTabIdxs,
                xpTreeViewKeyType_SysTabKeys, xpTreeViewKeyType_SysTabTriggers, xpTreeViewKeyType_Table,
                xpTreeViewKeyType_TabCols, xpTreeViewKeyType_TabIdxs, xpTreeViewKeyType_TabFKs,
                xpTreeViewKeyType_TabTriggers, xpTreeViewKeyType_TabCustQrys, xpTreeViewKeyType_TabKeys,
                xpTreeViewKeyType_TabChecks, xpTreeViewKeyType_View, xpTreeViewKeyType_SP})) {
        SayOtherInf(tab.FullTabName());
        SayRemark(conn, tab.Remark());
        return;
    }
    if (kindIn({xpTreeViewKeyType_SysTabCol, xpTreeViewKeyType_ViewCol, xpTreeViewKeyType_SPPara,
                xpTreeViewKeyType_TabCol})) {
        currKelvoColItem_ = Req(tab.ColItems()).Item(seg());
        if (!currKelvoColItem_) return;
        const ColItem& c = *currKelvoColItem_;
        // For example, "Id int NOT NULL". The column is looked up by the next segment, which
        // covers table, view and system table columns and procedure parameters.
        SayOtherInf(c.ColName() + " " + c.DataTypeName() + " " + (c.IsNull() ? "NULL" : "NOT NULL"));
        SayRemark(conn, c.Remark());
        return;
    }
    if (kind == xpTreeViewKeyType_TabTrigger) {
        currTriItem_ = Req(tab.TriItems()).Item(seg());
        const TriItem& t = *currTriItem_;
        SayOtherInf(t.TriggerName);
        // Lists the events the trigger fires on, in a fixed order. A trigger on insert and update
        // shows "[Insert][Update]".
        SayOtherInf1(std::string(t.ForInsert ? "[Insert]" : "") + (t.ForDelete ? "[Delete]" : "") +
                     (t.ForUpdate ? "[Update]" : ""));
        return;
    }
    if (kind == xpTreeViewKeyType_TabCustQry) {
        currCustQryItem_ = Req(tab.CustQryItems()).Item(seg());
        SayOtherInf(currCustQryItem_->CustQryName);
        return;
    }
    if (kind == xpTreeViewKeyType_TabCheck) {
        // A check constraint is keyed by the table's owner joined with the next segment's name.
        currRuleItem_ = Req(tab.CheckItems()).Item(owner + "." + seg());
        SayOtherInf(currRuleItem_->RuleName);
        return;
    }
    if (kindIn({xpTreeViewKeyType_SysTabIdx, xpTreeViewKeyType_SysTabKey, xpTreeViewKeyType_TabKeyByRefFKs,
                xpTreeViewKeyType_TabIdx, xpTreeViewKeyType_TabKey, xpTreeViewKeyType_TabKeyCols,
                xpTreeViewKeyType_SysTabIdxCol, xpTreeViewKeyType_SysTabKeyCol, xpTreeViewKeyType_TabIdxCol,
                xpTreeViewKeyType_TabKeyCol})) {
        // The index or key comes from the next segment. The column kinds read one more segment to
        // find the column inside that index.
        currKelvoIdxItem_ = Req(tab.IdxItems()).Item(seg());
        if (kindIn({xpTreeViewKeyType_SysTabIdxCol, xpTreeViewKeyType_SysTabKeyCol, xpTreeViewKeyType_TabIdxCol,
                    xpTreeViewKeyType_TabKeyCol}))
            currKelvoColItem_ = Req(currKelvoIdxItem_->ColItems).Item(seg());
        return;
    }
    if (kindIn({xpTreeViewKeyType_TabFKRefPK, xpTreeViewKeyType_TabFK, xpTreeViewKeyType_TabFKCols,
                xpTreeViewKeyType_TabKeyByRefFK, xpTreeViewKeyType_TabFKCol, xpTreeViewKeyType_TabFKRefPKCol,
                xpTreeViewKeyType_TabKeyByRefFKCol})) {
        // Keys of other tables that refer to this one are in RefFKItems, and the table's own
        // foreign keys are in FKItems.
        const bool byRef = kind == xpTreeViewKeyType_TabKeyByRefFK || kind == xpTreeViewKeyType_TabKeyByRefFKCol;
        currKelvoFKItem_ = Req(byRef ? tab.RefFKItems() : tab.FKItems()).Item(seg());
        if (kindIn({xpTreeViewKeyType_TabFKCol, xpTreeViewKeyType_TabFKRefPKCol, xpTreeViewKeyType_TabKeyByRefFKCol})) {
            seg();  // the index segment: the foreign key names its own key records
            // RefPKCol takes the referenced primary or unique key, and the other column kinds take
            // the foreign key's own key.
            currKelvoIdxItem_ = kind == xpTreeViewKeyType_TabFKRefPKCol ? currKelvoFKItem_->PUKeyItem
                                                                         : currKelvoFKItem_->FKeyItem;
            if (!currKelvoIdxItem_) pax::RaiseRunError(91, "Object variable or With block variable not set");
            currKelvoColItem_ = Req(currKelvoIdxItem_->ColItems).Item(seg());
        }
        return;
    }
}
