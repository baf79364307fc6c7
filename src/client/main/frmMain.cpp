// The main window: building its widgets and menus, and the operations of
// the frame (messages, run status, busy state, command groups, layout,
// splitters, window state, language, help).
#include "frmMain.h"

#include "TipText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "KelvoIcons.h"
#include "QtControls.h"
#include "QtKeyedTree.h"
#include "QtMLForm.h"
#include "QtMfgGrid.h"
#include "frmAbout.h"
#include "frmTip.h"
#include "frmSplash.h"
#include "KelvoTxTable.h"
#include "paxAppPath.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

constexpr const char* kProductTitle = "Tarvik Kelvo Browser";

int Px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
int32_t Tw(int px) { return px * kTwipsPerPixel; }

void Place(QWidget* w, const TwipRect& r, int yOffsetPx) {
    if (!w) return;
    if (!r.Visible) {
        w->hide();
        return;
    }
    w->setGeometry(Px(r.Left), Px(r.Top) - yOffsetPx, std::max(0, Px(r.Width)), std::max(0, Px(r.Height)));
    w->show();
}

std::string BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace

frmMain::frmMain(StartOptions opts) : QMainWindow(nullptr), paxOptResult("frmMain", xpUseIn_Form), opts_(std::move(opts)) {
    setObjectName("frmMain");
    setWindowTitle(QStringLiteral("Kelvo浏览器"));
    setWindowIcon(kelvo::qt::TreeImage("Root1"));
    BuildWidgets();
    BuildMenus();
    BuildToolbar();
    BuildStatusBar();
    ConnectCommands();
    resize(1100, 720);
}

frmMain::~frmMain() {
    // The model outlives no window: it is released first, and raises
    // nothing into a window that is going.
    if (app_) {
        app_->SetListener(nullptr);
        app_.reset();
    }
    if (splash_) delete splash_;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- building

void frmMain::BuildWidgets() {
    client_ = new QWidget(this);
    client_->setObjectName("picClient");
    client_->setMinimumSize(200, 160);
    setCentralWidget(client_);
    client_->installEventFilter(this);

    tvLeft_ = new QtKeyedTree(client_);
    tvLeft_->setObjectName("tvLeft");
    tvLeft_->setContextMenuPolicy(Qt::NoContextMenu);

    auto handle = [&](const char* name, Qt::CursorShape cursor) {
        auto* w = new QWidget(client_);
        w->setObjectName(name);
        w->setCursor(cursor);
        w->installEventFilter(this);
        return w;
    };
    auto ghost = [&](const char* name) {
        auto* w = new QWidget(client_);
        w->setObjectName(name);
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        w->setPalette(p);
        w->hide();
        return w;
    };
    imgLeftRightSplitter_ = handle("imgLeftRightSplitter", Qt::SplitHCursor);
    imgUpDnSplitter_ = handle("imgUpDnSplitter", Qt::SplitVCursor);

    // The command tabs over the one command editor.
    cmdFrame_ = new QWidget(client_);
    auto* cmdLay = new QVBoxLayout(cmdFrame_);
    cmdLay->setContentsMargins(0, 0, 0, 0);
    cmdLay->setSpacing(0);
    tsCmd_ = new QTabBar(cmdFrame_);
    tsCmd_->setObjectName("tsCmd");
    tsCmd_->setDrawBase(true);
    tsCmd_->setExpanding(false);
    rtbCmd_ = new QTextEdit(cmdFrame_);
    rtbCmd_->setObjectName("rtbCmd");
    rtbCmd_->setAcceptRichText(false);
    rtbCmd_->setLineWrapMode(QTextEdit::NoWrap);
    cmdLay->addWidget(tsCmd_);
    cmdLay->addWidget(rtbCmd_, 1);
    cmdFrame_->hide();

    // The result tabs over the grid and the message pane.
    rightFrame_ = new QWidget(client_);
    auto* rightLay = new QVBoxLayout(rightFrame_);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->setSpacing(0);
    tsRight_ = new QTabBar(rightFrame_);
    tsRight_->setObjectName("tsRight");
    tsRight_->setExpanding(false);
    tsRight_->setDrawBase(true);
    const int grid = tsRight_->addTab(QStringLiteral("网格"));
    tsRight_->setTabData(grid, QStringLiteral("Grid"));
    tsRight_->setTabToolTip(grid, QStringLiteral("显示从数据库返回的结果"));
    const int msg = tsRight_->addTab(QStringLiteral("消息"));
    tsRight_->setTabData(msg, QStringLiteral("Message"));
    tsRight_->setTabToolTip(msg, QStringLiteral("显示运行过程中消息"));
    gridHost_ = new QWidget(rightFrame_);
    auto* gridLay = new QVBoxLayout(gridHost_);
    gridLay->setContentsMargins(0, 0, 0, 0);
    mfgRight_ = new QtMfgGrid(gridHost_);
    mfgRight_->setObjectName("mfgRight");
    gridLay->addWidget(mfgRight_);
    // The cell editors float over the grid; the layout holds the grid only.
    txtCell_ = new QLineEdit(gridHost_);
    txtCell_->setObjectName("txtCell");
    txtCell_->hide();
    cboCell_ = new QComboBox(gridHost_);
    cboCell_->setObjectName("cboCell");
    cboCell_->hide();
    rtbMessage_ = new QTextEdit(rightFrame_);
    rtbMessage_->setObjectName("rtbMessage");
    rtbMessage_->setReadOnly(true);
    rtbMessage_->setUndoRedoEnabled(false);
    rtbMessage_->setLineWrapMode(QTextEdit::NoWrap);
    rtbMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rightLay->addWidget(tsRight_);
    rightLay->addWidget(gridHost_, 1);
    rightLay->addWidget(rtbMessage_, 1);
    rtbMessage_->hide();

    // The ghost bars stand over everything while a splitter is dragged.
    picLeftRightSplitter_ = ghost("picLeftRightSplitter");
    picUpDnSplitter_ = ghost("picUpDnSplitter");

    tsRight_->setCurrentIndex(grid);
    connect(tsRight_, &QTabBar::currentChanged, this, [this](int) {
        if (tsRight_->property("tag").toString() == kSeeMeExit) return;
        ShowRightView(true);
    });
    connect(tvLeft_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
        OnSelectNode();
    });
}

