// What the main window decides, without the window: layout clamps and the
// splitter ghost bar, elapsed-time text, message-pane trimming (CJK text
// included), run status to busy state, the command groups and the
// tree-dependent commands, the command registry, window state, sorting,
// message-box flags and the browser's settings lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "BrowserSettings.h"
#include "FrmCommands.h"
#include "FrmMainLogic.h"
#include "TestHome.h"
#include "paxText.h"

using namespace kelvo::frame;
namespace fs = std::filesystem;

namespace {

// Linear search over the whole vector. It is true as soon as s occurs once, so a name that appears
// twice still counts only as present.
bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Counts only '\n', so a "\r\n" pair counts once. The number of lines in non-empty text is this
// count plus one, and the message-pane test adds that one itself.
int32_t LineCount(const std::string& text) { return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// ---- layout ----

TEST(FrameLayout, SplittersAreClampedToTheWindow) {
    // Splitter positions in twips go in as given, and the wanted positions are what ArrangeFrame
    // must return for a window of w by h. The cases fit a left bound of 1500 to w-1500 and a top
    // bound of 2000 to h-2000. For example, 9000 on a width of 10000 becomes 8500, and 1800 on a
    // height of 8000 becomes 2000.
    struct Case {
        double left, top;
        int32_t w, h;
        double wantLeft, wantTop;
    } cases[] = {
        {100, 100, 10000, 8000, 1500, 2000},
        {9000, 7000, 10000, 8000, 8500, 6000},
        {2280, 1800, 10000, 8000, 2280, 2000},
        {4000, 3000, 10000, 8000, 4000, 3000},
        // A window too small for both margins: the far edge wins.
        {100, 100, 3000, 3000, 1500, 1000},
    };
    // Each case starts from a fresh FrameMetrics with only the scale set, so bar heights and the
    // command-tab flag keep their default values.
    for (const auto& c : cases) {
        FrameMetrics m;
        m.ScaleWidth = c.w;
        m.ScaleHeight = c.h;
        // In the last case the lower and upper bounds cross: 1500 > 3000-1500 is false, but 2000 >
        // 3000-2000. The expected top of 1000 shows that the upper bound is applied after the
        // lower one.
        const FrameLayout f = ArrangeFrame(c.left, c.top, m);
        // Both messages print the case's input, so a failing row can be found among several
        // similar ones.
        EXPECT_EQ(f.Left, c.wantLeft) << c.left << "," << c.top << " on " << c.w << "x" << c.h;
        EXPECT_EQ(f.Top, c.wantTop) << c.left << "," << c.top << " on " << c.w << "x" << c.h;
    }
}

// The expected rectangles trace the arithmetic for a 10000 by 8000 window with a toolbar of 450
// and a status bar of 300. The space between the bars is 8000-450-300 = 7250, and the splitter
// handles are 60 thick.
TEST(FrameLayout, RegionsFollowTheBarsAndTheCommandTabs) {
    FrameMetrics m;
    m.ScaleWidth = 10000;
    m.ScaleHeight = 8000;
    m.ToolBarHeight = 450;
    m.StatusBarHeight = 300;

    // Without command tabs the results take the whole right side.
    FrameLayout f = ArrangeFrame(3000, 3000, m);
    // The toolbar spans the full width at y 0 and keeps its own height of 450.
    EXPECT_EQ(f.ToolBar, (TwipRect{0, 0, 10000, 450, true}));
    // The tree is as wide as the left splitter position (3000) and fills the 7250 twips between
    // the bars.
    EXPECT_EQ(f.Tree, (TwipRect{0, 450, 3000, 7250, true}));
    EXPECT_EQ(f.VHandle, (TwipRect{3000, 450, 60, 7250, true}));
    EXPECT_FALSE(f.CmdTabs.Visible);
    EXPECT_FALSE(f.HHandle.Visible);
    EXPECT_FALSE(f.CmdDBVisible);
    // The right side starts just past the vertical handle at 3000+60 = 3060 and takes the
    // remaining 10000-3060 = 6940.
    EXPECT_EQ(f.RightTabs, (TwipRect{3060, 450, 6940, 7250, true}));

    // With them the command area ends at the horizontal splitter.
    m.HasCmdTabs = true;
    f = ArrangeFrame(3000, 3000, m);
    // The command area runs from the toolbar's bottom at 450 down to the horizontal splitter at
    // 3000, so its height is 2550.
    EXPECT_EQ(f.CmdTabs, (TwipRect{3060, 450, 6940, 2550, true}));
    EXPECT_EQ(f.HHandle, (TwipRect{3060, 3000, 6940, 60, true}));
    // The results start below the handle at 3000+60 = 3060 and end at the status bar's top
    // (8000-300 = 7700), which gives a height of 4640.
    EXPECT_EQ(f.RightTabs, (TwipRect{3060, 3060, 6940, 4640, true}));
    EXPECT_TRUE(f.CmdDBVisible);

    // Hidden bars give their room back; the database list needs the toolbar.
    m.ToolBarVisible = false;
    m.StatusBarVisible = false;
    f = ArrangeFrame(3000, 3000, m);
    EXPECT_FALSE(f.ToolBar.Visible);
    EXPECT_EQ(f.Tree, (TwipRect{0, 0, 3000, 8000, true}));
    // With both bars hidden the results reach the window's bottom: 8000-3060 = 4940. The tree now
    // starts at 0 and is the full 8000 tall.
    EXPECT_EQ(f.RightTabs, (TwipRect{3060, 3060, 6940, 4940, true}));
    // Command tabs are still on here, yet the database list stays hidden because the toolbar that
    // carries it is hidden.
    EXPECT_FALSE(f.CmdDBVisible);

    // Client sizes below the minimum are raised to kMinClient, and larger ones such as 9000 pass
    // through unchanged.
    EXPECT_EQ(ClampClient(1200), kMinClient);
    EXPECT_EQ(ClampClient(9000), 9000);
}

TEST(FrameLayout, GhostBarKeepsAwayFromTheEdges) {
    // The ghost bar sits at the start position plus the drag distance, kept 500 away from either
    // edge. A drag ending at 200 stops at 500, one ending at 9900 stops at 10000-500 = 9500, and
    // 2280+1000 = 3280 is inside the range and stays.
    EXPECT_EQ(GhostBarPos(2280, 200 - 2280, 10000), 500);
    EXPECT_EQ(GhostBarPos(2280, 9900 - 2280, 10000), 9500);
    EXPECT_EQ(GhostBarPos(2280, 1000, 10000), 3280);
    // Released at 500, the layout puts the splitter at 1500.
    FrameMetrics m;
    m.ScaleWidth = 10000;
    m.ScaleHeight = 8000;
    // The ghost bar only keeps 500 from the edge. The release goes through ArrangeFrame, whose own
    // 1500 margin then moves the splitter.
    EXPECT_EQ(ArrangeFrame(GhostBarPos(2280, 200 - 2280, 10000), 2000, m).Left, 1500);
}

// ---- elapsed time ----

// The first start: a window from the screen, the tree as wide as a first
// session's deep names need within a quarter and two fifths of the width,
// the command editor a third of the height between the bars.
TEST(FrameLayout, TheFirstStartFitsTheScreen) {
    // The first three cases give 90% of each screen side, with at least 960 by 600 but never more
    // than the screen. That is why 1024x600 gets 960 and the full 600, and 800x480 gets the whole
    // screen.
    EXPECT_EQ(FirstWindowSize(1280, 800), (PxSize{1152, 720}));
    EXPECT_EQ(FirstWindowSize(1920, 1080), (PxSize{1728, 972}));
    EXPECT_EQ(FirstWindowSize(1024, 600), (PxSize{960, 600}));  // a small screen: 960 wide, all of its height
    EXPECT_EQ(FirstWindowSize(800, 480), (PxSize{800, 480}));
    // width is the window width in twips, and want is what the tree's names would need. left is
    // the clamped result: on 16000 the bounds are a quarter (4000) and two fifths (6400), and on
    // 3000 two fifths is 1200.
    struct Case {
        int32_t width, want, left;
    } cases[] = {
        {16000, 5400, 5400},  // what the names need
        {16000, 2000, 4000},  // at least a quarter
        {16000, 9000, 6400},  // at most two fifths
        {3000, 5400, 1200},
    };
    // The message prints the width and the wanted size together, since the same width appears in
    // several rows.
    for (const auto& c : cases) EXPECT_EQ(FirstLeft(c.width, c.want), c.left) << c.width << " " << c.want;
    // A height of 10000 with bars of 600 and 400 leaves 9000 between them. A third of that, 3000,
    // is added below the top bar's 600.
    EXPECT_EQ(FirstTop(10000, 600, 400), 600 + 9000 / 3);
    // When the bars take more than the whole height, the expected result is the top bar's height
    // alone, with nothing added below it.
    EXPECT_EQ(FirstTop(1000, 600, 600), 600);
}

// The cases show hours, minutes and seconds, each field kept to its last two digits. 366125
// seconds is 101 h 42 m 5 s, shown as 01:42:05, and 360000 is exactly 100 h, shown as 00:00:00.
// Negative input gives zeros.
TEST(UseTime, FieldsKeepTheirLastTwoDigits) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00"},       {59, "00:00:59"},      {3725, "01:02:05"},  {86399, "23:59:59"},
        {359999, "99:59:59"},  {360000, "00:00:00"},  {366125, "01:42:05"}, {-3, "00:00:00"},
    };
    // The seconds value is printed on failure because several rows produce the same text.
    for (const auto& [s, want] : cases) EXPECT_EQ(UseTimeText(s), want) << s;
}

