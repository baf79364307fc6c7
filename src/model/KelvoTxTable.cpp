#include "KelvoTxTable.h"

#include <string_view>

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
};

// A marker row in a request list: the connection-definition fields go here.
const FieldDef kConnDefMark = {"~ConnDef~", S, ""};

struct CodeDef {
    const char* code;
    const char* remark;
    std::vector<FieldDef> request;   // after TxCode
    std::vector<FieldDef> response;  // after TxCode, ResCode, ResString
    bool resStringIsExplained;       // ResString remark "返回说明" instead of "返回码"
};

const std::vector<CodeDef>& Codes() {
    static const std::vector<CodeDef> codes = {
        {"DownKelvoSrv", "关闭Kelvo服务器", {{"IsHard", B, "是否硬下"}}, {}, true},
        {"CloseKelvo", "关闭Kelvo窗口", {{"IsHard", B, "是否硬下"}}, {{"PID", L, "本窗口的进程号"}}, true},
        {"NewCloseWindow", "打开或关闭一个Kelvo窗口", {{"PID", L, "本窗口的进程号"}, {"IsOpen", B, "是否打开"}}, {}, true},
        {"AddNewGroup", "新建组", {{"GroupName", S, "组名"}}, {}, true},
        {"KelvoGroupRename", "组重命名", {{"OldGroupName", S, "原组名"}, {"NewGroupName", S, "新组名"}}, {}, true},
        {"DelGroup", "删除组", {{"GroupName", S, "组名"}}, {}, true},
        {"SaveLastStatus",
         "保存窗口的最后状态",
         {{"ToolBar", L, "工具栏状态"}, {"StatusBar", L, "状态栏状态"}, {"x", L, "水平座标"}, {"y", L, "垂直座标"}},
         {},
         true},
        {"AddNewUsedUrl", "增加用过的URL", {{"Url", S, "用过的Url"}}, {}, false},
        {"AddNewWebDCItem",
         "新建数据库连接",
         {kConnDefMark, {"SQLFileList", S, "使用过的SQL脚本文件列表"}},
         {},
         false},
        {"UpdateWebDCItem", "更新数据库连接", {kConnDefMark}, {}, false},
        {"DelWebDCItem", "删除数据库连接", {{"DBConnName", S, "连接名"}}, {}, false},
        {"KelvoConnRename",
         "数据库连接重命名",
         {{"OldDBConnName", S, "原连接名"}, {"NewDBConnName", S, "新连接名"}},
         {},
         false},
        {"ConnKelvo", "连接上数据库", {{"DBConnName", S, "原连接名"}}, {}, false},
        {"DisConnKelvo", "断开数据库连接", {{"DBConnName", S, "原连接名"}}, {}, false},
        {"AddNewSQLFile",
         "增加一个使用过的SQL脚本文件记录",
         {{"DBConnName", S, "连接名"},
          {"SelStart", L, "光标起始位置"},
          {"SelLength", L, "选择的长度"},
          {"FilePath", S, "文件路径"}},
         {},
         false},
        {"SetCmdTextFont",
         "设置命令行文本的字体",
         {{"TextFontBold", B, "文本是否粗体"},
          {"TextFontItalic", B, "文本是否斜体"},
          {"TextFontName", S, "文本字体名称"},
          {"TextFontSize", C, "文本字体大小"},
          {"TextFontStrikethru", B, ""},
          {"TextFontUnderline", B, "文本是否下划线"}},
         {},
         false},
    };
    return codes;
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
