/*
 * Keeps one database connection definition that is reached through a gateway script, and drives
 * two gateway clients with it: one runs statements and one runs catalogue queries. Setters copy
 * each client setting into both clients. FillFromDefinition and Update read a definition from a
 * SubStr, and SaveToDefinition writes it back. ConnKelvo alternates the login dialog (LoginLoop)
 * with ConnectAttempt until an attempt neither fails into the dialog nor asks for it again. Both
 * clients report progress through one ClientEvents listener, which calls OnNowRunning; there the
 * main window's cancel flag can stop a running request.
 */
#include "DCItem.h"

#include <cstdio>

#include "DBApp.h"
#include "KelvoMainText.h"
#include "KelvoSettings.h"
#include "KelvoTxTable.h"
#include "SubStr.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "paxEventLoop.h"
#include "paxRunError.h"

namespace {

using pax::BoolText;

// Reads a named field as text; Num and Flag below convert that same text with ZoCLng and ZoCBool.
std::string Item(SubStr& ss, const char* name) { return SubStrField(ss, name); }

// Writes only to fields the SubStr already declares: a name it lacks is skipped without error, and
// a value the item rejects (nonzero OptStatus) raises a run error with the item's status and text.
void Put(SubStr& ss, const char* name, const std::string& value) {
    if (!ss.SubStrItems().Exists(name)) return;
    auto it = ss.SubStrItems().Item(std::string(name));
    it->SetStrValue(value);
    if (it->OptStatus() != 0) pax::RaiseRunError(it->OptStatus(), it->OptString());
}

int32_t Num(SubStr& ss, const char* name) { return pax::ZoCLng(Item(ss, name)); }
bool Flag(SubStr& ss, const char* name) { return pax::ZoCBool(Item(ss, name)); }

// The four path markers the gateway resolves, shown without them.
std::string WithoutPathMarkers(std::string s) {
    // The backslash forms are listed before the plain ones so that the backslash is removed
    // together with the marker and not left behind; for example "dbq=~RootPath~/a.mdb;" becomes
    // "dbq=a.mdb;".
    for (const char* m : {"\\~RootPath~/", "\\~/RootPath~/", "\\~MapPath~/", "\\~/MapPath~/", "~RootPath~/",
                          "~/RootPath~/", "~MapPath~/", "~/MapPath~/"})
        s = pax::ReplaceAll(s, m, "");
    return s;
}

// Connections with this exact driver name skip the script version check, and their statement
// client gets QryMaxRows -1 where every other driver gets 0.
constexpr const char* kISQLPlusDriver = "[iSQL*Plus]Oracle 9i";
// Gateway script versions this browser speaks with.
constexpr const char* kAcceptedScriptVersions = "<2.2.x>";

// Looks up a text in the "Main" section and falls back to def when none is found.
std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

}  // namespace

// Both clients share one instance of this listener. It holds a reference to its owner, so the
// destructor detaches it from the clients before it is destroyed.
class DCItem::ClientEvents : public KelvoAppEvents {
public:
    explicit ClientEvents(DCItem& owner) : owner_(owner) {}
    void NowRunning(double, int32_t, bool& IsCancel) override { owner_.OnNowRunning(IsCancel); }

private:
    DCItem& owner_;
};

// Both clients start with the same listener and with the default rowsPerComm_, so they agree
// before any definition is read.
DCItem::DCItem()
    : paxOptResult("DCItem"),
      kelvoApp_(std::make_shared<::KelvoApp>()),
      kelvoAppForSchema_(std::make_shared<::KelvoApp>()),
      clientEvents_(std::make_unique<ClientEvents>(*this)) {
    m_Err.SetLogFileName(KelvoSettings().LogFilePath);
    kelvoApp_->SetListener(clientEvents_.get());
    kelvoAppForSchema_->SetListener(clientEvents_.get());
    kelvoApp_->SetRowsPerComm(rowsPerComm_);
    kelvoAppForSchema_->SetRowsPerComm(rowsPerComm_);
}

// The clients are shared pointers and may outlive this object; detaching the listener keeps them
// from calling into a destroyed owner.
DCItem::~DCItem() {
    kelvoApp_->SetListener(nullptr);
    kelvoAppForSchema_->SetListener(nullptr);
}

// ---- properties held by the clients ----

void DCItem::SetConnUrl(const std::string& v) {
    kelvoApp_->SetConnUrl(v);
    kelvoAppForSchema_->SetConnUrl(v);
}

void DCItem::SetCmdTimeout(int32_t v) {
    kelvoApp_->SetCmdTimeout(v);
    kelvoAppForSchema_->SetCmdTimeout(v);
}

void DCItem::SetConnTimeout(int32_t v) {
    kelvoApp_->SetConnTimeout(v);
    kelvoAppForSchema_->SetConnTimeout(v);
}

