// The main window's menus, its two pop-up menus and its toolbar, built
// from the command tables of FrmMainLogic, and their bond to the command
// registry (FrmCommands.h).
//
// Every control runs its command through the registry. What the enabling
// rules switch goes through it too: a control stands enabled only while a
// rule wants it and its command is built, so a command that a later piece
// of the window builds stays off, and says so when the pointer rests on it
// (menu items carry the note as their tool tip; a toolbar button keeps the
// tool tip the dictionary gives it and shows the note below it).
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrmCommands.h"
#include "FrmMainLogic.h"

class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QToolBar;

class CommandBar final : public QObject {
public:
    CommandBar(QMainWindow& window, kelvo::frame::CommandRegistry& registry);

    // Builds the main menu, the pop-up menus and the toolbar, with the
    // current-database list in the toolbar's "CmdDB" slot. Every control
    // calls run with its command when the user chooses it.
    void Build(QComboBox* cmdDB, std::function<void(const std::string& command, QAction* from)> run);

    QAction* MenuItem(const std::string& name) const;
    QMenu* Menu(const std::string& name) const;
    QAction* Button(const std::string& key) const;
    QToolBar* ToolBar() const { return tbTop_; }
    QMenu* TreePopup() const { return pmuBrowDB_; }
    QMenu* ResultPopup() const { return pmuQryResult_; }
    QAction* CmdDBSlot() const { return cmdDBAction_; }

    // What a rule says for one menu item (or top menu, sub-menu) and for
    // one toolbar button, and for a whole command group.
    void SetItemEnabled(const std::string& name, bool on);
    void SetButtonEnabled(const std::string& key, bool on);
    void Switch(const kelvo::frame::CommandSwitch& s, bool on);

    // Every control shows what the registry says now: after handlers were
    // registered, and after a language change (notBuiltText is the note in
    // the new language).
    void Refresh(const std::string& notBuiltText);
    // The tool tip a control shows when the pointer rests on it.
    std::string ShownToolTip(kelvo::frame::ControlKind kind, const std::string& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QMenu* BuildMenu(const std::vector<kelvo::frame::MenuEntry>& entries, QMenu* into);
    void BuildToolbar(QComboBox* cmdDB);
    QAction* Control(kelvo::frame::ControlKind kind, const std::string& name) const;
    void Apply(kelvo::frame::ControlKind kind, const std::string& name);

    QMainWindow& window_;
    kelvo::frame::CommandRegistry& registry_;
    std::string notBuilt_ = kelvo::frame::kNotBuiltDefault;
    QToolBar* tbTop_ = nullptr;
    QAction* cmdDBAction_ = nullptr;
    QMenu* pmuBrowDB_ = nullptr;
    QMenu* pmuQryResult_ = nullptr;
    std::map<std::string, QAction*> items_;    // menu items and menus by name
    std::map<std::string, QMenu*> menus_;      // menus by name
    std::map<std::string, QAction*> buttons_;  // toolbar buttons by key
};
