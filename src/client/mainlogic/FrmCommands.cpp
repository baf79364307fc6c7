/*
 * Builds the fixed table of command controls from the three menu tables and the toolbar, and the
 * registry that gives each command a single handler. A menu or pop-up item runs its own name
 * unless SameAsMenu points it at a main-menu command; a toolbar button runs the command
 * ButtonRunsMenu names for it, or "tbTop_" plus its key. The registry copies that table, keys each
 * control's wanted flag by kind and name, and creates one empty handler slot per distinct command,
 * so Register can only fill a slot some control already runs. Enabled and ShowsNotBuilt combine
 * the wanted flag with whether the slot is filled, and Run calls a filled slot.
 */
#include "FrmCommands.h"

#include <algorithm>
#include <set>

#include "FrmMainLogic.h"

namespace kelvo::frame {

namespace {

// Pop-up items that run a main-menu command of the same meaning.
const std::map<std::string, std::string>& SameAsMenu() {
    // Keys are pop-up entry names and values the main-menu command each runs instead of its own
    // name. A pop-up item missing here runs its own name, so "pmuQryResult_Copy" runs
    // "pmuQryResult_Copy".
    static const std::map<std::string, std::string> m = {
        {"pmuBrowDB_Inst", "mnuFile_Inst"},
        {"pmuBrowDB_NewGroup", "mnuFile_NewGroup"},
        {"pmuBrowDB_NewConn", "mnuFile_NewConn"},
        {"pmuBrowDB_CreateRemDB", "mnuFile_CreateRemDB"},
        {"pmuBrowDB_ExportConnDef", "mnuFile_ExportConnDef"},
        {"pmuBrowDB_ExportRem", "mnuFile_ExportRem"},
        {"pmuBrowDB_ImportRem", "mnuFile_ImportRem"},
        {"pmuBrowDB_New", "mnuEdit_New"},
        {"pmuBrowDB_Delete", "mnuEdit_Delete"},
        {"pmuBrowDB_Edit", "mnuEdit_Edit"},
        {"pmuBrowDB_Rename", "mnuEdit_Rename"},
        {"pmuBrowDB_Refresh", "mnuView_Refresh"},
        {"pmuBrowDB_Property", "mnuFile_Property"},
        {"pmuQryResult_Execute", "mnuQuery_Execute"},
        {"pmuQryResult_ExportResult", "mnuFile_ExportResult"},
        {"pmuQryResult_NextRecordset", "mnuQuery_NextRecordset"},
        {"pmuQryResult_MultiRows", "mnuQuery_MultiRows"},
        {"pmuQryResult_EditMode", "mnuQuery_EditMode"},
        {"pmuQryResult_AddNewRow", "mnuQuery_AddNewRow"},
        {"pmuQryResult_DelRow", "mnuQuery_DelRow"},
    };
    return m;
}

// Toolbar buttons that run a menu command; the others run one of their own
// ("tbTop_" + key): the edit buttons send their keys to the focused
// control, the statement buttons paste a generated statement into the
// command editor.
const std::map<std::string, std::string>& ButtonRunsMenu() {
    static const std::map<std::string, std::string> m = {
        {"Inst", "mnuFile_Inst"},
        {"New", "mnuFile_NewScript"},
        {"Open", "mnuFile_OpenScript"},
        {"Save", "mnuFile_SaveScript"},
        {"Property", "mnuFile_Property"},
        {"Undo", "mnuEdit_Undo"},
        {"Find", "mnuEdit_Find"},
        {"Refresh", "mnuView_Refresh"},
        {"BrowTabContent", "pmuBrowDB_Brow_TabContent"},
        {"AddNewRow", "mnuQuery_AddNewRow"},
        {"EditMode", "mnuQuery_EditMode"},
        {"MultiRows", "mnuQuery_MultiRows"},
        {"UCase", "mnuEdit_UCase"},
        {"LCase", "mnuEdit_LCase"},
        {"FUCase", "mnuEdit_FUCase"},
        {"Execute", "mnuQuery_Execute"},
        {"Cancel", "mnuQuery_Cancel"},
        {"NextRecordset", "mnuQuery_NextRecordset"},
        {"Help", "mnuHelp_Topics"},
    };
    return m;
}

// Only leaf entries become controls. The level-0 entry is the menu itself, an empty name is a
// separator, and an entry followed by a deeper one is a sub-menu heading. In the tree pop-up,
// "pmuBrowDB_CopySQL" (level 1) is followed by level-2 entries, so it is skipped while each of its
// children is added.
void AddItems(const std::vector<MenuEntry>& entries, std::vector<CommandControl>& out) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        if (e.Level == 0 || !e.Name[0] || !e.Caption[0]) continue;
        // This relies on each menu table listing a sub-menu's children directly after their
        // heading, with a higher Level.
        const bool hasChildren = i + 1 < entries.size() && entries[i + 1].Level > e.Level;
        // The language list is a sub-menu that fills itself at run time.
        if (hasChildren || std::string_view(e.Name) == "mnuFile_Language") continue;
        auto same = SameAsMenu().find(e.Name);
        out.push_back({ControlKind::Item, e.Name, same == SameAsMenu().end() ? e.Name : same->second});
    }
}

}  // namespace

