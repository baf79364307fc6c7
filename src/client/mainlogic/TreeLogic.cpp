/*
 * Maps a tree node's key type to the decisions the main window acts on. These cover what a click
 * or refresh reads, which fixed folders a connection gets, and the delete question. They also
 * cover the new-object prompt and how its answer splits, and the pop-up items to enable. Each
 * function is a pure lookup on its arguments and the dialect. PopupItems hands the node's state to
 * the frame logic and keeps the enabled names in the pop-up's order. The Chinese texts are
 * defaults for dictionary keys.
 */
#include "TreeLogic.h"

#include <algorithm>
#include <initializer_list>

#include "FrmMainLogic.h"
#include "dialect/KelvoDialect.h"

namespace kelvo::tree {

namespace {

bool In(int32_t k, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), k) != set.end(); }

// Trims blanks, tabs, CR and LF at both ends; a text of only those gives "".
std::string TrimSpaces(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

// Key types not listed give a value-initialised plan.
ClickPlan ClickLoad(int32_t K) {
    switch (K) {
    case xpTreeViewKeyType_Role: return {ClickRead::DBRoleInf, 0};
    case xpTreeViewKeyType_SrvRole: return {ClickRead::SrvRoleInf, 0};
    // The four database folders all refresh the database and differ only in the second value, from
    // 1 to 4.
    case xpTreeViewKeyType_SysTables: return {ClickRead::DBRefresh, 1};
    case xpTreeViewKeyType_Tables: return {ClickRead::DBRefresh, 2};
    case xpTreeViewKeyType_Views: return {ClickRead::DBRefresh, 3};
    case xpTreeViewKeyType_SPs: return {ClickRead::DBRefresh, 4};
    case xpTreeViewKeyType_SysTable:
    case xpTreeViewKeyType_Table:
    case xpTreeViewKeyType_View:
    case xpTreeViewKeyType_SP: return {ClickRead::TabRefresh, 0};
    case xpTreeViewKeyType_DBUsers: return {ClickRead::DBUsers, 0};
    case xpTreeViewKeyType_Rules: return {ClickRead::Rules, 0};
    case xpTreeViewKeyType_Defaults: return {ClickRead::Defaults, 0};
    case xpTreeViewKeyType_SrvRoles: return {ClickRead::SrvRoles, 0};
    case xpTreeViewKeyType_Logines: return {ClickRead::SrvLogins, 0};
    case xpTreeViewKeyType_Roles: return {ClickRead::DBRoles, 0};
    case xpTreeViewKeyType_RemoteSrvs: return {ClickRead::RemoteSrvs, 0};
    default: return {};
    }
}

bool ClickNeedsConnection(int32_t K) { return K != xpTreeViewKeyType_Root && K != xpTreeViewKeyType_Group; }

RefreshPlan RefreshLoad(int32_t K) {
    if (K == xpTreeViewKeyType_DBConn) return {RefreshRead::Conn, 0};
    if (K == xpTreeViewKeyType_DB) return {RefreshRead::DB, 0};
    // These ranges rely on the key-type constants being consecutive. The folder ranges pass K - 2
    // as the second value, where ClickLoad uses fixed values.
    if (K >= xpTreeViewKeyType_SysTables && K <= xpTreeViewKeyType_SPs) return {RefreshRead::DB, K - 2};
    if (K >= xpTreeViewKeyType_SysTable && K <= xpTreeViewKeyType_SP) return {RefreshRead::Tab, 0};
    if ((K >= xpTreeViewKeyType_TabCols && K <= xpTreeViewKeyType_TabKeyByRefFKs) ||
        In(K, {xpTreeViewKeyType_TabTriggers, xpTreeViewKeyType_SysTabCols, xpTreeViewKeyType_SysTabIdxs,
               xpTreeViewKeyType_SysTabKeys, xpTreeViewKeyType_TabKeys, xpTreeViewKeyType_TabChecks,
               xpTreeViewKeyType_SysTabTriggers}))
        return {RefreshRead::TableInf, 0};
    switch (K) {
    case xpTreeViewKeyType_Logines: return {RefreshRead::SrvLogins, 0};
    case xpTreeViewKeyType_DBUsers: return {RefreshRead::DBUsers, 0};
    case xpTreeViewKeyType_DBs: return {RefreshRead::Databases, 0};
    case xpTreeViewKeyType_Roles: return {RefreshRead::DBRoles, 0};
    case xpTreeViewKeyType_Rules: return {RefreshRead::Rules, 0};
    case xpTreeViewKeyType_Defaults: return {RefreshRead::Defaults, 0};
    case xpTreeViewKeyType_Role: return {RefreshRead::DBRoleInf, 0};
    case xpTreeViewKeyType_SrvRoles: return {RefreshRead::SrvRoles, 0};
    case xpTreeViewKeyType_SrvRole: return {RefreshRead::SrvRoleInf, 0};
    default: return {};
    }
}

// The first three nodes are always added, and the rest depend on DBSType.
std::vector<FixedNode> ConnectionFolders(int32_t DBSType) {
    std::vector<FixedNode> n = {
        {1, 30, "_DBs", "数据库", "CloseFolder", "OpenFolder"},
        {1, 31, "_Manager", "管理", "Manager", ""},
        {31, 90, "_DataTypes", "数据类型", "CloseFolder", "OpenFolder"},
    };
    // Logins: SQL Server, Informix, Sybase, MySQL; server roles: the first
    // three; remote servers: SQL Server and Sybase.
    if (In(DBSType, {1, 3, 4, 9})) n.push_back({31, 28, "_SrvLogins", "登录", "CloseFolder", "OpenFolder"});
    if (In(DBSType, {1, 3, 4})) n.push_back({31, 46, "_SrvRoles", "服务器角色", "CloseFolder", "OpenFolder"});
    if (In(DBSType, {1, 4})) n.push_back({31, 74, "_RemoteSrvs", "远程服务器", "CloseFolder", "OpenFolder"});
    return n;
}

std::optional<DeleteQuestion> DeleteQuestionOf(int32_t K) {
    switch (K) {
    case xpTreeViewKeyType_DBConn:
        return DeleteQuestion{"_IsDelKelvoConn", "您是否要删除当前数据库连接？", DeleteTitle::ConnName,
                              DeleteAction::DelWebDCItem};
    case xpTreeViewKeyType_View:
        return DeleteQuestion{"_IsDelView", "您是否要删除当前视图？", DeleteTitle::FullTabName,
                              DeleteAction::DropTable};
    case xpTreeViewKeyType_SP:
        return DeleteQuestion{"_IsDelSP", "您是否要删除当前存储过程？", DeleteTitle::FullSPName,
                              DeleteAction::DropTable};
    case xpTreeViewKeyType_Group:
        return DeleteQuestion{"_IsDelGroup", "您是否要删除当前组？", DeleteTitle::GroupName, DeleteAction::DelGroup};
    // The question names the trigger itself, not the table it belongs to.
    case xpTreeViewKeyType_TabTrigger:
        return DeleteQuestion{"_IsDelTrigger", "您是否要删除当前触发器？", DeleteTitle::TriggerName,
                              DeleteAction::DropTrigger};
    default: return std::nullopt;
    }
}

std::optional<NewObjectPrompt> NewObjectPromptOf(int32_t K, int32_t DBSType, const std::string& userName) {
    // The trigger prompt proposes nothing, while the view and procedure prompts propose the
    // dialect's owner prefix.
    if (K == xpTreeViewKeyType_TabTriggers) return NewObjectPrompt{"_InputTriName", "输入触发器名称", ""};
    if (K != xpTreeViewKeyType_Views && K != xpTreeViewKeyType_SPs) return std::nullopt;
    NewObjectPrompt p{K == xpTreeViewKeyType_Views ? "_InputViewName" : "_InputSPName",
                      K == xpTreeViewKeyType_Views ? "输入视图名称" : "输入存储过程名称", ""};
    p.Answer = kelvo::DialectOf(DBSType).NewObjectOwnerPrefix(userName);
    return p;
}

NewName ParseNewObjectName(int32_t K, const std::string& answer, const std::string& userName) {
    NewName r;
    // An empty answer returns r as default-constructed.
    if (answer.empty()) return r;
    // A trigger's answer is taken whole as its name, dot and all.
    if (K == xpTreeViewKeyType_TabTriggers) {
        r.Result = NewNameResult::Split;
        r.Name = answer;
        return r;
    }
    // The proposal itself, or a bare owner, names no object: ask again.
    if (answer == "dbo" || answer == "dbo." || (!userName.empty() && (answer == userName || answer == userName + "."))) {
        r.Result = NewNameResult::AskAgain;
        return r;
    }
    r.Result = NewNameResult::Split;
    const auto dot = answer.find('.');
    if (dot == std::string::npos) {
        // The owner defaults to "dbo" here, whatever the system.
        r.Owner = "dbo";
        r.Name = answer;
    } else {
        r.Owner = answer.substr(0, dot);
        r.Name = answer.substr(dot + 1);
    }
    return r;
}

// Any key type other than the views and procedures folders gets the trigger message.
std::pair<const char*, const char*> EmptyNameMessage(int32_t K) {
    if (K == xpTreeViewKeyType_Views) return {"_NotSpecifyViewName", "没有指定视图名称"};
    if (K == xpTreeViewKeyType_SPs) return {"_NotSpecifySPName", "没有指定存储过程名称"};
    return {"_NotSpecifyTriName", "没有指定触发器名称"};
}

// The path is cut at the last "/" or "\", then at the first dot. " C:\data\shop.db.bak " gives
// "shop".
std::string RemarkFileBase(const std::string& DBName) {
    std::string name = TrimSpaces(DBName);
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const auto dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

bool StoreKeepsGroupNode(bool inStore, int32_t connectedDCItems) { return inStore && connectedDCItems > 0; }
bool StoreKeepsConnNode(bool inStore, bool connected) { return inStore && connected; }

// Only 6 gives Save; every other value gives Drop.
ScriptAnswer ScriptChangedAnswer(int32_t res) { return res == 6 ? ScriptAnswer::Save : ScriptAnswer::Drop; }

std::vector<std::string> PopupItems(const PopupNode& n) {
    std::vector<std::string> out;
    // A node without a pop-up gets an empty list before the frame state is built.
    if (!kelvo::frame::TvLeftHasPopup(n.K)) return out;
    kelvo::frame::TvLeftState s;
    s.K = n.K;
    s.HasConn = n.HasConn;
    s.Connected = n.Connected;
    s.DBSType = n.DBSType;
    s.IsUseRemDB = n.IsUseRemDB;
    s.IsSysDB = n.IsSysDB;
    s.GroupIsLocal = n.GroupIsLocal;
    s.GroupIsSys = n.GroupIsSys;
    s.GroupTotalDCItems = n.GroupTotalDCItems;
    const auto plan = kelvo::frame::TvLeftCommands(s, true);
    // In the pop-up's own order, each once.
    for (const auto& e : kelvo::frame::TreePopupEntries()) {
        // Entries at level 0 and entries with an empty name are never offered.
        if (e.Level == 0 || !e.Name[0]) continue;
        const std::string name = e.Name;
        if (std::find(plan.Enable.Items.begin(), plan.Enable.Items.end(), name) != plan.Enable.Items.end())
            out.push_back(name);
    }
    return out;
}

}  // namespace kelvo::tree
