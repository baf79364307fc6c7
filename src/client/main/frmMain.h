// The browser's main window: toolbar, tree, command tabs over one editor,
// result tabs over the grid and the message pane, status bar, the two
// splitters, and the menus. It hosts the application object: every event
// the model raises lands here and is shown through the window's own
// operations (SayMessage, SayLetRunStatus, SetBusy, DisableMenu ...).
// What the window decides lives in FrmMainLogic; this class moves widgets.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrowserSettings.h"
#include "DBApp.h"
#include "DBAppEvents.h"
#include "FrmMainLogic.h"
#include "ZoMLang.h"
#include "ZoMfgItem.h"
#include "ZoTreeViewItem.h"
#include "paxErr.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTextEdit;
class QToolBar;
class QStatusBar;
class QtComboBox;
class QtKeyedTree;
class QtMfgGrid;
class QtTextBox;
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

class frmMain final : public QMainWindow, public pax::paxOptResult, public DBAppEvents {
public:
    explicit frmMain(StartOptions opts = {});
    ~frmMain() override;

    // The load handler: the start-up steps in their order. False when the
    // program ends without a window ("/shutdown").
    bool FormLoad(const std::vector<std::string>& args);

    // ---- public state ----
    bool IsBusy() const noexcept { return isBusy_; }
    bool RunIsCancel() const noexcept { return runIsCancel_; }
    void SetRunIsCancel(bool v) noexcept { runIsCancel_ = v; }
    DBApp* App() const noexcept { return app_.get(); }
    BrowserSettings& Settings() noexcept { return settings_; }
    MultiLangApp& Dictionary() noexcept { return ml_; }

    // ---- operations the other parts of the window call ----
    void SayMessage(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg);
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
    void OptMenuForTvLeft(bool IsShowRightMenu);
    void ShowTips();
    std::string MLText(const std::string& Key, const std::string& Default, const std::string& Set = "Main");

    // ---- modal boxes (replaceable, so that tests answer them) ----
    // Prompt, style flags, title -> the pressed button's code.
    std::function<int32_t(const std::string&, int32_t, const std::string&)> MsgBoxHook;
    // Prompt, title, default -> the text typed (empty when cancelled).
    std::function<std::string(const std::string&, const std::string&, const std::string&)> InputBoxHook;
    int32_t MsgBox(const std::string& Prompt, int32_t Buttons, const std::string& Title);
    std::string InputBox(const std::string& Prompt, const std::string& Title, const std::string& Default);

    // ---- controls, for the other parts of the window and the tests ----
    QAction* MenuItem(const std::string& name) const;
    QMenu* Menu(const std::string& name) const;
    QAction* Button(const std::string& key) const;
    QLabel* Panel(const std::string& key) const;
    QtKeyedTree* Tree() const { return tvLeft_; }
    QTextEdit* MessagePane() const { return rtbMessage_; }
    QTextEdit* CmdEditor() const { return rtbCmd_; }
    QTabBar* ResultTabs() const { return tsRight_; }
    QTabBar* CmdTabs() const { return tsCmd_; }
    QtMfgGrid* Grid() const { return mfgRight_; }
    QComboBox* CmdDB() const { return cboCmdDB_; }
    QWidget* VSplitterHandle() const { return imgLeftRightSplitter_; }
    QWidget* HSplitterHandle() const { return imgUpDnSplitter_; }
    QWidget* VGhostBar() const { return picLeftRightSplitter_; }
    QMenu* LanguageMenu() const;
    // Splitter positions in twips: where the handles stand and where the
    // ghost bars last stood (what the window state stores).
    int32_t HandleLeft() const noexcept { return vLeft_; }
    int32_t HandleTop() const noexcept { return hTop_; }
    int32_t GhostLeft() const noexcept { return ghostX_; }
    int32_t GhostTop() const noexcept { return ghostY_; }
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
    void EventFrmMainDisableMenu(xpMenu& lMenu) override;
    void EventMsgBox(std::string& Prompt, int32_t& Buttons, std::string& Title, int32_t& MsgBoxRes) override;
    void EventInputBox(std::string& Prompt, std::string& Title, std::string& Default, int32_t& XPos, int32_t& YPos,
                       std::string& InputBoxRes) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // ---- building the window ----
    void BuildWidgets();
    void BuildMenus();
    QMenu* BuildMenu(const std::vector<kelvo::frame::MenuEntry>& entries, QMenu* into, QWidget* owner);
    void BuildToolbar();
    void BuildStatusBar();
    void ConnectCommands();
    // A command handler: names itself, resets the result, and shows an
    // unexpected failure in an error box titled with Title.
    void Command(const char* name, const std::string& title, const std::function<void()>& body);
    // Runs the command of a menu item (also for its toolbar button).
    void RunCommand(const std::string& name);

