// The main window's frame: the panes put together, the status bar, the
// operations of the frame (messages, run status, busy state, command
// groups, layout, window state) and the modal boxes.
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "CmdPane.h"
#include "CommandBar.h"
#include "FrameSplitters.h"
#include "FrmDialogs.h"
#include "KelvoIcons.h"
#include "KelvoTxTable.h"
#include "QtControls.h"
#include "QtKeyedTree.h"
#include "QtMfgGrid.h"
#include "ResultPane.h"
#include "TreePane.h"
#include "frmSplash.h"
#include "frmTip.h"
#include "paxEventLoop.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

// Twips to whole pixels, rounded to the nearest pixel rather than cut off.
int Px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
// Pixels back to twips, used to hand widget sizes to the twip-based frame layout.
int32_t Tw(int px) { return px * kTwipsPerPixel; }

// A rectangle whose Visible flag is off hides the widget and leaves its geometry alone. The
// layout's top counts from the window's top edge with the tool bar included, so yOffsetPx (the
// tool bar's height) is taken off to place the widget inside the client area. Width and height are
// clamped at zero.
void Place(QWidget* w, const TwipRect& r, int yOffsetPx) {
    if (!w) return;
    if (!r.Visible) {
        w->hide();
        return;
    }
    w->setGeometry(Px(r.Left), Px(r.Top) - yOffsetPx, std::max(0, Px(r.Width)), std::max(0, Px(r.Height)));
    w->show();
}

}  // namespace

// The callbacks handed to the panes below read bar_ and sbBottom_ only when they are called; both
// are set further down in this constructor.
frmMain::frmMain(StartOptions opts) : QMainWindow(nullptr), paxOptResult("frmMain", xpUseIn_Form), opts_(std::move(opts)) {
    setObjectName("frmMain");
    setWindowTitle(QStringLiteral("Kelvo浏览器"));
    setWindowIcon(kelvo::qt::TreeImage("Root1"));

    // Once loaded_ is set, the client's resize events drive the layout through eventFilter.
    client_ = new QWidget(this);
    client_->setObjectName("picClient");
    client_->setMinimumSize(200, 160);
    setCentralWidget(client_);
    client_->installEventFilter(this);

    // The tree pane calls back into this window as its host for the model, texts, boxes and the
    // tree's menus.
    tree_ = std::make_unique<TreePane>(client_, *this);
    splitters_ = new FrameSplitters(client_);
    cmd_ = std::make_unique<CmdPane>(client_);
    result_ = std::make_unique<ResultPane>(client_, settings_);
    result_->OnTabChosen = [this] { ShowRightView(true); };
    result_->OnGridRightClick = [this] { bar_->ResultPopup()->popup(QCursor::pos()); };
    // The splitters ask for the bars' heights (zero while a bar is hidden) and hand a dragged
    // position to ArrangeWindow, which can change it in place.
    splitters_->ToolBarPx = [this] { return bar_->ToolBar()->isHidden() ? 0 : bar_->ToolBar()->height(); };
    splitters_->StatusBarPx = [this] { return sbBottom_->isHidden() ? 0 : sbBottom_->height(); };
    splitters_->Arrange = [this](double& l, double& t) { ArrangeWindow(l, t); };
    splitters_->GuardEditor = [this](bool on) { cmd_->GuardEditor(on); };

    // Every menu item and button runs through RunCommandFrom together with the QAction that fired,
    // so an error box can be titled after that control.
    bar_ = new CommandBar(*this, commands_);
    bar_->Build(cmd_->DBList(), [this](const std::string& command, QAction* from) { RunCommandFrom(command, from); });
    // Names the bar does not have are skipped.
    for (const char* n : {"mnuFile_Debug", "mnuFile_ViewDebug", "mnuFile_GetMLPackage", "mnuFile_DebugSep"})
        if (auto* a = MenuItem(n)) a->setVisible(false);
    MenuItem("mnuView_ToolBar")->setChecked(true);
    MenuItem("mnuView_StatusBar")->setChecked(true);
    BuildStatusBar();
    RegisterCommands();
    // Sized from the screen, centred on it: the tree, the editor and the
    // grid all have room at once.
    const QRect avail =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1100, 720);
    // With no primary screen an area of 1100 by 720 is assumed. The top-left corner is the area's
    // centre less half the window size, which centres the window.
    const PxSize s = FirstWindowSize(avail.width(), avail.height());
    resize(s.Width, s.Height);
    move(avail.center() - QPoint(s.Width / 2, s.Height / 2));
}