QMenu* frmMain::BuildMenu(const std::vector<MenuEntry>& entries, QMenu* into, QWidget* owner) {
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
            QMenu* m = owner == this ? menuBar()->addMenu(ToQ(e.Caption)) : new QMenu(owner);
            m->setObjectName(e.Name);
            items_[e.Name] = m->menuAction();
            menus_[e.Name] = m;
            stack.assign(1, m);
            if (!first) first = m;
            continue;
        }
        while (static_cast<int32_t>(stack.size()) > e.Level) stack.pop_back();
        if (stack.empty()) continue;
        QMenu* parent = stack.back();
        if (!e.Caption[0]) {
            QAction* sep = parent->addSeparator();
            if (e.Name[0]) items_[e.Name] = sep;
            continue;
        }
        const bool hasChildren = i + 1 < entries.size() && entries[i + 1].Level > e.Level;
        if (hasChildren || std::string(e.Name) == "mnuFile_Language") {
            QMenu* sub = parent->addMenu(ToQ(e.Caption));
            sub->setObjectName(e.Name);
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
        if (owner == this) addAction(a);
        items_[e.Name] = a;
    }
    return first;
}

void frmMain::BuildMenus() {
    BuildMenu(MainMenuEntries(), nullptr, this);
    pmuBrowDB_ = new QMenu(this);
    pmuBrowDB_->setObjectName("pmuBrowDB");
    BuildMenu(TreePopupEntries(), pmuBrowDB_, this);
    pmuQryResult_ = new QMenu(this);
    pmuQryResult_->setObjectName("pmuQryResult");
    BuildMenu(ResultPopupEntries(), pmuQryResult_, this);
    for (const char* n : {"mnuFile_Debug", "mnuFile_ViewDebug", "mnuFile_GetMLPackage", "mnuFile_DebugSep"})
        if (auto* a = MenuItem(n)) a->setVisible(false);
    MenuItem("mnuView_ToolBar")->setChecked(true);
    MenuItem("mnuView_StatusBar")->setChecked(true);
}

void frmMain::BuildToolbar() {
    tbTop_ = new QToolBar(this);
    tbTop_->setObjectName("tbTop");
    tbTop_->setMovable(false);
    tbTop_->setFloatable(false);
    tbTop_->setIconSize(QSize(22, 22));
    tbTop_->setContextMenuPolicy(Qt::PreventContextMenu);
    tbTop_->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, tbTop_);
    for (const ToolButtonDef& b : ToolbarButtons()) {
        const std::string key = b.Key;
        if (key.empty()) {
            tbTop_->addSeparator();
            continue;
        }
        if (key == "CmdDB") {
            cboCmdDB_ = new QComboBox(tbTop_);
            cboCmdDB_->setObjectName("cboCmdDB");
            cboCmdDB_->setToolTip(QStringLiteral("当前数据库"));
            cboCmdDB_->setMinimumContentsLength(18);
            cboCmdDB_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            cmdDBAction_ = tbTop_->addWidget(cboCmdDB_);
            cmdDBAction_->setVisible(false);
            buttons_[key] = cmdDBAction_;
            continue;
        }
        QAction* a = tbTop_->addAction(kelvo::qt::ToolbarImage(key), QString());
        a->setData(ToQ(key));
        a->setToolTip(ToQ(b.ToolTip));
        buttons_[key] = a;
    }
}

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