// ---- message pane ----

TEST(MessagePane, TrimmingKeepsAboutHalfAndCutsAtALineStart) {
    // Each case is 120 numbered lines of one kind of text. The CJK and mixed rows check that
    // trimming counts lines and is not thrown off by multi-byte characters.
    struct Case {
        const char* what;
        std::string line;
    } cases[] = {
        {"ASCII", "2024-05-01 10:00:00.000:>  SELECT * FROM orders WHERE id = 42"},
        {"CJK", "2024-05-01 10:00:00.000:>  成功：影响行数 42，客户表已经更新完毕"},
        {"mixed", "状态 OK 行"},
    };
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < 120; ++i) text += (i ? "\n" : "") + std::to_string(i) + " " + c.line;
        // With a limit of 100 and 120 lines, the number to cut must leave between 45 and 50 lines.
        const int32_t cut = MessageLinesToCut(text, 100);
        // Because the test feeds the count from MessageLinesToCut straight into DropLines, the two
        // must agree on what a line is.
        const std::string kept = DropLines(text, cut);
        // One is added to the break count because the last kept line has no break after it.
        const int32_t keptLines = LineCount(kept) + 1;
        // The lower bound of 45 also checks that the cut was not made far too deep for multi-byte
        // lines.
        EXPECT_GE(keptLines, 45) << c.what;
        EXPECT_LE(keptLines, 50) << c.what;
        // The kept text starts with a whole line.
        EXPECT_EQ(kept.substr(0, kept.find(' ')), std::to_string(120 - keptLines)) << c.what;
    }
}

// Lines numbered 0 to 100 make 101 lines joined by "\r\n". The check shows that the limit compares
// against the last line's zero-based index, not the line count.
TEST(MessagePane, NothingIsCutUpToTheLimit) {
    std::string text;
    for (int i = 0; i <= 100; ++i) text += (i ? "\r\n" : "") + std::string("第") + std::to_string(i) + "行";
    EXPECT_EQ(MessageLinesToCut(text, 100), 0);  // the last character stands on line 100
    text += "\r\n再一行";
    EXPECT_GT(MessageLinesToCut(text, 100), 0);
    EXPECT_EQ(MessageLinesToCut("", 100), 0);
    // CR LF is one break.
    EXPECT_EQ(DropLines("a\r\nb\r\nc", 2), "c");
    // Asking to drop more lines than exist leaves empty text and does not fail.
    EXPECT_EQ(DropLines("a\nb", 5), "");
}

