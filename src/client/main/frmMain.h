// The browser's main window. It is made of panes, each a class of its own:
// the tree on the left (TreePane), the command tabs over the command editor
// at the upper right (CmdPane), the result tabs over the grid and the
// message pane at the lower right (ResultPane), the two splitters between
// them (FrameSplitters), and the menus, pop-up menus and toolbar
// (CommandBar), whose every control runs a command of the one command
// registry (FrmCommands.h; the handlers are registered in
// frmMainCommands.cpp).
//
// The window itself keeps the frame: the status bar, the run status and
// busy state, the command groups, the layout of the panes, the window
// state, language, help and tips (frmMainHelp.cpp), start-up and shut-down
// (frmMainStart.cpp). It hosts the application object: every event the
// model raises lands here (frmMainEvents.cpp) and goes to the pane it is
// about. What the window decides lives in FrmMainLogic; this layer moves
// widgets.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BrowserSettings.h"
#include "DBApp.h"
#include "DBAppEvents.h"
#include "FrmCommands.h"
#include "FrmMainLogic.h"
#include "TreePane.h"
#include "ZoMLang.h"
#include "ZoMfgItem.h"
#include "ZoTreeViewItem.h"
#include "paxErr.h"

class CmdPane;
class frmHistory;
class CommandBar;
class FrameSplitters;
class QAction;
class QComboBox;
class QDialog;
class QFont;
class QLabel;
class QMenu;
class QPoint;
class QStatusBar;
class QTabBar;
class QTextEdit;
class QToolBar;
class QtKeyedTree;
class QtMfgGrid;
class ResultPane;
class TreePane;
class frmSplash;
class frmTip;

// How the program was started. The tests and the start-up benchmark turn
// off what would reach outside the process or wait for a person.
struct StartOptions {
    // Link to the coordinator (and start it when it is missing).
    bool LinkKelvoSrv = true;
    // Honour "IsShowTips" at start-up.
    bool ShowTips = true;
    // Show the window maximised.
    bool Maximize = true;
    // Called once the window stood on screen and painted.
    std::function<void()> OnFirstPaint;
};

class frmMain final : public QMainWindow, public pax::paxOptResult, public DBAppEvents, public TreePaneHost {
public:
    explicit frmMain(StartOptions opts = {});
    ~frmMain() override;

    // The load handler: the start-up steps in their order. False when the
    // program ends without a window ("/shutdown").
    bool FormLoad(const std::vector<std::string>& args);

    // ---- public state ----
    bool IsBusy() const noexcept override { return isBusy_; }
    bool RunIsCancel() const noexcept { return runIsCancel_; }
    void SetRunIsCancel(bool v) noexcept { runIsCancel_ = v; }
    DBApp* App() const noexcept override { return app_.get(); }
    BrowserSettings& Settings() noexcept { return settings_; }
    MultiLangApp& Dictionary() noexcept { return ml_; }

    // ---- export of a result ----
    // The whole result the grid shows (every page, fetched as the grid
    // pages) to a CSV, JSON or SQL file chosen in a save dialog, with a
    // progress window and Cancel; a cancelled or failed export writes no
    // file. The hook sees the progress window and the rows written so far
    // at each step (tests cancel through it).
    void ExportResult();
    std::function<void(QProgressDialog&, long)> ExportProgressHook;

    // ---- operations the other parts of the window call ----
    void SayMessage(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg) override;
    void SayLetRunStatus(int32_t lRunStatus, const std::string& OtherInf, const std::string& OtherInf1);
    void SayUseTime(int32_t Opt);
    void SetBusy(bool start);
    void DisableMenu(int32_t lMenu, bool IncludeTopMenu);
    void EnableMenu(int32_t lMenu);
    void ArrangeWindow(double& Left, double& Top);
    // Lays out with the current splitter handle positions.
    void ArrangeWindowNow();
    void ShowRightView(bool IsSetFocus);
    void LoadWindowState();
    void SaveWindowState();
    void FillLanguageMenu();
    void ChangeLanguage(int32_t LangID);
    void OptMenuForTvLeft(bool IsShowRightMenu) override;
    void ShowTips();
    std::string MLText(const std::string& Key, const std::string& Default, const std::string& Set = "Main") override;
    // Opens the tree's pop-up menu at the pointer (or, from the keyboard,
    // over the selected node).
    void PopupTreeMenu() override;
    void PopupTreeMenuAt(const QPoint& global) override;