frmMain::~frmMain() {
    // The model outlives no window: it is released first, and raises
    // nothing into a window that is going.
    if (app_) {
        // The listener is cleared before the reset, so the model's teardown calls nothing on this
        // window.
        app_->SetListener(nullptr);
        app_.reset();
    }
    if (splash_) delete splash_;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// The four panels are kept in panels_ by key for Panel(). OtherInf takes twice the spare width
// that OtherInf1 takes; Status and UseTime keep to their own widths.
void frmMain::BuildStatusBar() {
    sbBottom_ = new QStatusBar(this);
    sbBottom_->setObjectName("sbBottom");
    sbBottom_->setSizeGripEnabled(true);
    setStatusBar(sbBottom_);
    auto panel = [&](const char* key, const char* text, int stretch, int minWidth) {
        auto* l = new QLabel(ToQ(text), sbBottom_);
        l->setProperty("panelKey", key);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(minWidth);
        l->setTextFormat(Qt::PlainText);
        sbBottom_->addWidget(l, stretch);
        panels_[key] = l;
    };
    panel("Status", "状态", 0, 200);
    panel("OtherInf", "", 2, 120);
    panel("OtherInf1", "", 1, 80);
    panel("UseTime", "使用时间:", 0, 150);
}

// ---------------------------------------------------------------- controls

QAction* frmMain::MenuItem(const std::string& name) const { return bar_->MenuItem(name); }
QMenu* frmMain::Menu(const std::string& name) const { return bar_->Menu(name); }
QAction* frmMain::Button(const std::string& key) const { return bar_->Button(key); }

// The match ignores case and runs through every panel; an unknown key gives nullptr. The callers
// in this window pass only the four keys made by BuildStatusBar.
QLabel* frmMain::Panel(const std::string& key) const {
    for (const auto& [k, l] : panels_)
        if (pax::IEquals(k, key)) return l;
    return nullptr;
}

QtKeyedTree* frmMain::Tree() const { return tree_->Tree(); }
QTextEdit* frmMain::MessagePane() const { return result_->Messages(); }
QTextEdit* frmMain::CmdEditor() const { return cmd_->Editor(); }
QTabBar* frmMain::ResultTabs() const { return result_->Tabs(); }
QTabBar* frmMain::CmdTabs() const { return cmd_->Tabs(); }
QtMfgGrid* frmMain::Grid() const { return result_->Grid(); }
QComboBox* frmMain::CmdDB() const { return cmd_->DBList(); }
QWidget* frmMain::VSplitterHandle() const { return splitters_->VHandle(); }
QWidget* frmMain::HSplitterHandle() const { return splitters_->HHandle(); }
QWidget* frmMain::VGhostBar() const { return splitters_->VGhost(); }
QMenu* frmMain::LanguageMenu() const { return Menu("mnuFile_Language"); }
int32_t frmMain::HandleLeft() const noexcept { return splitters_->Left(); }
int32_t frmMain::HandleTop() const noexcept { return splitters_->Top(); }
int32_t frmMain::GhostLeft() const noexcept { return splitters_->GhostLeft(); }
int32_t frmMain::GhostTop() const noexcept { return splitters_->GhostTop(); }
std::string frmMain::MessageText() const { return result_->MessageText(); }

void frmMain::PopupTreeMenu() { PopupTreeMenuAt(QCursor::pos()); }
void frmMain::PopupTreeMenuAt(const QPoint& global) { bar_->TreePopup()->popup(global); }

// ---------------------------------------------------------------- commands

void frmMain::Command(const char* name, const std::string& title, const std::function<void()>& body) {
    // The body runs under RunOpt, and a nonzero OptStatus afterwards is shown as a box. For
    // example, status 5 with the message "x" and the title "&Open" gives "(5)x" under the title
    // "Open"; an empty title falls back to the product name.
    RunOpt(name, body);
    if (OptStatus() != 0) {
        std::string t = title.empty() ? MLText("_ProductName", "Kelvo浏览器") : pax::ReplaceAll(title, "&", "");
        MsgBox("(" + std::to_string(OptStatus()) + ")" + OptString(), 16, t);
    }
}

// The title is taken from the menu item named by the command. Failing that, with no sender, it
// comes from the first registered control that runs the command, a menu item or a button by its
// kind. Next comes the sender's text, or its tool tip when the text is empty, and last the command
// name itself.
std::string frmMain::CommandTitle(const std::string& command, QAction* from) const {
    // The menu item of the command names it best; a button of its own
    // (the edit keys, the statement buttons) is named by its tool tip.
    if (QAction* item = MenuItem(command)) return FromQ(item->text());
    if (!from)
        for (const CommandControl& c : commands_.Controls())
            if (c.Command == command) {
                from = c.Kind == ControlKind::Item ? MenuItem(c.Name) : Button(c.Name);
                break;
            }
    if (from) return FromQ(from->text().isEmpty() ? from->toolTip() : from->text());
    return command;
}

CommandRegistry::RunResult frmMain::RunCommand(const std::string& command) { return RunCommandFrom(command, nullptr); }

// Three outcomes: Unknown and NotBuilt only write to the message pane, and Ran is returned even
// when the body failed, since that failure has already gone to the box.
CommandRegistry::RunResult frmMain::RunCommandFrom(const std::string& command, QAction* from) {
    // A control whose command is not built is switched off and never fires;
    // code that runs such a command anyway is told so in the message pane.
    if (!commands_.IsCommand(command)) {
        SayMessage(xpMsgType_Fail, MLText(kUnknownCommandKey, kUnknownCommandDefault) + ": " + command, true, true,
                   true);
        return CommandRegistry::RunResult::Unknown;
    }
    if (!commands_.IsBuilt(command)) {
        SayMessage(xpMsgType_Fail,
                   pax::ReplaceAll(CommandTitle(command, nullptr), "&", "") + ": " +
                       MLText(kNotBuiltKey, kNotBuiltDefault),
                   true, true, true);
        return CommandRegistry::RunResult::NotBuilt;
    }
    // The body runs inside Command before this returns, so capturing command by reference holds.
    Command(command.c_str(), CommandTitle(command, from), [&] { commands_.Run(command); });
    return CommandRegistry::RunResult::Ran;
}

std::string frmMain::ShownToolTip(ControlKind kind, const std::string& name) const {
    return bar_->ShownToolTip(kind, name);
}

// ---------------------------------------------------------------- texts and boxes

std::string frmMain::MLText(const std::string& Key, const std::string& Default, const std::string& Set) {
    // The window's own dictionary set wins over the model's text, and Default is used when neither
    // has the key. This also works before app_ exists.
    if (auto set = ml_.MLSetItems().TryItem(Set))
        if (auto item = set->MLItems().TryItem(Key)) return item->Value();
    if (app_) return app_->GetMLText(Key, Default, Set);
    return Default;
}

int32_t frmMain::MsgBox(const std::string& Prompt, int32_t Buttons, const std::string& Title) {
    // When a hook is set it gives the answer and no dialog opens.
    if (MsgBoxHook) return MsgBoxHook(Prompt, Buttons, Title);
    return ShowMsgBox(this, Prompt, Buttons, Title);
}

std::string frmMain::InputBox(const std::string& Prompt, const std::string& Title, const std::string& Default) {
    if (InputBoxHook) return InputBoxHook(Prompt, Title, Default);
    return ShowInputBox(this, Prompt, Title, Default);
}

void frmMain::SayMessage(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg) {
    result_->SayMessage(MsgType, MsgText, IsCrlf, IsTime, IsShowMsg);
}

// ---------------------------------------------------------------- status and busy

void frmMain::SayLetRunStatus(int32_t lRunStatus, const std::string& OtherInf, const std::string& OtherInf1) {
    // xpRunStatus_SayStatus only shows the current status again. Any other status must have a row,
    // or the call does nothing at all. A row's Busy change starts or stops the busy state, and a
    // Stop also marks the run as ended for the info panels.
    bool ended = false;
    if (lRunStatus != xpRunStatus_SayStatus) {
        if (!RunStatusRow(lRunStatus)) return;
        runStatus_ = lRunStatus;
        const BusyChange b = RunStatusRow(lRunStatus)->Busy;
        if (b == BusyChange::Start) SetBusy(true);
        else if (b == BusyChange::Stop) SetBusy(false);
        ended = b == BusyChange::Stop;
    }
    const auto row = RunStatusRow(runStatus_);
    if (!row) return;
    Panel("Status")->setText(ToQ(MLText("_Status", "状态") + ":" + MLText(row->Key, row->DefaultText)));
    // Cancel is only switched off here; SetBusy(true) switches it back on.
    if (row->CancelOff) {
        bar_->SetButtonEnabled("Cancel", false);
        bar_->SetItemEnabled("mnuQuery_Cancel", false);
    }
    // PanelAfterRunStatus picks each info panel's next text from its current text, whether that
    // text came from a step, the given text, the busy state and the end of the run. stepPanels_
    // remembers the step-filled panels for the next call.
    auto follow = [&](const std::string& key, const std::string& given) {
        QLabel* p = Panel(key);
        const PanelText next =
            PanelAfterRunStatus({FromQ(p->text()), stepPanels_.count(key) > 0}, given, isBusy_, ended);
        p->setText(ToQ(next.Text));
        if (next.FromStep) stepPanels_.insert(key);
        else stepPanels_.erase(key);
    };
    follow("OtherInf", OtherInf);
    follow("OtherInf1", OtherInf1);
}

// Start stamps the time and clears the kept text. Stop keeps the elapsed whole seconds as text and
// shows it. SayOnly shows the time only while no stopped time is kept, so a finished run's time
// stays in place. Elapsed time is 0 when Start never ran.
void frmMain::SayUseTime(int32_t Opt) {
    if (Opt == xpSayUseTime_Start) {
        useTimeStart_ = std::chrono::steady_clock::now();
        useTimeText_.clear();
    } else {
        int64_t s = 0;
        if (useTimeStart_)
            s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *useTimeStart_)
                    .count();
        const std::string text = MLText("_UseTime", "使用时间") + ":" + UseTimeText(s);
        if (Opt == xpSayUseTime_Stop) {
            useTimeText_ = text;
            Panel("UseTime")->setText(ToQ(text));
        } else if (Opt == xpSayUseTime_SayOnly && useTimeText_.empty()) {
            Panel("UseTime")->setText(ToQ(text));
        }
    }
    // Lets pending events run, so the panel repaints during long work.
    pax::DoEvents();
}

