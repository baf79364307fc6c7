// The completion box and the tree wrapper on controls in memory.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "FakeControls.h"
#include "IETextItem.h"
#include "ZoTreeViewItem.h"

using kelvo::ui::ChildCountText;
using kelvo::ui::CompletionMatches;
using kelvo::ui::LeaveUrlText;

namespace {
// Mixed schemes, one in capitals, feed both the matching table and the Box fixture.
const std::vector<std::string> kUrls = {"http://a/x.asp", "http://b/y.asp", "HTTPS://Secure/k.php", "ftp://f/"};
}

TEST(Completion, Matching) {
    struct Case {
        std::string typed;
        bool isUrl;
        std::vector<std::string> hits;
    } cases[] = {
        {"b", true, {"http://b/y.asp"}},
        {"http://a", true, {"http://a/x.asp"}},
        {"http://", true, {"http://a/x.asp", "http://b/y.asp"}},
        {"b", false, {}},                           // not a URL box: no scheme skipped
        {"", true, kUrls},                          // empty: every entry
        {"  b ", true, {"http://b/y.asp"}},         // trimmed
        {"Secure", true, {"HTTPS://Secure/k.php"}},  // scheme of any case
        {"secure", true, {}},                       // letter case counts
        {"f", true, {"ftp://f/"}},
    };
    // The brackets make leading and trailing spaces of the typed text visible in a failure
    // message.
    for (const auto& c : cases) EXPECT_EQ(CompletionMatches(kUrls, c.typed, c.isUrl), c.hits) << "[" << c.typed << "]";
}

TEST(Completion, LeavingAUrlBoxAddsTheScheme) {
    EXPECT_EQ(LeaveUrlText("host/kelvo.asp"), "http://host/kelvo.asp");
    EXPECT_EQ(LeaveUrlText(" ftp://host/ "), "ftp://host/");
    EXPECT_EQ(LeaveUrlText("HTTPS://h/x"), "HTTPS://h/x");
    EXPECT_EQ(LeaveUrlText("https//h"), "http://https//h");
}

namespace {
// focus is declared before txt and lst, which take its address when constructed; item is bound to
// both controls before the entries are added and the text box takes the focus.
class Box : public ::testing::Test {
protected:
    Box() {
        // Set before any typing so matches skip the scheme.
        item.IsUrl = true;
        item.BindControl(&txt, &lst);
        for (const auto& u : kUrls) item.AddList(u);
        txt.SetFocus();
    }
    FakeFocus focus;
    FakeTextBox txt{&focus};
    FakeListBox lst{&focus};
    IETextItem item;
};
}  // namespace

TEST_F(Box, TypingDropsTheMatchesAndAnExactTextHidesThem) {
    txt.Type("b");
    EXPECT_TRUE(lst.Visible());
    EXPECT_EQ(lst.items, (std::vector<std::string>{"http://b/y.asp"}));
    EXPECT_EQ(lst.ListIndex(), 0);
    // With one match the expected height is 1000 / 15, which integer division makes 66.
    EXPECT_EQ(lst.Height(), 1000 / 15);

    // The full text of an entry hides the list although it still matches; empty text lists all
    // four; no match hides it.
    txt.Type("http://b/y.asp");
    EXPECT_FALSE(lst.Visible());
    txt.Type("");
    EXPECT_EQ(lst.ListCount(), 4);
    txt.Type("zzz");
    EXPECT_FALSE(lst.Visible());
}

TEST_F(Box, EnterWithOneMatchFillsTheBoxAndMovesOn) {
    txt.Type("b");
    txt.KeyUp(ctlKey_Return);
    EXPECT_EQ(txt.Text(), "http://b/y.asp");
    EXPECT_FALSE(lst.Visible());
    // focusNextCalls counts the text box's requests to move the focus on; exactly one is expected.
    EXPECT_EQ(txt.focusNextCalls, 1);
}

TEST_F(Box, EnterWithSeveralMatchesStaysInTheBox) {
    txt.Type("http://");
    txt.KeyUp(ctlKey_Return);
    // With two matches Enter takes the first, keeps the focus here and puts the caret at the end.
    EXPECT_EQ(txt.Text(), "http://a/x.asp");
    EXPECT_EQ(txt.focusNextCalls, 0);
    EXPECT_TRUE(txt.HasFocus());
    EXPECT_EQ(txt.SelStart(), txt.TextLength());  // caret at the end
}

