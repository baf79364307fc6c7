// The main window's commands, without the window: every menu item, pop-up
// item and toolbar button with the command it runs, and one registry from
// command to handler.
//
// The main menu, the tree's pop-up menu and the toolbar run the same
// handler for the same meaning ("刷新(&R)", the pop-up's "刷新(&F)" and the
// button "Refresh" are one command), so a handler is registered once, by
// command, and every control that runs it follows.
//
// Commands that a later piece of the window builds are listed in
// PendingCommands() with that piece. Until a handler is registered for one,
// its controls stay switched off whatever the enabling rules say, and they
// carry a tool tip that says the command is not there yet; running it
// anyway answers NotBuilt, which the window reports, so that no command is
// ever swallowed without a word. The piece that builds a command registers
// its handler (frmMain::RegisterCommands) and takes it off the pending list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::frame {

// A menu or pop-up menu item (named as its menu entry), or a toolbar
// button (named by its key).
enum class ControlKind { Item, Button };

struct CommandControl {
    ControlKind Kind;
    std::string Name;
    std::string Command;  // the command it runs
};

// Every control that runs a command: the main menu's items, the tree
// pop-up's, the result pop-up's, then the toolbar's buttons, each in its
// order. Top menus, sub-menus (the language list, the pop-up's "复制SQL语句
// 到剪贴板" and "浏览(&B)"), separators and the database list's toolbar slot
// run none.
const std::vector<CommandControl>& CommandControls();

// A command that a later piece of the window builds, and which piece
// (for the reader of this list; the user sees only the tool tip).
struct PendingCommand {
    const char* Command;
    const char* BuiltBy;
};
const std::vector<PendingCommand>& PendingCommands();
bool IsPendingCommand(std::string_view command);

// Dictionary texts (set "Main"): the tool tip of a control whose command is
// not built yet, and the message of a command the window does not know.
inline constexpr const char* kNotBuiltKey = "_CmdNotBuilt";
inline constexpr const char* kNotBuiltDefault = "此命令尚未提供，暂时不能使用";
inline constexpr const char* kUnknownCommandKey = "_CmdUnknown";
inline constexpr const char* kUnknownCommandDefault = "没有这个命令";

class CommandRegistry {
public:
    using Handler = std::function<void()>;
    enum class RunResult { Ran, NotBuilt, Unknown };

    // Every control of CommandControls(), each wanted on (as a control
    // stands before any rule switched it) and no command built.
    CommandRegistry();

    // Gives a command its handler. False, and nothing changes, for a name
    // that no control runs, for an empty handler, or for a command that has
    // one already (two pieces of the window claiming one command is a
    // mistake to see at once, not to settle by order).
    bool Register(const std::string& command, Handler handler);
    bool IsCommand(const std::string& command) const;
    bool IsBuilt(const std::string& command) const;
    // Every command, in the order of its first control.
    std::vector<std::string> Commands() const;

    const std::vector<CommandControl>& Controls() const noexcept { return controls_; }
    bool HasControl(ControlKind kind, const std::string& name) const;
    // The command a control runs; empty for a name that is no control.
    std::string CommandOf(ControlKind kind, const std::string& name) const;

    // What the enabling rules last said for a control. False for a name
    // that is no control.
    bool SetWanted(ControlKind kind, const std::string& name, bool on);
    bool Wanted(ControlKind kind, const std::string& name) const;
    // What the control shows: on only while a rule wants it and its command
    // is built.
    bool Enabled(ControlKind kind, const std::string& name) const;
    // The control runs a command that is not built yet: it shows the
    // not-built tool tip.
    bool ShowsNotBuilt(ControlKind kind, const std::string& name) const;

    // Runs a command's handler (a failure inside it is the caller's to
    // report). NotBuilt for a command without a handler, Unknown for a name
    // that is no command; neither runs anything.
    RunResult Run(const std::string& command) const;

private:
    struct State {
        std::size_t Control;  // index into controls_
        bool Wanted = true;
    };
    static std::string Key(ControlKind kind, const std::string& name);
    const State* Find(ControlKind kind, const std::string& name) const;

    std::vector<CommandControl> controls_;
    std::map<std::string, State> states_;  // by Key(kind, name)
    std::map<std::string, Handler> handlers_;  // by command; every command has an entry
};

}  // namespace kelvo::frame