void DCItem::SetRowsPerComm(int32_t v) {
    // Cached so that SetRowsPerPage can hand the same value to the clients again.
    rowsPerComm_ = v;
    kelvoApp_->SetRowsPerComm(v);
    kelvoAppForSchema_->SetRowsPerComm(v);
}

void DCItem::SetRowsPerPage(int32_t v) {
    kelvoApp_->SetRowsPerPage(v);
    kelvoAppForSchema_->SetRowsPerPage(v);
    // Rows per request are handed again after the page size, so that each client ends with this
    // object's rowsPerComm_ whatever SetRowsPerPage did to that setting.
    kelvoApp_->SetRowsPerComm(rowsPerComm_);
    kelvoAppForSchema_->SetRowsPerComm(rowsPerComm_);
}

void DCItem::SetIsRemoveSpace(bool v) {
    kelvoApp_->SetIsRemoveSpace(v);
    kelvoAppForSchema_->SetIsRemoveSpace(v);
}

void DCItem::SetProxy() {
    // The proxy fields are plain members: changing them has no effect on the clients until this
    // runs.
    kelvoApp_->SetProxy(AccessType, ProxySrv, ProxyPort, ProxyUser, ProxyPwd);
    kelvoAppForSchema_->SetProxy(AccessType, ProxySrv, ProxyPort, ProxyUser, ProxyPwd);
}

void DCItem::SetSignsFromDBSType() {
    // The quote signs used around names come from the dialect that DBSType() selects.
    const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
    LeftSign = d.LeftSign();
    RightSign = d.RightSign();
    LeftSign1 = d.LeftSign1();
    RightSign1 = d.RightSign1();
}

std::string DCItem::ShorDriver() const {
    // Removes only the first bracketed part: "[iSQL*Plus]Oracle 9i" gives "Oracle 9i", while
    // "a[b", which has no closing bracket, is returned unchanged.
    const std::size_t b = Driver.find('[');
    if (b == std::string::npos) return Driver;
    const std::size_t e = Driver.find(']', b + 1);
    if (e == std::string::npos) return Driver;
    return Driver.substr(0, b) + Driver.substr(e + 1);
}

std::string DCItem::ConnectionText() const {
    // Example: ConnStr "server=x", Uid "sa", Driver "D" gives "driver={D};server=x;uid=sa;". With
    // IsUserConnStr set, the driver prefix is left off, and an empty ConnStr gives only "uid=sa;".
    // The password is not in this text; ConnDB receives it separately.
    std::string c = ConnStr;
    // Every part ends with ";", so that the user id never runs into it.
    if (!c.empty() && c.back() != ';') c += ';';
    c += "uid=" + Uid + ";";
    return IsUserConnStr ? c : "driver={" + Driver + "};" + c;
}

std::string DCItem::DisplayConnText() const {
    // Text shown to the user: URL, driver and connection string with the path markers removed. It
    // carries no password.
    return "[" + ConnUrl() + "]{" + Driver + "}(" + WithoutPathMarkers(ConnStr) + "uid=" + Uid + ";)";
}

// ---- definition ----

// The fields a stored definition and an update both carry: all but the
// name and the rows per request, which each treats in its own way.
void DCItem::ReadDefinitionFields(SubStr& d) {
    // The client-held settings (URL, timeouts, space removal) go through this object's setters, so
    // both clients take them at once.
    Remark = Item(d, "Remark");
    GroupName = Item(d, "GroupName");
    ConnType = static_cast<xpConnType>(Num(d, "ConnType"));
    Driver = Item(d, "Driver");
    ConnStr = Item(d, "ConnStr");
    Uid = Item(d, "Uid");
    Pwd = Item(d, "Pwd");
    IsSavePwd = Flag(d, "IsSavePwd");
    SetConnUrl(Item(d, "ConnUrl"));
    SetCmdTimeout(Num(d, "CmdTimeout"));
    SetConnTimeout(Num(d, "ConnTimeout"));
    SetIsRemoveSpace(Flag(d, "IsRemoveSpace"));
    AccessType = static_cast<xpAccessConstants>(Num(d, "AccessType"));
    ProxySrv = Item(d, "ProxySrv");
    ProxyPort = Num(d, "ProxyPort");
    ProxyUser = Item(d, "ProxyUser");
    ProxyPwd = Item(d, "ProxyPwd");
    HandKey = Item(d, "HandKey");
    CAFile = Item(d, "CAFile");
    IsUserConnStr = Flag(d, "IsUserConnStr");
    IsPrompt = Flag(d, "IsPrompt");
    RemID = Num(d, "RemID");
    IsIncludeSysObj = Flag(d, "IsIncludeSysObj");
    IsShowOtherDB = Flag(d, "IsShowOtherDB");
    IsUseRemDB = Flag(d, "IsUseRemDB");
    RemDBUser = Item(d, "RemDBUser");
    IsUseTran = Flag(d, "IsUseTran");
    IsMultiPage = Flag(d, "IsMultiPage");
    IsDirtyRead = Flag(d, "IsDirtyRead");
}