TEST(MessagePane, MessagesAreBrokenStampedAndColouredByType) {
    // Joins the pieces' texts with '|' so that the split into pieces is visible in one string.
    auto texts = [](const std::vector<MsgPiece>& p) {
        std::string s;
        for (const auto& x : p) s += x.Text + "|";
        return s;
    };
    // The time text "T" with its ":>" mark is padded to 28 characters. MessagePieces must produce
    // exactly this stamp.
    const std::string stamp = pax::StrAlign("T:>", 28, 0);
    EXPECT_EQ(stamp.size(), 28u);
    // An OK or Fail result gets a blank line before it, other types one break.
    auto ok = MessagePieces(1, "成功", true, true, "T");
    EXPECT_EQ(texts(ok), "\r\n\r\n|" + stamp + "|成功|");
    // The break and the message text of an OK result share its colour role, while the stamp uses
    // the time role.
    EXPECT_EQ(ok[0].Role, MsgColorRole::OK);
    EXPECT_EQ(ok[1].Role, MsgColorRole::Time);
    EXPECT_EQ(ok[2].Role, MsgColorRole::OK);
    EXPECT_EQ(texts(MessagePieces(2, "x", true, false, "T")), "\r\n\r\n|x|");
    // Without a stamp the message text is the second piece, and for type 2 it takes the fail role.
    EXPECT_EQ(MessagePieces(2, "x", true, false, "T")[1].Role, MsgColorRole::Fail);
    EXPECT_EQ(texts(MessagePieces(3, "select 1", true, true, "T")), "\r\n|" + stamp + "|select 1|");
    // With neither a break nor a stamp, only the text remains as a single piece.
    EXPECT_EQ(texts(MessagePieces(3, "x", false, false, "T")), "x|");
    // A type outside the coloured ones keeps the current colour.
    EXPECT_EQ(MessagePieces(7, "x", false, false, "T")[0].Role, MsgColorRole::Keep);
}

TEST(MessagePane, SettingColoursAreBGRorSystemIndexes) {
    // The byte order is blue, green, red from high to low. 0xFF0000 therefore sets only blue, 255
    // sets only red, and 0x8000 gives green 0x80.
    const MsgColor blue = ColorFromSetting(0xFF0000);
    EXPECT_FALSE(blue.IsSystem);
    EXPECT_EQ(blue.B, 255);
    EXPECT_EQ(blue.R, 0);
    const MsgColor red = ColorFromSetting(255);
    EXPECT_EQ(red.R, 255);
    EXPECT_EQ(ColorFromSetting(0x8000).G, 0x80);
    // A value with the top bit 0x80000000 set is not a colour but a system colour index, taken
    // from the low bits, here 1.
    const MsgColor sys = ColorFromSetting(0x80000001LL);
    EXPECT_TRUE(sys.IsSystem);
    EXPECT_EQ(sys.SystemIndex, 1);
}

// ---- run status ----

TEST(RunStatus, EachStatusDrivesTheBusyState) {
    // Statuses 0 to 8 each have a row. The ones that begin work (1, 5 and 8) start the busy state,
    // 3 leaves it as it is, and every other status stops it and switches Cancel off.
    struct Case {
        int32_t status;
        BusyChange busy;
        bool cancelOff;
        const char* text;
    } cases[] = {
        {0, BusyChange::Stop, true, "就绪"},         {1, BusyChange::Start, false, "正在执行查询..."},
        {2, BusyChange::Stop, true, "中止执行"},     {3, BusyChange::None, false, "已返回数据..."},
        {4, BusyChange::Stop, true, "查询出错"},     {5, BusyChange::Start, false, "正在连接数据库..."},
        {6, BusyChange::Stop, true, "连接数据库失败"}, {7, BusyChange::Stop, true, "错误"},
        {8, BusyChange::Start, false, "正在刷新..."},
    };
    for (const auto& c : cases) {
        // RunStatusRow returns an empty optional for unknown statuses. It is asserted here so the
        // checks below never dereference a missing row.
        auto row = RunStatusRow(c.status);
        ASSERT_TRUE(row) << c.status;
        EXPECT_EQ(row->Busy, c.busy) << c.status;
        EXPECT_EQ(row->CancelOff, c.cancelOff) << c.status;
        // The default text is compared character by character because DefaultText is a C string.
        EXPECT_STREQ(row->DefaultText, c.text);
    }
    // Both sides just outside 0..8 have no row.
    EXPECT_FALSE(RunStatusRow(-1));
    EXPECT_FALSE(RunStatusRow(9));
}

// ---- command groups ----

// A step's text ("Reading the data types[...]") goes with the step; a text
// set for itself (the selected object's) stays.
TEST(RunStatus, AStepsTextGoesWhenTheStepEnds) {
    // The second field marks text set by a busy step. own is text set for itself, which is never
    // taken away when a step ends.
    const PanelText none{}, step{"Reading the data types[demo]", true}, own{"http://h/k.php{[PHP]MySQL}", false};
    struct Case {
        PanelText now;
        std::string given;
        bool busy, ended;
        PanelText want;
    } cases[] = {
        {none, "Reading the data types[demo]", true, false, step},  // a busy status shows its step
        {step, "", false, true, none},                              // the step ended: its text goes
        {step, "", true, false, step},                              // still busy: it stays
        {own, "", false, true, own},                                // not a step's: it stays
        {step, "http://h/k.php{[PHP]MySQL}", false, true, own},     // a text given at the end is shown
        {own, "", true, false, own},
    };
    // PanelAfterRunStatus takes the current text, any text given with the status, and whether work
    // is busy or has ended. Given text replaces the current one. Step text is removed only when
    // the step has ended and nothing new was given.
    for (const auto& c : cases)
        EXPECT_EQ(PanelAfterRunStatus(c.now, c.given, c.busy, c.ended), c.want) << c.now.Text << " / " << c.given;
}

TEST(CommandGroups, ACaptionAsAToolTipLosesItsAccelerator) {
    // Three forms are covered: a trailing "(&E)" is dropped whole, a lone '&' before a letter
    // goes, and "&&" becomes one literal '&'. Text without '&' is returned unchanged.
    EXPECT_EQ(WithoutAccelerator("进入编辑状态(&E)"), "进入编辑状态");
    EXPECT_EQ(WithoutAccelerator("&Edit mode"), "Edit mode");
    EXPECT_EQ(WithoutAccelerator("Save && close"), "Save & close");
    EXPECT_EQ(WithoutAccelerator("进入浏览状态"), "进入浏览状态");
}

// The result pop-up's order items say what they do: a new query ordered by
// the selected columns.
TEST(CommandGroups, TheResultPopupOrdersByTheSelectedColumns) {
    // Entries with an empty name are skipped, and so are never indexed by name.
    std::map<std::string, std::string> caption;
    for (const auto& e : ResultPopupEntries())
        if (e.Name[0]) caption[e.Name] = e.Caption;
    EXPECT_EQ(caption["pmuQryResult_OrderAsc"], "按选中的列升序查询(&S)");
    EXPECT_EQ(caption["pmuQryResult_OrderDesc"], "按选中的列降序查询");
}