    // ---- start-up steps ----
    void InitSettings();
    void InitMultiLang();
    void SplashStep(int32_t Pause);
    // The command editor's font from the settings.
    void ApplyCmdTextFont();
    void AfterFirstPaint();
    void OnSelectNode();
    void SetPointer(int kind);  // 0 default, 1 hourglass, 2 arrow with hourglass

    // ---- pieces ----
    void SetItemsEnabled(const kelvo::frame::CommandSwitch& s, bool on);
    void SetToolBarShown(bool on);
    void SetStatusBarShown(bool on);
    void RetextFolders();
    void AppendPiece(const std::string& text, const kelvo::frame::MsgPiece& piece);
    QColor PieceColor(kelvo::frame::MsgColorRole role) const;
    void TrimMessages();
    void SetResultTab(const std::string& key);
    std::string ResultTabKey() const;
    void DoShutdownLog();
    void Help();
    void OpenLangFile(const char* ext, const char* askKey, const char* askDefault, const char* titleKey,
                      const char* titleDefault, const char* filterKey, const char* filterDefault,
                      const char* filterExt, const std::function<void(const std::string&)>& open);
    void ToggleDebug();
    void ShowAbout();
    void ShowMLPackage();
    void StartDrag(bool vertical, QPoint globalPos);
    void DragTo(QPoint globalPos);
    void EndDrag();

    // ---- DBApp-facing value handlers ----
    void SetValue(const std::string& SetWhat, const std::string& Value, const std::string& Key);
    std::string GetValue(const std::string& GetWhat, const std::string& Key);
    void HandlerFailed(const char* name, const std::string& detail, bool showInDebug);

    // The tree wrapper's and the grid wrapper's events.
    class TreeEvents final : public ZoTreeViewItemEvents {
    public:
        explicit TreeEvents(frmMain& w) : w_(w) {}
        void CopyCells() override;
        void LeftClick(int16_t Button, int16_t Shift, float X, float Y) override;
        void RighClick(int16_t Button, int16_t Shift, float X, float Y) override;

    private:
        frmMain& w_;
    };
    class GridEvents final : public ZoMfgItemEvents {
    public:
        explicit GridEvents(frmMain& w) : w_(w) {}
        void CopyCells() override;
        void RighClick(int16_t Button, int16_t Shift, float X, float Y) override;

    private:
        frmMain& w_;
    };
    TreeEvents treeEvents_{*this};
    GridEvents gridEvents_{*this};
    void TreeLeftClick();
    void TreeRightClick();
    void CopyTreeName();
    void CopyGridArea();

    StartOptions opts_;
    BrowserSettings settings_;
    MultiLangApp ml_;
    std::unique_ptr<DBApp> app_;
    // The cell editors' adapters outlive the grid wrapper that drives them.
    std::unique_ptr<QtTextBox> txtCellAdapter_;
    std::unique_ptr<QtComboBox> cboCellAdapter_;
    ZoMfgItem mfg_;
    ZoTreeViewItem tv_;
    QPointer<frmSplash> splash_;
    QPointer<frmTip> tip_;

    // widgets
    QWidget* client_ = nullptr;
    QToolBar* tbTop_ = nullptr;
    QtKeyedTree* tvLeft_ = nullptr;
    QWidget* imgLeftRightSplitter_ = nullptr;
    QWidget* picLeftRightSplitter_ = nullptr;
    QWidget* cmdFrame_ = nullptr;
    QTabBar* tsCmd_ = nullptr;
    QTextEdit* rtbCmd_ = nullptr;
    QComboBox* cboCmdDB_ = nullptr;
    QAction* cmdDBAction_ = nullptr;
    QWidget* imgUpDnSplitter_ = nullptr;
    QWidget* picUpDnSplitter_ = nullptr;
    QWidget* rightFrame_ = nullptr;
    QTabBar* tsRight_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QtMfgGrid* mfgRight_ = nullptr;
    QLineEdit* txtCell_ = nullptr;
    QComboBox* cboCell_ = nullptr;
    QTextEdit* rtbMessage_ = nullptr;
    QStatusBar* sbBottom_ = nullptr;
    QMenu* pmuBrowDB_ = nullptr;
    QMenu* pmuQryResult_ = nullptr;
    std::map<std::string, QAction*> items_;    // menu items and menus by name
    std::map<std::string, QMenu*> menus_;      // menus by name
    std::map<std::string, QAction*> buttons_;  // toolbar buttons by key
    std::map<std::string, QLabel*> panels_;    // status-bar panels by key
    std::map<std::string, std::function<void()>> commands_;  // by menu item name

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
    bool firstPaintSeen_ = false;
    int32_t vLeft_ = kelvo::frame::kDesignLeft;  // handle positions (twips)
    int32_t hTop_ = kelvo::frame::kDesignTop;
    int32_t ghostX_ = 0, ghostY_ = 0;            // ghost bar positions (twips)
    // splitter dragging
    int drag_ = 0;  // 0 none, 1 vertical, 2 horizontal
    QPoint dragStart_;
    int32_t dragBase_ = 0;
    int pointerKind_ = 0;
};