void DCItem::FillFromDefinition(SubStr& d, DBApp* Parent) {
    // The name and the parent are set before the shared fields. A definition with no positive
    // RowsPerComm gets 50, and 50 is written back into the definition when it has that field. Rows
    // per request and rows per page take the same value.
    RunOpt("FillFromDefinition", [&] {
        DBConnName = Item(d, "DBConnName");
        parent_ = Parent;
        ReadDefinitionFields(d);
        SetProxy();
        int32_t rows = Num(d, "RowsPerComm");
        if (rows <= 0) {
            rows = 50;
            Put(d, "RowsPerComm", "50");
        }
        SetRowsPerComm(rows);
        SetRowsPerPage(rows);

        // The catalogue client always gets 0; only the statement client varies with the driver.
        kelvoApp_->SetQryMaxRows(Driver == kISQLPlusDriver ? -1 : 0);
        kelvoAppForSchema_->SetQryMaxRows(0);
        kelvoApp_->SetDriver(Driver);
        kelvoAppForSchema_->SetDriver(Driver);
        SetSignsFromDBSType();
    });
}

void DCItem::SaveToDefinition(SubStr& d) {
    RunOpt("SaveToDefinition", [&] {
        // The client-held settings are read from the catalogue client; every setter gives both
        // clients the same values. Fields the definition does not declare are skipped by Put.
        const ::KelvoApp& c = *kelvoAppForSchema_;
        Put(d, "ConnUrl", c.ConnUrl());
        Put(d, "CmdTimeout", std::to_string(c.CmdTimeout()));
        Put(d, "ConnTimeout", std::to_string(c.ConnTimeout()));
        Put(d, "IsRemoveSpace", BoolText(c.IsRemoveSpace()));
        Put(d, "RowsPerComm", std::to_string(c.RowsPerComm()));
        Put(d, "DBConnName", DBConnName);
        Put(d, "Remark", Remark);
        Put(d, "AccessType", std::to_string(static_cast<int32_t>(AccessType)));
        Put(d, "ProxySrv", ProxySrv);
        Put(d, "ProxyPort", std::to_string(ProxyPort));
        Put(d, "ProxyUser", ProxyUser);
        Put(d, "ProxyPwd", ProxyPwd);
        Put(d, "GroupName", GroupName);
        Put(d, "IsUseTran", BoolText(IsUseTran));
        Put(d, "IsMultiPage", BoolText(IsMultiPage));
        Put(d, "IsDirtyRead", BoolText(IsDirtyRead));
        Put(d, "ConnType", std::to_string(static_cast<int32_t>(ConnType)));
        Put(d, "Driver", Driver);
        Put(d, "ConnStr", ConnStr);
        Put(d, "Uid", Uid);
        Put(d, "Pwd", Pwd);
        Put(d, "IsSavePwd", BoolText(IsSavePwd));
        Put(d, "IsPrompt", BoolText(IsPrompt));
        Put(d, "RemID", std::to_string(RemID));
        Put(d, "IsIncludeSysObj", BoolText(IsIncludeSysObj));
        Put(d, "IsShowOtherDB", BoolText(IsShowOtherDB));
        Put(d, "IsUseRemDB", BoolText(IsUseRemDB));
        Put(d, "RemDBUser", RemDBUser);
        Put(d, "HandKey", HandKey);
        Put(d, "CAFile", CAFile);
        Put(d, "IsUserConnStr", BoolText(IsUserConnStr));
    });
}

// ---- progress and cancel ----

void DCItem::OnNowRunning(bool& IsCancel) {
    // Without a parent nothing is reported and the request is never cancelled. The flag is only
    // ever set to true here, never cleared.
    if (!parent_) return;
    parent_->RaiseFrmMainSayUseTime(xpSayUseTime_SayOnly);
    if (pax::ZoCBool(parent_->RaiseFrmMainGetValue("RunIsCancel"))) IsCancel = true;
}

// ---- connecting ----

void DCItem::SetImages(const std::string& key, const char* image) {
    if (!parent_) return;
    parent_->RaiseFrmMainSetValue("TvLeft_Nodes_Image", image, key);
    parent_->RaiseFrmMainSetValue("TvLeft_Nodes_SelectedImage", image, key);
}

bool DCItem::LoginLoop(bool& IsReLogin, bool& IsChgInf, bool& IsExitSub) {
    // opt is the current error text, handed to the login dialog (step 1) so that the user sees why
    // they are asked again.
    std::string opt = OptString();
    do {
        // The dialog repeats while it asks for a re-login and the user has not left. Without a
        // parent the loop ends as if the user had left, so the function returns false and no
        // connect is tried.
        if (parent_)
            parent_->RaiseConnKelvo(*this, 1, IsReLogin, IsChgInf, IsExitSub, opt);
        else
            IsReLogin = false, IsExitSub = true;
    } while (IsReLogin && !IsExitSub);
    return !IsExitSub;
}