TEST_F(Box, DownEntersTheListOnTheNextEntryAndEnterTakesIt) {
    txt.Type("http://");
    txt.KeyUp(ctlKey_Down);
    EXPECT_TRUE(lst.HasFocus());
    EXPECT_TRUE(lst.Visible());
    // Index 1 is the entry after the first match, which the list had already selected.
    EXPECT_EQ(lst.ListIndex(), 1);
    int16_t enter = ctlKey_Return;
    lst.ev->lst_KeyUp(enter, 0);
    EXPECT_EQ(txt.Text(), "http://b/y.asp");
    EXPECT_TRUE(txt.HasFocus());
    EXPECT_FALSE(lst.Visible());
}

TEST_F(Box, LeavingTheBoxCompletesTheSchemeAndHidesTheList) {
    txt.Type("host/kelvo.asp");
    // Moving the fake focus to nothing fires the box's leave handling: the scheme is added and the
    // list hidden.
    focus.Move(nullptr);
    EXPECT_EQ(txt.Text(), "http://host/kelvo.asp");
    EXPECT_FALSE(lst.Visible());
}

// ---- tree ----

TEST(ChildCount, OnlyATrailingCountIsReplaced) {
    struct Case {
        std::string text, children, shown;
    } cases[] = {
        {"表(12)", "13", "表(13)"},
        {"表", "13", "表(13)"},
        {"a(b)c", "2", "a(b)c(2)"},
        {"f(x)", "3", "f(x)(3)"},
        {"f(x)(2)", "3", "f(x)(3)"},
        {"()", "1", "()(1)"},
        {"", "0", "(0)"},
        {"t(1)x", "4", "t(1)x(4)"},
    };
    // A trailing group is replaced only when it holds digits, as "(12)" and "(2)" are; "(x)", "()"
    // and a group not at the very end get a new count appended.
    for (const auto& c : cases) EXPECT_EQ(ChildCountText(c.text, c.children, "(", ")"), c.shown) << c.text;
    // The brackets are arguments; square ones work the same way.
    EXPECT_EQ(ChildCountText("库[3]", "5", "[", "]"), "库[5]");
}

namespace {
// A tree in memory: nodes by key with their parent.
class FakeTree : public UiTreeView {
public:
    // Kept so tests can fire tv_ events directly, as the control would.
    void SetEvents(UiTreeViewEvents* e) override { ev = e; }
    bool NodeExists(const std::string& k) const override { return nodes.count(k) != 0; }
    std::string NodeText(const std::string& k) const override { return At(k).text; }
    // The comma expression runs At first, so a missing key throws before nodes[k] could insert a
    // new node.
    void SetNodeText(const std::string& k, const std::string& t) override { At(k), nodes[k].text = t; }
    // Counts direct children only; At makes an unknown key throw as it does elsewhere.
    int32_t Children(const std::string& k) const override {
        At(k);
        int32_t n = 0;
        for (const auto& [key, node] : nodes) n += node.parent == k;
        return n;
    }
    // Walks order so children are found in insertion order; the throw is not reached from
    // RemoveNode, which asks only while Children is nonzero.
    std::string FirstChildKey(const std::string& k) const override {
        for (const auto& key : order)
            if (nodes.at(key).parent == k) return key;
        throw std::runtime_error("no child");
    }
    // Removes descendants depth-first before the node itself; find cannot return end here because
    // At already found the key.
    void RemoveNode(const std::string& k) override {
        At(k);
        while (Children(k)) RemoveNode(FirstChildKey(k));
        nodes.erase(k);
        order.erase(std::find(order.begin(), order.end(), k));
    }
    std::string Tag() const override { return tag; }
    void SetTag(const std::string& t) override { tag = t; }
    void Add(const std::string& k, const std::string& parent, const std::string& text) {
        nodes[k] = {parent, text};
        order.push_back(k);
    }
    struct Node {
        std::string parent, text;
    };
    // Its message is the text the wrapper test expects to see shown.
    const Node& At(const std::string& k) const {
        auto it = nodes.find(k);
        if (it == nodes.end()) throw std::runtime_error("Element not found");
        return it->second;
    }
    UiTreeViewEvents* ev = nullptr;
    // The map keeps nodes sorted by key, so order keeps the insertion order separately.
    std::map<std::string, Node> nodes;
    std::vector<std::string> order;
    std::string tag;
};

// Each event adds one word, so the whole sequence of calls is checked as one string.
class Clicks : public ZoTreeViewItemEvents {
public:
    void CopyCells() override { log += "copy "; }
    void PasteCells() override { log += "paste "; }
    void RighClick(int16_t, int16_t, float, float) override { log += "right "; }
    void LeftClick(int16_t, int16_t, float, float) override { log += "left "; }
    std::string log;
};
}  // namespace

