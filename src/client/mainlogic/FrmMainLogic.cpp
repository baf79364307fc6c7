/*
 * Holds the main window's logic as plain values in, plain values out: splitter and pane geometry,
 * elapsed-time text, trimming and colouring the message pane, status rows, the menu, pop-up and
 * toolbar tables, which of their entries a state switches, the saved window state, language-file
 * and web-page choices, and message-box flag decoding. The tables are function-local statics built
 * once and returned by reference, and FrmCommands builds its controls from MainMenuEntries, the
 * two pop-up tables and ToolbarButtons. DisableMenuItems and EnableMenuItems name groups of
 * controls. TvLeftCommands lists groups to switch off, then the controls to switch back on for the
 * selected tree node. The enabled controls lie inside those groups, so the outcome depends on
 * applying the disables before the enables.
 */
#include "FrmMainLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>

#include "dialect/KelvoDialect.h"
#include "paxText.h"

namespace kelvo::frame {

// ---- layout ----

int32_t ClampClient(int32_t size) { return std::max(size, kMinClient); }

// Each side takes at least 90% of what is available and at least its wanted size, but never more
// than what is available. On 1920x1080 the result is min(1920, max(960, 1728)) = 1728 by min(1080,
// max(640, 972)) = 972. On 800x600 both sides cap at the screen: 800 by 600.
PxSize FirstWindowSize(int32_t availWidth, int32_t availHeight) {
    // Most of the screen, so that nothing needs widening; all of a small one.
    auto part = [](int32_t avail, int32_t want) {
        return std::min(avail, std::max(want, static_cast<int32_t>(avail * 0.9)));
    };
    return {part(availWidth, 960), part(availHeight, 640)};
}

// The tree width is held between a quarter and two-fifths of the client width. With ScaleWidth
// 1000: TreeWant 200 gives max(250, min(200, 400)) = 250, and TreeWant 600 gives 400.
int32_t FirstLeft(int32_t ScaleWidth, int32_t TreeWant) {
    const int32_t lo = ScaleWidth / 4, hi = ScaleWidth * 2 / 5;
    return std::max(lo, std::min(TreeWant, hi));
}

// The horizontal splitter starts a third of the way down the space between the toolbar and the
// status bar. With height 900, toolbar 30 and status bar 20: 30 + 850 / 3 = 313. When the bars
// leave no space, the space counts as 0 and the splitter sits under the toolbar.
int32_t FirstTop(int32_t ScaleHeight, int32_t ToolBarHeight, int32_t StatusBarHeight) {
    return ToolBarHeight + std::max(0, ScaleHeight - ToolBarHeight - StatusBarHeight) / 3;
}

// The clamped Left and Top are returned unrounded, so repeated drags keep their fractions, while
// every rectangle uses the rounded values L and T.
FrameLayout ArrangeFrame(double Left, double Top, const FrameMetrics& m) {
    FrameLayout f;
    const int32_t W = m.ScaleWidth, H = m.ScaleHeight;
    // The upper bound is applied last, as the window does: on a window too
    // small for both margins the splitter hugs the far edge.
    Left = std::min(std::max(Left, double(kMinLeft)), double(W - kMinLeft));
    Top = std::min(std::max(Top, double(kMinTop)), double(H - kMinTop));
    f.Left = Left;
    f.Top = Top;
    const int32_t L = static_cast<int32_t>(std::lround(Left));
    const int32_t T = static_cast<int32_t>(std::lround(Top));
    // The right column takes whatever width the tree and the vertical handle leave.
    const int32_t rightWidth = W - L - m.HandleWidth;

    // A hidden bar takes no height, so the panes start at 0 or reach the bottom edge.
    const int32_t tb = m.ToolBarVisible ? m.ToolBarHeight : 0;
    const int32_t sb = m.StatusBarVisible ? m.StatusBarHeight : 0;
    if (m.ToolBarVisible) f.ToolBar = {0, 0, W, m.ToolBarHeight, true};

    // The tree and the vertical handle both span the full height between the bars, with the handle
    // placed just right of the tree's width L.
    f.VHandle = {L, tb, m.HandleWidth, H - tb - sb, true};
    f.Tree = {0, tb, L, H - tb - sb, true};

    const bool cmd = m.HasCmdTabs;
    // The command tabs run from under the toolbar down to the splitter position T, so their height
    // is T - tb.
    if (cmd) f.CmdTabs = {L + m.HandleWidth, tb, rightWidth, T - tb, true};
    // The database list on the toolbar shows only when both the command tabs and the toolbar are
    // there.
    f.CmdDBVisible = cmd && m.ToolBarVisible;

    if (cmd) f.HHandle = {L + m.HandleWidth, T, rightWidth, m.HandleHeight, true};
    // HHandle is set only on the command-tab branch. With command tabs, the result tabs begin
    // under the handle; otherwise they fill the whole right column between the bars.
    if (f.HHandle.Visible) {
        const int32_t top = f.HHandle.Top + f.HHandle.Height;
        f.RightTabs = {L + m.HandleWidth, top, rightWidth, H - top - sb, true};
    } else {
        f.RightTabs = {L + m.HandleWidth, tb, rightWidth, H - tb - sb, true};
    }
    return f;
}

// The pointer position is clamped into [kDragMargin, extent - kDragMargin]. The upper bound is
// checked last, so when extent is under twice the margin, the bar sits at extent - kDragMargin.
int32_t GhostBarPos(int32_t handlePos, int32_t pointerOffset, int32_t extent) {
    int32_t p = handlePos + pointerOffset;
    if (p < kDragMargin) p = kDragMargin;
    if (p > extent - kDragMargin) p = extent - kDragMargin;
    return p;
}

// ---- elapsed time ----

std::string UseTimeText(int64_t seconds) {
    // A negative count, for example after the clock steps back, shows as 00:00:00.
    if (seconds < 0) seconds = 0;
    // Each part is zero-padded to two digits and then cut to its last two, so hours past 99 show
    // only their last two digits. 3725 seconds gives "01:02:05".
    auto two = [](int64_t n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(n));
        std::string s = buf;
        return s.substr(s.size() - 2);
    };
    return two(seconds / 3600) + ":" + two((seconds % 3600) / 60) + ":" + two(seconds % 60);
}

// ---- message pane ----

namespace {

// The characters of a UTF-8 text with the line each one stands on.
struct CharLines {
    std::vector<std::size_t> byteOf;  // byte offset of each character
    std::vector<int32_t> lineOf;      // line of each character
};

CharLines Scan(std::string_view text) {
    CharLines c;
    int32_t line = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + len > text.size()) len = 1;
        c.byteOf.push_back(i);
        c.lineOf.push_back(line);
        // A break belongs to the line it ends; CR before LF is no break of
        // its own.
        if (b == '\n') ++line;
        else if (b == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')) ++line;
        i += len;
    }
    return c;
}

}  // namespace