// One attempt to connect, from announcing it to telling the coordinator.
// Returns true when the login dialog is to be shown again; false when
// connecting ended (connected or not).
bool DCItem::ConnectAttempt(const std::string& key, bool& IsReLogin, bool& IsChgInf, bool& IsExitSub) {
    // The three helpers below do nothing on screen when there is no parent; the error status is
    // still recorded through SetOpt.
    DBApp* app = parent_;
    auto say = [app](xpMsgType t, const std::string& text) {
        if (app) app->RaiseFrmMainSayMessage(t, text, true, true, true);
    };
    auto box = [app, this](const std::string& text) {
        if (app) app->RaiseMsgBox(text, 16, DBConnName);
    };
    // A connect that ends without connecting shows the node offline again.
    auto failed = [&](int32_t status, const std::string& text) {
        // Status 0 becomes -1, so a failed attempt never records the success status. failed always
        // returns false, which ends the caller's loop.
        SetOpt(status == 0 ? -1 : status, text);
        SetImages(key, "DBConnOffline");
        return false;
    };

    // The user sees what is being connected to, and nothing else can be
    // started from the menus while it runs.
    const std::string text = T("_ConnTo", "连接到") + " " + DBConnName + " " + DisplayConnText();
    if (app) {
        app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Connecting, text, "");
        say(xpMsgType_Text, text);
        app->RaiseFrmMainDisableMenu(xpMainMenu_EditAndTbTop);
        app->RaiseFrmMainSetValue("TbTop_Buttons_Enabled", "False", "Inst");
        app->RaiseFrmMainSetValue("TbTop_Buttons_Enabled", "True", "Cancel");
    }
    SetImages(key, "DBConnecting");

    // The connection text, and the proxy handed to the clients again, so
    // that a connect always uses the proxy fields as they stand now.
    const std::string conn = ConnectionText();
    kelvoApp_->SetDriver(Driver);
    SetProxy();

    // A gateway script of another version speaks another protocol: check it
    // before sending the login, and offer the upgrade when it differs.
    if (Driver != kISQLPlusDriver) {
        say(xpMsgType_Text, T("_ChkSrvScriptVersion", "检查服务器端脚本的版本"));
        kelvoApp_->GetScriptVersion(ShorDriver());
        if (kelvoApp_->OptStatus() != 0) {
            const std::string t = kelvoApp_->OptString() + T("_ChkIEIsOfflineBrowser", "请检查浏览器是否被设为脱机浏览");
            failed(kelvoApp_->OptStatus(), t);
            box(t);
            say(xpMsgType_Fail, t);
            return false;
        }
        const std::string v = kelvoApp_->ScriptVersion();
        // Only the first two numbers count: "2.2.7" gives the probe "<2.2.x>", which is found in
        // the accepted list. "3.0" gives "<3.0.x>", which is not. "2" gives "<2..x>". An empty
        // version is rejected by the check below.
        std::string parts = v;
        const std::string p1 = parts.substr(0, parts.find('.'));
        parts = parts.find('.') == std::string::npos ? std::string() : parts.substr(parts.find('.') + 1);
        const std::string p2 = parts.substr(0, parts.find('.'));
        const std::string probe = "<" + p1 + "." + p2 + ".x>";
        if (!v.empty() && std::string(kAcceptedScriptVersions).find(probe) != std::string::npos) {
            say(xpMsgType_Text, T("_Version", "版本") + ":[" + v + "][" + kelvoApp_->ScriptWebSite() + "][" +
                                    kelvoApp_->ScriptTypeStr() + "]");
        } else {
            // Step 2 lets the coordinator offer the upgrade. It answers "OK", or an error text
            // that ends the attempt; if it sets IsReLogin, the node goes offline and the caller
            // shows the login dialog again.
            std::string opt = "OK";
            IsReLogin = false;
            if (app) app->RaiseConnKelvo(*this, 2, IsReLogin, IsChgInf, IsExitSub, opt);
            if (opt != "OK") {
                failed(-1, opt);
                say(xpMsgType_Fail, opt);
                return false;
            }
            if (IsReLogin) {
                SetImages(key, "DBConnOffline");
                return true;
            }
            // Nobody upgraded the script: a gateway of another version is
            // not spoken with.
            const std::string t = T("_SrvScriptNeedUpg", "服务器端脚本的版本需要升级") + ":[" + v + "]";
            failed(-1, t);
            box(t);
            say(xpMsgType_Fail, t);
            return false;
        }
    }

    // Connect the statement client; a refused login goes back to the dialog
    // with what the user typed, other refusals end the attempt.
    kelvoApp_->SetHandKey(HandKey);
    kelvoApp_->ConnDB(conn, Uid, Pwd);
    if (kelvoApp_->OptStatus() != 0) {
        // A failure that follows a cancel in the main window is reported as cancelled, with status
        // 1, and never returns to the dialog.
        if (app && pax::ZoCBool(app->RaiseFrmMainGetValue("RunIsCancel"))) {
            const std::string t = T("_Canceled", "被取消!");
            box(t);
            say(xpMsgType_Fail, t);
            failed(1, t);
            return false;
        }
        const int32_t st = kelvoApp_->OptStatus();
        const std::string answer = pax::TrimWhite(kelvoApp_->OptString());
        // The gateway answers with whitespace-trimmed marker texts. These two end the attempt
        // without a dialog; any other refusal sets IsReLogin and returns true, so the dialog opens
        // with the error text.
        if (answer == "~HandKeyErr~") {
            const std::string t = T("_HandKeyErr", "握手串不符，设置的握手串必须与网站服务器端脚本的 HAND_KEY 常量设置一致。");
            failed(st, t);
            box(t);
            return false;
        }
        if (answer == "~ConnErrTomore~") {
            const std::string t = T("_ConnFailTomore", "连接数据库失败的次数太多");
            failed(st, t);
            box(t);
            return false;
        }
        failed(st, kelvoApp_->OptString());
        box(kelvoApp_->OptString());
        IsReLogin = true;
        return true;
    }

    // The catalogue client logs in as the statement client just did: one
    // round trip less on every connect.
    kelvoAppForSchema_->SetDriver(Driver);
    kelvoAppForSchema_->SetHandKey(HandKey);
    kelvoAppForSchema_->ConnDBAs(*kelvoApp_, conn, Pwd);
    if (kelvoAppForSchema_->OptStatus() != 0) {
        const std::string t = kelvoAppForSchema_->OptString();
        failed(kelvoAppForSchema_->OptStatus(), t);
        box(t);
        say(xpMsgType_Fail, t);
        return false;
    }
    if (app) app->AddNewUsedUrl(ConnUrl());
    Status = xpDBConnStatus_Connected;
    // Kept apart from ConnStr so that GetConnParaValue can read a parameter either from the
    // definition or from what the client actually connected with.
    liveConnStr_ = kelvoApp_->ConnStr();

    // Remember what the login changed, so the next connect needs no dialog.
    if (Uid.empty() && Pwd.empty()) {
        // A login with neither user nor password is marked saved and not prompted, so the next
        // connect skips the dialog; IsChgInf is cleared because nothing remains for the caller to
        // change.
        IsSavePwd = true;
        IsPrompt = false;
        Update();
        IsChgInf = false;
    } else if (IsChgInf) {
        if (IsSavePwd) IsPrompt = false;
        Update();
    }

    // A system that writes and reads dates in the server's own order
    // (Informix's DBDATE) has a catalogue statement that reads the order off
    // a known date; date literals must follow it.
    if (const kelvo::Dialect& d = kelvo::DialectOf(DBSType()); kelvo::FindCatalogueStatement(d.Folder(), "dbdate", "")) {
        // Cleared first, so an empty result set leaves dbDate_ empty. The row's date, year, month
        // and day fields go to GetDateFormat, and the resulting code is shown to the user.
        dbDate_.clear();
        std::string sql, error;
        if (!kelvo::CatalogueSQL(d, "dbdate", "", {}, sql, error)) Fail(error);
        auto rs = kelvoApp_->Execute(sql);
        if (rs && !rs->IsEOF()) {
            auto f = [&rs](const char* n) {
                auto p = rs->Fields().Item(n);
                return p ? p->Value() : std::string();
            };
            dbDate_ = GetDateFormat(f("date"), pax::ZoCLng(f("year")), pax::ZoCLng(f("month")), pax::ZoCLng(f("day")));
        }
        say(xpMsgType_Text, "DBDATE=" + dbDate_);
    }

    // Connected: the remarks store, the window's command tab and tree nodes,
    // the group's count, and the other windows through the coordinator.
    if (IsUseRemDB) OpenRemDB();
    std::string opt = "OK";
    // The coordinator is told in steps 3, 4 and 5, in that order. The script object is created
    // between 3 and 4, and the group's connected count rises between 4 and 5.
    if (app) app->RaiseConnKelvo(*this, 3, IsReLogin, IsChgInf, IsExitSub, opt);
    // The script survives a reconnect: what the user typed (saved or not)
    // is there again, not replaced by an empty one.
    if (!CurrSQLFileItem) CurrSQLFileItem = std::make_shared<SQLFileItem>();
    if (app) app->RaiseConnKelvo(*this, 4, IsReLogin, IsChgInf, IsExitSub, opt);
    if (app && app->KelvoGroupItems())
        if (auto g = app->KelvoGroupItems()->TryItem(GroupName)) g->SetConnectedDCItems(g->ConnectedDCItems() + 1);
    if (app) app->RaiseConnKelvo(*this, 5, IsReLogin, IsChgInf, IsExitSub, opt);
    if (app) {
        // Sends the "ConnKelvo" request template with this connection's name filled in; DoEvents
        // lets pending events run before returning.
        const auto& entry = KelvoTxItems().Item(std::string("ConnKelvo"));
        SubStr& rq = *entry->SSReqTitle();
        rq.SubStrItems().Item(std::string("DBConnName"))->SetStrValue(DBConnName);
        app->SendToKelvoSrv(rq.OutputXmlString(), 0);
        pax::DoEvents();
    }
    // Success resets the status to OK, and false tells ConnKelvo that connecting has ended.
    SetOpt(0, "OK");
    return false;
}