TEST(CommandGroups, EveryNameStandsInTheMenusOrOnTheToolbar) {
    std::set<std::string> items, buttons;
    // A name may occur only once across all three menus together, so the same name cannot sit in
    // two lists.
    for (const auto* list : {&MainMenuEntries(), &TreePopupEntries(), &ResultPopupEntries()})
        for (const auto& e : *list)
            if (e.Name[0]) {
                EXPECT_TRUE(items.insert(e.Name).second) << "twice: " << e.Name;
            }
    // Toolbar buttons with an empty key are left out of the set of valid keys.
    for (const auto& b : ToolbarButtons())
        if (b.Key[0]) buttons.insert(b.Key);
    // Every item and button a switch names must exist, so a mistyped name in the command tables
    // fails here.
    auto check = [&](const CommandSwitch& s, const std::string& what) {
        for (const auto& n : s.Items) EXPECT_TRUE(items.count(n)) << what << ": " << n;
        for (const auto& k : s.Buttons) EXPECT_TRUE(buttons.count(k)) << what << ": " << k;
    };
    // Groups 0 to 11 are checked both ways. The disable side is called with true so that top-level
    // menu names are included too.
    for (int g = 0; g <= 11; ++g) {
        check(DisableMenuItems(g, true), "disable " + std::to_string(g));
        check(EnableMenuItems(g), "enable " + std::to_string(g));
    }
    // Tree node kinds are checked both with and without the pop-up, on a connected remote database
    // of type 1, so that the most commands are enabled.
    for (int k : {0, 1, 2, 4, 5, 8, 9, 10, 27, 30, 39})
        for (bool pop : {false, true}) {
            TvLeftState s;
            s.K = k;
            s.HasConn = true;
            s.Connected = true;
            s.DBSType = 1;
            s.IsUseRemDB = true;
            check(TvLeftCommands(s, pop).Enable, "tree " + std::to_string(k));
        }
}

TEST(CommandGroups, SwitchesAsTheTableSays) {
    // 10: every button but Help and Inst (and the database list's slot).
    const CommandSwitch tb = DisableMenuItems(10, false);
    EXPECT_FALSE(Has(tb.Buttons, "Help"));
    EXPECT_FALSE(Has(tb.Buttons, "Inst"));
    EXPECT_FALSE(Has(tb.Buttons, "CmdDB"));
    for (const char* k : {"Cancel", "Execute", "New", "EditMode", "SQL_Delete", "NextRecordset"})
        EXPECT_TRUE(Has(tb.Buttons, k)) << k;
    // 9: the five top menus, and the pop-ups are hidden.
    const CommandSwitch top = DisableMenuItems(9, false);
    // Group 9 names exactly the top menus. Disabling it also hides the pop-ups, and enabling it
    // does not.
    EXPECT_EQ(top.Items, TopMenuNames());
    EXPECT_TRUE(top.HidePopups);
    EXPECT_EQ(EnableMenuItems(9).Items, TopMenuNames());
    EXPECT_FALSE(EnableMenuItems(9).HidePopups);
    // The top menu itself only when asked.
    EXPECT_FALSE(Has(DisableMenuItems(1, false).Items, "mnuEdit"));
    // The second argument adds the group's own top menu, here mnuEdit, to the items.
    EXPECT_TRUE(Has(DisableMenuItems(1, true).Items, "mnuEdit"));
    // 1 switches find off, but only 8 switches it on again.
    EXPECT_TRUE(Has(DisableMenuItems(1, false).Items, "mnuEdit_Find"));
    // Disabling and enabling are not symmetric: find is turned off by group 1 but turned on only
    // by group 8. Group 8 itself disables nothing.
    EXPECT_FALSE(Has(EnableMenuItems(1).Items, "mnuEdit_Find"));
    EXPECT_TRUE(Has(EnableMenuItems(8).Items, "mnuEdit_Find"));
    EXPECT_TRUE(DisableMenuItems(8, false).Items.empty());
    // 7: the result pop-up but its multi-row item, and the Query menu's new row.
    const CommandSwitch res = DisableMenuItems(7, false);
    // Group 7 leaves the multi-row item of the result pop-up on, while it takes the Query menu's
    // new-row item as well.
    EXPECT_FALSE(Has(res.Items, "pmuQryResult_MultiRows"));
    EXPECT_TRUE(Has(res.Items, "pmuQryResult_Copy"));
    EXPECT_TRUE(Has(res.Items, "mnuQuery_AddNewRow"));
    // 2 takes exit and the language menu too; 5 gives back new and open only.
    EXPECT_TRUE(Has(DisableMenuItems(2, false).Items, "mnuFile_Exit"));
    EXPECT_TRUE(Has(DisableMenuItems(2, false).Items, "mnuFile_Language"));
    EXPECT_FALSE(Has(EnableMenuItems(5).Items, "mnuFile_SaveScript"));
    // Enabling group 5 gives back only the New and Open buttons, in that order.
    EXPECT_EQ(EnableMenuItems(5).Buttons, (std::vector<std::string>{"New", "Open"}));
    EXPECT_EQ(EnableMenuItems(4).Items.size(), 3u);
    // A group number outside the table gives an empty switch and does not fail.
    EXPECT_TRUE(DisableMenuItems(42, true).Items.empty());
}