// Kind 0 is the normal cursor, 1 the wait cursor and 2 the busy cursor. Asking for the kind
// already set does nothing. Otherwise every stacked override is removed first, so at most one is
// in force.
void frmMain::SetPointer(int kind) {
    if (kind == pointerKind_) return;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (kind == 1) QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (kind == 2) QApplication::setOverrideCursor(Qt::BusyCursor);
    pointerKind_ = kind;
}

// Starting: each group is switched off first and Cancel is switched on after it, so Cancel stays
// on even if a group includes it. Stopping: only the top menu comes back here, and the cursor is
// restored last.
void frmMain::SetBusy(bool start) {
    // While busy only Cancel, Help, the wizard and the close box react; the
    // panes that start work of their own are switched off.
    auto inputs = [this](bool on) {
        tree_->Tree()->setEnabled(on);
        cmd_->Tabs()->setEnabled(on);
        result_->SetInputEnabled(on);
    };
    if (start) {
        isBusy_ = true;
        runIsCancel_ = false;
        SayUseTime(xpSayUseTime_Start);
        SetPointer(2);
        DisableMenu(xpMainMenu_ToolBar, false);
        bar_->SetButtonEnabled("Cancel", true);
        DisableMenu(xpMainMenu_TopMenu, false);
        DisableMenu(xpMainMenu_Run, false);
        bar_->SetItemEnabled("mnuQuery_Cancel", true);
        inputs(false);
    } else {
        isBusy_ = false;
        SayUseTime(xpSayUseTime_Stop);
        EnableMenu(xpMainMenu_TopMenu);
        inputs(true);
        SetPointer(0);
    }
}