// The result is how many line breaks DropLines should remove. lines is the line of the last
// character, so it is one less than the number of lines.
int32_t MessageLinesToCut(std::string_view text, int32_t MaxMsgRows) {
    if (text.empty()) return 0;
    const CharLines c = Scan(text);
    const int32_t n = static_cast<int32_t>(c.lineOf.size());
    const int32_t lines = c.lineOf.back();
    // Nothing is cut while the text fits in MaxMsgRows. The lines <= 0 test also keeps the
    // division below from reaching zero.
    if (lines <= MaxMsgRows || lines <= 0) return 0;
    const double target = lines - MaxMsgRows * 0.5;
    int32_t step = static_cast<int32_t>(std::lround(double(pax::LenA(text)) / lines));
    if (step < 1) step = 1;
    int32_t pos = 0;
    while (pos < n && c.lineOf[pos] < target) pos += step;
    int32_t line;
    if (pos >= n) {
        // The last step jumped past the end: cut after the first line that
        // reaches the target instead of emptying the pane.
        line = static_cast<int32_t>(std::ceil(target));
    } else {
        line = c.lineOf[pos];
    }
    // Everything up to the end of that line goes; at least the last line
    // stays.
    return std::min(line + 1, lines);
}

// Each pass removes the text through one line break, counting CR LF as one break and a lone CR or
// LF as one, as Scan does. If the text has fewer breaks than asked, the result is empty.
// "a\r\nb\nc" with 2 gives "c".
std::string DropLines(std::string_view text, int32_t lines) {
    std::size_t p = 0;
    for (int32_t i = 0; i < lines && p < text.size(); ++i) {
        std::size_t e = text.find_first_of("\r\n", p);
        if (e == std::string_view::npos) return {};
        p = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
    }
    return std::string(text.substr(p));
}

std::vector<MsgPiece> MessagePieces(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime,
                                    const std::string& TimeText) {
    // Type 1 uses the OK colour, 2 the failure colour and 3 the text colour. Any other type gets
    // Keep.
    MsgColorRole role = MsgType == 1 ? MsgColorRole::OK
                        : MsgType == 2 ? MsgColorRole::Fail
                        : MsgType == 3 ? MsgColorRole::Text
                                       : MsgColorRole::Keep;
    std::vector<MsgPiece> out;
    // With IsCrlf, OK and failure messages start after a blank line (two CR LFs), and other
    // messages after a single break.
    if (IsCrlf) out.push_back({(MsgType == 1 || MsgType == 2) ? "\r\n\r\n" : "\r\n", role});
    // The time stamp comes between the break and the message, as TimeText plus ":>", passed
    // through pax::StrAlign with width 28, in its own colour.
    if (IsTime) out.push_back({pax::StrAlign(TimeText + ":>", 28, 0), MsgColorRole::Time});
    out.push_back({MsgText, role});
    return out;
}

// Only the low 32 bits of the setting count. With the top bit set, the value names a system colour
// by its low byte. Otherwise the low byte is red, the next green and the next blue: 0x00FF8000
// gives R 0, G 128, B 255.
MsgColor ColorFromSetting(int64_t value) {
    MsgColor c;
    const uint32_t v = static_cast<uint32_t>(value);
    if (v & 0x80000000u) {
        c.IsSystem = true;
        c.SystemIndex = static_cast<int32_t>(v & 0xFFu);
        return c;
    }
    c.R = static_cast<uint8_t>(v & 0xFF);
    c.G = static_cast<uint8_t>((v >> 8) & 0xFF);
    c.B = static_cast<uint8_t>((v >> 16) & 0xFF);
    return c;
}

// ---- run status ----

std::optional<RunStatusInfo> RunStatusRow(int32_t status) {
    // The rows are indexed by status number, so their order must match the status values 0 to 8.
    // Each row gives the dictionary key, the default text, how the busy indicator changes, and a
    // trailing flag that is true for standby, cancel and the three failure rows.
    static const RunStatusInfo rows[] = {
        {"_Standby", "就绪", BusyChange::Stop, true},
        {"_QryRunning", "正在执行查询...", BusyChange::Start, false},
        {"_QryCancel", "中止执行", BusyChange::Stop, true},
        {"_DataRecved", "已返回数据...", BusyChange::None, false},
        {"_QryError", "查询出错", BusyChange::Stop, true},
        {"_DBConnecting", "正在连接数据库...", BusyChange::Start, false},
        {"_DBConnFail", "连接数据库失败", BusyChange::Stop, true},
        {"_Error", "错误", BusyChange::Stop, true},
        {"_Refreshing", "正在刷新...", BusyChange::Start, false},
    };
    if (status < 0 || status > 8) return std::nullopt;
    return rows[status];
}

