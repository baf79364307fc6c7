// What the tree decides, without the window: what selecting a node of each
// kind reads, what "刷新(&R)" re-reads, the folders a fresh connection gets,
// the delete questions, the names typed for a new view, procedure or
// trigger, the name of a remarks file, which nodes a reload of the
// connection store keeps, and the pop-up items a node offers. The Qt tree
// (TreePane, frmMain) asks these and calls the object model; the tests
// check them by tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::tree {

// ---- loading on selection ----

// The read a selected node needs; which collection's Expanded flag says
// whether it was read already.
enum class ClickRead {
    None,
    DBRoleInf,    // DCItem::GetDBRoleInf(CurrRoleItem, CurrKelvoItem); flag: the role's
    SrvRoleInf,   // DCItem::GetSrvRoleInf(CurrRoleItem); flag: the role's
    DBRefresh,    // DBItem::Refresh(What, False, True); flag: the folder's collection
    TabRefresh,   // TabItem::Refresh(False); flag: the table object's
    DBUsers,      // DCItem::GetDBUsers(CurrKelvoItem, False, True)
    Rules,        // DCItem::GetRulesAndDefaults(CurrKelvoItem, True, False, True)
    Defaults,     // DCItem::GetRulesAndDefaults(CurrKelvoItem, False, False, True)
    SrvRoles,     // DCItem::GetSrvRoles(False, True)
    SrvLogins,    // DCItem::GetSrvLogins(False, True)
    DBRoles,      // DCItem::GetDBRoles(CurrKelvoItem, False, True)
    RemoteSrvs,   // DCItem::GetRemoteSrvs(False, True)
};
struct ClickPlan {
    ClickRead Read = ClickRead::None;
    int32_t What = 0;  // xpWhatDBRefresh for DBRefresh (1..4)
};
ClickPlan ClickLoad(int32_t K);
// A node is read when it has no children or its collection was not read.
inline bool ClickReads(const ClickPlan& p, bool noChildren, bool expanded) {
    return p.Read != ClickRead::None && (noChildren || !expanded);
}
// Selecting a node of kind K opens its connection first (every kind but
// the root and the groups).
bool ClickNeedsConnection(int32_t K);

// ---- refresh ----

enum class RefreshRead {
    None,
    Conn,         // DCItem::Refresh(True, True, True)
    DB,           // DBItem::Refresh(What, True, True), What 0..4
    Tab,          // TabItem::Refresh(True)
    TableInf,     // DCItem::GetTableInf(CurrKelvoTabItem, True, True, K)
    SrvLogins,    // GetSrvLogins(True, True)
    DBUsers,      // GetDBUsers(CurrKelvoItem, True, True)
    Databases,    // GetDatabases(True, True, True)
    DBRoles,      // GetDBRoles(CurrKelvoItem, True, True)
    Rules,        // GetRulesAndDefaults(CurrKelvoItem, True, True, True)
    Defaults,     // GetRulesAndDefaults(CurrKelvoItem, False, True, True)
    DBRoleInf,    // GetDBRoleInf(CurrRoleItem, CurrKelvoItem)
    SrvRoles,     // GetSrvRoles(True, True)
    SrvRoleInf,   // GetSrvRoleInf(CurrRoleItem)
};
struct RefreshPlan {
    RefreshRead Read = RefreshRead::None;
    int32_t What = 0;  // xpWhatDBRefresh for DB
};
RefreshPlan RefreshLoad(int32_t K);

// ---- the folders below a connection that has just connected ----

struct FixedNode {
    int32_t ParentType;  // 1 the connection, 31 the management folder
    int32_t K;
    const char* TextKey;
    const char* TextDefault;
    const char* Image;
    const char* SelectedImage;  // "" for none
};
// In the order they are added, for the database system DBSType.
std::vector<FixedNode> ConnectionFolders(int32_t DBSType);

// ---- delete ----

enum class DeleteTitle { ConnName, FullTabName, FullSPName, GroupName, TriggerName };
enum class DeleteAction { DelWebDCItem, DropTable, DelGroup, DropTrigger };
struct DeleteQuestion {
    const char* Key;
    const char* Default;
    DeleteTitle Title;
    DeleteAction Action;
};
// nullopt for a kind that cannot be deleted.
std::optional<DeleteQuestion> DeleteQuestionOf(int32_t K);
// The question's style: Yes/No, warning icon, No preselected.
inline constexpr int32_t kDeleteBoxFlags = 4 + 48 + 256;

// ---- new view, procedure or trigger ----

struct NewObjectPrompt {
    const char* Key;
    const char* Default;
    std::string Answer;  // what the input box proposes
};
// K 5 views, 6 procedures, 38 triggers; nullopt otherwise. DBSType 1 SQL
// Server proposes "dbo.", 3 Informix the user name and ".".
std::optional<NewObjectPrompt> NewObjectPromptOf(int32_t K, int32_t DBSType, const std::string& userName);

enum class NewNameResult { Cancel, AskAgain, Split };
struct NewName {
    NewNameResult Result = NewNameResult::Cancel;
    std::string Owner, Name;  // before AutoClearLeftRight
};
// What an answer of the input box means: empty ends the command, the bare
// owner proposals ask again, else owner before the first "." (or "dbo")
// and the name after it. Triggers take the whole answer as the name.
NewName ParseNewObjectName(int32_t K, const std::string& answer, const std::string& userName);
// The message of an empty name after clearing: key and default.
std::pair<const char*, const char*> EmptyNameMessage(int32_t K);

// ---- remarks files ----

// A database name as the remarks file is named: its file-name part (file
// databases carry paths, either slash) up to the first ".".
std::string RemarkFileBase(const std::string& DBName);

// ---- reloading the connection store ----

// Whether a group or connection node stays when the store is loaded
// again. inStore: the store still has it. A group stays while one of its
// connections is open; a connection while it is open. A node whose group
// or connection is gone goes (its subtree with it).
bool StoreKeepsGroupNode(bool inStore, int32_t connectedDCItems);
bool StoreKeepsConnNode(bool inStore, bool connected);

// ---- the changed-script question ----

// Yes/No with question icon, Yes preselected: Yes saves first (a save
// that is cancelled or fails stops the command, so nothing is lost), No
// goes on without saving.
inline constexpr int32_t kScriptChangedBoxFlags = 4 + 32;
enum class ScriptAnswer { Save, Drop };
ScriptAnswer ScriptChangedAnswer(int32_t msgBoxResult);

// ---- the pop-up menu ----

// The pop-up items (pmuBrowDB_...) a node offers: the enabling rules of the
// tree's commands with the pop-up prepared. Empty for kinds without a
// pop-up menu.
struct PopupNode {
    int32_t K = 0;
    bool HasConn = false, Connected = false;
    int32_t DBSType = 0;
    bool IsUseRemDB = false, IsSysDB = false;
    bool GroupIsLocal = false, GroupIsSys = false;
    int32_t GroupTotalDCItems = 0;
};
std::vector<std::string> PopupItems(const PopupNode& n);

}  // namespace kelvo::tree
