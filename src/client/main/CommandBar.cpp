/*
 * Builds the main window's menu bar, the two pop-up menus and the top toolbar from fixed entry
 * lists. Each created action is recorded by name in items_ and menus_, or by key in buttons_.
 * Build creates all of these and then connects each registry control that has an action to the run
 * callback, so lookups work only after it. The enabled state and the not-built note come from the
 * registry through Apply, and eventFilter shows the note on toolbar buttons.
 */
#include "CommandBar.h"

#include <QAction>
#include <QComboBox>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "KelvoIcons.h"
#include "QtControls.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

CommandBar::CommandBar(QMainWindow& window, CommandRegistry& registry)
    : QObject(&window), window_(window), registry_(registry) {}

// Level gives nesting, and stack[k] holds the open menu at depth k. For File(0), Open(1),
// Recent(1), A(2), Exit(1): File gives [File]; Recent has a deeper successor, so it becomes a
// submenu, giving [File, Recent]; A goes into Recent; Exit pops back to [File]. The result is
// into, or else the first top-level menu.
QMenu* CommandBar::BuildMenu(const std::vector<MenuEntry>& entries, QMenu* into) {
    std::vector<QMenu*> stack;
    if (into) stack.push_back(into);
    QMenu* first = into;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        if (e.Level == 0 && into) {
            // A pop-up menu's own entry: its items go into `into`.
            stack.assign(1, into);
            continue;
        }
        if (e.Level == 0) {
            QMenu* m = window_.menuBar()->addMenu(ToQ(e.Caption));
            m->setObjectName(e.Name);
            m->setToolTipsVisible(true);
            items_[e.Name] = m->menuAction();
            menus_[e.Name] = m;
            stack.assign(1, m);
            if (!first) first = m;
            continue;
        }
        while (static_cast<int32_t>(stack.size()) > e.Level) stack.pop_back();
        if (stack.empty()) continue;
        QMenu* parent = stack.back();
        // An empty caption makes a separator, which is recorded only if it has a name.
        if (!e.Caption[0]) {
            QAction* sep = parent->addSeparator();
            if (e.Name[0]) items_[e.Name] = sep;
            continue;
        }
        const bool hasChildren = i + 1 < entries.size() && entries[i + 1].Level > e.Level;
        // mnuFile_Language is always made a submenu, even with no child entries in the list.
        if (hasChildren || std::string(e.Name) == "mnuFile_Language") {
            QMenu* sub = parent->addMenu(ToQ(e.Caption));
            sub->setObjectName(e.Name);
            sub->setToolTipsVisible(true);
            items_[e.Name] = sub->menuAction();
            menus_[e.Name] = sub;
            if (hasChildren) stack.push_back(sub);
            continue;
        }
        auto* a = new QAction(ToQ(e.Caption), parent);
        a->setObjectName(e.Name);
        a->setCheckable(e.Checkable);
        if (e.Shortcut[0]) {
            a->setShortcut(QKeySequence(QString::fromLatin1(e.Shortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        parent->addAction(a);
        // Shortcuts of the main menu work while its menu is closed.
        window_.addAction(a);
        // A later entry with the same name replaces the earlier one in items_.
        items_[e.Name] = a;
    }
    return first;
}

void CommandBar::BuildToolbar(QComboBox* cmdDB) {
    tbTop_ = new QToolBar(&window_);
    tbTop_->setObjectName("tbTop");
    tbTop_->setMovable(false);
    tbTop_->setFloatable(false);
    tbTop_->setIconSize(QSize(22, 22));
    tbTop_->setContextMenuPolicy(Qt::PreventContextMenu);
    tbTop_->toggleViewAction()->setVisible(false);
    window_.addToolBar(Qt::TopToolBarArea, tbTop_);
    for (const ToolButtonDef& b : ToolbarButtons()) {
        const std::string key = b.Key;
        if (key.empty()) {
            tbTop_->addSeparator();
            continue;
        }
        if (key == "CmdDB") {
            // The list starts hidden, and its action is recorded under "CmdDB".
            cmdDBAction_ = tbTop_->addWidget(cmdDB);
            cmdDBAction_->setVisible(false);
            buttons_[key] = cmdDBAction_;
            continue;
        }
        QAction* a = tbTop_->addAction(kelvo::qt::ToolbarImage(key), QString());
        // The key in the action's data is how eventFilter finds the button from its tool button
        // widget.
        a->setData(ToQ(key));
        a->setToolTip(ToQ(b.ToolTip));
        buttons_[key] = a;
        if (QWidget* w = tbTop_->widgetForAction(a)) w->installEventFilter(this);
    }
}

void CommandBar::Build(QComboBox* cmdDB, std::function<void(const std::string&, QAction*)> run) {
    BuildMenu(MainMenuEntries(), nullptr);
    pmuBrowDB_ = new QMenu(&window_);
    pmuBrowDB_->setObjectName("pmuBrowDB");
    pmuBrowDB_->setToolTipsVisible(true);
    BuildMenu(TreePopupEntries(), pmuBrowDB_);
    pmuQryResult_ = new QMenu(&window_);
    pmuQryResult_->setObjectName("pmuQryResult");
    pmuQryResult_->setToolTipsVisible(true);
    BuildMenu(ResultPopupEntries(), pmuQryResult_);
    BuildToolbar(cmdDB);
    // Runs after every map is filled; registry controls that have no built action are skipped.
    for (const CommandControl& c : registry_.Controls()) {
        QAction* a = Control(c.Kind, c.Name);
        if (!a) continue;
        const std::string command = c.Command;
        // run and command are captured by value, so the callback outlives this call.
        connect(a, &QAction::triggered, this, [run, command, a] { run(command, a); });
    }
}

QAction* CommandBar::MenuItem(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QMenu* CommandBar::Menu(const std::string& name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

QAction* CommandBar::Button(const std::string& key) const {
    auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

QAction* CommandBar::Control(ControlKind kind, const std::string& name) const {
    return kind == ControlKind::Item ? MenuItem(name) : Button(name);
}

void CommandBar::Apply(ControlKind kind, const std::string& name) {
    QAction* a = Control(kind, name);
    if (!a) return;
    a->setEnabled(registry_.Enabled(kind, name));
    // A menu item's tool tip is the note alone (its caption says what it
    // is); the empty text gives a built item back its plain behaviour.
    if (kind == ControlKind::Item) a->setToolTip(registry_.ShowsNotBuilt(kind, name) ? ToQ(notBuilt_) : QString());
}

void CommandBar::SetItemEnabled(const std::string& name, bool on) {
    // When SetWanted returns true, the registry's state decides through Apply; otherwise the
    // action is switched directly.
    if (registry_.SetWanted(ControlKind::Item, name, on)) return Apply(ControlKind::Item, name);
    if (QAction* a = MenuItem(name)) a->setEnabled(on);
}

void CommandBar::SetButtonEnabled(const std::string& key, bool on) {
    if (registry_.SetWanted(ControlKind::Button, key, on)) return Apply(ControlKind::Button, key);
    if (QAction* a = Button(key)) a->setEnabled(on);
}

void CommandBar::Switch(const CommandSwitch& s, bool on) {
    for (const auto& n : s.Items) SetItemEnabled(n, on);
    for (const auto& k : s.Buttons) SetButtonEnabled(k, on);
    if (s.HidePopups) {
        pmuBrowDB_->hide();
        pmuQryResult_->hide();
    }
}

void CommandBar::Refresh(const std::string& notBuiltText) {
    // Stored first, because Apply reads notBuilt_ for every control.
    notBuilt_ = notBuiltText;
    for (const CommandControl& c : registry_.Controls()) Apply(c.Kind, c.Name);
}

std::string CommandBar::ShownToolTip(ControlKind kind, const std::string& name) const {
    QAction* a = Control(kind, name);
    if (!a) return {};
    // Menus show only the tool tips given to their items: the note.
    if (kind == ControlKind::Item) return registry_.ShowsNotBuilt(kind, name) ? notBuilt_ : std::string();
    const std::string own = FromQ(a->toolTip());
    if (!registry_.ShowsNotBuilt(kind, name)) return own;
    // The button's own tip comes first and the note follows on the next line: "Run" gives "Run\n"
    // plus the note, and an empty tip gives the note alone.
    return own.empty() ? notBuilt_ : own + "\n" + notBuilt_;
}

bool CommandBar::eventFilter(QObject* watched, QEvent* e) {
    // Returning false lets Qt handle every other event, and buttons without the note, in the usual
    // way.
    if (e->type() != QEvent::ToolTip) return false;
    auto* button = qobject_cast<QToolButton*>(watched);
    QAction* a = button ? button->defaultAction() : nullptr;
    if (!a) return false;
    const std::string key = FromQ(a->data().toString());
    if (!registry_.ShowsNotBuilt(ControlKind::Button, key)) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), ToQ(ShownToolTip(ControlKind::Button, key)), button);
    // Consuming the event stops Qt from replacing the combined tip with the action's own.
    return true;
}