// Whole "(&x)" groups are removed, a single '&' is dropped, and "&&" becomes one '&'. "刷新(&R)"
// gives "刷新", "&Language" gives "Language", and "Save && Exit" gives "Save & Exit".
std::string WithoutAccelerator(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // "(&E)" goes whole, as Chinese captions carry it.
        if (caption[i] == '(' && i + 3 < caption.size() && caption[i + 1] == '&' && caption[i + 3] == ')') {
            i += 3;
            continue;
        }
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// A given text always replaces the panel and carries busy. With no text given, a run that ended
// clears the panel only if its current text came from a step; otherwise the panel keeps what it
// shows.
PanelText PanelAfterRunStatus(const PanelText& now, const std::string& given, bool busy, bool ended) {
    if (!given.empty()) return {given, busy};
    if (ended && now.FromStep) return {};
    return now;
}

// ---- menus ----

const std::vector<MenuEntry>& MainMenuEntries() {
    // Level 0 opens a top menu and level 1 is one of its items. An empty name is a separator, and
    // the third text is the shortcut shown beside the caption. The order here is the menu's order
    // and the order of CommandControls.
    static const std::vector<MenuEntry> e = {
        {"mnuFile", "文件(&F)", "", 0},
        {"mnuFile_Debug", "调试开关(&D)", "", 1, true},
        {"mnuFile_ViewDebug", "查看调试文件(&V)", "", 1},
        {"mnuFile_GetMLPackage", "获取全部窗体的多语言包", "", 1},
        {"mnuFile_DebugSep", "", "", 1},
        {"mnuFile_Language", "&Language", "", 1},
        {"", "", "", 1},
        {"mnuFile_Inst", "Kelvo脚本部署向导(&I)...", "", 1},
        {"", "", "", 1},
        {"mnuFile_NewGroup", "新建组", "", 1},
        {"mnuFile_NewConn", "新建连接(&C)...", "", 1},
        {"mnuFile_CreateRemDB", "创建备注数据库", "", 1},
        {"mnuFile_ExportConnDef", "导出数据库连接定义文件", "", 1},
        {"", "", "", 1},
        {"mnuFile_ExportRem", "导出备注信息(&E)", "", 1},
        {"mnuFile_ImportRem", "导入备注信息", "", 1},
        {"mnuFile_ExportResult", "导出查询结果(&P)...", "", 1},
        {"", "", "", 1},
        {"mnuFile_NewScript", "新建脚本文件(&N)", "", 1},
        {"mnuFile_OpenScript", "打开脚本文件(&O)...", "", 1},
        {"mnuFile_SaveScript", "保存脚本文件(&S)", "", 1},
        {"mnuFile_SaveScriptAs", "脚本文件另存为(&A)...", "", 1},
        {"", "", "", 1},
        {"mnuFile_Property", "属性(&R)", "", 1},
        {"", "", "", 1},
        {"mnuFile_Exit", "退出(&X)", "", 1},

        {"mnuEdit", "编辑(&E)", "", 0},
        {"mnuEdit_Undo", "撤消(&U)", "", 1},
        {"", "", "", 1},
        {"mnuEdit_Cut", "剪切(&T)", "", 1},
        {"mnuEdit_Copy", "复制(&C)", "", 1},
        {"mnuEdit_Paste", "粘贴(&P)", "", 1},
        {"", "", "", 1},
        {"mnuEdit_UCase", "选定文本转换为大写", "Ctrl+U", 1},
        {"mnuEdit_LCase", "选定文本转换为小写", "Ctrl+I", 1},
        {"mnuEdit_FUCase", "选定文本转换为首字母大写", "Ctrl+O", 1},
        {"", "", "", 1},
        {"mnuEdit_Find", "查找(&F)", "", 1},
        {"mnuEdit_FindNext", "查找下一个(&N)", "F3", 1},
        {"mnuEdit_Replace", "替换(&R)", "", 1},
        {"", "", "", 1},
        {"mnuEdit_New", "新建(&N)...", "", 1},
        {"mnuEdit_Edit", "编辑(&E)...", "", 1},
        {"mnuEdit_Delete", "删除(&D)", "", 1},
        {"mnuEdit_Rename", "重命名", "", 1},

        {"mnuView", "查看(&V)", "", 0},
        {"mnuView_ToolBar", "工具栏(&T)", "", 1, true},
        {"mnuView_StatusBar", "状态栏(&S)", "", 1, true},
        {"mnuView_CmdWindow", "命令窗口(&C)", "", 1, true},
        {"", "", "", 1},
        {"mnuView_TextFont", "设置文本字体(&F)...", "", 1},
        {"", "", "", 1},
        {"mnuView_Refresh", "刷新(&R)", "F5", 1},

        {"mnuQuery", "查询(&Q)", "", 0},
        {"mnuQuery_Execute", "执行SQL语句(&R)", "Ctrl+E", 1},
        {"mnuQuery_Cancel", "中止语句执行(&C)", "", 1},
        {"mnuQuery_NextRecordset", "下一个结果集", "", 1},
        {"mnuQuery_History", "查询历史(&H)...", "Ctrl+H", 1},
        {"", "", "", 1},
        {"mnuQuery_AddNewRow", "增加新行(&N)", "Ctrl+N", 1},
        {"mnuQuery_EditMode", "进入编辑状态(&T)", "Ctrl+S", 1},
        {"mnuQuery_DelRow", "删除记录(&D)", "Ctrl+Y", 1},
        {"mnuQuery_MultiRows", "多行显示/编辑(&M)...", "Ctrl+M", 1},

        {"mnuHelp", "帮助(&H)", "", 0},
        {"mnuHelp_Topics", "帮助主题(&T)...", "", 1},
        {"", "", "", 1},
        {"mnuHelp_HomePage", "Kelvo主页", "", 1},
        {"mnuHelp_OnlineDoc", "在线文档", "", 1},
        {"mnuHelp_Support", "技术支持", "", 1},
        {"mnuHelp_Download", "下载最新版本(&D)", "", 1},
        {"", "", "", 1},
        {"mnuHelp_Tips", "显示每日提示(&T)", "", 1},
        {"mnuHelp_About", "关于...(&A)", "", 1},
    };
    return e;
}

const std::vector<MenuEntry>& TreePopupEntries() {
    // Each level-2 entry belongs to the nearest level-1 entry above it ("复制SQL语句到剪贴板" and
    // "浏览(&B)"). Those headings are sub-menus, which AddItems skips, while TvLeftCommands switches
    // them on with their children.
    static const std::vector<MenuEntry> e = {
        {"pmuBrowDB", "pmuBrowDB", "", 0},
        {"pmuBrowDB_Inst", "Kelvo脚本部署向导(&I)...", "", 1},
        {"", "", "", 1},
        {"pmuBrowDB_NewGroup", "新建组", "", 1},
        {"pmuBrowDB_NewConn", "新建数据库连接...", "", 1},
        {"pmuBrowDB_CreateRemDB", "创建备注数据库", "", 1},
        {"pmuBrowDB_ExportConnDef", "导出数据库连接定义文件", "", 1},
        {"", "", "", 1},
        {"pmuBrowDB_DisConn", "断开连接", "", 1},
        {"pmuBrowDB_ReConn", "重新连接", "", 1},
        {"", "", "", 1},
        {"pmuBrowDB_ExportRem", "导出备注信息(&E)", "", 1},
        {"pmuBrowDB_ImportRem", "导入备注信息", "", 1},
        {"", "", "", 1},
        {"pmuBrowDB_CopyName", "复制名称到剪贴板(&C)", "", 1},
        {"pmuBrowDB_CopyRemark", "复制备注到剪贴板", "", 1},
        {"pmuBrowDB_CopySQL", "复制SQL语句到剪贴板", "", 1},
        {"pmuBrowDB_SQL_CreateTab", "创建表", "", 2},
        {"pmuBrowDB_SQL_DropTab", "删除表", "", 2},
        {"pmuBrowDB_SQL_Select", "查询(&S)", "", 2},
        {"pmuBrowDB_SQL_Insert", "插入(&I)", "", 2},
        {"pmuBrowDB_SQL_Update", "更新(&U)", "", 2},
        {"pmuBrowDB_SQL_Delete", "删除(&D)", "", 2},
        {"pmuBrowDB_SQL_CreateIdx", "创建索引", "", 2},
        {"pmuBrowDB_SQL_DropIdx", "删除索引", "", 2},
        {"pmuBrowDB_Browse", "浏览(&B)", "", 1},
        {"pmuBrowDB_Brow_TabContent", "表(视图)内容", "", 2},
        {"pmuBrowDB_Brow_TabStruct", "表(视图)结构", "", 2},
        {"pmuBrowDB_Brow_KeyIdx", "键和索引", "", 2},
        {"pmuBrowDB_Brow_DBConn", "数据库连接(&C)", "", 2},
        {"pmuBrowDB_Brow_DB", "数据库(&D)", "", 2},
        {"pmuBrowDB_Brow_UserTabs", "用户表(&T)", "", 2},
        {"pmuBrowDB_Brow_Views", "视图(&V)", "", 2},
        {"pmuBrowDB_Brow_SPs", "存储过程(&S)", "", 2},
        {"pmuBrowDB_Brow_SPPara", "存储过程参数", "", 2},
        {"", "", "", 1},
        {"pmuBrowDB_New", "新建(&N)...", "", 1},
        {"pmuBrowDB_Delete", "删除(&D)", "", 1},
        {"pmuBrowDB_Edit", "编辑(&E)...", "", 1},
        {"pmuBrowDB_Rename", "重命名(&M)", "", 1},
        {"pmuBrowDB_Refresh", "刷新(&F)", "", 1},
        {"", "", "", 1},
        {"pmuBrowDB_Property", "属性(&R)", "", 1},
    };
    return e;
}

const std::vector<MenuEntry>& ResultPopupEntries() {
    // Items listed in SameAsMenu run the main-menu command of the same meaning. The rest, such as
    // the copy and order items, run their own names.
    static const std::vector<MenuEntry> e = {
        {"pmuQryResult", "pmuQryResult", "", 0},
        {"pmuQryResult_Copy", "复制(&C)", "", 1},
        {"pmuQryResult_CopyColName", "复制列名", "", 1},
        {"pmuQryResult_CopyColNameData", "复制列名和数据", "", 1},
        {"pmuQryResult_ExportResult", "导出查询结果(&P)...", "", 1},
        {"", "", "", 1},
        {"pmuQryResult_OrderAsc", "按选中的列升序查询(&S)", "", 1},
        {"pmuQryResult_OrderDesc", "按选中的列降序查询", "", 1},
        {"pmuQryResult_RemAsColName", "用备注代替列名显示", "", 1},
        {"", "", "", 1},
        {"pmuQryResult_Refresh", "刷新(&R)", "", 1},
        {"pmuQryResult_Execute", "执行SQL语句(&R)", "", 1},
        {"pmuQryResult_NextRecordset", "下一个结果集", "", 1},
        {"", "", "", 1},
        {"pmuQryResult_MultiRows", "多行显示/编辑(&M)...", "", 1},
        {"", "", "", 1},
        {"pmuQryResult_EditMode", "进入编辑状态(&T)", "", 1},
        {"pmuQryResult_AddNewRow", "增加新行(&N)", "", 1},
        {"pmuQryResult_DelRow", "删除记录(&D)", "", 1},
    };
    return e;
}

const std::vector<std::string>& TopMenuNames() {
    // Group 9 of DisableMenuItems and EnableMenuItems switches exactly these top menus, and
    // TvLeftCommands re-enables them first.
    static const std::vector<std::string> n = {"mnuFile", "mnuEdit", "mnuView", "mnuQuery", "mnuHelp"};
    return n;
}

const std::vector<ToolButtonDef>& ToolbarButtons() {
    // An empty key is a separator. "CmdDB" is the database-list slot, which CommandControls and
    // group 10 both leave out.
    static const std::vector<ToolButtonDef> b = {
        {"Inst", "Kelvo脚本部署向导"},
        {"", ""},
        {"New", "新建脚本文件"},
        {"Open", "打开脚本文件"},
        {"Save", "保存脚本文件"},
        {"", ""},
        {"Property", "属性"},
        {"", ""},
        {"Cut", "剪切"},
        {"Copy", "复制"},
        {"Paste", "粘贴"},
        {"Delete", "删除"},
        {"Undo", "撤消"},
        {"Find", "查找"},
        {"", ""},
        {"Refresh", "刷新"},
        {"BrowTabContent", "浏览表内容"},
        {"AddNewRow", "插入新行"},
        {"EditMode", ""},
        {"", ""},
        {"SQL_Select", "键入 SELECT 语句"},
        {"SQL_Update", "键入 UPDATE 语句"},
        {"SQL_Insert", "键入 INSERT 语句"},
        {"SQL_Delete", "键入 DELETE 语句"},
        {"", ""},
        {"UCase", "选定文本转换为大写"},
        {"LCase", "选定文本转换为小写"},
        {"FUCase", "选定文本转换为首字母大写"},
        {"", ""},
        {"Execute", "执行SQL语句"},
        {"Cancel", "中止执行SQL语句"},
        {"NextRecordset", "显示下一个结果集"},
        {"", ""},
        {"Help", "帮助"},
        {"", ""},
        {"CmdDB", ""},
    };
    return b;
}

namespace {

std::vector<std::string> L(std::initializer_list<const char*> names) {
    return std::vector<std::string>(names.begin(), names.end());
}

// Every named entry below level 0 is included, sub-menu headings and their level-2 children too,
// so group 6 switches off the whole tree pop-up.
std::vector<std::string> PopupItems(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        if (e.Level > 0 && e.Name[0]) out.push_back(e.Name);
    return out;
}

}  // namespace

// The groups are: 1 editing, 2 the File menu, 3 query, 4 refresh, 5 script files, 6 the tree
// pop-up, 7 the result pop-up, 9 the top menus (also hiding pop-ups), 10 toolbar buttons. Group 8
// and unknown numbers switch nothing. IncludeTopMenu adds the group's top menu only for groups 1
// to 5, the only ones that set top.
CommandSwitch DisableMenuItems(int32_t lMenu, bool IncludeTopMenu) {
    CommandSwitch s;
    const char* top = nullptr;
    switch (lMenu) {
    case 1:
        s.Items = L({"mnuEdit_Undo", "mnuEdit_Cut", "mnuEdit_Copy", "mnuEdit_Paste", "mnuEdit_UCase", "mnuEdit_LCase",
                     "mnuEdit_FUCase", "mnuEdit_Find", "mnuEdit_FindNext", "mnuEdit_Replace", "mnuEdit_New",
                     "mnuEdit_Edit", "mnuEdit_Delete", "mnuEdit_Rename"});
        s.Buttons = L({"Copy", "Cut", "Delete", "Find", "Paste", "Undo", "UCase", "LCase", "FUCase"});
        top = "mnuEdit";
        break;
    case 2:
        s.Items = L({"mnuFile_Inst", "mnuFile_NewGroup", "mnuFile_NewConn", "mnuFile_CreateRemDB",
                     "mnuFile_ExportConnDef", "mnuFile_ExportRem", "mnuFile_ImportRem", "mnuFile_NewScript",
                     "mnuFile_OpenScript", "mnuFile_SaveScript", "mnuFile_SaveScriptAs", "mnuFile_Property",
                     "mnuFile_Exit", "mnuFile_Language"});
        top = "mnuFile";
        break;
    case 3:
        s.Items = L({"mnuQuery_Execute", "mnuQuery_Cancel", "mnuQuery_AddNewRow", "mnuQuery_EditMode",
                     "mnuQuery_DelRow", "mnuQuery_MultiRows", "mnuQuery_NextRecordset"});
        top = "mnuQuery";
        break;
    case 4:
        s.Items = L({"mnuView_Refresh"});
        top = "mnuView";
        break;
    case 5:
        s.Items = L({"mnuFile_NewScript", "mnuFile_OpenScript", "mnuFile_SaveScript", "mnuFile_SaveScriptAs"});
        s.Buttons = L({"New", "Open", "Save"});
        top = "mnuFile";
        break;
    case 6:
        s.Items = PopupItems(TreePopupEntries());
        break;
    case 7:
        // Group 7 leaves the result pop-up's multi-row item alone and adds the Query menu's
        // new-row item.
        for (const auto& n : PopupItems(ResultPopupEntries()))
            if (n != "pmuQryResult_MultiRows") s.Items.push_back(n);
        s.Items.push_back("mnuQuery_AddNewRow");
        break;
    case 8:
        break;
    case 9:
        s.Items = TopMenuNames();
        s.HidePopups = true;
        break;
    case 10:
        // Help and the deployment button stay usable, while separators and the database-list slot
        // are no buttons at all.
        for (const auto& b : ToolbarButtons()) {
            const std::string k = b.Key;
            if (!k.empty() && k != "Help" && k != "Inst" && k != "CmdDB") s.Buttons.push_back(k);
        }
        break;
    default:
        break;
    }
    if (IncludeTopMenu && top) s.Items.push_back(top);
    return s;
}

// Only groups 1, 4, 5, 8 and 9 enable anything, and each enables less than its disabling twin.
// Group 1 leaves find, replace, new, edit and rename to other rules (find comes from group 8).
// Group 4 turns on the view toggles but not refresh. Group 5 turns on new and open but not save.
CommandSwitch EnableMenuItems(int32_t lMenu) {
    CommandSwitch s;
    switch (lMenu) {
    case 1:
        s.Items = L({"mnuEdit_Undo", "mnuEdit_Cut", "mnuEdit_Copy", "mnuEdit_Paste", "mnuEdit_Delete", "mnuEdit_UCase",
                     "mnuEdit_LCase", "mnuEdit_FUCase"});
        s.Buttons = L({"Copy", "Cut", "Delete", "Paste", "Undo", "UCase", "LCase", "FUCase"});
        break;
    case 4:
        s.Items = L({"mnuView_CmdWindow", "mnuView_StatusBar", "mnuView_ToolBar"});
        break;
    case 5:
        s.Items = L({"mnuFile_NewScript", "mnuFile_OpenScript"});
        s.Buttons = L({"New", "Open"});
        break;
    case 8:
        s.Items = L({"mnuEdit_Find", "mnuEdit_FindNext", "mnuEdit_Replace"});
        s.Buttons = L({"Find"});
        break;
    case 9:
        s.Items = TopMenuNames();
        break;
    default:
        break;
    }
    return s;
}

namespace {

bool In(int32_t k, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), k) != set.end(); }
bool Between(int32_t k, int32_t a, int32_t b) { return k >= a && k <= b; }

}  // namespace