// ---------------------------------------------------------------- command groups

void frmMain::DisableMenu(int32_t lMenu, bool IncludeTopMenu) {
    // DisableMenuItems and EnableMenuItems turn a menu group number into its controls, and the bar
    // switches them together.
    bar_->Switch(DisableMenuItems(lMenu, IncludeTopMenu), false);
}

void frmMain::EnableMenu(int32_t lMenu) { bar_->Switch(EnableMenuItems(lMenu), true); }

// The selected node's state is read from the model: node type, the current connection and its
// status, whether the database is a system one, and the group's flags. TvLeftCommands then turns
// it into groups to switch off and commands to switch on. With no model the default state is used.
// The reconnect item is retitled only when the pop-up is about to open.
void frmMain::OptMenuForTvLeft(bool IsShowRightMenu) {
    TvLeftState s;
    if (app_) {
        s.K = app_->CurrTVKeyType();
        if (const auto& conn = app_->CurrWebDCItem()) {
            s.HasConn = true;
            s.Connected = conn->Status == xpDBConnStatus_Connected;
            s.DBSType = conn->DBSType();
            s.IsUseRemDB = conn->IsUseRemDB;
            if (const auto& db = app_->CurrKelvoItem()) s.IsSysDB = conn->KelvoApp().IsSysDB(db->DBName(), s.DBSType);
        }
        s.GroupIsLocal = app_->IsLocalGroup(app_->CurrGroupName);
        s.GroupIsSys = app_->IsSysGroup(app_->CurrGroupName);
        if (auto g = app_->CurrGroupItem()) s.GroupTotalDCItems = g->TotalDCItems();
    }
    const TvLeftPlan plan = TvLeftCommands(s, IsShowRightMenu);
    for (int32_t g : plan.DisableGroups) DisableMenu(g, false);
    bar_->Switch(plan.Enable, true);
    if (IsShowRightMenu && !plan.ReConnKey.empty())
        MenuItem("pmuBrowDB_ReConn")->setText(ToQ(MLText(plan.ReConnKey, plan.ReConnDefault)));
    pax::DoEvents();
}

