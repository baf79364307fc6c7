#include "KelvoTxTable.h"

#include <string_view>

#include "DBApp.h"
#include "KelvoMainText.h"
#include "paxRunError.h"

namespace {

struct FieldDef {
    const char* name;
    xpSubStrVarType type;
    const char* remark;
};

constexpr xpSubStrVarType S = xpSubStrVarType_String;
constexpr xpSubStrVarType L = xpSubStrVarType_Long;
constexpr xpSubStrVarType B = xpSubStrVarType_Boolean;
constexpr xpSubStrVarType C = xpSubStrVarType_Currency;

// Fields of a connection definition, in the order of the definition.
const FieldDef kConnDef[] = {
    {"DBConnName", S, "连接名"},
    {"Remark", S, "备注"},
    {"ConnUrl", S, "连接URL"},
    {"ConnType", L, "连接类型"},
    {"Driver", S, "驱动程序"},
    {"Uid", S, "用户"},
    {"Pwd", S, "密码"},
    {"ConnStr", S, "连接串"},
    {"IsSavePwd", B, "是否保存密码"},
    {"CmdTimeout", L, "执行超时时间"},
    {"ConnTimeout", L, "连接超时时间"},
    {"IsRemoveSpace", B, "是否去掉后续空格"},
    {"RowsPerComm", L, "每次通讯返回行数"},
    {"IsPrompt", B, "是否要求输入密码"},
    {"RemID", L, "备注标识"},
    {"IsIncludeSysObj", B, "是否包括系统对象"},
    {"IsShowOtherDB", B, "是否包括其他数据库"},
    {"AccessType", L, "代理服务器的连接方式"},
    {"ProxySrv", S, "代理服务器"},
    {"ProxyPort", L, "代理服务器端口"},
    {"ProxyUser", S, "代理服务器用户"},
    {"ProxyPwd", S, "代理服务器密码"},
    {"HandKey", S, "握手串"},
    {"IsUserConnStr", B, "是否使用用户自定义的连接串"},
    {"IsUseRemDB", B, "是否使用备注数据库"},
    {"RemDBUser", S, "创建备注数据库的用户"},
    {"GroupName", S, "所属的组名"},
    {"IsUseTran", B, "是否启用事务"},
    {"IsMultiPage", B, "是否分面显示"},
    {"IsDirtyRead", B, "是否设置为脏读"},
    {"CAFile", S, "信任的证书颁发机构文件"},
};

// A marker row in a request list: the connection-definition fields go here.
const FieldDef kConnDefMark = {"~ConnDef~", S, ""};

struct CodeDef {
    const char* code;
    const char* remark;
    std::vector<FieldDef> request;   // after TxCode
    std::vector<FieldDef> response;  // after TxCode, ResCode, ResString
    bool resStringIsExplained;       // ResString remark "返回说明" instead of "返回码"
    KelvoTxRoute route;
};

using H = KelvoTxHandlers;
// Forwarded by the coordinator to the other windows, or kept to the sender.
constexpr bool Fwd = true, Own = false;
// Taken over from a coordinator that died, or concerning its time only.
constexpr bool Kept = true, Gone = false;

// Who sends each code and who acts on it:
//   a window, when it opens and closes: NewCloseWindow (coordinator keeps
//     the list of open windows); when it closes: SaveLastStatus (the
//     coordinator stores the layout; the one code not passed on); when the
//     command font changes: SetCmdTextFont (the coordinator stores it);
//   a window, after changing shared state itself: the group, URL,
//     connection and script-file codes (the coordinator applies and saves
//     the change, then every other window applies it);
//   a window, after connecting or disconnecting: ConnKelvo, DisConnKelvo
//     (the other windows list the connection as open elsewhere);
//   a window, to end the coordinator: DownKelvoSrv;
//   the coordinator, when it ends: CloseKelvo (every window closes).
const std::vector<CodeDef>& Codes() {
    static const std::vector<CodeDef> codes = {
        {"DownKelvoSrv", "关闭Kelvo服务器", {{"IsHard", B, "是否硬下"}}, {}, true,
         {&H::DownKelvoSrv, &H::DownKelvoSrvAnswered, Fwd, Gone}},
        {"CloseKelvo", "关闭Kelvo窗口", {{"IsHard", B, "是否硬下"}}, {{"PID", L, "本窗口的进程号"}}, true,
         {&H::CloseKelvo, &H::CloseKelvoAnswered, Fwd, Gone}},
        {"NewCloseWindow", "打开或关闭一个Kelvo窗口", {{"PID", L, "本窗口的进程号"}, {"IsOpen", B, "是否打开"}}, {}, true,
         {&H::NewCloseWindow, nullptr, Fwd, Gone}},
        {"AddNewGroup", "新建组", {{"GroupName", S, "组名"}}, {}, true, {&H::AddNewGroup, nullptr, Fwd, Kept}},
        {"KelvoGroupRename", "组重命名", {{"OldGroupName", S, "原组名"}, {"NewGroupName", S, "新组名"}}, {}, true,
         {&H::KelvoGroupRename, nullptr, Fwd, Kept}},
        {"DelGroup", "删除组", {{"GroupName", S, "组名"}}, {}, true, {&H::DelGroup, nullptr, Fwd, Kept}},
        {"SaveLastStatus",
         "保存窗口的最后状态",
         {{"ToolBar", L, "工具栏状态"}, {"StatusBar", L, "状态栏状态"}, {"x", L, "水平座标"}, {"y", L, "垂直座标"}},
         {},
         true,
         {&H::SaveLastStatus, nullptr, Own, Kept}},
        {"AddNewUsedUrl", "增加用过的URL", {{"Url", S, "用过的Url"}}, {}, false, {&H::AddNewUsedUrl, nullptr, Fwd, Kept}},
        {"AddNewWebDCItem",
         "新建数据库连接",
         {kConnDefMark, {"SQLFileList", S, "使用过的SQL脚本文件列表"}},
         {},
         false,
         {&H::AddNewWebDCItem, nullptr, Fwd, Kept}},
        {"UpdateWebDCItem", "更新数据库连接", {kConnDefMark}, {}, false, {&H::UpdateWebDCItem, nullptr, Fwd, Kept}},
        {"DelWebDCItem", "删除数据库连接", {{"DBConnName", S, "连接名"}}, {}, false, {&H::DelWebDCItem, nullptr, Fwd, Kept}},
        {"KelvoConnRename",
         "数据库连接重命名",
         {{"OldDBConnName", S, "原连接名"}, {"NewDBConnName", S, "新连接名"}},
         {},
         false,
         {&H::KelvoConnRename, nullptr, Fwd, Kept}},
        {"ConnKelvo", "连接上数据库", {{"DBConnName", S, "原连接名"}}, {}, false, {&H::ConnKelvo, nullptr, Fwd, Gone}},
        {"DisConnKelvo", "断开数据库连接", {{"DBConnName", S, "原连接名"}}, {}, false, {&H::DisConnKelvo, nullptr, Fwd, Gone}},
        {"AddNewSQLFile",
         "增加一个使用过的SQL脚本文件记录",
         {{"DBConnName", S, "连接名"},
          {"SelStart", L, "光标起始位置"},
          {"SelLength", L, "选择的长度"},
          {"FilePath", S, "文件路径"}},
         {},
         false,
         {&H::AddNewSQLFile, nullptr, Fwd, Kept}},
        {"SetCmdTextFont",
         "设置命令行文本的字体",
         {{"TextFontBold", B, "文本是否粗体"},
          {"TextFontItalic", B, "文本是否斜体"},
          {"TextFontName", S, "文本字体名称"},
          {"TextFontSize", C, "文本字体大小"},
          {"TextFontStrikethru", B, ""},
          {"TextFontUnderline", B, "文本是否下划线"}},
         {},
         false,
         {&H::SetCmdTextFont, nullptr, Fwd, Kept}},
    };
    return codes;
}

const CodeDef* FindCode(std::string_view code) {
    // Codes compare without regard to letter case, as the table's keys do.
    for (const CodeDef& c : Codes())
        if (pax::IEquals(c.code, code)) return &c;
    return nullptr;
}

// Adds one field: no fixed width, alignment 0, no language key.
void AddField(SubStr& form, const char* name, const char* remark, xpSubStrVarType type, const std::string& def) {
    if (!form.AddItem(name, remark, 0, 0, type, def, "")) pax::RaiseRunError(form.OptStatus(), form.OptString());
}

}  // namespace