// Between takes the key types as numbers in their declared order, so a key type declared inside a
// range joins every rule that uses that range. both() adds a main-menu item and, only for the
// pop-up, its pop-up twin; a null menu name adds the pop-up item alone.
TvLeftPlan TvLeftCommands(const TvLeftState& s, bool pop) {
    TvLeftPlan p;
    // Groups 9, 10, 2, 1 and 4 are listed for switching off, plus the tree pop-up (6) when it is
    // opening. Everything below lists what comes back on.
    p.DisableGroups = {9, 10, 2, 1, 4};
    if (pop) p.DisableGroups.push_back(6);
    auto& items = p.Enable.Items;
    auto& buttons = p.Enable.Buttons;
    auto both = [&](const char* menu, const char* popup) {
        if (menu) items.push_back(menu);
        if (pop && popup) items.push_back(popup);
    };

    // The top menus, the language list, the deployment command and Exit come back for every node.
    for (const auto& t : TopMenuNames()) items.push_back(t);
    items.push_back("mnuFile_Language");
    both("mnuFile_Inst", "pmuBrowDB_Inst");
    buttons.push_back("Inst");
    items.push_back("mnuFile_Exit");

    const int32_t K = s.K;
    // The node's database dialect decides whether views, stored procedures and triggers offer New
    // and Edit.
    const bool scripts = kelvo::DialectOf(s.DBSType).EditsObjectScripts();
    // Remark-database commands appear only on a database node that has a connection, uses a remark
    // database and is not a system database.
    const bool rem = K == xpTreeViewKeyType_DB && s.HasConn && s.IsUseRemDB && !s.IsSysDB;
    // Local and system groups are excluded, so only a plain group can be renamed, and it can be
    // deleted only while it holds no definitions.
    const bool plainGroup = K == xpTreeViewKeyType_Group && !s.GroupIsLocal && !s.GroupIsSys;

    if (K == xpTreeViewKeyType_Root || K == xpTreeViewKeyType_Group) both("mnuFile_NewGroup", "pmuBrowDB_NewGroup");
    if (K == xpTreeViewKeyType_Group) both("mnuFile_NewConn", "pmuBrowDB_NewConn");
    if (rem) {
        both("mnuFile_CreateRemDB", "pmuBrowDB_CreateRemDB");
        both("mnuFile_ExportRem", "pmuBrowDB_ExportRem");
        both("mnuFile_ImportRem", "pmuBrowDB_ImportRem");
    }
    if (K == xpTreeViewKeyType_Root) both("mnuFile_ExportConnDef", "pmuBrowDB_ExportConnDef");
    if (In(K, {xpTreeViewKeyType_DBConn, xpTreeViewKeyType_DB, xpTreeViewKeyType_TabCol, xpTreeViewKeyType_Login,
               xpTreeViewKeyType_TabTrigger, xpTreeViewKeyType_DBUser, xpTreeViewKeyType_SysTabIdx,
               xpTreeViewKeyType_SysTabKey}) ||
        Between(K, xpTreeViewKeyType_SysTable, xpTreeViewKeyType_SysTabCol) ||
        Between(K, xpTreeViewKeyType_ViewCol, xpTreeViewKeyType_TabIdx) ||
        Between(K, xpTreeViewKeyType_SysTabTrigger, xpTreeViewKeyType_TabFK)) {
        both("mnuFile_Property", "pmuBrowDB_Property");
        buttons.push_back("Property");
    }
    if (In(K, {xpTreeViewKeyType_Views, xpTreeViewKeyType_SPs, xpTreeViewKeyType_TabTriggers}) && scripts) {
        both("mnuEdit_New", "pmuBrowDB_New");
        buttons.push_back("New");
    }
    // Delete is offered for a connection that is not connected, for a view, procedure or trigger,
    // and for an empty plain group.
    if ((K == xpTreeViewKeyType_DBConn && !s.Connected) ||
        In(K, {xpTreeViewKeyType_View, xpTreeViewKeyType_SP, xpTreeViewKeyType_TabTrigger}) ||
        (plainGroup && s.GroupTotalDCItems == 0))
        both("mnuEdit_Delete", "pmuBrowDB_Delete");
    if (In(K, {xpTreeViewKeyType_View, xpTreeViewKeyType_SP, xpTreeViewKeyType_TabTrigger}) && scripts)
        both("mnuEdit_Edit", "pmuBrowDB_Edit");
    if ((K == xpTreeViewKeyType_DBConn && !s.Connected) || plainGroup) both("mnuEdit_Rename", "pmuBrowDB_Rename");
    if (In(K,
           {xpTreeViewKeyType_DB, xpTreeViewKeyType_TabCols, xpTreeViewKeyType_TabIdxs, xpTreeViewKeyType_Monitor,
            xpTreeViewKeyType_Roles, xpTreeViewKeyType_TabCustQrys, xpTreeViewKeyType_Role, xpTreeViewKeyType_SrvRoles,
            xpTreeViewKeyType_SrvRoleMems, xpTreeViewKeyType_SrvRolePremis, xpTreeViewKeyType_TabKeys,
            xpTreeViewKeyType_TabChecks, xpTreeViewKeyType_RemoteSrvs, xpTreeViewKeyType_SrvDevices,
            xpTreeViewKeyType_Seqs, xpTreeViewKeyType_Functions, xpTreeViewKeyType_DBUserDTs}) ||
        Between(K, xpTreeViewKeyType_Tables, xpTreeViewKeyType_SPs) ||
        Between(K, xpTreeViewKeyType_Table, xpTreeViewKeyType_SP) ||
        Between(K, xpTreeViewKeyType_Logines, xpTreeViewKeyType_DBs) ||
        Between(K, xpTreeViewKeyType_Rules, xpTreeViewKeyType_TabTriggers)) {
        both("mnuView_Refresh", "pmuBrowDB_Refresh");
        buttons.push_back("Refresh");
    }
    // A connected connection offers opening and creating scripts from the File menu and the
    // toolbar, with no pop-up twins.
    if (K == xpTreeViewKeyType_DBConn && s.Connected) {
        items.push_back("mnuFile_OpenScript");
        items.push_back("mnuFile_NewScript");
        buttons.push_back("New");
        buttons.push_back("Open");
    }
    // The reconnect item is on every connection's pop-up. Its caption key is "_ReConn" when
    // connected and "_ToConn" otherwise, and disconnect appears only while connected.
    if (K == xpTreeViewKeyType_DBConn) {
        both(nullptr, "pmuBrowDB_ReConn");
        p.ReConnKey = s.Connected ? "_ReConn" : "_ToConn";
        p.ReConnDefault = s.Connected ? "重新连接" : "连接";
        if (s.Connected) both(nullptr, "pmuBrowDB_DisConn");
    }
    // The copy and SQL items exist only in the pop-up, so they are added only when it opens.
    if (pop) {
        if (In(K, {xpTreeViewKeyType_DBConn,       xpTreeViewKeyType_DB,           xpTreeViewKeyType_TabIdxCol,
                   xpTreeViewKeyType_TabCol,       xpTreeViewKeyType_Group,        xpTreeViewKeyType_Login,
                   xpTreeViewKeyType_TabTrigger,   xpTreeViewKeyType_DBUser,       xpTreeViewKeyType_SrvRole,
                   xpTreeViewKeyType_SrvRoleMem,   xpTreeViewKeyType_SrvRolePremi, xpTreeViewKeyType_SysTabIdx,
                   xpTreeViewKeyType_SysTabIdxCol, xpTreeViewKeyType_SysTabKey,    xpTreeViewKeyType_SysTabKeyCol,
                   xpTreeViewKeyType_RemoteSrv,    xpTreeViewKeyType_SrvDevice,    xpTreeViewKeyType_Seqs,
                   xpTreeViewKeyType_Function,     xpTreeViewKeyType_DBUserDT,     xpTreeViewKeyType_TabKeyCol,
                   xpTreeViewKeyType_DataType,     xpTreeViewKeyType_RoleMem}) ||
            Between(K, xpTreeViewKeyType_SysTable, xpTreeViewKeyType_SysTabCol) ||
            Between(K, xpTreeViewKeyType_ViewCol, xpTreeViewKeyType_TabIdx) ||
            Between(K, xpTreeViewKeyType_Role, xpTreeViewKeyType_TabCustQry) ||
            Between(K, xpTreeViewKeyType_SysTabTrigger, xpTreeViewKeyType_TabCheck) ||
            Between(K, xpTreeViewKeyType_TabKeyByRefFK, xpTreeViewKeyType_TabKeyByRefFKCol))
            items.push_back("pmuBrowDB_CopyName");
        if (In(K, {xpTreeViewKeyType_DBConn, xpTreeViewKeyType_DB, xpTreeViewKeyType_ViewCol, xpTreeViewKeyType_SPPara,
                   xpTreeViewKeyType_TabCol}) ||
            Between(K, xpTreeViewKeyType_Table, xpTreeViewKeyType_SP))
            items.push_back("pmuBrowDB_CopyRemark");
        // The SQL heading is enabled together with the statement items under it for tables and
        // views. Tables also get the create and drop items.
        if (K == xpTreeViewKeyType_Table || K == xpTreeViewKeyType_View) {
            for (const char* n : {"pmuBrowDB_CopySQL", "pmuBrowDB_SQL_Select", "pmuBrowDB_SQL_Update",
                                  "pmuBrowDB_SQL_Insert", "pmuBrowDB_SQL_Delete"})
                items.push_back(n);
        }
        if (K == xpTreeViewKeyType_Table)
            for (const char* n : {"pmuBrowDB_SQL_CreateIdx", "pmuBrowDB_SQL_DropIdx", "pmuBrowDB_SQL_CreateTab",
                                  "pmuBrowDB_SQL_DropTab"})
                items.push_back(n);
    }
    // brow() adds pop-up items only, but the BrowTabContent button is pushed for tables and views
    // even when no pop-up opens.
    if (Between(K, xpTreeViewKeyType_Tables, xpTreeViewKeyType_SP) || K == xpTreeViewKeyType_Group ||
        K == xpTreeViewKeyType_DBs) {
        if (pop) items.push_back("pmuBrowDB_Browse");
        auto brow = [&](const char* n) {
            if (pop) items.push_back(n);
        };
        switch (K) {
        case xpTreeViewKeyType_Tables: brow("pmuBrowDB_Brow_UserTabs"); break;
        case xpTreeViewKeyType_Views: brow("pmuBrowDB_Brow_Views"); break;
        case xpTreeViewKeyType_SPs: brow("pmuBrowDB_Brow_SPs"); break;
        case xpTreeViewKeyType_SysTable:
        case xpTreeViewKeyType_Table:
            brow("pmuBrowDB_Brow_TabStruct");
            brow("pmuBrowDB_Brow_KeyIdx");
            brow("pmuBrowDB_Brow_TabContent");
            buttons.push_back("BrowTabContent");
            break;
        case xpTreeViewKeyType_View:
            brow("pmuBrowDB_Brow_TabStruct");
            brow("pmuBrowDB_Brow_TabContent");
            buttons.push_back("BrowTabContent");
            break;
        case xpTreeViewKeyType_SP: brow("pmuBrowDB_Brow_SPPara"); break;
        case xpTreeViewKeyType_Group: brow("pmuBrowDB_Brow_DBConn"); break;
        case xpTreeViewKeyType_DBs: brow("pmuBrowDB_Brow_DB"); break;
        default: break;
        }
    }
    return p;
}