QAction* frmMain::MenuItem(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QMenu* frmMain::Menu(const std::string& name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

QAction* frmMain::Button(const std::string& key) const {
    auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

QLabel* frmMain::Panel(const std::string& key) const {
    for (const auto& [k, l] : panels_)
        if (pax::IEquals(k, key)) return l;
    return nullptr;
}

QMenu* frmMain::LanguageMenu() const { return Menu("mnuFile_Language"); }

void frmMain::Command(const char* name, const std::string& title, const std::function<void()>& body) {
    RunOpt(name, body);
    if (OptStatus() != 0) {
        std::string t = title.empty() ? MLText("_ProductName", "Kelvo浏览器") : pax::ReplaceAll(title, "&", "");
        MsgBox("(" + std::to_string(OptStatus()) + ")" + OptString(), 16, t);
    }
}

void frmMain::RunCommand(const std::string& name) {
    auto it = commands_.find(name);
    if (it == commands_.end()) return;
    QAction* a = MenuItem(name);
    const std::function<void()> fn = it->second;
    Command(name.c_str(), a ? FromQ(a->text()) : name, fn);
}

void frmMain::ConnectCommands() {
    auto on = [this](const char* name, std::function<void()> fn) {
        QAction* a = MenuItem(name);
        if (!a) return;
        commands_[name] = fn;
        connect(a, &QAction::triggered, this, [this, name] { RunCommand(name); });
    };
    on("mnuFile_Exit", [this] { close(); });
    on("mnuFile_Debug", [this] { ToggleDebug(); });
    on("mnuFile_ViewDebug", [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(settings_.Sys("DebugFilePath"))));
    });
    on("mnuFile_GetMLPackage", [this] { ShowMLPackage(); });
    on("mnuView_ToolBar", [this] {
        SetToolBarShown(MenuItem("mnuView_ToolBar")->isChecked());
        ArrangeWindowNow();
        SaveWindowState();
    });
    on("mnuView_StatusBar", [this] {
        SetStatusBarShown(MenuItem("mnuView_StatusBar")->isChecked());
        ArrangeWindowNow();
        SaveWindowState();
    });
    on("mnuView_CmdWindow", [this] {
        QAction* a = MenuItem("mnuView_CmdWindow");
        if (tsCmd_->count() == 0) {
            a->setChecked(false);
            MsgBox(MLText("_NowNoConnectedConn", "当前没有已连通过的连接"), 48, FromQ(windowTitle()));
            return;
        }
        cmdFrame_->setProperty("userHidden", !a->isChecked());
        ArrangeWindowNow();
        if (a->isChecked()) tsCmd_->setFocus();
    });
    on("mnuHelp_Topics", [this] { Help(); });
    on("mnuHelp_HomePage", [this] { QDesktopServices::openUrl(QUrl(ToQ(WebPageUrl(0, ml_.CurrentLangID())))); });
    on("mnuHelp_OnlineDoc", [this] { QDesktopServices::openUrl(QUrl(ToQ(WebPageUrl(1, ml_.CurrentLangID())))); });
    on("mnuHelp_Support", [this] { QDesktopServices::openUrl(QUrl(ToQ(WebPageUrl(2, ml_.CurrentLangID())))); });
    on("mnuHelp_Download", [this] { QDesktopServices::openUrl(QUrl(ToQ(WebPageUrl(3, ml_.CurrentLangID())))); });
    on("mnuHelp_Tips", [this] { ShowTips(); });
    on("mnuHelp_About", [this] { ShowAbout(); });
    on("mnuQuery_Cancel", [this] { runIsCancel_ = true; });
    on("mnuEdit_Undo", [this] { rtbCmd_->undo(); });
    on("mnuFile_NewGroup", [this] {
        const int32_t n = app_ && app_->KelvoGroupItems() ? app_->KelvoGroupItems()->Count() : 0;
        const std::string name = pax::Trim(InputBox(MLText("_InputNewGroup", "输入新建的组名"), kProductTitle,
                                                    std::to_string(n + 1) + "-" + MLText("_Group", "组")));
        if (name.empty() || !app_) return;
        auto rq = KelvoTxItems().Item(std::string("AddNewGroup"))->SSReqTitle();
        rq->SubStrItems().Item(std::string("GroupName"))->SetStrValue(name);
        app_->AddNewGroup(*rq);
        if (app_->OptStatus() != 0) MsgBox(app_->OptString(), 16, name);
    });
    connect(MenuItem("pmuBrowDB_NewGroup"), &QAction::triggered, this, [this] { RunCommand("mnuFile_NewGroup"); });
    connect(MenuItem("pmuBrowDB_Inst"), &QAction::triggered, this, [this] { RunCommand("mnuFile_Inst"); });
    connect(MenuItem("pmuBrowDB_CopyName"), &QAction::triggered, this, [this] { CopyTreeName(); });
    connect(MenuItem("pmuQryResult_Copy"), &QAction::triggered, this, [this] { CopyGridArea(); });
    connect(MenuItem("pmuQryResult_CopyColName"), &QAction::triggered, this, [this] {
        QApplication::clipboard()->setText(ToQ(mfg_.CopyMfgColName(",")));
    });
    connect(MenuItem("pmuQryResult_CopyColNameData"), &QAction::triggered, this, [this] {
        QApplication::clipboard()->setText(ToQ(mfg_.CopyMfgColNameAndData()));
    });

    // Toolbar buttons run the menu's commands; the edit buttons send their
    // keys to whatever has the focus.
    auto sendKeys = [](int key, Qt::KeyboardModifiers mods) {
        QWidget* w = QApplication::focusWidget();
        if (!w) return;
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    };
    const std::map<std::string, std::string> same = {
        {"Inst", "mnuFile_Inst"},         {"New", "mnuFile_NewScript"},      {"Open", "mnuFile_OpenScript"},
        {"Save", "mnuFile_SaveScript"},   {"Property", "mnuFile_Property"},  {"Refresh", "mnuView_Refresh"},
        {"Find", "mnuEdit_Find"},         {"UCase", "mnuEdit_UCase"},        {"LCase", "mnuEdit_LCase"},
        {"FUCase", "mnuEdit_FUCase"},     {"Execute", "mnuQuery_Execute"},   {"Cancel", "mnuQuery_Cancel"},
        {"NextRecordset", "mnuQuery_NextRecordset"}, {"AddNewRow", "mnuQuery_AddNewRow"},
        {"EditMode", "mnuQuery_EditMode"}, {"Help", "mnuHelp_Topics"},   {"Undo", "mnuEdit_Undo"},
    };
    for (const auto& [key, item] : same) {
        QAction* b = Button(key);
        if (!b) continue;
        // A button has its own enabled state: it runs the command even
        // while the menu item is switched off.
        const std::string itemName = item;
        connect(b, &QAction::triggered, this, [this, itemName] { RunCommand(itemName); });
    }
    connect(Button("Cut"), &QAction::triggered, this, [sendKeys] { sendKeys(Qt::Key_X, Qt::ControlModifier); });
    connect(Button("Copy"), &QAction::triggered, this, [sendKeys] { sendKeys(Qt::Key_C, Qt::ControlModifier); });
    connect(Button("Paste"), &QAction::triggered, this, [sendKeys] { sendKeys(Qt::Key_V, Qt::ControlModifier); });
    connect(Button("Delete"), &QAction::triggered, this, [sendKeys] { sendKeys(Qt::Key_Delete, Qt::NoModifier); });
}

// ---------------------------------------------------------------- texts

std::string frmMain::MLText(const std::string& Key, const std::string& Default, const std::string& Set) {
    if (auto set = ml_.MLSetItems().TryItem(Set))
        if (auto item = set->MLItems().TryItem(Key)) return item->Value();
    if (app_) return app_->GetMLText(Key, Default, Set);
    return Default;
}

int32_t frmMain::MsgBox(const std::string& Prompt, int32_t Buttons, const std::string& Title) {
    if (MsgBoxHook) return MsgBoxHook(Prompt, Buttons, Title);
    const MsgBoxSpec spec = DecodeMsgBoxFlags(Buttons);
    QMessageBox box(this);
    box.setWindowTitle(ToQ(Title));
    box.setText(ToQ(pax::ReplaceAll(Prompt, "\r\n", "\n")));
    box.setIcon(spec.Icon == 16   ? QMessageBox::Critical
                : spec.Icon == 32 ? QMessageBox::Question
                : spec.Icon == 48 ? QMessageBox::Warning
                : spec.Icon == 64 ? QMessageBox::Information
                                  : QMessageBox::NoIcon);
    const auto codes = MsgBoxButtonCodes(spec.ButtonSet);
    std::map<QAbstractButton*, int32_t> code;
    QAbstractButton* escape = nullptr;
    const int32_t escCode = MsgBoxEscapeCode(spec.ButtonSet);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        QMessageBox::StandardButton sb = QMessageBox::Ok;
        switch (codes[i]) {
        case 1: sb = QMessageBox::Ok; break;
        case 2: sb = QMessageBox::Cancel; break;
        case 3: sb = QMessageBox::Abort; break;
        case 4: sb = QMessageBox::Retry; break;
        case 5: sb = QMessageBox::Ignore; break;
        case 6: sb = QMessageBox::Yes; break;
        case 7: sb = QMessageBox::No; break;
        }
        QAbstractButton* b = box.addButton(sb);
        code[b] = codes[i];
        if (static_cast<int32_t>(i) == spec.DefaultIndex) box.setDefaultButton(static_cast<QPushButton*>(b));
        if (codes[i] == escCode) escape = b;
    }
    box.setEscapeButton(escape);
    box.exec();
    auto it = code.find(box.clickedButton());
    return it == code.end() ? escCode : it->second;
}