// ---------------------------------------------------------------- layout

void frmMain::ArrangeWindow(double& Left, double& Top) {
    QToolBar* tb = bar_->ToolBar();
    const bool tbShown = !tb->isHidden();
    const bool sbShown = !sbBottom_->isHidden();
    // Each bar counts with the larger of its current height and its size hint.
    const int tbPx = tbShown ? std::max(tb->height(), tb->sizeHint().height()) : 0;
    const int sbPx = sbShown ? std::max(sbBottom_->height(), sbBottom_->sizeHint().height()) : 0;
    FrameMetrics m;
    // The scale height is the client's height plus both bars, so the frame layout spans the window
    // from the tool bar's top down to the status bar's bottom. Place then takes tbPx back off.
    m.ScaleWidth = ClampClient(Tw(client_->width()));
    m.ScaleHeight = ClampClient(Tw(client_->height() + tbPx + sbPx));
    m.ToolBarVisible = tbShown;
    m.ToolBarHeight = Tw(tbPx);
    m.StatusBarVisible = sbShown;
    m.StatusBarHeight = Tw(sbPx);
    m.HasCmdTabs = cmd_->Shown();
    // Splitter handles are at least 4 pixels thick.
    m.HandleWidth = Tw(std::max(4, Px(kHandleSize)));
    m.HandleHeight = m.HandleWidth;
    // ArrangeFrame can move Left and Top, and the moved values go back to the caller and to the
    // splitter handles.
    const FrameLayout f = ArrangeFrame(Left, Top, m);
    Left = f.Left;
    Top = f.Top;
    splitters_->SetHandles(static_cast<int32_t>(std::lround(f.Left)), static_cast<int32_t>(std::lround(f.Top)));

    // Placement steps go on when one of them fails.
    auto step = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (...) {
        }
    };
    step([&] { Place(splitters_->VHandle(), f.VHandle, tbPx); });
    step([&] { Place(tree_->Tree(), f.Tree, tbPx); });
    // The tab strips' own handlers ignore what the layout does to them.
    cmd_->GuardTabs(true);
    result_->Tabs()->setProperty("tag", kSeeMeExit);
    step([&] { Place(cmd_->Frame(), f.CmdTabs, tbPx); });
    step([&] { bar_->CmdDBSlot()->setVisible(f.CmdDBVisible); });
    step([&] { Place(splitters_->HHandle(), f.HHandle, tbPx); });
    step([&] { Place(result_->Frame(), f.RightTabs, tbPx); });
    cmd_->GuardTabs(false);
    result_->Tabs()->setProperty("tag", QString());
    step([&] { result_->ReSizeGrid(); });
    step([&] { ShowRightView(false); });
}