// Nodes of these key types open no pop-up at all; every other key type does.
bool TvLeftHasPopup(int32_t K) {
    return !In(K, {xpTreeViewKeyType_TabKeyByRefFKs, xpTreeViewKeyType_Manager, xpTreeViewKeyType_Monitor,
                   xpTreeViewKeyType_SrvRoleMems, xpTreeViewKeyType_SrvRolePremis, xpTreeViewKeyType_SysTabCols,
                   xpTreeViewKeyType_SysTabIdxs, xpTreeViewKeyType_SysTabKeys, xpTreeViewKeyType_TabKeyCols,
                   xpTreeViewKeyType_TabFKCols, xpTreeViewKeyType_SysTableUser, xpTreeViewKeyType_TableUser,
                   xpTreeViewKeyType_ViewUser, xpTreeViewKeyType_SPUser, xpTreeViewKeyType_SysTabTriggers,
                   xpTreeViewKeyType_DataTypes, xpTreeViewKeyType_RoleMems});
}

// ---- window state ----

namespace {

// The value of <name> in a tagged text; nullopt when the element is absent.
std::optional<std::string> Element(std::string_view text, const std::string& name) {
    // Only the first opening tag and the first closing tag after it are used, with no nesting.
    // "<tb>-1</TB>" asked for "TB" gives "-1".
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    // Element names (ASCII) compare without letter case; the lower-cased
    // copy keeps every byte where it is, so its positions hold in the text.
    const std::string lower = pax::LCaseAscii(text);
    const std::size_t b = lower.find(pax::LCaseAscii(open));
    if (b == std::string::npos) return std::nullopt;
    const std::size_t v = b + open.size();
    const std::size_t e = lower.find(pax::LCaseAscii(close), v);
    if (e == std::string::npos) return std::nullopt;
    return std::string(text.substr(v, e - v));
}

// A missing element gives false, and so does any exception the conversion throws.
bool BoolOf(const std::optional<std::string>& v) {
    if (!v) return false;
    try {
        return pax::ZoCBool(pax::Trim(*v));
    } catch (...) {
        return false;
    }
}

// A missing element gives 0, and so does any exception the conversion throws.
int32_t LongOf(const std::optional<std::string>& v) {
    if (!v) return 0;
    try {
        return pax::ZoCLng(pax::Trim(*v));
    } catch (...) {
        return 0;
    }
}

}  // namespace