void DCItem::ConnFailed(const std::string& key) {
    // Used when an exception left the connect loop. It marks the node offline and shows the last
    // error text recorded by RunOpt.
    Status = xpDBConnStatus_ConnectFail;
    SetImages(key, "DBConnOffline");
    if (!parent_) return;
    parent_->RaiseFrmMainSayLetRunStatus(xpRunStatus_ConnFail, ConnUrl() + "{" + Driver + "}", "");
    parent_->RaiseFrmMainSayMessage(xpMsgType_Fail, OptString(), true, true, true);
}

void DCItem::ConnKelvo() {
    // The first dialog is skipped only when the password is saved and no prompt is asked. Once an
    // attempt asks for another, the dialog is always shown before it runs.
    std::string key;
    bool unexpected = false;
    RunOpt("ConnKelvo", [&] {
        try {
            kelvoApp_->HttpItem().SetCAFile(CAFile);
            kelvoAppForSchema_->HttpItem().SetCAFile(CAFile);
            if (parent_) key = parent_->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, this);
            bool IsReLogin = false, IsChgInf = false, IsExitSub = false;
            bool login = !IsSavePwd || IsPrompt;
            for (;;) {
                if (login && !LoginLoop(IsReLogin, IsChgInf, IsExitSub)) break;
                if (!ConnectAttempt(key, IsReLogin, IsChgInf, IsExitSub)) break;
                login = true;
            }
            m_Err.Clear();
            if (parent_) parent_->RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, ConnUrl() + "{" + Driver + "}", "");
        } catch (...) {
            // The error is thrown on to RunOpt, and the flag lets ConnFailed run once RunOpt has
            // returned.
            unexpected = true;
            throw;
        }
    });
    if (unexpected) ConnFailed(key);
}