TEST(CommandGroups, TreeNodesSwitchTheirCommands) {
    struct Case {
        const char* what;
        TvLeftState s;
        bool pop;
        std::vector<const char*> on, off;
    };
    // root is a TvLeftState left at its defaults. The other states change only the fields a case
    // is about, copying a nearby state first.
    TvLeftState root;
    TvLeftState group;
    group.K = 27;
    TvLeftState localGroup = group;
    localGroup.GroupIsLocal = true;
    TvLeftState fullGroup = group;
    fullGroup.GroupTotalDCItems = 2;
    TvLeftState closed;
    closed.K = 1;
    closed.HasConn = true;
    // A closed connection of DBSType 9 is used, so connection commands are checked without any
    // type-specific ones.
    closed.DBSType = 9;
    TvLeftState open = closed;
    open.Connected = true;
    TvLeftState table;
    table.K = 8;
    table.HasConn = table.Connected = true;
    table.DBSType = 1;
    TvLeftState views = table;
    views.K = 5;
    TvLeftState oraViews = views;
    // The two view cases differ only in DBSType. New is on for type 1 and off for type 2.
    oraViews.DBSType = 2;
    TvLeftState db = table;
    db.K = 2;
    db.IsUseRemDB = true;
    TvLeftState sysDb = db;
    // A database marked as a system one loses the remark commands that the same remote database
    // otherwise has.
    sysDb.IsSysDB = true;
    const Case cases[] = {
        {"root", root, false, {"mnuFile_NewGroup", "mnuFile_ExportConnDef", "mnuFile_Exit", "mnuFile_Language"},
         {"mnuFile_NewConn", "mnuEdit_Delete", "mnuView_Refresh", "pmuBrowDB_NewGroup"}},
        {"group", group, true, {"mnuFile_NewConn", "pmuBrowDB_NewConn", "mnuEdit_Delete", "mnuEdit_Rename",
                                "pmuBrowDB_Brow_DBConn", "pmuBrowDB_CopyName"},
         {"mnuFile_ExportConnDef"}},
        {"local group", localGroup, true, {"mnuFile_NewConn"}, {"mnuEdit_Delete", "mnuEdit_Rename"}},
        {"group with connections", fullGroup, false, {"mnuEdit_Rename"}, {"mnuEdit_Delete"}},
        {"closed connection", closed, true, {"mnuEdit_Delete", "mnuEdit_Rename", "pmuBrowDB_ReConn",
                                             "mnuFile_Property"},
         {"pmuBrowDB_DisConn", "mnuFile_OpenScript", "mnuView_Refresh"}},
        {"open connection", open, true, {"pmuBrowDB_DisConn", "pmuBrowDB_ReConn", "mnuFile_OpenScript",
                                         "mnuFile_NewScript"},
         {"mnuEdit_Delete", "mnuEdit_Rename"}},
        {"table", table, true, {"pmuBrowDB_SQL_Select", "pmuBrowDB_SQL_CreateIdx", "pmuBrowDB_Brow_KeyIdx",
                                "mnuView_Refresh", "pmuBrowDB_CopyRemark"},
         {"mnuEdit_Delete", "mnuEdit_New"}},
        {"table, no pop-up", table, false, {"mnuView_Refresh"}, {"pmuBrowDB_SQL_Select", "pmuBrowDB_Refresh"}},
        {"SQL Server views", views, false, {"mnuEdit_New"}, {}},
        {"Oracle views", oraViews, false, {}, {"mnuEdit_New"}},
        {"database with remarks", db, true, {"mnuFile_CreateRemDB", "mnuFile_ExportRem", "pmuBrowDB_ImportRem"}, {}},
        {"system database", sysDb, true, {}, {"mnuFile_CreateRemDB", "mnuFile_ExportRem"}},
    };
    for (const auto& c : cases) {
        const TvLeftPlan p = TvLeftCommands(c.s, c.pop);
        for (const char* n : c.on) EXPECT_TRUE(Has(p.Enable.Items, n)) << c.what << " on: " << n;
        for (const char* n : c.off) EXPECT_FALSE(Has(p.Enable.Items, n)) << c.what << " off: " << n;
        // Group 6 is to be disabled exactly once when the node's plan is for the pop-up, and never
        // otherwise.
        EXPECT_EQ(std::count(p.DisableGroups.begin(), p.DisableGroups.end(), 6), c.pop ? 1 : 0) << c.what;
    }
    // The re-connect command's key depends on the state: "_ToConn" while the connection is closed
    // and "_ReConn" once it is open.
    EXPECT_EQ(TvLeftCommands(closed, true).ReConnKey, "_ToConn");
    EXPECT_EQ(TvLeftCommands(open, true).ReConnKey, "_ReConn");
    EXPECT_TRUE(Has(TvLeftCommands(table, false).Enable.Buttons, "BrowTabContent"));
    EXPECT_TRUE(Has(TvLeftCommands(root, false).Enable.Buttons, "Inst"));
    // Only some node kinds have a pop-up, for example 12 has one and 53 and 90 do not.
    EXPECT_TRUE(TvLeftHasPopup(12));
    EXPECT_FALSE(TvLeftHasPopup(53));
    EXPECT_FALSE(TvLeftHasPopup(90));
}

// ---- the command registry ----