const std::vector<CommandControl>& CommandControls() {
    // The table is built once, on first call, by an immediately invoked lambda. Every later call
    // returns the same vector, so the indices the registry keeps into its copy match this order.
    static const std::vector<CommandControl> controls = [] {
        std::vector<CommandControl> c;
        AddItems(MainMenuEntries(), c);
        AddItems(TreePopupEntries(), c);
        AddItems(ResultPopupEntries(), c);
        for (const ToolButtonDef& b : ToolbarButtons()) {
            const std::string key = b.Key;
            // An empty key is a toolbar separator, and "CmdDB" is the slot the header names as the
            // database list; neither runs a command.
            if (key.empty() || key == "CmdDB") continue;
            auto menu = ButtonRunsMenu().find(key);
            // "Refresh" runs "mnuView_Refresh", the same command as the View menu item and the
            // tree pop-up's refresh, so all three follow one handler. "Cut" has no entry and runs
            // "tbTop_Cut".
            c.push_back({ControlKind::Button, key, menu == ButtonRunsMenu().end() ? "tbTop_" + key : menu->second});
        }
        return c;
    }();
    return controls;
}

const std::vector<PendingCommand>& PendingCommands() {
    // The list is empty, so IsPendingCommand answers false for every name.
    static const std::vector<PendingCommand> p = {};
    return p;
}

bool IsPendingCommand(std::string_view command) {
    const auto& p = PendingCommands();
    return std::any_of(p.begin(), p.end(), [&](const PendingCommand& c) { return command == c.Command; });
}

// ---- the registry ----

CommandRegistry::CommandRegistry() : controls_(CommandControls()) {
    // An item and a button with the same name get separate states through the "I:"/"B:" prefix of
    // Key. emplace leaves an existing entry alone, so a command run by several controls still gets
    // exactly one empty slot.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        states_[Key(controls_[i].Kind, controls_[i].Name)] = State{i, true};
        handlers_.emplace(controls_[i].Command, Handler{});
    }
}

std::string CommandRegistry::Key(ControlKind kind, const std::string& name) {
    // Item "mnuFile_Inst" becomes "I:mnuFile_Inst", while button "Inst" becomes "B:Inst".
    return (kind == ControlKind::Item ? "I:" : "B:") + name;
}

const CommandRegistry::State* CommandRegistry::Find(ControlKind kind, const std::string& name) const {
    auto it = states_.find(Key(kind, name));
    // The pointer stays valid: after construction, states_ only has values changed in place, and
    // map nodes do not move.
    return it == states_.end() ? nullptr : &it->second;
}

bool CommandRegistry::Register(const std::string& command, Handler handler) {
    auto it = handlers_.find(command);
    // The command is looked up rather than inserted, so a name no control runs is refused instead
    // of added. A slot that is already filled is never overwritten.
    if (it == handlers_.end() || !handler || it->second) return false;
    it->second = std::move(handler);
    return true;
}

bool CommandRegistry::IsCommand(const std::string& command) const { return handlers_.count(command) > 0; }

bool CommandRegistry::IsBuilt(const std::string& command) const {
    auto it = handlers_.find(command);
    return it != handlers_.end() && static_cast<bool>(it->second);
}

// The set filters repeats and the vector keeps the order of first appearance. "mnuView_Refresh" is
// listed once, at its main-menu item, not again for the pop-up item or the button that share it.
std::vector<std::string> CommandRegistry::Commands() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& c : controls_)
        if (seen.insert(c.Command).second) out.push_back(c.Command);
    return out;
}

bool CommandRegistry::HasControl(ControlKind kind, const std::string& name) const { return Find(kind, name) != nullptr; }

std::string CommandRegistry::CommandOf(ControlKind kind, const std::string& name) const {
    const State* s = Find(kind, name);
    return s ? controls_[s->Control].Command : std::string();
}

bool CommandRegistry::SetWanted(ControlKind kind, const std::string& name, bool on) {
    auto it = states_.find(Key(kind, name));
    if (it == states_.end()) return false;
    it->second.Wanted = on;
    return true;
}

bool CommandRegistry::Wanted(ControlKind kind, const std::string& name) const {
    const State* s = Find(kind, name);
    return s && s->Wanted;
}

bool CommandRegistry::Enabled(ControlKind kind, const std::string& name) const {
    const State* s = Find(kind, name);
    // A control a rule wants stays off while its command has no handler.
    return s && s->Wanted && IsBuilt(controls_[s->Control].Command);
}

bool CommandRegistry::ShowsNotBuilt(ControlKind kind, const std::string& name) const {
    const State* s = Find(kind, name);
    // Wanted is ignored here, so a control a rule has switched off still carries the not-built
    // tool tip while its command has no handler.
    return s && !IsBuilt(controls_[s->Control].Command);
}

CommandRegistry::RunResult CommandRegistry::Run(const std::string& command) const {
    auto it = handlers_.find(command);
    if (it == handlers_.end()) return RunResult::Unknown;
    if (!it->second) return RunResult::NotBuilt;
    // Run from a copy: a handler may wait and let other events in, and
    // whatever they do to the table, the running handler stays whole.
    const Handler h = it->second;
    h();
    return RunResult::Ran;
}

}  // namespace kelvo::frame