void DCItem::Refresh(bool IsReload, bool IsRefLeftTree, bool& IsShowMsg) {
    // Does nothing unless connected. The first failure from GetDatabases or GetDTItems is kept and
    // restored at the end, so a later success, or RunOpt's own result, does not hide it.
    if (Status != xpDBConnStatus_Connected) return;
    int32_t firstStatus = 0;
    std::string firstText = "OK";
    auto note = [&] {
        if (OptStatus() != 0 && firstStatus == 0) firstStatus = OptStatus(), firstText = OptString();
    };
    GetDatabases(IsReload, IsRefLeftTree, true);
    note();
    GetDTItems();
    note();
    RunOpt("Refresh", [&] {
        (void)IsShowMsg;
        if (!parent_) return;
        DBApp& app = *parent_;
        app.RaiseFrmMainSetValue("TvLeft_Nodes_Expanded", "True",
                                 app.GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, this));
        app.RaiseFrmMainSetValue("TvLeft_Nodes_Expanded", "True",
                                 app.GetTreeViewKey(xpTreeViewKeyType_DBs, xpDBConnType_Kelvo, this));
        app.RaiseFrmMainOptTsCmdClick();
    });
    if (firstStatus != 0) SetOpt(firstStatus, firstText);
}

// ---- changing the definition ----

void DCItem::Update() {
    std::shared_ptr<SubStr> none;
    Update(none);
}