TEST(CommandRegistry, EveryControlRunsOneCommandAndTheSameMeaningIsOneCommand) {
    // A default-built registry is enough here. CommandOf and HasControl are asked only about the
    // fixed mapping of names to commands, not about handlers.
    const CommandRegistry r;
    struct Case {
        ControlKind kind;
        const char* name;
        const char* command;  // "" for a name that runs no command
    } cases[] = {
        {ControlKind::Item, "mnuFile_Exit", "mnuFile_Exit"},
        {ControlKind::Item, "mnuView_Refresh", "mnuView_Refresh"},
        {ControlKind::Item, "pmuBrowDB_Refresh", "mnuView_Refresh"},
        {ControlKind::Button, "Refresh", "mnuView_Refresh"},
        {ControlKind::Item, "pmuBrowDB_Inst", "mnuFile_Inst"},
        {ControlKind::Button, "Inst", "mnuFile_Inst"},
        {ControlKind::Button, "New", "mnuFile_NewScript"},
        {ControlKind::Button, "Help", "mnuHelp_Topics"},
        {ControlKind::Button, "Cancel", "mnuQuery_Cancel"},
        {ControlKind::Button, "BrowTabContent", "pmuBrowDB_Brow_TabContent"},
        {ControlKind::Item, "pmuQryResult_MultiRows", "mnuQuery_MultiRows"},
        // The result pop-up copies the grid, the Edit menu the editor's text.
        {ControlKind::Item, "pmuQryResult_Copy", "pmuQryResult_Copy"},
        {ControlKind::Item, "mnuEdit_Copy", "mnuEdit_Copy"},
        // Buttons of their own: the edit keys and the statements for the editor.
        {ControlKind::Button, "Copy", "tbTop_Copy"},
        {ControlKind::Button, "Delete", "tbTop_Delete"},
        {ControlKind::Button, "SQL_Select", "tbTop_SQL_Select"},
        // Menus, sub-menus, separators and the database list's slot.
        {ControlKind::Item, "mnuFile", ""},
        {ControlKind::Item, "mnuFile_Language", ""},
        {ControlKind::Item, "mnuFile_DebugSep", ""},
        {ControlKind::Item, "pmuBrowDB", ""},
        {ControlKind::Item, "pmuBrowDB_CopySQL", ""},
        {ControlKind::Item, "pmuBrowDB_Browse", ""},
        {ControlKind::Button, "CmdDB", ""},
        // A button key is no menu item, nor the other way round.
        {ControlKind::Item, "Refresh", ""},
        {ControlKind::Button, "mnuView_Refresh", ""},
    };
    for (const auto& c : cases) {
        // Lookup is by kind and name together. This is why "Refresh" is a command only as a button
        // and "mnuView_Refresh" only as an item.
        EXPECT_EQ(r.CommandOf(c.kind, c.name), c.command) << c.name;
        // HasControl must be true exactly when CommandOf gives a non-empty command.
        EXPECT_EQ(r.HasControl(c.kind, c.name), c.command[0] != 0) << c.name;
    }
    // Every item of the menus that is neither a menu of its own nor a
    // separator is a control, and so is every button.
    auto items = [&](const std::vector<MenuEntry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const MenuEntry& e = entries[i];
            // An entry is a leaf unless the next entry is nested deeper. A leaf with a name and a
            // caption below level 0 must be a control, except mnuFile_Language, which the table
            // above maps to no command.
            const bool leaf = !(i + 1 < entries.size() && entries[i + 1].Level > e.Level);
            if (e.Level > 0 && e.Name[0] && e.Caption[0] && leaf && std::string(e.Name) != "mnuFile_Language") {
                EXPECT_TRUE(r.HasControl(ControlKind::Item, e.Name)) << e.Name;
            }
        }
    };
    items(MainMenuEntries());
    items(TreePopupEntries());
    items(ResultPopupEntries());
    for (const auto& b : ToolbarButtons()) {
        // CmdDB is left out because the database list's slot runs no command.
        if (b.Key[0] && std::string(b.Key) != "CmdDB") {
            EXPECT_TRUE(r.HasControl(ControlKind::Button, b.Key)) << b.Key;
        }
    }
}

TEST(CommandRegistry, ThePendingListNamesCommandsOnce) {
    const CommandRegistry r;
    std::set<std::string> seen;
    // Each pending command must be a registry command, listed once, and have non-empty BuiltBy
    // text. IsPendingCommand must agree with the list.
    for (const auto& p : PendingCommands()) {
        EXPECT_TRUE(r.IsCommand(p.Command)) << p.Command << " is no command";
        EXPECT_TRUE(seen.insert(p.Command).second) << p.Command << " twice";
        EXPECT_TRUE(p.BuiltBy[0]) << p.Command;
        EXPECT_TRUE(IsPendingCommand(p.Command));
    }
    // A command outside the list is not pending, whether or not the registry knows it.
    EXPECT_FALSE(IsPendingCommand("mnuFile_Exit"));
    EXPECT_FALSE(IsPendingCommand("mnuNoSuch"));
}

TEST(CommandRegistry, AControlIsOnOnlyWhileWantedAndBuilt) {
    CommandRegistry r;
    // Nothing is built in a fresh registry: wanted, yet off, with the note.
    EXPECT_TRUE(r.Wanted(ControlKind::Button, "Refresh"));
    EXPECT_FALSE(r.Enabled(ControlKind::Button, "Refresh"));
    EXPECT_TRUE(r.ShowsNotBuilt(ControlKind::Button, "Refresh"));
    int runs = 0;
    // Registering the handler turns on every control of the command that is still wanted.
    ASSERT_TRUE(r.Register("mnuView_Refresh", [&] { ++runs; }));
    // The command's three controls follow it, each by its own rule.
    EXPECT_TRUE(r.SetWanted(ControlKind::Item, "pmuBrowDB_Refresh", false));
    EXPECT_TRUE(r.Enabled(ControlKind::Button, "Refresh"));
    EXPECT_TRUE(r.Enabled(ControlKind::Item, "mnuView_Refresh"));
    EXPECT_FALSE(r.Enabled(ControlKind::Item, "pmuBrowDB_Refresh"));
    EXPECT_FALSE(r.Wanted(ControlKind::Item, "pmuBrowDB_Refresh"));
    // A control that is not wanted does not show the not-built note either.
    EXPECT_FALSE(r.ShowsNotBuilt(ControlKind::Item, "pmuBrowDB_Refresh"));
    // Another command's controls are untouched.
    EXPECT_FALSE(r.Enabled(ControlKind::Button, "Execute"));
    // Names that are no control change nothing.
    EXPECT_FALSE(r.SetWanted(ControlKind::Item, "mnuFile", false));
    // Every query about a name that is not a control returns false.
    EXPECT_FALSE(r.Wanted(ControlKind::Item, "mnuFile"));
    EXPECT_FALSE(r.Enabled(ControlKind::Item, "mnuFile"));
    EXPECT_FALSE(r.ShowsNotBuilt(ControlKind::Item, "mnuFile"));
    // Registering a handler and switching controls never runs it.
    EXPECT_EQ(runs, 0);
}

TEST(CommandRegistry, RunningCallsTheHandlerOrSaysWhyNot) {
    CommandRegistry r;
    std::vector<std::string> ran;
    // A handler may be registered only once, so the later attempts below fail while this first one
    // holds.
    ASSERT_TRUE(r.Register("mnuFile_Exit", [&] { ran.push_back("exit"); }));
    // One handler per command: a second claim, an unknown name and an empty
    // handler are refused, and the first handler stays.
    EXPECT_FALSE(r.Register("mnuFile_Exit", [&] { ran.push_back("other"); }));
    EXPECT_FALSE(r.Register("mnuNoSuch", [&] { ran.push_back("none"); }));
    // An empty std::function is refused. The command then stays unbuilt, as IsBuilt shows.
    EXPECT_FALSE(r.Register("mnuFile_NewConn", {}));
    EXPECT_FALSE(r.IsBuilt("mnuFile_NewConn"));
    // Run tells apart an unknown name from a known command without a handler. "Exit" is a button
    // key, not a command name, and so counts as unknown.
    struct Case {
        const char* command;
        CommandRegistry::RunResult want;
    } cases[] = {
        {"mnuFile_Exit", CommandRegistry::RunResult::Ran},
        {"mnuFile_NewConn", CommandRegistry::RunResult::NotBuilt},
        {"tbTop_Cut", CommandRegistry::RunResult::NotBuilt},
        {"mnuNoSuch", CommandRegistry::RunResult::Unknown},
        {"Exit", CommandRegistry::RunResult::Unknown},
        {"", CommandRegistry::RunResult::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(r.Run(c.command), c.want) << c.command;
    // Only the first handler ever ran, so the refused registrations did not replace it.
    EXPECT_EQ(ran, (std::vector<std::string>{"exit"}));
    // A failure inside a handler is the caller's to report.
    ASSERT_TRUE(r.Register("mnuHelp_About", [] { throw std::runtime_error("no about"); }));
    // Run lets the handler's exception pass to its caller and does not catch it.
    EXPECT_THROW(r.Run("mnuHelp_About"), std::runtime_error);
    // Commands come once each, in the order of their first control.
    const auto commands = r.Commands();
    EXPECT_EQ(std::set<std::string>(commands.begin(), commands.end()).size(), commands.size());
    EXPECT_EQ(commands.front(), "mnuFile_Debug");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "mnuView_Refresh"), 1);
}