// Any element that is missing or unreadable leaves its field false or 0.
WindowState ParseLastStatus(std::string_view text) {
    WindowState s;
    s.ToolBar = BoolOf(Element(text, "TB"));
    s.StatusBar = BoolOf(Element(text, "SB"));
    s.X = LongOf(Element(text, "x"));
    s.Y = LongOf(Element(text, "y"));
    return s;
}

SaveLastStatusFields SaveLastStatusOf(const WindowState& s) {
    // True is written as "-1" and false as "0", in the order toolbar, status bar, x, y.
    return {s.ToolBar ? "-1" : "0", s.StatusBar ? "-1" : "0", std::to_string(s.X), std::to_string(s.Y)};
}

// ---- services ----

std::string SortItems(std::string Value) {
    // Items are taken out with pax::XmlGetStr until it yields an empty text, so an empty item also
    // ends the collection. The sort compares pax::LCase copies and is stable, so items that differ
    // only in letter case keep their order.
    std::vector<std::string> items;
    for (;;) {
        std::string v = pax::XmlGetStr(Value, "Item");
        if (v.empty()) break;
        items.push_back(std::move(v));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const std::string& a, const std::string& b) { return pax::LCase(a) < pax::LCase(b); });
    std::string out;
    for (const auto& i : items) out += "<Item>" + i + "</Item>";
    return out;
}