void DCItem::Update(std::shared_ptr<SubStr>& ss) {
    RunOpt("Update", [&] {
        DBApp* app = parent_;
        // Applied here when there is no parent, on the coordinator (server), or while a change
        // sent down by the coordinator is being applied. Any other window only sends its
        // definition.
        const bool apply = !app || app->IsServer() || app->IsInDownTx();
        if (!apply) {
            // A window sends its definition; the coordinator applies it,
            // saves and passes it to the other windows.
            KelvoTxItems().Item(std::string("UpdateWebDCItem"))->CopySubStr(ss, 0);
            SaveToDefinition(*ss);
            if (OptStatus() != 0) Fail(OptString(), OptStatus());
            SetProxy();
            // The change comes back from the coordinator; a second is the
            // most a slow or gone coordinator may hold this window up.
            app->SendChangeToKelvoSrv(ss->OutputXmlString(), 1000);
            return;
        }
        if (!ss) Fail("Update: no definition given");
        // After the connection file was replaced and read again, this object may be stale. The
        // change goes to the entry that now has the same name, and that entry's result is copied
        // here.
        if (app && app->IsServer() && app->ReloadIfReplaced()) {
            // The file was replaced and read again: the change goes to the
            // definition as it now stands.
            auto now = app->WebDCItems()->TryItem(DBConnName);
            if (!now) Fail("Update: " + DBConnName + " is not in the connection file");
            if (now.get() != this) {
                now->Update(ss);
                SetOpt(now->OptStatus(), now->OptString());
                return;
            }
        }
        SubStr& d = *ss;
        const std::string oldGroup = GroupName;
        ReadDefinitionFields(d);
        const int32_t rows = Num(d, "RowsPerComm");
        // A RowsPerComm that is not positive falls back to 50, as when a definition is first read.
        SetRowsPerComm(rows > 0 ? rows : 50);
        // The clients take the new driver, quotes and proxy at once.
        kelvoApp_->SetDriver(Driver);
        kelvoAppForSchema_->SetDriver(Driver);
        kelvoApp_->SetQryMaxRows(Driver == kISQLPlusDriver ? -1 : 0);
        SetSignsFromDBSType();
        SetProxy();
        if (app && oldGroup != GroupName && app->KelvoGroupItems()) {
            // The old group's total is lowered only while it is above zero; the new group's total
            // is raised when that group exists.
            if (auto g = app->KelvoGroupItems()->TryItem(oldGroup); g && g->TotalDCItems() > 0)
                g->SetTotalDCItems(g->TotalDCItems() - 1);
            if (auto g = app->KelvoGroupItems()->TryItem(GroupName)) g->SetTotalDCItems(g->TotalDCItems() + 1);
        }
        if (app && app->IsServer()) {
            // Only the coordinator writes the connection file, and its failure becomes this
            // update's failure.
            app->SaveWebDCItems(false);
            if (app->OptStatus() != 0) Fail(app->OptString(), app->OptStatus());
        }
    });
}

// ---- statements ----

std::shared_ptr<WebRecordset> DCItem::ExecSQL(const std::string& SQL, const std::string& Database,
                                              int32_t lngSQLType, const std::string& KnownedFieldList) {
    (void)lngSQLType;
    // A non-empty Database switches the current database first. With dirty reads on, the dialect's
    // statement for the current transaction mode is sent ahead, inside <#SQL~> and </~SQL#>
    // markers, when the dialect has one. The client's status becomes this call's status.
    std::shared_ptr<WebRecordset> rs;
    RunOpt("ExecSQL", [&] {
        ::KelvoApp& c = *kelvoApp_;
        if (!Database.empty()) c.SetCurrDatabase(Database);
        c.SetKnownedFieldList(KnownedFieldList);
        std::string pre;
        if (IsDirtyRead) {
            const std::string_view dirty = kelvo::DialectOf(DBSType()).DirtyReadStatement(IsUseTran);
            if (!dirty.empty()) pre = "<#SQL~>" + std::string(dirty) + "</~SQL#>";
        }
        rs = c.Execute(SQL, pre, IsUseTran, false, false);
        SetOpt(c.OptStatus(), c.OptString());
    });
    return rs;
}

void DCItem::ChangeLangInf(int32_t LangID) {
    RunOpt("ChangeLangInf", [&] {
        // Only the catalogue client takes the language change.
        kelvoAppForSchema_->ChangeLangInf(LangID);
        SetOpt(kelvoAppForSchema_->OptStatus(), kelvoAppForSchema_->OptString());
    });
}

std::string DCItem::GetConnParaValue(const std::string& ParaKey, bool IsFromDef) {
    try {
        // Looks up the connection template named "<ConnType number>.<Driver>". The parameter must
        // be declared there; a missing template or key, or any exception, gives "~ERROR~". The
        // value between "key=" and ";" is taken from ConnStr or from the live connection string
        // and returned without path markers.
        if (!parent_ || !parent_->ConnItems()) return "~ERROR~";
        auto tmpl = parent_->ConnItems()->TryItem(std::to_string(static_cast<int32_t>(ConnType)) + "." + Driver);
        if (!tmpl) return "~ERROR~";
        bool known = false;
        for (const auto& p : *tmpl->ConnParaItems)
            if (p->Key == ParaKey) known = true;
        if (!known) return "~ERROR~";
        std::string src = IsFromDef ? ConnStr : liveConnStr_;
        return WithoutPathMarkers(pax::GetStr(src, ParaKey + "=", ";", false));
    } catch (...) {
        return "~ERROR~";
    }
}