    // ---- the tree (frmMainTree.cpp) ----
    // Loads what the selected node needs: opens its connection, reads its
    // folder or object once.
    void Opt_vLeft_NodeClick() override;
    // The changed-script check before a connection's script is replaced
    // (a new or an opened script file): asks to save a changed script,
    // Yes/No. False when the save was cancelled or failed.
    bool AskSaveChangedScript(DCItem& conn);

    // ---- the command window and the result grid (frmMainCmd.cpp, frmMainEdit.cpp) ----
    // Another command tab was chosen: its connection becomes the right-hand
    // one, the editor shows its script and the database list its databases.
    void OptTsCmdClick();
    // Fills the right side from DBApp::CurrRightView.
    void ShowRightDBConnInf(bool IsSetFocus);
    // Empties the grid (read-only, no rows, no result kept): what it
    // showed came through a connection that is closed now.
    void ClearGrid();
    void SetCurrRightView(xpRightView View);
    // The commands of the command editor.
    void OptMenuForRtbCmd(bool IsShowRightMenu);
    // Before exit: offers to save every changed script; true when one was.
    bool OptSQLCmdSave();
    // Saves a connection's script to its file (asking for one when it has
    // none, or always with forceDialog); false when cancelled or failed.
    bool SaveScript(DCItem& conn, bool forceDialog);
    // Opens a script file into the right-hand connection's script ("" asks).
    void OpenSQLFile(const std::string& path);
    // The name of the connection whose data the grid shows.
    const std::string& RightGridDCName() const noexcept { return rightGridDCName_; }
    // The file that keeps changed scripts over a hard close.
    std::string RecoveryFilePath() const;
    // Writes every changed script into the recovery file (a hard close).
    void WriteRecoveryFile();
    // Offers the scripts of the recovery file back (start-up), then drops it.
    void OfferRecoveredScripts();
    // The cell window as the window opens it: caption, text, edit mode ->
    // kept text (nullopt: discarded). Replaceable so that tests answer it.
    std::function<std::optional<std::string>(const std::string&, const std::string&, bool)> MultiEditHook;
    // The browse conditions of a table (true when the user chose to browse).
    std::function<bool(const std::shared_ptr<TabItem>&)> BrowTabSetHook;
    // The font dialog: false when cancelled.
    std::function<bool(QFont&)> FontDialogHook;

    // ---- commands ----
    // Every menu, pop-up and toolbar command with its handler and state.
    const kelvo::frame::CommandRegistry& Commands() const noexcept { return commands_; }
    // Runs a command as its menu item or button would, under the handler
    // convention (a failure shows in an error box titled with the
    // control's caption). A command without a handler, or a name that is
    // no command, runs nothing and says so in the message pane.
    kelvo::frame::CommandRegistry::RunResult RunCommand(const std::string& command);
    // The tool tip a menu item or toolbar button shows now.
    std::string ShownToolTip(kelvo::frame::ControlKind kind, const std::string& name) const;