std::string frmMain::InputBox(const std::string& Prompt, const std::string& Title, const std::string& Default) {
    if (InputBoxHook) return InputBoxHook(Prompt, Title, Default);
    bool ok = false;
    const QString t = QInputDialog::getText(this, ToQ(Title), ToQ(pax::ReplaceAll(Prompt, "\r\n", "\n")),
                                            QLineEdit::Normal, ToQ(Default), &ok);
    return ok ? FromQ(t) : std::string();
}

// ---------------------------------------------------------------- messages

QColor frmMain::PieceColor(MsgColorRole role) const {
    const char* name = role == MsgColorRole::Time   ? "MsgTimeColor"
                       : role == MsgColorRole::OK   ? "MsgOKColor"
                       : role == MsgColorRole::Fail ? "MsgFailColor"
                                                    : "MsgTextColor";
    const MsgColor c = ColorFromSetting(settings_.UserNumber(name));
    if (!c.IsSystem) return QColor(c.R, c.G, c.B);
    const QPalette& p = rtbMessage_->palette();
    switch (c.SystemIndex) {
    case 5: return p.color(QPalette::Base);
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);
    case 17: return p.color(QPalette::PlaceholderText);
    default: return p.color(QPalette::Text);
    }
}

void frmMain::AppendPiece(const std::string& text, const MsgPiece& piece) {
    QTextCursor c(rtbMessage_->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f = piece.Role == MsgColorRole::Keep ? c.charFormat() : QTextCharFormat();
    if (piece.Role != MsgColorRole::Keep) f.setForeground(PieceColor(piece.Role));
    QString t = ToQ(text);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    c.insertText(t, f);
}

void frmMain::TrimMessages() {
    const int32_t maxRows = settings_.UserLong("MaxMsgRows");
    QTextDocument* doc = rtbMessage_->document();
    // The line number of the last character (blocks count from 1).
    if (doc->blockCount() - 1 <= maxRows) return;
    const int32_t cut = MessageLinesToCut(FromQ(doc->toPlainText()), maxRows);
    if (cut <= 0) return;
    QTextCursor c(doc);
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, cut);
    c.removeSelectedText();
    pax::DoEvents();
}

void frmMain::SayMessage(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg) {
    TrimMessages();
    for (const MsgPiece& p : MessagePieces(MsgType, MsgText, IsCrlf, IsTime, pax::ZoNow())) AppendPiece(p.Text, p);
    rtbMessage_->moveCursor(QTextCursor::End);
    rtbMessage_->ensureCursorVisible();
    if (IsShowMsg) {
        if (ResultTabKey() != "Message") SetResultTab("Message");
        if (settings_.SysBool("IsDebug"))
            pax::ZoOptLogInf("SayMessage=" + BoolText(IsShowMsg), settings_.Sys("DebugFilePath"), true);
        ShowRightView(true);
    }
}

std::string frmMain::MessageText() const { return FromQ(rtbMessage_->toPlainText()); }

// ---------------------------------------------------------------- status and busy