std::string GetDateFormat(const std::string& Sample, int32_t Year, int32_t Month, int32_t Day) {
    std::string sep;
    // The separator is the first non-digit character in the sample. With an empty or all-digit
    // sample it stays empty, so "03072001" can still match a form, giving a code with no
    // separator.
    for (std::size_t at = 0; at < Sample.size(); ++at) {
        const unsigned char u = static_cast<unsigned char>(Sample[at]);
        if (u >= '0' && u <= '9') continue;
        // The whole character, also when it is not a single byte.
        const std::size_t n = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
        sep = Sample.substr(at, n);
        break;
    }
    char buf[16];
    // Month and day are padded to two digits and the year to four; the two-digit year is the last
    // two of those four.
    std::snprintf(buf, sizeof buf, "%02d", Month);
    const std::string m = buf;
    std::snprintf(buf, sizeof buf, "%02d", Day);
    const std::string d = buf;
    std::snprintf(buf, sizeof buf, "%04d", Year);
    const std::string y4 = buf;
    const std::string y2 = y4.substr(y4.size() - 2);
    const struct {
        const char* code;
        const std::string* a;
        const std::string* b;
        const std::string* c;
    } forms[] = {{"MDY4", &m, &d, &y4}, {"DMY4", &d, &m, &y4}, {"Y4MD", &y4, &m, &d}, {"Y4DM", &y4, &d, &m},
                 {"MDY2", &m, &d, &y2}, {"DMY2", &d, &m, &y2}, {"Y2MD", &y2, &m, &d}, {"Y2DM", &y2, &d, &m}};
    // Example: Year 2001, Month 3, Day 7 and sample "07.03.2001" give separator "." and match
    // DMY4, so the result is "DMY4.". A sample matching no form gives an empty string.
    for (const auto& f : forms)
        if (Sample == *f.a + sep + *f.b + sep + *f.c) return std::string(f.code) + sep;
    return {};
}

// ---- collections ----

const std::shared_ptr<DBItems>& DCItem::KelvoItems() {
    // Created on first use, so callers always receive a list and never null.
    if (!kelvoItems_) kelvoItems_ = std::make_shared<DBItems>();
    return kelvoItems_;
}

const std::shared_ptr<::MonItems>& DCItem::MonItems() {
    if (!monItems_) monItems_ = std::make_shared<::MonItems>();
    return monItems_;
}

void DCItem::ClearExpanded() {
    // Only lists that were already created are reset; the ones never read stay null.
    if (kelvoItems_) {
        kelvoItems_->SetExpanded(false);
        // A database's own lists too: after a reconnect they are read again.
        auto unread = [](const auto& list) {
            if (list) list->SetExpanded(false);
        };
        for (const auto& db : *kelvoItems_) {
            db->Expanded = false;
            unread(db->SysTables());
            unread(db->Tables());
            unread(db->Views());
            unread(db->SPs());
            unread(db->DBUsers());
            unread(db->DBRoles());
            unread(db->DBRules());
            unread(db->DBDefaults());
        }
    }
    if (dtItems_) dtItems_->SetExpanded(false);
    if (srvLogins_) srvLogins_->SetExpanded(false);
    if (srvRoles_) srvRoles_->SetExpanded(false);
    if (remoteSrvs_) remoteSrvs_->SetExpanded(false);
    if (monItems_) monItems_->SetExpanded(false);
}

std::shared_ptr<DCItem> DCItems::AddDCItem(const std::shared_ptr<DCItem>& oDCItem) {
    // A null item raises run error 91. Otherwise the item is stored under its DBConnName.
    if (!oDCItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
    return Store(oDCItem->DBConnName, oDCItem);
}

// ---- the records' side ----

std::shared_ptr<DCItem> DBItem::Parent() const {
    // Every connection of a database record is a DCItem: it made the record.
    return std::static_pointer_cast<DCItem>(Connection());
}

void DCItem::SayDBRefreshDone(const std::string& DBName) {
    if (!parent_) return;
    // Frees the run status, reports success, and shows the refreshed database's name in the
    // "OtherInf" status panel.
    parent_->RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, "", "");
    parent_->RaiseFrmMainSayMessage(xpMsgType_OK, KelvoMainText("Main", "_OK", "成功"), true, true, true);
    parent_->RaiseFrmMainSetValue("SbBottom_Panels_Text", DBName, "OtherInf");
}

void DCItem::SayDBRefreshFailed(const std::string& Failure) {
    if (!parent_) return;
    // Sets the error run status and shows the failure text as a failed message.
    parent_->RaiseFrmMainSayLetRunStatus(xpRunStatus_Error, "", "");
    parent_->RaiseFrmMainSayMessage(xpMsgType_Fail, Failure, true, true, true);
}