// Only tags of 1 to 9 digits are taken, which keeps std::stoi within int range. Other tags are
// skipped, and an unclosed '<' ends the scan. "<12><ab><7>" gives {12, 7}.
std::vector<int32_t> ParseLangIDList(std::string_view list) {
    std::vector<int32_t> out;
    std::size_t p = 0;
    while ((p = list.find('<', p)) != std::string_view::npos) {
        const std::size_t e = list.find('>', p + 1);
        if (e == std::string_view::npos) break;
        const std::string_view part = list.substr(p + 1, e - p - 1);
        if (!part.empty() && part.size() < 10 &&
            std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            out.push_back(std::stoi(std::string(part)));
        p = e + 1;
    }
    return out;
}

// The requested ID comes first, then the group's IDs in order without repeats. Folder "lang",
// title "Main", ID 7, ext ".xml" and groups "<7><9>" give "lang/Main_7.xml" and then
// "lang/Main_9.xml".
std::vector<std::string> LangFileCandidates(const std::string& folder, const std::string& title, int32_t LangID,
                                            const std::string& ext, std::string_view groupIDs) {
    std::vector<int32_t> ids{LangID};
    for (int32_t id : ParseLangIDList(groupIDs))
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    std::vector<std::string> out;
    for (int32_t id : ids) out.push_back(folder + "/" + title + "_" + std::to_string(id) + ext);
    return out;
}

std::string WebPageUrl(int32_t page, int32_t LangID) {
    // The maker's site; ".example" names no real host until one is set.
    static const char* const kHost = "https://kelvo.tarvik.example";
    static const char* const kPaths[] = {"/", "/docs/", "/support/", "/download/"};
    // The four listed IDs take "/zh-tw", 2052 takes "/zh-cn", and every other ID takes "/en".
    const char* lang = In(LangID, {4, 1028, 3076, 5124}) ? "/zh-tw" : LangID == 2052 ? "/zh-cn" : "/en";
    // A page outside 0 to 3 falls back to the first path, so kPaths is never read out of range.
    if (page < 0 || page > 3) page = 0;
    return std::string(kHost) + lang + kPaths[page];
}

// The result is the dictionary key and default caption of a folder node. Several key types share
// one text, such as every column folder sharing "_Cols", and a type with no folder text gives
// nullopt.
std::optional<std::pair<const char*, const char*>> FolderTextOf(int32_t k) {
    using P = std::pair<const char*, const char*>;
    switch (k) {
    case xpTreeViewKeyType_Root: return P{"_Kelvo", "Kelvo"};
    case xpTreeViewKeyType_SysTables: return P{"_SysTables", "系统表"};
    case xpTreeViewKeyType_Tables: return P{"_Tables", "表"};
    case xpTreeViewKeyType_Views: return P{"_Views", "视图"};
    case xpTreeViewKeyType_SPs: return P{"_SPs", "存储过程"};
    case xpTreeViewKeyType_TabCols:
    case xpTreeViewKeyType_SysTabCols:
    case xpTreeViewKeyType_TabKeyCols:
    case xpTreeViewKeyType_TabFKCols: return P{"_Cols", "列"};
    case xpTreeViewKeyType_TabIdxs:
    case xpTreeViewKeyType_SysTabIdxs: return P{"_Indexes", "索引"};
    case xpTreeViewKeyType_TabFKs: return P{"_FKs", "外键"};
    case xpTreeViewKeyType_TabKeyByRefFKs: return P{"_ByRefFKs", "被引用"};
    case xpTreeViewKeyType_Logines: return P{"_Logines", "登录"};
    case xpTreeViewKeyType_DBUsers: return P{"_DBUsers", "数据库用户"};
    case xpTreeViewKeyType_Manager: return P{"_Manager", "管理"};
    case xpTreeViewKeyType_Monitor: return P{"_Monitor", "监控"};
    case xpTreeViewKeyType_Roles: return P{"_Roles", "角色"};
    case xpTreeViewKeyType_Rules: return P{"_Rules", "规则"};
    case xpTreeViewKeyType_Defaults: return P{"_Defaults", "默认值"};
    case xpTreeViewKeyType_TabTriggers:
    case xpTreeViewKeyType_SysTabTriggers: return P{"_TriItems", "触发器"};
    case xpTreeViewKeyType_TabCustQrys: return P{"_CustQrys", "定制查询"};
    case xpTreeViewKeyType_SrvRoles: return P{"_SrvRoles", "服务器角色"};
    case xpTreeViewKeyType_SrvRoleMems: return P{"_Members", "成员"};
    case xpTreeViewKeyType_SrvRolePremis: return P{"_Permissions", "权限"};
    case xpTreeViewKeyType_SysTabKeys:
    case xpTreeViewKeyType_TabKeys: return P{"_Keys", "键"};
    case xpTreeViewKeyType_TabChecks: return P{"_Checks", "Check约束"};
    case xpTreeViewKeyType_RemoteSrvs: return P{"_RemoteSrvs", "远程服务器"};
    case xpTreeViewKeyType_SrvDevices: return P{"_SrvDevices", "服务器设备"};
    case xpTreeViewKeyType_Seqs: return P{"_Seqs", "序列"};
    case xpTreeViewKeyType_Functions: return P{"_Functions", "函数"};
    case xpTreeViewKeyType_DBUserDTs: return P{"_DBUserDTs", "自定义数据类型"};
    case xpTreeViewKeyType_DataTypes: return P{"_DataTypes", "数据类型"};
    default: return std::nullopt;
    }
}

bool HasShutdownArg(const std::vector<std::string>& args) {
    // The switch counts at any position among the arguments.
    for (const auto& a : args)
        if (pax::IEquals(a, "/shutdown")) return true;
    return false;
}

}  // namespace kelvo::frame