void frmMain::SayLetRunStatus(int32_t lRunStatus, const std::string& OtherInf, const std::string& OtherInf1) {
    if (lRunStatus != xpRunStatus_SayStatus) {
        if (!RunStatusRow(lRunStatus)) return;
        runStatus_ = lRunStatus;
        const BusyChange b = RunStatusRow(lRunStatus)->Busy;
        if (b == BusyChange::Start) SetBusy(true);
        else if (b == BusyChange::Stop) SetBusy(false);
    }
    const auto row = RunStatusRow(runStatus_);
    if (!row) return;
    Panel("Status")->setText(ToQ(MLText("_Status", "状态") + ":" + MLText(row->Key, row->DefaultText)));
    if (row->CancelOff) {
        Button("Cancel")->setEnabled(false);
        MenuItem("mnuQuery_Cancel")->setEnabled(false);
    }
    if (!OtherInf.empty()) Panel("OtherInf")->setText(ToQ(OtherInf));
    if (!OtherInf1.empty()) Panel("OtherInf1")->setText(ToQ(OtherInf1));
}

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
    pax::DoEvents();
}

void frmMain::SetPointer(int kind) {
    if (kind == pointerKind_) return;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (kind == 1) QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (kind == 2) QApplication::setOverrideCursor(Qt::BusyCursor);
    pointerKind_ = kind;
}

void frmMain::SetBusy(bool start) {
    if (start) {
        isBusy_ = true;
        runIsCancel_ = false;
        SayUseTime(xpSayUseTime_Start);
        SetPointer(2);
        DisableMenu(xpMainMenu_ToolBar, false);
        Button("Cancel")->setEnabled(true);
        DisableMenu(xpMainMenu_TopMenu, false);
        DisableMenu(xpMainMenu_Run, false);
        MenuItem("mnuQuery_Cancel")->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(tvLeft_), static_cast<QWidget*>(tsRight_),
                           static_cast<QWidget*>(tsCmd_), static_cast<QWidget*>(mfgRight_)})
            w->setEnabled(false);
    } else {
        isBusy_ = false;
        SayUseTime(xpSayUseTime_Stop);
        EnableMenu(xpMainMenu_TopMenu);
        for (QWidget* w : {static_cast<QWidget*>(tvLeft_), static_cast<QWidget*>(tsRight_),
                           static_cast<QWidget*>(tsCmd_), static_cast<QWidget*>(mfgRight_)})
            w->setEnabled(true);
        SetPointer(0);
    }
}

// ---------------------------------------------------------------- command groups

void frmMain::SetItemsEnabled(const CommandSwitch& s, bool on) {
    for (const auto& n : s.Items)
        if (QAction* a = MenuItem(n)) a->setEnabled(on);
    for (const auto& k : s.Buttons)
        if (QAction* a = Button(k)) a->setEnabled(on);
    if (s.HidePopups) {
        pmuBrowDB_->hide();
        pmuQryResult_->hide();
    }
}

void frmMain::DisableMenu(int32_t lMenu, bool IncludeTopMenu) {
    SetItemsEnabled(DisableMenuItems(lMenu, IncludeTopMenu), false);
}

void frmMain::EnableMenu(int32_t lMenu) { SetItemsEnabled(EnableMenuItems(lMenu), true); }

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
    SetItemsEnabled(plan.Enable, true);
    if (IsShowRightMenu && !plan.ReConnKey.empty())
        MenuItem("pmuBrowDB_ReConn")->setText(ToQ(MLText(plan.ReConnKey, plan.ReConnDefault)));
    pax::DoEvents();
}

// ---------------------------------------------------------------- layout

void frmMain::ArrangeWindow(double& Left, double& Top) {
    const bool tbShown = !tbTop_->isHidden();
    const bool sbShown = !sbBottom_->isHidden();
    const int tbPx = tbShown ? std::max(tbTop_->height(), tbTop_->sizeHint().height()) : 0;
    const int sbPx = sbShown ? std::max(sbBottom_->height(), sbBottom_->sizeHint().height()) : 0;
    FrameMetrics m;
    m.ScaleWidth = ClampClient(Tw(client_->width()));
    m.ScaleHeight = ClampClient(Tw(client_->height() + tbPx + sbPx));
    m.ToolBarVisible = tbShown;
    m.ToolBarHeight = Tw(tbPx);
    m.StatusBarVisible = sbShown;
    m.StatusBarHeight = Tw(sbPx);
    m.HasCmdTabs = tsCmd_->count() > 0 && !cmdFrame_->property("userHidden").toBool();
    m.HandleWidth = Tw(std::max(4, Px(kHandleSize)));
    m.HandleHeight = m.HandleWidth;
    const FrameLayout f = ArrangeFrame(Left, Top, m);
    Left = f.Left;
    Top = f.Top;
    vLeft_ = static_cast<int32_t>(std::lround(f.Left));
    hTop_ = static_cast<int32_t>(std::lround(f.Top));

    // Placement steps go on when one of them fails.
    auto step = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (...) {
        }
    };
    step([&] { Place(imgLeftRightSplitter_, f.VHandle, tbPx); });
    step([&] { Place(tvLeft_, f.Tree, tbPx); });
    tsCmd_->setProperty("tag", kSeeMeExit);
    tsRight_->setProperty("tag", kSeeMeExit);
    step([&] { Place(cmdFrame_, f.CmdTabs, tbPx); });
    step([&] { cmdDBAction_->setVisible(f.CmdDBVisible); });
    step([&] { Place(imgUpDnSplitter_, f.HHandle, tbPx); });
    step([&] { Place(rightFrame_, f.RightTabs, tbPx); });
    tsCmd_->setProperty("tag", QString());
    tsRight_->setProperty("tag", QString());
    step([&] { mfg_.ReSize(); });
    step([&] { ShowRightView(false); });
}

void frmMain::ArrangeWindowNow() {
    double l = vLeft_, t = hTop_;
    ArrangeWindow(l, t);
}