// ---- window state ----

TEST(WindowStateText, ReadsBarsAndSplitters) {
    // The cases show how ParseLastStatus reads values. "1", "-1" and "TRUE" count as true, while
    // "0", "abc" and a missing tag count as false. Tags are matched regardless of case. A number
    // that does not parse or is too large gives 0.
    struct Case {
        const char* text;
        bool tb, sb;
        int32_t x, y;
    } cases[] = {
        {"<TB>1</TB><SB>1</SB>", true, true, 0, 0},
        {"<TB>1</TB><SB>1</SB><x>2280</x><y>1800</y>", true, true, 2280, 1800},
        {"<TB>0</TB><SB>-1</SB>", false, true, 0, 0},
        {"<TB>TRUE</TB><SB>abc</SB>", true, false, 0, 0},
        {"<tb>1</tb><x>oops</x><y>99999999999</y>", true, false, 0, 0},
        {"", false, false, 0, 0},
        // Letters whose lower case is shorter before the elements: the
        // values are still read where they are.
        {"<Note>\u212A\u212A\u0130</Note><X>12</X><Y>34</Y>", false, false, 12, 34},
    };
    for (const auto& c : cases) {
        // Each case is parsed from scratch. A missing X or Y stays 0 and a missing bar flag stays
        // false.
        const WindowState s = ParseLastStatus(c.text);
        EXPECT_EQ(s.ToolBar, c.tb) << c.text;
        EXPECT_EQ(s.StatusBar, c.sb) << c.text;
        EXPECT_EQ(s.X, c.x) << c.text;
        EXPECT_EQ(s.Y, c.y) << c.text;
    }
    // When saved, true becomes "-1" and false "0". The splitter positions are written as decimal
    // text.
    const SaveLastStatusFields f = SaveLastStatusOf({true, false, 2280, 1800});
    EXPECT_EQ(f.ToolBar, "-1");
    EXPECT_EQ(f.StatusBar, "0");
    EXPECT_EQ(f.X, "2280");
    EXPECT_EQ(f.Y, "1800");
}

// ---- services ----

TEST(Services, SortKeepsDuplicatesInCaseInsensitiveOrder) {
    // The comparison ignores case but keeps equal keys in their input order: "A" came before "a"
    // and stays before it. The CJK item sorts after the Latin ones.
    EXPECT_EQ(SortItems("<Item>b</Item><Item>A</Item><Item>a</Item>"), "<Item>A</Item><Item>a</Item><Item>b</Item>");
    EXPECT_EQ(SortItems("<Item>表</Item><Item>Zeta</Item><Item>alpha</Item>"),
              "<Item>alpha</Item><Item>Zeta</Item><Item>表</Item>");
    EXPECT_EQ(SortItems(""), "");
}

TEST(Services, LanguagesAndTheirFiles) {
    // Only numbers inside angle brackets count. "<x>" and trailing text are skipped without an
    // error.
    EXPECT_EQ(ParseLangIDList("<2052><1033>"), (std::vector<int32_t>{2052, 1033}));
    EXPECT_EQ(ParseLangIDList("<x><1028>junk"), (std::vector<int32_t>{1028}));
    // The requested language's file comes first. The listed languages follow in list order,
    // without 4100 a second time.
    EXPECT_EQ(LangFileCandidates("/l", "Kelvo", 4100, ".chm", "<1024><2048><2052><4100>"),
              (std::vector<std::string>{"/l/Kelvo_4100.chm", "/l/Kelvo_1024.chm", "/l/Kelvo_2048.chm",
                                        "/l/Kelvo_2052.chm"}));
    // Language 1028 leads to the zh-tw page and 2052 to the zh-cn page. Any other language, such
    // as 1049, gets the English page.
    EXPECT_NE(WebPageUrl(1, 1028).find("/zh-tw/"), std::string::npos);
    EXPECT_NE(WebPageUrl(3, 2052).find("/zh-cn/"), std::string::npos);
    EXPECT_NE(WebPageUrl(0, 1049).find("/en/"), std::string::npos);
    EXPECT_EQ(FolderTextOf(53)->first, std::string("_Cols"));
    EXPECT_FALSE(FolderTextOf(8));
    // The match must be the whole argument "/shutdown" in any case. A missing slash or extra
    // characters do not count.
    EXPECT_TRUE(HasShutdownArg({"/SHUTDOWN"}));
    EXPECT_TRUE(HasShutdownArg({"x", "/ShutDown"}));
    EXPECT_FALSE(HasShutdownArg({"shutdown", "/shutdownx"}));
}