namespace kelvo::frame {

// Bits 0 to 2 select the button set (above 5 falls back to 0). Bits 4 to 6 give the icon, kept
// only as 16, 32, 48 or 64. Bits 8 and 9 give the default button's index. 0x123 gives set 3, icon
// 32 and default 1. 0x201 gives set 1, but its default 2 lies past that set's two buttons, so the
// default becomes 0.
MsgBoxSpec DecodeMsgBoxFlags(int32_t flags) {
    MsgBoxSpec s;
    s.ButtonSet = flags & 0x7;
    if (s.ButtonSet > 5) s.ButtonSet = 0;
    s.Icon = flags & 0x70;
    if (s.Icon != 16 && s.Icon != 32 && s.Icon != 48 && s.Icon != 64) s.Icon = 0;
    const int32_t def = (flags & 0x300) >> 8;
    const int32_t count = static_cast<int32_t>(MsgBoxButtonCodes(s.ButtonSet).size());
    s.DefaultIndex = def < count ? def : 0;
    return s;
}

// Codes are in display order, and DefaultIndex counts into this list. Sets 0 and above 5 give the
// single code 1.
std::vector<int32_t> MsgBoxButtonCodes(int32_t ButtonSet) {
    switch (ButtonSet) {
    case 1: return {1, 2};
    case 2: return {3, 4, 5};
    case 3: return {6, 7, 2};
    case 4: return {6, 7};
    case 5: return {4, 2};
    default: return {1};
    }
}

// Escape answers 2 when the set has it, else 7, else the set's first code. Set 4 {6, 7} gives 7,
// and set 0 gives 1.
int32_t MsgBoxEscapeCode(int32_t ButtonSet) {
    const auto codes = MsgBoxButtonCodes(ButtonSet);
    for (int32_t c : {2, 7})
        if (std::find(codes.begin(), codes.end(), c) != codes.end()) return c;
    return codes.front();
}

}  // namespace kelvo::frame