void frmMain::ShowRightView(bool IsSetFocus) {
    if (ResultTabKey() == "Grid") {
        rtbMessage_->hide();
        gridHost_->show();
        if (IsSetFocus && mfgRight_->isEnabled()) mfgRight_->setFocus();
    } else {
        gridHost_->hide();
        rtbMessage_->show();
        if (IsSetFocus && !rtbMessage_->isReadOnly()) rtbMessage_->setFocus();
    }
}

std::string frmMain::ResultTabKey() const { return FromQ(tsRight_->tabData(tsRight_->currentIndex()).toString()); }

void frmMain::SetResultTab(const std::string& key) {
    for (int i = 0; i < tsRight_->count(); ++i)
        if (FromQ(tsRight_->tabData(i).toString()) == key) {
            tsRight_->setProperty("tag", kSeeMeExit);
            tsRight_->setCurrentIndex(i);
            tsRight_->setProperty("tag", QString());
        }
}

void frmMain::AddCmdTab(const std::string& key, const std::string& caption, const std::string& toolTip) {
    for (int i = 0; i < tsCmd_->count(); ++i)
        if (FromQ(tsCmd_->tabData(i).toString()) == key) return;
    tsCmd_->setProperty("tag", kSeeMeExit);
    const int i = tsCmd_->addTab(ToQ(caption));
    tsCmd_->setTabData(i, ToQ(key));
    tsCmd_->setTabToolTip(i, ToQ(toolTip));
    tsCmd_->setCurrentIndex(i);
    tsCmd_->setProperty("tag", QString());
    ArrangeWindowNow();
}

void frmMain::RemoveCmdTab(const std::string& key) {
    for (int i = 0; i < tsCmd_->count(); ++i)
        if (FromQ(tsCmd_->tabData(i).toString()) == key) {
            tsCmd_->setProperty("tag", kSeeMeExit);
            tsCmd_->removeTab(i);
            tsCmd_->setProperty("tag", QString());
            break;
        }
    cboCmdDB_->clear();
    cmdDBAction_->setVisible(false);
    ArrangeWindowNow();
}

// ---------------------------------------------------------------- splitters

void frmMain::StartDrag(bool vertical, QPoint globalPos) {
    drag_ = vertical ? 1 : 2;
    dragStart_ = globalPos;
    if (vertical) {
        // The ghost bar over the handle, a little shorter than it.
        const QRect h = imgLeftRightSplitter_->geometry();
        dragBase_ = vLeft_;
        ghostX_ = vLeft_;
        picLeftRightSplitter_->setGeometry(h.x(), h.y(), h.width(), std::max(0, h.height() - Px(20)));
        picLeftRightSplitter_->raise();
        picLeftRightSplitter_->show();
    } else {
        const QRect h = imgUpDnSplitter_->geometry();
        dragBase_ = hTop_;
        ghostY_ = hTop_;
        rtbCmd_->setProperty("tag", kSeeMeExit);
        picUpDnSplitter_->setGeometry(h.x(), h.y(), std::max(0, h.width() - Px(20)), h.height());
        picUpDnSplitter_->raise();
        picUpDnSplitter_->show();
    }
}

void frmMain::DragTo(QPoint globalPos) {
    const int tbPx = tbTop_->isHidden() ? 0 : tbTop_->height();
    const int sbPx = sbBottom_->isHidden() ? 0 : sbBottom_->height();
    if (drag_ == 1) {
        ghostX_ = GhostBarPos(dragBase_, Tw(globalPos.x() - dragStart_.x()), Tw(client_->width()));
        picLeftRightSplitter_->move(Px(ghostX_), picLeftRightSplitter_->y());
    } else if (drag_ == 2) {
        ghostY_ = GhostBarPos(dragBase_, Tw(globalPos.y() - dragStart_.y()), Tw(client_->height() + tbPx + sbPx));
        picUpDnSplitter_->move(picUpDnSplitter_->x(), Px(ghostY_) - tbPx);
    }
}

