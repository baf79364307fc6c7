// What the main window decides, without the window: the layout of its
// regions and the splitter limits, the elapsed-time text, where the message
// pane is cut when it grows too long, how a run status turns into a busy
// state and a status text, which commands each command group and each kind
// of selected tree node switches, the window-state text, the sort service
// and the language list. The Qt window asks these functions and only moves
// widgets; the tests check them by tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::frame {

// ---- layout (twips; 15 twips are one logical pixel) ----

inline constexpr int32_t kTwipsPerPixel = 15;
// The smallest distance of a splitter from the window's edges while
// laying out, and while dragging.
inline constexpr int32_t kMinLeft = 1500;
inline constexpr int32_t kMinTop = 2000;
inline constexpr int32_t kDragMargin = 500;
// A client area is never laid out smaller than this in either direction.
inline constexpr int32_t kMinClient = 3000;
// The designed splitter positions and handle thickness.
inline constexpr int32_t kDesignLeft = 2280;
inline constexpr int32_t kDesignTop = 1800;
inline constexpr int32_t kHandleSize = 60;

struct TwipRect {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = false;
    bool operator==(const TwipRect&) const = default;
};

// What the layout needs to know about the window.
struct FrameMetrics {
    int32_t ScaleWidth = 0, ScaleHeight = 0;  // client area
    bool ToolBarVisible = true;
    int32_t ToolBarHeight = 0;
    bool StatusBarVisible = true;
    int32_t StatusBarHeight = 0;
    bool HasCmdTabs = false;  // the command tab strip holds at least one tab
    int32_t HandleWidth = kHandleSize;   // vertical splitter handle
    int32_t HandleHeight = kHandleSize;  // horizontal splitter handle
};

struct FrameLayout {
    double Left = 0, Top = 0;  // the clamped splitter positions
    TwipRect ToolBar, VHandle, Tree, CmdTabs, HHandle, RightTabs;
    bool CmdDBVisible = false;  // the current-database list in its toolbar slot
};

// A client size as the window lays it out: each side at least kMinClient.
int32_t ClampClient(int32_t size);

// ---- the first start (no window state stored yet) ----

// The window's size: nine tenths of the screen's available area each way,
// at least 960 x 640 pixels, never more than the screen has.
struct PxSize {
    int32_t Width = 0, Height = 0;
    bool operator==(const PxSize&) const = default;
};
PxSize FirstWindowSize(int32_t availWidth, int32_t availHeight);
// The vertical splitter (twips): the tree as wide as its deep nodes need
// (TreeWant), but at least a quarter and at most two fifths of the width.
int32_t FirstLeft(int32_t ScaleWidth, int32_t TreeWant);
// The horizontal splitter (twips): the command editor takes a third of the
// height between the toolbar and the status bar.
int32_t FirstTop(int32_t ScaleHeight, int32_t ToolBarHeight, int32_t StatusBarHeight);
// Clamps Left to [1500, ScaleWidth - 1500] and Top to [2000, ScaleHeight -
// 2000] (the lower bound wins on a small window) and places every region.
FrameLayout ArrangeFrame(double Left, double Top, const FrameMetrics& m);
// Where a dragged ghost bar stands: the handle's position plus the pointer
// offset, kept kDragMargin away from both edges of a window extent long.
int32_t GhostBarPos(int32_t handlePos, int32_t pointerOffset, int32_t extent);

// ---- elapsed time ----

// "HH:MM:SS" of whole seconds, each field the last two digits of its
// zero-padded number (100 hours and more show only the last two digits).
std::string UseTimeText(int64_t seconds);

// ---- message pane ----

// How many whole lines are cut from the top of the pane before the next
// message: none while the line number of the last character is at most
// MaxMsgRows; otherwise the cut lands at the first line start past the
// line reached by probing from the top in steps of (GB18030 bytes / lines)
// characters until the line number is at least lines - MaxMsgRows / 2.
// Lines are separated by LF (CR LF counts as one break).
int32_t MessageLinesToCut(std::string_view text, int32_t MaxMsgRows);
// The text with the first `lines` lines removed (what the pane keeps).
std::string DropLines(std::string_view text, int32_t lines);