void frmMain::ArrangeWindowNow() {
    double l = splitters_->Left(), t = splitters_->Top();
    // The first layout of a window without a stored state: the splitters
    // where a first session wants them, on the window as it stands.
    if (loaded_ && (firstLeft_ || firstTop_) && isVisible()) {
        QToolBar* tb = bar_->ToolBar();
        const int tbPx = tb->isHidden() ? 0 : std::max(tb->height(), tb->sizeHint().height());
        const int sbPx = sbBottom_->isHidden() ? 0 : std::max(sbBottom_->height(), sbBottom_->sizeHint().height());
        // FirstLeft uses the client width and the width the tree wants for a first session's
        // names.
        if (firstLeft_) l = FirstLeft(Tw(client_->width()), Tw(tree_->WantedWidth()));
        if (firstTop_) t = FirstTop(Tw(client_->height() + tbPx + sbPx), Tw(tbPx), Tw(sbPx));
        firstLeft_ = firstTop_ = false;
    }
    ArrangeWindow(l, t);
}

void frmMain::ShowRightView(bool IsSetFocus) { result_->ShowView(IsSetFocus); }

void frmMain::AddCmdTab(const std::string& key, const std::string& caption, const std::string& toolTip) {
    if (cmd_->AddTab(key, caption, toolTip)) ArrangeWindowNow();
}