TEST(Services, MessageBoxFlags) {
    // OK/Cancel, question, Cancel preselected: the exit question.
    MsgBoxSpec s = DecodeMsgBoxFlags(1 + 32 + 256);
    EXPECT_EQ(s.ButtonSet, 1);
    EXPECT_EQ(s.Icon, 32);
    EXPECT_EQ(s.DefaultIndex, 1);
    EXPECT_EQ(MsgBoxButtonCodes(1), (std::vector<int32_t>{1, 2}));
    s = DecodeMsgBoxFlags(4 + 48 + 256);
    // Each button set maps to the codes of its buttons, in order: set 1 to 1 and 2, set 4 to 6 and
    // 7.
    EXPECT_EQ(MsgBoxButtonCodes(s.ButtonSet), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(s.DefaultIndex, 1);
    // A preselection past the last button falls back to the first.
    EXPECT_EQ(DecodeMsgBoxFlags(0 + 512).DefaultIndex, 0);
    EXPECT_EQ(DecodeMsgBoxFlags(16).Icon, 16);
    // The escape code is the code the set's Cancel or No answer gives. The cases show 7 for set 4,
    // 2 for set 3 and 1 for a set with one button.
    EXPECT_EQ(MsgBoxEscapeCode(4), 7);
    EXPECT_EQ(MsgBoxEscapeCode(3), 2);
    EXPECT_EQ(MsgBoxEscapeCode(0), 1);
}

// ---- settings ----

namespace {

// Settings roots of their own for one test.
class SettingsHome : public ::testing::Test {
protected:
    // home_ is declared before dir_, so it is built first and dir_ can read its directory.
    // Swapping the two declarations would read a home that does not exist yet.
    kelvotest::ScopedHome home_{kelvotest::MakeTempDir("kelvo_main_settings")};
    const std::string dir_ = home_.Dir();
};

}  // namespace

TEST_F(SettingsHome, AnEmptyStoreGetsEveryDefault) {
    BrowserSettings s;
    s.AddDefaultSettings("/opt/kelvo/bin", "3.0.0");
    // Load on an empty store must give no startup errors. The comparisons below show that it also
    // writes the defaults to the store.
    s.Load();
    EXPECT_EQ(s.StartupErrors, "");

    // A second list that has no defaults of its own reads them back.
    BrowserSettings again;
    again.AddDefaultSettings("/elsewhere", "9.9.9");
    std::string opt;
    // Every item is first overwritten with "-" or -7, so a matching value after loading proves the
    // item was really read.
    for (auto* pair : {&again.MachineSettings, &again.UserSettings})
        for (const auto& item : *pair) item->SetValue(item->DataType() == xpIniItemDataType_TextValue
                                                          ? paxIniValue(std::string("-"))
                                                          : paxIniValue(int32_t{-7}));
    // The machine and user lists are loaded from their own roots under the same application name
    // and base path.
    ASSERT_EQ(pax::LoadIniItems(BrowserSettings::AppName(), again.MachineSettings, "k", opt, false,
                                BrowserSettings::BasePath(), xpRegRoot_HKEY_LOCAL_MACHINE),
              0)
        << opt;
    ASSERT_EQ(pax::LoadIniItems(BrowserSettings::AppName(), again.UserSettings, "k", opt, false,
                                BrowserSettings::BasePath(), xpRegRoot_HKEY_CURRENT_USER),
              0)
        << opt;
    for (const auto* list : {&s.MachineSettings, &s.UserSettings})
        for (const auto& item : *list) {
            // Each item of s is compared with the item of the same name in again's matching list.
            const auto& l = list == &s.MachineSettings ? again.MachineSettings : again.UserSettings;
            EXPECT_EQ(l.TryItem(item->Name())->ValueText(), item->ValueText()) << item->Name();
        }
    // The version read back is 3.0.0 from the first store, not again's 9.9.9.
    EXPECT_EQ(again.Sys("Version"), "3.0.0");
    EXPECT_EQ(again.User("LastStatus"), "<TB>1</TB><SB>1</SB>");
    EXPECT_EQ(again.UserLong("MaxMsgRows"), 100);
    EXPECT_EQ(again.UserNumber("MsgTextColor"), 0x80000001LL);
    EXPECT_EQ(again.UserNumber("MsgOKColor"), 0xFF0000);
    EXPECT_TRUE(again.UserBool("IsShowTips"));
    EXPECT_EQ(again.User("TextFontName"), "MS Sans Serif");
    EXPECT_EQ(again.Sys("KelvoConnFile"), "KelvoConn.ini");
    EXPECT_EQ(again.Sys("GetWebStrLvl"), "2");
}

TEST_F(SettingsHome, StoredValuesWinAndTheVersionMarkFollowsTheProgram) {
    {
        BrowserSettings first;
        first.AddDefaultSettings("/opt/kelvo/bin", "2.9.0");
        first.Load();
        // The block ends after the save, so first goes away before the second list loads.
        first.SetUser("LastStatus", std::string("<TB>0</TB><SB>1</SB><x>4000</x><y>3000</y>"));
        std::string opt;
        ASSERT_EQ(first.SaveUser(opt), 0) << opt;
    }
    BrowserSettings s;
    s.AddDefaultSettings("/opt/kelvo/bin", "3.0.0");
    s.Load();
    // Stored values win over defaults, so the version mark still says 2.9.0 even though the
    // program now passes 3.0.0.
    EXPECT_EQ(s.Sys("Version"), "2.9.0");
    const WindowState w = ParseLastStatus(s.User("LastStatus"));
    EXPECT_FALSE(w.ToolBar);
    EXPECT_EQ(w.X, 4000);
    // SaveVersionMark reports "OK". A later list with a default of "0" then reads the new mark
    // back.
    EXPECT_EQ(s.SaveVersionMark("3.0.0"), "OK");
    BrowserSettings after;
    after.AddDefaultSettings("/opt/kelvo/bin", "0");
    after.Load();
    EXPECT_EQ(after.Sys("Version"), "3.0.0");
}

TEST_F(SettingsHome, AnUnreadableStoreIsAStartupError) {
    // This is the user store's key folder inside the test home. The .values file written into it
    // holds text that cannot be read as values.
    const std::string key = dir_ + "/userreg/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems";
    fs::create_directories(key);
    {
        std::FILE* f = std::fopen((key + "/.values").c_str(), "w");
        std::fputs("this is not a values file\n", f);
        std::fclose(f);
    }
    BrowserSettings s;
    s.AddDefaultSettings("/opt/kelvo/bin", "3.0.0");
    s.Load();
    // The startup error text starts with the entry for 16, contains none for 14, and ends with CR
    // LF.
    EXPECT_EQ(s.StartupErrors.rfind("16=", 0), 0u) << s.StartupErrors;
    EXPECT_EQ(s.StartupErrors.find("14="), std::string::npos);
    EXPECT_EQ(s.StartupErrors.substr(s.StartupErrors.size() - 2), "\r\n");
    // The defaults stay in use.
    EXPECT_EQ(s.UserLong("MaxMsgRows"), 100);
}