TEST(TreeWrapper, RemovesChildrenAndCountsThem) {
    FakeTree tree;
    // Five nodes: db with three children, and t1 with the child c1.
    tree.Add("db", "", "表(12)");
    for (const char* k : {"t1", "t2", "t3"}) tree.Add(k, "db", k);
    tree.Add("c1", "t1", "col");
    ZoTreeViewItem tv;
    tv.BindControl(&tree);

    tv.ChgChildrenText("db", "13", "(", ")");
    EXPECT_EQ(tree.NodeText("db"), "表(13)");

    // false removes every descendant, the grandchild c1 included, and keeps db; true then removes
    // db too.
    tv.DelNodes("db", false);
    EXPECT_TRUE(tree.NodeExists("db"));
    EXPECT_EQ(tree.Children("db"), 0);
    EXPECT_EQ(tree.nodes.size(), 1u);
    tv.DelNodes("db", true);
    EXPECT_TRUE(tree.nodes.empty());
    tv.DelNodes("nothing", true);  // silent

    std::string shown;
    tv.ShowError = [&](const std::string& text, const std::string& title) { shown = title + ":" + text; };
    // ShowError is set only now; on an unknown key ChgChildrenText reports the method name as
    // title and the fake's message plus "\r\n" and the key, and sets a nonzero OptStatus.
    tv.ChgChildrenText("nothing", "1", "(", ")");
    EXPECT_NE(tv.OptStatus(), 0);
    EXPECT_EQ(shown, "ChgChildrenText:Element not found\r\nnothing");
}

TEST(TreeWrapper, EventsFlagsAndTheTagGuard) {
    FakeTree tree;
    ZoTreeViewItem tv;
    Clicks clicks;
    // Events are set before binding; binding hands the fake tree the handler the test then calls
    // through tree.ev.
    tv.SetEvents(&clicks);
    tv.BindControl(&tree);
    // A collapse records its key and flag until UseNowCollapseNode clears both.
    tree.ev->tv_Collapse("k1");
    EXPECT_TRUE(tv.IsNowCollapse);
    EXPECT_EQ(tv.NowCollapseNodeKey, "k1");
    tv.UseNowCollapseNode();
    EXPECT_FALSE(tv.IsNowCollapse);
    EXPECT_EQ(tv.NowCollapseNodeKey, "");
    tree.ev->tv_Expand("k1");
    EXPECT_TRUE(tv.IsNowExpand);

    // Ctrl+C and Ctrl+V give copy and paste, a plain C nothing; a mouse-up with the right bit
    // reports right even with the left bit set.
    int16_t c = ctlKey_C, v = ctlKey_V, plainC = ctlKey_C;
    tree.ev->tv_KeyUp(c, ctlShift_Ctrl);
    tree.ev->tv_KeyUp(v, ctlShift_Ctrl);
    tree.ev->tv_KeyUp(plainC, 0);
    tree.ev->tv_MouseUp(ctlButton_Right, 0, 1, 2);
    tree.ev->tv_MouseUp(ctlButton_Left | ctlButton_Right, 0, 1, 2);
    tree.ev->tv_MouseUp(ctlButton_Left, 0, 1, 2);
    EXPECT_EQ(clicks.log, "copy paste right right left ");

    // With this tag the wrapper ignores events: the log is unchanged and the collapse key is not
    // recorded.
    tree.SetTag(kSeeMeExit);
    tree.ev->tv_MouseUp(ctlButton_Left, 0, 1, 2);
    tree.ev->tv_Collapse("k2");
    EXPECT_EQ(clicks.log, "copy paste right right left ");
    EXPECT_EQ(tv.NowCollapseNodeKey, "");
}