// A removed tab leaves the database list empty and its slot hidden, and the layout runs again
// without it.
void frmMain::RemoveCmdTab(const std::string& key) {
    // Only a connection with a tab had its databases in the list: one that
    // was never open (deleted, say) leaves the open tab's list alone.
    if (!cmd_->RemoveTab(key)) return;
    cmd_->DBList()->clear();
    bar_->CmdDBSlot()->setVisible(false);
    ArrangeWindowNow();
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) {
    // Returning false lets the watched widget handle each of these events too.
    if (watched == client_ && e->type() == QEvent::Resize) {
        if (loaded_) ArrangeWindowNow();
        return false;
    }
    // The editor focused: its commands follow it, Ctrl+E among them (a
    // result shown in the grid had switched them off).
    if (loaded_ && watched == cmd_->Editor() && e->type() == QEvent::FocusIn &&
        cmd_->Editor()->property("tag").toString() != kSeeMeExit) {
        OptMenuForRtbCmd(false);
        return false;
    }
    // The grid focused (or its cell editor gone): the result's commands
    // follow what it shows now.
    if (loaded_ && (watched == result_->Grid() || watched == result_->CellEditor()) &&
        (e->type() == QEvent::FocusIn || e->type() == QEvent::Hide) &&
        result_->Grid()->Tag() != kSeeMeExit) {
        OptMenuForMfgRight(false);
        return false;
    }
    // firstPaintSeen_ makes this run once. The zero-delay timer runs AfterFirstPaint after the
    // paint has finished, not inside it.
    if (watched == this && e->type() == QEvent::Paint && !firstPaintSeen_) {
        firstPaintSeen_ = true;
        QTimer::singleShot(0, this, [this] { AfterFirstPaint(); });
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------- window state

void frmMain::SetToolBarShown(bool on) {
    // The check mark and the bar change together, so SaveWindowState can read the state from the
    // check mark.
    MenuItem("mnuView_ToolBar")->setChecked(on);
    bar_->ToolBar()->setVisible(on);
}

void frmMain::SetStatusBarShown(bool on) {
    MenuItem("mnuView_StatusBar")->setChecked(on);
    sbBottom_->setVisible(on);
}

void frmMain::LoadWindowState() {
    const WindowState s = ParseLastStatus(settings_.User("LastStatus"));
    SetToolBarShown(s.ToolBar);
    SetStatusBarShown(s.StatusBar);
    // The ghosts take the stored values as they are. A handle takes a stored value only when it is
    // positive: for example X 0 and Y 3000 keep the current left, set the top to 3000 and leave
    // firstLeft_ set.
    splitters_->SetGhosts(s.X, s.Y);
    // The splitters come back where they were left; a window state
    // without them (the first start) has them placed by the first layout.
    splitters_->SetHandles(s.X > 0 ? s.X : splitters_->Left(), s.Y > 0 ? s.Y : splitters_->Top());
    firstLeft_ = s.X <= 0;
    firstTop_ = s.Y <= 0;
}

void frmMain::SaveWindowState() {
    // Nothing is saved without a model.
    if (!app_) return;
    WindowState s;
    s.ToolBar = MenuItem("mnuView_ToolBar")->isChecked();
    s.StatusBar = MenuItem("mnuView_StatusBar")->isChecked();
    // A nonzero ghost position wins over the handle's position.
    s.X = splitters_->GhostLeft() ? splitters_->GhostLeft() : splitters_->Left();
    s.Y = splitters_->GhostTop() ? splitters_->GhostTop() : splitters_->Top();
    const SaveLastStatusFields f = SaveLastStatusOf(s);
    // The model's request record for SaveLastStatus is filled field by field under the names
    // below.
    auto rq = KelvoTxItems().Item(std::string("SaveLastStatus"))->SSReqTitle();
    auto set = [&](const char* n, const std::string& v) {
        SetSubStrField(*rq, n, v);
    };
    set("ToolBar", f.ToolBar);
    set("StatusBar", f.StatusBar);
    set("x", f.X);
    set("y", f.Y);
    // The settings keep the same values in the tagged form that LoadWindowState reads back through
    // ParseLastStatus.
    app_->SaveLastStatus(*rq);
    // Kept here too, so that the next window state this window saves or
    // reads starts from what the user sees.
    settings_.SetUser("LastStatus", "<TB>" + std::string(s.ToolBar ? "1" : "0") + "</TB><SB>" +
                                        (s.StatusBar ? "1" : "0") + "</SB><x>" + f.X + "</x><y>" + f.Y + "</y>");
}