// One piece of a message as the pane writes it.
enum class MsgColorRole { Time, OK, Fail, Text, Keep };
struct MsgPiece {
    std::string Text;
    MsgColorRole Role;
};
// A message as coloured pieces: the line breaks (two before an OK or Fail
// result, one before others, none without IsCrlf), then the time stamp
// TimeText + ":>" in a 28-character field, then the message. MsgType 1 OK,
// 2 Fail, 3 Text; any other type keeps the current colour.
std::vector<MsgPiece> MessagePieces(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime,
                                    const std::string& TimeText);

// A colour as the settings hold it: 0xBBGGRR, or a system colour index
// with the high bit set (0x80000000 + index).
struct MsgColor {
    bool IsSystem = false;
    int32_t SystemIndex = 0;
    uint8_t R = 0, G = 0, B = 0;
};
MsgColor ColorFromSetting(int64_t value);

// ---- run status and busy state ----

enum class BusyChange { None, Start, Stop };
struct RunStatusInfo {
    const char* Key;          // dictionary key in the set "Main"
    const char* DefaultText;  // Chinese default
    BusyChange Busy;          // what the status does to the busy state
    bool CancelOff;           // the Cancel commands are switched off
};
// The row of a status 0..8; nullopt for any other number.
std::optional<RunStatusInfo> RunStatusRow(int32_t status);

// A menu caption as a tool tip: "进入编辑状态(&E)" -> "进入编辑状态",
// "&Edit mode" -> "Edit mode" ("&&" stands for one "&").
std::string WithoutAccelerator(const std::string& caption);

// What a status-bar panel ("OtherInf", "OtherInf1") shows after a run
// status. A text given is shown, marked as a step's when the window is busy
// after the status. No text keeps the panel as it is, except that a step's
// text ("Reading the data types[...]") goes when a status ends the busy
// state: it would tell of a step that is over. A text set otherwise (the
// selected object's) stays.
struct PanelText {
    std::string Text;
    bool FromStep = false;
    bool operator==(const PanelText&) const = default;
};
PanelText PanelAfterRunStatus(const PanelText& now, const std::string& given, bool busy, bool ended);

// ---- commands ----

// One entry of a menu: a named item, a separator (empty name) or a
// sub-menu (its items follow with Level + 1).
struct MenuEntry {
    const char* Name;
    const char* Caption;
    const char* Shortcut;  // Qt key sequence text, "" for none
    int32_t Level;         // 0: a top menu or a pop-up menu itself
    bool Checkable = false;
};
// The main menu (five top menus) and the two pop-up menus, in order.
const std::vector<MenuEntry>& MainMenuEntries();
const std::vector<MenuEntry>& TreePopupEntries();    // pmuBrowDB
const std::vector<MenuEntry>& ResultPopupEntries();  // pmuQryResult
// The five top menus.
const std::vector<std::string>& TopMenuNames();

struct ToolButtonDef {
    const char* Key;      // "" for a separator
    const char* ToolTip;  // Chinese default, "" for none
};
// The toolbar's buttons in order, separators included; the last is the
// "CmdDB" slot of the current-database list.
const std::vector<ToolButtonDef>& ToolbarButtons();

// Items (menu entry names) and toolbar button keys a command group
// switches.
struct CommandSwitch {
    std::vector<std::string> Items;
    std::vector<std::string> Buttons;
    bool HidePopups = false;
};
// xpMenu groups 1..10 (9 also stands for Help); unknown groups switch
// nothing.
CommandSwitch DisableMenuItems(int32_t lMenu, bool IncludeTopMenu);
CommandSwitch EnableMenuItems(int32_t lMenu);