void BuildKelvoTxItems(TxItems& table) {
    for (const CodeDef& c : Codes()) {
        auto entry = table.Add(c.code, xpTxType_XmlReqTitleResTitle, c.remark);
        SubStr& rq = *entry->SSReqTitle();
        AddField(rq, "TxCode", "交易码", S, c.code);
        for (const FieldDef& f : c.request) {
            if (std::string_view(f.name) == kConnDefMark.name) {
                for (const FieldDef& d : kConnDef) AddField(rq, d.name, d.remark, d.type, "");
            } else {
                AddField(rq, f.name, f.remark, f.type, "");
            }
        }
        SubStr& rs = *entry->SSResTitle();
        AddField(rs, "TxCode", "交易码", S, c.code);
        AddField(rs, "ResCode", "返回码", S, "");
        AddField(rs, "ResString", c.resStringIsExplained ? "返回说明" : "返回码", S, "");
        for (const FieldDef& f : c.response) AddField(rs, f.name, f.remark, f.type, "");
    }
}

TxItems& KelvoTxItems() {
    static TxItems table;
    static const bool built = (BuildKelvoTxItems(table), true);
    (void)built;
    return table;
}

const std::vector<std::string>& KelvoConnDefFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const FieldDef& d : kConnDef) v.emplace_back(d.name);
        return v;
    }();
    return names;
}