    // ---- modal boxes (replaceable, so that tests answer them) ----
    // Prompt, style flags, title -> the pressed button's code.
    std::function<int32_t(const std::string&, int32_t, const std::string&)> MsgBoxHook;
    // Prompt, title, default -> the text typed (empty when cancelled).
    std::function<std::string(const std::string&, const std::string&, const std::string&)> InputBoxHook;
    // A file dialog: title, folder, filter ("text(*.x)|*.x|..."), proposed
    // name, save (true) or open -> the chosen path (empty when cancelled).
    std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&, bool)>
        FileDialogHook;
    // The dialogs of KelvoDialogs.h, replaceable the same way: the login
    // (true on OK), the connection settings (connection or null for a new
    // one, new, group; true when saved) and the properties of a node key.
    std::function<bool(DCItem&)> LoginDialogHook;
    std::function<bool(const std::shared_ptr<DCItem>&, bool, const std::string&)> ConnSetDialogHook;
    std::function<void(const std::string&)> PropertyHook;
    // The script editor over the current connection's object (kind, new,
    // view or procedure, trigger); true when the object was saved.
    std::function<bool(int32_t, bool, const std::shared_ptr<TabItem>&, const std::shared_ptr<TriItem>&)>
        ScriptEditHook;
    // The deployment wizard (FTP server, FTP path to fill in; true when it
    // was cancelled).
    std::function<bool(const std::string&, const std::string&)> InstWizardHook;
    // The statement history window, filled, instead of its modal run.
    std::function<void(frmHistory&)> HistoryHook;
    int32_t MsgBox(const std::string& Prompt, int32_t Buttons, const std::string& Title) override;
    std::string FileDialog(const std::string& Title, const std::string& Folder, const std::string& Filter,
                           const std::string& Name, bool Save);
    std::string InputBox(const std::string& Prompt, const std::string& Title, const std::string& Default);

    // ---- panes and controls, for the other parts of the window and the tests ----
    TreePane& TreeSide() const { return *tree_; }
    CmdPane& CmdSide() const { return *cmd_; }
    ResultPane& Results() const { return *result_; }
    QAction* MenuItem(const std::string& name) const;
    QMenu* Menu(const std::string& name) const;
    QAction* Button(const std::string& key) const;
    QLabel* Panel(const std::string& key) const;
    QtKeyedTree* Tree() const;
    QTextEdit* MessagePane() const;
    QTextEdit* CmdEditor() const;
    QTabBar* ResultTabs() const;
    QTabBar* CmdTabs() const;
    QtMfgGrid* Grid() const;
    QComboBox* CmdDB() const;
    QWidget* VSplitterHandle() const;
    QWidget* HSplitterHandle() const;
    QWidget* VGhostBar() const;
    QMenu* LanguageMenu() const;
    // Splitter positions in twips: where the handles stand and where the
    // ghost bars last stood (what the window state stores).
    int32_t HandleLeft() const noexcept;
    int32_t HandleTop() const noexcept;
    int32_t GhostLeft() const noexcept;
    int32_t GhostTop() const noexcept;
    int32_t StatusValue() const noexcept { return runStatus_; }
    // The text and line colours of the message pane.
    std::string MessageText() const;
    // The texts of every window of the program as a dictionary ("获取全部窗体的多语言包").
    std::string MLPackage();
    // Adds a command tab (key and caption = connection name).
    void AddCmdTab(const std::string& key, const std::string& caption, const std::string& toolTip);
    void RemoveCmdTab(const std::string& key);

    // ---- DBApp events ----
    void EventFrmMainSayMessage(xpMsgType& MsgType, std::string& MsgText, bool& IsCrlf, bool& IsTime,
                                bool& IsShowMsg) override;
    void EventFrmMainSayLetRunStatus(xpRunStatus& lRunStatus, std::string& OtherInf, std::string& OtherInf1) override;
    void EventFrmMainSayUseTime(xpSayUseTime& Opt) override;
    void EventFrmMainOptMenuForTvLeft(bool& IsShowRightMenu) override;
    void EventFrmMainShowRightDBConnInf(bool& IsSetFocus) override;
    void EventFrmMainGetValue(std::string& GetWhat, std::string& Value, std::string& Key) override;
    void EventFrmMainSetValue(std::string& SetWhat, std::string& Value, std::string& Key) override;
    void EventDelWebDCItem(std::string& DBConnName) override;
    void EventFrmMainDelTVLeftNodes(std::string& Key, bool& IncludeKeyNode) override;
    void EventLoadWebDCItemsOK() override;
    void EventDoSort(std::string& Value) override;
    void EventFrmSplashShowStep() override;
    void EventAddNewWebDCItem(DCItem& oWebDCItem) override;
    void EventFrmMainSetCurrRightView(xpRightView& CurrRightView) override;
    void EventDisConnKelvo(std::string& Key, std::string& DBConnName) override;
    void EventFrmMainOptTsCmdClick() override;
    void EventFrmMainTvLeftNodesAdd(std::string& Repltive, xpTreeRelationshipConstants& Relationship,
                                    std::string& Key, std::string& Text, std::string& Image,
                                    std::string& SelectedImage) override;
    void EventFrmMainTvLeftChgChildrenText(std::string& Key, int32_t& Children) override;
    void EventConnKelvo(DCItem& oWebDCItem, int32_t& Step, bool& IsReLogin, bool& IsChgInf, bool& IsExitSub,
                        std::string& OptString) override;
    void EventFrmMainDisableMenu(xpMenu& lMenu) override;
    void EventMsgBox(std::string& Prompt, int32_t& Buttons, std::string& Title, int32_t& MsgBoxRes) override;
    void EventInputBox(std::string& Prompt, std::string& Title, std::string& Default, int32_t& XPos, int32_t& YPos,
                       std::string& InputBoxRes) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // ---- building the window ----
    void BuildStatusBar();
    // Gives every command that is built its handler (frmMainCommands.cpp)
    // and shows the rest as not built yet.
    void RegisterCommands();
    // The tree's commands (frmMainTree.cpp).
    void RegisterTreeCommands();
    void TreeRefresh();
    void TreeDelete();
    void TreeRename();
    void TreeConnect(bool disconnectFirst);
    void TreeDisconnect();
    void TreeCopyRemark();
    void TreeCopySQL(int32_t WhatSQL);
    std::string RemarkFileFilter();
    void EndRemarksTransfer(bool failed, const std::string& failure, const std::string& what);
    void RunRemarksTransfer(DCItem& conn, const std::string& path, const std::string& splashText,
                            const std::string& what, const std::function<void(const std::string& path)>& transfer);
    // The splash over the window (mid-screen at start-up) with its progress
    // in `steps` steps (the model advances it), and its end.
    void ShowProgressSplash(const std::string& text, int32_t steps);
    void CloseProgressSplash();
    void TreeExportRemarks();
    void TreeImportRemarks();
    void TreeExportConnDef();
    void TreeNewConn();
    void TreeProperties();
    // "新建(&N)..." and "编辑(&E)..." on views, procedures and triggers.
    void TreeNewObject();
    void TreeEditObject();
    bool OpenScriptEditor(int32_t K, bool isNew, const std::shared_ptr<TabItem>& tab,
                          const std::shared_ptr<TriItem>& tri);
    // A save dialog that asks before overwriting; empty when cancelled.
    std::string AskSavePath(const std::string& Title, const std::string& Folder, const std::string& Filter,
                            std::string Name, bool KeepNameOnNo);
    // The current connection as the collection holds it.
    std::shared_ptr<DCItem> CurrConn() const;
    // A command handler: names itself, resets the result, and shows an
    // unexpected failure in an error box titled with Title.
    void Command(const char* name, const std::string& title, const std::function<void()>& body);
    // A command as the control `from` (null: code) runs it.
    kelvo::frame::CommandRegistry::RunResult RunCommandFrom(const std::string& command, QAction* from);
    // The caption that names a command in its error box.
    std::string CommandTitle(const std::string& command, QAction* from) const;

    // ---- the command window (frmMainCmd.cpp) ----
    void RegisterCmdCommands();
    void WireCmdWindow();
    void OptCboCmdDB();
    // The editor's text and selection into the script of the connection
    // whose script it shows.
    void StoreEditorScript();
    // Shows a connection's script in the editor.
    void LoadEditorScript(DCItem& conn);
    void ExecuteSQL();
    // The statement history of the editor's connection; a chosen statement
    // goes into the editor (and runs).
    void ShowHistory();
    void PutIntoEditor(const std::string& sql);
    void ShowNextRecordset();
    // The end row of a result was reached: the next page.
    void NextPage();
    void BrowseView(xpRightView view);
    void BrowseTabContent();
    void OrderByCols(bool desc);
    void ToggleRemarkTitles();
    // Switches the titles between names and remarks; false when the grid
    // does not show a whole table.
    bool SetRemarkTitles(bool on);
    void NewSQLFile();
    void RebuildRecentList();
    void OptMenuForMfgRight(bool IsShowRightMenu);
    void SetSaveCommands(bool on);
    void ChooseTextFont();
    // Opens the find window (modeless) in its find or replace layout.
    void ShowFindWindow(bool IsReplace);
    // "查找下一个(&N)" is on exactly while the find window holds a text that
    // is not blank.
    void UpdateFindNext();
    std::shared_ptr<DCItem> EditorConn() const;

    // ---- result editing (frmMainEdit.cpp) ----
    void EditModeToggle();
    void AddNewRowCmd();
    void DelRowCmd();
    void MultiRowsCmd();
    // Commits a new row being typed; false when that failed.
    bool PendingRowCheck();
    void OnCommitRow(int32_t Row, bool& IsCancel);
    void OnGetCellType(int32_t Row, int32_t Col, int32_t& CellType);
    bool CommitNewRow(int32_t NewRowNo);
    void OptMenuButtonForBrowTabContent();

    // ---- start-up steps ----
    void InitSettings();
    void InitMultiLang();
    void SplashStep(int32_t Pause);
    void AfterFirstPaint();
    void SetPointer(int kind);  // 0 default, 1 hourglass, 2 arrow with hourglass

    // ---- pieces ----
    void SetToolBarShown(bool on);
    void SetStatusBarShown(bool on);
    void Help();
    void OpenLangFile(const char* ext, const char* askKey, const char* askDefault, const char* titleKey,
                      const char* titleDefault, const char* filterKey, const char* filterDefault,
                      const char* filterExt, const std::function<void(const std::string&)>& open);
    void ToggleDebug();
    void ShowAbout();
    void ShowMLPackage();
    void OpenWebPage(int32_t page);

    // ---- DBApp-facing value handlers ----
    void SetValue(const std::string& SetWhat, const std::string& Value, const std::string& Key);
    std::string GetValue(const std::string& GetWhat, const std::string& Key);
    void HandlerFailed(const char* name, const std::string& detail, bool showInDebug);

    StartOptions opts_;
    BrowserSettings settings_;
    MultiLangApp ml_;
    std::unique_ptr<DBApp> app_;
    kelvo::frame::CommandRegistry commands_;
    QPointer<frmSplash> splash_;
    QPointer<frmTip> tip_;

    // panes and widgets
    QWidget* client_ = nullptr;
    std::unique_ptr<TreePane> tree_;
    std::unique_ptr<CmdPane> cmd_;
    std::unique_ptr<ResultPane> result_;
    FrameSplitters* splitters_ = nullptr;  // owned by the client area
    CommandBar* bar_ = nullptr;            // owned by the window
    QStatusBar* sbBottom_ = nullptr;
    std::map<std::string, QLabel*> panels_;  // status-bar panels by key
    std::set<std::string> stepPanels_;       // panels showing a step's text

    // state
    bool isBusy_ = false;
    bool runIsCancel_ = false;
    int32_t runStatus_ = 0;
    std::optional<std::chrono::steady_clock::time_point> useTimeStart_;
    std::string useTimeText_;
    bool closeWithoutAsking_ = false;
    bool closing_ = false;      // the shut-down sequence runs
    bool linking_ = false;      // the first link to the coordinator runs
    bool closePending_ = false;  // a close came while linking
    bool loaded_ = false;
    // No splitter position was stored: the first layout places it.
    bool firstLeft_ = false, firstTop_ = false;
    bool firstPaintSeen_ = false;
    int pointerKind_ = 0;

    // command window state
    std::string editorConn_;       // the connection whose script the editor shows
    std::string rightGridDCName_;  // the connection whose data the grid shows
    std::string shownTable_;       // "<table key><database><connection>" of a browsed table
    bool remarkTitles_ = false;    // the grid's titles show column remarks
    bool newRowFlag_ = false;      // "增加新行" was chosen and Enter or Down not yet released
    std::vector<QAction*> recentItems_;
    QPointer<QDialog> replace_;  // the find window over the command editor
    QAction* recentSep_ = nullptr;
};