// The selected tree node as the tree-dependent commands see it.
struct TvLeftState {
    int32_t K = 0;                // key type of the node
    bool HasConn = false;         // a current connection exists
    bool Connected = false;       // ... and it is connected
    int32_t DBSType = 0;          // its database system
    bool IsUseRemDB = false;      // ... and it keeps remarks
    bool IsSysDB = false;         // the current database is a system one
    bool GroupIsLocal = false;    // the current group is a shipped one
    bool GroupIsSys = false;      // ... or "My Group" / "Sample Group"
    int32_t GroupTotalDCItems = 0;
};
struct TvLeftPlan {
    std::vector<int32_t> DisableGroups;  // DisableMenu(g, False) for each, in order
    CommandSwitch Enable;                // then these are switched on
    // Caption key and default of the pop-up's reconnect item.
    std::string ReConnKey, ReConnDefault;
};
TvLeftPlan TvLeftCommands(const TvLeftState& s, bool IsShowRightMenu);
// Key types whose right click shows no pop-up menu.
bool TvLeftHasPopup(int32_t K);

// ---- window state ("LastStatus") ----

struct WindowState {
    bool ToolBar = true;
    bool StatusBar = true;
    int32_t X = 0;
    int32_t Y = 0;
};
// Reads <TB>, <SB>, <x>, <y>; a missing or unreadable element reads as
// hidden (the bars) or 0 (the positions).
WindowState ParseLastStatus(std::string_view text);
// The four request fields of "SaveLastStatus": ToolBar and StatusBar as
// -1 or 0, x and y in decimal.
struct SaveLastStatusFields {
    std::string ToolBar, StatusBar, X, Y;
};
SaveLastStatusFields SaveLastStatusOf(const WindowState& s);

// ---- services ----

// EventDoSort: the <Item> elements of Value in case-insensitive order,
// duplicates kept in the order they came.
std::string SortItems(std::string Value);
// "<2052><1033>" -> {2052, 1033}; parts that are no number are skipped.
std::vector<int32_t> ParseLangIDList(std::string_view list);
// A language file and the ones that stand in for it: folder + "/" + title
// + "_" + id + ext for the language and then each id of its group (as
// GetAboutLangIDList gives it), without repeats.
std::vector<std::string> LangFileCandidates(const std::string& folder, const std::string& title, int32_t LangID,
                                            const std::string& ext, std::string_view groupIDs);
// The maker's pages by language: 0 home, 1 online documents, 2 support,
// 3 download.
std::string WebPageUrl(int32_t page, int32_t LangID);
// Folder texts by key type (the nodes re-texted after a language change);
// nullopt for a type without one. first: key, second: default.
std::optional<std::pair<const char*, const char*>> FolderTextOf(int32_t keyType);

// ---- command line ----

// True when an argument is "/shutdown" in any letter case.
bool HasShutdownArg(const std::vector<std::string>& args);

}  // namespace kelvo::frame

namespace kelvo::frame {

// ---- message boxes ----

// The platform's message-box style flags: the button set (0 OK, 1 OK
// Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No, 5 Retry Cancel),
// the icon (16 error, 32 question, 48 warning, 64 information) and the
// preselected button (0 first, 256 second, 512 third).
struct MsgBoxSpec {
    int32_t ButtonSet = 0;
    int32_t Icon = 0;
    int32_t DefaultIndex = 0;  // 0-based position in ButtonCodes
};
MsgBoxSpec DecodeMsgBoxFlags(int32_t flags);
// The answer codes of a button set in order: 1 OK, 2 Cancel, 3 Abort,
// 4 Retry, 5 Ignore, 6 Yes, 7 No.
std::vector<int32_t> MsgBoxButtonCodes(int32_t ButtonSet);
// What closing the box with Escape answers: Cancel when the set has it,
// else No, else the only button.
int32_t MsgBoxEscapeCode(int32_t ButtonSet);

}  // namespace kelvo::frame