void frmMain::EndDrag() {
    if (!drag_) return;
    const int which = drag_;
    drag_ = 0;
    double l = which == 1 ? ghostX_ : vLeft_;
    double t = which == 2 ? ghostY_ : hTop_;
    ArrangeWindow(l, t);
    ghostX_ = static_cast<int32_t>(std::lround(l));
    ghostY_ = static_cast<int32_t>(std::lround(t));
    picLeftRightSplitter_->hide();
    picUpDnSplitter_->hide();
    if (which == 2) rtbCmd_->setProperty("tag", QString());
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == client_ && e->type() == QEvent::Resize) {
        if (loaded_) ArrangeWindowNow();
        return false;
    }
    if (watched == imgLeftRightSplitter_ || watched == imgUpDnSplitter_) {
        const bool vertical = watched == imgLeftRightSplitter_;
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton) StartDrag(vertical, me->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            if (drag_) DragTo(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            EndDrag();
            return true;
        default:
            break;
        }
    }
    if (watched == this && e->type() == QEvent::Paint && !firstPaintSeen_) {
        firstPaintSeen_ = true;
        QTimer::singleShot(0, this, [this] { AfterFirstPaint(); });
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------- window state

void frmMain::SetToolBarShown(bool on) {
    MenuItem("mnuView_ToolBar")->setChecked(on);
    tbTop_->setVisible(on);
}

void frmMain::SetStatusBarShown(bool on) {
    MenuItem("mnuView_StatusBar")->setChecked(on);
    sbBottom_->setVisible(on);
}

void frmMain::LoadWindowState() {
    const WindowState s = ParseLastStatus(settings_.User("LastStatus"));
    SetToolBarShown(s.ToolBar);
    SetStatusBarShown(s.StatusBar);
    ghostX_ = s.X;
    ghostY_ = s.Y;
    // The splitters come back where they were left; a window state
    // without them keeps the designed positions.
    if (s.X > 0) vLeft_ = s.X;
    if (s.Y > 0) hTop_ = s.Y;
}

void frmMain::SaveWindowState() {
    if (!app_) return;
    WindowState s;
    s.ToolBar = MenuItem("mnuView_ToolBar")->isChecked();
    s.StatusBar = MenuItem("mnuView_StatusBar")->isChecked();
    s.X = ghostX_ ? ghostX_ : vLeft_;
    s.Y = ghostY_ ? ghostY_ : hTop_;
    const SaveLastStatusFields f = SaveLastStatusOf(s);
    auto rq = KelvoTxItems().Item(std::string("SaveLastStatus"))->SSReqTitle();
    auto set = [&](const char* n, const std::string& v) {
        if (rq->SubStrItems().Exists(n)) rq->SubStrItems().Item(std::string(n))->SetStrValue(v);
    };
    set("ToolBar", f.ToolBar);
    set("StatusBar", f.StatusBar);
    set("x", f.X);
    set("y", f.Y);
    app_->SaveLastStatus(*rq);
    // Kept here too, so that the next window state this window saves or
    // reads starts from what the user sees.
    settings_.SetUser("LastStatus", "<TB>" + std::string(s.ToolBar ? "1" : "0") + "</TB><SB>" +
                                        (s.StatusBar ? "1" : "0") + "</SB><x>" + f.X + "</x><y>" + f.Y + "</y>");
}

// ---------------------------------------------------------------- language

void frmMain::FillLanguageMenu() {
    QMenu* menu = LanguageMenu();
    const std::vector<int32_t> ids = ParseLangIDList(ml_.LangIDList());
    QList<QAction*> acts = menu->actions();
    for (std::size_t n = 0; n < ids.size(); ++n) {
        QAction* a;
        if (static_cast<int>(n) < acts.size()) {
            a = acts[static_cast<int>(n)];
        } else {
            a = menu->addAction(QString());
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, a] {
                Command("mnuFile_Language_Click", FromQ(a->text()), [this, a] {
                    tsCmd_->setProperty("tag", kSeeMeExit);
                    ChangeLanguage(a->data().toInt());
                    FillLanguageMenu();
                    tsCmd_->setProperty("tag", QString());
                });
            });
        }
        a->setText(ToQ(pax::GetLangInf(ids[n])));
        a->setData(ids[n]);
        a->setChecked(ids[n] == ml_.CurrentLangID());
    }
    acts = menu->actions();
    for (int i = static_cast<int>(ids.size()); i < acts.size(); ++i) {
        menu->removeAction(acts[i]);
        acts[i]->deleteLater();
    }
}

void frmMain::RetextFolders() {
    if (!app_) return;
    tvLeft_->setProperty("tag", kSeeMeExit);
    for (QTreeWidgetItemIterator it(tvLeft_); *it; ++it) {
        const std::string key = tvLeft_->KeyOf(*it);
        if (auto t = FolderTextOf(app_->GetTVKeyType(key))) {
            // A folder that shows a child count keeps it.
            const std::string old = FromQ((*it)->text(0));
            std::string text = MLText(t->first, t->second);
            const std::size_t open = old.rfind('(');
            if (open != std::string::npos && !old.empty() && old.back() == ')') {
                const std::string count = old.substr(open + 1, old.size() - open - 2);
                if (!count.empty() && std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    text += old.substr(open);
            }
            (*it)->setText(0, ToQ(text));
        }
    }
    tvLeft_->setProperty("tag", QString());
}

void frmMain::ChangeLanguage(int32_t LangID) {
    SetPointer(1);
    const int32_t st = ml_.ChangLang(LangID);
    if (st == 0 || st == 1) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName().isEmpty()) continue;
            QtMLForm form(w);
            ml_.RefreshBindForm(form, false);
        }
        setWindowTitle(ToQ((settings_.SysBool("IsDebug") ? "[PID=" + pax::ThreadIdText() + "]" : std::string()) +
                           MLText("_ProductName", "Kelvo浏览器")));
        if (app_) app_->ChangeLangInf(LangID);
        SayLetRunStatus(xpRunStatus_SayStatus, "", "");
        RetextFolders();
    } else {
        MsgBox(ml_.OptString() + "(" + std::to_string(st) + ")", 16, MLText("_ProductName", "Kelvo浏览器"));
    }
    SetPointer(0);
}

// ---------------------------------------------------------------- help, tips, about

void frmMain::OpenLangFile(const char* ext, const char* askKey, const char* askDefault, const char* titleKey,
                           const char* titleDefault, const char* filterKey, const char* filterDefault,
                           const char* filterExt, const std::function<void(const std::string&)>& open) {
    const int32_t lang = ml_.CurrentLangID() ? ml_.CurrentLangID() : pax::GetUserLangID();
    const auto names = LangFileCandidates(settings_.Sys("MLDictFilePath"), "Kelvo", lang, ext,
                                          pax::GetAboutLangIDList(lang));
    for (const auto& n : names)
        if (QFileInfo::exists(ToQ(n))) return open(n);
    if (MsgBox(MLText(askKey, askDefault), 4 + 32, MLText("_ProductName", "Kelvo浏览器")) != 6) return;
    const QString filter = ToQ(MLText(filterKey, filterDefault) + "(*." + filterExt + ");;" +
                               MLText("_AllFiles", "所有文件") + "(*)");
    const QString chosen = QFileDialog::getOpenFileName(
        this, ToQ(MLText(titleKey, titleDefault)), QFileInfo(ToQ(names.back())).absolutePath(), filter);
    if (chosen.isEmpty() || !QFileInfo::exists(chosen)) return;
    open(FromQ(chosen));
}