// ---- handling ----

std::string KelvoTxCall::Field(std::string_view Name) const { return SubStrField(Request, Name); }

void KelvoTxCall::Result(int32_t Status, const std::string& Text) {
    SetAnswer("ResCode", std::to_string(Status));
    SetAnswer("ResString", Text);
}

void KelvoTxCall::SetAnswer(std::string_view Name, const std::string& Value) {
    if (Response) SetSubStrField(*Response, Name, Value);
}

std::string KelvoTxHandlers::TxText(const char* Key, const char* Default) { return KelvoMainText("Main", Key, Default); }

namespace {

// A change of shared state made by the application object's store
// operation of the same name; the answer is that operation's result.
template <class Op>
void ApplyToApp(KelvoTxHandlers& h, KelvoTxCall& call, Op op) {
    DBApp& app = h.TxApp();
    op(app);
    call.Result(app.OptStatus(), app.OptString());
}

}  // namespace

void KelvoTxHandlers::AddNewGroup(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.AddNewGroup(*call.Request); });
}
void KelvoTxHandlers::KelvoGroupRename(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.KelvoGroupRename(*call.Request); });
}
void KelvoTxHandlers::DelGroup(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.DelGroup(*call.Request); });
}
void KelvoTxHandlers::AddNewUsedUrl(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.AddNewUsedUrl(call.Field("Url")); });
}
void KelvoTxHandlers::AddNewWebDCItem(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.AddNewWebDCItem(*call.Request); });
}
void KelvoTxHandlers::DelWebDCItem(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.DelWebDCItem(*call.Request); });
}
void KelvoTxHandlers::KelvoConnRename(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.KelvoConnRename(*call.Request); });
}
void KelvoTxHandlers::AddNewSQLFile(KelvoTxCall& call) {
    ApplyToApp(*this, call, [&](DBApp& a) { a.AddNewSQLFile(*call.Request); });
}

void KelvoTxHandlers::UpdateWebDCItem(KelvoTxCall& call) {
    DBApp& app = TxApp();
    // The coordinator first takes in a connection file a window imported.
    app.ReloadIfReplaced();
    const std::string name = call.Field("DBConnName");
    if (auto conn = app.WebDCItems()->TryItem(name)) {
        conn->Update(call.Request);
        call.Result(conn->OptStatus(), conn->OptString());
    } else {
        call.Result(-1, name + ": " + TxText("_DBConnNotFound", "数据库连接不存在"));
    }
}

const KelvoTxRoute* KelvoTxRouteOf(std::string_view Code) {
    const CodeDef* c = FindCode(Code);
    return c ? &c->route : nullptr;
}

bool DispatchKelvoTx(KelvoTxHandlers& Side, KelvoTxCall& call) {
    const KelvoTxRoute* route = KelvoTxRouteOf(call.Code);
    if (!route) return false;
    (Side.*(route->Request))(call);
    return true;
}

KelvoTxOutcome HandleKelvoTxRequest(KelvoTxHandlers& Side, const std::string& ReqString, KelvoTxCall& call,
                                    std::string& Why) {
    call.Code = TxCodeOf(ReqString);
    auto entry = KelvoTxItems().TryItem(call.Code);
    if (!entry || !KelvoTxRouteOf(call.Code)) return KelvoTxOutcome::UnknownCode;
    call.Request = entry->SSReqTitle();
    call.Response = entry->SSResTitle();
    call.Request->FillItemsByXML(ReqString);
    if (call.Request->OptStatus() != 0) {
        Why = call.Request->OptString();
        return KelvoTxOutcome::NotFilled;
    }
    DispatchKelvoTx(Side, call);
    return KelvoTxOutcome::Handled;
}

KelvoTxOutcome HandleKelvoTxAnswer(KelvoTxHandlers& Side, const std::string& ResString, KelvoTxCall& call) {
    call.Code = TxCodeOf(ResString);
    auto entry = KelvoTxItems().TryItem(call.Code);
    const KelvoTxRoute* route = KelvoTxRouteOf(call.Code);
    if (!entry || !route) return KelvoTxOutcome::UnknownCode;
    call.Request = entry->SSReqTitle();
    call.Response = entry->SSResTitle();
    call.Response->FillItemsByXML(ResString);
    if (route->Answered) (Side.*(route->Answered))(call);
    return KelvoTxOutcome::Handled;
}