void frmMain::Help() {
    OpenLangFile(".chm", "_ThisLangChmFileNotFound", "当前语言版本的帮助文件找不到,是否打开其他语言版本的帮助文件?",
                 "_OpenHelpFile", "打开帮助文件", "_CHM_File", "CHM文件", "chm",
                 [](const std::string& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(path))); });
}

void frmMain::ShowTips() {
    OpenLangFile(".tip", "_ThisLangTipFileNotFound",
                 "当前语言版本的每日提示文件找不到,是否打开其他语言版本的每日提示文件?", "_OpenTipFile",
                 "打开每日提示文件", "_TIP_File", "TIP文件", "tip", [this](const std::string& path) {
                     std::vector<std::string> tips;
                     std::string err;
                     if (LoadTips(path, tips, err) != 0) return;
                     // A window without tips closes itself: none is shown.
                     if (tips.empty()) return;
                     if (tip_) tip_->close();
                     tip_ = new frmTip(std::move(tips), false, settings_.UserBool("IsShowTips"), this);
                     tip_->setAttribute(Qt::WA_DeleteOnClose);
                     ml_.BindForm("frmTip");
                     QtMLForm form(tip_);
                     ml_.RefreshBindForm(form, false);
                     connect(tip_, &QDialog::finished, this, [this](int) {
                         if (!tip_ || !tip_->IsShowTipsChanged()) return;
                         settings_.SetUser("IsShowTips", tip_->IsShowTips());
                         std::string opt;
                         settings_.SaveUser(opt);
                     });
                     tip_->show();
                 });
}

void frmMain::ShowAbout() {
    const std::string product = MLText("_ProductName", "Kelvo浏览器");
    std::string license, err;
    pax::ReadTextFile(pax::ProgramFolder() + "/License.txt", license, err, paxCodePage_Auto);
    frmAbout about(kelvo::qt::TreeImage("Root1"), this);
    ml_.BindForm("frmAbout");
    QtMLForm form(&about);
    ml_.RefreshBindForm(form, false);
    frmAbout::Texts t;
    t.ProductName = product;
    t.About = MLText("_About", "关于");
    t.Version = MLText("_Version", "版本");
    t.VersionNumber = settings_.Sys("Version");
    t.License = license;
    about.SetTexts(t);
    about.exec();
}

void frmMain::ToggleDebug() {
    QAction* a = MenuItem("mnuFile_Debug");
    if (app_) app_->SetIsDebug(a->isChecked());
}

std::string frmMain::MLPackage() {
    std::string out;
    QtMLForm main(this);
    out += ml_.MKDictString(main, true);
    frmSplash splash;
    QtMLForm s(&splash);
    out += ml_.MKDictString(s, true);
    frmTip tip({"-"}, false, true);
    QtMLForm t(&tip);
    out += ml_.MKDictString(t, true);
    frmAbout about(QIcon{});
    QtMLForm a(&about);
    out += ml_.MKDictString(a, true);
    return out;
}

void frmMain::ShowMLPackage() {
    QDialog d(this);
    d.setWindowTitle(MenuItem("mnuFile_GetMLPackage")->text());
    auto* text = new QPlainTextEdit(&d);
    text->setPlainText(ToQ(pax::ReplaceAll(MLPackage(), "\r\n", "\n")));
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(text);
    d.resize(700, 500);
    d.exec();
}

// ---------------------------------------------------------------- tree and grid wrappers' events

void frmMain::TreeEvents::CopyCells() { w_.CopyTreeName(); }
void frmMain::TreeEvents::LeftClick(int16_t, int16_t, float, float) { w_.TreeLeftClick(); }
void frmMain::TreeEvents::RighClick(int16_t, int16_t, float, float) { w_.TreeRightClick(); }
void frmMain::GridEvents::CopyCells() { w_.CopyGridArea(); }
void frmMain::GridEvents::RighClick(int16_t, int16_t, float, float) {
    w_.pmuQryResult_->popup(QCursor::pos());
}

void frmMain::CopyTreeName() {
    if (QTreeWidgetItem* i = tvLeft_->currentItem()) QApplication::clipboard()->setText(i->text(0));
}

void frmMain::CopyGridArea() { QApplication::clipboard()->setText(ToQ(mfg_.CopyMfgArea("\t", "\r\n"))); }

void frmMain::OnSelectNode() {
    if (!app_ || tvLeft_->Tag() == kSeeMeExit) return;
    tvLeft_->SetTag(kSeeMeExit);
    const std::string r = app_->GetTVKeyInf();
    if (r != "OK") {
        MsgBox(r, 16, MLText("_ProductName", "Kelvo浏览器"));
        SayMessage(xpMsgType_Fail, r, true, true, true);
    }
    tvLeft_->SetTag("");
    OptMenuForTvLeft(false);
}

void frmMain::TreeLeftClick() {
    if (!app_ || tvLeft_->Tag() == kSeeMeExit) return;
    tvLeft_->SetTag(kSeeMeExit);
    if (app_->CurrTVKeyType() == xpTreeViewKeyType_DBConn && tv_.IsNowCollapse) {
        tvLeft_->SelectNode(tv_.NowCollapseNodeKey);
        tv_.IsNowCollapse = false;
        app_->GetTVKeyInf();
    } else {
        OptMenuForTvLeft(false);
        tvLeft_->setFocus();
    }
    tvLeft_->SetTag("");
}

void frmMain::TreeRightClick() {
    if (!app_ || isBusy_) return;
    if (!TvLeftHasPopup(app_->CurrTVKeyType())) return;
    OptMenuForTvLeft(true);
    pmuBrowDB_->popup(QCursor::pos());
}
